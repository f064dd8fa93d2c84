/*
 * Tests how the journal, a text of "|"-separated lines in Windows-1251, is read into a fixed table
 * of slots, written back, locked and kept from loss. One group of tests parses and serializes byte
 * arrays in memory; the other runs a JournalFile, or a helper program that uses one, over a
 * temporary folder and then checks the bytes and the folder listing. Failures come from
 * replacement readers and writers, from a small disk that is filled or remounted, and from child
 * processes that run as another user, under strace, or get killed. A slot with a _data partner
 * runs once for each row of that partner, and tests whose conditions the machine cannot offer skip
 * themselves.
 */
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cp1251.h"
#include "core/inplacewrite.h"
#include "core/journalfile.h"
#include "tests/support/files.h"
#include "tests/core/largejournal.h"
#include "tests/core/probe.h"
#include "tests/support/smalldisk.h"

using namespace Qt::StringLiterals;

namespace {

// The code page from the table that tst_cp1251 holds against Qt's converter:
// Qt for Windows has no converter of its own.
QByteArray Cp1251(const QString &s) { return EncodeCp1251(s); }

// An entry as one text: its 19 strings joined by "|".
QString Full(QStringList fields)
{
    // Pads a short list so that it compares equal to what EntriesOf gives, which has every string
    // of the entry. Full({"d1", "a"}) is "d1|a" and 17 more separators: 19 fields, 18 separators.
    // A longer list is not cut.
    while (fields.size() < JournalEntryStrings)
        fields << QString();
    return fields.join(u'|');
}

// Goes as far as EntryCount, so an entry behind a free slot does not show up here. Null and empty
// strings give the same text; reload() checks that difference on its own.
QStringList EntriesOf(const JournalTable &t)
{
    QStringList out;
    for (int i = 0; i < EntryCount(t); ++i)
        out << QStringList(t[std::size_t(i)].s.begin(), t[std::size_t(i)].s.end()).join(u'|');
    return out;
}

// The table has JournalCapacity entries of 19 strings each, so it lives on the heap. The pointer
// also frees it when a failed check returns from the test early.
std::unique_ptr<JournalTable> NewTable() { return std::make_unique<JournalTable>(); }

// Fills slots 0..n-1 with distinct Cyrillic entries.
QStringList Sorted(QStringList names)
{
    // For expected listings whose order depends on a test row: a name ending in "~" sorts behind
    // the one ending in ".lock", one ending in ".abc123" before it.
    names.sort();
    return names;
}

// Gives a test a table whose content depends on n alone, so two calls with the same n give equal
// tables. n may be 0 and must not exceed JournalCapacity, as the slots are indexed without a
// check.
void Fill(JournalTable &t, int n)
{
    // The loop writes n slots and no more; without this, entries from an earlier use of the table
    // would stay behind them.
    MarkAllFree(t);
    for (int i = 0; i < n; ++i) {
        JournalEntry &e = t[std::size_t(i)];
        // The day wraps after 28: slot 27 gets day 28 and slot 28 gets day 01 again. The first
        // field therefore repeats, and the slot number in the fields below is what keeps the
        // entries distinct.
        e.s[0] = QStringLiteral("%1.01.2024").arg(i % 28 + 1, 2, 10, QChar(u'0'));
        // Strings 5, 10 and 15 stay null, so every filled entry has empty fields between full
        // ones.
        for (int k = 1; k < JournalEntryStrings; ++k)
            e.s[std::size_t(k)] = k % 5 == 0 ? QString() : QStringLiteral("Поле %1 записи %2").arg(k).arg(i);
    }
}

// 1001 entry lines: the last finds no slot, so the first save keeps a backup.
QByteArray PastCapacityFile()
{
    // The first field of each line is its own line number, so the line that finds no slot, and the
    // number a warning must name, is 1001.
    QByteArray file;
    for (int i = 1; i <= JournalCapacity + 1; ++i)
        file += QByteArray::number(i) + "|v\r\n";
    return file;
}

// Hands out the first `limit` bytes and then fails like a bad disk.
class FailingReader : public QBuffer {
public:
    // The limit must not exceed the size of the data, or the buffer reports its own end before the
    // failure is reached.
    FailingReader(const QByteArray &data, qint64 limit) : m_limit(limit) { setData(data); }

protected:
    // A read that crosses the limit is cut short and still succeeds; the next one reports the
    // error. m_served counts bytes handed out, not the position, so reading a part twice uses up
    // the limit as well.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_served >= m_limit) {
            // This text has to reach the load result unchanged: readFailsHalfWay compares
            // errorString with it.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = QBuffer::readData(data, qMin(maxSize, m_limit - m_served));
        m_served += n;
        return n;
    }

private:
    qint64 m_limit;
    qint64 m_served = 0;
};

// A file that counts the bytes read from it.
class CountingReader : public QFile {
public:
    // The counter belongs to the test and must outlive the reader. It is added to and not reset,
    // so it sums up over all readers that share it.
    CountingReader(const QString &path, qint64 *count) : QFile(path), m_count(count) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // What counts is what is drawn from the file, including what QIODevice reads ahead into
        // its buffer. An error returns -1, which must not lower the sum.
        const qint64 n = QFile::readData(data, maxSize);
        *m_count += std::max<qint64>(n, 0);
        return n;
    }

private:
    qint64 *m_count;
};

// Takes the first `limit` bytes and then fails like a full disk.
class FailingSaveFile : public QSaveFile {
public:
    // The real QSaveFile stays underneath, so the bytes before the limit go the usual way towards
    // a temporary file, and a test can check that nothing of it is left over.
    FailingSaveFile(const QString &path, qint64 limit) : QSaveFile(path), m_left(limit) {}

protected:
    // With a limit of 10, a write of 25 bytes passes on 10, brings m_left to 0 and returns -1.
    // Each later write of at least one byte then fails too, as on a disk that stays full.
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 n = m_left > 0 ? QSaveFile::writeData(data, qMin(len, m_left)) : 0;
        m_left -= n;
        if (n < len) {
            // As a full disk leaves it.
            errno = ENOSPC;
            // Together with errno this gives the save what it needs for its message;
            // writeFailsHalfWay expects the cause in the user's language with this text in
            // brackets behind it.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return n;
    }

private:
    qint64 m_left;
};

} // namespace

// Holds no data of its own: each test makes its own table and its own folder or disk, so the tests
// do not depend on their order and one can be run alone.
class TestJournalFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryCount_data();
    void entryCount();
    void parse_data();
    void parse();
    void reload_data();
    void reload();
    void roundTrip_data();
    void roundTrip();
    void serializeLayout();
    void outsideCodePage_data();
    void outsideCodePage();
    void valueStaysInItsField_data();
    void valueStaysInItsField();

    void fileRoundTrip();
    void pathIsDirectory();
    void writeFailsHalfWay();
    void readFailsHalfWay();
    void backupKeepsOriginal_data();
    void backupKeepsOriginal();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void unreadableFileIsNeverMoved();
    void pipeInTheFilesPlace();
    void fileTooLargeIsKept();
    void fileGoneBeforeTheSave_data();
    void fileGoneBeforeTheSave();
    void killedInsideASave_data();
    void killedInsideASave();
    void fullDisk_data();
    void fullDisk();
    void unwrittenUntilAWholeWrite();
    void lastDeleteChecked();
    void usersFilesStay_data();
    void usersFilesStay();
    void saveSyncsTheFolder_data();
    void saveSyncsTheFolder();
    void oneWriter();
    void readerDuringInPlaceWrites();

private:
    // Runs the probe on path as an unprivileged user: its key=value report,
    // "failure" when it failed, empty when no such run is possible here.
    QHash<QString, QString> runProbe(const QTemporaryDir &dir, const QString &path);
};

void TestJournalFile::entryCount_data()
{
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("gapAt");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstFree"); // -1: none

    QTest::newRow("empty") << 0 << -1 << 0 << 0;
    QTest::newRow("three") << 3 << -1 << 3 << 3;
    // Slots 0 and 2 are used and slot 1 is free. The count ends at the gap, so it is 1 although
    // two entries are in the table.
    QTest::newRow("free slot inside") << 3 << 1 << 1 << 1;
    QTest::newRow("full") << JournalCapacity << -1 << JournalCapacity << -1;
}

void TestJournalFile::entryCount()
{
    QFETCH(int, used);
    QFETCH(int, gapAt);
    QFETCH(int, count);
    QFETCH(int, firstFree);

    auto t = NewTable();
    Fill(*t, used);
    if (gapAt >= 0)
        (*t)[std::size_t(gapAt)].s[0] = FreeMarker;
    QCOMPARE(EntryCount(*t), count);
    // A full table has no free slot, and value_or turns that into the -1 of the data column.
    QCOMPARE(FirstFreeSlot(*t).value_or(-1), firstFree);
}

