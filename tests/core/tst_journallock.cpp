// One writer for a journal, whoever the programs' users are and however they
// start: two real users sharing a folder, programs started at one instant,
// a disk too full for a lock file. Nothing reported saved is ever lost.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/journalfile.h"
#include "tests/core/probe.h"
#include "tests/core/testusers.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> Report(const QByteArray &said)
{
    QHash<QString, QString> out;
    for (const QString &line : QString::fromUtf8(said).split(u'\n', Qt::SkipEmptyParts)) {
        const auto eq = line.indexOf(u'=');
        out.insert(line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    return out;
}

// The creation dates of the journal's entries, in order.
QStringList Dates(const QString &path)
{
    auto t = std::make_unique<JournalTable>();
    ParseJournal(QFile::exists(path) ? ReadAll(path) : QByteArray(), *t);
    QStringList dates;
    for (int i = 0; i < EntryCount(*t); ++i)
        dates << (*t)[std::size_t(i)].s[0];
    return dates;
}

// Probes started together: each holds the journal after its save until
// let go, and all wait at a fifo until it opens, so that they take the lock
// at one instant.
class Crowd {
public:
    explicit Crowd(const QString &folder) : m_fifo(folder + u"/start"_s)
    {
        QFile::remove(m_fifo);
        m_ok = ::mkfifo(QFile::encodeName(m_fifo).constData(), 0666) == 0
               && ::chmod(QFile::encodeName(m_fifo).constData(), 0666) == 0;
        // Open both ways, the fifo never waits for a reader or a writer.
        m_start.setFileName(m_fifo);
        m_ok = m_ok && m_start.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    ~Crowd()
    {
        for (auto &p : m_probes) {
            p->kill();
            p->waitForFinished();
        }
    }
    bool ok() const { return m_ok; }

    void add(const QStringList &command)
    {
        auto p = std::make_unique<QProcess>();
        // Hundreds of rounds: the leak check at each probe's end, which the
        // other journal tests make, would add a twentieth of a second each.
        QProcessEnvironment env = WithoutLeakChecks(QProcessEnvironment::systemEnvironment());
        env.insert(u"PD4SB_PROBE_START"_s, m_fifo);
        p->setProcessEnvironment(env);
        p->start(command.first(), command.mid(1));
        m_probes.push_back(std::move(p));
        m_said.emplace_back();
    }

    // Lets them all go at once (they wait at the fifo once they have said
    // their pid) and waits until each has saved; their reports.
    std::vector<QHash<QString, QString>> go()
    {
        for (std::size_t i = 0; i < m_probes.size(); ++i)
            if (!waitFor(i, "pid="))
                return {};
        if (m_start.write(QByteArray(qsizetype(m_probes.size()), 'g')) != qint64(m_probes.size()))
            return {};
        std::vector<QHash<QString, QString>> reports;
        for (std::size_t i = 0; i < m_probes.size(); ++i) {
            if (!waitFor(i, "held\n"))
                return {};
            reports.push_back(Report(m_said[i]));
        }
        return reports;
    }

    // Sends a line to probe i and waits for its next report.
    QHash<QString, QString> command(std::size_t i, const QByteArray &line)
    {
        m_said[i].clear();
        m_probes[i]->write(line + '\n');
        return waitFor(i, "held\n") ? Report(m_said[i]) : QHash<QString, QString>{};
    }

    // Lets probe i end.
    bool finish(std::size_t i)
    {
        m_probes[i]->closeWriteChannel();
        return m_probes[i]->waitForFinished(60000) && m_probes[i]->exitCode() == 0;
    }

private:
    bool waitFor(std::size_t i, const QByteArray &what)
    {
        while (!m_said[i].contains(what)) {
            if (!m_probes[i]->waitForReadyRead(60000))
                return false;
            m_said[i] += m_probes[i]->readAllStandardOutput();
        }
        return true;
    }

    QString m_fifo;
    QFile m_start;
    bool m_ok = false;
    std::vector<std::unique_ptr<QProcess>> m_probes;
    std::vector<QByteArray> m_said;
};

// A folder of the given mode (with the users' group, when asked) in a
// temporary one that holds the probe; whyNot says why there is none.
struct SharedFolder {
    QTemporaryDir top;
    std::unique_ptr<Probe> probe;
    QString folder;
    QString path;
    QString whyNot;

    SharedFolder(mode_t mode, bool twoUsers)
    {
        if (geteuid() != 0) {
            whyNot = u"other users need root"_s;
            return;
        }
        if (twoUsers && !(whyNot = testusers::Ensure()).isEmpty())
            return;
        probe = std::make_unique<Probe>(top.path(), QStringLiteral(JOURNAL_PROBE));
        whyNot = probe->whyNot();
        folder = top.filePath(u"shared"_s);
        path = folder + u"/"_s + JournalFileName;
        if (!whyNot.isEmpty())
            return;
        const QByteArray name = QFile::encodeName(folder);
        const group *shared = twoUsers ? getgrnam(qPrintable(testusers::Group)) : nullptr;
        if (!QDir().mkdir(folder) || (shared && ::chown(name.constData(), 0, shared->gr_gid) != 0)
            || ::chmod(name.constData(), mode) != 0)
            whyNot = u"cannot make the folder "_s + folder;
    }
};

QByteArray Line(const char *date) { return QByteArray(date) + QByteArray(18, '|') + "\r\n"; }

uid_t Uid(const QString &user)
{
    const passwd *pw = getpwnam(qPrintable(user));
    return pw ? pw->pw_uid : uid_t(-1);
}

gid_t Gid(const QString &group)
{
    const struct group *gr = getgrnam(qPrintable(group));
    return gr ? gr->gr_gid : gid_t(-1);
}

bool Own(const QString &file, const QString &user, const QString &group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(file);
    return ::chown(name.constData(), Uid(user), Gid(group)) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Runs the probe to its end as the command line says: its report.
QHash<QString, QString> RunAs(const QStringList &command)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(60000))
        return {{u"failure"_s, u"did not finish"_s}};
    return ProbeReport(p);
}

// One program that holds the journal until told to end.
struct Holder {
    Crowd crowd;
    QHash<QString, QString> started;
    Holder(const QString &top, const QStringList &command) : crowd(top)
    {
        crowd.add(command);
        const auto reports = crowd.go();
        if (!reports.empty())
            started = reports.front();
    }
    QHash<QString, QString> save() { return crowd.command(0, "save"); }
};

} // namespace

class TestJournalLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneWriter_data();
    void oneWriter();
    void fullDiskWithNoJournal();
    void anotherUsersJournalInAStickyFolder();
    void sharedJournal_data();
    void sharedJournal();
    void lostWhileHeld_data();
    void lostWhileHeld();
    void lockFileInTheWay_data();
    void lockFileInTheWay();
    void readOnlyDisk();
    void emptiedInAClosedFolder();
    void failedStat();
    void leftoversOfAKilledSave_data();
    void leftoversOfAKilledSave();
};

