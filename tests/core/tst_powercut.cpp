// Every state a power cut can leave the journal's folder in, replayed from a
// recorded save. The probe saves under strace, which records every call on
// the folder's files with its bytes; from that record the test builds what
// a POSIX file system may keep after a cut at each call: everything up to
// the last completed sync, then each prefix of what follows, with each
// unsynced write, cut, rename or link dropped, or a write torn at a 4 KiB
// page. A write of more than 64 KiB, or a run of writes one after another
// into one file that makes as much (a copy's chunks), is one write torn at
// its middle page and before its last page only: a 64 MB copy would leave
// millions of states otherwise. The next start, by a reader and by the
// holder, must find the old journal or the new one, and the new one once
// the save was reported done; states alike on the disk are checked once.
// A save that first keeps the old journal under a backup name must leave
// there nothing or the old journal whole, and it whole once the save was
// reported: part of a copy may only be under a hidden name of the
// program's, which the next holder removes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomicsave.h"
#include "core/journalfile.h"
#include "tests/core/probe.h"
#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Page = 4096;
// A larger write is torn in a few places only (TearEdges).
constexpr qint64 ManyPages = 16 * Page;

const QByteArray OldJournal = "01.01.2024|a|||||||||||||||||\r\n02.01.2024|b|||||||||||||||||\r\n"
                              "03.01.2024|c|||||||||||||||||\r\n";
// Lines that take no slot: the next save leaves them out, so the journal shrinks.
const QByteArray Skipped = QByteArray("none|x|||||||||||||||||\r\n").repeated(300);
// A line of more fields than an entry has: the load takes only its first ones.
const QByteArray TooManyFields = "04.01.2024|d" + QByteArray(20, '|') + "e\r\n";

// One entry line more than the journal holds.
QByteArray PastCapacity()
{
    QByteArray lines;
    for (int i = 0; i <= JournalCapacity; ++i)
        lines += "01.01.2024|" + QByteArray::number(i) + QByteArray(17, '|') + "\r\n";
    return lines;
}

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
        case Op::Write:
            if (QByteArray &b = bytes[op.inode]; b.isEmpty() && op.at == 0)
                b = op.data; // shared, not copied: a copy's 64 MB stay one array
            else
                write(op.inode, op.at, op.data);
            break;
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

    void write(int inode, qint64 at, QByteArrayView data)
    {
        QByteArray &b = bytes[inode];
        if (b.size() < at + data.size())
            b.resize(at + data.size(), '\0');
        std::copy(data.begin(), data.end(), b.begin() + at);
    }
};

int HexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// strace's text with -xx: every byte of a string as \xHH, other characters
// as they are. With end, only up to the first quote not escaped, whose
// place goes there (text's size when none).
QByteArray Unescape(QByteArrayView text, qsizetype *end = nullptr)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *o = out.data();
    if (end)
        *end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (end && text[i] == '"') {
            *end = i;
            break;
        }
        if (text[i] != '\\' || i + 1 == text.size()) {
            *o++ = text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'x' && i + 2 < text.size()) {
            *o++ = char(HexDigit(text[i + 1]) << 4 | HexDigit(text[i + 2]));
            i += 2;
        } else {
            *o++ = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == '0' ? '\0' : c;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

// One line of the record: its text with every quoted string emptied, and
// those strings' bytes in order. A 64 MB write is one line of 256 MB, whose
// bytes go straight from the record into one array.
struct Line {
    QString text;
    QList<QByteArray> strings;
};

Line SplitLine(QByteArrayView line)
{
    Line out;
    QByteArray text;
    for (qsizetype i = 0; i < line.size(); ++i) {
        text.append(line[i]);
        if (line[i] != '"')
            continue;
        qsizetype length = 0;
        out.strings << Unescape(line.sliced(i + 1), &length);
        text.append('"');
        i += 1 + length;
    }
    out.text = QString::fromLatin1(text);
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
            return {m.captured(1).toInt(), QString::fromLocal8Bit(Unescape(m.capturedView(2).toLatin1()))};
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

Recording Parse(QByteArrayView log, const QString &folder, const Disk &start)
{
    Recording r;
    std::map<QString, int> names = start.names;
    int nextInode = 100;
    struct Open {
        int inode = -1; // -1: the folder itself
        qint64 pos = 0;
    };
    std::map<int, Open> fds;
    static const QRegularExpression call(
        u"^(?:\\d+\\s+)?([a-z0-9_]+)\\((.*)\\)\\s+=\\s+(-?\\d+)(?:<([^>]*)>)?"_s);
    auto inFolder = [&](const QString &path) { return path == folder || path.startsWith(folder + u'/'); };
    for (qsizetype lineStart = 0; lineStart < log.size();) {
        qsizetype lineEnd = log.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = log.size();
        const Line line = SplitLine(log.sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        const auto m = call.match(line.text);
        if (!m.hasMatch()) {
            if (!line.text.contains(u"unfinished"_s))
                continue;
            // Paths are escaped like any string: the folder is looked for in them unescaped.
            QString plain = QString::fromLocal8Bit(Unescape(line.text.toLatin1()));
            for (const QByteArray &string : line.strings)
                plain += u' ' + QString::fromLocal8Bit(string);
            if (plain.contains(folder))
                r.error = u"a call on the folder was split: "_s + plain;
            continue;
        }
        const QString name = m.captured(1);
        const QString args = m.captured(2);
        const qint64 ret = m.captured(3).toLongLong();
        if (ret < 0)
            continue;
        if (name == u"write"_s && args.startsWith(u"1<"_s)) {
            if (line.strings.value(0).contains("saveOk=1") && r.reported < 0)
                r.reported = r.ops.size();
            continue;
        }
        if (name == u"openat"_s || name == u"open"_s) {
            const QString path = QString::fromLocal8Bit(Unescape(m.capturedView(4).toLatin1()));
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
        const bool ours =
            open != fds.end() && inFolder(fd.path.section(u" (deleted)"_s, 0, 0).section(u"/#"_s, 0, 0));
        if (name == u"close"_s) {
            if (open != fds.end())
                fds.erase(open);
        } else if (name == u"lseek"_s && ours) {
            open->second.pos = ret;
        } else if ((name == u"write"_s || name == u"pwrite64"_s) && ours) {
            const QByteArray data = line.strings.value(0).left(ret);
            qint64 at = open->second.pos;
            if (name == u"pwrite64"_s)
                at = args.section(u',', -1).trimmed().toLongLong();
            else
                open->second.pos += ret;
            r.ops.append({Op::Write, open->second.inode, at, data, {}, {}});
        } else if (name == u"ftruncate"_s && ours) {
            r.ops.append({Op::Truncate,
                          open->second.inode,
                          args.section(u',', -1).trimmed().toLongLong(),
                          {},
                          {},
                          {}});
        } else if ((name == u"fsync"_s || name == u"fdatasync"_s) && ours) {
            r.ops.append(
                {open->second.inode < 0 ? Op::FolderSync : Op::FileSync, open->second.inode, 0, {}, {}, {}});
        } else if (name == u"linkat"_s) {
            const QList<QByteArray> &s = line.strings;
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
            const QList<QByteArray> &s = line.strings;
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
            const QString path = QString::fromLocal8Bit(line.strings.value(0));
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

// Each run of writes one after another into one file, with no other call
// between them, that makes more than ManyPages: one write, so that a copy's
// 1 MB chunks are torn as the one file they make.
void MergeRuns(Recording &r)
{
    QList<Op> merged;
    qsizetype reported = -1;
    for (qsizetype i = 0; i < r.ops.size();) {
        if (i == r.reported)
            reported = merged.size();
        Op op = r.ops[i];
        qsizetype end = i + 1;
        qint64 size = op.data.size();
        auto follows = [&](qsizetype j) {
            const Op &prev = r.ops[j - 1];
            return j != r.reported && r.ops[j].kind == Op::Write && r.ops[j].inode == prev.inode
                   && r.ops[j].at == prev.at + prev.data.size();
        };
        if (op.kind == Op::Write)
            for (; end < r.ops.size() && follows(end); ++end)
                size += r.ops[end].data.size();
        if (end - i > 1 && size > ManyPages) {
            op.data.reserve(size);
            for (qsizetype j = i + 1; j < end; ++j)
                op.data += r.ops[j].data;
        } else {
            end = i + 1;
        }
        merged << op;
        i = end;
    }
    r.reported = reported < 0 ? merged.size() : reported;
    r.ops = merged;
}

bool IsSync(const Op &op) { return op.kind == Op::FileSync || op.kind == Op::FolderSync; }

// The last sync among the first `issued` calls; -1 when none.
qsizetype LastSync(const QList<Op> &ops, qsizetype issued)
{
    for (qsizetype i = issued - 1; i >= 0; --i)
        if (IsSync(ops[i]))
            return i;
    return -1;
}

// The page edges inside a write that it may be torn at: every one; for a
// large write the one in its middle and the one before its last page, with
// its whole loss and its whole write, stand for the others.
QList<qint64> TearEdges(const Op &w)
{
    QList<qint64> edges;
    for (qint64 edge = (w.at / Page + 1) * Page; edge < w.at + w.data.size(); edge += Page)
        edges << edge;
    if (w.data.size() <= ManyPages || edges.size() <= 2)
        return edges;
    return {edges[edges.size() / 2], edges.last()};
}

// One state a cut may leave: the first `issued` calls made, those up to the
// last sync among them kept, and of the rest all but `changed`, which is
// lost (edge < 0) or torn at the page edge `edge`, its start or its end kept.
struct Cut {
    qsizetype issued = 0;
    qsizetype changed = -1;
    qint64 edge = -1;
    bool startKept = true;
};

// Every cut after every call, in the order of the calls.
QList<Cut> Cuts(const QList<Op> &ops)
{
    QList<Cut> cuts;
    for (qsizetype issued = 0; issued <= ops.size(); ++issued) {
        cuts.append(Cut{issued});
        for (qsizetype j = LastSync(ops, issued) + 1; j < issued; ++j) {
            if (IsSync(ops[j]))
                continue;
            cuts.append(Cut{issued, j});
            if (ops[j].kind == Op::Write)
                for (const qint64 edge : TearEdges(ops[j]))
                    for (const bool startKept : {true, false})
                        cuts.append(Cut{issued, j, edge, startKept});
        }
    }
    return cuts;
}

QString What(const Cut &c)
{
    const QString issued = u"%1 calls issued, "_s.arg(c.issued);
    if (c.changed < 0)
        return issued + u"all kept"_s;
    if (c.edge < 0)
        return issued + u"call %1 lost"_s.arg(c.changed);
    return issued
           + u"call %1 torn at %2, %3 kept"_s.arg(c.changed).arg(c.edge).arg(c.startKept ? u"start"_s
                                                                                         : u"end"_s);
}

// The disk each cut leaves, built on the disk as the last sync before it
// left it, which is kept from one cut to the next (Cuts' order).
class Replay {
public:
    Replay(const Disk &start, const QList<Op> &ops) : m_ops(ops), m_synced(start) {}

    Disk after(const Cut &c)
    {
        const qsizetype synced = LastSync(m_ops, c.issued);
        Q_ASSERT(synced >= m_syncedUpTo);
        while (m_syncedUpTo < synced)
            m_synced.apply(m_ops[++m_syncedUpTo]);
        Disk d = m_synced;
        for (qsizetype i = synced + 1; i < c.issued; ++i) {
            if (i != c.changed) {
                d.apply(m_ops[i]);
            } else if (c.edge >= 0) {
                const Op &w = m_ops[i];
                const QByteArrayView data(w.data);
                const qsizetype split = qsizetype(c.edge - w.at);
                if (c.startKept) {
                    d.write(w.inode, w.at, data.first(split));
                } else {
                    d.write(w.inode, w.at, QByteArray(split, '\0'));
                    d.write(w.inode, c.edge, data.sliced(split));
                }
            }
        }
        return d;
    }

private:
    const QList<Op> &m_ops;
    Disk m_synced;
    qsizetype m_syncedUpTo = -1;
};

// The files' names, sizes and hashes, and whether the save was reported
// done by then: two cuts alike in these are checked once.
QByteArray Fingerprint(const Disk &d, bool reported)
{
    QByteArray key = reported ? "reported\n" : "\n";
    for (const auto &[name, inode] : d.names) {
        const QByteArray &b = d.bytes.at(inode);
        key += name.toUtf8() + '\0' + QByteArray::number(b.size()) + '\0'
               + QByteArray::number(quint64(qHash(b, 1)), 16) + '\n';
    }
    return key;
}

// A cut's files are older than the next start, as a cut leaves them.
constexpr time_t Earlier = 1704067200; // 2024-01-01

// The folder the disks are put in one after another. A file that is still
// as this wrote it (the same inode, size and time) is written again only
// when its bytes differ: a 64 MB file stays from one disk to the next.
class Folder {
public:
    explicit Folder(QString path) : m_path(std::move(path)) {}

    bool show(const Disk &d)
    {
        for (const QString &name : Listing(m_path)) {
            const QString path = m_path + u'/' + name;
            if (!d.names.count(path)) {
                QFile::remove(path);
                m_written.erase(path);
            }
        }
        for (const auto &[path, inode] : d.names) {
            const QByteArray &bytes = d.bytes.at(inode);
            if (const auto it = m_written.find(path);
                it != m_written.end() && it->second.bytes == bytes && asWritten(path))
                continue;
            if (!WriteAll(path, bytes))
                return false;
            ChangeMode(path, 0666);
            const QByteArray name = QFile::encodeName(path);
            const timespec times[2] = {{Earlier, 0}, {Earlier, 0}};
            struct stat st = {};
            if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0 || ::stat(name.constData(), &st) != 0)
                return false;
            m_written[path] = {bytes, st.st_ino};
        }
        return true;
    }

    // The file's bytes, "<none>" when it is no file: as this wrote them while
    // the file is as written, read otherwise.
    QByteArray read(const QString &path) const
    {
        if (!QFileInfo(path).isFile())
            return "<none>";
        return asWritten(path) ? m_written.at(path).bytes : ReadAll(path);
    }

private:
    struct Written {
        QByteArray bytes;
        ino_t inode = 0;
    };

    // Any write since would have set the time to now.
    bool asWritten(const QString &path) const
    {
        const auto it = m_written.find(path);
        struct stat st = {};
        return it != m_written.end() && ::stat(QFile::encodeName(path).constData(), &st) == 0
               && st.st_ino == it->second.inode && st.st_size == it->second.bytes.size()
               && st.st_mtim.tv_sec == Earlier && st.st_mtim.tv_nsec == 0;
    }

    QString m_path;
    std::map<QString, Written> m_written;
};

// "vrelok.base.bak", "vrelok.base.bak.1", ...: where the old journal is kept.
bool IsBackupName(const QString &name)
{
    static const QRegularExpression backup(
        u"^%1\\.bak(\\.[0-9]+)?$"_s.arg(QRegularExpression::escape(JournalFileName)));
    return backup.match(name).hasMatch();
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
    // Slow (a 64 MB copy): the ctest entry tst_powercut_large runs it alone.
    void journalOverTheLimit();
};

void TestPowerCut::everyStateIsOldOrNew_data()
{
    QTest::addColumn<QString>("folderKind");       // open, closed (no new files for the probe), sticky
    QTest::addColumn<QByteArray>("journal");       // empty: no journal yet
    QTest::addColumn<bool>("lockFile");            // a lock file is there before the save
    QTest::addColumn<bool>("emptied");             // the save deletes every entry
    QTest::addColumn<bool>("afterACut");           // the save is the next start after a cut in-place write
    QTest::addColumn<QByteArray>("earlierBackup"); // null: no "vrelok.base.bak" before the save

    const QByteArray longer = OldJournal + Skipped;
    for (const char *kind : {"open", "closed", "sticky"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s folder, growing", kind)
            << k << OldJournal << true << false << false << QByteArray();
        QTest::addRow("%s folder, shrinking", kind) << k << longer << true << false << false << QByteArray();
        // Without a lock file the closed folder's journal is locked on itself, and emptied in place.
        QTest::addRow("%s folder, emptying", kind)
            << k << OldJournal << (k != u"closed"_s) << true << false << QByteArray();
        // A journal the load cannot take whole is first kept under a backup
        // name; a closed folder takes no backup, and the save is refused.
        QTest::addRow("%s folder, a line of too many fields kept, growing", kind)
            << k << OldJournal + TooManyFields << true << false << false << QByteArray();
        QTest::addRow("%s folder, entries past the last slot kept, emptying", kind)
            << k << PastCapacity() << true << true << false << QByteArray();
    }
    QTest::newRow("the first save") << u"open"_s << QByteArray() << true << false << false << QByteArray();
    QTest::newRow("the first save, making the lock file")
        << u"open"_s << QByteArray() << false << false << false << QByteArray();
    QTest::newRow("the first save on a journal with no lock file")
        << u"open"_s << OldJournal << false << false << false << QByteArray();
    QTest::newRow("closed folder, the next start after a cut in-place write")
        << u"closed"_s << OldJournal << true << false << true << QByteArray();
    QTest::newRow("open folder, a backup there already, the next name taken")
        << u"open"_s << OldJournal + TooManyFields << true << false << false << OldJournal;
}

// Lock, then load, as the program starts: what it shows, and the file after.
struct Start {
    QByteArray shown;
    QByteArray file;
    QString notice;
    bool holds = false;
};

static Start StartOn(const QString &path, const Folder &folder)
{
    JournalFile f(path);
    const bool holds = f.lock();
    auto t = std::make_unique<JournalTable>();
    f.load(*t);
    return {SerializeJournal(*t), folder.read(path), f.startNotice(), holds};
}

// One save to record and replay: everyStateIsOldOrNew_data tells the fields.
struct SaveCase {
    QString folderKind;
    QByteArray journal;
    bool lockFile = true;
    bool emptied = false;
    bool afterACut = false;
    QByteArray earlierBackup;
};

static void ReplaySave(const SaveCase &save);

void TestPowerCut::everyStateIsOldOrNew()
{
    QFETCH(QString, folderKind);
    QFETCH(QByteArray, journal);
    QFETCH(bool, lockFile);
    QFETCH(bool, emptied);
    QFETCH(bool, afterACut);
    QFETCH(QByteArray, earlierBackup);
    ReplaySave({folderKind, journal, lockFile, emptied, afterACut, earlierBackup});
}

// A journal just over the size the load takes: the load refuses it, and the
// first save keeps all of it under a backup name, a 64 MB copy.
void TestPowerCut::journalOverTheLimit()
{
    if (qEnvironmentVariableIsEmpty("PD4SB_SLOW_TESTS"))
        QSKIP("slow: tst_powercut_large runs it (PD4SB_SLOW_TESTS=1)");
    const QByteArray line = "01.01.2024|a|||||||||||||||||\r\n";
    SaveCase save;
    save.folderKind = u"open"_s;
    save.journal = line.repeated(JournalFileLimit / line.size() + 1);
    ReplaySave(save);
}

static void ReplaySave(const SaveCase &save)
{
    const QString &folderKind = save.folderKind;
    const QByteArray &journal = save.journal;
    const bool lockFile = save.lockFile;
    const bool emptied = save.emptied;
    const bool afterACut = save.afterACut;
    const QByteArray &earlierBackup = save.earlierBackup;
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
        if (!earlierBackup.isNull()) {
            QVERIFY(WriteAll(path + u".bak"_s, earlierBackup));
            ChangeMode(path + u".bak"_s, 0666);
        }
        ChangeMode(folder, folderMode);
    };
    const QStringList args{path, emptied ? u"-"_s : u"01.02.2024"_s};

    setUp(journal);
    if (afterACut) {
        // A first save killed before the cut that would end its in-place write.
        QProcess p;
        probe.start(p, args,
                    {strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, path, u"-e"_s,
                     u"trace=ftruncate"_s, u"-e"_s, u"inject=ftruncate:signal=SIGKILL:when=1"_s});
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
    const JournalLoadResult load = LoadJournal(path, *seen);
    const QByteArray old = SerializeJournal(*seen);
    const bool backupDue = !load.ok || load.linesNotTaken > 0;

    const QByteArray startFileBefore = QFileInfo(path).isFile() ? ReadAll(path) : QByteArray("<none>");
    // The save, recorded.
    const QString log = top.filePath(u"trace"_s);
    const auto out = probe.run(
        args, {strace, u"-f"_s, u"-qq"_s, u"-y"_s, u"-xx"_s, u"-s"_s, u"100000000"_s, u"-o"_s, log, u"-e"_s,
               u"trace=open,openat,write,pwrite64,lseek,ftruncate,fsync,fdatasync,close,"
               "link,linkat,rename,renameat,renameat2,unlink,unlinkat"_s});
    QVERIFY2(out.contains(u"saveOk"_s), qPrintable(out.value(u"failure"_s)));
    const QByteArray fresh = QFileInfo(path).isFile() ? ReadAll(path) : QByteArray("<none>");
    // A save refused leaves the journal as it was: every state must then be the old one.
    if (out.value(u"saveOk"_s) != u"1"_s)
        qInfo("the save was refused: %s", qPrintable(out.value(u"saveError"_s)));
    const QByteArray freshTable = AsTable(fresh == "<none>" ? QByteArray() : fresh);
    // What the load could not take whole, a save that went through first kept.
    const QString backup = out.value(u"backup"_s);
    QCOMPARE(!backup.isEmpty(), backupDue && out.value(u"saveOk"_s) == u"1"_s);
    Recording rec;
    {
        // Mapped, not read: a 64 MB copy makes a record of 256 MB.
        QFile record(log);
        QVERIFY(record.open(QIODevice::ReadOnly) && record.size() > 0);
        const uchar *bytes = record.map(0, record.size());
        QVERIFY(bytes);
        rec = Parse(QByteArrayView(reinterpret_cast<const char *>(bytes), record.size()), folder, start);
    }
    QFile::remove(log);
    MergeRuns(rec);
    QVERIFY2(rec.error.isEmpty(), qPrintable(rec.error));
    QVERIFY2(!rec.ops.isEmpty() || fresh == startFileBefore, "no call on the journal's folder was recorded");
    // The recording replays to what the save left.
    Disk end = start;
    for (const Op &op : rec.ops)
        end.apply(op);
    QCOMPARE(end.names.count(path) ? end.bytes[end.names[path]] : QByteArray("<none>"), fresh);
    if (!backup.isEmpty())
        QVERIFY(end.names.count(backup) && end.bytes[end.names[backup]] == ReadAll(backup));

    const QByteArray startFile =
        start.names.count(path) ? start.bytes.at(start.names.at(path)) : QByteArray("<none>");
    ChangeMode(folder, 0777);
    Replay replay(start, rec.ops);
    Folder shown(folder);
    QSet<QByteArray> checked;
    int states = 0;
    for (const Cut &c : Cuts(rec.ops)) {
        ++states;
        const Disk disk = replay.after(c);
        const bool reported = c.issued >= rec.reported;
        const QByteArray fingerprint = Fingerprint(disk, reported);
        if (checked.contains(fingerprint))
            continue;
        checked.insert(fingerprint);
        const QString what = What(c);
        // Beside the journal and its lock: a backup of the old journal, whole,
        // or what a hidden name of the program's holds; never part of a copy.
        const QStringList hidden = HiddenNamePatterns(path);
        for (const auto &[file, at] : disk.names) {
            const QString name = QFileInfo(file).fileName();
            const QByteArray &bytes = disk.bytes.at(at);
            if (file == path || file == lockPath)
                continue;
            if (IsBackupName(name)) {
                const QByteArray kept =
                    start.names.count(file) ? start.bytes.at(start.names.at(file)) : startFile;
                QVERIFY2(bytes == kept,
                         qPrintable(u"%1: %2 holds %3 bytes, not the %4 of the old journal"_s.arg(what, name)
                                        .arg(bytes.size())
                                        .arg(kept.size())));
            } else {
                QVERIFY2(QDir::match(hidden, name),
                         qPrintable(u"%1: %2 beside the journal"_s.arg(what, name)));
            }
        }
        if (reported && !backup.isEmpty())
            QVERIFY2(disk.names.count(backup),
                     qPrintable(what + u": no backup after the save was reported"_s));
        QVERIFY(shown.show(disk));
        const QByteArray cut =
            disk.names.count(path) ? disk.bytes.at(disk.names.at(path)) : QByteArray("<none>");
        // A reader first, then the next holder.
        auto t = std::make_unique<JournalTable>();
        LoadJournal(path, *t);
        const QByteArray read = SerializeJournal(*t);
        const Start next = StartOn(path, shown);
        const QString where = u"%1: reader %2 bytes, holder %3 bytes, file %4 bytes"_s.arg(what)
                                  .arg(read.size())
                                  .arg(next.shown.size())
                                  .arg(next.file.size());
        QVERIFY2(read == old || read == freshTable, qPrintable(where));
        QVERIFY2(next.shown == read, qPrintable(where));
        // The holder leaves the file as one journal, byte for byte.
        QVERIFY2(next.file == startFile || next.file == fresh || (afterACut && next.file == old),
                 qPrintable(where));
        if (reported)
            QVERIFY2(read == freshTable, qPrintable(where + u" after the save was reported"_s));
        // What was cut back or put back is told.
        if (next.file != cut)
            QVERIFY2(!next.notice.isEmpty(), qPrintable(where));
        // What an earlier run left under a hidden name goes.
        if (next.holds)
            for (const QString &name : Listing(folder))
                QVERIFY2(!QDir::match(hidden, name), qPrintable(u"%1: %2 left"_s.arg(where, name)));
    }
    qInfo("%lld calls recorded, %d crash states, %lld of them distinct", qlonglong(rec.ops.size()), states,
          qlonglong(checked.size()));
}

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_powercut.moc"