// The expected entries have the form EntriesOf gives. notTaken counts the lines whose content did
// not get into the table whole; firstNotTaken is the number of the first such line, counted from
// 1, or 0 when there is none.
void TestJournalFile::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("notTaken");
    QTest::addColumn<int>("firstNotTaken");

    const QString d1 = QStringLiteral("d1"), d2 = QStringLiteral("d2");
    const QStringList twoEntries = {Full({d1, u"a"_s}), Full({d2, u"b"_s})};

    QTest::newRow("0-byte file") << QByteArray() << QStringList() << 0 << 0;
    QTest::newRow("no final CR LF") << QByteArray("d1|a\r\nd2|b") << twoEntries << 0 << 0;
    QTest::newRow("LF only") << QByteArray("d1|a\nd2|b\n") << twoEntries << 0 << 0;
    // A CR as the very last byte counts as half of a CR LF and is dropped. With text after it, as
    // in the next row, it belongs to the value.
    QTest::newRow("CR cut off at the end")
        << QByteArray("d1|a\r") << QStringList{Full({d1, u"a"_s})} << 0 << 0;
    QTest::newRow("lone CR stays in the value")
        << QByteArray("d1|a\rb\r\n") << QStringList{Full({d1, u"a\rb"_s})} << 0 << 0;
    QTest::newRow("short line") << QByteArray("d1|a|b\r\n") << QStringList{Full({d1, u"a"_s, u"b"_s})} << 0
                                << 0;
    QTest::newRow("no separator") << QByteArray("d1\r\n") << QStringList{Full({d1})} << 0 << 0;
    // What makes a line free is a first field of exactly "none". An empty first field still gives
    // an entry as long as another field holds something.
    QTest::newRow("empty first field is used")
        << QByteArray("|a\r\nd2|b\r\n") << QStringList{Full({u""_s, u"a"_s}), Full({d2, u"b"_s})} << 0 << 0;
    QTest::newRow("spaces are an entry") << QByteArray(" \r\n") << QStringList{Full({u" "_s})} << 0 << 0;
    // Free lines are dropped without being counted as not taken, whether or not fields follow the
    // marker: nothing the user entered is lost with them.
    QTest::newRow("none lines take no slot")
        << QByteArray("d1|a\r\nnone|x|y\r\nnone\r\nd2|b\r\n") << twoEntries << 0 << 0;
    QTest::newRow("a first field that only begins with none is an entry")
        << QByteArray("nonesuch|a\r\nnone\r\n") << QStringList{Full({u"nonesuch"_s, u"a"_s})} << 0 << 0;
    QTest::newRow("trailing blank line") << QByteArray("d1|a\r\nd2|b\r\n\r\n") << twoEntries << 0 << 0;
    // A line whose fields are all empty counts as blank, however many separators it has. It takes
    // no slot, so the entry behind it moves up to slot 1.
    QTest::newRow("blank and separator-only lines between entries")
        << QByteArray("d1|a\r\n\r\n||||||||||||||||||\r\n|\n\nd2|b\r\n") << twoEntries << 0 << 0;

    // The loop puts f0 to f18 into the first list and f19 and f20 into the second. Prefixing the
    // second with the first then gives 21 fields, that is 20 separators.
    QStringList nineteen, twentyOne;
    for (int i = 0; i < 21; ++i)
        (i < 19 ? nineteen : twentyOne) << QStringLiteral("f%1").arg(i);
    twentyOne = nineteen + twentyOne;
    QTest::newRow("18 separators") << (nineteen.join(u'|') + u"\r\n"_s).toLatin1()
                                   << QStringList{nineteen.join(u'|')} << 0 << 0;
    QTest::newRow("more than 18 separators: first 19 fields kept, line not taken")
        << (u"d1|a\r\n"_s + twentyOne.join(u'|') + u"\r\nd2|b\r\n"_s).toLatin1()
        << QStringList{Full({d1, u"a"_s}), nineteen.join(u'|'), Full({d2, u"b"_s})} << 1 << 2;
    // A 19th separator opens a 20th field even when nothing follows it, so the line counts
    // although no text is lost.
    QTest::newRow("a 20th field, empty: line not taken")
        << (nineteen.join(u'|') + u"|\r\n"_s).toLatin1() << QStringList{nineteen.join(u'|')} << 1 << 1;
    // Kept, its 19 empty fields would be written as a separator-only line
    // that the next load skips, moving every later entry up by one.
    QTest::newRow("more than 18 separators, first 19 fields empty: no slot, line not taken")
        << ("d1|a\r\n" + QByteArray(19, '|') + "x\r\nd2|b\r\n") << twoEntries << 1 << 2;

    QTest::newRow("Windows-1251") << QByteArray("\xc4\xe0\xf2\xe0|\xd1\xf3\xec\xec\xe0 \xb9 1\r\n")
                                  << QStringList{Full({QStringLiteral("Дата"), QStringLiteral("Сумма № 1")})}
                                  << 0 << 0;

    // The expected value comes from DecodeCp1251 itself, so this row checks that the parser hands
    // the bytes on untouched, NUL included. Whether the code page is right is the concern of
    // tst_cp1251.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        if (b != '|' && b != '\n' && b != '\r')
            every += char(b);
    QTest::newRow("every byte decodes as the code page says")
        << QByteArray("d1|" + every + "\r\n")
        << QStringList{Full({d1, DecodeCp1251(every)})} << 0 << 0;

    // Repeated values are shared between entries: a shorter line or a free
    // line between must not let the earlier entry's values through.
    QTest::newRow("shorter line after a longer one")
        << QByteArray("d1|a|b|c\r\nd1|a\r\nnone|a|b|c\r\nd1|a|x|c\r\n")
        << QStringList{Full({d1, u"a"_s, u"b"_s, u"c"_s}), Full({d1, u"a"_s}),
                       Full({d1, u"a"_s, u"x"_s, u"c"_s})}
        << 0 << 0;

    // A value that begins like the previous entry's, or ends before it does, is its own.
    QTest::newRow("values longer and shorter than the previous entry's")
        << QByteArray("d1|ab|c\r\nd1|abc|c\r\nd1|ab|c\r\nd1|ab|cd\r\nd1|ab|c\r\nd1|a\r\n")
        << QStringList{Full({d1, u"ab"_s, u"c"_s}), Full({d1, u"abc"_s, u"c"_s}), Full({d1, u"ab"_s, u"c"_s}),
                       Full({d1, u"ab"_s, u"cd"_s}), Full({d1, u"ab"_s, u"c"_s}), Full({d1, u"a"_s})}
        << 0 << 0;

    // 1002 lines: a "none" line at line 2, so the 1000 entries end at line
    // 1001 and only line 1002 finds no slot.
    QByteArray many;
    QStringList manyExpected;
    for (int line = 1; line <= 1002; ++line) {
        if (line == 2) {
            many += "none|x\r\n";
            continue;
        }
        const QString d = QStringLiteral("d%1").arg(line);
        many += (d + u"|v\r\n"_s).toLatin1();
        if (line <= 1001)
            manyExpected << Full({d, u"v"_s});
    }
    QTest::newRow("more than 1000 entry lines") << many << manyExpected << 1 << 1002;
}

void TestJournalFile::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(int, notTaken);
    QFETCH(int, firstNotTaken);

    auto t = NewTable();
    Fill(*t, JournalCapacity); // what an earlier load left must not show through
    const JournalLoadResult r = ParseJournal(file, *t);

    // Lines that do not fit are no failure: ok stays true, and the counts and the warning below
    // tell of the loss.
    QVERIFY(r.ok);
    QCOMPARE(r.entriesLoaded, int(expected.size()));
    QCOMPARE(EntriesOf(*t), expected);
    // Counts over the whole table, because EntriesOf ends at the first free slot and would not
    // show an old entry left behind it.
    const auto freeSlots = std::count_if(t->begin(), t->end(), IsFree);
    QCOMPARE(int(freeSlots), JournalCapacity - int(expected.size()));
    QCOMPARE(r.linesNotTaken, notTaken);
    QCOMPARE(r.firstLineNotTaken, firstNotTaken);
    // The warning appears exactly when a line was not taken; dropped blank and "none" lines raise
    // none.
    QCOMPARE(JournalLoadWarning(r).isEmpty(), notTaken == 0);
}

void TestJournalFile::reload_data()
{
    QTest::addColumn<QByteArray>("earlier"); // the file the table was loaded from before
    QTest::addColumn<QByteArray>("file");

    // The first two entries are equal and the third shares "a" and "c" with them, so the rows
    // below change, move or drop values that several entries may hold in common.
    const QByteArray entries = "d1|a|b|c\r\nd1|a|b|c\r\nd2|a|x|c\r\n";
    // These lines end in empty values and are shorter than an entry. Whether an empty string is
    // null shows up in neither the text nor the count, just in the last check of reload().
    QTest::newRow("into an empty table") << QByteArray() << QByteArray("d1|a||\r\nd1|a|\r\n|\r\n");
    QTest::newRow("the same file again") << entries << entries;
    QTest::newRow("one value changed") << entries << QByteArray("d1|a|b|c\r\nd1|a|y|c\r\nd2|a|x|c\r\n");
    QTest::newRow("a repeated value changed") << entries << QByteArray("d1|a|z|c\r\nd1|a|z|c\r\nd2|a|x|c\r\n");
    QTest::newRow("entries moved down") << entries << "d0|q|r|s\r\n" + entries;
    QTest::newRow("fewer entries") << entries << QByteArray("d1|a|b|c\r\n");
    QTest::newRow("more entries") << QByteArray("d1|a\r\n") << entries;
    QTest::newRow("a free line between") << entries << QByteArray("d1|a|b|c\r\nnone|a\r\nd1|a|b|c\r\n");
    QTest::newRow("empty values where there were none")
        << QByteArray("d1|a\r\nd1|a\r\n") << QByteArray("d1|a|\r\nd1|a||\r\n");
    QTest::newRow("no values where there were empty ones")
        << QByteArray("d1|a||\r\nd1|a||\r\n") << QByteArray("d1|a\r\nd1|a\r\n");
}

