// pd4sb-render run as a program: what it writes, and that a failure writes nothing.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/qrpayload.h"
#include "tests/support/bikfixture.h"
#include "tests/support/process.h"
#include "tests/support/qrdecode.h"
#include "tests/support/qrpayments.h"
#include "tests/support/samplepayment.h"
#include "tests/support/smalldisk.h"

using namespace Qt::StringLiterals;

namespace {

// Starts the built program itself, so the tests see its real exit status, stdout and stderr.
// Relative file names among the arguments resolve against cwd, which the tests set to their own
// temporary folder. The default environment is evaluated anew at each call; a test that has to
// change it passes its own copy.
ProcessRun RenderTool(const QStringList &args, const QString &cwd,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return RunProcess(QStringLiteral(PD4SB_RENDER_BIN), args, cwd, env);
}

// Hands back a poppler program's standard output alone. Its exit status is not looked at, so a run
// that fails shows up as missing text in the caller's checks.
QString PopplerText(const QString &tool, const QStringList &args) { return RunProcess(tool, args).out; }

// Replaces whatever the file held before. QVERIFY returns from this helper only: a file that
// cannot be opened is recorded as a failure of the running test, but the caller goes on to its
// next line.
void Write(const QString &path, const QByteArray &bytes)
{
    // Local on purpose of order: its destructor flushes and closes the file on return, so the
    // bytes are on disk before the caller starts the program.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Distinct values, one per field in row order.
const QStringList Values = {
    u"ООО Ромашка"_s,
    u"773601001"_s,
    u"7727406020"_s,
    u"ИФНС №27"_s,
    u"45293554000"_s,
    u"40101810800000010041"_s,
    u"Отделение 1 Москва"_s,
    u"044583001"_s,
    u"30101810400000000225"_s,
    u"Земельный налог"_s,
    u"18210606012031000110"_s,
    u"Иванов Иван Иванович"_s,
    u"Москва, ул. Лесная, 5"_s,
    u"771234567859"_s,
    u"12345678"_s,
    u"02"_s,
    u"4321,5"_s,
    u"01.02.2010"_s,
};

// Far more entries than the progress rows ask for, at most 40. The total shown in "entry 7 of 40"
// can then be told from the size of the journal: a program counting the whole file would say 1000.
constexpr int JournalEntries = 1000;

// One value a line in row order. An empty value leaves an empty line, which keeps the rows after
// it in their places; the last line ends with a newline too.
QByteArray ValuesFile(QStringList values) { return values.join(u'\n').toUtf8() + '\n'; }

// A journal file of these entries, made on consecutive days of January 2010.
QByteArray JournalFile(const QList<QStringList> &entries)
{
    // The date in front of an entry is the journal's own column, apart from the payment's date
    // among the values. It is built from the index, two digits wide: the second entry begins
    // "02.01.2010|". More than 31 entries would run past the end of January.
    QStringEncoder cp1251("windows-1251");
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i)
        text += u"%1.01.2010|"_s.arg(int(i + 1), 2, 10, QChar(u'0')) + entries.at(i).join(u'|') + u"\r\n"_s;
    return cp1251(text);
}

// A journal file of entries made from Values, entry n paid by "Сидоров n"
// with the amount n,05; amounts[n - 1] replaces that amount when given.
QByteArray JournalOf(int count, const QStringList &amounts = {})
{
    // The payer and the amount both carry the entry's number, so a page can be traced back to the
    // entry it came from. With amounts {"1", "2", "1.5", "4"} and count 4, entry 3 gets the
    // malformed "1.5" and the others stay valid; a list shorter than count leaves the rest at
    // n,05.
    QString text;
    for (int n = 1; n <= count; ++n) {
        QStringList v = Values;
        v[fields::Payer] = u"Сидоров %1"_s.arg(n);
        v[fields::Amount] = n - 1 < amounts.size() ? amounts[n - 1] : u"%1,05"_s.arg(n);
        text += u"01.01.2010|"_s + v.join(u'|') + u"\r\n"_s;
    }
    return QStringEncoder("windows-1251").encode(text);
}

// Turns the fixtures' fixed array into the list that ValuesFile and the data columns take, in the
// same row order.
QStringList AsList(const std::array<QString, fields::Count> &values)
{
    return {values.begin(), values.end()};
}

// The names in a folder, for comparing before and after a run. Hidden entries are included so that
// a temporary file starting with a dot is caught as well, and QDir sorts by name, so equal
// contents give equal lists. It says nothing of what the files hold.
QStringList DirEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data first fills the
// table that its namesake is run over, a row at a time. The class has no fields: a test keeps its
// files in a QTemporaryDir of its own, deleted when the test returns, so the tests depend neither
// on one another nor on their order.
class TestRenderTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pdfCarriesValuesInBothHalves();
    void journalEntry();
    void pngSize_data();
    void pngSize();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void fullDisk_data();
    void fullDisk();
    void help();
    void printsOnlyItsOwnLines_data();
    void printsOnlyItsOwnLines();
    void check_data();
    void check();
    void enpDetails();
    void batch_data();
    void batch();
    void batchPagesAreSinglePrints();
    void progress_data();
    void progress();
    void qrCodeInPng_data();
    void qrCodeInPng();
    void qrCodeReadFromEveryOutput_data();
    void qrCodeReadFromEveryOutput();
    void qrCodeNoImageInPdf();
    void qrCodeWithoutRoomInPng();
    void qrText_data();
    void qrText();
    void qrTextRefused_data();
    void qrTextRefused();
    void qrOnly_data();
    void qrOnly();
    void fontThatCannotPrint_data();
    void fontThatCannotPrint();
    void checkTellsIllegible();
    void checkWithQrCode();
    void bikDirectoryImport_data();
    void bikDirectoryImport();
    void checkWithBikDirectory_data();
    void checkWithBikDirectory();
};

