// The journal's rare paths through real processes: every system call of a
// save failed in turn (strace), kills inside an in-place write, two programs
// of two users on one journal, stale locks nobody can remove.

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/inplacewrite.h"
#include "core/journalfile.h"
#include "tests/support/files.h"
#include "tests/core/probe.h"
#include "tests/support/smalldisk.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray OldJournal = "01.01.2024|a|||||||||||||||||\r\n02.01.2024|b|||||||||||||||||\r\n"
                              "03.01.2024|c|||||||||||||||||\r\n";
const QByteArray NewJournal = OldJournal + "01.02.2024||||||||||||||||||\r\n";
const QStringList ProbeArgs{u"01.02.2024"_s};

void ChangeMode(const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

// A journal holding OldJournal in a folder of its own, and the probe beside
// it. A closed folder takes no new file from the unprivileged probe, but its
// journal may be written.
struct Scene {
    QTemporaryDir top;
    QString folder;
    QString path;
    std::unique_ptr<Probe> probe;
    QString whyNot;
    mode_t folderMode = 0777;

    explicit Scene(bool folderClosed, const QString &where = {})
    {
        folder = (where.isEmpty() ? top.path() : where) + u"/journal"_s;
        path = folder + u"/"_s + JournalFileName;
        if (!top.isValid() || !QDir().mkpath(folder)) {
            whyNot = u"no temporary folder"_s;
            return;
        }
        probe = std::make_unique<Probe>(top.path(), QStringLiteral(JOURNAL_PROBE));
        whyNot = probe->whyNot();
        qputenv("XDG_DATA_HOME", QFile::encodeName(probe->dataFolder()));
        // Root's folder is closed to the unprivileged probe as it is.
        folderMode = !folderClosed ? 0777 : geteuid() == 0 ? 0755 : 0555;
        reset();
    }
    ~Scene() { ChangeMode(folder, 0755); }

    // Back to OldJournal alone, and no rollback copy.
    void reset()
    {
        ChangeMode(folder, 0777);
        for (const QString &name : Listing(folder))
            QFile::remove(folder + u"/"_s + name);
        QVERIFY(WriteAll(path, OldJournal));
        ChangeMode(path, 0666);
        ChangeMode(folder, folderMode);
        QDir(RollbackFolder()).removeRecursively();
    }
    QStringList rollbackCopies() const { return Listing(RollbackFolder()); }
};

// The next start, as the program makes it: lock, then load (which puts back
// an interrupted write). Returns what it told the user.
QString StartAgain(const QString &path, int *entries)
{
    JournalFile next(path);
    next.lock();
    auto t = std::make_unique<JournalTable>();
    next.load(*t);
    *entries = EntryCount(*t);
    return next.startNotice();
}

QString Strace()
{
    return QStandardPaths::findExecutable(u"strace"_s);
}

// A system call's name in a line of strace's log ("1234  openat(...) = 3").
QString CallName(const QString &line)
{
    static const QRegularExpression call(u"^(?:\\d+\\s+)?([a-z0-9_]+)\\("_s);
    return call.match(line).captured(1);
}

// Calls that only touch memory, time or signals: no fault of theirs is a file fault.
bool NotAFileCall(const QString &name)
{
    static const QStringList names{u"mmap"_s,          u"munmap"_s,       u"mprotect"_s,      u"brk"_s,
                                   u"madvise"_s,       u"mremap"_s,       u"futex"_s,         u"getrandom"_s,
                                   u"rt_sigaction"_s,  u"rt_sigprocmask"_s, u"clock_gettime"_s, u"gettid"_s,
                                   u"getpid"_s,        u"sched_yield"_s,  u"clock_nanosleep"_s};
    return names.contains(name);
}

} // namespace

class TestJournalFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void faultInEveryCallOfASave_data();
    void faultInEveryCallOfASave();
    void killedInsideAnInPlaceWrite();
    void oneLockForEveryUser_data();
    void oneLockForEveryUser();
    void staleLockOfAnotherUser_data();
    void staleLockOfAnotherUser();
};

void TestJournalFaults::faultInEveryCallOfASave_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("a folder that takes a new file") << false;
    QTest::newRow("a folder closed to new files: in place") << true;
}

