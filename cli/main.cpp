// pd4sb-render: draws the payment form into a PDF (as printed) or a PNG (as
// previewed) without the window, from a journal entry or a file of values.

#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>

#include <cstdio>
#include <memory>
#include <optional>

#include "core/amount.h"
#include "core/atomicsave.h"
#include "core/journalfile.h"
#include "core/page.h"
#include "core/qrpayload.h"
#include "render/fontnotices.h"
#include "render/page.h"
#include "render/qpaintercanvas.h"

namespace {

constexpr int MaxDpi = 2400;
constexpr int MaxPngDpi = 1200; // 8504 x 6803 pixels already

struct Failure {
    QString message;
};

void PrintError(const QString &message)
{
    std::fprintf(stderr, "pd4sb-render: %s\n", qUtf8Printable(message));
}

// Without a display there is nothing else to draw with; a platform asked for
// in the environment or on the command line wins.
void ChooseHeadlessPlatform(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform" || a.startsWith("-platform=")
            || a.startsWith("--platform="))
            return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::optional<int> WholeNumber(const QString &text, int min, int max)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int n = text.toInt();
    if (n < min || n > max)
        return std::nullopt;
    return n;
}

QByteArray ReadFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Failure{QStringLiteral("%1: no such file").arg(path)};
    if (!info.isFile())
        throw Failure{QStringLiteral("%1: not a file").arg(path)};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("%1: %2").arg(path, f.errorString())};
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Failure{QStringLiteral("%1: %2").arg(path, f.errorString())};
    return bytes;
}

void ReadValues(const QString &path, PaymentInput &input)
{
    const QByteArray bytes = ReadFile(path);
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError())
        throw Failure{QStringLiteral("%1: not UTF-8 text").arg(path)};
    QStringList lines = text.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // A final line end, or blank lines after the last value, add no value.
    while (lines.size() > fields::Count && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > fields::Count)
        throw Failure{QStringLiteral("%1: %2 lines, at most %3 values expected")
                          .arg(path)
                          .arg(lines.size())
                          .arg(fields::Count)};
    for (size_t i = 0; i < fields::Count; ++i)
        input.values[i] = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString();
}

void ReadJournalEntry(const QString &path, int entry, PaymentInput &input)
{
    const QByteArray bytes = ReadFile(path);
    auto table = std::make_unique<JournalTable>();
    const JournalLoadResult r = ParseJournal(bytes, *table);
    const int count = EntryCount(*table);
    if (entry > count)
        throw Failure{
            QStringLiteral("%1: no entry %2, the journal holds %3").arg(path).arg(entry).arg(count)};
    if (r.linesNotTaken > 0)
        PrintError(JournalLoadWarning(r, path));
    const JournalEntry &e = (*table)[size_t(entry - 1)];
    for (size_t i = 0; i < fields::Count; ++i)
        input.values[i] = e.s[i + 1];
}