// A load over a table that holds an earlier load gives what a load over
// strings that no file holds gives, down to which strings are null.
void TestJournalFile::reload()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, file);

    // Nothing in this table equals a value of the file, so no string can be carried over from
    // before and the result shows what the file alone gives.
    auto expected = NewTable();
    for (JournalEntry &e : *expected)
        e.s.fill(u"not in any file"_s);
    const JournalLoadResult first = ParseJournal(file, *expected);
    auto reloaded = NewTable();
    ParseJournal(earlier, *reloaded);
    const JournalLoadResult again = ParseJournal(file, *reloaded);

    QCOMPARE(again.entriesLoaded, first.entriesLoaded);
    QCOMPARE(EntriesOf(*reloaded), EntriesOf(*expected));
    // QString treats null and empty as equal, so the comparison of texts above passes even when
    // they differ. The loop ends at the loaded entries; the slots behind them are free.
    for (int slot = 0; slot < first.entriesLoaded; ++slot)
        for (int i = 0; i < JournalEntryStrings; ++i)
            QVERIFY2((*reloaded)[std::size_t(slot)].s[std::size_t(i)].isNull()
                         == (*expected)[std::size_t(slot)].s[std::size_t(i)].isNull(),
                     qPrintable(QStringLiteral("entry %1, string %2").arg(slot).arg(i)));
}

void TestJournalFile::roundTrip_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("typical") << Cp1251(
        QStringLiteral("15.03.2024|ИФНС № 5 по г. Москве|770501001|7705012343|ИФНС № 5|45286580|"
                       "40101810800000010041|Отделение 1 Москва|044583001||Налог на имущество|"
                       "18210601020031000110|Иванов Иван Иванович|г. Москва, ул. Ленина, д. 1|"
                       "770512345650||13|1234,56|15.03.2024\r\n"
                       "16.03.2024|||||||||||||||||1,00|\r\n"));

    // The lines are joined by hand and not by SerializeJournal, since its output is what the test
    // compares them with.
    auto t = NewTable();
    Fill(*t, JournalCapacity);
    QByteArray thousand;
    for (int i = 0; i < JournalCapacity; ++i) {
        const JournalEntry &e = t->at(std::size_t(i));
        thousand += Cp1251(QStringList(e.s.begin(), e.s.end()).join(u'|') + u"\r\n"_s);
    }
    QTest::newRow("1000 entries") << thousand;

    // Every byte but the separator, the line breaks and NUL (which no journal
    // holds: an unfinished write's record begins with one), 0x1A and 0x98 included.
    QByteArray bytes;
    // Vertical tab and form feed are left out here and have the next row to themselves.
    for (int b = 1; b < 256; ++b)
        if (b != '|' && b != '\n' && b != '\r' && b != 0x0B && b != 0x0C)
            bytes += char(b);
    QTest::newRow("every byte a value may hold")
        << QByteArray("d|" + bytes + "|" + bytes + QByteArray(16, '|') + "\r\n");
    // The first line ends in "g\r\r\n": the first CR belongs to the value and the second forms the
    // break with the LF. The literals are split behind \x0b and \x0c because a hex escape would
    // otherwise take in the "b" or "d" that follows.
    QTest::newRow("vertical tab, form feed, lone CR")
        << QByteArray("d\r|a\x0b"
                      "b|c\x0c"
                      "d|e\rf|\r"
                      + QByteArray(14, '|') + "g\r\r\n\x0c|\x0b" + QByteArray(17, '|') + "\r\n");
}

void TestJournalFile::roundTrip()
{
    QFETCH(QByteArray, file);

    auto t = NewTable();
    const JournalLoadResult r = ParseJournal(file, *t);
    // A file with lines not taken could not come back whole, so this makes sure that the row suits
    // the comparison below.
    QCOMPARE(r.linesNotTaken, 0);
    // Byte equality holds for files in the form a save writes, with 18 separators in each line and
    // CR LF at its end. A file with short lines or bare LF loads as well, but comes back in that
    // full form.
    QCOMPARE(SerializeJournal(*t), file);
}

void TestJournalFile::serializeLayout()
{
    auto t = NewTable();
    MarkAllFree(*t);
    // No entries give no bytes at all, not even a line break.
    QVERIFY(SerializeJournal(*t).isEmpty());

    // Only the recipient (string 1) and the amount (string 17) filled in.
    (*t)[0].s[0] = QStringLiteral("01.02.2024");
    (*t)[0].s[1] = QStringLiteral("Получатель");
    (*t)[0].s[17] = QStringLiteral("10,50");
    // Behind a free slot: never written.
    (*t)[2].s[0] = QStringLiteral("02.02.2024");
    // Strings 1 and 17 lie 16 separators apart, and one more separator stands before the empty
    // string 18. The free slot 1 ends the output.
    QCOMPARE(SerializeJournal(*t), Cp1251(QStringLiteral("01.02.2024|Получатель||||||||||||||||10,50|\r\n")));
}

void TestJournalFile::outsideCodePage_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("Latin letter") << QStringLiteral("é") << QByteArray("?");
    QTest::newRow("CJK") << QStringLiteral("中文") << QByteArray("??");
    QTest::newRow("surrogate pair is one character") << QStringLiteral("😀") << QByteArray("?");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    // The byte 0x1A is part of the code page and must pass as it is, not be taken for the mark of
    // an unknown character.
    QTest::newRow("real U+001A stays") << QStringLiteral("a\x1a"
                                                         "b")
                                       << QByteArray("a\x1a"
                                                     "b");
    // Я and € have the bytes 0xDF and 0x88, é and the emoji become one "?" each, and U+001A and x
    // stay.
    QTest::newRow("mixed") << QStringLiteral("Я€é\x1a😀x") << QByteArray("\xdf\x88?\x1a?x");
}

void TestJournalFile::outsideCodePage()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, written);

    auto t = NewTable();
    MarkAllFree(*t);
    (*t)[0].s[0] = QStringLiteral("d");
    (*t)[0].s[1] = value;
    const QByteArray bytes = SerializeJournal(*t);
    // Two fields hold text, so 17 empty ones follow. A replaced character changes neither the
    // number of fields nor the line break.
    QCOMPARE(bytes, "d|" + written + QByteArray(17, '|') + "\r\n");

    // The replacement is final: a "?" read back stays a "?", and from then on the table holds that
    // instead of the character entered.
    ParseJournal(bytes, *t);
    QCOMPARE((*t)[0].s[1], DecodeCp1251(written));
}

void TestJournalFile::valueStaysInItsField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cleaned"); // what the grid keeps of it typed or pasted
    QTest::addColumn<QString>("stored");  // what the file gives back when it is written as it is

    // A raw separator inside a value would start a new field and push each later value of the
    // entry one field on. The broken bar looks alike and is in the code page, so it survives the
    // file.
    QTest::newRow("separator") << QStringLiteral("a|b") << QStringLiteral("a¦b") << QStringLiteral("a¦b");
    QTest::newRow("separators only") << QStringLiteral("||") << QStringLiteral("¦¦") << QStringLiteral("¦¦");
    QTest::newRow("none behind a separator")
        << QStringLiteral("|none") << QStringLiteral("¦none") << QStringLiteral("¦none");
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a b") << QStringLiteral("a b");
    QTest::newRow("CR LF is one break")
        << QStringLiteral("a\r\nb") << QStringLiteral("a b") << QStringLiteral("a b");
    // A CR that no LF follows splits no line: the file keeps it.
    QTest::newRow("CR") << QStringLiteral("a\rb") << QStringLiteral("a b") << QStringLiteral("a\rb");
    // In this order the two do not form one break. Cleaning turns each into a space; the file
    // needs just the LF replaced, as a CR without a LF behind it splits nothing.
    QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << QStringLiteral("a  b")
                                  << QStringLiteral("a \rb");
    QTest::newRow("trailing CR") << QStringLiteral("a\r") << QStringLiteral("a ") << QStringLiteral("a\r");
    QTest::newRow("vertical tab, form feed") << QStringLiteral("a\x0b"
                                                               "b\x0c"
                                                               "c")
                                             << QStringLiteral("a b c")
                                             << QStringLiteral("a\x0b"
                                                               "b\x0c"
                                                               "c");
    // Not in the code page: written as "?" like any such character.
    QTest::newRow("NEL, LS, PS") << QStringLiteral("a\u0085b\u2028c\u2029d") << QStringLiteral("a b c d")
                                 << QStringLiteral("a?b?c?d");
}

