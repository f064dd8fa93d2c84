// The preview redraw and the printed page, each beside a replay of the same
// drawing calls by plain QPainter calls.

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/fixtures.h"
#include "core/fields.h"
#include "render/page.h"
#include "render/proc.h"
#include "render/qpaintercanvas.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/recordingcanvas.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/printing.h"

namespace {

constexpr int PictureWidth = 944;
constexpr int PictureHeight = 755;
constexpr int PrintDpi = 1200;

double PreviewPictureScale() { return PictureScale(PictureWidth); }

QImage WhitePicture()
{
    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

void BM_PreviewRedraw(benchmark::State &state)
{
    const PaymentInput input = FilledPayment();
    QImage picture = WhitePicture();
    for (auto _ : state)
        DrawFormPicture(picture, input, PreviewPictureScale());
    benchmark::DoNotOptimize(picture.constBits());
}

// The same redraw with the payment's QR code in both halves: the code is
// encoded once, at the first redraw, as when the user types in a field the
// code does not carry.
void BM_PreviewRedrawQr(benchmark::State &state)
{
    PaymentInput input = FilledPayment();
    input.qr = true;
    QImage picture = WhitePicture();
    for (auto _ : state)
        DrawFormPicture(picture, input, PreviewPictureScale());
    benchmark::DoNotOptimize(picture.constBits());
}

// The redraw when a key changes a value the code carries: encoded anew.
void BM_PreviewRedrawQrNewText(benchmark::State &state)
{
    PaymentInput inputs[2] = {FilledPayment(), FilledPayment()};
    inputs[1].values[fields::Payer] += u'а';
    QImage picture = WhitePicture();
    int i = 0;
    for (auto &input : inputs)
        input.qr = true;
    for (auto _ : state)
        DrawFormPicture(picture, inputs[i++ & 1], PreviewPictureScale());
    benchmark::DoNotOptimize(picture.constBits());
}

void BM_PreviewRedrawFloor(benchmark::State &state)
{
    QImage picture = WhitePicture();
    SetPenFactor(PreviewDpi(PictureWidth));
    RecordingCanvas rec;
    rec.SetBrushColor(Qt::white);
    DrawPaymentForm(rec, FilledPayment(), 0, 0, PreviewPictureScale());
    const Replay replay(rec.calls, &picture);
    state.counters["ops"] = replay.ops();
    for (auto _ : state) {
        QPainter painter(&picture);
        replay.DrawOn(painter);
    }
    benchmark::DoNotOptimize(picture.constBits());
}

void ConfigurePdf(QPrinter &printer, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(PrintDpi);
}

// Confirms the print dialog with a 1200 dpi PDF printer in its place.
class PdfSetup : public PrintSetup {
public:
    bool Execute(QPrinter &printer, QWidget *) override
    {
        ConfigurePdf(printer, QDir::current().absoluteFilePath(QStringLiteral("page.pdf")));
        return true;
    }
};

void BM_PrintedPage(benchmark::State &state)
{
    FakeDialogs dialogs; // swallows the program's message boxes
    CreateWindows();
    FillGrid();
    PdfSetup setup;
    Form1->PrintDialog1 = &setup;
    for (auto _ : state)
        Form1->bprintClick();
    const QStringList seen = dialogs.messages + dialogs.questions + dialogs.errors;
    if (!seen.isEmpty())
        state.SkipWithError(seen.first().toStdString().c_str());
    state.counters["bytes"] = double(QFileInfo(QStringLiteral("page.pdf")).size());
    DestroyWindows();
}

void BM_PrintedPageFloor(benchmark::State &state)
{
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePdf(printer, QDir::current().absoluteFilePath(QStringLiteral("floor.pdf")));
    RecordingCanvas rec;
    rec.SetBrushColor(Qt::white);
    DrawPrintedPage(rec, FilledPayment(), printer.logicalDpiX(), printer.logicalDpiY());
    const Replay replay(rec.calls, &printer);
    for (auto _ : state) {
        QPainter painter(&printer);
        replay.DrawOn(painter);
        painter.end();
    }
    state.counters["bytes"] = double(QFileInfo(QStringLiteral("floor.pdf")).size());
}

} // namespace

BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PreviewRedrawFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PreviewRedrawQr)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PreviewRedrawQrNewText)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PrintedPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrintedPageFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