// Prints one payment to a PDF and reads the page back as text. A value found twice stands in the
// notice and in the receipt; once would mean that a half is missing it, three times that it was
// drawn twice somewhere.
void TestRenderTool::pdfCarriesValuesInBothHalves()
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(Values));
    const ProcessRun r =
        RenderTool({u"--values"_s, u"values.txt"_s, u"--dpi"_s, u"300"_s, u"form.pdf"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QString pdf = dir.filePath(u"form.pdf"_s);
    // The dash sends the text to standard output, where PopplerText picks it up, and -raw keeps
    // the strings in the order of the page's content instead of rebuilding columns. The amount
    // 4321,5 is sought by its roubles alone.
    const QString text = PopplerText(pdftotext, {u"-raw"_s, pdf, u"-"_s});
    for (const QString &v : {u"Ромашка"_s, u"773601001"_s, u"40101810800000010041"_s, u"Земельный налог"_s,
                             u"Иванов Иван Иванович"_s, u"4321"_s, u"01.02.2010"_s})
        QVERIFY2(text.count(v) == 2, qPrintable(v + u" in:\n"_s + text));
    // The status: in the box at the top and in both halves.
    QCOMPARE(text.split(QRegularExpression(u"\\s+"_s)).count(u"02"_s), 3);
    // Drawn once for the page, not once for each half.
    QCOMPARE(text.count(u"Tarvel"_s), 1);
    QVERIFY(text.contains(u"Извещение"_s));
    QVERIFY(text.contains(u"Квитанция"_s));
    // Both halves name the recipient's line without the old misprint.
    QCOMPARE(text.count(u"(наименование получателя платежа)"_s), 2);
    QVERIFY(!text.contains(u"наименоваине"_s));

    // pdfinfo pads its labels to a column, hence the \s+ after the colon in the patterns.
    const QString info = PopplerText(pdfinfo, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Title:\\s+Tarvel: Quillo"_s)), qPrintable(info));
    // The newline after the 1 keeps a page count such as 10 from matching.
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
}

// Entries count from 1. The two differ in payer, so finding the second payer twice and the first
// not at all shows that --entry 2 took the second line and nothing of the first.
void TestRenderTool::journalEntry()
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    QStringList second = Values;
    second[fields::Payer] = u"Петрова Анна Сергеевна"_s;
    Write(dir.filePath(u"vrelok.base"_s), JournalFile({Values, second}));
    const ProcessRun r =
        RenderTool({u"--journal"_s, u"vrelok.base"_s, u"--entry"_s, u"2"_s, u"out.pdf"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString text = PopplerText(pdftotext, {u"-raw"_s, dir.filePath(u"out.pdf"_s), u"-"_s});
    QCOMPARE(text.count(u"Петрова Анна Сергеевна"_s), 2);
    QCOMPARE(text.count(u"Иванов"_s), 0);
}

void TestRenderTool::pngSize_data()
{
    QTest::addColumn<QStringList>("dpi");
    QTest::addColumn<QSize>("size");
    // Both sizes are what 180 by 144 mm comes to, rounded up to whole pixels: 180 / 25.4 × 96 =
    // 680.3 gives 681 and 144 / 25.4 × 96 = 544.3 gives 545. At 150 dpi the same sum gives 1063 by
    // 851. This row passes no --dpi and so pins the default too.
    QTest::newRow("default 96 dpi") << QStringList{} << QSize(681, 545);
    QTest::newRow("150 dpi") << QStringList{u"--dpi"_s, u"150"_s} << QSize(1063, 851);
}

void TestRenderTool::pngSize()
{
    QFETCH(QStringList, dpi);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // No values and no journal are named, so this is also the run that prints an empty form.
    const ProcessRun r = RenderTool(dpi + QStringList{u"--no-logo"_s, u"empty.png"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage img(dir.filePath(u"empty.png"_s));
    QCOMPARE(img.size(), size);
    // The form fills the picture: the horizontal divider crosses it at 65 mm.
    const double s = size.width() > 1000 ? 150 / 25.4 : 96 / 25.4;
    // At 96 dpi 65 mm is 245.7 pixels, so row 246 is looked at; at 150 dpi it is 383.9, so row
    // 384.
    const int divider = int(std::nearbyint(65 * s));
    QCOMPARE(img.pixel(img.width() / 4, divider), qRgb(0, 0, 0));
    // Ten pixels higher the paper is white, which shows that the black pixel belongs to a thin
    // line and not to a filled area or an all-black picture.
    QCOMPARE(img.pixel(img.width() / 4, divider - 10), qRgb(255, 255, 255));
}

// A row gives the arguments, the output they are to leave unwritten, and a piece of text that
// standard error must contain. The input files named here are made by failuresWriteNothing; names
// that it does not make, such as nothing.txt and none.base, stand for missing files.
void TestRenderTool::failuresWriteNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    const auto row = [](const char *name, QStringList args, const QString &output, const QString &message) {
        QTest::newRow(name) << args << output << message;
    };
    row("malformed amount, pdf", {u"--values"_s, u"bad.txt"_s}, u"out.pdf"_s, u"Неверный формат суммы"_s);
    row("malformed amount, png", {u"--values"_s, u"bad.txt"_s}, u"out.png"_s, u"Неверный формат суммы"_s);
    row("four digits after the comma", {u"--values"_s, u"kopecks.txt"_s}, u"out.pdf"_s,
        u"Неверный формат суммы (amount \"12,3456\")"_s);
    // Refused by its form, not its value: read as a number 12,000 is a whole count of kopecks, yet
    // three digits after the comma are an error whatever they are.
    row("three zeros after the comma", {u"--values"_s, u"thousand.txt"_s}, u"out.png"_s,
        u"Неверный формат суммы (amount \"12,000\")"_s);
    row("missing values file", {u"--values"_s, u"nothing.txt"_s}, u"out.pdf"_s, u"nothing.txt"_s);
    row("values file is a directory", {u"--values"_s, u"sub"_s}, u"out.pdf"_s, u"sub"_s);
    // long.txt has 19 lines, one more than there are rows.
    row("too many lines", {u"--values"_s, u"long.txt"_s}, u"out.pdf"_s, u"long.txt"_s);
    // The byte E9 opens a three-byte sequence in UTF-8, and the newline that follows it cannot
    // continue one, so the file does not decode.
    row("values not UTF-8", {u"--values"_s, u"latin1.txt"_s}, u"out.pdf"_s, u"UTF-8"_s);
    row("missing journal", {u"--journal"_s, u"none.base"_s, u"--entry"_s, u"1"_s}, u"out.pdf"_s,
        u"none.base"_s);
    row("journal is a directory", {u"--journal"_s, u"sub"_s, u"--entry"_s, u"1"_s}, u"out.pdf"_s,
        u"не обычный файл"_s);
    row("journal over the size limit", {u"--journal"_s, u"huge.base"_s, u"--entries"_s, u"all"_s},
        u"out.pdf"_s, u"слишком велик"_s);
    // j.base holds two entries, so 3 is the first number past its end.
    row("entry past the end", {u"--journal"_s, u"j.base"_s, u"--entry"_s, u"3"_s}, u"out.pdf"_s,
        u"entry 3"_s);
    row("entry 0", {u"--journal"_s, u"j.base"_s, u"--entry"_s, u"0"_s}, u"out.pdf"_s, u"--entry"_s);
    row("entry not a number", {u"--journal"_s, u"j.base"_s, u"--entry"_s, u"x"_s}, u"out.pdf"_s,
        u"--entry"_s);
    row("journal without entry", {u"--journal"_s, u"j.base"_s}, u"out.pdf"_s, u"--entry"_s);
    row("journal and values",
        {u"--journal"_s, u"j.base"_s, u"--entry"_s, u"1"_s, u"--values"_s, u"good.txt"_s}, u"out.pdf"_s,
        u"--values"_s);
    row("dpi not a number", {u"--dpi"_s, u"high"_s}, u"out.png"_s, u"--dpi"_s);
    row("dpi 0", {u"--dpi"_s, u"0"_s}, u"out.pdf"_s, u"--dpi"_s);
    row("png dpi too high", {u"--dpi"_s, u"2400"_s}, u"out.png"_s, u"--dpi"_s);
    row("size 0", {u"--size"_s, u"0"_s}, u"out.pdf"_s, u"--size"_s);
    row("size 100", {u"--size"_s, u"100"_s}, u"out.pdf"_s, u"--size"_s);
    row("size not a number", {u"--size"_s, u"big"_s}, u"out.pdf"_s, u"--size"_s);
    row("other output type", {}, u"out.svg"_s, u"out.svg"_s);
    row("output without suffix", {}, u"out"_s, u"out"_s);
    // The one output with a slash in it, for which the second half of the test, the one with an
    // earlier output, is skipped.
    row("output in a missing directory", {}, u"no/such/dir/out.png"_s, u"out.png"_s);
    row("unknown option", {u"--colour"_s, u"red"_s}, u"out.pdf"_s, u"colour"_s);
    row("check with no values", {u"--check"_s}, u"out.pdf"_s, u"--check"_s);
    // With --check the malformed amount is told in the check's own form: the row's number counted
    // from 0, its label and the problem, parted by tabs.
    row("check and a malformed amount", {u"--check"_s, u"--values"_s, u"bad.txt"_s}, u"out.png"_s,
        u"16\tСумма (руб,коп)\tНеверный формат суммы\n"_s);
    row("batch: malformed amount names its entry", {u"--journal"_s, u"bad.base"_s, u"--entries"_s, u"all"_s},
        u"out.pdf"_s, u"entry 3: Неверный формат суммы (amount \"1.5\")"_s);
    // The message names the entry by its number in the journal, not by its place in the list:
    // entry 3 stands second in "4,3,1". With "all" in the row above the two numbers are the same
    // and would not tell them apart.
    row("batch: malformed amount, entries out of order",
        {u"--journal"_s, u"bad.base"_s, u"--entries"_s, u"4,3,1"_s}, u"out.pdf"_s, u"entry 3: Неверный"_s);
    // The range runs from 1 to 5 over a journal of two, and the first entry that is missing is the
    // one named.
    row("batch: missing entry", {u"--journal"_s, u"j.base"_s, u"--entries"_s, u"1-5"_s}, u"out.pdf"_s,
        u"no entry 3, the journal holds 2"_s);
    row("batch: not a list", {u"--journal"_s, u"j.base"_s, u"--entries"_s, u"1;2"_s}, u"out.pdf"_s,
        u"--entries 1;2"_s);
    row("batch: empty journal", {u"--journal"_s, u"empty.base"_s, u"--entries"_s, u"all"_s}, u"out.pdf"_s,
        u"no entries"_s);
    row("batch: missing journal", {u"--journal"_s, u"none.base"_s, u"--entries"_s, u"all"_s}, u"out.pdf"_s,
        u"none.base"_s);
    row("batch: entry and entries",
        {u"--journal"_s, u"j.base"_s, u"--entry"_s, u"1"_s, u"--entries"_s, u"all"_s}, u"out.pdf"_s,
        u"--entries"_s);
    row("batch: entries without journal", {u"--entries"_s, u"all"_s}, u"out.pdf"_s, u"--journal"_s);
    row("batch: many entries into a PNG", {u"--journal"_s, u"j.base"_s, u"--entries"_s, u"all"_s},
        u"out.png"_s, u"a PNG holds one form"_s);
    row("QR text and an output", {u"--values"_s, u"good.txt"_s, u"--qr-text"_s}, u"out.png"_s,
        u"--qr-text"_s);
}

// Makes every input file, runs the program twice and compares the folder. The first run must leave
// no new name behind; the second finds an earlier output in place and must leave its bytes alone.
// The exact exit status is left open, as long as it is positive.
void TestRenderTool::failuresWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString d = dir.path();
    // One list is reused: its amount is changed before each of the three files with a malformed
    // amount is written, while the other rows stay valid, so the amount alone can be the cause.
    QStringList bad = Values;
    bad[fields::Amount] = u"1.5"_s;
    Write(dir.filePath(u"bad.txt"_s), ValuesFile(bad));
    bad[fields::Amount] = u"12,3456"_s;
    Write(dir.filePath(u"kopecks.txt"_s), ValuesFile(bad));
    bad[fields::Amount] = u"12,000"_s;
    Write(dir.filePath(u"thousand.txt"_s), ValuesFile(bad));
    Write(dir.filePath(u"good.txt"_s), ValuesFile(Values));
    Write(dir.filePath(u"long.txt"_s), ValuesFile(Values + QStringList{u"extra"_s}));
    Write(dir.filePath(u"latin1.txt"_s), QByteArray("Caf\xe9\n"));
    // Two entries of a single value each, fewer than a form has rows. The rows that use this
    // journal fail on the choice of entries or of the output.
    Write(dir.filePath(u"j.base"_s), QByteArray("01.01.2010|a\r\n02.01.2010|b\r\n"));
    Write(dir.filePath(u"bad.base"_s), JournalOf(4, {u"1"_s, u"2"_s, u"1.5"_s, u"4"_s}));
    Write(dir.filePath(u"empty.base"_s), QByteArray());
    {
        // Sparse: a journal a byte over the 64 MB limit, without writing 64 MB.
        QFile huge(dir.filePath(u"huge.base"_s));
        // The few bytes written here begin like a real entry; resize then moves the end to
        // 67108865 bytes, one more than 64 × 1024 × 1024, without the gap being written.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write("01.01.2010|a\r\n") > 0);
        QVERIFY(huge.resize(64 * 1024 * 1024 + 1));
    }
    // A folder under a name given as the values file and as the journal: it exists, yet is not a
    // file to read.
    QVERIFY(QDir(d).mkdir(u"sub"_s));
    // Taken after the inputs are made; any earlier and they would themselves count as files left
    // behind.
    const QStringList before = DirEntries(d);

    const ProcessRun r = RenderTool(args + QStringList{output}, d);
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(DirEntries(d), before); // no output, no temporary file left

    // An earlier output stays as it was.
    if (!output.contains(u'/')) {
        // The bytes are no PDF or PNG, so an output touched even slightly, or replaced by an empty
        // file, differs from them.
        Write(dir.filePath(output), QByteArray("earlier"));
        QVERIFY(RenderTool(args + QStringList{output}, d).exitCode > 0);
        QFile f(dir.filePath(output));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }
}

void TestRenderTool::fullDisk_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("earlier"); // an earlier output is there already
    // A file under 16 KB stays in QSaveFile's buffer until the commit.
    QTest::newRow("png under 16 KB") << QStringList{u"--dpi"_s, u"30"_s} << u"out.png"_s << false;
    // At the default resolution, with no --dpi given.
    QTest::newRow("png") << QStringList{} << u"out.png"_s << false;
    QTest::newRow("pdf") << QStringList{} << u"out.pdf"_s << false;
    QTest::newRow("png under 16 KB over an earlier one")
        << QStringList{u"--dpi"_s, u"30"_s} << u"out.png"_s << true;
}

// Fills a small disk to the brim and has the program write there. The inputs lie in a temporary
// folder elsewhere, so the output is what fails.
void TestRenderTool::fullDisk()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(bool, earlier);
    SmallDisk disk;
    // The small disk may not be available where the tests run; then its own explanation becomes
    // the reason for the skip.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    QTemporaryDir dir;
    Write(dir.filePath(u"good.txt"_s), ValuesFile(Values));
    // A full path, since the program runs in the other folder.
    const QString target = disk.filePath(output);
    if (earlier)
        Write(target, QByteArray("earlier"));
    // The earlier output has to be written before this: afterwards there is no room for it.
    QVERIFY(disk.fill());
    // Listed after the filling, so that whatever fill() leaves on the disk counts as having been
    // there.
    const QStringList before = DirEntries(disk.path());

    const ProcessRun r = RenderTool(options + QStringList{u"--values"_s, u"good.txt"_s, target}, dir.path());
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.contains(u"Нет места на диске"_s), qPrintable(r.err));
    QCOMPARE(DirEntries(disk.path()), before); // no empty output, no temporary file
    if (earlier) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }
}

