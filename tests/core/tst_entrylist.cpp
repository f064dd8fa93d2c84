// Journal entries named on the command line: which pages, in which order,
// and what a list that cannot be used says.
#include <QTest>

#include "core/entrylist.h"

using namespace Qt::StringLiterals;

// Each test runs once per row of the _data slot that shares its name. Accepted lists must give
// exact entries and no error, refused ones an error and no entries.
class TestEntryList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entries_data();
    void entries();
    void refused_data();
    void refused();
};

void TestEntryList::entries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("one") << u"3"_s << 5 << QList<int>{3};
    QTest::newRow("all") << u"all"_s << 4 << QList<int>{1, 2, 3, 4};
    QTest::newRow("All in capitals") << u"ALL"_s << 2 << QList<int>{1, 2};
    QTest::newRow("range and single") << u"1-3,5"_s << 5 << QList<int>{1, 2, 3, 5};
    QTest::newRow("order given") << u"5,1-2"_s << 5 << QList<int>{5, 1, 2};
    // A range counts down when its first end is the larger, so 4-2 gives 4, 3, 2.
    QTest::newRow("range backward") << u"4-2"_s << 4 << QList<int>{4, 3, 2};
    QTest::newRow("range of one") << u"2-2"_s << 3 << QList<int>{2};
    QTest::newRow("repeats kept") << u"2,2,1-2"_s << 3 << QList<int>{2, 2, 1, 2};
    QTest::newRow("spaces around items") << u" 1 , 3-4 "_s << 4 << QList<int>{1, 3, 4};
    QTest::newRow("leading zeros") << u"007"_s << 9 << QList<int>{7};
    // "all" expands where it stands and drops no repeats: 3, then 1 to 3, so entry 3 comes twice.
    QTest::newRow("all among others") << u"3,all"_s << 3 << QList<int>{3, 1, 2, 3};
    QTest::newRow("last entry of a full journal") << u"1000"_s << 1000 << QList<int>{1000};
    QList<int> twice;
    // Ten rounds of 1000 make 10000 pages, the most a list may name; the "too many pages" row adds
    // one more.
    for (int round = 0; round < 10; ++round)
        for (int n = 1; n <= 1000; ++n)
            twice << n;
    QTest::newRow("a full journal ten times")
        << u"all,all,all,all,all,all,all,all,all,all"_s << 1000 << twice;
}

void TestEntryList::entries()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QList<int>, expected);
    const EntryList list = ParseEntryList(text, count);
    // Compared first, so that a list refused by mistake shows its message rather than just a
    // difference in entries.
    QCOMPARE(list.error, QString());
    QCOMPARE(list.entries, expected);
}

void TestEntryList::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    // An empty text counts as one empty item and gets the same message as a gap between commas.
    QTest::newRow("empty") << u""_s << 5 << u"\"\": not an entry"_s;
    QTest::newRow("empty item") << u"1,,2"_s << 5 << u"\"\": not an entry"_s;
    QTest::newRow("trailing comma") << u"1,"_s << 5 << u"\"\": not an entry"_s;
    QTest::newRow("zero") << u"0"_s << 5 << u"\"0\": not an entry from 1 to 1000"_s;
    QTest::newRow("negative") << u"-2"_s << 5 << u"\"-2\": not an entry"_s;
    // 1001 is over the fixed bound of 1000, so it is refused as an item, not reported as missing
    // from the journal.
    QTest::newRow("past the journal's size") << u"1001"_s << 1000 << u"\"1001\": not an entry"_s;
    QTest::newRow("open range") << u"3-"_s << 5 << u"\"3-\": not an entry"_s;
    QTest::newRow("three ends") << u"1-2-3"_s << 5 << u"\"1-2-3\": not an entry"_s;
    QTest::newRow("word") << u"first"_s << 5 << u"\"first\": not an entry"_s;
    QTest::newRow("sign") << u"+2"_s << 5 << u"\"+2\": not an entry"_s;
    QTest::newRow("missing entry") << u"1,7"_s << 5 << u"no entry 7, the journal holds 5"_s;
    // The message names the first entry not found in the order walked: 3, 4 and 5 exist, so 6.
    // Backward from 9, it is 9 itself.
    QTest::newRow("range runs past the end") << u"3-9"_s << 5 << u"no entry 6, the journal holds 5"_s;
    QTest::newRow("backward range from past the end")
        << u"9-3"_s << 5 << u"no entry 9, the journal holds 5"_s;
    QTest::newRow("empty journal, a number") << u"1"_s << 0 << u"no entry 1, the journal holds 0"_s;
    QTest::newRow("empty journal, all") << u"all"_s << 0 << u"the journal holds no entries"_s;
    QTest::newRow("too many pages") << u"all,all,all,all,all,all,all,all,all,all,1"_s << 1000
                                    << u"more than 10000 pages"_s;
}

void TestEntryList::refused()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, message);
    const EntryList list = ParseEntryList(text, count);
    // Only a part of the error has to match, so the rows leave out any text around it.
    QVERIFY2(list.error.contains(message), qPrintable(list.error));
    // Valid items before the bad one must not remain: "1,7" with 5 entries may not return entry 1.
    QVERIFY(list.entries.isEmpty());
}

QTEST_GUILESS_MAIN(TestEntryList)
#include "tst_entrylist.moc"