void TestJournalFile::valueStaysInItsField()
{
    QFETCH(QString, value);
    QFETCH(QString, cleaned);
    QFETCH(QString, stored);

    QCOMPARE(SanitizeValue(value), cleaned);

    // In the middle of one entry, and at the start and end of the next.
    auto place = [](JournalTable &t, const QString &v) {
        // The third entry stays as filled: if a value broke out of its line, this entry would
        // change or move to another slot.
        Fill(t, 3);
        t[0].s[7] = v;
        // The "d" in front keeps the first field from being empty or equal to the free marker,
        // whatever the row's value is.
        t[1].s[0] = QStringLiteral("d") + v;
        // As the last string, v stands right before the line break: "a\r" is written as "a\r\r\n"
        // and must come back with its CR.
        t[1].s[18] = v;
    };
    // The first pass writes the value as it was entered and expects the stored form; the second
    // writes the cleaned form, which must come back unchanged. A cleaned value thus looks the same
    // before and after a restart.
    for (const auto &[inMemory, back] : {std::pair{value, stored}, std::pair{cleaned, cleaned}}) {
        auto t = NewTable();
        place(*t, inMemory);
        auto expected = NewTable();
        place(*expected, back);
        // The bytes are complete before the parse begins, so one table can be both source and
        // target.
        ParseJournal(SerializeJournal(*t), *t);
        QCOMPARE(EntriesOf(*t), EntriesOf(*expected));
    }
}

void TestJournalFile::fileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    auto t = NewTable();

    // The table is filled first to show that a journal that does not exist yet is no error, and
    // that loading it still clears what the table held.
    Fill(*t, 5);
    JournalLoadResult r = LoadJournal(path, *t);
    QVERIFY(r.ok);
    QCOMPARE(EntryCount(*t), 0);

    const QByteArray old = Cp1251(QStringLiteral("01.01.2024|Один||||||||||||||||1,00|\r\n"
                                                 "02.01.2024|Два||||||||||||||||2,00|\r\n"));
    QVERIFY(WriteAll(path, old));
    JournalFile file(path);
    r = file.load(*t);
    QVERIFY(r.ok);
    QCOMPARE(r.entriesLoaded, 2);
    // Every line of the file was taken, so a save loses nothing and needs no copy of the old file.
    QVERIFY(!file.backupPending());

    (*t)[2] = JournalEntry{}; // a free slot may still hold an old entry's values
    (*t)[2].s[0] = QStringLiteral("03.01.2024");
    (*t)[2].s[1] = QStringLiteral("Три");
    JournalSaveResult s = file.save(*t);
    QVERIFY(s.ok);
    QVERIFY(s.backupPath.isEmpty());
    // The two loaded entries come back byte for byte, and the new one follows with its empty
    // fields written out.
    QCOMPARE(ReadAll(path), old + Cp1251(QStringLiteral("03.01.2024|Три|||||||||||||||||\r\n")));
    // Neither a temporary file nor a backup stays behind. There is no lock file either, as this
    // test does not call lock().
    QCOMPARE(Listing(dir.path()), QStringList{JournalFileName});

    // An emptied journal leaves no file, and the next start finds an empty journal.
    MarkAllFree(*t);
    s = file.save(*t);
    QVERIFY(s.ok);
    QVERIFY(!QFile::exists(path));
    Fill(*t, 2);
    r = file.load(*t);
    QVERIFY(r.ok);
    QCOMPARE(EntryCount(*t), 0);
}

void TestJournalFile::pathIsDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    QVERIFY(QDir(dir.path()).mkdir(JournalFileName));
    // The file inside tells later whether the save cleared or replaced the directory.
    QVERIFY(WriteAll(path + u"/inside"_s, "x"));

    auto t = NewTable();
    JournalFile file(path);
    const JournalLoadResult r = file.load(*t);
    QVERIFY(!r.ok);
    QVERIFY(!r.errorString.isEmpty());
    QCOMPARE(EntryCount(*t), 0);

    Fill(*t, 2);
    const QStringList before = EntriesOf(*t);
    const JournalSaveResult s = file.save(*t);
    QVERIFY(!s.ok);
    QVERIFY(!s.errorString.isEmpty());
    // There is no journal here to copy, so the failed load must not lead to a backup of the
    // directory.
    QVERIFY(s.backupPath.isEmpty());
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(ReadAll(path + u"/inside"_s), QByteArray("x"));
    QCOMPARE(Listing(dir.path()), QStringList{JournalFileName});
    // A failed save must leave the table as it was; it may hold the last copy of the user's
    // entries.
    QCOMPARE(EntriesOf(*t), before);
}

void TestJournalFile::writeFailsHalfWay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QByteArray old = Cp1251(QStringLiteral("01.01.2024|Прежняя запись|||||||||||||||||\r\n"));
    QVERIFY(WriteAll(path, old));

    auto t = NewTable();
    JournalFile file(path);
    QVERIFY(file.load(*t).ok);
    Fill(*t, JournalCapacity);
    const QStringList before = EntriesOf(*t);
    const QByteArray full = SerializeJournal(*t);

    // Half the bytes are accepted, so the failure comes in the middle of the data and not at the
    // opening of the file.
    file.setWriterFactory(
        [&](const QString &p) { return std::make_unique<FailingSaveFile>(p, full.size() / 2); });
    JournalSaveResult s = file.save(*t);
    QVERIFY(!s.ok);
    // How much room the save needs is told.
    QCOMPARE(s.errorString, QStringLiteral("Нет места на диске (No space left on device). Новому файлу нужно %1 "
                                           "свободного места, пока прежний ещё на месте, и файлы такого размера "
                                           "должны быть разрешены")
                                .arg(SizeText(full.size())));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a write that
    // breaks off leaves the old journal whole.
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(Listing(dir.path()), QStringList{JournalFileName}); // no temporary file left
    QCOMPARE(EntriesOf(*t), before);

    // The caller keeps the journal and tries again.
    file.setWriterFactory({});
    // The empty factory just set brings the ordinary writer back. The failed attempt must leave
    // nothing in the JournalFile that hinders this one.
    s = file.save(*t);
    QVERIFY(s.ok);
    QCOMPARE(ReadAll(path), full);
}

void TestJournalFile::readFailsHalfWay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QByteArray old("d1|a\r\nd2|b\r\nd3|c\r\n");
    QVERIFY(WriteAll(path, old));

    auto t = NewTable();
    JournalFile file(path);
    // The 9 bytes are "d1|a\r\n" and "d2|": one whole line and the start of the second.
    file.setReaderFactory([&](const QString &) { return std::make_unique<FailingReader>(old, 9); });
    const JournalLoadResult r = file.load(*t);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorString, QStringLiteral("Input/output error"));
    // The complete line before the error is kept; the cut one is not.
    QCOMPARE(EntriesOf(*t), QStringList{Full({u"d1"_s, u"a"_s})});
    // The table now holds less than the file. A save without a copy would remove the second and
    // third entry for good.
    QVERIFY(file.backupPending());

    (*t)[1].s[0] = QStringLiteral("d9");
    JournalSaveResult s = file.save(*t);
    QVERIFY(s.ok);
    QCOMPARE(s.backupPath, path + u".bak"_s);
    QVERIFY(!s.backupMessage.isEmpty());
    // The backup is whole although the load saw 9 bytes, so it is taken from the file on disk and
    // not from the table or the failing reader, whose factory is still set.
    QCOMPARE(ReadAll(path + u".bak"_s), old);
    QCOMPARE(ReadAll(path), SerializeJournal(*t));

    // One backup per run is enough.
    (*t)[2].s[0] = QStringLiteral("d10");
    // The file now holds what an earlier save of this run wrote, so there is nothing in it that
    // the table does not have.
    s = file.save(*t);
    QVERIFY(s.ok);
    QVERIFY(s.backupPath.isEmpty());
    QVERIFY(s.backupMessage.isEmpty());
    QCOMPARE(Listing(dir.path()), (QStringList{JournalFileName, JournalFileName + u".bak"_s}));
}

void TestJournalFile::backupKeepsOriginal_data()
{
    QTest::addColumn<int>("earlierBackups");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<QString>("backupName");

    QTest::newRow("first backup") << 0 << false << JournalFileName + u".bak"_s;
    QTest::newRow("backup name taken") << 1 << false << JournalFileName + u".bak.1"_s;
    QTest::newRow("two backup names taken") << 2 << false << JournalFileName + u".bak.2"_s;
    QTest::newRow("journal emptied") << 0 << true << JournalFileName + u".bak"_s;
}

