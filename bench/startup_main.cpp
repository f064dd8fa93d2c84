// One cold start in a fresh process, the way a user meets it.
//
//   pd4sb-bench-startup             the program's start-up, then the preview
//                                   shown and painted, then a clean exit: run
//                                   under /usr/bin/time -v for peak memory
//   pd4sb-bench-startup --time      the program's windows created and the main
//                                   window shown; prints the seconds taken
//   pd4sb-bench-startup --time-bare the same for a plain Qt window with the
//                                   same widgets and texts, and none of the
//                                   program's own code
//
// Works in a scratch directory so that no real journal is loaded or written.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFontComboBox>
#include <QFrame>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableWidget>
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

// The button pictures live in the program's static library.
static void InitPictures() { Q_INIT_RESOURCE(app); }

namespace {

// Until the window system has shown the window and its first paint is done.
void WaitShown(QWidget *w)
{
    for (int i = 0; i < 1000 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// What any window with the program's widgets costs: the menu, a font box, a
// size box, a check box, the tool-panel buttons with their pictures, an 18 x 2
// table of labels and the status list, in the same font.
QMainWindow *PlainWindow()
{
    InitPictures();
    auto *w = new QMainWindow;
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    w->setFont(font);
    w->menuBar()->addMenu(QStringLiteral("Помощь"))->addAction(QStringLiteral("О программе"));
    auto *client = new QWidget(w);
    w->setCentralWidget(client);
    client->setFixedSize(539, 377);

    auto *table = new QTableWidget(18, 2, client);
    table->setGeometry(0, 0, 539, 345);
    for (int r = 0; r < 18; ++r) {
        table->setRowHeight(r, 19);
        table->setItem(r, 0, new QTableWidgetItem(QStringLiteral("Наименование получателя платежа")));
    }
    table->setItem(17, 1, new QTableWidgetItem(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));

    auto *panel = new QFrame(client);
    panel->setGeometry(0, 345, 539, 32);
    int x = 0;
    for (const char *picture : {"", ":/save", ":/preview", ":/print", ":/delete", "", ":/exit"}) {
        auto *b = new QToolButton(panel);
        b->setAutoRaise(true);
        b->setGeometry(x, 0, 36, 32);
        if (*picture)
            b->setIcon(QIcon(QPixmap(QString::fromLatin1(picture), "PNG")));
        else
            b->setText(QStringLiteral("Журнал"));
        x += 36;
    }
    auto *fonts = new QFontComboBox(panel);
    fonts->setGeometry(100, 7, 145, 20);
    auto *size = new QComboBox(panel);
    size->setEditable(true);
    for (int n = 8; n <= 14; ++n)
        size->addItem(QString::number(n));
    size->setGeometry(245, 8, 41, 20);
    auto *logo = new QCheckBox(panel);
    logo->setGeometry(378, 7, 17, 17);
    auto *status = new QComboBox(client);
    for (int i = 0; i < 8; ++i)
        status->addItem(QStringLiteral("13 - иное физ. лицо"));
    status->hide();
    return w;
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
        QMainWindow *w = PlainWindow();
        w->show();
        WaitShown(w);
        std::printf("%.9f\n", double(t.nsecsElapsed()) / 1e9);
        delete w;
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
