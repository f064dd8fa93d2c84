// Windows' numbers for failed file operations and the words the user reads
// for them: a file another program holds open without sharing, as a real
// failure, and the rest as a table of numbers.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include "core/inplacewrite.h"
#include "core/syserror.h"
#include "tests/core/plainwords.h"
#include "tests/support/files.h"

using namespace Qt::StringLiterals;

class TestSysError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileHeldWithoutSharing();
    void numbers_data();
    void numbers();
};

// Holds the file open through a second handle while WriteInPlace tries to write it, then checks
// the code, the words and the old contents.
void TestSysError::fileHeldWithoutSharing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"vrelok.base"_s);
    QVERIFY(WriteAll(path, "old\r\n"));
    // Kept in a named variable because CreateFileW gets a pointer into its buffer.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // The share mode of 0 refuses every other open for reading, writing or deleting until the
    // handle is closed. Read access is enough for that.
    HANDLE held = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const FileOutcome r = WriteInPlace(path, "new\r\n");
    // Closed before any check on the result: a failed QVERIFY or QCOMPARE returns at once and
    // would leave the handle open, which would keep the temporary folder from being removed.
    // ReadAll below also needs the file released.
    CloseHandle(held);
    QVERIFY(!r.ok);
    QCOMPARE(r.systemError, int(ERROR_SHARING_VIOLATION));
    // The whole message is compared here, not just its beginning.
    QCOMPARE(r.errorString, PlainWords(u"Файл занят другой программой"_s, ERROR_SHARING_VIOLATION));
    QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
}

void TestSysError::numbers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("words"); // empty: the system's own text alone
    const QString denied = u"Нет прав на запись"_s;
    const QString inUse = u"Файл занят другой программой"_s;
    const QString full = u"Нет места на диске"_s;
    const QString notFound = u"Папка или файл не найдены (возможно, удалены)"_s;
    const QString device = u"Ошибка ввода-вывода: диск неисправен или отключён"_s;
    // The Windows constants are not of type int, and a value in a test row must have exactly the
    // type of its column, hence the casts.
    QTest::newRow("access denied") << int(ERROR_ACCESS_DENIED) << false << denied;
    // The same number as above: only the reading flag changes the words.
    QTest::newRow("access denied on reading") << int(ERROR_ACCESS_DENIED) << true << u"Нет прав на чтение"_s;
    QTest::newRow("sharing violation") << int(ERROR_SHARING_VIOLATION) << false << inUse;
    QTest::newRow("lock violation") << int(ERROR_LOCK_VIOLATION) << false << inUse;
    QTest::newRow("disk full") << int(ERROR_DISK_FULL) << false << full;
    QTest::newRow("handle disk full") << int(ERROR_HANDLE_DISK_FULL) << false << full;
    QTest::newRow("file not found") << int(ERROR_FILE_NOT_FOUND) << false << notFound;
    QTest::newRow("path not found") << int(ERROR_PATH_NOT_FOUND) << false << notFound;
    QTest::newRow("write protect") << int(ERROR_WRITE_PROTECT) << false << u"Диск доступен только для чтения"_s;
    QTest::newRow("CRC") << int(ERROR_CRC) << true << device;
    QTest::newRow("general failure") << int(ERROR_GEN_FAILURE) << false << device;
    QTest::newRow("not ready") << int(ERROR_NOT_READY) << false << device;
    QTest::newRow("I/O device") << int(ERROR_IO_DEVICE) << false << device;
    QTest::newRow("too many open files") << int(ERROR_TOO_MANY_OPEN_FILES) << false << u"Открыто слишком много файлов"_s;
    QTest::newRow("name too long") << int(ERROR_FILENAME_EXCED_RANGE) << false << u"Слишком длинное имя файла"_s;
    // A number without plain words of its own, so the expected words are empty.
    QTest::newRow("any other") << int(ERROR_INVALID_PARAMETER) << false << QString();
}

// Gets the row only through the columns that numbers_data() sets up, so their names and types must
// match what the check fetches.
void TestSysError::numbers() { CheckPlainWordsRow(); }

QTEST_GUILESS_MAIN(TestSysError)
#include "tst_syserror_win.moc"