void TestJournalLock::oneWriter_data()
{
    QTest::addColumn<bool>("twoUsers");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("rounds");
    // The folder is the first user's, closed to the second, who locks the
    // journal itself; the lock file is removed before each round, and each
    // program holds what it locked first a while before it looks at the
    // other's (strace stretches that lock call), so that each finds the
    // other's lock as it looks.
    QTest::addColumn<bool>("onlyOneAddsFiles");
    QTest::newRow("one user, two programs at one instant") << false << 022 << 0777 << 300 << false;
    for (const int umask : {077, 022}) {
        QTest::addRow("two users, umask %03o, a group folder", umask) << true << umask << 02770 << 20 << false;
        QTest::addRow("two users, umask %03o, a sticky folder", umask) << true << umask << 01777 << 20 << false;
    }
    QTest::newRow("two users, only one of them may add files, no lock file at each start")
        << true << 022 << 0755 << 20 << true;
}

// Two programs take the journal at one instant, time after time: one of
// them writes, the other is told why not, and every payment reported saved
// is in the file.
void TestJournalLock::oneWriter()
{
    QFETCH(bool, twoUsers);
    QFETCH(int, umask);
    QFETCH(int, folderMode);
    QFETCH(int, rounds);
    QFETCH(bool, onlyOneAddsFiles);
    SharedFolder shared(mode_t(folderMode), twoUsers);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const Probe &probe = *shared.probe;
    const QString &path = shared.path;
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (onlyOneAddsFiles && strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    if (onlyOneAddsFiles) {
        QVERIFY(Own(shared.folder, testusers::Names[0], testusers::Group, mode_t(folderMode)));
        QVERIFY(WriteAll(path, {}));
        QVERIFY(Own(path, testusers::Names[0], testusers::Group, 0660));
    }

    QStringList saved;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        if (onlyOneAddsFiles) {
            QFile::remove(path + u".lock"_s);
            QVERIFY(!QFileInfo::exists(path + u".lock"_s));
        }
        Crowd crowd(shared.top.path());
        QVERIFY(crowd.ok());
        QStringList dates;
        for (int who = 0; who < 2; ++who) {
            dates << u"%1-%2"_s.arg(round).arg(who);
            const QStringList args{path, dates.last(), u"hold"_s};
            if (onlyOneAddsFiles) {
                // The first lock call: the first user's on the lock file it made,
                // the second's on the journal.
                const QStringList stretched{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=fcntl"_s,
                                            u"-e"_s, u"inject=fcntl:delay_exit=300000:when=1"_s, probe.program()};
                // Leak checks cannot run under a tracer.
                const QString leakless =
                    u"ASAN_OPTIONS="_s + WithoutLeakChecks(QProcessEnvironment::systemEnvironment()).value(u"ASAN_OPTIONS"_s);
                crowd.add(testusers::As(testusers::Names[who], umask, u"env"_s,
                                        QStringList{leakless, strace} + stretched + args));
                continue;
            }
            crowd.add(twoUsers ? testusers::As(testusers::Names[who], umask, probe.program(), args)
                               : probe.command(args));
        }
        const auto reports = crowd.go();
        QCOMPARE(reports.size(), std::size_t(2));
        int writers = 0;
        for (int who = 0; who < 2; ++who) {
            const auto &r = reports[std::size_t(who)];
            const QString what = u"round %1, program %2: %3"_s.arg(round).arg(who).arg(r.value(u"readOnlyReason"_s));
            if (r.value(u"readOnly"_s) == u"0"_s) {
                ++writers;
                QVERIFY2(r.value(u"saveOk"_s) == u"1"_s, qPrintable(what + r.value(u"saveError"_s)));
                saved << dates[who];
            } else {
                // Told why, and its payment kept in memory.
                QVERIFY2(!r.value(u"readOnlyReason"_s).isEmpty(), qPrintable(what));
                QCOMPARE(r.value(u"saveOk"_s), u"0"_s);
                QCOMPARE(r.value(u"unwritten"_s), u"1"_s);
                ++refused;
            }
        }
        QVERIFY2(writers == 1, qPrintable(u"round %1: %2 writers"_s.arg(round).arg(writers)));
        QVERIFY(crowd.finish(0) && crowd.finish(1));
        QCOMPARE(Dates(path), saved);
    }
    qInfo("%d rounds: %lld payments saved, %d refused and kept", rounds, qlonglong(saved.size()), refused);
}

