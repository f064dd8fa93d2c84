// The journal's rare paths through real processes: every system call of a
// save failed in turn (strace), kills inside an in-place write, two programs
// of two users on one journal, stale locks nobody can remove.

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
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
        // Root's folder is closed to the unprivileged probe as it is.
        folderMode = !folderClosed ? 0777 : geteuid() == 0 ? 0755 : 0555;
        reset();
    }
    ~Scene() { ChangeMode(folder, 0755); }

    // Back to OldJournal alone.
    void reset()
    {
        ChangeMode(folder, 0777);
        for (const QString &name : Listing(folder))
            QFile::remove(folder + u"/"_s + name);
        QVERIFY(WriteAll(path, OldJournal));
        ChangeMode(path, 0666);
        ChangeMode(folder, folderMode);
    }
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

// A call on a pipe ("write(5<pipe:[1234]>, ..."), as strace -y shows it: the
// probe's report, or the sanitizer runtime's own look at its memory, never the journal.
bool OnAPipe(const QString &line)
{
    static const QRegularExpression pipe(u"^(?:\\d+\\s+)?[a-z0-9_]+\\(\\d+<pipe:"_s);
    return pipe.match(line).hasMatch();
}

// Calls that only touch memory, time or signals, or (lseek) a number in the
// kernel that no disk ever fails: no fault of theirs is a file fault.
bool NotAFileCall(const QString &name)
{
    static const QStringList names{u"lseek"_s, u"mmap"_s,          u"munmap"_s,       u"mprotect"_s,      u"brk"_s,
                                   u"madvise"_s,       u"mremap"_s,       u"futex"_s,         u"getrandom"_s,
                                   u"rt_sigaction"_s,  u"rt_sigprocmask"_s, u"clock_gettime"_s, u"gettid"_s,
                                   u"getpid"_s,        u"sched_yield"_s,  u"clock_nanosleep"_s};
    return names.contains(name);
}

// The probe, in a folder closed to it, killed before the call'th call of
// name on the journal in its in-place write: what that leaves. Empty when
// strace or root is missing (whyNot says so).
QByteArray KilledInPlace(Scene &s, const QString &name, int call, QString *whyNot)
{
    if (!s.whyNot.isEmpty()) {
        *whyNot = s.whyNot;
        return {};
    }
    const QString strace = Strace();
    if (strace.isEmpty()) {
        *whyNot = u"strace is not installed here (scripts/setup.sh --test installs it)"_s;
        return {};
    }
    if (geteuid() != 0) {
        *whyNot = u"a folder closed to another user needs root"_s;
        return {};
    }
    QProcess p;
    s.probe->start(p, QStringList{s.path} + ProbeArgs,
                   {strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, s.path, u"-e"_s, u"trace="_s + name,
                    u"-e"_s, u"inject=%1:signal=SIGKILL:when=%2"_s.arg(name).arg(call)});
    p.waitForFinished(60000);
    return ReadAll(s.path);
}

} // namespace

class TestJournalFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void faultInEveryCallOfASave_data();
    void faultInEveryCallOfASave();
    void killedAtEveryStepOfAnInPlaceWrite_data();
    void killedAtEveryStepOfAnInPlaceWrite();
    void retryAfterAFailedUndo();
    void oneLockForEveryUser_data();
    void oneLockForEveryUser();
    void lockFileLeftBehind_data();
    void lockFileLeftBehind();
    void tornHead_data();
    void tornHead();
    void lineShapedLikeARecord();
    void startChangedAfterTheCut_data();
    void startChangedAfterTheCut();
    void fileSizeLimit_data();
    void fileSizeLimit();
};

void TestJournalFaults::faultInEveryCallOfASave_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("emptied"); // the save deletes every entry
    QTest::newRow("a folder that takes a new file") << false << false;
    QTest::newRow("a folder closed to new files: in place") << true << false;
    QTest::newRow("every entry deleted: the file removed") << false << true;
    QTest::newRow("every entry deleted in a closed folder: emptied in place") << true << true;
}

