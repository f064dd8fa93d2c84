/*
 * Gives the text of the last CUPS error for a job sent to a print queue; output to a file never
 * consults CUPS.
 */
#include "ui/cupsanswer.h"

#include <QPrinter>

#if PD4SB_HAVE_CUPS
#include <cups/cups.h>
#endif

QString CupsRefusal(const QPrinter &printer)
{
#if PD4SB_HAVE_CUPS
    const bool toCups =
        printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    if (toCups && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString::fromUtf8(cupsLastErrorString());
#else
    Q_UNUSED(printer);
#endif
    return {};
}