// No room for a lock file (every inode in use) and no journal yet: nothing
// can be locked, so both programs start writable. Once there is room, the
// first save takes the lock; the other program's save, after the first
// program has gone, is refused: the journal holds what it never read.
void TestJournalLock::fullDiskWithNoJournal()
{
    SmallDisk disk(u"1m,nr_inodes=32"_s);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    QTemporaryDir top;
    QVERIFY(top.isValid());
    Probe probe(top.path(), QStringLiteral(JOURNAL_PROBE));
    if (!probe.whyNot().isEmpty())
        QSKIP(qPrintable(probe.whyNot()));
    const QString folder = disk.filePath(u"journal"_s);
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = folder + u"/"_s + JournalFileName;
    QStringList fillers;
    for (int i = 0; i < 64; ++i) {
        QFile filler(disk.filePath(u"filler%1"_s.arg(i)));
        if (!filler.open(QIODevice::WriteOnly))
            break;
        fillers << filler.fileName();
    }
    QVERIFY(!fillers.isEmpty() && fillers.size() < 64);

    Crowd crowd(top.path());
    QVERIFY(crowd.ok());
    crowd.add(probe.command({path, u"first"_s, u"hold"_s}));
    crowd.add(probe.command({path, u"second"_s, u"hold"_s}));
    const auto full = crowd.go();
    QCOMPARE(full.size(), std::size_t(2));
    for (const auto &r : full) {
        QCOMPARE(r.value(u"saveOk"_s), u"0"_s);
        QCOMPARE(r.value(u"readOnly"_s), u"0"_s);
        QVERIFY2(r.value(u"saveError"_s).contains(u"Нет места на диске"_s), qPrintable(r.value(u"saveError"_s)));
    }
    QVERIFY(!QFile::exists(path));

    for (const QString &filler : fillers)
        QFile::remove(filler);
    auto r = crowd.command(1, "save");
    QCOMPARE(r.value(u"saveOk"_s), u"1"_s);
    QVERIFY(crowd.finish(1));
    r = crowd.command(0, "save");
    QCOMPARE(r.value(u"saveOk"_s), u"0"_s);
    QVERIFY2(r.value(u"saveError"_s).contains(u"записала другая программа"_s), qPrintable(r.value(u"saveError"_s)));
    QCOMPARE(r.value(u"unwritten"_s), u"1"_s);
    QCOMPARE(Dates(path), QStringList{u"second"_s});
    QVERIFY(crowd.finish(0));
}

