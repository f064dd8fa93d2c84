// The installed package, as a distribution and a user meet it: its metadata,
// lintian, its files, the validators, the manual pages, pd4sb-render on a
// journal, and the program started by its menu entry. tests/package/run.sh
// installs the package before and removes it after.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

#include "tests/support/process.h"

using namespace Qt::StringLiterals;

namespace {

QString Deb() { return qEnvironmentVariable("PD4SB_DEB"); }

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Journal entries 1..count, each paid by "Сидоров n", lines ended by LF
// only: the program writes CR LF, so a rewritten file shows.
QByteArray Journal(int count)
{
    QString text;
    for (int n = 1; n <= count; ++n) {
        QStringList v(18);
        v[0] = u"ООО Ромашка"_s;
        v[11] = u"Сидоров %1"_s.arg(n);
        v[16] = u"%1,50"_s.arg(n * 100);
        text += u"01.01.2010|"_s + v.join(u'|') + u'\n';
    }
    return QStringEncoder("windows-1251").encode(text);
}

// Exited, or a zombie nobody reaps: a program started by the launcher is not
// our child.
bool Gone(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) == "Z";
}

} // namespace

class TestInstalled : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metadata_data();
    void metadata();
    void lintianFindsNoError();
    void files_data();
    void files();
    void validators_data();
    void validators();
    void noMadeUpAddress_data();
    void noMadeUpAddress();
    void manPages_data();
    void manPages();
    void renderBatch();
    void menuEntryStartsInHome();
};

void TestInstalled::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Deb()), "PD4SB_DEB names no package: run through tests/package/run.sh");
    const ProcessRun r = RunProcess(u"dpkg-query"_s, {u"-W"_s, u"-f=${Status}"_s, u"pd4sb"_s});
    QCOMPARE(r.out, u"install ok installed"_s);
}

void TestInstalled::metadata_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("name") << u"Package"_s << u"^pd4sb$"_s;
    QTest::newRow("version") << u"Version"_s
                             << u"^%1$"_s.arg(QRegularExpression::escape(QLatin1String(PD4SB_VERSION)));
    QTest::newRow("architecture") << u"Architecture"_s << u"^amd64$"_s;
    // Computed from the binaries, not written by hand.
    for (const char *lib : {"libc6", "libstdc\\+\\+6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                            "libqt6printsupport6", "libcups2"})
        QTest::newRow(lib) << u"Depends"_s << u"(^|, )%1 \\(>= [^)]+\\)"_s.arg(QLatin1String(lib));
    QTest::newRow("recommends") << u"Recommends"_s << u"^fonts-liberation2, qt6-translations-l10n$"_s;
    QTest::newRow("maintainer") << u"Maintainer"_s << u"^.+ <.+@.+>$"_s;
    QTest::newRow("description") << u"Description"_s << u"PD-4sb"_s;
}

void TestInstalled::metadata()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    QCOMPARE(QFileInfo(Deb()).fileName(), u"pd4sb_%1_amd64.deb"_s.arg(QLatin1String(PD4SB_VERSION)));
    const ProcessRun r = RunProcess(u"dpkg-deb"_s, {u"--field"_s, Deb(), field});
    QCOMPARE(r.exitCode, 0);
    const QString value = r.out.trimmed();
    QVERIFY2(value.contains(QRegularExpression(pattern)), qPrintable(field + u": "_s + value));
}

void TestInstalled::lintianFindsNoError()
{
    const ProcessRun r = RunProcess(u"lintian"_s, {u"--fail-on"_s, u"error"_s, u"--display-info"_s, Deb()},
                                    QString(), QProcessEnvironment::systemEnvironment(), 600000);
    if (!r.out.isEmpty())
        qInfo("%s", qPrintable(r.out));
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(!r.out.contains(QRegularExpression(u"^E: "_s, QRegularExpression::MultilineOption)),
             qPrintable(r.out));
    // The release build carries the distribution's hardening flags.
    QVERIFY2(!r.out.contains(u"hardening-no-"_s), qPrintable(r.out));
}