void TestJournalFile::backupKeepsOriginal()
{
    QFETCH(int, earlierBackups);
    QFETCH(bool, emptied);
    QFETCH(QString, backupName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QByteArray old = PastCapacityFile();
    QVERIFY(WriteAll(path, old));
    QStringList earlier;
    for (int i = 0; i < earlierBackups; ++i) {
        // The first backup has no number: two earlier ones are ".bak" and ".bak.1", which leaves
        // ".bak.2" as the first free name.
        earlier << path + (i == 0 ? QStringLiteral(".bak") : QStringLiteral(".bak.%1").arg(i));
        QVERIFY(WriteAll(earlier.last(), "earlier"));
    }

    auto t = NewTable();
    JournalFile file(path);
    const JournalLoadResult r = file.load(*t);
    QVERIFY(r.ok);
    QCOMPARE(r.linesPastCapacity, 1);
    QVERIFY(JournalLoadWarning(r).contains(QStringLiteral("1001")));
    // One line too many is enough to make a backup due, although the load itself counts as a
    // success.
    QVERIFY(file.backupPending());
    if (emptied)
        MarkAllFree(*t);

    JournalSaveResult s = file.save(*t);
    QVERIFY(s.ok);
    QCOMPARE(s.backupPath, dir.filePath(backupName));
    QVERIFY(s.backupMessage.contains(backupName));
    // The copy holds all 1001 lines, also the one that never reached the table. When the journal
    // was emptied it is the one place where the old entries survive.
    QCOMPARE(ReadAll(s.backupPath), old);
    for (const QString &e : earlier)
        QCOMPARE(ReadAll(e), QByteArray("earlier"));
    if (emptied)
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(ReadAll(path), SerializeJournal(*t));

    // The listing is taken after the first save, so a second backup under the next free name would
    // show up as a difference.
    const QStringList files = Listing(dir.path());
    s = file.save(*t);
    QVERIFY(s.ok);
    QVERIFY(s.backupPath.isEmpty());
    QCOMPARE(Listing(dir.path()), files);
}

QHash<QString, QString> TestJournalFile::runProbe(const QTemporaryDir &dir, const QString &path)
{
    // JOURNAL_PROBE must be defined by the build as a string literal, the path of the helper
    // program.
    const Probe probe(dir.path(), QStringLiteral(JOURNAL_PROBE));
    if (!probe.whyNot().isEmpty())
        return {};
    // Without arguments the probe only answers 2: anything else means it
    // cannot run as that user here.
    QProcess check;
    probe.start(check, {});
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 2)
        return {};
    // The second argument becomes the first field of an entry that the probe adds behind the
    // loaded ones before it saves; the callers look for that line in the file.
    return probe.run({path, QStringLiteral("01.02.2024")});
}

void TestJournalFile::readOnlyFolder_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::newRow("the file may be written: written in place") << true;
    QTest::newRow("the file may not be written: kept in memory") << false;
}

void TestJournalFile::readOnlyFolder()
{
    QFETCH(bool, fileWritable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The journal gets a folder of its own, because the outer one has to stay writable for its
    // owner.
    const QString sub = dir.filePath(QStringLiteral("ro"));
    const QString path = sub + u"/"_s + JournalFileName;
    QVERIFY(QDir().mkdir(sub));
    const QByteArray old("01.01.2024|a|||||||||||||||||\r\n");
    QVERIFY(WriteAll(path, old));
    const auto rx = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                    | QFile::ExeOther;
    const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // QTemporaryDir opens its folder to the owner alone. The probe runs as another user and has to
    // pass through it to reach the journal.
    QVERIFY(QFile::setPermissions(dir.path(), rx | QFile::WriteOwner));
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // which rules out a temporary file, a backup and a lock file.
    QVERIFY(QFile::setPermissions(sub, rx));
    // The probe does not own the journal, so the bits for group and others decide whether it may
    // write there.
    QVERIFY(QFile::setPermissions(path, fileWritable ? rw | QFile::WriteGroup | QFile::WriteOther : rw));
    // The contents can be removed only once the folder is writable again. Declared after dir, the
    // guard runs before dir cleans up, also when a check or a skip leaves the test early.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(sub, rx | QFile::WriteOwner); });

    const auto out = runProbe(dir, path);
    if (out.isEmpty())
        QSKIP("cannot run the probe as an unprivileged user here");
    QVERIFY2(!out.contains(u"failure"_s), qPrintable(out.value(u"failure"_s)));

    // No lock file can be made beside the journal: the lock is taken on the
    // journal itself; a journal this user may not write is read-only.
    QCOMPARE(out[u"readOnly"_s], fileWritable ? u"0"_s : u"1"_s);
    QCOMPARE(out[u"loadFailed"_s], QStringLiteral("0"));
    QCOMPARE(out[u"loaded"_s], QStringLiteral("1"));
    // The loaded entry and the added one. The number is the same in both rows: the new entry stays
    // in memory even when the save is refused.
    QCOMPARE(out[u"inMemory"_s], QStringLiteral("2"));
    if (fileWritable) {
        QCOMPARE(out[u"saveOk"_s], QStringLiteral("1"));
        // The folder allows no replacement file, so this content can have got there just by
        // writing into the journal itself.
        QCOMPARE(ReadAll(path), old + "01.02.2024||||||||||||||||||\r\n");
    } else {
        QCOMPARE(out[u"saveOk"_s], QStringLiteral("0"));
        QVERIFY2(out[u"saveError"_s].startsWith(QStringLiteral("Нет прав на запись")),
                 qPrintable(out[u"saveError"_s]));
        QCOMPARE(ReadAll(path), old);
    }
    QCOMPARE(Listing(sub), QStringList{JournalFileName});
}

void TestJournalFile::unreadableFileIsNeverMoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sub = dir.filePath(QStringLiteral("rw"));
    const QString path = sub + u"/"_s + JournalFileName;
    QVERIFY(QDir().mkdir(sub));
    const QByteArray old("01.01.2024|a|||||||||||||||||\r\n");
    QVERIFY(WriteAll(path, old));
    const auto rx = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                    | QFile::ExeOther;
    const auto w = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(dir.path(), rx | QFile::WriteOwner));
    // Anyone may rename or remove files in this folder, so the system would let the probe move the
    // journal away. That it stays is the decision of the save.
    QVERIFY(QFile::setPermissions(sub, rx | w));
    QVERIFY(QFile::setPermissions(path, {}));

    const auto out = runProbe(dir, path);
    if (out.isEmpty())
        QSKIP("cannot run the probe as an unprivileged user here");
    QVERIFY2(!out.contains(u"failure"_s), qPrintable(out.value(u"failure"_s)));

    QCOMPARE(out[u"loadFailed"_s], QStringLiteral("1"));
    QVERIFY(!out[u"loadError"_s].isEmpty());
    // No copy can be made of it, so it is neither moved nor replaced.
    QCOMPARE(out[u"saveOk"_s], QStringLiteral("0"));
    QVERIFY2(out[u"saveError"_s].contains(QStringLiteral("Нет прав на чтение")),
             qPrintable(out[u"saveError"_s]));
    // On a const hash, [] gives an empty string for a key that is not there, so this holds whether
    // the probe reports an empty backup or none.
    QCOMPARE(out[u"backup"_s], QString());
    // Nothing was loaded, so this is the added entry alone.
    QCOMPARE(out[u"inMemory"_s], QStringLiteral("1"));
    // Nor is a lock file made by a user who may not write the journal.
    QCOMPARE(Listing(sub), QStringList{JournalFileName});
    // The test itself needs read permission again before it can compare the bytes.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(ReadAll(path), old);
}

void TestJournalFile::pipeInTheFilesPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // In a child: opening a pipe for reading waits for a writer for ever.
    QProcess p;
    p.start(QStringLiteral(JOURNAL_PROBE), {path, QStringLiteral("01.02.2024")});
    // The time limit turns a wait without end into a failure. The child must be killed and
    // collected first, or it would outlive the test.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        QFAIL("the load or the save waits on the pipe");
    }
    const auto out = ProbeReport(p);
    QVERIFY2(!out.contains(u"failure"_s), qPrintable(out.value(u"failure"_s)));
    QCOMPARE(out[u"loadFailed"_s], QStringLiteral("1"));
    QVERIFY2(out[u"loadError"_s].contains(QStringLiteral("не обычный файл")),
             qPrintable(out[u"loadError"_s]));
    QCOMPARE(out[u"saveOk"_s], QStringLiteral("0"));
    QVERIFY2(out[u"saveError"_s].contains(QStringLiteral("не обычный файл")),
             qPrintable(out[u"saveError"_s]));
    QCOMPARE(out[u"backup"_s], QString());
    QCOMPARE(out[u"inMemory"_s], QStringLiteral("1"));
    struct stat st {};
    // stat looks at the name without opening it, so unlike a read it does not wait on the pipe.
    QCOMPARE(stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // This folder is writable for the user, so the probe can take its lock file here even though
    // load and save are refused.
    QCOMPARE(Listing(dir.path()), (QStringList{JournalFileName, JournalFileName + u".lock"_s}));

    // An emptied journal leaves it too.
    auto t = NewTable();
    MarkAllFree(*t);
    // This call runs in the test's own process, where waiting on the pipe would hang the whole
    // run. With no entries to store, the save reports success and leaves the pipe in place.
    QVERIFY(SaveJournal(*t, path).ok);
    QVERIFY(QFileInfo(path).exists());
}

