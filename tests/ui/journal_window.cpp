// The program's main window in a process of its own, for the tests that run
// two programs on one journal or kill one right after a save. It starts the
// windows as the program does and takes commands, one a line, on its
// standard input:
//   save TEXT   types TEXT into the recipient's cell (key by key, to the
//               focused widget) and clicks the save button
//   close       closes the main window
// It answers each with a line ("saved", "closed" or "open") after the lines
// of the boxes the command showed ("message: ...", "error: ...",
// "failedClose: ...", "saveFile: CAPTION"); the boxes are answered No, Stay
// and Cancel. It prints
// "started" once the window is up, and quits when its input closes.

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTest>
#include <QToolButton>

#include <cstdio>

#include "core/fields.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/startup.h"
#include "ui/stringgrid.h"

namespace {

void Say(const QString &line)
{
    QString oneLine = line;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    std::fputs((oneLine + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class PrintedDialogs : public Dialogs {
public:
    void Message(const QString &text) override { Say(QStringLiteral("message: ") + text); }
    bool Ask(const QString &text, AskKind) override
    {
        Say(QStringLiteral("question: ") + text);
        return false;
    }
    SaveAnswer AskSave(const QString &text) override
    {
        Say(QStringLiteral("question: ") + text);
        return SaveAnswer::DontSave;
    }
    void Error(const QString &text) override { Say(QStringLiteral("error: ") + text); }
    FailedCloseChoice AskFailedClose(const QString &text) override
    {
        Say(QStringLiteral("failedClose: ") + text);
        return FailedCloseChoice::Stay;
    }
    QString AskSaveFileName(const QString &caption, const QString &) override
    {
        Say(QStringLiteral("saveFile: ") + caption);
        return {};
    }
};

void Save(const QString &text)
{
    StringGrid *SG = Form1->SG;
    SG->setFocus();
    SG->SetCurrent(1, fields::Recipient);
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(Form1->bsave, Qt::LeftButton);
    Say(QStringLiteral("saved"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrintedDialogs printed;
    setDialogs(&printed);
    StartUp();
    QApplication::setActiveWindow(Form1);
    Say(QStringLiteral("started"));

    QFile in;
    // Unbuffered: a line read leaves the next one to wake the notifier.
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 2;
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("save ")))
            Save(line.mid(5));
        else if (line == QStringLiteral("close") && Form1->close())
            Say(QStringLiteral("closed"));
        else if (line == QStringLiteral("close"))
            Say(QStringLiteral("open"));
        if (line.isEmpty() || !Form1->isVisible()) // the input closed, or the window
            app.quit();
    });
    const int rc = app.exec();
    delete Form1;
    return rc;
}