// A shared folder lets only a file's owner replace it: another user who may
// write the journal writes it in place.
void TestJournalLock::anotherUsersJournalInAStickyFolder()
{
    SharedFolder shared(01777, true);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const QString &path = shared.path;
    const QByteArray old("01.01.2024|a|||||||||||||||||\r\n");
    const passwd *anna = getpwnam(qPrintable(testusers::Names[0]));
    QVERIFY(anna);
    for (const QString &file : {path, path + u".lock"_s}) {
        QVERIFY(WriteAll(file, file == path ? old : QByteArray()));
        QCOMPARE(::chown(QFile::encodeName(file).constData(), anna->pw_uid, anna->pw_gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    }

    QProcess p;
    const QStringList command =
        testusers::As(testusers::Names[1], 022, shared.probe->program(), {path, u"02.01.2024"_s});
    p.start(command.first(), command.mid(1));
    QVERIFY(p.waitForFinished(60000));
    const auto out = ProbeReport(p);
    QVERIFY2(out.value(u"saveOk"_s) == u"1"_s, qPrintable(out.value(u"saveError"_s) + out.value(u"failure"_s)));
    QCOMPARE(ReadAll(path), old + "02.01.2024||||||||||||||||||\r\n");
    QFileInfo info(path);
    QCOMPARE(info.ownerId(), anna->pw_uid);
    QCOMPARE(Listing(shared.folder), (QStringList{JournalFileName, JournalFileName + u".lock"_s}));
}

void TestJournalLock::sharedJournal_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("umask");
    QTest::addColumn<QString>("lockMaker"); // who made the lock file: "anna", "boris", "root" or "earlier"
    QTest::addColumn<int>("earlierOwner");  // for "earlier": whose name the lock file is under
    QTest::addColumn<int>("first");         // who starts first afterwards
    for (const int mode : {0775, 02775, 01777, 03775})
        for (const int umask : {022, 077}) {
            for (int who = 0; who < 2; ++who)
                QTest::addRow("folder %04o, umask %03o, the lock file made by %s's program", mode, umask,
                              qPrintable(testusers::Names[who]))
                    << mode << umask << testusers::Names[who] << 0 << who;
            QTest::addRow("folder %04o, umask %03o, the lock file made by root's program", mode, umask)
                << mode << umask << u"root"_s << 0 << 1;
            QTest::addRow("folder %04o, umask %03o, an earlier version's lock file, its owner first", mode, umask)
                << mode << umask << u"earlier"_s << 1 << 1;
            // Readable by the other user, who then locks the journal itself.
            if (umask == 022)
                QTest::addRow("folder %04o, umask %03o, an earlier version's lock file, another user first", mode,
                              umask)
                    << mode << umask << u"earlier"_s << 1 << 0;
        }
}

// Two users share a journal through their common group, each with a group
// of their own for new files. Whoever made the lock file, under whatever
// umask, each of them writes the journal in turn, and the journal and its
// lock stay theirs to write.
void TestJournalLock::sharedJournal()
{
    QFETCH(int, folderMode);
    QFETCH(int, umask);
    QFETCH(QString, lockMaker);
    QFETCH(int, earlierOwner);
    QFETCH(int, first);
    SharedFolder shared(mode_t(folderMode), true);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const QString &path = shared.path;
    const QString lockPath = path + u".lock"_s;
    const QString &program = shared.probe->program();
    QVERIFY(WriteAll(path, Line("01.01.2024")));
    QVERIFY(Own(path, testusers::Names[0], testusers::Group, 0660));
    QStringList dates{u"01.01.2024"_s};

    if (lockMaker == u"earlier"_s) {
        const QString &owner = testusers::Names[earlierOwner];
        QVERIFY(WriteAll(lockPath, "12345\nprogram\nhost\n"));
        QVERIFY(Own(lockPath, owner, owner, mode_t(0666 & ~umask)));
    } else {
        const auto r = RunAs(testusers::AsOwnGroup(lockMaker, umask, program, {path, u"maker"_s}));
        QVERIFY2(r.value(u"saveOk"_s) == u"1"_s,
                 qPrintable(r.value(u"readOnlyReason"_s) + r.value(u"saveError"_s) + r.value(u"failure"_s)));
        dates << u"maker"_s;
    }
    QVERIFY(QFileInfo(lockPath).isFile());

    for (const int who : {first, 1 - first, first}) {
        const QString date = u"%1-%2"_s.arg(testusers::Names[who]).arg(dates.size());
        const auto r = RunAs(testusers::AsOwnGroup(testusers::Names[who], umask, program, {path, date}));
        const QString what = testusers::Names[who] + u": "_s + r.value(u"readOnlyReason"_s) + r.value(u"saveError"_s)
                             + r.value(u"failure"_s);
        QVERIFY2(r.value(u"readOnly"_s) == u"0"_s && r.value(u"saveOk"_s) == u"1"_s, qPrintable(what));
        dates << date;
        QCOMPARE(Dates(path), dates);
        // Still the group's to write.
        const QFileInfo journal(path);
        QVERIFY2(journal.groupId() == Gid(testusers::Group) && (journal.permissions() & QFile::WriteGroup),
                 qPrintable(journal.group()));
    }
    QCOMPARE(Listing(shared.folder), (QStringList{JournalFileName, JournalFileName + u".lock"_s}));
}

void TestJournalLock::lostWhileHeld_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("anotherStarts"); // a second program starts after it
    QTest::newRow("the lock file removed, another program started") << u"remove lock"_s << true;
    QTest::newRow("the lock file removed, nobody else") << u"remove lock"_s << false;
    QTest::newRow("the lock file replaced, another program started") << u"replace lock"_s << true;
    QTest::newRow("the journal renamed over, another program started") << u"rename journal"_s << true;
    QTest::newRow("the journal renamed over, nobody else") << u"rename journal"_s << false;
    QTest::newRow("the journal edited in place, nobody else") << u"edit journal"_s << false;
}