void TestJournalFile::fileTooLargeIsKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    // 100 MB of well-formed lines, far more than a journal holds.
    constexpr int MiB = 1024 * 1024;
    QByteArray block;
    // A line has 11 + 40 + 17 + 2 = 70 bytes, so the loop ends with 14980 lines, 1048600 bytes.
    // Cutting to two bytes below 1 MiB and adding CR LF gives exactly 1048576 bytes; the last line
    // just becomes shorter.
    while (block.size() < MiB)
        block += "01.01.2024|" + QByteArray(40, 'x') + QByteArray(17, '|') + "\r\n";
    block.truncate(MiB - 2);
    block += "\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i)
            QCOMPARE(f.write(block), block.size());
    }
    const qint64 size = QFileInfo(path).size();
    QVERIFY(size > JournalFileLimit);

    auto t = NewTable();
    // Entries from before must be gone after the refusal, or they would pass for the content of
    // this file.
    Fill(*t, 3);
    JournalFile file(path);
    // Refused by its size alone: not a byte of it is read.
    qint64 bytesRead = 0;
    // The counter catches a read through the factory's device, however small, so a load that
    // looked at the start of the file before refusing it would fail here.
    file.setReaderFactory([&bytesRead](const QString &p) { return std::make_unique<CountingReader>(p, &bytesRead); });
    const JournalLoadResult r = file.load(*t);
    QCOMPARE(bytesRead, 0);
    QVERIFY(!r.ok);
    QVERIFY2(r.errorString.contains(QStringLiteral("слишком велик")), qPrintable(r.errorString));
    // 100 blocks of 1048576 bytes: the message counts a megabyte as 1024 * 1024 bytes.
    QVERIFY2(r.errorString.contains(QStringLiteral("100 МБ")), qPrintable(r.errorString));
    QCOMPARE(EntryCount(*t), 0);
    QVERIFY(file.backupPending());

    // The first save keeps it whole under the backup name.
    (*t)[0].s[0] = QStringLiteral("02.02.2024");
    const JournalSaveResult s = file.save(*t);
    QVERIFY(s.ok);
    QCOMPARE(s.backupPath, path + u".bak"_s);
    QVERIFY(!s.backupMessage.isEmpty());
    QCOMPARE(QFileInfo(s.backupPath).size(), size);
    QFile backup(s.backupPath);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    // The backup is compared block by block, so that the test does not hold a second 100 MB in
    // memory.
    for (int i = 0; i < 100; ++i)
        QVERIFY(backup.read(block.size()) == block);
    QCOMPARE(ReadAll(path), SerializeJournal(*t));
}

void TestJournalFile::fileGoneBeforeTheSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("saved");

    const QByteArray two("d1|a\r\nd2|b\r\n");
    const QByteArray pastCapacity = PastCapacityFile();
    QTest::newRow("deleted") << two << "delete" << true;
    QTest::newRow("deleted, with a backup pending") << pastCapacity << "delete" << true;
    QTest::newRow("renamed") << two << "rename" << true;
    QTest::newRow("a directory in its place") << two << "directory" << false;
    QTest::newRow("a directory in its place, with a backup pending") << pastCapacity << "directory" << false;
}

// The save works from the table and not from the file, so an open program can restore a journal
// that vanished under it.
void TestJournalFile::fileGoneBeforeTheSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, change);
    QFETCH(bool, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    QVERIFY(WriteAll(path, file));
    auto t = NewTable();
    JournalFile journal(path);
    QVERIFY(journal.load(*t).ok);
    (*t)[0].s[1] = QStringLiteral("changed during the run");
    const QStringList before = EntriesOf(*t);

    QStringList left;
    if (change == u"delete") {
        QVERIFY(QFile::remove(path));
    } else if (change == u"rename") {
        // The save must go by the path and not follow the renamed file: a new journal appears
        // under the old name and "moved" stays beside it.
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("moved"))));
        left << QStringLiteral("moved");
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(dir.path()).mkdir(JournalFileName));
    }

    const JournalSaveResult s = journal.save(*t);
    QCOMPARE(s.ok, saved);
    QVERIFY(s.backupPath.isEmpty()); // nothing there to keep
    QCOMPARE(EntriesOf(*t), before);
    if (saved) {
        // The file holds every entry again, not just the changed one, since a save writes the
        // whole table.
        QCOMPARE(ReadAll(path), SerializeJournal(*t));
    } else {
        QVERIFY(!s.errorString.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }
    left << JournalFileName;
    left.sort();
    QCOMPARE(Listing(dir.path()), left);
}

void TestJournalFile::killedInsideASave_data()
{
    QTest::addColumn<int>("oldEntries");
    // Both directions matter: writing over a longer file without cutting it would leave an old
    // tail, while a growing one can stop with part of the new text.
    QTest::addColumn<int>("newEntries");
    QTest::newRow("the journal grows") << 10 << JournalCapacity;
    QTest::newRow("the journal shrinks") << JournalCapacity << 10;
}

// A save is traced once for the calls it makes to write, sync, truncate,
// rename or link; then it is killed before each of them in turn, so every
// kill falls inside the save. The file is the old journal or the new one,
// whole, whether the new one is longer or shorter.
void TestJournalFile::killedInsideASave()
{
    QFETCH(int, oldEntries);
    QFETCH(int, newEntries);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    auto t = NewTable();
    // The writer program gets the same entry count and must end up with these bytes; the untouched
    // run below checks that before any kill is judged by them.
    FillLargeJournal(*t, 1, newEntries);
    const QByteArray fresh = SerializeJournal(*t);
    FillLargeJournal(*t, 0, oldEntries);
    const QByteArray old = SerializeJournal(*t);
    // Makes sure that the row really grows or shrinks the file in bytes and not just in entries.
    QCOMPARE(fresh.size() < old.size(), newEntries < oldEntries);

    // -f also follows threads and children, -qq keeps strace's own messages out, and the list
    // limits the trace to calls that change files or sync them, and so to the moments worth a
    // kill.
    const QStringList traced{strace, u"-f"_s, u"-qq"_s, u"-e"_s,
                             u"trace=write,pwrite64,writev,fsync,fdatasync,truncate,ftruncate,"
                             "rename,renameat,renameat2,link,linkat,unlink,unlinkat"_s};
    // Leak checks cannot run under a tracer.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(u"ASAN_OPTIONS"_s))
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    const auto start = [&](QProcess &p, const QStringList &extra) {
        // The options in extra must stand before the program's path; strace hands everything
        // behind that path to the program.
        const QStringList line = traced + extra + QStringList{QStringLiteral(JOURNAL_WRITER), path,
                                                              QString::number(newEntries)};
        p.setProcessEnvironment(env);
        p.start(line.first(), line.mid(1));
    };

    // The calls between "ready" and "saved" on standard output, each by its
    // name and its number among the calls of that name.
    QVERIFY(WriteAll(path, old));
    const QString log = dir.filePath(u"trace"_s);
    QProcess dry;
    start(dry, {u"-o"_s, log});
    QVERIFY(dry.waitForFinished(60000));
    // A writer that fails or says something else makes the numbering of the calls useless, so the
    // test skips instead of judging the save.
    if (dry.exitCode() != 0 || dry.readAllStandardOutput() != "ready\nsaved\n")
        QSKIP(qPrintable(u"strace cannot trace the writer here: "_s + QString::fromLocal8Bit(dry.readAllStandardError())));
    QCOMPARE(ReadAll(path), fresh);
    // Takes the optional process number that -f puts in front, the name of the call and the digits
    // its arguments begin with. 'write(1, "ready' gives "write" and "1"; a call that begins with a
    // path gives no digits.
    static const QRegularExpression call(u"^(?:\\d+\\s+)?([a-z0-9_]+)\\((\\d*)"_s);
    QList<std::pair<QString, int>> calls;
    QHash<QString, int> seen;
    int stage = 0; // 0 before "ready", 1 inside the save, 2 after "saved"
    for (const QString &line : QString::fromLocal8Bit(ReadAll(log)).split(u'\n')) {
        const QRegularExpressionMatch m = call.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        // Calls before "ready" are numbered too, because strace's when= counts from the start of
        // the program. If "ready" is the first write, the first one inside the save is number 2.
        const int number = ++seen[name];
        // Descriptor 1 is standard output, where the writer reports its progress. These writes
        // mark the borders of the save and are no part of it.
        if (name == u"write"_s && m.captured(2) == u"1"_s) {
            ++stage;
            continue;
        }
        if (stage == 1)
            calls.append({name, number});
    }
    // Exactly two messages, or the borders of the save were not found and calls outside it could
    // be in the list.
    QCOMPARE(stage, 2);
    // Keeps the loop below from passing with hardly anything to try, should the trace have caught
    // little of the save.
    QVERIFY2(calls.size() >= 3, qPrintable(QString::fromLocal8Bit(ReadAll(log))));

    int keptOld = 0;
    for (const auto &[name, number] : std::as_const(calls)) {
        const QString what = u"killed before %1 call %2"_s.arg(name).arg(number);
        // The round before may have left the new journal in place, so each one starts from the old
        // file again.
        QVERIFY(WriteAll(path, old));
        QProcess p;
        // strace sends the signal as the numbered call is entered, for example
        // inject=fsync:signal=SIGKILL:when=1 for the first fsync. The log is not needed here.
        start(p, {u"-o"_s, u"/dev/null"_s, u"-e"_s, u"inject=%1:signal=SIGKILL:when=%2"_s.arg(name).arg(number)});
        QVERIFY2(p.waitForFinished(60000), qPrintable(what));
        const QByteArray said = p.readAllStandardOutput();
        // "ready" without "saved" proves that the kill fell inside the save. Without this check, a
        // run whose kill never came would count as a pass.
        QVERIFY2(said == "ready\n", qPrintable(what + u": it said "_s + QString::fromLatin1(said)));
        const QByteArray now = ReadAll(path);
        QVERIFY2(now == old || now == fresh,
                 qPrintable(u"%1: the file holds %2 bytes, neither journal whole (old %3, new %4)"_s.arg(what)
                                .arg(now.size())
                                .arg(old.size())
                                .arg(fresh.size())));
        keptOld += now == old;
    }
    // The first kill comes before anything reached the file.
    QVERIFY(keptOld > 0);
    qInfo("%lld calls, a kill before each; the old journal stayed after %d", qlonglong(calls.size()), keptOld);
}