void TestJournalFaults::faultInEveryCallOfASave()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, emptied);
    const QString strace = Strace();
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    Scene s(inPlace);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    const QStringList args = emptied ? QStringList{s.path, u"-"_s} : QStringList{s.path} + ProbeArgs;
    // What the save is to leave: a removed file reads as unreadable.
    const QByteArray fresh = !emptied ? NewJournal : inPlace ? QByteArray() : QByteArray("<unreadable>");
    const int newEntries = emptied ? 0 : 4;

    // One traced save: its calls lie between the probe's "saving" and its report.
    const QString log = s.top.filePath(u"trace"_s);
    auto out = s.probe->run(args, {strace, u"-f"_s, u"-qq"_s, u"-y"_s, u"-s"_s, u"4096"_s, u"-o"_s, log});
    if (out.value(u"saveOk"_s) != u"1"_s)
        QSKIP(qPrintable(u"strace cannot trace the probe here: "_s + out.value(u"failure"_s)));
    QCOMPARE(ReadAll(s.path), fresh);
    const QStringList lines = QString::fromLocal8Bit(ReadAll(log)).split(u'\n');
    QHash<QString, int> before;
    QList<std::pair<QString, int>> calls; // each call of the save: its name and its number among its kind
    bool inSave = false;
    for (const QString &line : lines) {
        const QString name = CallName(line);
        if (name.isEmpty())
            continue;
        const bool toStdout = name == u"write"_s && line.contains(u"write(1<"_s);
        const int number = ++before[name];
        if (inSave && toStdout)
            break;
        if (inSave && !NotAFileCall(name) && !OnAPipe(line))
            calls.append({name, number});
        if (toStdout && line.contains(u"saving\\n"_s))
            inSave = true;
    }
    QVERIFY2(calls.size() > 2, qPrintable(lines.join(u'\n')));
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
        // A disk that did not confirm the data or the name is no success.
        // (Qt's own fdatasync at a commit follows the save's fsync and adds nothing.)
        if (name == u"fsync"_s)
            QVERIFY2(out.value(u"saveOk"_s) != u"1"_s, qPrintable(what));
        if (out.value(u"saveOk"_s) == u"1"_s) {
            QVERIFY2(now == fresh && out.value(u"unwritten"_s) == u"0"_s, qPrintable(what));
        } else if (out.value(u"unconfirmed"_s) == u"1"_s) {
            QVERIFY2(now == fresh && out.value(u"unwritten"_s) == u"1"_s, qPrintable(what));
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
        QVERIFY2(after == OldJournal || after == fresh, qPrintable(what));
        if (out.value(u"saveOk"_s) == u"1"_s)
            QVERIFY2(after == fresh, qPrintable(what));
        QCOMPARE(entries, after == fresh ? newEntries : 3);
        QStringList left = Listing(s.folder);
        left.removeAll(JournalFileName + u".lock"_s);
        const QStringList journal = after == "<unreadable>" ? QStringList{} : QStringList{JournalFileName};
        QVERIFY2(left == journal, qPrintable(what + u"; left: "_s + left.join(u' ')));
        s.reset();
    }
    qInfo("%lld calls failed one at a time, %d failed saves told", qlonglong(calls.size()), told);
}

void TestJournalFaults::killedAtEveryStepOfAnInPlaceWrite_data()
{
    QTest::addColumn<bool>("emptied"); // the write makes the journal shorter, down to nothing
    QTest::addColumn<QString>("road");  // how the next start reaches the journal
    for (const bool emptied : {false, true})
        for (const char *road : {"another user", "a bind mount", "a linked folder"})
            QTest::addRow("%s, next start by %s", emptied ? "emptied" : "grown", road) << emptied
                                                                                      << QString::fromLatin1(road);
}

