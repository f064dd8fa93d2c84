// pd4sb-render run as a program: what it writes, and that a failure writes nothing.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "core/fields.h"
#include "tests/support/qrdecode.h"
#include "tests/support/qrpayments.h"

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RenderTool(const QStringList &args, const QString &cwd,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(QStringLiteral(PD4SB_RENDER_BIN), args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString PopplerText(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void Write(const QString &path, const QByteArray &bytes)
{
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
    u"771234567890"_s,
    u"12345678"_s,
    u"02"_s,
    u"4321,5"_s,
    u"01.02.2010"_s,
};

QByteArray ValuesFile(QStringList values) { return values.join(u'\n').toUtf8() + '\n'; }

QStringList AsList(const std::array<QString, fields::Count> &values)
{
    return {values.begin(), values.end()};
}

QStringList DirEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestRenderTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pdfCarriesValuesInBothHalves();
    void journalEntry();
    void pngSize_data();
    void pngSize();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void help();
    void scriptWithoutAFontIsQuiet();
    void qrCodeInPng_data();
    void qrCodeInPng();
    void qrCodeInPdf();
    void qrText_data();
    void qrText();
};

void TestRenderTool::pdfCarriesValuesInBothHalves()
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(Values));
    const Run r =
        RenderTool({u"--values"_s, u"values.txt"_s, u"--dpi"_s, u"300"_s, u"form.pdf"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QString pdf = dir.filePath(u"form.pdf"_s);
    const QString text = PopplerText(pdftotext, {u"-raw"_s, pdf, u"-"_s});
    for (const QString &v : {u"Ромашка"_s, u"773601001"_s, u"40101810800000010041"_s, u"Земельный налог"_s,
                             u"Иванов Иван Иванович"_s, u"4321"_s, u"01.02.2010"_s})
        QVERIFY2(text.count(v) == 2, qPrintable(v + u" in:\n"_s + text));
    // The status: in the box at the top and in both halves.
    QCOMPARE(text.split(QRegularExpression(u"\\s+"_s)).count(u"02"_s), 3);
    QCOMPARE(text.count(u"Tarvel"_s), 1);
    QVERIFY(text.contains(u"Извещение"_s));
    QVERIFY(text.contains(u"Квитанция"_s));
    QVERIFY(text.contains(u"наименоваине"_s));

    const QString info = PopplerText(pdfinfo, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Title:\\s+Tarvel: Quillo"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
}

void TestRenderTool::journalEntry()
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    QStringList second = Values;
    second[fields::Payer] = u"Петрова Анна Сергеевна"_s;
    QStringEncoder cp1251("windows-1251");
    const QByteArray lines = cp1251(u"01.01.2010|"_s + Values.join(u'|') + u"\r\n"_s + u"02.01.2010|"_s
                                    + second.join(u'|') + u"\r\n"_s);
    Write(dir.filePath(u"vrelok.base"_s), lines);
    const Run r =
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
    QTest::newRow("default 96 dpi") << QStringList{} << QSize(681, 545);
    QTest::newRow("150 dpi") << QStringList{u"--dpi"_s, u"150"_s} << QSize(1063, 851);
}

void TestRenderTool::pngSize()
{
    QFETCH(QStringList, dpi);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const Run r = RenderTool(dpi + QStringList{u"--no-logo"_s, u"empty.png"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage img(dir.filePath(u"empty.png"_s));
    QCOMPARE(img.size(), size);
    // The form fills the picture: the horizontal divider crosses it at 65 mm.
    const double s = size.width() > 1000 ? 150 / 25.4 : 96 / 25.4;
    const int divider = int(std::nearbyint(65 * s));
    QCOMPARE(img.pixel(img.width() / 4, divider), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(img.width() / 4, divider - 10), qRgb(255, 255, 255));
}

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
    row("missing values file", {u"--values"_s, u"nothing.txt"_s}, u"out.pdf"_s, u"nothing.txt"_s);
    row("values file is a directory", {u"--values"_s, u"sub"_s}, u"out.pdf"_s, u"sub"_s);
    row("too many lines", {u"--values"_s, u"long.txt"_s}, u"out.pdf"_s, u"long.txt"_s);
    row("values not UTF-8", {u"--values"_s, u"latin1.txt"_s}, u"out.pdf"_s, u"UTF-8"_s);
    row("missing journal", {u"--journal"_s, u"none.base"_s, u"--entry"_s, u"1"_s}, u"out.pdf"_s,
        u"none.base"_s);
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
    row("output in a missing directory", {}, u"no/such/dir/out.png"_s, u"out.png"_s);
    row("unknown option", {u"--colour"_s, u"red"_s}, u"out.pdf"_s, u"colour"_s);
    row("QR text and an output", {u"--values"_s, u"good.txt"_s, u"--qr-text"_s}, u"out.png"_s,
        u"--qr-text"_s);
}

void TestRenderTool::failuresWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString d = dir.path();
    QStringList bad = Values;
    bad[fields::Amount] = u"1.5"_s;
    Write(dir.filePath(u"bad.txt"_s), ValuesFile(bad));
    Write(dir.filePath(u"good.txt"_s), ValuesFile(Values));
    Write(dir.filePath(u"long.txt"_s), ValuesFile(Values + QStringList{u"extra"_s}));
    Write(dir.filePath(u"latin1.txt"_s), QByteArray("Caf\xe9\n"));
    Write(dir.filePath(u"j.base"_s), QByteArray("01.01.2010|a\r\n02.01.2010|b\r\n"));
    QVERIFY(QDir(d).mkdir(u"sub"_s));
    const QStringList before = DirEntries(d);

    const Run r = RenderTool(args + QStringList{output}, d);
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(DirEntries(d), before); // no output, no temporary file left

    // An earlier output stays as it was.
    if (!output.contains(u'/')) {
        Write(dir.filePath(output), QByteArray("earlier"));
        QVERIFY(RenderTool(args + QStringList{output}, d).exitCode > 0);
        QFile f(dir.filePath(output));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }
}

void TestRenderTool::help()
{
    QTemporaryDir dir;
    const Run r = RenderTool({u"--help"_s}, dir.path());
    QCOMPARE(r.exitCode, 0);
    for (const char *opt : {"--journal", "--entry", "--values", "--font", "--size", "--no-logo", "--dpi",
                            "--qr", "--qr-text", "OUTPUT"})
        QVERIFY2(r.out.contains(QLatin1String(opt)), opt);
    QVERIFY(DirEntries(dir.path()).isEmpty());
}

void TestRenderTool::scriptWithoutAFontIsQuiet()
{
    // Syriac, Thaana and N'Ko: no font here shapes them, and Qt says so for
    // every font it tries, at every drawing.
    QStringList values = Values;
    values[fields::Payer] = u"ܐܒܓ ހށ ߊߋ"_s;
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
    // Any warning at all would end the tool here, with the message already out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_FATAL_WARNINGS"_s);
    const Run r = RenderTool({u"--values"_s, u"values.txt"_s, u"form.png"_s}, dir.path(), env);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QVERIFY(!QImage(dir.filePath(u"form.png"_s)).isNull());
}

void TestRenderTool::qrCodeInPng_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("dpi");
    for (const int dpi : {96, 300})
        for (const QrPayment &p : QrPayments())
            QTest::addRow("%s, %d dpi", p.name, dpi) << AsList(p.values) << p.payload << dpi;
}

void TestRenderTool::qrCodeInPng()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, payload);
    QFETCH(int, dpi);
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
    const Run r = RenderTool(
        {u"--values"_s, u"values.txt"_s, u"--qr"_s, u"--dpi"_s, QString::number(dpi), u"form.png"_s},
        dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage picture(dir.filePath(u"form.png"_s));
    QVERIFY(!picture.isNull());
    const QString mismatch = payload.isEmpty()
                                 ? NoCodes(picture)
                                 : PaymentCodesMismatch(picture, {dpi / 25.4, QPointF(0, 0)}, payload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Without --qr the form is the one the program always drew.
    const Run plain = RenderTool(
        {u"--values"_s, u"values.txt"_s, u"--dpi"_s, QString::number(dpi), u"plain.png"_s}, dir.path());
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
    const QImage without(dir.filePath(u"plain.png"_s));
    QVERIFY2(NoCodes(without).isEmpty(), qPrintable(NoCodes(without)));
    QCOMPARE(without == picture, payload.isEmpty());
}

void TestRenderTool::qrCodeInPdf()
{
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (pdftoppm.isEmpty())
        QSKIP("poppler-utils are not installed");
    const QrPayment p = QrPayments().first();
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(AsList(p.values)));
    const Run r = RenderTool({u"--values"_s, u"values.txt"_s, u"--qr"_s, u"form.pdf"_s}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    PopplerText(pdftoppm, {u"-r"_s, u"300"_s, u"-gray"_s, u"-singlefile"_s, u"-png"_s,
                           dir.filePath(u"form.pdf"_s), dir.filePath(u"page"_s)});
    const QImage page(dir.filePath(u"page.png"_s));
    QVERIFY(!page.isNull());
    const QString mismatch = PaymentCodesMismatch(page, {300 / 25.4, std::nullopt}, p.payload);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestRenderTool::qrText_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("payload");
    for (const QrPayment &p : QrPayments())
        QTest::newRow(p.name) << AsList(p.values) << p.payload;
}

void TestRenderTool::qrText()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, payload);
    QTemporaryDir dir;
    Write(dir.filePath(u"values.txt"_s), ValuesFile(values));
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
        QCOMPARE(out, payload + '\n');
        QCOMPARE(err, QString());
    }
    QVERIFY(DirEntries(dir.path()) == QStringList{u"values.txt"_s});
}

QTEST_GUILESS_MAIN(TestRenderTool)
#include "tst_render_tool.moc"