// Asking for help is a success: status 0, the text on standard output, and nothing written to the
// folder.
void TestRenderTool::help()
{
    QTemporaryDir dir;
    const ProcessRun r = RenderTool({u"--help"_s}, dir.path());
    QCOMPARE(r.exitCode, 0);
    for (const char *opt : {"--journal", "--entry", "--entries", "--values", "--font", "--size", "--no-logo",
                            "--dpi", "--check", "--qr", "--qr-text", "OUTPUT"})
        QVERIFY2(r.out.contains(QLatin1String(opt)), opt);
    QVERIFY(DirEntries(dir.path()).isEmpty());
}

void TestRenderTool::printsOnlyItsOwnLines_data()
{
    QTest::addColumn<QString>("payer");
    QTest::addColumn<QStringList>("unset"); // environment variables taken away
    // Syriac, Thaana and N'Ko: no font here shapes them, and Qt says so for
    // every font it tries, at every drawing.
    QTest::newRow("a script no font shapes") << u"ܐܒܓ ހށ ߊߋ"_s << QStringList();
    // A root shell or cron: no runtime folder, and no display either.
    QTest::newRow("no runtime folder")
        << u"Иванов Иван Иванович"_s << QStringList{u"XDG_RUNTIME_DIR"_s, u"DISPLAY"_s, u"QT_QPA_PLATFORM"_s};
}

// The form is drawn and standard error stays completely empty, even where Qt or the environment
// would give cause for warnings of their own.
void TestRenderTool::printsOnlyItsOwnLines()
{
    QFETCH(QString, payer);
    QFETCH(QStringList, unset);
    QStringList values = Values;
    values[fields::Payer] = payer;
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
    // Any warning at all would end the tool here, with the message already out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_FATAL_WARNINGS"_s);
    for (const QString &name : unset)
        env.remove(name);
    const ProcessRun r = RenderTool({u"--values"_s, u"values.txt"_s, u"form.png"_s}, dir.path(), env);
    QCOMPARE(r.exitCode, 0);
    // The whole of standard error is compared with nothing, so a single stray line fails the row.
    QCOMPARE(r.err, QString());
    // Silence alone would not do; the picture must exist and load.
    QVERIFY(!QImage(dir.filePath(u"form.png"_s)).isNull());
}

// A row expects status 0 when the check finds nothing and 3 when it finds problems, whether or not
// a form is drawn as well. A problem is one line: the row's number counted from 0, its label and
// what is wrong, parted by tabs.
void TestRenderTool::check_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output"); // none: check only
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("problems");
    // The payer's INN differs from the one in Values by its last digit, 8 in place of 9.
    const QString entry2 = u"13\tИНН плательщика\tИНН: неверная контрольная цифра\n"_s;
    // The lines come in row order: 2, 8, 15.
    const QString typos = u"2\tИНН налогового органа\tИНН: неверная контрольная цифра\n"
                          u"8\tКорр. счет\tсчёт не сходится с БИК\n"
                          u"15\tСтатус плательщика\tне указан\n"_s;
    const QStringList values{u"--values"_s, u"values.txt"_s};
    const QStringList typed{u"--values"_s, u"typos.txt"_s};
    QTest::newRow("values that pass") << values << QString() << 0 << QString();
    QTest::newRow("values with typos") << typed << QString() << 3 << typos;
    QTest::newRow("journal entry that passes")
        << QStringList{u"--journal"_s, u"j.base"_s, u"--entry"_s, u"1"_s} << QString() << 0 << QString();
    QTest::newRow("journal entry with a typo")
        << QStringList{u"--journal"_s, u"j.base"_s, u"--entry"_s, u"2"_s} << QString() << 3 << entry2;
    // A whole journal: each problem after its entry's number and payer.
    QTest::newRow("every journal entry")
        << QStringList{u"--journal"_s, u"j.base"_s, u"--entries"_s, u"all"_s} << QString() << 3
        << u"entry 2\t"_s + Values[fields::Payer] + u"\t"_s + entry2;
    QTest::newRow("typos and a PDF") << typed << u"form.pdf"_s << 3 << typos;
    QTest::newRow("typos and a PNG") << typed << u"form.png"_s << 3 << typos;
    QTest::newRow("no typos and a PNG") << values << u"form.png"_s << 0 << QString();
}

// The same arguments can be run twice: with --check, and, when there is an output, without it. The
// first run settles what is told and where, the second shows that checking leaves the drawn form
// as it was.
void TestRenderTool::check()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(int, status);
    QFETCH(QString, problems);
    QTemporaryDir dir;
    const QString d = dir.path();
    QStringList typos = Values;
    // The last digit of a ten-digit INN is worked out from the nine before it. For 772740602 the
    // weighted sum is 143, which leaves 0 when divided by 11, so the INN in Values ends in 0 and
    // the 1 here is wrong.
    typos[fields::TaxInn] = u"7727406021"_s;
    // The ninth digit, the account's key, goes from 4 to 5; the bank's BIK stays, so the two no
    // longer agree.
    typos[fields::CorrAccount] = u"30101810500000000225"_s;
    typos[fields::Status] = QString();
    Write(dir.filePath(u"values.txt"_s), ValuesFile(Values));
    Write(dir.filePath(u"typos.txt"_s), ValuesFile(typos));
    QStringList second = Values;
    second[fields::PayerInn] = u"771234567858"_s;
    // Entry 1 passes and entry 2 has one problem, which lets the rows look at either alone or at
    // both together.
    Write(dir.filePath(u"j.base"_s), JournalFile({Values, second}));
    const QStringList before = DirEntries(d);

    const ProcessRun r = RenderTool(
        QStringList{u"--check"_s} + args + (output.isEmpty() ? QStringList() : QStringList{output}), d);
    QCOMPARE(r.exitCode, status);
    if (output.isEmpty()) {
        // Only the check: the problems on stdout, and no picture.
        QCOMPARE(r.out, problems);
        // In this mode the problems are the program's result, so they go to standard output and
        // standard error stays empty.
        QCOMPARE(r.err, QString());
        QCOMPARE(DirEntries(d), before);
        return;
    }
    // With a picture: the problems on stderr, and the form drawn as it is without the check.
    QCOMPARE(r.out, QString());
    // The problems move to standard error once a picture is made, and are the same text as on
    // standard output otherwise.
    QCOMPARE(r.err, problems);
    // Without --check even the values with typos are drawn with status 0: these problems never
    // stop a form from being printed, only the check makes them count.
    const ProcessRun plain = RenderTool(args + QStringList{u"plain-"_s + output}, d);
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
    if (output.endsWith(u".png"_s)) {
        QCOMPARE(QImage(dir.filePath(output)), QImage(dir.filePath(u"plain-"_s + output)));
        return;
    }
    // Two PDFs of one page differ in their bytes (time of making, names of
    // font subsets): compare the pages.
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (pdftoppm.isEmpty())
        QSKIP("poppler-utils are not installed");
    for (const QString &pdf : {output, u"plain-"_s + output})
        QCOMPARE(QProcess::execute(pdftoppm, {u"-r"_s, u"50"_s, u"-png"_s, u"-singlefile"_s,
                                              dir.filePath(pdf), dir.filePath(pdf + u"-page"_s)}),
                 0);
    // pdftoppm adds .png to the name it was given, so the page of form.pdf is in
    // form.pdf-page.png.
    const QImage drawn(dir.filePath(output + u"-page.png"_s));
    // Two pictures that failed to load would compare equal, so one of them is first shown to have
    // loaded.
    QVERIFY(!drawn.isNull());
    QCOMPARE(drawn, QImage(dir.filePath(u"plain-"_s + output + u"-page.png"_s)));
}