void TestInstalled::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("iconSize"); // a PNG's width and height; 0 for other files
    QTest::newRow("program") << u"/usr/bin/pd4sb"_s << 0;
    QTest::newRow("renderer") << u"/usr/bin/pd4sb-render"_s << 0;
    QTest::newRow("menu entry") << u"/usr/share/applications/pd4sb.desktop"_s << 0;
    QTest::newRow("metainfo") << u"/usr/share/metainfo/org.example.quillo.pd4sb.metainfo.xml"_s << 0;
    QTest::newRow("scalable icon") << u"/usr/share/icons/hicolor/scalable/apps/pd4sb.svg"_s << 0;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("icon %d", size)
            << u"/usr/share/icons/hicolor/%1x%1/apps/pd4sb.png"_s.arg(size) << size;
    for (const QString &dir : {u""_s, u"ru/"_s})
        for (const QString &page : {u"pd4sb"_s, u"pd4sb-render"_s})
            QTest::addRow("man %s%s", qPrintable(dir), qPrintable(page))
                << u"/usr/share/man/%1man1/%2.1.gz"_s.arg(dir, page) << 0;
    QTest::newRow("copyright") << u"/usr/share/doc/pd4sb/copyright"_s << 0;
    QTest::newRow("changelog") << u"/usr/share/doc/pd4sb/changelog.gz"_s << 0;
}

void TestInstalled::files()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);
    const QFileInfo info(path);
    QVERIFY2(info.isFile(), qPrintable(path));
    const ProcessRun owner = RunProcess(u"dpkg-query"_s, {u"--search"_s, path});
    QCOMPARE(owner.out.trimmed(), u"pd4sb: "_s + path);
    if (path.startsWith(u"/usr/bin/"_s))
        QVERIFY(info.isExecutable());
    if (iconSize > 0) {
        const QImage icon(path);
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
    }
}

void TestInstalled::validators_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("menu entry") << u"desktop-file-validate"_s
                                << QStringList{u"/usr/share/applications/pd4sb.desktop"_s};
    // With the network checks on: an address in the data that does not
    // answer fails the validation.
    QTest::newRow("metainfo") << u"appstreamcli"_s
                              << QStringList{u"validate"_s,
                                             u"/usr/share/metainfo/org.example.quillo.pd4sb.metainfo.xml"_s};
}

void TestInstalled::validators()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    const ProcessRun r = RunProcess(program, args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // desktop-file-validate passes hints with status 0 and says nothing when all is well.
    if (program == u"desktop-file-validate"_s)
        QCOMPARE(r.out + r.err, QString());
}

// What a user reads names no address the program does not have: no e-mail,
// no web site but the one the copyright file's format is defined at.
void TestInstalled::noMadeUpAddress_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("copyright") << u"/usr/share/doc/pd4sb/copyright"_s;
    QTest::newRow("menu entry") << u"/usr/share/applications/pd4sb.desktop"_s;
    QTest::newRow("metainfo") << u"/usr/share/metainfo/org.example.quillo.pd4sb.metainfo.xml"_s;
    for (const QString &dir : {u""_s, u"ru/"_s})
        for (const QString &page : {u"pd4sb"_s, u"pd4sb-render"_s})
            QTest::addRow("man %s%s", qPrintable(dir), qPrintable(page))
                << u"/usr/share/man/%1man1/%2.1.gz"_s.arg(dir, page);
}

void TestInstalled::noMadeUpAddress()
{
    QFETCH(QString, path);
    QString text;
    if (path.endsWith(u".gz"_s)) {
        const ProcessRun r = RunProcess(u"gzip"_s, {u"-dc"_s, path});
        QCOMPARE(r.exitCode, 0);
        text = r.out;
    } else {
        text = QString::fromUtf8(ReadAll(path));
    }
    QVERIFY2(!text.isEmpty(), qPrintable(path));
    text.remove(u"https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"_s);
    const QRegularExpression address(
        u"[\\w.+-]+@[\\w-]+\\.[\\w.-]+|\\b(https?|ftp)://|\\bwww\\.|\\bexample\\.(org|com|net)\\b"_s);
    const QRegularExpressionMatch m = address.match(text);
    QVERIFY2(!m.hasMatch(), qPrintable(path + u": "_s + m.captured()));
}

