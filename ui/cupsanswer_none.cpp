#include "ui/cupsanswer.h"

// Without CUPS (Windows' spooler among them) the job is taken or failed
// while Qt writes the pages, and Qt reports that itself: there is no later
// answer to ask for.
QString CupsRefusal(const QPrinter &) { return {}; }