void TestJournalFaults::faultInEveryCallOfASave()
{
    QFETCH(bool, inPlace);
    const QString strace = Strace();
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    Scene s(inPlace);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    const QStringList args = QStringList{s.path} + ProbeArgs;

    // One traced save: its calls lie between the probe's "saving" and its report.
    const QString log = s.top.filePath(u"trace"_s);
    auto out = s.probe->run(args, {strace, u"-f"_s, u"-qq"_s, u"-s"_s, u"4096"_s, u"-o"_s, log});
    if (out.value(u"saveOk"_s) != u"1"_s)
        QSKIP(qPrintable(u"strace cannot trace the probe here: "_s + out.value(u"failure"_s)));
    QCOMPARE(ReadAll(s.path), NewJournal);
    const QStringList lines = QString::fromLocal8Bit(ReadAll(log)).split(u'\n');
    QHash<QString, int> before;
    QList<std::pair<QString, int>> calls; // each call of the save: its name and its number among its kind
    bool inSave = false;
    for (const QString &line : lines) {
        const QString name = CallName(line);
        if (name.isEmpty())
            continue;
        const bool toStdout = name == u"write"_s && line.contains(u"write(1, "_s);
        const int number = ++before[name];
        if (inSave && toStdout)
            break;
        if (inSave && !NotAFileCall(name))
            calls.append({name, number});
        if (toStdout && line.contains(u"saving\\n"_s))
            inSave = true;
    }
    QVERIFY2(calls.size() > 5, qPrintable(lines.join(u'\n')));
    s.reset();

    int told = 0;
    for (const auto &[name, number] : calls) {
        out = s.probe->run(args, {strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + name,
                                  u"-e"_s, u"inject=%1:error=EIO:when=%2"_s.arg(name).arg(number)});
        QStringList report;
        for (auto it = out.cbegin(); it != out.cend(); ++it)
            report << it.key() + u'=' + it.value();
        const QString what = u"%1 call %2 failed: %3"_s.arg(name).arg(number).arg(report.join(u"; "_s));
        const QByteArray now = ReadAll(s.path);
        if (out.value(u"saveOk"_s) == u"1"_s) {
            QVERIFY2(now == NewJournal && out.value(u"unwritten"_s) == u"0"_s, qPrintable(what));
        } else if (out.value(u"unconfirmed"_s) == u"1"_s) {
            QVERIFY2(now == NewJournal && out.value(u"unwritten"_s) == u"1"_s, qPrintable(what));
            ++told;
        } else {
            // Every failure leaves the old file byte for byte, and says so.
            QVERIFY2(now == OldJournal, qPrintable(what));
            if (out.contains(u"saveOk"_s)) {
                QVERIFY2(!out.value(u"saveError"_s).isEmpty() && out.value(u"unwritten"_s) == u"1"_s,
                         qPrintable(what));
                ++told;
            }
        }
        // The next start finds one journal whole, and never undoes a reported success.
        int entries = 0;
        StartAgain(s.path, &entries);
        const QByteArray after = ReadAll(s.path);
        QVERIFY2(after == OldJournal || after == NewJournal, qPrintable(what));
        if (out.value(u"saveOk"_s) == u"1"_s)
            QVERIFY2(after == NewJournal, qPrintable(what));
        QCOMPARE(entries, after == NewJournal ? 4 : 3);
        QVERIFY2(s.rollbackCopies().isEmpty(), qPrintable(what));
        QStringList left = Listing(s.folder);
        left.removeAll(JournalFileName + u".lock"_s); // its removal at the end may be what failed
        QVERIFY2(left == QStringList{JournalFileName}, qPrintable(what + u"; left: "_s + left.join(u' ')));
        s.reset();
    }
    qInfo("%lld calls failed one at a time, %d failed saves told", qlonglong(calls.size()), told);
}

void TestJournalFaults::killedInsideAnInPlaceWrite()
{
    const QString strace = Strace();
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    Scene s(true);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    // Each write, sync and cut of the journal itself takes a few milliseconds
    // more, so that the kills land inside the write.
    constexpr int DelayUs = 2000;
    const QStringList wrapper{strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, s.path, u"-e"_s,
                              u"trace=write,fsync,ftruncate"_s, u"-e"_s,
                              u"inject=write,fsync,ftruncate:delay_enter=%1:delay_exit=%1"_s.arg(DelayUs)};
    const QStringList args = QStringList{s.path} + ProbeArgs;

    const quint32 seed = QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    int killed = 0;
    int undone = 0;
    for (int round = 0; round < 100; ++round) {
        QProcess p;
        s.probe->start(p, args, wrapper);
        QByteArray said;
        while (!said.contains("saving\n") && p.waitForReadyRead(60000))
            said += p.readAllStandardOutput();
        const qint64 pid = QRegularExpression(u"pid=(\\d+)"_s).match(QString::fromLatin1(said)).captured(1).toLongLong();
        QVERIFY2(pid > 0 && said.contains("readOnly=0"), said.constData());
        QThread::usleep(static_cast<unsigned long>(random.bounded(10 * DelayUs)));
        if (::kill(pid_t(pid), SIGKILL) == 0)
            ++killed;
        QVERIFY(p.waitForFinished(60000));

        const QByteArray now = ReadAll(s.path);
        QVERIFY2(!now.isEmpty(), qPrintable(u"seed %1, round %2: the journal is empty"_s.arg(seed).arg(round)));
        int entries = 0;
        const QString notice = StartAgain(s.path, &entries);
        const QByteArray after = ReadAll(s.path);
        QVERIFY2(after == OldJournal || after == NewJournal,
                 qPrintable(u"seed %1, round %2: %3 bytes after the next start"_s.arg(seed).arg(round).arg(after.size())));
        QCOMPARE(entries, after == NewJournal ? 4 : 3);
        if (!notice.isEmpty()) {
            QCOMPARE(after, OldJournal); // what was put back is told
            ++undone;
        }
        QVERIFY(s.rollbackCopies().isEmpty());
        s.reset();
    }
    qInfo("seed %u: %d of 100 probes killed, %d interrupted writes put back at the next start", seed, killed,
          undone);
}

