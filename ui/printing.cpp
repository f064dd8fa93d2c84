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
#include "ui/printerresolution.h"

namespace {

// A printer that reports no resolution of its own is drawn for at this one.
constexpr int FallbackDpi = 600;

// Where the print system can pick pages itself, Qt's dialog offers a page
// range and a page set even with no options set. The form is one sheet.
class OneSheetDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;
    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible); // shows the page choice again
        if (visible)
            if (auto *pages = findChild<QWidget *>(QStringLiteral("gbPrintRange")))
                pages->hide();
    }
};

} // namespace

bool PrintDialogSetup::Execute(QPrinter &printer, QWidget *parent)
{
    OneSheetDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    return dialog.exec() == QDialog::Accepted;
}

QPrinter &Printer()
{
    // Its resolution is set for each job, from the printer chosen for it.
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>();
    return *printer;
}

void TForm1::bprintClick()
{
    const PaymentInput input = CurrentInput();
    // A partial form is no use at the bank counter: refuse before any job begins.
    if (!SplitAmount(input.values[fields::Amount]).ok) {
        TellMalformedAmount(true);
        return;
    }
    QPrinter &printer = Printer();
    if (!PrintDialog1->Execute(printer, this))
        return;
    printer.setDocName(QString::fromLatin1(PrintJobTitle));
    // Drawn at the printer's own resolution, not at Qt's fixed 1200 dpi, so the
    // maker's mark keeps its size on paper. A PDF file has none of its own and
    // keeps the one it was given.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const int own = OwnResolution(printer.printerName());
        printer.setResolution(own > 0 ? own : FallbackDpi);
    }
    // The painter's origin is the printable area's: no margin of Qt's own
    // beyond the printer's unprintable one.
    printer.setFullPage(false);
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());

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