// The page as the print command draws it: 5 mm in from the page's corner,
// with the maker's mark.
QByteArray RenderPdf(const PaymentInput &input, int dpi, bool &ok)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(dpi);
    writer.setTitle(QString::fromLatin1(PrintJobTitle));
    writer.setCreator(QStringLiteral("pd4sb-render"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Failure{QStringLiteral("cannot start the PDF")};
    {
        QPainterCanvas canvas(painter);
        ok = DrawPrintedPage(canvas, input, dpi, dpi);
    }
    painter.end();
    return buffer.data();
}

// The picture as the preview draws it: the form alone, filling the picture.
QByteArray RenderPng(const PaymentInput &input, int dpi, bool &ok)
{
    const double s = ScaleForDpi(dpi);
    QImage image(FormPictureSize(s), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    ok = DrawFormPicture(image, input, s);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Failure{QStringLiteral("cannot encode the PNG")};
    return buffer.data();
}

void WriteAtomically(const QString &path, const QByteArray &bytes)
{
    const SaveOutcome r = SaveAtomically(path, bytes);
    if (!r.ok)
        throw Failure{QStringLiteral("%1: %2").arg(path, r.errorString)};
}

int Run(QGuiApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the tax payment form \"ПД-4сб (налог)\" into OUTPUT.\n"
                       "\n"
                       "OUTPUT ending in .pdf: one A4 page drawn as the print command draws it,\n"
                       "the form 5 mm from the page's corner, with the maker's mark.\n"
                       "OUTPUT ending in .png: the form alone as the preview shows it,\n"
                       "180 x 144 mm at the resolution given.\n"
                       "\n"
                       "The values come from entry N of a journal file (Windows-1251, fields\n"
                       "joined by \"|\", the creation date first; entry 1 is the first line),\n"
                       "or from a UTF-8 text file with one value per line in field order\n"
                       "(18 lines; missing lines are empty values). With neither, the form is\n"
                       "drawn empty. The file is written only when the whole form could be\n"
                       "drawn: a malformed amount, a missing file or entry, or a bad option\n"
                       "leave no output and end with a message and a non-zero status.\n"
                       "\n"
                       "The payment QR code (--qr) is drawn only when the recipient's name,\n"
                       "account, bank, BIC and correspondent account are filled and the amount\n"
                       "is a sum in roubles and whole kopecks (or empty). --qr-text prints what\n"
                       "the code holds instead of drawing, and fails when there is no code."));
    parser.addHelpOption();
    const QCommandLineOption journalOpt(QStringLiteral("journal"),
                                        QStringLiteral("Journal file to take the values from."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption entryOpt(QStringLiteral("entry"),
                                      QStringLiteral("Entry of the journal, counted from 1."),
                                      QStringLiteral("N"));
    const QCommandLineOption valuesOpt(QStringLiteral("values"),
                                       QStringLiteral("UTF-8 file of the 18 values, one per line."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption fontOpt(QStringLiteral("font"),
                                     QStringLiteral("Font of the values (default Arial)."),
                                     QStringLiteral("NAME"), QStringLiteral("Arial"));
    const QCommandLineOption sizeOpt(QStringLiteral("size"),
                                     QStringLiteral("Size of the values, 1 to 99 (default 10)."),
                                     QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption noLogoOpt(QStringLiteral("no-logo"),
                                       QStringLiteral("Leave out the bank's logo."));
    const QCommandLineOption dpiOpt(
        QStringLiteral("dpi"),
        QStringLiteral("Resolution in dots per inch (default 600 for PDF, up to %1; "
                       "96 for PNG, up to %2).")
            .arg(MaxDpi)
            .arg(MaxPngDpi),
        QStringLiteral("N"));
    const QCommandLineOption qrOpt(QStringLiteral("qr"),
                                   QStringLiteral("Draw the payment QR code in both halves."));
    const QCommandLineOption qrTextOpt(
        QStringLiteral("qr-text"),
        QStringLiteral("Print the payment QR code's text (UTF-8) instead of writing OUTPUT."));
    parser.addOptions(
        {journalOpt, entryOpt, valuesOpt, fontOpt, sizeOpt, noLogoOpt, dpiOpt, qrOpt, qrTextOpt});
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("The file to write, ending in .pdf or .png."));
    parser.process(app);

    const QStringList outputs = parser.positionalArguments();
    const bool qrText = parser.isSet(qrTextOpt);
    if (qrText && !outputs.isEmpty())
        throw Failure{QStringLiteral("--qr-text writes no OUTPUT file")};
    if (!qrText && outputs.size() != 1)
        throw Failure{QStringLiteral("give exactly one OUTPUT file (see --help)")};
    QString output;
    bool pdf = false;
    int dpi = 0;
    if (!qrText) {
        output = outputs.first();
        const QString suffix = QFileInfo(output).suffix().toLower();
        pdf = suffix == u"pdf";
        if (!pdf && suffix != u"png")
            throw Failure{QStringLiteral("%1: OUTPUT must end in .pdf or .png").arg(output)};
        const int maxDpi = pdf ? MaxDpi : MaxPngDpi;
        dpi = pdf ? 600 : 96;
        if (parser.isSet(dpiOpt)) {
            const auto n = WholeNumber(parser.value(dpiOpt), 1, maxDpi);
            if (!n)
                throw Failure{QStringLiteral("--dpi %1: not a whole number from 1 to %2")
                                  .arg(parser.value(dpiOpt))
                                  .arg(maxDpi)};
            dpi = *n;
        }
    }

    PaymentInput input;
    input.fontName = parser.value(fontOpt);
    input.logo = !parser.isSet(noLogoOpt);
    input.qr = parser.isSet(qrOpt);
    const QString size = parser.value(sizeOpt);
    if (!WholeNumber(size, 1, 99) || size.size() > 2)
        throw Failure{QStringLiteral("--size %1: not a whole number from 1 to 99").arg(size)};
    input.sizeText = size;

    if (parser.isSet(journalOpt) && parser.isSet(valuesOpt))
        throw Failure{QStringLiteral("--journal and --values exclude each other")};
    if (parser.isSet(journalOpt) != parser.isSet(entryOpt))
        throw Failure{QStringLiteral("--journal and --entry go together")};
    if (parser.isSet(journalOpt)) {
        const auto entry = WholeNumber(parser.value(entryOpt), 1, JournalCapacity);
        if (!entry)
            throw Failure{QStringLiteral("--entry %1: not a whole number from 1 to %2")
                              .arg(parser.value(entryOpt))
                              .arg(JournalCapacity)};
        ReadJournalEntry(parser.value(journalOpt), *entry, input);
    } else if (parser.isSet(valuesOpt)) {
        ReadValues(parser.value(valuesOpt), input);
    }

    if (qrText) {
        const std::optional<QByteArray> payload = PaymentQrPayload(input.values);
        if (!payload)
            throw Failure{QStringLiteral("no payment QR code: the recipient's name, account, bank, BIC "
                                         "and correspondent account must be filled and the amount "
                                         "in roubles and whole kopecks")};
        std::fwrite(payload->constData(), 1, size_t(payload->size()), stdout);
        std::fputc('\n', stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    bool ok = true;
    const QByteArray bytes = pdf ? RenderPdf(input, dpi, ok) : RenderPng(input, dpi, ok);
    if (!ok)
        throw Failure{QStringLiteral("%1 (amount \"%2\"); nothing written")
                          .arg(AmountMessage, input.values[fields::Amount])};
    WriteAtomically(output, bytes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ChooseHeadlessPlatform(argc, argv);
    QGuiApplication app(argc, argv);
    QuietFontFallbackNotices();
    QGuiApplication::setApplicationName(QStringLiteral("pd4sb-render"));
    try {
        return Run(app);
    } catch (const Failure &f) {
        PrintError(f.message);
        return 1;
    }
}
