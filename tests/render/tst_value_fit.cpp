// Long values against their boxes: drawn at every font and size, a value's
// ink stays between the ends of its underline and under what is printed
// above it, on the preview's picture and on the printed page, and the page
// still carries the whole value as text.
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "render/page.h"
#include "render/proc.h"
#include "render/qpaintercanvas.h"
#include "tests/support/process.h"

using namespace Qt::StringLiterals;

namespace {

// A value's box in each half, in millimetres: its underline's ends, and from
// the bottom of what lies above it (the logo, a caption, or the cell of the
// value on the line above) down to its cell's bottom, 0.4 mm under the line.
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
        return {50.5, 109.9, {19.56, 84.56}, {21.9, 88.4}};
    case fields::BankName:
        return {114.6, 175.5, {19.56, 84.56}, {21.9, 88.4}};
    case fields::PaymentName: // under the BIK's cell
        return {50.5, 112, {28.2, 96.2}, {32.8, 102.8}};
    case fields::TaxShortName:
        return {89.5, 133, {13.96, 77.96}, {16.9, 81.9}};
    case fields::Payer:
        return {79.5, 175.5, {35.46, 105.46}, {38.5, 109.5}};
    default: // the payer's address, under the payer's cell
        return {77, 175.5, {38.9, 109.9}, {44.2, 116.7}};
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
                          && y >= (box.top[half] - Edge) * scale
                          && y <= (box.line[half] + 0.4 + Edge) * scale;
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

// An A4 page at Dpi, whatever draw puts on it.
QByteArray PdfPage(const std::function<void(QPainter &)> &draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Dpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        draw(painter);
    }
    return buffer.data();
}

QByteArray Pdf(const PaymentInput &input)
{
    return PdfPage([&](QPainter &painter) {
        QPainterCanvas canvas(painter);
        DrawPrintedPage(canvas, input, Dpi, Dpi);
    });
}

QString Squeezed(QString s) { return s.remove(QRegularExpression(u"\\s"_s)); }

// A word as pdftotext -bbox reads it off the page, in millimetres of the form.
struct Word {
    QString text;
    QRectF box;
};

QList<Word> Words(const QString &pdftotext, const QByteArray &pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"page.pdf"_s));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    const QString html = RunProcess(pdftotext, {u"-bbox"_s, file.fileName(), u"-"_s}).out;
    static const QRegularExpression word(
        u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"_s);
    QList<Word> words;
    constexpr double mm = 25.4 / 72;
    for (const QRegularExpressionMatch &m : word.globalMatch(html)) {
        const QPointF from(m.captured(1).toDouble() * mm - 5, m.captured(2).toDouble() * mm - 5);
        const QPointF to(m.captured(3).toDouble() * mm - 5, m.captured(4).toDouble() * mm - 5);
        QString text = m.captured(5);
        text.replace(u"&amp;"_s, u"&"_s)
            .replace(u"&lt;"_s, u"<"_s)
            .replace(u"&gt;"_s, u">"_s)
            .replace(u"&quot;"_s, u"\""_s);
        words.append({text, QRectF(from, to)});
    }
    return words;
}

// The words of the filled form that the empty one lacks.
QList<Word> ValueWords(const QList<Word> &filled, const QList<Word> &empty)
{
    QList<Word> value;
    for (const Word &w : filled) {
        const bool printed = std::any_of(empty.begin(), empty.end(), [&](const Word &e) {
            return e.text == w.text && (e.box.topLeft() - w.box.topLeft()).manhattanLength() < 0.05;
        });
        if (!printed)
            value << w;
    }
    return value;
}

