#include "ui/cupsanswer.h"

// Windows' spooler takes the job or fails it while Qt writes the pages, and
// Qt reports that itself: there is no later answer to ask for.
QString CupsRefusal(const QPrinter &) { return {}; }
