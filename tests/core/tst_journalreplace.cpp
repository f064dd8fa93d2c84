// The journal's lock and save as the program makes them, on every system
// the program is built for: the bytes are the same everywhere, a replace
// that the system refuses leaves the old file, a folder that takes no new
// files has its journal locked and written in place, and a lock left by a
// program that had this program's process id does not keep the journal.

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/journalfile.h"
#include "tests/core/closedfolder.h"
#include "tests/support/files.h"

namespace {

QByteArray Fixture(const QString &name)
{
    QFile f(QStringLiteral(":/journal/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


} // namespace

class TestJournalReplace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameBytesEverywhere();
    void refusedReplaceKeepsTheOldFile();
    void folderTakesNoNewFiles_data();
    void folderTakesNoNewFiles();
    void lockFileLeftBehind();
};

// three.base and two.base were written by iconv from UTF-8, not by this
// program: Cyrillic with "№", "ё", "Ё", guillemets and a dash, CR LF lines.
void TestJournalReplace::sameBytesEverywhere()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    QVERIFY(WriteAll(path, Fixture(QStringLiteral("three.base"))));

    JournalFile file(path);
    QVERIFY(file.lock());
    auto table = std::make_unique<JournalTable>();
    const JournalLoadResult loaded = file.load(*table);
    QVERIFY2(loaded.ok && loaded.linesNotTaken == 0, qPrintable(loaded.errorString));
    QCOMPARE(EntryCount(*table), 3);
    QCOMPARE((*table)[1].s[10], QStringLiteral("Транспортный налог «ёлка» — Ё"));

    // Written back unchanged: the very bytes.
    (*table)[0].s[17] = QStringLiteral("1234,50");
    JournalSaveResult saved = file.save(*table);
    QVERIFY2(saved.ok, qPrintable(saved.errorString));
    QCOMPARE(ReadAll(path), Fixture(QStringLiteral("three.base")));

    // The second payment deleted, as the journal's view does it: the rest move up.
    (*table)[1] = (*table)[2];
    (*table)[2].s[0] = FreeMarker;
    saved = file.save(*table);
    QVERIFY2(saved.ok, qPrintable(saved.errorString));
    QCOMPARE(ReadAll(path), Fixture(QStringLiteral("two.base")));
    QCOMPARE(Listing(dir.path()), QStringList({JournalFileName, JournalFileName + QStringLiteral(".lock")}));
}

void TestJournalReplace::refusedReplaceKeepsTheOldFile()
{
#ifndef Q_OS_WIN
    QSKIP("only Windows refuses to replace a file another program has open; "
          "tst_journalfaults fails the rename on Linux");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QByteArray before = Fixture(QStringLiteral("three.base"));
    QVERIFY(WriteAll(path, before));

    JournalFile file(path);
    QVERIFY(file.lock());
    auto table = std::make_unique<JournalTable>();
    QVERIFY(file.load(*table).ok);
    (*table)[1] = (*table)[2];
    (*table)[2].s[0] = FreeMarker;

    {
        // Another program reading the journal, as an editor or a backup tool
        // would: Windows keeps a file open for reading from being replaced.
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        const JournalSaveResult saved = file.save(*table);
        QVERIFY(!saved.ok);
        // The system's own reason, in plain words: refused, or the file in use.
        QVERIFY2(saved.errorString.startsWith(QStringLiteral("Нет прав на запись"))
                     || saved.errorString.startsWith(QStringLiteral("Файл занят другой программой")),
                 qPrintable(saved.errorString));
        QCOMPARE(ReadAll(path), before);
        QVERIFY(file.unwritten(*table));
        QCOMPARE(Listing(dir.path()), QStringList({JournalFileName, JournalFileName + QStringLiteral(".lock")}));
    }

    // Once the other program lets go, the same save goes through.
    const JournalSaveResult saved = file.save(*table);
    QVERIFY2(saved.ok, qPrintable(saved.errorString));
    QCOMPARE(ReadAll(path), Fixture(QStringLiteral("two.base")));
    QVERIFY(!file.unwritten(*table));
}

void TestJournalReplace::folderTakesNoNewFiles_data()
{
    QTest::addColumn<bool>("lockFileBefore");
    QTest::newRow("no lock file: the journal itself locked") << false;
    QTest::newRow("a lock file made before the folder closed") << true;
}

void TestJournalReplace::folderTakesNoNewFiles()
{
    QFETCH(bool, lockFileBefore);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.filePath(QStringLiteral("closed"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(JournalFileName);
    QVERIFY(WriteAll(path, Fixture(QStringLiteral("three.base"))));
    QStringList names{JournalFileName};
    if (lockFileBefore) {
        QVERIFY(WriteAll(path + QStringLiteral(".lock"), {}));
        names << JournalFileName + QStringLiteral(".lock");
    }
    const ClosedFolder closed(folder);
    if (!closed.isClosed())
        QSKIP(qPrintable(closed.whyNot()));

    JournalFile first(path);
    QVERIFY2(first.lock(), qPrintable(first.readOnlyReason()));
    // A second program on the same journal is kept out, lock file or not.
    JournalFile second(path);
    QVERIFY(!second.lock());
    QCOMPARE(second.readOnlyReason(), JournalBusyText(path));

    auto table = std::make_unique<JournalTable>();
    QVERIFY(first.load(*table).ok);
    (*table)[1] = (*table)[2];
    (*table)[2].s[0] = FreeMarker;
    const JournalSaveResult saved = first.save(*table);
    QVERIFY2(saved.ok, qPrintable(saved.errorString));
    QCOMPARE(ReadAll(path), Fixture(QStringLiteral("two.base")));
    QCOMPARE(Listing(folder), names);
    QVERIFY(!second.save(*table).ok);
}

// A lock file is never removed: one left by an earlier program, whatever
// it says, is simply locked again; only a lock held now keeps a second out.
void TestJournalReplace::lockFileLeftBehind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(JournalFileName);
    const QString lockPath = path + QStringLiteral(".lock");
    QVERIFY(WriteAll(path, Fixture(QStringLiteral("three.base"))));

    // A lock file as an earlier version wrote one, naming this very process.
    QByteArray left;
    {
        QLockFile earlier(lockPath);
        QVERIFY(earlier.tryLock(0));
        left = ReadAll(lockPath);
        earlier.unlock();
    }
    QVERIFY(WriteAll(lockPath, left));

    JournalFile file(path);
    QVERIFY2(file.lock(), qPrintable(file.readOnlyReason()));
    QVERIFY(!file.readOnly());

    // While this run holds it, a second journal of the same process stays out.
    JournalFile second(path);
    QVERIFY(!second.lock());
    QVERIFY(second.readOnly());
    QVERIFY(QFile::exists(lockPath));
}

QTEST_GUILESS_MAIN(TestJournalReplace)
#include "tst_journalreplace.moc"