QFont Reference(const QString &family)
{
    QFont f(family);
    f.setPixelSize(1000);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A word's height in a PDF read by pdftotext, in points for a point of em:
// measured on a page of the same writer.
double HeightPerPoint(const QString &pdftotext, const QString &family)
{
    static QHash<QString, double> known;
    if (known.contains(family))
        return known.value(family);
    const QList<Word> words = Words(pdftotext, PdfPage([&](QPainter &painter) {
                                        QFont f(family);
                                        f.setPixelSize(Dpi); // an inch: 72 pt
                                        painter.setFont(f);
                                        painter.drawText(QPointF(Dpi, 2 * Dpi), u"Жж"_s);
                                    }));
    const double r = words.isEmpty() ? 0 : words.first().box.height() / (25.4 / 72) / 72;
    known.insert(family, r);
    return r;
}

// How a half of the page holds a value: the smallest em in points, the
// narrowest stretch, its lines, and whether every word is within x1..x2.
struct Held {
    double points = 1e9;
    double stretch = 1e9;
    int lines = 0;
    bool inside = true;
    QString outside; // the first word beyond the line's ends
};

Held HeldIn(const QList<Word> &words, const QString &family, double heightPerPoint, const Box &box)
{
    Held h;
    const QFontMetricsF fm(Reference(family));
    QList<double> baselines;
    for (const Word &w : words) {
        const double points = w.box.height() / (25.4 / 72) / heightPerPoint;
        h.points = std::min(h.points, points);
        const double natural = fm.horizontalAdvance(w.text) / 1000 * points * 25.4 / 72;
        h.stretch = std::min(h.stretch, w.box.width() / natural);
        // pdftotext takes a word's ends from the page's glyph widths, kept in
        // whole thousandths of an em: as much leeway as the ink test gives.
        if (w.box.left() < box.x1 - Edge || w.box.right() > box.x2 + Edge) {
            h.inside = false;
            h.outside =
                u"«%1» %2..%3 mm"_s.arg(w.text).arg(w.box.left(), 0, 'f', 2).arg(w.box.right(), 0, 'f', 2);
        }
        if (std::none_of(baselines.begin(), baselines.end(),
                         [&](double b) { return std::abs(b - w.box.bottom()) < 0.3; }))
            baselines << w.box.bottom();
    }
    h.lines = int(baselines.size());
    return h;
}

// Whether the value could be set legibly in the box of one half: on one
// line, or on two split at a space, at the smallest legible size, narrowed
// to 80 %, whole cells within the room, with a little to spare.
bool CouldBeLegible(const QString &value, const QString &family, const Box &box, int half)
{
    const QFontMetricsF fm(Reference(family));
    const double cellPerEm = (fm.ascent() + fm.descent()) / 1000;
    const double em = 6 * 25.4 / 72;
    const double room = box.line[half] + 0.4 - box.top[half] - 0.3;
    // A device's font may come a pixel larger than asked, and narrower.
    const double width = (box.x2 - box.x1) * 0.96 - 0.2;
    const auto fits = [&](const QString &t) { return fm.horizontalAdvance(t) / 1000 * em * 0.8 <= width; };
    if (em * cellPerEm <= room && fits(value))
        return true;
    if (2 * em * cellPerEm > room)
        return false;
    for (qsizetype i = value.indexOf(u' '); i >= 0; i = value.indexOf(u' ', i + 1))
        if (fits(value.left(i)) && fits(value.mid(i + 1)))
            return true;
    return false;
}

// Words of a long value, cut to `length` characters (at a word's end).
QString LongValue(int row, int length)
{
    const QString words =
        row == fields::PayerAddress
            ? u"630132, Новосибирская область, город Новосибирск, Железнодорожный район, улица Красноярская, "
              u"дом 35, корпус 2, подъезд 4, этаж 9, квартира 118, вход со двора, код домофона 118, "
              u"почтовый ящик на первом этаже у лифта, спросить консьержа Марью Петровну, "_s
            : u"Управление Федерального казначейства по Тульской области (Межрайонная инспекция Федеральной "
              u"налоговой службы России № 12 по Тульской области), отделение Тула Банка России, единый "
              u"налоговый платеж за 2025 год по налогу на имущество физических лиц и земельному налогу "_s;
    return words.left(length).trimmed();
}

} // namespace

class TestValueFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insideItsBox_data();
    void insideItsBox();
    void legibleOrTold_data();
    void legibleOrTold();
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
        {"payment name", fields::PaymentName,
         "Единый налоговый платеж за 2025 год по налогу на имущество физлиц"},
        {"address", fields::PayerAddress,
         "г. Санкт-Петербург, Выборгский район, пр-т Энгельса, д. 154, корп. 3, кв. 218"},
        {"one long word", fields::PaymentName,
         "ЕдиныйНалоговыйПлатежЕдиныйНалоговыйПлатежЕдиныйНалоговыйПлатеж"},
    };
    const char *fonts[] = {"Liberation Sans", "DejaVu Serif", "Liberation Mono"};
    const char *sizes[] = {"8", "11", "14"};
    for (const auto &v : values)
        for (const char *font : fonts)
            for (const char *size : sizes)
                QTest::addRow("%s, %s %s", v.name, font, size)
                    << v.row << QString::fromUtf8(v.value) << QString::fromUtf8(font)
                    << QString::fromUtf8(size);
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
    // The empty form at each font and size, drawn once for all its values.
    static QHash<QString, QImage> emptyPictures, emptyPages;
    const QString key = font + u'/' + size;
    if (!emptyPictures.contains(key))
        emptyPictures.insert(key, Picture(empty, scale));
    const QStringList outside = Outside(Picture(input, scale), emptyPictures.value(key), box, scale);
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
    QVERIFY(Squeezed(RunProcess(pdftotext, {pdf.fileName(), u"-"_s}).out).contains(Squeezed(value)));

    // The page as a printer at its resolution sees it, as far as the form
    // reaches; the form starts 5 mm in.
    const auto printed = [&](const QString &name) {
        if (RunProcess(pdftoppm, {u"-r"_s, QString::number(Dpi), u"-gray"_s, u"-png"_s, u"-singlefile"_s, u"-W"_s,
                                  QString::number(FormPictureSize(scale * 1.05).width()), u"-H"_s,
                                  QString::number(FormPictureSize(scale * 1.05).height()),
                                  dir.filePath(name + u".pdf"_s), dir.filePath(name)})
                .exitCode
            != 0)
            return QImage();
        return QImage(dir.filePath(name + u".png"_s)).convertToFormat(QImage::Format_RGB32);
    };
    if (!emptyPages.contains(key)) {
        QFile emptyPdf(dir.filePath(u"empty.pdf"_s));
        QVERIFY(emptyPdf.open(QIODevice::WriteOnly));
        emptyPdf.write(Pdf(empty));
        emptyPdf.close();
        const QImage emptyPage = printed(u"empty"_s);
        QVERIFY(!emptyPage.isNull());
        emptyPages.insert(key, emptyPage);
    }
    const QImage page = printed(u"form"_s);
    QVERIFY(!page.isNull());
    const QImage &emptyPage = emptyPages[key];
    Box onPage = box;
    onPage.x1 += 5;
    onPage.x2 += 5;
    for (int half = 0; half < 2; ++half) {
        onPage.top[half] += 5;
        onPage.line[half] += 5;
    }
    const QStringList outsideOnPage = Outside(page, emptyPage, onPage, scale);
    QVERIFY2(outsideOnPage.isEmpty(),
             qPrintable(u"ink outside the box on the page: "_s + outsideOnPage.join(u", "_s)));
}