void TestInstalled::manPages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("texts");
    const QStringList en = {u"-L"_s, u"en"_s};
    const QStringList ru = {u"-L"_s, u"ru"_s};
    QTest::newRow("pd4sb, English") << en + QStringList{u"pd4sb"_s}
                                    << QStringList{u"NAME"_s,        u"FILES"_s,       u"~/vrelok.base"_s,
                                                   u"home folder"_s, u"EXIT STATUS"_s, u"pd4sb-render(1)"_s};
    QTest::newRow("pd4sb-render, English")
        << en + QStringList{u"pd4sb-render"_s}
        << QStringList{u"OPTIONS"_s,   u"--journal FILE"_s, u"--entry N"_s,   u"--entries LIST"_s,
                       u"1-10,15"_s,   u"--values FILE"_s,  u"--font"_s,      u"--size"_s,
                       u"--no-logo"_s, u"--dpi"_s,          u"vrelok.base"_s, u"EXIT STATUS"_s};
    QTest::newRow("pd4sb, Russian") << ru + QStringList{u"pd4sb"_s}
                                    << QStringList{u"ОПИСАНИЕ"_s, u"ФАЙЛЫ"_s, u"~/vrelok.base"_s,
                                                   u"домашней папке"_s, u"КОД ВЫХОДА"_s};
    QTest::newRow("pd4sb-render, Russian")
        << ru + QStringList{u"pd4sb-render"_s}
        << QStringList{u"ПАРАМЕТРЫ"_s,     u"--journal ФАЙЛ"_s, u"--entries СПИСОК"_s, u"1-10,15"_s,
                       u"--values ФАЙЛ"_s, u"--dpi"_s,          u"КОД ВЫХОДА"_s};
}

void TestInstalled::manPages()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, texts);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    env.insert(u"MANPAGER"_s, u"cat"_s);
    env.insert(u"MANWIDTH"_s, u"100"_s);
    const ProcessRun r = RunProcess(u"man"_s, args, QString(), env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // man marks bold and underlined text by overstriking; keep the letters,
    // and the words that a justified line spreads apart.
    QString text = r.out;
    text.remove(QRegularExpression(u".\\x08"_s));
    text = text.simplified();
    for (const QString &t : texts)
        QVERIFY2(text.contains(t), qPrintable(t + u" not in:\n"_s + text));
}