// The probe, an unprivileged user in a folder closed to it, writes in
// place; it is killed before each call of that write that touches the file
// in turn. The next start, by root or by another road to the same file,
// finds one journal whole, and the first user's next start finds nothing
// left to undo.
void TestJournalFaults::killedAtEveryStepOfAnInPlaceWrite()
{
    QFETCH(bool, emptied);
    QFETCH(QString, road);
    const QString strace = Strace();
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    if (geteuid() != 0)
        QSKIP("another user and a bind mount need root");
    Scene s(true);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    const QStringList args = emptied ? QStringList{s.path, u"-"_s} : QStringList{s.path} + ProbeArgs;
    const QByteArray fresh = emptied ? QByteArray() : NewJournal;
    QString other = s.path;
    const QString mountPoint = s.top.filePath(u"mounted"_s);
    auto unmount = qScopeGuard([&] {
        if (road == u"a bind mount"_s)
            QProcess::execute(u"umount"_s, {mountPoint});
    });
    if (road == u"a bind mount"_s) {
        QVERIFY(QDir().mkpath(mountPoint));
        if (QProcess::execute(u"mount"_s, {u"--bind"_s, s.folder, mountPoint}) != 0)
            QSKIP("cannot bind-mount a folder here");
        other = mountPoint + u"/"_s + JournalFileName;
    } else if (road == u"a linked folder"_s) {
        QVERIFY(QFile::link(s.folder, s.top.filePath(u"linked"_s)));
        other = s.top.filePath(u"linked/"_s) + JournalFileName;
    }

    // The calls of one write on the journal, in order.
    const QStringList traced{strace, u"-f"_s, u"-qq"_s, u"-P"_s, s.path, u"-e"_s,
                             u"trace=write,pwrite64,fsync,fdatasync,ftruncate"_s};
    // Leak checks cannot run under a tracer: the traced probe does without them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(u"ASAN_OPTIONS"_s))
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    const QString log = s.top.filePath(u"trace"_s);
    QProcess dry;
    s.probe->start(dry, args, traced + QStringList{u"-o"_s, log}, false, env);
    QVERIFY(dry.waitForFinished(60000));
    auto out = ProbeReport(dry);
    QVERIFY2(out.value(u"saveOk"_s) == u"1"_s, qPrintable(out.value(u"failure"_s)));
    QCOMPARE(ReadAll(s.path), fresh);
    QList<std::pair<QString, int>> calls;
    QHash<QString, int> seen;
    for (const QString &line : QString::fromLocal8Bit(ReadAll(log)).split(u'\n')) {
        if (const QString name = CallName(line); !name.isEmpty())
            calls.append({name, ++seen[name]});
    }
    QVERIFY2(calls.size() >= 4, qPrintable(QString::fromLocal8Bit(ReadAll(log))));

    for (qsizetype i = 0; i < calls.size(); ++i) {
        s.reset();
        const auto &[name, number] = calls[i];
        const QString what = u"killed before %1 call %2"_s.arg(name).arg(number);
        QProcess p;
        s.probe->start(p, args,
                       traced + QStringList{u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                            u"inject=%1:signal=SIGKILL:when=%2"_s.arg(name).arg(number)},
                       false, env);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(!p.readAllStandardOutput().contains("saveOk="), qPrintable(what));

        // Before the cut that ends it, the write is undone; a reader meanwhile sees the old journal.
        const bool cutDone = calls.mid(0, i).contains(std::pair{u"ftruncate"_s, seen[u"ftruncate"_s]});
        auto seenByReader = std::make_unique<JournalTable>();
        QCOMPARE(LoadJournal(other, *seenByReader).entriesLoaded, cutDone ? (emptied ? 0 : 4) : 3);

        int entries = 0;
        const QString notice = StartAgain(other, &entries);
        const QByteArray after = ReadAll(s.path);
        QVERIFY2(after == (cutDone ? fresh : OldJournal), qPrintable(what));
        QCOMPARE(entries, cutDone ? (emptied ? 0 : 4) : 3);
        // Killed once the record was begun and before the cut: put back, and told.
        QVERIFY2(notice.isEmpty() == (i == 0 || cutDone), qPrintable(what + u": "_s + notice));

        // The first user, back, finds nothing to undo and saves on what is there.
        out = s.probe->run(QStringList{s.path, u"05.05.2024"_s});
        QVERIFY2(out.value(u"startNotice"_s).isEmpty(), qPrintable(what + u": "_s + out.value(u"startNotice"_s)));
        QCOMPARE(out.value(u"saveOk"_s), u"1"_s);
        QCOMPARE(ReadAll(s.path), after + "05.05.2024||||||||||||||||||\r\n");
    }
    qInfo("%lld calls, a kill before each", qlonglong(calls.size()));
}

// The write of the journal's start fails, and so does the undo: the old
// bytes stay only in the record past the end. A reader meanwhile sees the old
// journal; the retry puts them back before anything else and then writes.
void TestJournalFaults::retryAfterAFailedUndo()
{
    const QString strace = Strace();
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    Scene s(true);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    // The journal's writes: the record's head, the old bytes, the new ones, the tail, the start, the undo.
    QProcess p;
    s.probe->start(p, QStringList{s.path} + ProbeArgs + QStringList{u"hold"_s},
                   {strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, s.path, u"-e"_s, u"trace=write"_s,
                    u"-e"_s, u"inject=write:error=EIO:when=5..6"_s});
    auto stop = qScopeGuard([&] {
        p.kill();
        p.waitForFinished();
    });
    QByteArray said;
    while (!said.contains("held\n") && p.waitForReadyRead(60000))
        said += p.readAllStandardOutput();
    QVERIFY2(said.contains("saveOk=0\n") && said.contains("при следующем запуске"), said.constData());
    QVERIFY(ReadAll(s.path) != OldJournal);
    auto seen = std::make_unique<JournalTable>();
    QCOMPARE(LoadJournal(s.path, *seen).entriesLoaded, 3);
    QCOMPARE(SerializeJournal(*seen), OldJournal);

    said.clear();
    p.write("save\n");
    while (!said.contains("held\n") && p.waitForReadyRead(60000))
        said += p.readAllStandardOutput();
    QVERIFY2(said.contains("saveOk=1\n"), said.constData());
    QCOMPARE(ReadAll(s.path), NewJournal);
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

void TestJournalFaults::lockFileLeftBehind_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("usable"); // the user may open it for writing
    QTest::addColumn<bool>("journalThere");
    for (const bool there : {true, false}) {
        const char *journal = there ? "" : ", no journal yet";
        for (const char *kind : {"an earlier version's, its program gone", "empty", "garbage"}) {
            QTest::addRow("%s, open to all%s", kind, journal) << QString::fromLatin1(kind) << true << there;
            QTest::addRow("%s, another user's, mode 0600%s", kind, journal) << QString::fromLatin1(kind) << false
                                                                            << there;
        }
        for (const char *kind : {"a directory", "a dangling link"})
            QTest::addRow("%s%s", kind, journal) << QString::fromLatin1(kind) << false << there;
    }
}