// What a holder locked is taken from under it while it runs: its next save
// takes the lock again, or is refused when another program holds it now or
// the journal holds what it never read. One writer, and no save reported
// that the file lacks.
void TestJournalLock::lostWhileHeld()
{
    QFETCH(QString, what);
    QFETCH(bool, anotherStarts);
    SharedFolder shared(0777, false);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const QString &path = shared.path;
    const QString lockPath = path + u".lock"_s;
    const bool onJournal = what.endsWith(u"journal"_s);
    QVERIFY(WriteAll(path, Line("01.01.2024")));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    if (onJournal) {
        // A folder closed to the program: it locks the journal itself.
        QVERIFY(::chmod(QFile::encodeName(shared.folder).constData(), 0755) == 0);
    }

    Holder first(shared.top.path(), shared.probe->command({path, u"first"_s, u"hold"_s}));
    QCOMPARE(first.started.value(u"saveOk"_s), u"1"_s);
    QCOMPARE(QFileInfo::exists(lockPath), !onJournal);
    QByteArray expected = Line("01.01.2024") + Line("first");
    QCOMPARE(ReadAll(path), expected);

    if (what == u"remove lock"_s || what == u"replace lock"_s) {
        QVERIFY(QFile::remove(lockPath));
        if (what == u"replace lock"_s) {
            QVERIFY(WriteAll(lockPath, {}));
            QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0666) == 0);
        }
    } else {
        expected = Line("01.01.2024") + Line("edited");
        if (what == u"rename journal"_s) {
            const QString other = shared.folder + u"/edited"_s;
            QVERIFY(WriteAll(other, expected));
            QVERIFY(::chmod(QFile::encodeName(other).constData(), 0666) == 0);
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        } else {
            QFile edit(path);
            QVERIFY(edit.open(QIODevice::ReadWrite));
            QCOMPARE(edit.write(expected), qint64(expected.size()));
            QVERIFY(edit.resize(expected.size()));
        }
    }

    std::unique_ptr<Holder> second;
    if (anotherStarts) {
        second = std::make_unique<Holder>(shared.top.path(), shared.probe->command({path, u"second"_s, u"hold"_s}));
        QVERIFY2(second->started.value(u"saveOk"_s) == u"1"_s, qPrintable(second->started.value(u"saveError"_s)));
        expected += Line("second");
        QCOMPARE(ReadAll(path), expected);
    }

    const auto again = first.save();
    const QString why = again.value(u"saveError"_s);
    if (anotherStarts || what.endsWith(u"journal"_s)) {
        // Refused, told why, and the file as the other left it.
        QVERIFY2(again.value(u"saveOk"_s) == u"0"_s, qPrintable(why));
        QVERIFY2(why.contains(anotherStarts ? u"открыт в другом окне"_s : u"изменила другая программа"_s),
                 qPrintable(why));
        QVERIFY(!why.contains(u"удалите"_s));
        QCOMPARE(ReadAll(path), expected);
    } else {
        // Nobody else: the lock is taken again, and the save done.
        QVERIFY2(again.value(u"saveOk"_s) == u"1"_s, qPrintable(why));
        QVERIFY(QFileInfo(lockPath).isFile());
    }
    if (second) {
        QCOMPARE(second->save().value(u"saveOk"_s), u"1"_s);
        QCOMPARE(ReadAll(path), expected);
        QVERIFY(second->crowd.finish(0));
    }
    QVERIFY(first.crowd.finish(0));
}