void TestJournalFile::fullDisk_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<qint64>("room"); // bytes the disk has left
    QTest::addColumn<bool>("backupDue");

    // QSaveFile buffers up to 16 KB: journals on both sides of that.
    QTest::newRow("1 entry, disk full") << 1 << qint64(0) << false;
    QTest::newRow("20 entries, disk full") << 20 << qint64(0) << false;
    QTest::newRow("under 16 KB, 4 KB free") << 40 << qint64(4096) << false;
    QTest::newRow("over 16 KB, disk full") << 150 << qint64(0) << false;
    QTest::newRow("over 16 KB, 4 KB free") << 150 << qint64(4096) << false;
    QTest::newRow("backup due, disk full") << 20 << qint64(0) << true;
    QTest::newRow("backup due, 4 KB free, over 16 KB") << 150 << qint64(4096) << true;
}

void TestJournalFile::fullDisk()
{
    QFETCH(int, entries);
    QFETCH(qint64, room);
    QFETCH(bool, backupDue);

    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath(JournalFileName);
    QByteArray old = Cp1251(u"01.01.2024|Прежняя запись|||||||||||||||||\r\n"_s);
    // A line with more fields than an entry holds: the first save keeps a backup.
    if (backupDue)
        old += "02.01.2024" + QByteArray(20, '|') + "x\r\n";
    QVERIFY(WriteAll(path, old));
    auto t = NewTable();
    JournalFile file(path);
    QVERIFY(file.load(*t).ok);
    QCOMPARE(file.backupPending(), backupDue);
    Fill(*t, entries);
    const QByteArray full = SerializeJournal(*t);
    // Guards the rows: up to 40 entries must stay within 16384 bytes and 150 must exceed them, or
    // both would test the same side of the buffer.
    QCOMPARE(full.size() > 16 * 1024, entries > 100);
    QVERIFY(disk.fill(room));

    JournalSaveResult s = file.save(*t);
    QVERIFY(!s.ok);
    QVERIFY2(s.errorString.contains(u"Нет места на диске"_s), qPrintable(s.errorString));
    QCOMPARE(ReadAll(path), old);
    // The old file is never moved: a backup is a copy, made only where it fits.
    const bool backupMade = backupDue && room > 0;
    // With 0 bytes left not even the copy fits, so the backup stays due. With 4096 bytes the short
    // old file fits as a copy, and the new journal of over 16 KB then fails.
    QStringList left{SmallDisk::FillerName(), JournalFileName};
    if (backupMade) {
        left << JournalFileName + u".bak"_s;
        QCOMPARE(ReadAll(path + u".bak"_s), old);
        QVERIFY(!s.backupMessage.isEmpty());
    }
    QCOMPARE(Listing(disk.path()), left); // no temporary file left
    // A backup made by a failed save counts, so the retry does not make a second one.
    QCOMPARE(file.backupPending(), backupDue && !backupMade);

    // With room again the same journal is written whole.
    disk.empty();
    // Uses the same JournalFile without a new load. A backup that found no room before is made by
    // this save, as the last check shows.
    s = file.save(*t);
    QVERIFY2(s.ok, qPrintable(s.errorString));
    QCOMPARE(ReadAll(path), full);
    if (backupDue)
        QCOMPARE(ReadAll(path + u".bak"_s), old);
}

void TestJournalFile::unwrittenUntilAWholeWrite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    auto t = NewTable();
    Fill(*t, 2);
    const QByteArray old = SerializeJournal(*t);
    QVERIFY(WriteAll(path, old));
    JournalFile file(path);
    QVERIFY(file.load(*t).ok);
    QVERIFY(!file.unwritten(*t));

    // A failed save, then a delete that brings the table back to what was
    // loaded: the disk may still differ, so the close must write.
    Fill(*t, 3);
    // The limit of 10 bytes lies within the first line, so this save cannot succeed.
    file.setWriterFactory([](const QString &p) { return std::make_unique<FailingSaveFile>(p, 10); });
    QVERIFY(!file.save(*t).ok);
    Fill(*t, 2);
    QVERIFY(file.unwritten(*t));
    file.setWriterFactory({});
    QVERIFY(file.save(*t).ok);
    // The mark goes away with the successful save, although the bytes in the file are the same as
    // at the start.
    QVERIFY(!file.unwritten(*t));
    QCOMPARE(ReadAll(path), old);
}

void TestJournalFile::lastDeleteChecked()
{
    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath(JournalFileName);
    auto t = NewTable();
    Fill(*t, 1);
    const QByteArray old = SerializeJournal(*t);
    QVERIFY(WriteAll(path, old));
    JournalFile file(path);
    QVERIFY(file.load(*t).ok);

    // The disk turns read-only: the file cannot go, and the delete is not done.
    QVERIFY(disk.remount(QStringLiteral("ro")));
    MarkAllFree(*t);
    // With no entries left the save deletes the file instead of writing one. A delete can fail
    // like a write, and taken for done it would bring the entry back at the next start.
    JournalSaveResult s = file.save(*t);
    QVERIFY(!s.ok);
    QVERIFY2(s.errorString.startsWith(QStringLiteral("Диск доступен только для чтения")), qPrintable(s.errorString));
    QVERIFY(file.unwritten(*t));
    QCOMPARE(ReadAll(path), old);

    QVERIFY(disk.remount(QStringLiteral("rw")));
    // The retry needs no new load: the JournalFile still knows that the delete is outstanding.
    s = file.save(*t);
    QVERIFY2(s.ok, qPrintable(s.errorString));
    QVERIFY(!file.unwritten(*t));
    QVERIFY(!QFile::exists(path));
}

void TestJournalFile::usersFilesStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("old"); // older than any save, as a forgotten file is
    // Names such as ".backup" and ".aBcDeF" have six letters, the form of a QSaveFile temporary,
    // and ".bak.10" and ".lock.old" begin like files the program makes itself. A cleanup that went
    // by the name would take them.
    for (const char *name : {".backup", ".before", ".kopiya", ".Oldest", ".old", ".2024", ".bak", ".bak.10",
                             ".aBcDeF", ".abc123", ".aBcDeFg", ".lock.old", "~", ".pd4sb"})
        for (const bool old : {false, true})
            QTest::addRow("vrelok.base%s%s", name, old ? ", a year old" : "") << JournalFileName + QLatin1String(name) << old;
}

// The program removes nothing beside the journal: a file of a like name is
// the user's, whatever its name, age or size.
void TestJournalFile::usersFilesStay()
{
    QFETCH(QString, name);
    QFETCH(bool, old);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    QVERIFY(WriteAll(path, "01.01.2024|a|||||||||||||||||\r\n"));
    QVERIFY(WriteAll(dir.filePath(name), "x"));
    if (old) {
        QFile f(dir.filePath(name));
        // setFileTime needs an open file. WriteOnly would empty it, and the test later expects its
        // "x".
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addYears(-1), QFileDevice::FileModificationTime));
    }
    auto t = NewTable();
    JournalFile file(path);
    // Taking the lock adds the ".lock" file to the expected listing and lets the test cover the
    // lock, the load and the save together.
    QVERIFY(file.lock());
    QVERIFY(file.load(*t).ok);
    (*t)[1].s[0] = u"02.01.2024"_s;
    QVERIFY(file.save(*t).ok);
    QCOMPARE(Listing(dir.path()), Sorted({JournalFileName, JournalFileName + u".lock"_s, name}));
    QCOMPARE(ReadAll(dir.filePath(name)), QByteArray("x"));
}

void TestJournalFile::saveSyncsTheFolder_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the journal itself") << false;
    QTest::newRow("a link to a journal in another folder") << true;
}

