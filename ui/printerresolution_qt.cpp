#include "ui/printerresolution.h"

#include <QPrinter>
#include <QPrinterInfo>

int OwnResolution(const QString &printerName)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return 0;
    // At PrinterResolution Qt takes the resolution the driver is set to.
    const QPrinter probe(info, QPrinter::PrinterResolution);
    return probe.resolution();
}
