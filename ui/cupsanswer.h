#pragma once
// What the print system answered to the job just handed over.

#include <QString>

class QPrinter;

// Qt hands the page to CUPS at the end of the document but does not look at
// the answer. Empty when the job was taken, or where there is no CUPS to ask.
QString CupsRefusal(const QPrinter &printer);
