#pragma once
// The resolution a printer reports as its own.

#include <QString>

// The default resolution of the named print queue in dots per inch, or 0
// where it reports none (or there is no print system to ask).
int OwnResolution(const QString &printerName);
