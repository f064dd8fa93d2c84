/*
 * Starts the windowed program: options that need no window and the check for a graphical session
 * come first, then QApplication, StartUp and the event loop. The order matters: an early answer
 * returns before MarkRunning and any Qt setup.
 */
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "core/filesizelimit.h"
#include "core/runningmark.h"
#include "core/session.h"
#include "ui/mainwindow.h"
#include "ui/startup.h"

namespace {

const char HelpText[] =
    "Использование: pd4sb [-h | --help] [-v | --version]\n"
    "\n"
    "Заполнение, просмотр и печать бланка «Форма № ПД-4сб (налог)».\n"
    "Журнал платежей хранится в файле vrelok.base в папке, из которой\n"
    "запущена программа.\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "  -v, --version  показать версию и выйти\n"
    "\n"
    "Бланк без окна рисует pd4sb-render (см. pd4sb-render --help).\n";

// Answered before Qt starts, so that neither needs a window system.
bool AnswerWithoutWindow(int argc, char **argv, int &rc)
{
    // The first match wins; unknown arguments are passed over.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help") || !std::strcmp(a, "-help")) {
            std::fputs(HelpText, stdout);
            rc = 0;
            return true;
        }
        if (!std::strcmp(a, "-v") || !std::strcmp(a, "--version")) {
            std::printf("pd4sb %s\n", PD4SB_VERSION);
            rc = 0;
            return true;
        }
    }
    // Checked after the loop, so that help and version work without a display.
    if (!PlatformAskedFor(argc, argv) && !WindowSystemNamed()) {
        std::fputs("pd4sb: программе нужен графический сеанс, а переменные DISPLAY и "
                   "WAYLAND_DISPLAY не заданы\n",
                   stderr);
        rc = 1;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    IgnoreFileSizeLimitSignal();
    // This rc lives only within the if and is set whenever true comes back.
    if (int rc = 0; AnswerWithoutWindow(argc, argv, rc))
        return rc;
    MarkRunning();
    QApplication app(argc, argv);
    StartUp();
    const int rc = app.exec();
    // A window must go before app, which is destroyed as main returns; a null Form1 is harmless
    // here.
    delete Form1;
    return rc;
}
