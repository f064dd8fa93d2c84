// Long values against their boxes: drawn at every font and size, a value's
// ink stays between the ends of its underline and under what is printed
// above it, on the preview's picture and on the printed page, and the page
// still carries the whole value as text.
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "render/page.h"
#include "render/qpaintercanvas.h"
#include "tests/support/process.h"

using namespace Qt::StringLiterals;

namespace {

// A value's box in each half, in millimetres: its underline's ends, and from
// the bottom of what lies above it down to its cell's bottom, 0.4 mm under
// the line.
struct Box {
    double x1, x2;
    double top[2];
    double line[2];
};

Box BoxOf(int row)
{
    switch (row) {
    case fields::Recipient:
        return {50.5, 131.3, {8.5, 65.5}, {11.3, 75.3}};
    case fields::Account:
        return {50.5, 126, {19.56, 84.56}, {21.9, 88.4}};
    case fields::BankName:
        return {130.7, 175.5, {19.56, 84.56}, {21.9, 88.4}};
    case fields::PaymentName:
        return {50.5, 112, {27.8, 95.8}, {32.8, 102.8}};
    default: // the payer's address
        return {77, 175.5, {38.5, 109.5}, {44.2, 116.7}};
    }
}

constexpr int Dpi = 300;
// The smoothing of a glyph's edge, about two pixels.
constexpr double Edge = 0.15;

// Pixels that the value makes dark where the form without it is light,
// outside its boxes. (Two PDFs of the same text may shade its edges a little
// differently.)
QStringList Outside(const QImage &with, const QImage &without, const Box &box, double scale)
{
    QStringList out;
    for (int y = 0; y < with.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(with.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
            if (a[x] == b[x] || qGray(a[x]) > 128 || qGray(b[x]) < 224)
                continue;
            bool inside = false;
            for (int half = 0; half < 2; ++half)
                inside |= x >= (box.x1 - Edge) * scale && x <= (box.x2 + Edge) * scale
                          && y >= (box.top[half] - Edge) * scale && y <= (box.line[half] + 0.4 + Edge) * scale;
            if (!inside && out.size() < 5)
                out << u"(%1 mm, %2 mm)"_s.arg(x / scale, 0, 'f', 1).arg(y / scale, 0, 'f', 1);
        }
    }
    return out;
}

QImage Picture(const PaymentInput &input, double scale)
{
    QImage image(FormPictureSize(scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawFormPicture(image, input, scale);
    return image;
}

QByteArray Pdf(const PaymentInput &input)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Dpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        QPainterCanvas canvas(painter);
        DrawPrintedPage(canvas, input, Dpi, Dpi);
    }
    return buffer.data();
}

QString Squeezed(QString s) { return s.remove(QRegularExpression(u"\\s"_s)); }

} // namespace

class TestValueFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insideItsBox_data();
    void insideItsBox();
};

void TestValueFit::insideItsBox_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("size");
    const struct {
        const char *name;
        int row;
        const char *value;
    } values[] = {
        {"recipient", fields::Recipient,
         "Управление Федерального казначейства по г. Москве (ИФНС России № 27 по г. Москве)"},
        {"account", fields::Account, "03100643000000018500"},
        {"bank of the single tax payment", fields::BankName,
         "ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"},
        {"payment name", fields::PaymentName, "Единый налоговый платеж за 2025 год по налогу на имущество физлиц"},
        {"address", fields::PayerAddress,
         "г. Санкт-Петербург, Выборгский район, пр-т Энгельса, д. 154, корп. 3, кв. 218"},
        {"one long word", fields::PaymentName, "ЕдиныйНалоговыйПлатежЕдиныйНалоговыйПлатежЕдиныйНалоговыйПлатеж"},
    };
    const char *fonts[] = {"Liberation Sans", "DejaVu Serif", "Liberation Mono"};
    const char *sizes[] = {"8", "11", "14"};
    for (const auto &v : values)
        for (const char *font : fonts)
            for (const char *size : sizes)
                QTest::addRow("%s, %s %s", v.name, font, size)
                    << v.row << QString::fromUtf8(v.value) << QString::fromUtf8(font) << QString::fromUtf8(size);
}

void TestValueFit::insideItsBox()
{
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(QString, font);
    QFETCH(QString, size);
    PaymentInput input;
    input.fontName = font;
    input.sizeText = size;
    const PaymentInput empty = input;
    input.values[size_t(row)] = value;
    const Box box = BoxOf(row);

    const double scale = ScaleForDpi(Dpi);
    const QStringList outside = Outside(Picture(input, scale), Picture(empty, scale), box, scale);
    QVERIFY2(outside.isEmpty(), qPrintable(u"ink outside the box: "_s + outside.join(u", "_s)));

    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (pdftotext.isEmpty() || pdftoppm.isEmpty())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    QFile pdf(dir.filePath(u"form.pdf"_s));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write(Pdf(input));
    pdf.close();
    QFile emptyPdf(dir.filePath(u"empty.pdf"_s));
    QVERIFY(emptyPdf.open(QIODevice::WriteOnly));
    emptyPdf.write(Pdf(empty));
    emptyPdf.close();
    QVERIFY(Squeezed(RunProcess(pdftotext, {pdf.fileName(), u"-"_s}).out).contains(Squeezed(value)));

    // The page as a printer at its resolution sees it, as far as the form
    // reaches; the form starts 5 mm in.
    for (const QString &name : {u"form"_s, u"empty"_s})
        QCOMPARE(RunProcess(pdftoppm, {u"-r"_s, QString::number(Dpi), u"-gray"_s, u"-png"_s, u"-singlefile"_s,
                                       u"-W"_s, QString::number(FormPictureSize(scale * 1.05).width()), u"-H"_s,
                                       QString::number(FormPictureSize(scale * 1.05).height()),
                                       dir.filePath(name + u".pdf"_s), dir.filePath(name)})
                     .exitCode,
                 0);
    const QImage page = QImage(dir.filePath(u"form.png"_s)).convertToFormat(QImage::Format_RGB32);
    const QImage emptyPage = QImage(dir.filePath(u"empty.png"_s)).convertToFormat(QImage::Format_RGB32);
    Box onPage = box;
    onPage.x1 += 5;
    onPage.x2 += 5;
    for (int half = 0; half < 2; ++half) {
        onPage.top[half] += 5;
        onPage.line[half] += 5;
    }
    const QStringList outsideOnPage = Outside(page, emptyPage, onPage, scale);
    QVERIFY2(outsideOnPage.isEmpty(), qPrintable(u"ink outside the box on the page: "_s + outsideOnPage.join(u", "_s)));
}

QTEST_MAIN(TestValueFit)
#include "tst_value_fit.moc"