void TestJournalFaults::oneLockForEveryUser_data()
{
    QTest::addColumn<bool>("unprivilegedFirst");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("first a user the folder is closed to, then root") << true << false;
    QTest::newRow("first root, then a user the folder is closed to") << false << false;
    QTest::newRow("first a user on a full disk, then root with room") << true << true;
}

void TestJournalFaults::oneLockForEveryUser()
{
    QFETCH(bool, unprivilegedFirst);
    QFETCH(bool, fullDisk);
    if (geteuid() != 0)
        QSKIP("two users need root (setpriv)");
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->whyNot()));
    }
    Scene s(!fullDisk, disk ? disk->path() : QString());
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    if (disk)
        QVERIFY(disk->fill());
    // Each with a temporary folder of its own.
    auto withTemp = [&](const QString &name) {
        QProcessEnvironment env = s.probe->environment();
        const QString tmp = s.top.filePath(name);
        QDir().mkpath(tmp);
        ChangeMode(tmp, 01777);
        env.insert(u"TMPDIR"_s, tmp);
        return env;
    };

    QProcess first;
    s.probe->start(first, QStringList{s.path} + ProbeArgs + QStringList{u"hold"_s}, {}, !unprivilegedFirst,
                   withTemp(u"tmp1"_s));
    QByteArray said;
    while (!said.contains("held\n") && first.waitForReadyRead(60000))
        said += first.readAllStandardOutput();
    QVERIFY2(said.contains("readOnly=0\n"), said.constData());
    const QByteArray afterFirst = ReadAll(s.path);
    if (disk)
        disk->empty();

    QProcess second;
    s.probe->start(second, QStringList{s.path} + QStringList{u"02.02.2024"_s}, {}, unprivilegedFirst,
                   withTemp(u"tmp2"_s));
    QVERIFY(second.waitForFinished(60000));
    const auto out = ProbeReport(second);
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(out.value(u"readOnly"_s), u"1"_s);
    QCOMPARE(out.value(u"readOnlyReason"_s), JournalBusyText(s.path));
    QCOMPARE(out.value(u"saveOk"_s), u"0"_s);
    QCOMPARE(ReadAll(s.path), afterFirst);
}

void TestJournalFaults::staleLockOfAnotherUser_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("journalThere");
    for (const bool there : {true, false}) {
        const char *journal = there ? "" : ", no journal yet";
        for (const char *kind : {"its program gone", "empty", "garbage", "a directory", "a dangling link"})
            QTest::addRow("%s%s", kind, journal) << QString::fromLatin1(kind) << there;
    }
}

void TestJournalFaults::staleLockOfAnotherUser()
{
    QFETCH(QString, lock);
    QFETCH(bool, journalThere);
    if (geteuid() != 0)
        QSKIP("another user's lock needs root");
    Scene s(false);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    // A shared folder: everyone adds files, only their owner removes them.
    ChangeMode(s.folder, 01777);
    if (!journalThere)
        QVERIFY(QFile::remove(s.path));
    const QString lockPath = s.path + u".lock"_s;
    if (lock == u"its program gone"_s) {
        QProcess gone;
        gone.start(u"true"_s);
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QLockFile real(lockPath);
        QVERIFY(real.tryLock(0));
        QByteArray info = ReadAll(lockPath);
        real.unlock();
        info = QByteArray::number(pid) + info.mid(info.indexOf('\n'));
        QVERIFY(WriteAll(lockPath, info));
    } else if (lock == u"empty"_s) {
        QVERIFY(WriteAll(lockPath, {}));
    } else if (lock == u"garbage"_s) {
        QVERIFY(WriteAll(lockPath, "garbage\n\xff\xfe"));
    } else if (lock == u"a directory"_s) {
        QVERIFY(QDir().mkdir(lockPath));
    } else {
        QVERIFY(QFile::link(s.folder + u"/nowhere"_s, lockPath));
    }

    const auto out = s.probe->run(QStringList{s.path} + ProbeArgs);
    QVERIFY2(!out.contains(u"failure"_s), qPrintable(out.value(u"failure"_s)));
    QVERIFY(QFileInfo(lockPath).exists() || QFileInfo(lockPath).isSymLink()); // the user cannot remove it
    if (journalThere) {
        // Nobody to wait for: the lock on the journal itself holds it.
        QCOMPARE(out.value(u"readOnly"_s), u"0"_s);
        QCOMPARE(out.value(u"saveOk"_s), u"1"_s);
        QCOMPARE(ReadAll(s.path), NewJournal);
    } else {
        // Nothing to lock instead: the lock file is named as the cause.
        QCOMPARE(out.value(u"readOnly"_s), u"1"_s);
        QVERIFY2(out.value(u"readOnlyReason"_s).contains(QuotedFileName(lockPath)),
                 qPrintable(out.value(u"readOnlyReason"_s)));
        QVERIFY(!QFile::exists(s.path));
    }
}

QTEST_GUILESS_MAIN(TestJournalFaults)
#include "tst_journalfaults.moc"
