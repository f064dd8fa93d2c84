// Every state a power cut can leave the journal's folder in, replayed from a
// recorded save. The probe saves under strace, which records every call on
// the folder's files with its bytes; from that record the test builds what
// a POSIX file system may keep after a cut at each call: everything up to
// the last completed sync, then each prefix of what follows, with each
// unsynced write, cut, rename or link dropped, or a write torn at a 4 KiB
// page. The next start, by a reader and by the holder, must find the old
// journal or the new one, and the new one once the save was reported done.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/journalfile.h"
#include "tests/core/probe.h"
#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Page = 4096;

const QByteArray OldJournal = "01.01.2024|a|||||||||||||||||\r\n02.01.2024|b|||||||||||||||||\r\n"
                              "03.01.2024|c|||||||||||||||||\r\n";
// Lines that take no slot: the next save leaves them out, so the journal shrinks.
const QByteArray Skipped = QByteArray("none|x|||||||||||||||||\r\n").repeated(300);

void ChangeMode(const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

// One call that changes what the disk may keep.
struct Op {
    enum Kind { Create, Write, Truncate, FileSync, FolderSync, Link, Rename, Unlink } kind;
    int inode = -1;
    qint64 at = 0; // Write: offset; Truncate: length
    QByteArray data;
    QString from; // Rename
    QString to;   // Create, Link, Rename, Unlink: the name
};

// The folder's files as the disk holds them: names to inodes, inodes' bytes.
struct Disk {
    std::map<QString, int> names;
    std::map<int, QByteArray> bytes;

    void apply(const Op &op)
    {
        switch (op.kind) {
        case Op::Create:
            names[op.to] = op.inode;
            bytes[op.inode];
            break;
        case Op::Write: {
            QByteArray &b = bytes[op.inode];
            if (b.size() < op.at + op.data.size())
                b.resize(op.at + op.data.size(), '\0');
            b.replace(op.at, op.data.size(), op.data);
            break;
        }
        case Op::Truncate:
            bytes[op.inode].resize(op.at, '\0');
            break;
        case Op::Link:
            names[op.to] = op.inode;
            break;
        case Op::Rename:
            if (auto it = names.find(op.from); it != names.end()) {
                const int inode = it->second;
                names.erase(it);
                names[op.to] = inode;
            }
            break;
        case Op::Unlink:
            names.erase(op.to);
            break;
        case Op::FileSync:
        case Op::FolderSync:
            break;
        }
    }
};

// strace's text with -xx: every byte of a string as \xHH, other characters as they are.
QByteArray Unescape(QStringView text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 3 < text.size() + 0 && text[i + 1] == u'x') {
            out.append(char(text.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
        } else if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[++i];
            out.append(c == u'n' ? '\n' : c == u'r' ? '\r' : c == u't' ? '\t' : c == u'0' ? '\0' : char(c.unicode()));
        } else {
            out.append(text[i].toLatin1());
        }
    }
    return out;
}

// The quoted strings of a call's arguments, in order.
QList<QByteArray> Strings(const QString &args)
{
    QList<QByteArray> out;
    for (qsizetype i = args.indexOf(u'"'); i >= 0; i = args.indexOf(u'"', i + 1)) {
        qsizetype end = i + 1;
        while (end < args.size() && args[end] != u'"')
            end += args[end] == u'\\' ? 2 : 1;
        out << Unescape(QStringView(args).sliced(i + 1, std::min(end, args.size()) - i - 1));
        i = end;
    }
    return out;
}

// The number of a descriptor argument and the path strace shows for it ("3</a/b>").
struct Fd {
    int number = -1;
    QString path;
};

Fd FdAt(const QString &args, int index)
{
    static const QRegularExpression fd(u"(\\d+)<([^>]*)>"_s);
    int i = 0;
    for (auto it = fd.globalMatch(args); it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == index)
            return {m.captured(1).toInt(), QString::fromLocal8Bit(Unescape(m.capturedView(2)))};
    }
    return {};
}

