// The program's own command line: what it answers before any window exists.

#include <QProcess>
#include <QtTest>

#include "tests/support/process.h"

using namespace Qt::StringLiterals;

// Runs the built program as a child process, once per data row, and checks its exit code and both
// output streams. Each row fixes the arguments, the display setting and the expected results,
// which the test function fetches by column name. Output is matched by pattern, so the version
// number can change without breaking a row.
class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersWithoutWindow_data();
    void answersWithoutWindow();
};

void TestProgram::answersWithoutWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("display"); // empty: no display at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");     // a pattern for standard output
    QTest::addColumn<QString>("err");     // a pattern for standard error
    const QString help = u"^Использование: pd4sb .*vrelok\\.base.*--version"_s;
    // [^\n]* keeps the message on one line; .* would run across line breaks, because the matcher
    // below lets a dot match them.
    const QString noSession = u"^pd4sb: программе нужен графический сеанс[^\\n]*\\n$"_s;
    // A display that does not exist: asking Qt for it would abort the process.
    const QString deadDisplay = u":97"_s;
    QTest::newRow("--help, no display") << QStringList{u"--help"_s} << QString() << 0 << help << u"^$"_s;
    QTest::newRow("-h, display unreachable") << QStringList{u"-h"_s} << deadDisplay << 0 << help << u"^$"_s;
    // The pattern takes two numbers and a line end: "pd4sb 1.10" passes, "pd4sb 1.2.3" does not.
    QTest::newRow("--version, no display") << QStringList{u"--version"_s} << QString() << 0
                                           << u"^pd4sb \\d+\\.\\d+\\n$"_s << u"^$"_s;
    QTest::newRow("-v, display unreachable") << QStringList{u"-v"_s} << deadDisplay << 0
                                             << u"^pd4sb \\d+\\.\\d+\\n$"_s << u"^$"_s;
    QTest::newRow("no display") << QStringList() << QString() << 1 << u"^$"_s << noSession;
}

void TestProgram::answersWithoutWindow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Cleared so that the session running the tests cannot lend the child a display or a platform
    // plugin.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    // An empty value leaves DISPLAY unset, not set to an empty string.
    if (!display.isEmpty())
        env.insert(u"DISPLAY"_s, display);
    const ProcessRun r = RunProcess(QStringLiteral(PD4SB_PROGRAM), args, QString(), env, 30000);
    QCOMPARE(r.exitCode, exitCode);
    const auto matches = [](const QString &text, const QString &pattern) {
        return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch();
    };
    QVERIFY2(matches(r.out, out), qPrintable(r.out));
    QVERIFY2(matches(r.err, err), qPrintable(r.err));
}

// Guiless, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