void TestJournalLock::lockFileInTheWay_data()
{
    QTest::addColumn<QString>("thing");
    QTest::addColumn<QString>("words");
    QTest::newRow("a symbolic link") << u"link"_s << u"символическая ссылка"_s;
    QTest::newRow("a fifo") << u"fifo"_s << u"канал"_s;
    QTest::newRow("a folder") << u"folder"_s << u"папка"_s;
}

// Something that is no file in the lock file's place makes the journal
// read-only, told in the user's language, and stays as it is.
void TestJournalLock::lockFileInTheWay()
{
    QFETCH(QString, thing);
    QFETCH(QString, words);
    SharedFolder shared(0777, false);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const QString &path = shared.path;
    const QString lockPath = path + u".lock"_s;
    const QByteArray name = QFile::encodeName(lockPath);
    QVERIFY(WriteAll(path, Line("01.01.2024")));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    if (thing == u"link"_s)
        QVERIFY(::symlink(QFile::encodeName(path).constData(), name.constData()) == 0);
    else if (thing == u"fifo"_s)
        QVERIFY(::mkfifo(name.constData(), 0666) == 0 && ::chmod(name.constData(), 0666) == 0);
    else
        QVERIFY(QDir().mkdir(lockPath) && ::chmod(name.constData(), 0777) == 0);

    const auto r = shared.probe->run({path, u"02.01.2024"_s});
    const QString why = r.value(u"readOnlyReason"_s);
    QVERIFY2(r.value(u"readOnly"_s) == u"1"_s, qPrintable(why + r.value(u"failure"_s)));
    QVERIFY2(why.contains(words) && why.contains(lockPath) && !why.contains(u"удалите"_s), qPrintable(why));
    QCOMPARE(r.value(u"saveOk"_s), u"0"_s);
    QCOMPARE(ReadAll(path), Line("01.01.2024"));
    QVERIFY(QFileInfo(lockPath).isSymLink() || QFileInfo::exists(lockPath));
}

