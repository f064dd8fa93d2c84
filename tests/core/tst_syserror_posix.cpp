// The system's numbers for failed file operations and the words the user
// reads for them: real failures where this system can make them, the rest
// as a table of numbers.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "core/atomicsave.h"
#include "core/inplacewrite.h"
#include "core/syserror.h"
#include "tests/core/plainwords.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"

using namespace Qt::StringLiterals;

namespace {

// What stands in the way of the write. The two disk scenes need a SmallDisk, and their rows are
// skipped where it cannot be mounted.
enum class Scene { MissingFolder, ThroughAFile, FolderInPlace, FullDisk, ReadOnlyDisk };

} // namespace

class TestSysError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void realFailure_data();
    void realFailure();
    void numbers_data();
    void numbers();
};

void TestSysError::realFailure_data()
{
    // The code is the errno value that the real failure must produce on this system, and the words
    // are what the message must begin with.
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("words");
    QTest::newRow("missing folder") << Scene::MissingFolder << ENOENT
                                    << u"Папка или файл не найдены (возможно, удалены)"_s;
    QTest::newRow("a file on the way") << Scene::ThroughAFile << ENOTDIR
                                       << u"Путь к файлу проходит через то, что не является папкой"_s;
    QTest::newRow("a folder in the file's place") << Scene::FolderInPlace << EISDIR << u"На месте файла — папка"_s;
    QTest::newRow("full disk") << Scene::FullDisk << ENOSPC << u"Нет места на диске"_s;
    QTest::newRow("read-only disk") << Scene::ReadOnlyDisk << EROFS << u"Диск доступен только для чтения"_s;
}

void TestSysError::realFailure()
{
    QFETCH(Scene, scene);
    QFETCH(int, code);
    QFETCH(QString, words);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared outside the switch because the disk has to outlive it: the writes and the final
    // read happen after the scene is set.
    std::unique_ptr<SmallDisk> disk;
    QString path = dir.filePath(u"vrelok.base"_s);
    // Far more than the five bytes of the old file, so writing in place has to ask a full disk for
    // more room.
    const QByteArray bytes(64 * 1024, 'x');
    switch (scene) {
    case Scene::MissingFolder:
        // The folder "gone" is never created, so the path breaks off before the file name.
        path = dir.filePath(u"gone/vrelok.base"_s);
        break;
    case Scene::ThroughAFile:
        // An ordinary file stands where the path needs a folder, which gives ENOTDIR and not
        // ENOENT.
        QVERIFY(WriteAll(dir.filePath(u"file"_s), "x"));
        path = dir.filePath(u"file/vrelok.base"_s);
        break;
    case Scene::FolderInPlace:
        // The folder takes the very name of the target, so the path itself resolves and opening it
        // for writing is what fails.
        QVERIFY(QDir(dir.path()).mkdir(u"vrelok.base"_s));
        break;
    case Scene::FullDisk:
    case Scene::ReadOnlyDisk:
        disk = std::make_unique<SmallDisk>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->whyNot()));
        path = disk->filePath(u"vrelok.base"_s);
        // The old file has to be written first: once the disk is full or read-only, there would be
        // no way to put it there.
        QVERIFY(WriteAll(path, "old\r\n"));
        QVERIFY(scene == Scene::FullDisk ? disk->fill() : disk->remount(u"ro"_s));
        break;
    }

    // Both ways a file is written: in place, and replaced.
    const FileOutcome inPlace = WriteInPlace(path, bytes);
    QVERIFY(!inPlace.ok);
    QCOMPARE(inPlace.systemError, code);
    // Only the beginning is compared, which leaves room for details after the plain words.
    QVERIFY2(inPlace.errorString.startsWith(PlainWords(words, code)), qPrintable(inPlace.errorString));
    // Replacing is tried only in the disk scenes, the ones where an old file exists and its
    // survival can be checked.
    if (scene == Scene::FullDisk || scene == Scene::ReadOnlyDisk) {
        const FileOutcome replaced = SaveAtomically(path, bytes);
        QVERIFY(!replaced.ok);
        QCOMPARE(replaced.systemError, code);
        // A full disk also says how much room the new file needs.
        QVERIFY2(replaced.errorString.startsWith(PlainWords(words, code)), qPrintable(replaced.errorString));
        // Read after both attempts, so it shows that neither the write in place nor the
        // replacement touched the old bytes.
        QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
    }
}

void TestSysError::numbers_data()
{
    QTest::addColumn<int>("code");
    // Chooses between the words for reading and for writing. EACCES has a row for each, with
    // different words, while EIO must give the same words both ways.
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("words"); // empty: the system's own text alone
    QTest::newRow("no right to write") << EACCES << false << u"Нет прав на запись"_s;
    QTest::newRow("no right to read") << EACCES << true << u"Нет прав на чтение"_s;
    QTest::newRow("not permitted") << EPERM << false << u"Нет прав на запись"_s;
    QTest::newRow("busy") << EBUSY << false << u"Файл занят другой программой"_s;
    QTest::newRow("quota") << EDQUOT << false << u"Исчерпана дисковая квота"_s;
    QTest::newRow("device error") << EIO << false << u"Ошибка ввода-вывода: диск неисправен или отключён"_s;
    QTest::newRow("device error on reading") << EIO << true << u"Ошибка ввода-вывода: диск неисправен или отключён"_s;
    QTest::newRow("too large") << EFBIG << false << u"Файл слишком велик для этого диска"_s;
    QTest::newRow("name too long") << ENAMETOOLONG << false << u"Слишком длинное имя файла"_s;
    QTest::newRow("too many open files") << EMFILE << false << u"Открыто слишком много файлов"_s;
    // EINVAL stands for the numbers that have no plain words of their own.
    QTest::newRow("any other") << EINVAL << false << QString();
}

// The check takes no arguments, so the column names and types in numbers_data() are its only input
// and must stay in step with it.
void TestSysError::numbers() { CheckPlainWordsRow(); }

QTEST_GUILESS_MAIN(TestSysError)
#include "tst_syserror_posix.moc"
