// The journal's delete by slot, whatever the view that chose the slots
// showed: its selection may be out of order, name an entry twice, or be
// older than the table.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "core/journal.h"
#include "core/journalformat.h"
#include "core/journalsession.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList Names{u"A"_s, u"B"_s, u"C"_s, u"D"_s};

std::unique_ptr<JournalTable> TableOf(const QStringList &names)
{
    auto t = std::make_unique<JournalTable>();
    MarkAllFree(*t);
    for (int i = 0; i < names.size(); ++i) {
        JournalEntry &e = (*t)[size_t(i)];
        e.s[0] = u"0%1.02.2026"_s.arg(Names.indexOf(names[i]) + 1); // each entry its own date
        for (int k = 1; k < JournalEntryStrings; ++k)
            e.s[size_t(k)] = k == 1 ? names[i] : QString();
    }
    return t;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestJournalSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removeBySlot_data();
    void removeBySlot();
};

void TestJournalSession::removeBySlot_data()
{
    QTest::addColumn<QList<int>>("slots");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("one in the middle") << QList<int>{1} << QStringList{u"A"_s, u"C"_s, u"D"_s};
    QTest::newRow("several, out of order") << QList<int>{3, 0} << QStringList{u"B"_s, u"C"_s};
    QTest::newRow("one named twice") << QList<int>{2, 2} << QStringList{u"A"_s, u"B"_s, u"D"_s};
    QTest::newRow("all") << QList<int>{0, 1, 2, 3} << QStringList{};
    // A selection from before the journal shrank: nothing there to remove.
    QTest::newRow("past the entries") << QList<int>{4, 7} << Names;
}

void TestJournalSession::removeBySlot()
{
    QFETCH(QList<int>, slots);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    const QString path = dir.filePath(JournalFileName);
    const QByteArray before = SerializeJournal(*TableOf(Names));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }

    auto table = std::make_unique<JournalTable>();
    JournalSession session(*table, path);
    QSignalSpy changed(&session, &JournalSession::tableChanged);
    QSignalSpy failures(&session, &JournalSession::failure);
    session.open();
    QCOMPARE(EntryCount(*table), Names.size());

    session.remove(slots);
    QCOMPARE(EntryCount(*table), left.size());
    for (int i = 0; i < left.size(); ++i)
        QCOMPARE((*table)[size_t(i)].s[1], left[i]);
    QCOMPARE(changed.size(), left == Names ? 0 : 1);
    QVERIFY(failures.isEmpty());
    // On the disk at once; an emptied journal has no file.
    const QByteArray expected = left == Names ? before : SerializeJournal(*TableOf(left));
    QCOMPARE(QFile::exists(path), !left.isEmpty());
    QCOMPARE(ReadAll(path), expected);
    QVERIFY(!session.unwritten());
}

QTEST_GUILESS_MAIN(TestJournalSession)
#include "tst_journalsession.moc"