// The list as typed and the entry expected on each page, in order. A range may run down, "4-2"
// giving 4, 3, 2, and a number given twice gives two pages: entries are neither sorted nor merged.
void TestRenderTool::batch_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("all") << u"all"_s << QList<int>{1, 2, 3, 4};
    QTest::newRow("ranges and single entries in the order given") << u"3-4,1"_s << QList<int>{3, 4, 1};
    QTest::newRow("backward") << u"4-2"_s << QList<int>{4, 3, 2};
    QTest::newRow("an entry twice") << u"2,2"_s << QList<int>{2, 2};
    QTest::newRow("one entry") << u"3"_s << QList<int>{3};
}

// Reads the batch back page by page and matches the payer and the amount against the entry the
// list puts there; JournalOf made both from the entry's number.
void TestRenderTool::batch()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, pages);
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    Write(dir.filePath(u"vrelok.base"_s), JournalOf(4));
    const ProcessRun r = RenderTool(
        {u"--journal"_s, u"vrelok.base"_s, u"--entries"_s, list, u"--dpi"_s, u"150"_s, u"out.pdf"_s},
        dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.err, QString()); // no progress when standard error is not a terminal

    const QString pdf = dir.filePath(u"out.pdf"_s);
    const QString info = PopplerText(pdfinfo, {pdf});
    // The pattern ends at the line's end, so a page count that merely begins with the expected
    // digit does not pass.
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(pages.size()))), qPrintable(info));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString page = QString::number(i + 1);
        // First and last page are the same, so the text is that of one page and the counts below
        // are counts on it.
        const QString text = PopplerText(pdftotext, {u"-raw"_s, u"-f"_s, page, u"-l"_s, page, pdf, u"-"_s});
        const int n = pages[i];
        // The entry's payer and amount in both halves, and no other entry's.
        QVERIFY2(text.count(u"Сидоров %1\n"_s.arg(n)) == 2, qPrintable(page + u":\n"_s + text));
        // Together with the line above this shuts out other entries: both mentions of the surname
        // on the page are already accounted for by entry n.
        QVERIFY2(text.count(u"Сидоров"_s) == 2, qPrintable(page + u":\n"_s + text));
        // Looks for roubles and kopecks on one line, since a dot in the pattern does not match a
        // newline. For entry 3 that is a 3 standing by itself and later a 05; the word boundaries
        // keep the 3 from being found inside a longer number.
        QVERIFY2(text.count(QRegularExpression(u"\\b%1\\b.*\\b05\\b"_s.arg(n))) == 2,
                 qPrintable(page + u":\n"_s + text));
        QCOMPARE(text.count(u"Tarvel"_s), 1);
    }
}