// The calls of one recorded run on the files of folder, with the index of
// the first call after the save was reported done (ops.size() when never).
struct Recording {
    QList<Op> ops;
    qsizetype reported = -1;
    QString error;
};

Recording Parse(const QString &log, const QString &folder, const Disk &start)
{
    Recording r;
    std::map<QString, int> names = start.names;
    int nextInode = 100;
    struct Open {
        int inode = -1; // -1: the folder itself
        qint64 pos = 0;
    };
    std::map<int, Open> fds;
    static const QRegularExpression call(u"^(?:\\d+\\s+)?([a-z0-9_]+)\\((.*)\\)\\s+=\\s+(-?\\d+)(?:<([^>]*)>)?"_s);
    auto inFolder = [&](const QString &path) { return path == folder || path.startsWith(folder + u'/'); };
    for (const QString &line : log.split(u'\n')) {
        const auto m = call.match(line);
        if (!m.hasMatch()) {
            if (line.contains(u"unfinished"_s) && line.contains(folder))
                r.error = u"a call on the folder was split: "_s + line;
            continue;
        }
        const QString name = m.captured(1);
        const QString args = m.captured(2);
        const qint64 ret = m.captured(3).toLongLong();
        if (ret < 0)
            continue;
        if (name == u"write"_s && args.startsWith(u"1<"_s)) {
            if (Strings(args).value(0).contains("saveOk=1") && r.reported < 0)
                r.reported = r.ops.size();
            continue;
        }
        if (name == u"openat"_s || name == u"open"_s) {
            const QString path = QString::fromLocal8Bit(Unescape(m.capturedView(4)));
            if (!inFolder(path))
                continue;
            if (path == folder || args.contains(u"O_DIRECTORY"_s)) {
                fds[int(ret)] = {-1, 0};
                continue;
            }
            if (args.contains(u"O_TMPFILE"_s)) {
                fds[int(ret)] = {nextInode++, 0};
                continue;
            }
            auto it = names.find(path);
            if (it == names.end()) {
                names[path] = nextInode;
                r.ops.append({Op::Create, nextInode, 0, {}, {}, path});
                it = names.find(path);
                ++nextInode;
            }
            fds[int(ret)] = {it->second, 0};
            if (args.contains(u"O_TRUNC"_s))
                r.ops.append({Op::Truncate, it->second, 0, {}, {}, {}});
            continue;
        }
        const Fd fd = FdAt(args, 0);
        const auto open = fds.find(fd.number);
        const bool ours = open != fds.end() && inFolder(fd.path.section(u" (deleted)"_s, 0, 0).section(u"/#"_s, 0, 0));
        if (name == u"close"_s) {
            if (open != fds.end())
                fds.erase(open);
        } else if (name == u"lseek"_s && ours) {
            open->second.pos = ret;
        } else if ((name == u"write"_s || name == u"pwrite64"_s) && ours) {
            const QByteArray data = Strings(args).value(0).left(ret);
            qint64 at = open->second.pos;
            if (name == u"pwrite64"_s)
                at = args.section(u',', -1).trimmed().toLongLong();
            else
                open->second.pos += ret;
            r.ops.append({Op::Write, open->second.inode, at, data, {}, {}});
        } else if (name == u"ftruncate"_s && ours) {
            r.ops.append({Op::Truncate, open->second.inode, args.section(u',', -1).trimmed().toLongLong(), {}, {}, {}});
        } else if ((name == u"fsync"_s || name == u"fdatasync"_s) && ours) {
            r.ops.append({open->second.inode < 0 ? Op::FolderSync : Op::FileSync, open->second.inode, 0, {}, {}, {}});
        } else if (name == u"linkat"_s) {
            const QList<QByteArray> s = Strings(args);
            const QString to = QString::fromLocal8Bit(s.value(1));
            if (!inFolder(to))
                continue;
            int inode = -1;
            if (s.value(0).startsWith("/proc/self/fd/"))
                inode = fds[s.value(0).mid(14).toInt()].inode;
            else if (s.value(0).isEmpty())
                inode = fds[fd.number].inode;
            else
                inode = names[QString::fromLocal8Bit(s.value(0))];
            names[to] = inode;
            r.ops.append({Op::Link, inode, 0, {}, {}, to});
        } else if (name.startsWith(u"rename"_s)) {
            const QList<QByteArray> s = Strings(args);
            const QString from = QString::fromLocal8Bit(s.value(0));
            const QString to = QString::fromLocal8Bit(s.value(1));
            if (!inFolder(to))
                continue;
            if (names.count(from)) {
                names[to] = names[from];
                names.erase(from);
            }
            r.ops.append({Op::Rename, -1, 0, {}, from, to});
        } else if (name.startsWith(u"unlink"_s)) {
            const QString path = QString::fromLocal8Bit(Strings(args).value(0));
            if (!inFolder(path))
                continue;
            names.erase(path);
            r.ops.append({Op::Unlink, -1, 0, {}, {}, path});
        }
    }
    if (r.reported < 0)
        r.reported = r.ops.size();
    return r;
}