void TestValueFit::legibleOrTold_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("size");
    // Arial and Times as the font configuration maps them, and DejaVu Sans.
    const char *fonts[] = {"Arial", "Times New Roman", "DejaVu Sans"};
    const struct {
        const char *name;
        int row;
    } rows[] = {
        {"recipient", fields::Recipient}, {"tax office", fields::TaxShortName},
        {"bank", fields::BankName},       {"purpose", fields::PaymentName},
        {"payer", fields::Payer},         {"address", fields::PayerAddress},
    };
    for (const auto &r : rows)
        for (const int length : {50, 60, 100, 160, 210})
            for (const char *font : fonts)
                for (const char *size : {"8", "11", "14"})
                    QTest::addRow("%s of %d, %s %s", r.name, length, font, size)
                        << r.row << LongValue(r.row, length) << QString::fromUtf8(font)
                        << QString::fromUtf8(size);
    // The single tax payment's bank, filled in by a button, at every size.
    for (const char *font : {"Arial", "Times New Roman"})
        for (int size = 8; size <= 14; ++size)
            QTest::addRow("single tax payment's bank, %s %d", font, size)
                << int(fields::BankName) << u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s
                << QString::fromUtf8(font) << QString::number(size);
}

// Every long value, read back from the printed page: in each half it is
// legible (glyphs of 6 pt or more, narrowed to no less than 80 %, one line
// or two) and within its line's ends, or the program says it is not;
// whatever could be legible is; nothing is drawn under 6 pt; nothing is lost.
void TestValueFit::legibleOrTold()
{
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(QString, font);
    QFETCH(QString, size);
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        QSKIP("poppler-utils are not installed");
    PaymentInput input;
    input.fontName = font;
    input.sizeText = size;
    input.logo = true;
    static QList<Word> empty = Words(pdftotext, Pdf(input));
    input.values[size_t(row)] = value;
    const QList<Word> words = ValueWords(Words(pdftotext, Pdf(input)), empty);

    const double perPoint = HeightPerPoint(pdftotext, font);
    QVERIFY(perPoint > 0.5);
    const Box box = BoxOf(row);
    bool legible = true;
    bool clearlyLegible = true;
    QString seen;
    for (int half = 0; half < 2; ++half) {
        QList<Word> inHalf;
        for (const Word &w : words)
            if ((w.box.top() < 65) == (half == 0))
                inHalf << w;
        QString read;
        for (const Word &w : inHalf)
            read += w.text;
        const Held h = HeldIn(inHalf, font, perPoint, box);
        // pdftotext drops letters it finds overlapping in text narrowed to
        // a fifth, which nobody reads either.
        if (h.stretch >= 0.5)
            QVERIFY2(read == Squeezed(value), qPrintable(read));
        seen += u"%1: %2 pt, %3 %, %4 line(s)%5; "_s.arg(half ? u"receipt"_s : u"notice"_s)
                    .arg(h.points, 0, 'f', 2)
                    .arg(h.stretch * 100, 0, 'f', 0)
                    .arg(h.lines)
                    .arg(h.inside ? QString() : u", outside: "_s + h.outside);
        QVERIFY2(h.inside, qPrintable(seen));
        QVERIFY2(h.points >= 6 - 0.05, qPrintable(u"under 6 pt: "_s + seen));
        const bool legibleHere = h.points >= 6 - 0.05 && h.stretch >= 0.8 - 0.02 && h.lines <= 2;
        if (CouldBeLegible(value, font, box, half))
            QVERIFY2(legibleHere, qPrintable(u"could be legible: "_s + seen));
        legible &= legibleHere;
        clearlyLegible &= h.points >= 6.3 && h.stretch >= 0.86 && h.lines <= 2;
    }
    const QList<IllegibleValue> told = IllegibleValues(input);
    const bool warned =
        std::any_of(told.begin(), told.end(), [&](const IllegibleValue &v) { return v.row == row; });
    QVERIFY2(warned || legible, qPrintable(u"illegible, untold: "_s + seen));
    // Told only where a half is at least near the limits, never of a value
    // printed well clear of them.
    QVERIFY2(!warned || !clearlyLegible, qPrintable(u"told, but legible: "_s + seen));
    if (warned) {
        const IllegibleValue &v =
            *std::find_if(told.begin(), told.end(), [&](const IllegibleValue &i) { return i.row == row; });
        QCOMPARE(v.characters, int(value.size()));
        QVERIFY(v.legibleCharacters < v.characters);
    }
}

QTEST_MAIN(TestValueFit)
#include "tst_value_fit.moc"