// Each page of a batch is the page that a single entry gives, pixel for pixel.
void TestRenderTool::batchPagesAreSinglePrints()
{
    // The pages are compared as pictures: the bytes of two PDFs can differ where the pages do not.
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (pdftoppm.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    Write(dir.filePath(u"vrelok.base"_s), JournalOf(3));
    // Shared by the batch and the single prints, so that the choice of entries is the sole
    // difference between them.
    const QStringList common = {u"--journal"_s, u"vrelok.base"_s, u"--dpi"_s, u"300"_s, u"--size"_s, u"12"_s};
    ProcessRun r = RenderTool(common + QStringList{u"--entries"_s, u"3,1,2"_s, u"batch.pdf"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Turns one page of a PDF into a picture by way of a file. With -singlefile no page number is
    // added to the name, so one fixed name serves all pages; the file is removed after loading, so
    // that a later run that fails gives a null picture and not the page before.
    const auto pageImage = [&](const QString &pdf, int page) {
        const QString prefix = dir.filePath(u"page"_s);
        QProcess p;
        p.start(pdftoppm, {u"-r"_s, u"60"_s, u"-png"_s, u"-singlefile"_s, u"-f"_s, QString::number(page),
                           u"-l"_s, QString::number(page), dir.filePath(pdf), prefix});
        p.waitForFinished(60000);
        QImage image(prefix + u".png"_s);
        QFile::remove(prefix + u".png"_s);
        return image;
    };
    // The same order as the batch's list "3,1,2": its page 1 is set against entry 3 printed alone,
    // page 2 against entry 1, page 3 against entry 2.
    const QList<int> order = {3, 1, 2};
    for (int page = 1; page <= 3; ++page) {
        const QString single = u"entry%1.pdf"_s.arg(order[page - 1]);
        r = RenderTool(common + QStringList{u"--entry"_s, QString::number(order[page - 1]), single},
                       dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QImage fromBatch = pageImage(u"batch.pdf"_s, page);
        // Two null pictures would be equal, so the comparison below means something only after
        // this.
        QVERIFY(!fromBatch.isNull());
        QCOMPARE(fromBatch, pageImage(single, 1));
    }
}

// A row sets whether standard error is a terminal, which entries are printed, and the quiet time
// in milliseconds. Progress is expected in one case alone: on a terminal, once the quiet time is
// over.
void TestRenderTool::progress_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("quietMs"); // empty: the program's own second
    QTest::addColumn<bool>("shown");
    // The quiet time is moved rather than waited for: a batch long enough to
    // outlast a real second takes minutes under the sanitizers.
    QTest::newRow("terminal, past the quiet time") << true << u"1-40"_s << 40 << u"0"_s << true;
    // The same batch and quiet time as the row above, so the pipe is what keeps it silent.
    QTest::newRow("pipe, past the quiet time") << false << u"1-40"_s << 40 << u"0"_s << false;
    // 600000 ms are ten minutes, meant to outlast the batch.
    QTest::newRow("terminal, within the quiet time") << true << u"1-40"_s << 40 << u"600000"_s << false;
    QTest::newRow("terminal, one page") << true << u"1"_s << 1 << QString() << false;
}

// Standard error on a real terminal: a pseudo-terminal whose other end the
// test reads.
void TestRenderTool::progress()
{
    QFETCH(bool, terminal);
    QFETCH(QString, list);
    QFETCH(bool, shown);
    QFETCH(int, total);
    QFETCH(QString, quietMs);
    QTemporaryDir dir;
    Write(dir.filePath(u"vrelok.base"_s), JournalOf(JournalEntries));

    int master = -1;
    int slave = -1;
    if (terminal) {
        // O_NOCTTY, here and for the other end, keeps the pseudo-terminal from becoming the test's
        // own controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // The other end cannot be opened before its rights are granted and its lock is taken off,
        // in this order.
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        QVERIFY(slave >= 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    // Runs on every way out, the early returns of QVERIFY and QCOMPARE among them. It looks at the
    // variables by reference, so an end closed earlier and set to -1 is not closed a second time.
    const auto closeTerminal = qScopeGuard([&] {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    });
    QByteArray screen;
    // Takes whatever the terminal holds at the moment. The master does not block, so read gives -1
    // when nothing is waiting and the loop ends; without a terminal master is -1 and the loop does
    // not begin.
    const auto readScreen = [&] {
        char buf[4096];
        ssize_t n;
        while (master >= 0 && (n = ::read(master, buf, sizeof buf)) > 0)
            screen.append(buf, n);
    };

    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value left in the environment of whoever runs the tests would otherwise replace the
    // program's own quiet time in the row that relies on it.
    env.remove(u"PD4SB_PROGRESS_QUIET_MS"_s);
    if (!quietMs.isEmpty())
        env.insert(u"PD4SB_PROGRESS_QUIET_MS"_s, quietMs);
    p.setProcessEnvironment(env);
    // Runs in the child between fork and exec, after QProcess has set up the channels, so the
    // terminal takes the place of the pipe on standard error. Standard output remains a pipe.
    if (terminal)
        p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    p.start(QStringLiteral(PD4SB_RENDER_BIN),
            {u"--journal"_s, u"vrelok.base"_s, u"--entries"_s, list, u"--dpi"_s, u"150"_s, u"out.pdf"_s});
    // Returns once the child has been started and so holds its own copy of the terminal; until
    // then the test must keep its descriptor open.
    QVERIFY(p.waitForStarted());
    if (slave >= 0) {
        ::close(slave);
        // Marks the end as closed, for the guard above.
        slave = -1;
    }
    // Waits in steps of 100 ms and empties the terminal in between. Its buffer is small: a program
    // that filled it would block on writing, and waiting for it to finish would not end.
    while (!p.waitForFinished(100))
        readScreen();
    // Fetches what was written between the last reading and the exit, the final line with it.
    readScreen();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    // On a terminal nothing comes through the pipe, and the text is what the master end read.
    const QByteArray err = terminal ? screen : p.readAllStandardError();
    if (!shown) {
        QCOMPARE(err, QByteArray());
        return;
    }
    // The terminal turns a newline written by the program into \r\n. This undoes it, while the
    // lone \r that starts each update stays.
    const QString text = QString::fromUtf8(err).replace(u"\r\n"_s, u"\n"_s);
    // One line that keeps rewriting itself: "\rentry 12 of 40\rentry 40 of 40\n" matches with a
    // total of 40. There may be any number of updates, but the one newline comes at the very end.
    const QRegularExpression line(u"^(\rentry (\\d+) of %1)+\n$"_s.arg(total));
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(text.endsWith(u"\rentry %1 of %1\n"_s.arg(total)), qPrintable(text));
    // The numbers have to rise strictly, starting from above 0. Gaps are allowed, so the program
    // may leave out updates.
    int last = 0;
    auto it = QRegularExpression(u"entry (\\d+) of"_s).globalMatch(text);
    while (it.hasNext()) {
        const int n = it.next().captured(1).toInt();
        QVERIFY2(n > last, qPrintable(text));
        last = n;
    }
}

// Each payment of the fixture at a low and at a high resolution. An empty payload stands for a
// payment that can have no code.
void TestRenderTool::qrCodeInPng_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("dpi");
    for (const int dpi : {96, 300})
        for (const QrPayment &p : QrPayments())
            QTest::addRow("%s, %d dpi", p.name, dpi) << AsList(p.values) << p.payload << dpi;
}

// Draws the form with and without --qr. With it the codes must carry the payload, or there must be
// none when the payload is empty; without it there must be none at all.
void TestRenderTool::qrCodeInPng()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, payload);
    QFETCH(int, dpi);
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
    const ProcessRun r = RenderTool(
        {u"--values"_s, u"values.txt"_s, u"--qr"_s, u"--dpi"_s, QString::number(dpi), u"form.png"_s},
        dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage picture(dir.filePath(u"form.png"_s));
    QVERIFY(!picture.isNull());
    // Both helpers return an empty text when all is well and the reason otherwise. The place holds
    // pixels per millimetre, 300 / 25.4 = 11.8 at 300 dpi, and the form's corner, which in a PNG
    // is the picture's own.
    const QString mismatch = payload.isEmpty()
                                 ? NoCodes(picture)
                                 : PaymentCodesMismatch(picture, {dpi / 25.4, QPointF(0, 0)}, payload);
    // Windows-1251 made this code small enough to be drawn at 96 dpi, at one
    // pixel a module, where zbar finds no code at all.
    QEXPECT_FAIL("a long address, 96 dpi", "one pixel a module: zbar finds no code", Continue);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Without --qr the form is the one the program always drew.
    const ProcessRun plain = RenderTool(
        {u"--values"_s, u"values.txt"_s, u"--dpi"_s, QString::number(dpi), u"plain.png"_s}, dir.path());
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
    const QImage without(dir.filePath(u"plain.png"_s));
    QVERIFY2(NoCodes(without).isEmpty(), qPrintable(NoCodes(without)));
    // An equality of two truths: the pictures are the same exactly when the payment has no code.
    // This catches a code left out as well as an option that alters the form without drawing one.
    QCOMPARE(without == picture, payload.isEmpty());
}

// Eight rows for each payment: four resolutions of the program's own PNG, and its PDF through two
// poppler programs at two resolutions.
void TestRenderTool::qrCodeReadFromEveryOutput_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("rasteriser"); // empty: a PNG of pd4sb-render's own
    QTest::addColumn<int>("dpi");
    for (const char *payment : {"the single tax payment", "the README sample"}) {
        for (const int dpi : {96, 150, 300, 600})
            QTest::addRow("%s, PNG at %d dpi", payment, dpi) << payment << QString() << dpi;
        for (const char *tool : {"pdftoppm", "pdftocairo"})
            for (const int dpi : {150, 300})
                QTest::addRow("%s, PDF through %s at %d dpi", payment, tool, dpi)
                    << payment << QString::fromLatin1(tool) << dpi;
    }
}

// Both codes, read by both decoders, at least 26 mm wide from 150 dpi up,
// whoever turns the page into pixels.
void TestRenderTool::qrCodeReadFromEveryOutput()
{
    QFETCH(QString, payment);
    QFETCH(QString, rasteriser);
    QFETCH(int, dpi);
    // Looked up by the name carried in the row, so the table needs to hold neither the values nor
    // the payload.
    const QrPayment p = QrPaymentNamed(qPrintable(payment));
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(AsList(p.values)));
    QImage picture;
    QPointF origin;
    if (rasteriser.isEmpty()) {
        const ProcessRun r = RenderTool(
            {u"--values"_s, u"values.txt"_s, u"--qr"_s, u"--dpi"_s, QString::number(dpi), u"form.png"_s},
            dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        picture.load(dir.filePath(u"form.png"_s));
    } else {
        const QString tool = QStandardPaths::findExecutable(rasteriser);
        if (tool.isEmpty())
            QSKIP("poppler-utils are not installed");
        // No --dpi is passed for the PDF: the row's resolution belongs to the program that
        // rasterises the page.
        const ProcessRun r =
            RenderTool({u"--values"_s, u"values.txt"_s, u"--qr"_s, u"form.pdf"_s}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The outcome of this run is not looked at here; if it fails no picture loads, and the
        // check for null below reports it.
        RunProcess(tool, {u"-r"_s, QString::number(dpi), u"-singlefile"_s, u"-png"_s,
                          dir.filePath(u"form.pdf"_s), dir.filePath(u"page"_s)});
        picture.load(dir.filePath(u"page.png"_s));
        // The form lies 5 mm in from the page's corner.
        origin = QPointF(5, 5) * (dpi / 25.4);
    }
    QVERIFY(!picture.isNull());
    FormPlace place{dpi / 25.4, origin};
    if (dpi >= 150)
        place.minWidthMm = MinCodeWidthMm;
    // From 150 dpi up the place also asks for a least width of the codes; below that whole-pixel
    // modules may come out smaller, and the width is left unchecked.
    const QString mismatch = PaymentCodesMismatch(picture, place, p.payload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Every pixel of each code clearly black or white: the modules' edges
    // fell on the pixels' and nothing was smoothed into middle greys
    // (poppler tints a pixel beside an edge that lies exactly on it a little).
    for (const DecodedQr &code : ReadWithZxing(picture)) {
        // The rectangle around the symbol's corners, rounded outwards and then drawn in by two
        // pixels on each side, so that the soft border between code and paper is not counted.
        const QRect box = QPolygonF(code.corners).boundingRect().toAlignedRect().adjusted(2, 2, -2, -2);
        // Counts pixels with a grey value from 65 to 159; each comparison adds 0 or 1. The light
        // tint that poppler may leave beside an edge lies above that band.
        int grey = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                grey += qGray(picture.pixel(x, y)) > 64 && qGray(picture.pixel(x, y)) < 160;
        QVERIFY2(grey == 0,
                 qPrintable(u"%1 grey pixels in the code at %2, %3"_s.arg(grey).arg(box.x()).arg(box.y())));
    }
}

// On a PDF the modules are vector squares: no picture for a viewer or a
// printer's driver to smooth.
void TestRenderTool::qrCodeNoImageInPdf()
{
    const QString pdfimages = QStandardPaths::findExecutable(u"pdfimages"_s);
    if (pdfimages.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(AsList(QrPaymentNamed("the single tax payment").values)));
    // The run with the logo shows that pdfimages does list a picture when there is one, which
    // gives weight to the empty list of the other run.
    for (const bool logo : {false, true}) {
        QStringList args{u"--values"_s, u"values.txt"_s, u"--qr"_s, u"form.pdf"_s};
        if (!logo)
            args << u"--no-logo"_s;
        const ProcessRun r = RenderTool(args, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The output ends with a newline; skipping empty parts keeps that from counting as one
        // more line.
        const QStringList lines = RunProcess(pdfimages, {u"-list"_s, dir.filePath(u"form.pdf"_s)})
                                      .out.split(u'\n', Qt::SkipEmptyParts);
        // A heading and a rule, then one line an image: the logo alone.
        QCOMPARE(lines.size(), logo ? 3 : 2);
    }
}

// A PNG with less than a pixel a module: the form is written without the
// code, and the run says so with its own status.
void TestRenderTool::qrCodeWithoutRoomInPng()
{
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(AsList(QrPaymentNamed("the single tax payment").values)));
    const ProcessRun r = RenderTool(
        {u"--values"_s, u"values.txt"_s, u"--qr"_s, u"--dpi"_s, u"48"_s, u"form.png"_s}, dir.path());
    // Status 4 sets this case apart from a failure: the file is written and usable, and only the
    // code is missing from it.
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.err.startsWith(u"pd4sb-render: form.png: no QR code drawn: at 48 dpi"_s), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    const QImage picture(dir.filePath(u"form.png"_s));
    QVERIFY(!picture.isNull());
    const ProcessRun plain =
        RenderTool({u"--values"_s, u"values.txt"_s, u"--dpi"_s, u"48"_s, u"plain.png"_s}, dir.path());
    QCOMPARE(plain.exitCode, 0);
    // The form is pixel for pixel the one drawn without --qr: no frame or gap is left where the
    // code would have been.
    QCOMPARE(picture, QImage(dir.filePath(u"plain.png"_s)));
    // The resolution it names is enough.
    const QString dpi = QRegularExpression(u"--dpi (\\d+) or more"_s).match(r.err).captured(1);
    // The resolution is taken from the message itself, so the next two runs test whatever number
    // the program recommends.
    QVERIFY2(!dpi.isEmpty(), qPrintable(r.err));
    const ProcessRun enough =
        RenderTool({u"--values"_s, u"values.txt"_s, u"--qr"_s, u"--dpi"_s, dpi, u"enough.png"_s}, dir.path());
    QVERIFY2(enough.exitCode == 0, qPrintable(enough.err));
    // One dpi less must still fail, which makes the recommended number the smallest that works and
    // not just one that does.
    const ProcessRun less = RenderTool({u"--values"_s, u"values.txt"_s, u"--qr"_s, u"--dpi"_s,
                                        QString::number(dpi.toInt() - 1), u"less.png"_s},
                                       dir.path());
    QCOMPARE(less.exitCode, 4);
}

void TestRenderTool::qrText_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("payload");
    for (const QrPayment &p : QrPayments())
        QTest::newRow(p.name) << AsList(p.values) << p.payload;
}

// Covers both outcomes for the fixture's payments: a payload gives two lines on standard output,
// no payload gives status 1 and a reason on standard error.
void TestRenderTool::qrText()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, payload);
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
    // Run directly and not through RenderTool, because the bytes of standard output are compared
    // before any decoding.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(PD4SB_RENDER_BIN), {u"--values"_s, u"values.txt"_s, u"--qr-text"_s});
    QVERIFY(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (payload.isEmpty()) {
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(out, QByteArray());
        QVERIFY2(err.contains(u"no payment QR code"_s), qPrintable(err));
    } else {
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        // The text in UTF-8 whatever its code page, then what the code is.
        const QList<QByteArray> lines = out.split('\n');
        // The payload's text, the line that describes the code, and the empty rest after the last
        // newline. A line break inside the payload would make it more.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(QString::fromUtf8(lines[0]), QrPayloadText(payload));
        const bool single = payload.startsWith("ST00011");
        QCOMPARE(QString::fromUtf8(payload.left(7)), single ? u"ST00011"_s : u"ST00012"_s);
        // The \2 demands that width and height are the same number. The captures are the version,
        // the modules a side, the same with the quiet zone, the module's size in millimetres, the
        // code page and the length in bytes.
        const QRegularExpressionMatch m =
            QRegularExpression(u"^version (\\d+), (\\d+) x \\2 modules \\((\\d+) with the quiet zone\\), "
                               u"([0-9.]+) mm a module on the form, (.*), (\\d+) bytes$"_s)
                .match(QString::fromUtf8(lines[1]));
        QVERIFY2(m.hasMatch(), lines[1].constData());
        // A QR symbol has 17 + 4 × version modules a side: 21 for version 1, 93 for version 19.
        // The next check adds four modules of quiet zone on either side, so 93 becomes 101.
        QCOMPARE(m.captured(2).toInt(), 17 + 4 * m.captured(1).toInt());
        QCOMPARE(m.captured(3).toInt(), m.captured(2).toInt() + 8);
        QCOMPARE(m.captured(5), single ? u"Windows-1251 (ST00011)"_s : u"UTF-8 (ST00012)"_s);
        // The length is that of the payload as encoded. In Windows-1251 a Cyrillic letter counts
        // as one byte, though the line above prints it in UTF-8 as two.
        QCOMPARE(m.captured(6).toInt(), payload.size());
        QCOMPARE(lines[2], QByteArray());
        QCOMPARE(err, QString());
    }
    QVERIFY(DirEntries(dir.path()) == QStringList{u"values.txt"_s});
}

// One row of a good payment is replaced at a time. The reasons are the beginnings of the message,
// so some stop before the part that is not fixed here, such as a length.
void TestRenderTool::qrTextRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no BIC") << int(fields::Bik) << QString() << u"no payment QR code: BIC empty"_s;
    QTest::newRow("three kopeck digits")
        << int(fields::Amount) << u"12,345"_s
        << u"no payment QR code: the amount \"12,345\" is not roubles and whole kopecks"_s;
    QTest::newRow("a malformed amount")
        << int(fields::Amount) << u"1.5"_s << u"no payment QR code: the amount \"1.5\" is not"_s;
    // 3000 letters take at least 3000 bytes even at one byte each, while the largest symbol holds
    // 2331 at level M.
    QTest::newRow("too long for a QR code")
        << int(fields::PayerAddress) << QString(3000, u'ж') << u"no payment QR code: its text of "_s;
}

// Whenever no code would be drawn, --qr-text fails and says why.
void TestRenderTool::qrTextRefused()
{
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    std::array<QString, fields::Count> values = QrPaymentNamed("the README sample").values;
    // The other rows stay those of a payment that does get a code, so the refusal can come from
    // this value alone.
    values[size_t(row)] = value;
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(AsList(values)));
    const ProcessRun r = RenderTool({u"--values"_s, u"values.txt"_s, u"--qr-text"_s}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(u"pd4sb-render: "_s + reason), qPrintable(r.err));
}