// A lock file is never removed or taken over on a guess: one the user can
// open is simply locked, whatever it holds; one the user cannot open makes
// the journal read-only, naming the file and the system's reason.
void TestJournalFaults::lockFileLeftBehind()
{
    QFETCH(QString, lock);
    QFETCH(bool, usable);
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
    if (lock.startsWith(u"an earlier version"_s)) {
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
    if (QFileInfo(lockPath).isFile())
        ChangeMode(lockPath, usable ? 0666 : 0600);
    const QByteArray before = ReadAll(lockPath);

    const auto out = s.probe->run(QStringList{s.path} + ProbeArgs);
    QVERIFY2(!out.contains(u"failure"_s), qPrintable(out.value(u"failure"_s)));
    QVERIFY(QFileInfo(lockPath).exists() || QFileInfo(lockPath).isSymLink());
    QCOMPARE(ReadAll(lockPath), before);
    if (usable) {
        QCOMPARE(out.value(u"readOnly"_s), u"0"_s);
        QCOMPARE(out.value(u"saveOk"_s), u"1"_s);
        QCOMPARE(ReadAll(s.path), journalThere ? NewJournal : "01.02.2024||||||||||||||||||\r\n");
    } else {
        QCOMPARE(out.value(u"readOnly"_s), u"1"_s);
        const QString why = out.value(u"readOnlyReason"_s);
        QVERIFY2(why.contains(QDir::toNativeSeparators(lockPath)) && why.contains(u'('), qPrintable(why));
        QCOMPARE(out.value(u"saveOk"_s), u"0"_s);
        QCOMPARE(ReadAll(s.path), journalThere ? OldJournal : QByteArray("<unreadable>"));
    }
}

void TestJournalFaults::tornHead_data()
{
    QTest::addColumn<int>("kept"); // bytes of the head past the NUL run; -1: all but one
    QTest::newRow("none of it") << 0;
    QTest::newRow("its first byte") << 1;
    QTest::newRow("17 bytes") << 17;
    QTest::newRow("all but one byte") << -1;
}

// The head of an in-place write's record cut short (a kill inside its
// write, a file-size limit): the old journal, NUL bytes, part of a head.
// Every reader sees the old journal; the next holder cuts the rest off and says so.
void TestJournalFaults::tornHead()
{
    QFETCH(int, kept);
    Scene s(true);
    QString whyNot;
    // Killed at the first sync: the old journal and the whole head after it.
    QByteArray bytes = KilledInPlace(s, u"fsync"_s, 1, &whyNot);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QVERIFY(bytes.startsWith(OldJournal + '\0'));
    const qsizetype at = (bytes.size() - 1) / 4096 * 4096;
    QVERIFY(at >= OldJournal.size());
    const qsizetype headSize = bytes.size() - at;
    bytes.truncate(at + (kept < 0 ? headSize - 1 : kept));
    QVERIFY(WriteAll(s.path, bytes));

    auto seen = std::make_unique<JournalTable>();
    LoadJournal(s.path, *seen);
    QCOMPARE(SerializeJournal(*seen), OldJournal);
    int entries = 0;
    const QString notice = StartAgain(s.path, &entries);
    QCOMPARE(entries, 3);
    QCOMPARE(ReadAll(s.path), OldJournal);
    QVERIFY2(notice.contains(u"возвращён"_s), qPrintable(notice));
}

// A journal whose last line carries NUL bytes and a tail shaped like a
// record's head whose checksum does not hold: nothing is cut, every line stays.
void TestJournalFaults::lineShapedLikeARecord()
{
    Scene s(true);
    QString whyNot;
    QByteArray bytes = KilledInPlace(s, u"fsync"_s, 1, &whyNot);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QVERIFY(bytes.endsWith('\n'));
    // One hex digit in the middle of the head changed: its checksum of the old bytes.
    const qsizetype at = (bytes.size() - 1) / 4096 * 4096;
    const qsizetype digit = at + (bytes.size() - at) / 2;
    bytes[digit] = bytes[digit] == '0' ? '1' : '0';
    QVERIFY(WriteAll(s.path, bytes));

    int entries = 0;
    const QString notice = StartAgain(s.path, &entries);
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    QCOMPARE(ReadAll(s.path), bytes);
    QCOMPARE(entries, 4); // the three entries and the odd line
    const auto out = s.probe->run(QStringList{s.path} + ProbeArgs);
    QCOMPARE(out.value(u"saveOk"_s), u"1"_s);
    auto after = std::make_unique<JournalTable>();
    QCOMPARE(LoadJournal(s.path, *after).entriesLoaded, 5);
    QVERIFY(ReadAll(s.path).startsWith(OldJournal));
    QVERIFY(!ReadAll(s.path).contains('\0'));
}

void TestJournalFaults::startChangedAfterTheCut_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the new journal with one byte edited") << u"new"_s;
    QTest::newRow("the old journal with one byte edited") << u"old"_s;
    QTest::newRow("one byte longer than both") << u"longer"_s;
}

