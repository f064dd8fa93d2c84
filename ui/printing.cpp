// The print command.

#include "ui/printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "core/amount.h"
#include "core/fields.h"
#include "core/page.h"
#include "render/page.h"
#include "render/qpaintercanvas.h"
#include "ui/cupsanswer.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"

bool PrintDialogSetup::Execute(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    return dialog.exec() == QDialog::Accepted;
}

QPrinter &Printer()
{
    // High resolution: the scale comes from the printer's real resolution.
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void TForm1::bprintClick()
{
    const PaymentInput input = CurrentInput();
    // A partial form is no use at the bank counter: refuse before any job begins.
    if (!SplitAmount(input.values[fields::Amount]).ok) {
        dialogs().Message(AmountMessage);
        return;
    }
    QPrinter &printer = Printer();
    if (!PrintDialog1->Execute(printer, this))
        return;
    printer.setDocName(QString::fromLatin1(PrintJobTitle));

    QPainter painter;
    if (!painter.begin(&printer)) {
        dialogs().Error(
            QStringLiteral("Не удалось начать печать на принтере \"%1\".").arg(printer.printerName()));
        return;
    }
    {
        QPainterCanvas canvas(painter);
        DrawPrintedPage(canvas, input, printer.logicalDpiX(), printer.logicalDpiY());
    }
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        printer.abort();
        dialogs().Error(
            QStringLiteral("Не удалось напечатать бланк на принтере \"%1\".").arg(printer.printerName()));
        return;
    }
    if (const QString refusal = CupsRefusal(printer); !refusal.isEmpty())
        dialogs().Error(
            QStringLiteral("Принтер \"%1\" не принял бланк:\n%2").arg(printer.printerName(), refusal));
}