namespace {

// The payment's fields as a bank's app reads them: the text in the code
// page its header names, split at the separator that follows the header.
QMap<QString, QString> AppFields(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("ST00011")) {
        // Not every build of Qt can decode windows-1251; the program's own table steps in when the
        // decoder is not valid.
        QStringDecoder decoder("windows-1251");
        text = decoder.isValid() ? decoder.decode(bytes) : DecodeCp1251(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    QMap<QString, QString> fieldsRead;
    // The header takes seven characters and the separator is the eighth, so a shorter text has no
    // fields and gives an empty map.
    if (text.size() < 8)
        return fieldsRead;
    // "ST00012|Name=A|Sum=100" has the bar at index 7 and is split from index 8 on into Name and
    // Sum. The separator is read from the text and not assumed.
    for (const QString &pair : text.mid(8).split(text.at(7))) {
        // The first equals sign divides name from value, so a value may contain further ones. A
        // name that comes twice keeps its last value.
        const qsizetype eq = pair.indexOf(u'=');
        fieldsRead.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return fieldsRead;
}

// The dark squares of an SVG the program wrote ("M x yhWv1h-Wz" each), as
// a picture of `pixels` a module; empty when the picture holds anything else.
QImage SvgModules(const QByteArray &svg, int pixels, int *count)
{
    // The \1 asks for a square picture. Its side is in modules, the quiet zone included, and
    // becomes *count once the path has been found as well.
    const QRegularExpression viewBox(u"viewBox=\"0 0 (\\d+) \\1\""_s);
    const QRegularExpressionMatch box = viewBox.match(QString::fromUtf8(svg));
    const QRegularExpressionMatch path =
        QRegularExpression(u"<path fill=\"#000\" d=\"([^\"]*)\"/>"_s).match(QString::fromUtf8(svg));
    if (!box.hasMatch() || !path.hasMatch())
        return {};
    *count = box.captured(1).toInt();
    QImage picture(*count * pixels, *count * pixels, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter painter(&picture);
    // One black run: "M4 4h7v1h-7z" is seven modules wide and one high, starting at column 4 of
    // row 4. The \3 requires the way back to be as long as the way out, so that the shape is a
    // true rectangle.
    const QRegularExpression square(u"M(\\d+) (\\d+)h(\\d+)v1h-\\3z"_s);
    qsizetype at = 0;
    const QString d = path.captured(1);
    while (at < d.size()) {
        // Anchored, the match must begin exactly where the last one ended. Anything between the
        // rectangles or after them, a curve or a fraction for instance, ends in a null picture
        // instead of being passed over.
        const QRegularExpressionMatch m = square.match(d, at, QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return {};
        // Scaled to pixels: the run above at 8 pixels a module fills 56 by 8 pixels from 32, 32.
        painter.fillRect(m.captured(1).toInt() * pixels, m.captured(2).toInt() * pixels,
                         m.captured(3).toInt() * pixels, pixels, Qt::black);
        at = m.capturedEnd();
    }
    return picture;
}

} // namespace

void TestRenderTool::qrOnly_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("version");
    // A purpose of 210 Cyrillic letters, the standard's longest; the
    // second payment's payer has a letter Windows-1251 lacks.
    PaymentValues single = QrPaymentNamed("the README sample").values;
    // 210 letters first; the loop below turns every eighth of them, from index 7 to 207, into a
    // space. The length stays 210 and the text neither starts nor ends with a space.
    single[fields::PaymentName] = QString(210, u'ж');
    for (qsizetype i = 7; i < 210; i += 8)
        single[fields::PaymentName][i] = u' ';
    // A single foreign letter moves the whole payload to UTF-8, where a Cyrillic letter takes two
    // bytes, so almost the same payment needs version 24 in place of 19.
    PaymentValues wide = single;
    wide[fields::Payer] = u"Әлиев Нұрлан Иванович"_s;
    for (const char *suffix : {"png", "svg"}) {
        QTest::addRow("Windows-1251, %s", suffix)
            << AsList(single) << u"code."_s + QLatin1String(suffix) << u"ST00011"_s << 19;
        QTest::addRow("UTF-8, %s", suffix)
            << AsList(wide) << u"code."_s + QLatin1String(suffix) << u"ST00012"_s << 24;
    }
}

// The code alone, for a payer who pays from a phone: both decoders read
// the same fields in either code page, its modules whole pixels or exact
// squares, its version what --qr-text says.
void TestRenderTool::qrOnly()
{
    QFETCH(QStringList, values);
    QFETCH(QString, output);
    QFETCH(QString, header);
    QFETCH(int, version);
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
    // Asks for the code's description first, so that the picture is measured against the version
    // the program itself names.
    const ProcessRun text = RenderTool({u"--values"_s, u"values.txt"_s, u"--qr-text"_s}, dir.path());
    QCOMPARE(text.exitCode, 0);
    // The second line of the output; the comma after the number keeps version 1 from passing for
    // 19.
    QVERIFY2(text.out.section(u'\n', 1, 1).startsWith(u"version %1,"_s.arg(version)), qPrintable(text.out));
    const ProcessRun r = RenderTool({u"--values"_s, u"values.txt"_s, u"--qr-only"_s, output}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.err, QString());

    QFile file(dir.filePath(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The side of a module in the PNG, in pixels. The SVG is painted at the same scale, so that
    // the checks after the branches hold for both.
    constexpr int Pixels = 8;
    int count = 0;
    QImage picture;
    if (output.endsWith(u".svg"_s)) {
        picture = SvgModules(written, Pixels, &count);
        QVERIFY2(!picture.isNull(), written.left(400).constData());
        // As large as on the form: whole steps of 1/300 inch a module.
        const QRegularExpressionMatch mm =
            QRegularExpression(u"width=\"([0-9.]+)mm\" height=\"\\1mm\""_s).match(QString::fromUtf8(written));
        QVERIFY(mm.hasMatch());
        // How many steps of 1/300 inch a module takes. With 101 modules three steps make 101 × 3 ×
        // 0.0847 = 25.7 mm; four would make 34.2 mm and break the limit below.
        const double steps = mm.captured(1).toDouble() / count / (25.4 / 300);
        // The width is written with a limited number of decimals, so a difference under a
        // thousandth of a step is rounded away before the number has to be whole.
        QCOMPARE(std::round(steps * 1000) / 1000, std::round(steps));
        QVERIFY(mm.captured(1).toDouble() <= 34);
    } else {
        picture = QImage::fromData(written, "PNG");
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.width() % Pixels, 0);
        count = picture.width() / Pixels;
        QCOMPARE(picture.height(), picture.width());
        // Whole pixels: every pixel black or white, each module one colour.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int g = qGray(picture.pixel(x, y));
                QVERIFY(g == 0 || g == 255);
                // Compares with the top left pixel of the same module: the integer division takes
                // x = 21 to 16.
                QCOMPARE(g, qGray(picture.pixel(x / Pixels * Pixels, y / Pixels * Pixels)));
            }
        // The quiet zone, four modules, is white.
        for (int i = 0; i < picture.width(); ++i)
            QCOMPARE(qGray(picture.pixel(i, 4 * Pixels - 1)), 255);
    }
    // Also settles the scale of the PNG, since count was its width divided by 8: version 19 needs
    // 17 + 76 + 8 = 101 modules and so a picture 808 pixels wide.
    QCOMPARE(count, 17 + 4 * version + 8);

    for (const auto &[name, read] :
         {std::pair{"zbar", &ReadWithZbar}, std::pair{"zxing-cpp", &ReadWithZxing}}) {
        const QList<DecodedQr> codes = read(picture);
        // Exactly one code: the picture holds the symbol once, unlike the form with its two
        // halves.
        QVERIFY2(codes.size() == 1, name);
        QCOMPARE(QString::fromLatin1(codes[0].bytes.left(7)), header);
        // The symbol's width, the quiet zone left out, in modules.
        QCOMPARE(qRound(codes[0].width() / Pixels), 17 + 4 * version);
        const QMap<QString, QString> app = AppFields(codes[0].bytes);
        QCOMPARE(app.value(u"Purpose"_s), values[fields::PaymentName]);
        QCOMPARE(app.value(u"Name"_s), values[fields::Recipient]);
        // The payer is one row on the form but is split in the payload; the surname is the text
        // before the first space.
        QCOMPARE(app.value(u"LastName"_s), values[fields::Payer].section(u' ', 0, 0));
        QCOMPARE(app.value(u"PayerAddress"_s), values[fields::PayerAddress]);
        // The sum is in kopecks, without a separator: 1234 roubles 50 kopecks.
        QCOMPARE(app.value(u"Sum"_s), u"123450"_s);
    }
    // The output is complete under its own name, with no temporary neighbour left.
    QVERIFY(!QFileInfo::exists(dir.filePath(output + u".tmp"_s)));
}

void TestRenderTool::fontThatCannotPrint_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Standard Symbols PS") << u"Standard Symbols PS"_s << true;
    QTest::newRow("D050000L") << u"D050000L"_s << true;
    QTest::newRow("DejaVu Sans") << u"DejaVu Sans"_s << false;
    QTest::newRow("Arial") << u"Arial"_s << false;
}

// A font whose Cyrillic would print blank, or its digits as dingbats, is
// refused with the reason, and nothing is written.
void TestRenderTool::fontThatCannotPrint()
{
    QFETCH(QString, font);
    QFETCH(bool, refused);
    // Only the refused rows need the very font they name, and fc-list prints nothing for a family
    // it does not know. The other two rows run without this question.
    if (refused && RunProcess(u"fc-list"_s, {u":family="_s + font}).out.isEmpty())
        QSKIP("the symbol fonts of fonts-urw-base35 are not installed");
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(Values));
    const ProcessRun r =
        RenderTool({u"--values"_s, u"values.txt"_s, u"--font"_s, font, u"out.pdf"_s}, dir.path());
    if (refused) {
        QCOMPARE(r.exitCode, 1);
        // The full text is compared, so the refusal is all that the run prints.
        QCOMPARE(
            r.err,
            u"pd4sb-render: --font %1: шрифт не может напечатать бланк: в нём нет кириллицы или цифр\n"_s.arg(
                font));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"out.pdf"_s)));
    } else {
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
}