// A journal on a disk mounted read-only is read-only from the start.
void TestJournalLock::readOnlyDisk()
{
    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    for (const bool lockFileThere : {false, true}) {
        const QString path = disk.filePath(JournalFileName);
        QVERIFY(disk.remount(u"rw"_s));
        QVERIFY(WriteAll(path, Line("01.01.2024")));
        if (lockFileThere)
            QVERIFY(WriteAll(path + u".lock"_s, {}));
        else
            QFile::remove(path + u".lock"_s);
        QVERIFY(disk.remount(u"ro"_s));
        JournalFile file(path);
        QVERIFY(!file.lock());
        QVERIFY2(file.readOnlyReason().contains(u"только для чтения"_s), qPrintable(file.readOnlyReason()));
        auto t = std::make_unique<JournalTable>();
        QCOMPARE(file.load(*t).entriesLoaded, 1);
    }
    QVERIFY(disk.remount(u"rw"_s));
}

// Emptying the journal where the folder takes no changes and a lock file
// is there: the file stays, emptied.
void TestJournalLock::emptiedInAClosedFolder()
{
    SharedFolder shared(0755, false);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const QString &path = shared.path;
    for (const QString &file : {path, path + u".lock"_s}) {
        QVERIFY(WriteAll(file, file == path ? Line("01.01.2024") : QByteArray()));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
    }
    const auto r = shared.probe->run({path, u"-"_s});
    QVERIFY2(r.value(u"saveOk"_s) == u"1"_s, qPrintable(r.value(u"saveError"_s) + r.value(u"failure"_s)));
    QCOMPARE(ReadAll(path), QByteArray());
    const auto next = shared.probe->run({path, u"02.01.2024"_s});
    QCOMPARE(next.value(u"loaded"_s), u"0"_s);
    QCOMPARE(ReadAll(path), Line("02.01.2024"));
}