void TestJournalFile::saveSyncsTheFolder()
{
    QFETCH(bool, throughLink);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed here (scripts/setup.sh --test installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // vrelok.base -> ../data/real.base: the file lives in data/.
    QString path = dir.filePath(JournalFileName);
    QString real = path;
    if (throughLink) {
        QVERIFY(QDir().mkdir(dir.filePath(u"work"_s)) && QDir().mkdir(dir.filePath(u"data"_s)));
        path = dir.filePath(u"work/"_s + JournalFileName);
        real = dir.filePath(u"data/real.base"_s);
        // The target is relative to the folder of the link, not to the current one. It does not
        // exist yet, so the save has to create the file through a link that leads nowhere.
        QVERIFY(QFile::link(u"../data/real.base"_s, path));
    }
    const QString folder = QFileInfo(real).absolutePath();
    const QString log = dir.filePath(QStringLiteral("trace"));
    QProcess p;
    p.start(strace, {u"-f"_s, u"-qq"_s, u"-e"_s,
                     u"trace=open,openat,link,linkat,rename,renameat,renameat2,fsync,fdatasync"_s, u"-o"_s,
                     log, QStringLiteral(JOURNAL_PROBE), path, u"01.02.2024"_s});
    QVERIFY(p.waitForFinished(60000));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFile::exists(log))
        QSKIP(qPrintable(u"strace cannot trace here: "_s + QString::fromLocal8Bit(p.readAllStandardError())));
    QCOMPARE(ReadAll(real), QByteArray("01.02.2024||||||||||||||||||\r\n"));
    QCOMPARE(QFileInfo(path).isSymLink(), throughLink); // the link stays a link

    // The new file's data is synced before the rename (or for a new file the
    // link) puts it in place, and after it the folder where the file really
    // lives is opened and synced, so that the name survives a power cut.
    const QStringList calls = QString::fromLocal8Bit(ReadAll(log)).split(u'\n');
    // The closing quote is part of the search, so that the lock file or a temporary, whose names
    // begin with the journal's, does not match.
    const QString quotedPath = u'"' + real + u'"';
    // Finds the call that gave the file its final name. It must end in " = 0": a failed attempt
    // does not count.
    const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const QString &c) {
        return (c.contains(QStringLiteral("rename")) || c.contains(QStringLiteral("link")))
               && c.contains(quotedPath) && c.endsWith(u" = 0"_s);
    });
    QVERIFY2(renamed != calls.end(), qPrintable(calls.join(u'\n')));
    // Allows for both kinds of temporary: a nameless one, where the folder itself is opened with
    // O_TMPFILE, and one named like the file with a dot and six letters behind it. Group 4 is the
    // descriptor.
    const QRegularExpression openTemporary(u"open(at)?\\(.*\""_s + QRegularExpression::escape(folder)
                                           + u"(/"_s + QRegularExpression::escape(QFileInfo(real).fileName())
                                           + u"\\.[A-Za-z]{6})?\".*O_(TMPFILE|CREAT).*\\) = (\\d+)$"_s);
    bool tempSynced = false;
    QString tempFd;
    // Looks only at calls before the rename, as a later sync would come too late for the data. In
    // the pattern, " += 0" means one or more spaces and then "= 0", because strace pads its
    // columns. An fdatasync does not match.
    for (auto c = calls.begin(); c != renamed; ++c) {
        const auto m = openTemporary.match(*c);
        if (m.hasMatch())
            tempFd = m.captured(4);
        else if (!tempFd.isEmpty() && c->contains(QRegularExpression(u"fsync\\("_s + tempFd + u"\\) += 0$"_s)))
            tempSynced = true;
    }
    QVERIFY2(tempSynced, qPrintable(calls.join(u'\n')));
    const QRegularExpression openFolder(u"open(at)?\\(.*\""_s + QRegularExpression::escape(folder)
                                        + u"\".*O_DIRECTORY.*\\) = (\\d+)$"_s);
    QString folderFd;
    bool synced = false;
    // Begins at the rename: a folder synced earlier would not cover the new name. The descriptor
    // has to come from an opening after it as well.
    for (auto c = renamed; c != calls.end() && !synced; ++c) {
        const auto m = openFolder.match(*c);
        if (m.hasMatch())
            folderFd = m.captured(2);
        else if (!folderFd.isEmpty())
            synced = c->contains(QRegularExpression(u"fsync\\("_s + folderFd + u"\\) += 0$"_s));
    }
    QVERIFY2(synced, qPrintable(calls.join(u'\n')));
}

void TestJournalFile::oneWriter()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QByteArray first("01.01.2024||||||||||||||||||\r\n");

    // A running program that holds the journal...
    QProcess holder;
    // With "hold" as third argument the probe saves its entry, reports "held" and keeps running
    // with the lock in its hands.
    holder.start(QStringLiteral(JOURNAL_PROBE), {path, u"01.01.2024"_s, u"hold"_s});
    QVERIFY(holder.waitForStarted());
    // The holder would run on by itself, so the guard ends it on every way out of the test, also
    // when a check fails.
    const auto stop = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    QByteArray said;
    // Output arrives in pieces of any size, so it is gathered until the last report is in. At that
    // point the lock is taken and the save is done.
    while (!said.contains("held\n")) {
        QVERIFY2(holder.waitForReadyRead(60000), said.constData());
        said += holder.readAllStandardOutput();
    }
    QVERIFY2(said.contains("readOnly=0\n") && said.contains("saveOk=1\n"), said.constData());
    QCOMPARE(ReadAll(path), first);

    // ...leaves this one read-only: it loads the journal, and writes nothing.
    auto t = NewTable();
    {
        // The block ends the life of this JournalFile before the next one asks for the lock, so
        // that the two cannot get in each other's way.
        JournalFile second(path);
        QVERIFY(!second.lock());
        QVERIFY(second.readOnly());
        QVERIFY(second.load(*t).ok);
        QCOMPARE(EntryCount(*t), 1);
        (*t)[1].s[0] = QStringLiteral("02.01.2024");
        const JournalSaveResult s = second.save(*t);
        QVERIFY(!s.ok);
        // The refusal gives the reason, another program at work, and not an error of the disk.
        QCOMPARE(s.errorString, JournalBusyText(path));
        QCOMPARE(ReadAll(path), first);
    }

    // Killed, it leaves its lock behind, and the next program takes it over.
    QCOMPARE(::kill(pid_t(holder.processId()), SIGKILL), 0);
    // The process must really be gone before the lock is tried again; until then the system may
    // still count it as the holder.
    QVERIFY(holder.waitForFinished(60000));
    QVERIFY(QFile::exists(path + u".lock"_s));
    {
        JournalFile third(path);
        QVERIFY(third.lock());
        QVERIFY(third.load(*t).ok);
        (*t)[1].s[0] = QStringLiteral("02.01.2024");
        QVERIFY(third.save(*t).ok);
        QCOMPARE(ReadAll(path), first + "02.01.2024||||||||||||||||||\r\n");
    }
    // The lock went with its program; its file stays for the next one.
    QCOMPARE(Listing(dir.path()), (QStringList{JournalFileName, JournalFileName + u".lock"_s}));
}

// Another program writes the journal in place over and over, growing and
// shrinking it; every load meanwhile (the read-only window's and the
// renderer's road) finds one journal whole, never part of each.
void TestJournalFile::readerDuringInPlaceWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    auto t = NewTable();
    FillLargeJournal(*t, 1, 600);
    // The two texts must differ, or a mix of both could not be told from either of them.
    const QByteArray shorter = SerializeJournal(*t);
    FillLargeJournal(*t, 2);
    const QByteArray longer = SerializeJournal(*t);
    QVERIFY(WriteAll(path, shorter));
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<int> writes{0};
    // The thread uses path, both texts and the atomics by reference, so they must outlive it. The
    // table t is left to the main thread alone.
    std::unique_ptr<QThread> writer(QThread::create([&] {
        while (!stop) {
            // Even counts write the longer text and odd ones the shorter. The file starts with the
            // shorter, so the first write already changes it, and each later one changes its
            // length again.
            if (!WriteInPlace(path, writes % 2 ? shorter : longer).ok) {
                // The failure is passed on through the flag and checked in the main thread, since
                // a QVERIFY here would return from the lambda and not from the test.
                failed = true;
                return;
            }
            ++writes;
        }
    }));
    writer->start();
    // A failed check returns from the test at once, and destroying a QThread that still runs
    // aborts the program. Declared last, this guard stops and joins the writer before anything it
    // uses is destroyed.
    auto join = qScopeGuard([&] {
        stop = true;
        writer->wait();
    });
    // Goes on until there were both 200 loads and 20 writes, so that a slow writer still gets its
    // turns. A failed writer ends the loop, which could otherwise wait for its writes for ever.
    for (int loads = 0; (loads < 200 || writes < 20) && !failed; ++loads) {
        const JournalLoadResult r = LoadJournal(path, *t);
        QVERIFY2(r.ok, qPrintable(r.errorString));
        // Turning the table back into bytes allows an exact comparison: a load that mixed the two
        // texts or lost a line would match neither.
        const QByteArray seen = SerializeJournal(*t);
        QVERIFY2(seen == shorter || seen == longer,
                 qPrintable(QStringLiteral("load %1 during write %2: %3 entries").arg(loads).arg(writes.load())
                                .arg(r.entriesLoaded)));
    }
    QVERIFY(!failed);
}

// A QCoreApplication is enough for files and child processes, so the tests run without a display.
// The moc include behind it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJournalFile)
#include "tst_journalfile.moc"