// A bank's name too long to print legibly in its room: --check
// says so in its own line, and the exit status stays what the checks make it.
void TestRenderTool::checkTellsIllegible()
{
    QTemporaryDir dir;
    PaymentValues values = QrPaymentNamed("the README sample").values;
    Write(dir.filePath(u"short.txt"_s), ValuesFile(AsList(values)));
    // The baseline: the same payment with its own bank name. Whatever status its check ends with,
    // the long name must not change it.
    const ProcessRun plain = RenderTool({u"--values"_s, u"short.txt"_s, u"--check"_s}, dir.path());
    values[fields::BankName] = u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула, Межрайонная "
                               u"инспекция ФНС России № 12"_s;
    Write(dir.filePath(u"long.txt"_s), ValuesFile(AsList(values)));
    const ProcessRun r = RenderTool({u"--values"_s, u"long.txt"_s, u"--check"_s}, dir.path());
    QCOMPARE(r.exitCode, plain.exitCode);
    // Multiline, because the line may stand among other problems and ^ and $ have to match at its
    // own ends.
    const QRegularExpressionMatch m =
        QRegularExpression(u"^6\tНаименование банка получателя платежа\tна бланке не поместится разборчиво: "
                           u"99 знаков, помещается около (\\d+)$"_s,
                           QRegularExpression::MultilineOption)
            .match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    // The number that fits is an estimate, so it is only required to be smaller than the length of
    // the value.
    QVERIFY(m.captured(1).toInt() < 99);
    QVERIFY(!plain.out.contains(u"разборчиво"_s));
}

// The check with the code on names a value the code will carry cut; without
// it, the same payment has no problem.
void TestRenderTool::checkWithQrCode()
{
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(AsList(QrPaymentNamed("the single tax payment").values)));
    const ProcessRun with = RenderTool({u"--values"_s, u"values.txt"_s, u"--check"_s, u"--qr"_s}, dir.path());
    // Shortening a value for the code counts as a problem like any other, hence status 3.
    QCOMPARE(with.exitCode, 3);
    QCOMPARE(with.out, u"6\tНаименование банка получателя платежа\tв QR-коде будет сокращено до 45 знаков\n"_s);
    // On the form itself the bank's name prints legibly.
    const ProcessRun without = RenderTool({u"--values"_s, u"values.txt"_s, u"--check"_s}, dir.path());
    QCOMPARE(without.exitCode, 0);
    QCOMPARE(without.out, QString());
}

namespace {

// The tool with its own data folder, where an import keeps the directory.
QProcessEnvironment WithDataFolder(const QString &dir)
{
    // Copies the environment and moves the data folder into the test's own, so an import neither
    // replaces nor reads the directory of the person who runs the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, dir + u"/data"_s);
    return env;
}

// A file that cannot be opened gives no bytes, the same as an empty one; callers that must tell
// the two apart check elsewhere.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The whole confirmation for the fixture: the day its directory is for and its number of records.
// It is printed on standard output by an import alone, and on standard error when a check follows
// on the same command line.
const QString Imported = u"Загружен справочник БИК на 01.03.2024, записей: 8.\n"_s;

} // namespace

