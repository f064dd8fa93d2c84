// One writer for a journal, whoever the programs' users are and however they
// start: two real users sharing a folder, programs started at one instant,
// a disk too full for a lock file. Nothing reported saved is ever lost.

#include <QDir>
#include <QFile>
#include <QProcess>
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

} // namespace

class TestJournalLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneWriter_data();
    void oneWriter();
    void fullDiskWithNoJournal();
    void anotherUsersJournalInAStickyFolder();
};

void TestJournalLock::oneWriter_data()
{
    QTest::addColumn<bool>("twoUsers");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("rounds");
    QTest::newRow("one user, two programs at one instant") << false << 022 << 0777 << 300;
    for (const int umask : {077, 022}) {
        QTest::addRow("two users, umask %03o, a group folder", umask) << true << umask << 02770 << 20;
        QTest::addRow("two users, umask %03o, a sticky folder", umask) << true << umask << 01777 << 20;
    }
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
    SharedFolder shared(mode_t(folderMode), twoUsers);
    if (!shared.whyNot.isEmpty())
        QSKIP(qPrintable(shared.whyNot));
    const Probe &probe = *shared.probe;
    const QString &path = shared.path;

    QStringList saved;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        Crowd crowd(shared.top.path());
        QVERIFY(crowd.ok());
        QStringList dates;
        for (int who = 0; who < 2; ++who) {
            dates << u"%1-%2"_s.arg(round).arg(who);
            const QStringList args{path, dates.last(), u"hold"_s};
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

QTEST_GUILESS_MAIN(TestJournalLock)
#include "tst_journallock.moc"