// Every state a cut after the first `issued` calls may leave.
QList<std::pair<QString, Disk>> CrashStates(const Disk &start, const QList<Op> &ops, qsizetype issued)
{
    qsizetype synced = -1;
    for (qsizetype i = 0; i < issued; ++i)
        if (ops[i].kind == Op::FileSync || ops[i].kind == Op::FolderSync)
            synced = i;
    Disk base = start;
    for (qsizetype i = 0; i <= synced; ++i)
        base.apply(ops[i]);
    QList<std::pair<QString, Disk>> states;
    auto with = [&](const QString &what, const std::function<std::optional<Op>(qsizetype, const Op &)> &keep) {
        Disk d = base;
        for (qsizetype i = synced + 1; i < issued; ++i)
            if (const std::optional<Op> op = keep(i, ops[i]))
                d.apply(*op);
        states.append({u"%1 calls issued, %2"_s.arg(issued).arg(what), d});
    };
    with(u"all kept"_s, [](qsizetype, const Op &op) { return op; });
    for (qsizetype j = synced + 1; j < issued; ++j) {
        if (ops[j].kind == Op::FileSync || ops[j].kind == Op::FolderSync)
            continue;
        with(u"call %1 lost"_s.arg(j), [j](qsizetype i, const Op &op) -> std::optional<Op> {
            if (i == j)
                return std::nullopt;
            return op;
        });
        if (ops[j].kind != Op::Write)
            continue;
        // Torn at each page's edge inside the write: its first pages kept, or its last.
        const Op &w = ops[j];
        for (qint64 edge = (w.at / Page + 1) * Page; edge < w.at + w.data.size(); edge += Page) {
            const qsizetype split = qsizetype(edge - w.at);
            for (const bool head : {true, false}) {
                with(u"call %1 torn at %2, %3 kept"_s.arg(j).arg(edge).arg(head ? u"start"_s : u"end"_s),
                     [&, j, split, head](qsizetype i, const Op &op) {
                         Op o = op;
                         if (i == j)
                             o.data = head ? op.data.left(split)
                                           : QByteArray(split, '\0') + op.data.mid(split);
                         return o;
                     });
            }
        }
    }
    return states;
}

// Puts the disk's files into the folder, emptied first.
bool Materialize(const Disk &d, const QString &folder)
{
    for (const QString &name : Listing(folder))
        QFile::remove(folder + u'/' + name);
    for (const auto &[path, inode] : d.names) {
        if (!WriteAll(path, d.bytes.at(inode)))
            return false;
        ChangeMode(path, 0666);
    }
    return true;
}