// The bytes column holds the file's content, or one of three words that the test acts on: "zip"
// packs the fixture, "zip:cut" keeps the first half of the archive, and "none" writes no file.
void TestRenderTool::bikDirectoryImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // written into file; "zip" packs the fixture there
    QTest::addColumn<QString>("refusal"); // empty: taken

    const QByteArray xml = Bytes(u":/bik/20240301_ED807_full.xml"_s);
    QTest::newRow("the zip as published") << u"20240301_ED807_full.xml.zip"_s << QByteArray("zip") << QString();
    QTest::newRow("its XML") << u"d.xml"_s << xml << QString();
    QTest::newRow("zip cut short") << u"cut.zip"_s << QByteArray("zip:cut") << u"архив zip оборван или испорчен"_s;
    QTest::newRow("another XML") << u"ed101.xml"_s
                                 << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                               "<ED101 xmlns=\"urn:cbr-ru:ed:v2.0\"/>")
                                 << u"это не справочник БИК (ED807), а XML «ED101»"_s;
    // Decoding and encoding again changes the bytes but not the declaration inside, so the file
    // says Windows-1251 and is UTF-8.
    QTest::newRow("UTF-8 labelled Windows-1251")
        << u"utf8.xml"_s << QString(QStringDecoder("windows-1251").decode(xml)).toUtf8()
        << u"файл в кодировке UTF-8, а справочник БИК публикуется в Windows-1251"_s;
    QTest::newRow("empty") << u"empty.xml"_s << QByteArray() << u"файл пуст"_s;
    QTest::newRow("missing") << u"none.zip"_s << QByteArray("none") << u"файла нет"_s;
}

// An import says what it took; a refusal says why, with status 1, and the
// directory in use stays as it was.
void TestRenderTool::bikDirectoryImport()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QProcessEnvironment env = WithDataFolder(dir.path());
    const QString stored = dir.filePath(u"data/pd4sb/bik-directory.xml"_s);
    // A good directory goes in first, so that a refusal has something to leave in place and its
    // message something to name.
    const QString first = WriteBikFixture(dir.path());
    const ProcessRun taken = RenderTool({u"--bik-directory"_s, first}, dir.path(), env);
    QVERIFY2(taken.exitCode == 0, qPrintable(taken.err));
    QCOMPARE(taken.out, Imported);
    const QByteArray before = Bytes(stored);
    // What is kept is the XML byte for byte.
    QCOMPARE(before, Bytes(first));

    if (bytes.startsWith("zip")) {
        const QString zip = ZipBikFixture(dir.path());
        // ZipBikFixture returns an empty name when it could not pack, and the rows that need an
        // archive are skipped.
        if (zip.isEmpty())
            QSKIP("the zip program is not installed");
        const QByteArray packed = Bytes(zip);
        Write(dir.filePath(file), bytes == "zip:cut" ? packed.left(packed.size() / 2) : packed);
    } else if (bytes != "none") {
        Write(dir.filePath(file), bytes);
    }
    const ProcessRun r = RenderTool({u"--bik-directory"_s, file}, dir.path(), env);
    if (refusal.isEmpty()) {
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, Imported);
        QCOMPARE(r.err, QString());
    } else {
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, u"pd4sb-render: %1: не принят: %2; остаётся справочник БИК на 01.03.2024, записей: 8\n"_s
                            .arg(file, refusal));
    }
    // Holds for both outcomes. A refused file leaves the stored directory alone, and an accepted
    // one is the same directory again; from the archive too it must be stored as plain XML, or the
    // bytes would differ.
    QCOMPARE(Bytes(stored), before);
}

void TestRenderTool::checkWithBikDirectory_data()
{
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Told on standard error and apart from the problems: a directory that is out of date does not
    // by itself change the status.
    const QString stale = u"pd4sb-render: справочник БИК на 01.03.2024 старше даты платежа больше чем на месяц; "
                          u"обновите его\n"_s;
    const QString removed = u"7\tБИК\tбанк исключён из справочника БИК с 15.02.2024\n"
                            u"8\tКорр. счет\tкорр. счёт закрыт с 15.02.2024\n"_s;
    const QStringList journal{u"--journal"_s, u"j.base"_s, u"--entries"_s, u"all"_s};
    QTest::newRow("a bank in good standing")
        << true << QStringList{u"--values"_s, u"good.txt"_s} << 0 << QString() << QString();
    // The day named in the directory already counts as removed, while the payment of the day
    // before, in the next row, still passes.
    QTest::newRow("the day the bank was removed")
        << true << QStringList{u"--values"_s, u"removed.txt"_s} << 3 << removed << QString();
    QTest::newRow("the day before")
        << true << QStringList{u"--values"_s, u"before.txt"_s} << 0 << QString() << QString();
    // The same payment as two rows above: with no directory there is nothing to find the removal
    // in, and the check passes.
    QTest::newRow("without a directory, as before")
        << false << QStringList{u"--values"_s, u"removed.txt"_s} << 0 << QString() << QString();
    // Each entry's own date; the stale directory said once for the batch.
    QTest::newRow("every journal entry")
        << true << journal << 3
        << u"entry 2\tСидоров\t"_s + removed.split(u'\n')[0] + u"\nentry 2\tСидоров\t"_s +
               removed.split(u'\n')[1] + u"\n"_s
        << stale;
    // The import takes effect before the check that follows it. Its confirmation goes to standard
    // error here, because standard output belongs to the problems.
    QTest::newRow("imported on the same command line")
        << false
        << QStringList{u"--bik-directory"_s, u"20240301_ED807_full.xml"_s, u"--values"_s, u"removed.txt"_s} << 3
        << removed << Imported;
}

// The bank's rows against the directory, each payment by its own date.
void TestRenderTool::checkWithBikDirectory()
{
    QFETCH(bool, imported);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QProcessEnvironment env = WithDataFolder(dir.path());
    // Written whether or not it is imported beforehand, since one row hands the file to the
    // program itself.
    const QString fixture = WriteBikFixture(dir.path());
    if (imported)
        QCOMPARE(RenderTool({u"--bik-directory"_s, fixture}, dir.path(), env).exitCode, 0);

    // The four payments are built from one another, so that neighbours differ in the bank or in
    // the date and the outcome can be put down to that.
    QStringList good = AsList(SamplePayment());
    good[fields::Payer] = u"Сидоров"_s;
    good[fields::Account] = u"03231643453970007300"_s; // a treasury account: no key against the BIK
    good[fields::BankName] = u"ПАО \"БАНК ЗАРЯ\""_s;
    good[fields::Bik] = u"044525101"_s;
    good[fields::CorrAccount] = u"30101810000000000201"_s;
    good[fields::Date] = u"10.02.2024"_s;
    QStringList removed = good;
    removed[fields::BankName] = u"АО \"ОКТАБАНК\""_s;
    removed[fields::Bik] = u"044525105"_s;
    removed[fields::CorrAccount] = u"30101810300000000105"_s;
    removed[fields::Date] = u"15.02.2024"_s;
    QStringList before = removed;
    before[fields::Date] = u"14.02.2024"_s;
    QStringList later = good;
    // A month after the directory's 01.03.2024 is 01.04.2024, so this is the first day on which
    // the directory counts as stale.
    later[fields::Date] = u"02.04.2024"_s;
    Write(dir.filePath(u"good.txt"_s), ValuesFile(good));
    Write(dir.filePath(u"removed.txt"_s), ValuesFile(removed));
    Write(dir.filePath(u"before.txt"_s), ValuesFile(before));
    // Entries 3 and 4 both fall after that day, which is what shows that the warning comes once
    // and not once an entry; entry 2 alone has problems.
    Write(dir.filePath(u"j.base"_s), JournalFile({good, removed, later, later}));

    const ProcessRun r = RenderTool(QStringList{u"--check"_s} + args, dir.path(), env);
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, status);
}

// A QCoreApplication is enough here: this process loads pictures and fills rectangles, and the
// text is drawn by the program it starts. The .moc file is included because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRenderTool)
#include "tst_render_tool.moc"

// --enp prints the single tax payment's recipient as a values file that the
// tool reads back: the payer's rows, the amount and the date left empty.
void TestRenderTool::enpDetails()
{
    QTemporaryDir dir;
    const ProcessRun r = RenderTool({u"--enp"_s}, dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // The expected output is the complete sample with the rows from the payer to the date emptied.
    QStringList expected = AsList(SampleEnpPayment());
    for (int row = fields::Payer; row < fields::Count; ++row)
        expected[row].clear();
    // Emptied rows still have their lines, so the text has the full number of rows and can be read
    // back as a values file.
    QCOMPARE(r.out, expected.join(u'\n') + u'\n');
    Write(dir.filePath(u"enp.txt"_s), r.out.toUtf8());
    // Feeds the printed details straight back to the program, which shows that the two formats
    // agree.
    const ProcessRun check = RenderTool({u"--check"_s, u"--values"_s, u"enp.txt"_s}, dir.path());
    // The bank's name among them prints legibly: nothing is told of it.
    QCOMPARE(check.out, u"15\tСтатус плательщика\tстатус плательщика ЕНП — 01 или 13 (физ. лицо — 13)\n"_s);
}
