/*
 * Reports the last CUPS error, so call it right after printing, before another CUPS request
 * replaces that status.
 */
#include "ui/cupsanswer.h"

#include <QPrinter>

#include <cups/cups.h>

QString CupsRefusal(const QPrinter &printer)
{
    const bool toCups =
        printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    if (toCups && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString::fromUtf8(cupsLastErrorString());
    return {};
}
