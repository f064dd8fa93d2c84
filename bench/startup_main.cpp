// One cold start in a fresh process, the way a user meets it.
//
//   pd4sb-bench-startup             the program's start-up, then the preview
//                                   shown and painted, then a clean exit: run
//                                   under /usr/bin/time -v for peak memory
//   pd4sb-bench-startup --time      the program's windows created and the main
//                                   window shown; prints the seconds taken
//   pd4sb-bench-startup --time-bare the same for a bare QMainWindow
//
// Works in a scratch directory so that no real journal is loaded or written.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <cstring>

#include "bench/quiet.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/printing.h"
#include "ui/startup.h"

namespace {

// Until the window system has shown the window and its first paint is done.
void WaitShown(QWidget *w)
{
    for (int i = 0; i < 1000 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietOffscreenWarnings();
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 2;
    const char *mode = argc > 1 ? argv[1] : "";

    if (std::strcmp(mode, "--time-bare") == 0) {
        QElapsedTimer t;
        t.start();
        QMainWindow w;
        w.show();
        WaitShown(&w);
        std::printf("%.9f\n", double(t.nsecsElapsed()) / 1e9);
        return 0;
    }
    if (std::strcmp(mode, "--time") == 0) {
        QElapsedTimer t;
        t.start();
        StartUp();
        WaitShown(Form1);
        std::printf("%.9f\n", double(t.nsecsElapsed()) / 1e9);
        delete Form1;
        return 0;
    }

    StartUp();
    // Once the loop runs: show the preview, let it paint, then quit. Look
    // before quitting: quit() closes every window.
    static bool shown = false;
    QTimer::singleShot(0, Form1, [] {
        Form1->bpreview->click();
        QTimer::singleShot(100, qApp, [] {
            shown = Form3->isVisible() && !Form3->iblank->picture.isNull();
            QCoreApplication::quit();
        });
    });
    const int rc = app.exec();
    delete Form1;
    return shown ? rc : 2;
}