QByteArray AsTable(const QByteArray &bytes)
{
    auto t = std::make_unique<JournalTable>();
    ParseJournal(bytes, *t);
    return SerializeJournal(*t);
}

} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStateIsOldOrNew_data();
    void everyStateIsOldOrNew();
};

void TestPowerCut::everyStateIsOldOrNew_data()
{
    QTest::addColumn<QString>("folderKind"); // open, closed (no new files for the probe), sticky
    QTest::addColumn<QByteArray>("journal");  // empty: no journal yet
    QTest::addColumn<bool>("lockFile");       // a lock file is there before the save
    QTest::addColumn<bool>("emptied");        // the save deletes every entry
    QTest::addColumn<bool>("afterACut");      // the save is the next start after a cut in-place write

    const QByteArray longer = OldJournal + Skipped;
    for (const char *kind : {"open", "closed", "sticky"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s folder, growing", kind) << k << OldJournal << true << false << false;
        QTest::addRow("%s folder, shrinking", kind) << k << longer << true << false << false;
        // Without a lock file the closed folder's journal is locked on itself, and emptied in place.
        QTest::addRow("%s folder, emptying", kind) << k << OldJournal << (k != u"closed"_s) << true << false;
    }
    QTest::newRow("the first save") << u"open"_s << QByteArray() << true << false << false;
    QTest::newRow("the first save, making the lock file") << u"open"_s << QByteArray() << false << false << false;
    QTest::newRow("the first save on a journal with no lock file") << u"open"_s << OldJournal << false << false
                                                                   << false;
    QTest::newRow("closed folder, the next start after a cut in-place write")
        << u"closed"_s << OldJournal << true << false << true;
}

// Lock, then load, as the program starts: what it shows, and the file after.
struct Start {
    QByteArray shown;
    QByteArray file;
    QString notice;
};

static Start StartOn(const QString &path)
{
    JournalFile f(path);
    f.lock();
    auto t = std::make_unique<JournalTable>();
    f.load(*t);
    return {SerializeJournal(*t), QFileInfo(path).isFile() ? ReadAll(path) : QByteArray("<none>"), f.startNotice()};
}

void TestPowerCut::everyStateIsOldOrNew()
{
    QFETCH(QString, folderKind);
    QFETCH(QByteArray, journal);
    QFETCH(bool, lockFile);
    QFETCH(bool, emptied);
    QFETCH(bool, afterACut);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    if (folderKind != u"open"_s && geteuid() != 0)
        QSKIP("a folder closed to another user needs root");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.path() + u"/journal"_s;
    const QString path = folder + u"/"_s + JournalFileName;
    const QString lockPath = path + u".lock"_s;
    QVERIFY(QDir().mkpath(folder));
    Probe probe(top.path(), QStringLiteral(JOURNAL_PROBE));
    if (!probe.whyNot().isEmpty())
        QSKIP(qPrintable(probe.whyNot()));
    const mode_t folderMode = folderKind == u"sticky"_s ? 01777 : folderKind == u"closed"_s ? 0755 : 0777;
    auto setUp = [&](const QByteArray &bytes) {
        ChangeMode(folder, 0777);
        for (const QString &name : Listing(folder))
            QFile::remove(folder + u'/' + name);
        if (!bytes.isNull() || !journal.isEmpty()) {
            QVERIFY(WriteAll(path, bytes));
            ChangeMode(path, 0666);
        }
        if (lockFile) {
            QVERIFY(WriteAll(lockPath, {}));
            ChangeMode(lockPath, 0666);
        }
        ChangeMode(folder, folderMode);
    };
    const QStringList args{path, emptied ? u"-"_s : u"01.02.2024"_s};

    setUp(journal);
    if (afterACut) {
        // A first save killed before the cut that would end its in-place write.
        QProcess p;
        probe.start(p, args,
                    {strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, path, u"-e"_s, u"trace=ftruncate"_s,
                     u"-e"_s, u"inject=ftruncate:signal=SIGKILL:when=1"_s});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(ReadAll(path) != journal);
    }
    Disk start;
    int inode = 0;
    for (const QString &name : Listing(folder)) {
        start.names[folder + u'/' + name] = inode;
        start.bytes[inode++] = ReadAll(folder + u'/' + name);
    }
    auto seen = std::make_unique<JournalTable>();
    LoadJournal(path, *seen);
    const QByteArray old = SerializeJournal(*seen);

    const QByteArray startFileBefore = QFileInfo(path).isFile() ? ReadAll(path) : QByteArray("<none>");
    // The save, recorded.
    const QString log = top.filePath(u"trace"_s);
    const auto out = probe.run(args, {strace, u"-f"_s, u"-qq"_s, u"-y"_s, u"-xx"_s, u"-s"_s, u"100000000"_s, u"-o"_s,
                                      log, u"-e"_s,
                                      u"trace=open,openat,write,pwrite64,lseek,ftruncate,fsync,fdatasync,close,"
                                      "link,linkat,rename,renameat,renameat2,unlink,unlinkat"_s});
    QVERIFY2(out.contains(u"saveOk"_s), qPrintable(out.value(u"failure"_s)));
    const QByteArray fresh = QFileInfo(path).isFile() ? ReadAll(path) : QByteArray("<none>");
    // A save refused leaves the journal as it was: every state must then be the old one.
    if (out.value(u"saveOk"_s) != u"1"_s)
        qInfo("the save was refused: %s", qPrintable(out.value(u"saveError"_s)));
    const QByteArray freshTable = AsTable(fresh == "<none>" ? QByteArray() : fresh);
    const Recording rec = Parse(QString::fromLocal8Bit(ReadAll(log)), folder, start);
    QVERIFY2(rec.error.isEmpty(), qPrintable(rec.error));
    QVERIFY2(!rec.ops.isEmpty() || fresh == startFileBefore, "no call on the journal's folder was recorded");
    // The recording replays to what the save left.
    Disk end = start;
    for (const Op &op : rec.ops)
        end.apply(op);
    QCOMPARE(end.names.count(path) ? end.bytes[end.names[path]] : QByteArray("<none>"), fresh);

    const QByteArray startFile = start.names.count(path) ? start.bytes.at(start.names.at(path)) : QByteArray("<none>");
    ChangeMode(folder, 0777);
    int states = 0;
    for (qsizetype issued = 0; issued <= rec.ops.size(); ++issued) {
        for (const auto &[what, disk] : CrashStates(start, rec.ops, issued)) {
            ++states;
            QVERIFY(Materialize(disk, folder));
            const QByteArray cut = QFileInfo(path).isFile() ? ReadAll(path) : QByteArray("<none>");
            // A reader first, then the next holder.
            auto t = std::make_unique<JournalTable>();
            LoadJournal(path, *t);
            const QByteArray read = SerializeJournal(*t);
            const Start next = StartOn(path);
            const QString where = u"%1: reader %2 bytes, holder %3 bytes, file %4 bytes"_s.arg(what)
                                      .arg(read.size())
                                      .arg(next.shown.size())
                                      .arg(next.file.size());
            QVERIFY2(read == old || read == freshTable, qPrintable(where));
            QVERIFY2(next.shown == read, qPrintable(where));
            // The holder leaves the file as one journal, byte for byte.
            QVERIFY2(next.file == startFile || next.file == fresh || (afterACut && next.file == old),
                     qPrintable(where));
            if (issued >= rec.reported)
                QVERIFY2(read == freshTable, qPrintable(where + u" after the save was reported"_s));
            // What was cut back or put back is told.
            if (next.file != cut)
                QVERIFY2(!next.notice.isEmpty(), qPrintable(where));
        }
    }
    qInfo("%lld calls recorded, %d crash states", qlonglong(rec.ops.size()), states);
}

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_powercut.moc"