// Each look at the journal's permissions and identity during a save fails
// in turn (strace): the save is done or refused, and the journal stays
// readable by everyone who could read it, never left with no permissions.
void TestJournalLock::failedStat()
{
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    SharedFolder shared(0777, false);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const QString &path = shared.path;
    const QString log = shared.top.filePath(u"trace"_s);
    const auto reset = [&] {
        for (const QString &backup : QDir(shared.folder).entryList({JournalFileName + u".bak*"_s}, QDir::Files))
            QFile::remove(shared.folder + u'/' + backup);
        return WriteAll(path, Line("01.01.2024")) && ::chmod(QFile::encodeName(path).constData(), 0666) == 0;
    };
    QVERIFY(reset());
    auto out = shared.probe->run({path, u"02.01.2024"_s},
                                 {strace, u"-f"_s, u"-qq"_s, u"-o"_s, log, u"-P"_s, path, u"-e"_s, u"trace=newfstatat,statx"_s});
    if (out.value(u"saveOk"_s) != u"1"_s)
        QSKIP(qPrintable(u"strace cannot trace the probe here: "_s + out.value(u"failure"_s)));
    QHash<QString, int> calls;
    for (const QString &line : QString::fromLocal8Bit(ReadAll(log)).split(u'\n')) {
        const auto name = QStringView(line).mid(line.indexOf(u' ') + 1);
        const auto open = name.indexOf(u'(');
        if (open > 0)
            ++calls[name.left(open).toString()];
    }
    QVERIFY(!calls.isEmpty());
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        for (int when = 1; when <= it.value(); ++when) {
            QVERIFY(reset());
            out = shared.probe->run({path, u"02.01.2024"_s},
                                    {strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, path, u"-e"_s,
                                     u"trace="_s + it.key(), u"-e"_s,
                                     u"inject=%1:error=EIO:when=%2"_s.arg(it.key()).arg(when)});
            const QString what = u"%1 call %2 failed: %3"_s.arg(it.key()).arg(when).arg(out.value(u"saveError"_s));
            const QFile::Permissions all = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
            QVERIFY2((QFileInfo(path).permissions() & all) == all, qPrintable(what));
            const QByteArray now = ReadAll(path);
            if (out.value(u"saveOk"_s) == u"1"_s && out.value(u"loadFailed"_s) == u"1"_s) {
                // A journal that could not be looked at started empty: the old file is kept, whole.
                QVERIFY2(now == Line("02.01.2024"), qPrintable(what));
                QVERIFY2(ReadAll(out.value(u"backup"_s)) == Line("01.01.2024"), qPrintable(what));
            } else if (out.value(u"saveOk"_s) == u"1"_s) {
                QVERIFY2(now == Line("01.01.2024") + Line("02.01.2024"), qPrintable(what));
            } else
                QVERIFY2(now == Line("01.01.2024") || out.value(u"unconfirmed"_s) == u"1"_s, qPrintable(what));
            // The next start reads it.
            const auto next = shared.probe->run({path, u"03.01.2024"_s});
            QVERIFY2(next.value(u"loadFailed"_s) == u"0"_s && next.value(u"saveOk"_s) == u"1"_s,
                     qPrintable(what + u"; then: "_s + next.value(u"loadError"_s) + next.value(u"saveError"_s)));
        }
    }
}

void TestJournalLock::leftoversOfAKilledSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("locked"); // another program holds it
    QTest::addColumn<bool>("removed");
    for (const char *name : {".vrelok.base.pd4sb-3kq9z", ".vrelok.base.pd4sb-3kq9z.AbC123",
                             ".vrelok.base.lock.pd4sb-x1", ".vrelok.base.bak.pd4sb-77"}) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << false << true;
        QTest::addRow("%s, locked", name) << QString::fromLatin1(name) << true << false;
    }
}

// A save's new file or a lock file being made, left by a program killed
// on the way, is removed at the next start, unless someone holds it.
void TestJournalLock::leftoversOfAKilledSave()
{
    QFETCH(QString, name);
    QFETCH(bool, locked);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QString left = dir.filePath(name);
    QVERIFY(WriteAll(path, Line("01.01.2024")));
    QVERIFY(WriteAll(left, Line("01.01.2024") + Line("02.01.2024")));
    {
        QFile f(left);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addYears(-1), QFileDevice::FileModificationTime));
    }
    FileLock holder;
    if (locked)
        QCOMPARE(holder.take(left), FileLock::Outcome::Taken);
    auto t = std::make_unique<JournalTable>();
    JournalFile file(path);
    QVERIFY(file.lock());
    QCOMPARE(file.load(*t).entriesLoaded, 1);
    QCOMPARE(QFileInfo::exists(left), !removed);
    QCOMPARE(ReadAll(path), Line("01.01.2024"));
}

QTEST_GUILESS_MAIN(TestJournalLock)
#include "tst_journallock.moc"