void TestInstalled::renderBatch()
{
    QTemporaryDir dir;
    Write(dir.filePath(u"vrelok.base"_s), Journal(3));
    const ProcessRun r =
        RunProcess(u"/usr/bin/pd4sb-render"_s,
                   {u"--journal"_s, u"vrelok.base"_s, u"--entries"_s, u"all"_s, u"out.pdf"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString pdf = dir.filePath(u"out.pdf"_s);
    const ProcessRun info = RunProcess(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.out.contains(QRegularExpression(u"Pages:\\s+3\\n"_s)), qPrintable(info.out));
    for (int page = 1; page <= 3; ++page) {
        const QString n = QString::number(page);
        const ProcessRun text = RunProcess(u"pdftotext"_s, {u"-raw"_s, u"-f"_s, n, u"-l"_s, n, pdf, u"-"_s});
        QVERIFY2(text.out.count(u"Сидоров %1\n"_s.arg(page)) == 2, qPrintable(text.out));
        QVERIFY2(text.out.count(u"Сидоров"_s) == 2, qPrintable(text.out));
        QVERIFY2(text.out.count(u"%1"_s.arg(page * 100)) == 2, qPrintable(text.out));
    }
}

// The menu's launcher starts the program from elsewhere; it works in the
// home folder, reads ~/vrelok.base and writes it back when its exit button
// closes it.
void TestInstalled::menuEntryStartsInHome()
{
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    QTemporaryDir runtime;
    Write(home.filePath(u"vrelok.base"_s), Journal(2));

    QProcess xvfb;
    xvfb.start(u"Xvfb"_s,
               {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s});
    QVERIFY2(xvfb.waitForStarted(), "Xvfb is not installed");
    const auto stopXvfb = qScopeGuard([&] {
        xvfb.terminate();
        if (!xvfb.waitForFinished(10000))
            xvfb.kill();
        xvfb.waitForFinished();
    });
    QString display;
    for (int i = 0; i < 300 && !display.endsWith(u'\n'); ++i) {
        xvfb.waitForReadyRead(100);
        display += QString::fromLatin1(xvfb.readAllStandardOutput());
    }
    QVERIFY2(display.endsWith(u'\n'), "Xvfb named no display");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, u':' + display.trimmed());
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    // No session bus: the launcher must not start one.
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"QT_FATAL_WARNINGS"_s);

    const ProcessRun launch = RunProcess(u"gio"_s, {u"launch"_s, u"/usr/share/applications/pd4sb.desktop"_s},
                                         elsewhere.path(), env);
    QVERIFY2(launch.exitCode == 0, qPrintable(launch.err));
    const ProcessRun found =
        RunProcess(u"xdotool"_s, {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Quillo: "_s},
                   QString(), env, 60000);
    QVERIFY2(found.exitCode == 0, qPrintable(u"no window: "_s + found.err));
    const QString window = found.out.split(u'\n').first();
    const ProcessRun pid = RunProcess(u"xdotool"_s, {u"getwindowpid"_s, window}, QString(), env);
    QVERIFY2(pid.exitCode == 0, qPrintable(pid.err));
    const qint64 programPid = pid.out.trimmed().toLongLong();
    QVERIFY(programPid > 0);
    const auto endProgram = qScopeGuard([&] {
        if (!Gone(programPid))
            ::kill(pid_t(programPid), SIGKILL);
    });

    const QString cwd = QFileInfo(u"/proc/%1/cwd"_s.arg(programPid)).symLinkTarget();
    QCOMPARE(cwd, QFileInfo(home.path()).canonicalFilePath());
    // The journal it holds is the one in the home folder.
    QVERIFY(QFileInfo::exists(home.filePath(u"vrelok.base.lock"_s)));
    const ProcessRun title = RunProcess(u"xdotool"_s, {u"getwindowname"_s, window}, QString(), env);
    QCOMPARE(title.out.trimmed(), u"Quillo: ПД-4сб (налог) ред. 20.05.2010"_s);
    const ProcessRun geometry = RunProcess(u"xdotool"_s, {u"getwindowgeometry"_s, window}, QString(), env);
    const auto size = QRegularExpression(u"Geometry: (\\d+)x(\\d+)"_s).match(geometry.out);
    QVERIFY2(size.hasMatch(), qPrintable(geometry.out));
    QCOMPARE(size.captured(1).toInt(), 539);

    // The exit button sits at the right end of the tool panel along the bottom.
    const int height = size.captured(2).toInt();
    const ProcessRun click = RunProcess(
        u"xdotool"_s,
        {u"mousemove"_s, u"--window"_s, window, u"521"_s, QString::number(height - 16), u"click"_s, u"1"_s},
        QString(), env);
    QVERIFY2(click.exitCode == 0, qPrintable(click.err));
    for (int i = 0; i < 300 && !Gone(programPid); ++i)
        QThread::msleep(100);
    QVERIFY2(Gone(programPid), "the exit button did not end the program");

    // Loaded from the home folder and left there whole: nothing was unwritten.
    const QByteArray journal = ReadAll(home.filePath(u"vrelok.base"_s));
    QCOMPARE(journal, Journal(2));
    const QByteArray payer = QStringEncoder("windows-1251").encode(u"Сидоров 2"_s);
    QVERIFY(journal.contains(payer));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestInstalled)
#include "tst_installed.moc"
