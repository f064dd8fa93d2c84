// The windows: a keystroke with the preview shown, and start-up.

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QProcess>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include "bench/fixtures.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/stringgrid.h"

namespace {

// The preview as the toggle shows it, then sized so that the client area is
// 944 × 768 and the picture 944 × 755 whatever the offscreen desktop is.
void ShowPreview()
{
    CreateWindows();
    FillGrid();
    Form1->bpreview->click();
    Form3->resize(944, 768);
    QCoreApplication::processEvents();
}

void BM_Keystroke(benchmark::State &state)
{
    ShowPreview();
    state.counters["width"] = Form3->iblank->picture.width();
    state.counters["height"] = Form3->iblank->picture.height();
    for (auto _ : state) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(Form1->SG, &release);
        // The new picture reaches the window's backing store.
        QCoreApplication::processEvents();
    }
    DestroyWindows();
}

void BM_KeystrokeFloor(benchmark::State &state)
{
    ShowPreview();
    for (auto _ : state)
        Form3->Redraw();
    DestroyWindows();
}

// A cold start in a fresh process, timed by the child itself from just after
// QApplication until the window is shown and painted.
void ColdStart(benchmark::State &state, const char *mode)
{
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/pd4sb-bench-startup");
    for (auto _ : state) {
        QProcess p;
        p.start(child, {QString::fromLatin1(mode)});
        bool ok = false;
        double seconds = 0;
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            seconds = p.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("the start-up child failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartUp(benchmark::State &state) { ColdStart(state, "--time"); }
void BM_StartUpFloor(benchmark::State &state) { ColdStart(state, "--time-bare"); }

// The windows made again in a warm process: no font database to read, no
// style to set up. For information; a user never sees this case.
void BM_StartUpWarm(benchmark::State &state)
{
    for (auto _ : state) {
        CreateWindows();
        QCoreApplication::processEvents();
        state.PauseTiming();
        DestroyWindows();
        state.ResumeTiming();
    }
}

void BM_StartUpWarmFloor(benchmark::State &state)
{
    for (auto _ : state) {
        auto *w = new QMainWindow;
        w->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete w;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeystrokeFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StartUpFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StartUpWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpWarmFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