// An in-place write cut before its end, and the file's start changed by
// someone since: the old bytes are not written over that change. The next
// holder says why and keeps the journal read-only; the file stays as it is.
void TestJournalFaults::startChangedAfterTheCut()
{
    QFETCH(QString, change);
    Scene s(true);
    QString whyNot;
    // Killed before the cut that ends the write: the new start, the whole record after it.
    QByteArray bytes = KilledInPlace(s, u"ftruncate"_s, 1, &whyNot);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QVERIFY(bytes.startsWith(NewJournal + '\0'));
    if (change == u"new"_s) {
        bytes[5] = 'X';
    } else if (change == u"old"_s) {
        bytes.replace(0, NewJournal.size(), OldJournal + QByteArray(NewJournal.size() - OldJournal.size(), '\0'));
        bytes[5] = 'X';
    } else {
        bytes[NewJournal.size()] = '\n';
    }
    QVERIFY(WriteAll(s.path, bytes));

    const auto out = s.probe->run(QStringList{s.path} + ProbeArgs);
    QVERIFY2(out.value(u"startNotice"_s).contains(u"изменено"_s), qPrintable(out.value(u"startNotice"_s)));
    QCOMPARE(out.value(u"saveOk"_s), u"0"_s);
    QCOMPARE(out.value(u"saveError"_s), out.value(u"startNotice"_s));
    QCOMPARE(ReadAll(s.path), bytes);
}

void TestJournalFaults::fileSizeLimit_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<qint64>("limit"); // bytes
    QTest::newRow("in place: between the journal's size and its record's") << true << qint64(2048);
    QTest::newRow("a new file: under the new journal's size") << false << qint64(100);
}

// A limit on the size of files (ulimit -f): the save fails, says how much
// room it needs, and leaves the old journal; the program is not killed.
void TestJournalFaults::fileSizeLimit()
{
    QFETCH(bool, inPlace);
    QFETCH(qint64, limit);
    const QString prlimit = QStandardPaths::findExecutable(u"prlimit"_s);
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is not installed here");
    Scene s(inPlace);
    if (!s.whyNot.isEmpty())
        QSKIP(qPrintable(s.whyNot));
    QVERIFY(OldJournal.size() < limit && (inPlace || NewJournal.size() > limit));
    const auto out = s.probe->run(QStringList{s.path} + ProbeArgs, {prlimit, u"--fsize=%1"_s.arg(limit), u"--"_s});
    QVERIFY2(!out.contains(u"failure"_s), qPrintable(out.value(u"failure"_s)));
    QCOMPARE(out.value(u"saveOk"_s), u"0"_s);
    const QString error = out.value(u"saveError"_s);
    QVERIFY2(error.contains(u"нужно"_s) && error.contains(u"свободного места"_s), qPrintable(error));
    QCOMPARE(ReadAll(s.path), OldJournal);
    int entries = 0;
    const QString notice = StartAgain(s.path, &entries);
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    QCOMPARE(entries, 3);
    QStringList left = Listing(s.folder);
    left.removeAll(JournalFileName + u".lock"_s);
    QCOMPARE(left, QStringList{JournalFileName});
}

QTEST_GUILESS_MAIN(TestJournalFaults)
#include "tst_journalfaults.moc"
