// pd4sb-render: draws the payment form into a PDF (as printed) or a PNG (as
// previewed) without the window, from journal entries or a file of values.

#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cli/pages.h"
#include "cli/terminal.h"
#include "core/amount.h"
#include "core/atomicsave.h"
#include "core/bikdirectory.h"
#include "core/checks.h"
#include "core/entrylist.h"
#include "core/filesizelimit.h"
#include "core/formats.h"
#include "core/journalfile.h"
#include "core/qrpayload.h"
#include "core/recipientrules.h"
#include "core/runningmark.h"
#include "core/session.h"
#include "render/fontnotices.h"
#include "render/page.h"
#include "render/proc.h"
#include "render/qrcode.h"
#include "render/valuefit.h"

namespace {

// Each cap bounds --dpi for one output format, is chosen in ReadOptions and is quoted in the
// option's help. The PNG cap is lower because RenderPng holds the whole picture in memory at 4
// bytes a pixel, which at 1200 dpi is already about 231 million bytes.
constexpr int MaxDpi = 2400;
constexpr int MaxPngDpi = 1200; // 8504 x 6803 pixels already

// Thrown by the helpers and option checks for anything that ends the run, and caught only in main,
// which prints the message and returns 1. The message carries neither the program's name nor a
// line end, since PrintError adds both.
struct Failure {
    QString message;
};

// The result tells whether the text was written. Runs whose whole product is text on standard
// output (--help, --qr-text, --enp) turn a false into exit status 1.
bool Print(std::FILE *to, const QByteArray &utf8)
{
    return WriteText(to, std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool Print(std::FILE *to, const QString &text) { return Print(to, text.toUtf8()); }

// The message is filled in by a single arg() call, so a percent sign in a file name or a value is
// not taken for another marker.
void PrintError(const QString &message) { Print(stderr, QStringLiteral("pd4sb-render: %1\n").arg(message)); }

// Without a display there is nothing else to draw with; a platform asked for
// in the environment or on the command line wins.
void ChooseHeadlessPlatform(int argc, char **argv)
{
    // Qt reads this variable while the application object is being constructed, so main has to
    // call this before it creates QGuiApplication.
    if (!PlatformAskedFor(argc, argv) && !WindowSystemNamed())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt's start-up looks into the session's runtime folder (for a sandbox's
// marker) and, where there is none, as in a root shell or cron, says so on
// every run. The tool needs no such folder: its output is its own lines.
QtMessageHandler QtHandler = nullptr;

// Sees each Qt message once main has installed it. Everything but the one notice goes on to the
// handler that was in place before, which main keeps in QtHandler.
void DropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the start of the text is compared, because Qt goes on to name the folder it falls back
    // to, and that differs from user to user.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    QtHandler(type, context, message);
}

// Reads a whole file or throws a Failure that begins with its path, so the caller never gets part
// of a file.
QByteArray ReadFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Failure{QStringLiteral("%1: no such file").arg(path)};
    // A directory, a pipe or a device exists but is no regular file, so it is refused here with a
    // plain reason before any attempt to open it.
    if (!info.isFile())
        throw Failure{QStringLiteral("%1: not a file").arg(path)};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("%1: %2").arg(path, f.errorString())};
    QByteArray bytes = f.readAll();
    // readAll() returns whatever it got and has no way to report a failed read. Without this test
    // a file cut short by a read error would pass as one with fewer values.
    if (f.error() != QFileDevice::NoError)
        throw Failure{QStringLiteral("%1: %2").arg(path, f.errorString())};
    return bytes;
}

// Fills input.values from the file, one line a field, and leaves the font, size, logo and code
// settings in input as they were.
void ReadValues(const QString &path, PaymentInput &input)
{
    const QByteArray bytes = ReadFile(path);
    // Unlike QString::fromUtf8, which quietly puts replacement characters in place of bad bytes,
    // the decoder remembers that it met an error. It also drops a byte order mark at the start,
    // which would otherwise become part of the first value.
    QStringDecoder decode(QStringDecoder::Utf8);
    // The conversion happens when the result is turned into a QString, so hasError() has an answer
    // only after this line.
    const QString text = decode(bytes);
    if (decode.hasError())
        throw Failure{QStringLiteral("%1: not UTF-8 text").arg(path)};
    // The carriage returns go first, so that a blank line of a file with CRLF ends counts as empty
    // below. With 18 fields, a file of 18 values and a final line end splits into 19 strings, and
    // the last, empty one is then removed.
    QStringList lines = text.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // A final line end, or blank lines after the last value, add no value.
    while (lines.size() > fields::Count && lines.last().isEmpty())
        lines.removeLast();
    // What is still too long here has text after the last field. Dropping it silently could hide
    // values that have slipped down a row.
    if (lines.size() > fields::Count)
        throw Failure{QStringLiteral("%1: %2 lines, at most %3 values expected")
                          .arg(path)
                          .arg(lines.size())
                          .arg(fields::Count)};
    // Every field is assigned: a file of 5 lines fills fields 0 to 4 and sets the rest to empty
    // strings.
    for (size_t i = 0; i < fields::Count; ++i)
        input.values[i] = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString();
}

// The pages of the journal's entries named by list; a list that cannot be
// used ends the run with a message after `prefix`.
QList<Page> JournalPages(const QString &path, const QString &list, const QString &prefix,
                         const PaymentInput &options)
{
    // The window's own load: the same size limit, the same refusal of what
    // is not a file, the same messages. Only a missing file is an error here.
    if (!QFileInfo::exists(path))
        throw Failure{QStringLiteral("%1: no such file").arg(path)};
    // The table serves this call alone: it is loaded, counted, read for the named entries and then
    // freed with the pointer.
    auto table = std::make_unique<JournalTable>();
    const JournalLoadResult r = LoadJournal(path, *table);
    if (!r.ok)
        throw Failure{QStringLiteral("%1: %2").arg(path, r.errorString)};
    // The list is checked against the number of entries just loaded, so the journal must be read
    // first. An entry that is within the journal's capacity but beyond its last entry is found out
    // here.
    const EntryList entries = ParseEntryList(list, EntryCount(*table));
    if (!entries.error.isEmpty())
        throw Failure{QStringLiteral("%1: %2").arg(prefix, entries.error)};
    // Lines that could not be taken are only a warning on stderr; the run goes on and its exit
    // status does not change. It comes after the list is accepted, so a run that fails on its list
    // prints the one error.
    if (r.linesNotTaken > 0)
        PrintError(JournalLoadWarning(r, path));
    return EntryPages(*table, entries.entries, options);
}

// Builds the message for a form that could not be drawn because of its amount. It can promise that
// nothing was written because both renderers finish in memory before WriteAtomically is called.
QString MalformedAmount(const Page &page)
{
    // Both texts go in through one arg() call, which replaces the markers together, so an amount
    // that itself contains a marker such as %1 is shown as it was typed.
    const QString text = QStringLiteral("%1 (amount \"%2\"); nothing written")
                             .arg(AmountMessage, page.input.values[fields::Amount]);
    // Only pages taken from a journal have a name; the single page of a values file or an empty
    // form has none, and its message starts with the reason.
    return page.name.isEmpty() ? text : QStringLiteral("%1: %2").arg(page.name, text);
}

// Draws all the pages into memory and returns the finished bytes, so one bad page among many
// leaves no partial document behind.
QByteArray RenderPdf(const QList<Page> &pages, const PageOptions &options)
{
    const PdfOutcome outcome = DrawPdf(pages, options);
    if (!outcome.started)
        throw Failure{QStringLiteral("cannot start the PDF")};
    // A failed value of zero or more is the index of the page that could not be drawn, used to
    // name its entry; a negative one means that no page failed.
    if (outcome.failed >= 0)
        throw Failure{MalformedAmount(pages[outcome.failed])};
    return outcome.bytes;
}

// A module of the code alone in a PNG: sharp on a phone's screen and in a
// message.
constexpr int QrOnlyModulePixels = 8;

// Exit status when the picture was written without the QR code it was asked
// for, for want of a pixel a module.
constexpr int QrCodeLeftOut = 4;

// The picture as the preview draws it: the form alone, filling the picture.
QByteArray RenderPng(const Page &page, int dpi)
{
    const PaymentInput &input = page.input;
    const double s = ScaleForDpi(dpi);
    QImage image(FormPictureSize(s), QImage::Format_RGB32);
    // A QImage states its resolution in dots per metre, so the dpi is divided by the 0.0254 m of
    // an inch: 96 dpi gives 3779.5, rounded to 3780. This lets other programs place the picture at
    // its real size.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds uninitialised pixels, so whatever the form does not paint over would be
    // noise without this fill.
    image.fill(Qt::white);
    if (!DrawFormPicture(image, input, s))
        throw Failure{MalformedAmount(page)};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Failure{QStringLiteral("cannot encode the PNG")};
    return buffer.data();
}

// The lowest resolution at which a picture has a pixel for every module.
int QrMinimumDpi(const PaymentInput &input, int from)
{
    // WriteOutput passes the resolution that has just proved too low, so the answer is higher than
    // it. Each step is a fresh test at one dpi more, and the loop ends because the 34 mm square
    // gains pixels as the dpi grows: at 96 dpi it is 34 / 25.4 * 96, about 128 pixels wide.
    int dpi = from;
    while (QrCodeLacksPixels(input, ScaleForDpi(dpi)))
        ++dpi;
    return dpi;
}

// The payment QR code's text; a run that would draw no code fails, saying why.
QByteArray QrText(const std::array<QString, fields::Count> &values)
{
    // The tests run from the fields the payer can fill in to the limits of the code itself, and
    // the first to fail gives the reason. A payment with both an empty account and a bad amount is
    // told of the account first.
    const QString none = QStringLiteral("no payment QR code: ");
    if (const QStringList missing = MissingQrFields(values); !missing.isEmpty())
        throw Failure{none
                      + QStringLiteral("%1 empty (the recipient's name, account, bank, BIC and "
                                       "correspondent account must be filled)")
                            .arg(missing.join(QStringLiteral(", ")))};
    if (!QrAmountPayable(values[fields::Amount]))
        throw Failure{none
                      + QStringLiteral("the amount \"%1\" is not roubles and whole kopecks")
                            .arg(values[fields::Amount])};
    const std::optional<QByteArray> payload = PaymentQrPayload(values);
    if (!payload)
        throw Failure{none
                      + QStringLiteral("every punctuation mark is in the values; none is left "
                                       "to separate them")};
    // A module count of zero means that no code could be made of the text. By this point the text
    // itself exists, so its length is the reason given.
    if (QrCodeModules(*payload).count == 0)
        throw Failure{
            none + QStringLiteral("its text of %1 bytes is too long for a QR code").arg(payload->size())};
    return *payload;
}

// The code's version, modules, their size on the form and its code page.
QString QrDescription(const QByteArray &payload)
{
    const QrModules &code = QrCodeModules(payload);
    // The count includes the quiet zone on both sides, hence twice its width. With a zone of 4
    // modules, a count of 45 leaves a symbol of 37, which is version 5.
    const int symbol = code.count - 2 * QrQuietZone;
    // The second marker appears twice on purpose: arg() replaces every occurrence of the lowest
    // number left, so one call fills both sides of the square. The code page is read from the
    // header at the start of the payload and not worked out again.
    return QStringLiteral("version %1, %2 x %2 modules (%3 with the quiet zone), %4 mm a module on the form, "
                          "%5, %6 bytes")
        .arg(code.version)
        .arg(symbol)
        .arg(code.count)
        .arg(QrModuleMm(code.count), 0, 'f', 3)
        .arg(payload.startsWith("ST00011") ? QStringLiteral("Windows-1251 (ST00011)")
                                           : QStringLiteral("UTF-8 (ST00012)"))
        .arg(payload.size());
}

// The code alone, whole pixels a module.
QByteArray QrPng(const QrModules &code)
{
    // Fast transformation repeats pixels without blending them, so each module becomes a block of
    // exactly 8 x 8 pixels with hard edges; 45 modules give a picture of 360 x 360. Smooth scaling
    // would put grey edges between the modules.
    const QImage picture = code.picture
                               .scaled(code.count * QrOnlyModulePixels, code.count * QrOnlyModulePixels,
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               .convertToFormat(QImage::Format_Grayscale8);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        throw Failure{QStringLiteral("cannot encode the PNG")};
    return buffer.data();
}

// Callers pass only finished bytes, so a form or code that cannot be drawn has already ended the
// run before the output path is touched.
void WriteAtomically(const QString &path, const QByteArray &bytes)
{
    const FileOutcome r = SaveFile(path, bytes);
    if (!r.ok)
        throw Failure{QStringLiteral("%1: %2").arg(path, r.errorString)};
}

// Exit status when the check found a problem.
constexpr int ProblemsFound = 3;

// One line a problem, "<row>\t<label>\t<reason>", after "<page>\t<payer>\t"
// when a batch names its pages, so that a stale template is found by whom
// it is for; true when there was any.
bool ReportProblems(const Page &page, bool named, std::FILE *to, const BikDirectory *directory,
                    QString *staleNote)
{
    // The directory may be null, when none is installed. The page's qr setting goes along because
    // a value that the code would carry cut counts as a problem only when a code is asked for. The
    // staleNote is handed back for the caller to print, so that a batch does not repeat it on
    // every page.
    const QList<DetailProblem> problems =
        CheckPaymentWithBikDirectory(directory, page.input.values, DatePattern(), page.input.qr, staleNote);
    QString lines;
    for (const DetailProblem &p : problems) {
        if (named)
            lines += page.name + u'\t' + page.input.values[fields::Payer] + u'\t';
        // The row is both the number printed, counted from 0, and the index of the label, so it
        // has to be a valid field index.
        lines += QString::number(p.row) + u'\t' + fields::Text(fields::Labels[size_t(p.row)]) + u'\t'
                 + p.reason + u'\n';
    }
    Print(to, lines);
    return !problems.isEmpty();
}

// Values the form cannot print legibly, in the same lines: a warning, which
// leaves the exit status alone.
void ReportIllegible(const Page &page, bool named, std::FILE *to)
{
    // The lines have the same columns as those of ReportProblems, so a script can read both with
    // one parser. Nothing is returned, which is what keeps these findings out of the exit status.
    QString lines;
    for (const IllegibleValue &v : IllegibleValues(page.input)) {
        if (named)
            lines += page.name + u'\t' + page.input.values[fields::Payer] + u'\t';
        lines += QString::number(v.row) + u'\t' + fields::Text(fields::Labels[size_t(v.row)]) + u'\t'
                 + IllegibleReason(v) + u'\n';
    }
    Print(to, lines);
}

// What --help says before the options.
QString Description()
{
    // The lines are broken by hand to fit a terminal. No arg() is applied to this text, so the
    // percent sign near its end stands for itself. The limits, exit codes and rules told here are
    // kept by the code below, and a change there needs one here.
    return QStringLiteral("Draws the tax payment form \"ПД-4сб (налог)\" into OUTPUT.\n"
                          "\n"
                          "OUTPUT ending in .pdf: one A4 page per payment, each drawn as the print\n"
                          "command draws it, the form 5 mm from the page's corner, with the maker's\n"
                          "mark. OUTPUT ending in .png: one form alone as the preview shows it,\n"
                          "180 x 144 mm at the resolution given.\n"
                          "\n"
                          "The values come from entries of a journal file (Windows-1251, fields\n"
                          "joined by \"|\", the creation date first; entry 1 is the first line),\n"
                          "or from a UTF-8 text file with one value per line in field order\n"
                          "(18 lines; missing lines are empty values). With neither, the form is\n"
                          "drawn empty. --entries LIST names many entries, e.g. 1-10,15 or all:\n"
                          "their pages follow in the order given, in one PDF; on a terminal a\n"
                          "batch that takes longer than a second shows its progress.\n"
                          "\n"
                          "The file is written only when every form could be drawn: a malformed\n"
                          "amount, a missing file or entry, or a bad option leave no output and\n"
                          "end with a message naming the entry and a non-zero status.\n"
                          "\n"
                          "--check looks for likely typos in the payment details (INNs and\n"
                          "accounts against their check digits, the KPP, BIK, OKATO and KBK\n"
                          "formats, the status, amount and date) and prints one line for each,\n"
                          "\"ROW<tab>LABEL<tab>REASON\" with ROW counted from 0 in field order,\n"
                          "after \"entry N<tab>PAYER<tab>\" when --entries names the pages\n"
                          "(with --entries all, every entry of the journal that has one); the\n"
                          "status is 3 when it found any and 0 when none. Without OUTPUT nothing\n"
                          "is drawn; with OUTPUT the lines go to stderr and the form is drawn\n"
                          "as always. With a BIK directory imported (--bik-directory), the\n"
                          "bank's rows are checked against it too, by the payment's date: a BIK\n"
                          "it does not know, a bank excluded, under liquidation or without its\n"
                          "licence, a correspondent account not the BIK's or closed, a bank name\n"
                          "other than the directory's; a directory older than a payment by more\n"
                          "than a month is said once on stderr.\n"
                          "\n"
                          "--bik-directory FILE imports the Bank of Russia's BIK directory (the\n"
                          "zip as published, or its XML) for the program and this tool, and says\n"
                          "its day and number of entries; a file that is no directory is refused\n"
                          "with the reason, status 1, and the directory in use stays.\n"
                          "\n"
                          "The payment QR code (--qr) is drawn only when the recipient's name,\n"
                          "account, bank, BIC and correspondent account are filled and the amount\n"
                          "is a sum in roubles and whole kopecks (or empty); each value is cut to\n"
                          "the standard's maximum length. With the code and its quiet zone 34 mm\n"
                          "wide, a PNG whose resolution leaves less than a pixel a module is\n"
                          "written without the code, with a message and status 4. --qr-text\n"
                          "prints what the code holds instead of drawing, and fails, saying why,\n"
                          "when there is no code. With --check and --qr, a value the code will\n"
                          "carry cut is a problem too. The code's text is in Windows-1251\n"
                          "(ST00011) when every character has a place there, else in UTF-8\n"
                          "(ST00012). --qr-only writes the code alone into OUTPUT (.png or .svg).\n"
                          "\n"
                          "--check also names, in the same lines, each value the form cannot print\n"
                          "legibly (glyphs of at least 6 pt, narrowed to no less than 80 %, on one\n"
                          "line or two within the value's room); these lines leave the status alone.");
}

// The tool's options, in the order --help lists them.
struct Options {
    // ReadOptions registers these objects with the parser and later asks for their values through
    // the same objects, so an option's name is spelt only once. A new option must also be added to
    // the list given to addOptions, or it is refused as unknown.
    const QCommandLineOption journal{QStringLiteral("journal"),
                                     QStringLiteral("Journal file to take the values from."),
                                     QStringLiteral("FILE")};
    const QCommandLineOption entry{QStringLiteral("entry"),
                                   QStringLiteral("Entry of the journal, counted from 1."),
                                   QStringLiteral("N")};
    const QCommandLineOption entries{
        QStringLiteral("entries"),
        QStringLiteral("Entries of the journal, one page each: numbers and ranges joined by commas "
                       "(1-10,15; 10-1 runs backward), or all."),
        QStringLiteral("LIST")};
    const QCommandLineOption values{QStringLiteral("values"),
                                    QStringLiteral("UTF-8 file of the 18 values, one per line."),
                                    QStringLiteral("FILE")};
    // The default belongs to the option itself, so the parser returns Arial when none is given,
    // and ReadOptions need not ask whether the option was set. The size works the same way.
    const QCommandLineOption font{QStringLiteral("font"),
                                  QStringLiteral("Font of the values (default Arial)."),
                                  QStringLiteral("NAME"), QStringLiteral("Arial")};
    const QCommandLineOption size{QStringLiteral("size"),
                                  QStringLiteral("Size of the values, 1 to 99 (default 10)."),
                                  QStringLiteral("N"), QStringLiteral("10")};
    const QCommandLineOption noLogo{QStringLiteral("no-logo"), QStringLiteral("Leave out the bank's logo.")};
    // There is no default value here, because it depends on the kind of OUTPUT, which is known
    // only after parsing; ReadOptions picks 600 or 96.
    const QCommandLineOption dpi{QStringLiteral("dpi"),
                                 QStringLiteral("Resolution in dots per inch (default 600 for PDF, up to %1; "
                                                "96 for PNG, up to %2).")
                                     .arg(MaxDpi)
                                     .arg(MaxPngDpi),
                                 QStringLiteral("N")};
    const QCommandLineOption check{
        QStringLiteral("check"),
        QStringLiteral("Print the likely typos in the payment details; exit status 3 when there are any.")};
    const QCommandLineOption qr{QStringLiteral("qr"),
                                QStringLiteral("Draw the payment QR code in both halves.")};
    const QCommandLineOption enp{
        QStringLiteral("enp"),
        QStringLiteral("Print the single tax payment's current recipient details as a --values file "
                       "(the payer's rows, the amount and the date empty) and write nothing else.")};
    const QCommandLineOption bikDirectory{
        QStringLiteral("bik-directory"),
        QStringLiteral("Import the BIK directory (zip or XML) for the checks, then do the rest asked for."),
        QStringLiteral("FILE")};
    const QCommandLineOption qrText{
        QStringLiteral("qr-text"),
        QStringLiteral("Print the payment QR code's text (in UTF-8 here, whatever its code page) and, on a "
                       "second line, its version, size and code page, instead of writing OUTPUT.")};
    const QCommandLineOption qrOnly{
        QStringLiteral("qr-only"),
        QStringLiteral("Write the payment QR code alone into OUTPUT (.png: %1 pixels a module; .svg: "
                       "squares as large as on the form), its quiet zone included.")
            .arg(QrOnlyModulePixels)};
};

// What the command line asks for, its options checked against each other.
struct RunOptions {
    bool qrOnly = false;
    QString output; // empty with --check or --qr-text alone
    bool pdf = true;
    int dpi = 600;
    bool check = false;
    bool qrText = false;
    bool enp = false;
    // An absent optional means that the option was not given, which differs from one given with an
    // empty value. The checks that options exclude or need each other rest on this difference.
    std::optional<QString> bikDirectory;
    std::optional<QString> journal;
    std::optional<QString> entry; // a whole number in the journal's range
    std::optional<QString> entries;
    std::optional<QString> values;
    PaymentInput input; // the font, size, logo and code; the values come with the pages
};

// Turns the command line into a RunOptions or throws at the first mistake. Later code relies on
// what is checked here: a journal comes with exactly one of --entry and --entries, never with
// --values, and OUTPUT is empty only for runs that need no file.
RunOptions ReadOptions(QGuiApplication &app)
{
    const Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOptions({o.journal, o.entry, o.entries, o.values, o.font, o.size, o.noLogo, o.dpi, o.check,
                       o.qr, o.qrText, o.qrOnly, o.enp,
                       o.bikDirectory});
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("The file to write, ending in .pdf or .png "
                                                "(may be left out with --check)."));
    // Help and mistakes are written here rather than by Qt, which writes in
    // the system's 8-bit code page, or into a message box with no console.
    if (!parser.parse(QCoreApplication::arguments()))
        throw Failure{parser.errorText()};
    // Help is answered before the other checks, so it works without an OUTPUT. std::exit ends the
    // process from here without returning through Run and main, with status 1 if the text could
    // not be written.
    if (parser.isSet(help))
        std::exit(Print(stdout, parser.helpText()) ? 0 : 1);
    // Parses the same arguments once more. Mistakes and --help have been dealt with above, so Qt's
    // own handling of them, which prints and exits by itself, is not reached here.
    parser.process(app);
    // When an option is repeated, value() returns the last one given, so of two --dpi options the
    // second counts.
    const auto valueOf = [&parser](const QCommandLineOption &option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };

    RunOptions run;
    run.bikDirectory = valueOf(o.bikDirectory);
    run.enp = parser.isSet(o.enp);
    // The import is read before this return because it may go together with --enp; every other
    // option is left unread and unchecked.
    if (run.enp)
        return run;
    run.check = parser.isSet(o.check);
    run.qrText = parser.isSet(o.qrText);
    const QStringList outputs = parser.positionalArguments();
    if (run.qrText && !outputs.isEmpty())
        throw Failure{QStringLiteral("--qr-text writes no OUTPUT file")};
    // The import alone is a whole command.
    if (run.bikDirectory && outputs.isEmpty() && !run.check && !run.qrText && !parser.isSet(o.journal) &&
        !parser.isSet(o.values))
        return run;
    // A run that only imports has already returned, so an empty OUTPUT is accepted here only with
    // --check or --qr-text. Two file names are refused in every case.
    if (outputs.size() > 1 || (outputs.isEmpty() && !run.check && !run.qrText))
        throw Failure{QStringLiteral("give exactly one OUTPUT file (see --help)")};
    // value(0) gives an empty string for an empty list, so no test is needed for runs without an
    // OUTPUT. The suffix is lowered next, so that FORM.PDF is taken as form.pdf is.
    run.output = outputs.value(0);
    const QString suffix = QFileInfo(run.output).suffix().toLower();
    run.qrOnly = parser.isSet(o.qrOnly);
    if (run.qrOnly && (run.qrText || run.check))
        throw Failure{QStringLiteral("--qr-only excludes --qr-text and --check")};
    // This has to stand apart from the general test of the suffix below, since .svg is allowed for
    // the code alone but not for a form.
    if (run.qrOnly && suffix != u"png" && suffix != u"svg")
        throw Failure{QStringLiteral("%1: with --qr-only, OUTPUT must end in .png or .svg").arg(run.output)};
    // A run without OUTPUT counts as a PDF run, so its --dpi, though nothing will be drawn, is
    // held to the PDF's limit.
    run.pdf = run.output.isEmpty() || suffix == u"pdf";
    if (!run.qrOnly && !run.pdf && suffix != u"png")
        throw Failure{QStringLiteral("%1: OUTPUT must end in .pdf or .png").arg(run.output)};

    // The limit follows the format: --dpi 1500 is accepted for a .pdf and refused for a .png.
    const int maxDpi = run.pdf ? MaxDpi : MaxPngDpi;
    run.dpi = run.pdf ? 600 : 96;
    if (const std::optional<QString> dpi = valueOf(o.dpi)) {
        const auto n = WholeNumber(*dpi, 1, maxDpi);
        if (!n)
            throw Failure{QStringLiteral("--dpi %1: not a whole number from 1 to %2").arg(*dpi).arg(maxDpi)};
        run.dpi = *n;
    }

    run.input.fontName = parser.value(o.font);
    // Also applied to the default font, and to runs that only check or print text. Failing here
    // keeps a form with missing letters from being drawn at all.
    if (!CanPrintForm(run.input.fontName))
        throw Failure{
            QStringLiteral("--font %1: шрифт не может напечатать бланк: в нём нет кириллицы или цифр")
                .arg(run.input.fontName)};
    run.input.logo = !parser.isSet(o.noLogo);
    run.input.qr = parser.isSet(o.qr);
    const QString size = parser.value(o.size);
    // The size is kept as text, just as it was typed, so its length is limited as well as its
    // number: 010 is refused although it stands for 10.
    if (!WholeNumber(size, 1, 99) || size.size() > 2)
        throw Failure{QStringLiteral("--size %1: not a whole number from 1 to 99").arg(size)};
    run.input.sizeText = size;

    run.journal = valueOf(o.journal);
    run.entry = valueOf(o.entry);
    run.entries = valueOf(o.entries);
    run.values = valueOf(o.values);
    if (run.journal && run.values)
        throw Failure{QStringLiteral("--journal and --values exclude each other")};
    if (run.entry && run.entries)
        throw Failure{QStringLiteral("--entry and --entries exclude each other")};
    // True when only one side is present: a journal without any entries named, or entries without
    // a journal. Which side is there decides the message.
    if (run.journal.has_value() != (run.entry || run.entries))
        throw Failure{run.journal ? QStringLiteral("--journal needs --entry N or --entries LIST")
                                  : QStringLiteral("--entry and --entries need --journal FILE")};
    // A journal has its entries by now, so this refuses only a check of the empty form, where
    // there are no details to look at.
    if (run.check && !run.journal && !run.values)
        throw Failure{QStringLiteral("--check needs --journal and --entry or --entries, or --values")};
    // JournalPages reads this text as a list, in which 1-3 would name three entries; demanding a
    // whole number keeps --entry to a single page. The limit here is the journal's capacity, and
    // whether the entry exists is seen only when the file is loaded.
    if (run.entry && !WholeNumber(*run.entry, 1, JournalCapacity))
        throw Failure{QStringLiteral("--entry %1: not a whole number from 1 to %2")
                          .arg(*run.entry)
                          .arg(JournalCapacity)};
    return run;
}

// The named journal entries, one page each, or one page of the values file
// or of an empty form.
QList<Page> BuildPages(const RunOptions &run)
{
    // The journal can be read without a test because ReadOptions refuses entries without one. An
    // error in the entry is reported after the journal's path here, and after the --entries option
    // and its list below.
    if (run.entry)
        return JournalPages(*run.journal, *run.entry, *run.journal, run.input);
    if (run.entries)
        return JournalPages(*run.journal, *run.entries, QStringLiteral("--entries ") + *run.entries,
                            run.input);
    PaymentInput input = run.input;
    if (run.values)
        ReadValues(*run.values, input);
    // The empty name marks a page that comes from no journal, so messages about it leave out the
    // entry.
    return {Page{QString(), input}};
}

// Prints the code's text or the problems found and writes OUTPUT; returns
// the exit status.
int WriteOutput(const RunOptions &run, const QList<Page> &pages)
{
    if (run.qrText) {
        // The test is on the pages and not on the option, so an --entries list that names one
        // entry is accepted.
        if (pages.size() != 1)
            throw Failure{QStringLiteral("--qr-text prints the code of one payment")};
        const QByteArray payload = QrText(pages.first().input.values);
        return Print(stdout, QrPayloadText(payload) + u'\n' + QrDescription(payload) + u'\n') ? 0 : 1;
    }
    if (run.qrOnly) {
        if (pages.size() != 1)
            throw Failure{QStringLiteral("--qr-only writes the code of one payment")};
        const QByteArray payload = QrText(pages.first().input.values);
        const QrModules &code = QrCodeModules(payload);
        // The ending is compared without regard to case, as ReadOptions did, so CODE.SVG is not
        // written as a PNG. The SVG takes its module size in millimetres from the form, while the
        // PNG uses a fixed number of pixels.
        WriteAtomically(run.output, run.output.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)
                                        ? QrCodeSvg(code, QrModuleMm(code.count))
                                        : QrPng(code));
        return 0;
    }

    // The check never changes what is drawn: a page with problems is drawn as
    // any other.
    bool problems = false;
    if (run.check) {
        // Loaded once and shared by all the pages; the pointer is null when no directory is
        // installed, and the check then goes on without it. Run has done any import by now, so a
        // directory given on the same command line is the one used.
        const std::shared_ptr<const BikDirectory> directory = LoadInstalledBikDirectory();
        QString stale;
        for (const Page &page : pages) {
            QString note;
            std::FILE *to = run.output.isEmpty() ? stdout : stderr;
            // The |= operator always evaluates its right side, so every page is reported; with ||
            // the report would stop after the first page with a problem.
            problems |= ReportProblems(page, run.entries.has_value(), to, directory.get(), &note);
            ReportIllegible(page, run.entries.has_value(), to);
            // A later page's note replaces an earlier one, so at most one is printed however many
            // pages are older or newer than the directory.
            if (!note.isEmpty())
                stale = note;
        }
        // Once for the run, not by every page.
        if (!stale.isEmpty())
            PrintError(stale);
    }
    if (run.output.isEmpty())
        return problems ? ProblemsFound : 0;

    // Refused before anything is drawn, but after the check, so with --check the lines for all the
    // entries have already been printed.
    if (!run.pdf && pages.size() > 1)
        throw Failure{QStringLiteral("%1: a PNG holds one form, and %2 entries were named; "
                                     "write them to a PDF")
                          .arg(run.output)
                          .arg(pages.size())};
    const QByteArray bytes =
        run.pdf ? RenderPdf(pages, PageOptions{run.dpi}) : RenderPng(pages.first(), run.dpi);
    WriteAtomically(run.output, bytes);
    // Tested after the file is written, because a picture without its code is still a usable form.
    // The status 4 returned here takes the place of the 3 for problems found, whose lines are on
    // stderr by then.
    if (!run.pdf && QrCodeLacksPixels(pages.first().input, ScaleForDpi(run.dpi))) {
        PrintError(QStringLiteral("%1: no QR code drawn: at %2 dpi its 34 mm square has fewer pixels "
                                  "than the code has modules; give --dpi %3 or more")
                       .arg(run.output)
                       .arg(run.dpi)
                       .arg(QrMinimumDpi(pages.first().input, run.dpi)));
        return QrCodeLeftOut;
    }
    return problems ? ProblemsFound : 0;
}

// The values file a script starts a single tax payment from.
int PrintEnpDetails()
{
    // Each value ends with a line feed, the last one too, which ReadValues accepts as a final line
    // end, so the output can go straight back in through --values. Today's date decides which
    // details are given.
    QString lines;
    for (const QString &v : EnpDetails(QDate::currentDate()))
        lines += v + u'\n';
    return Print(stdout, lines) ? 0 : 1;
}

int Run(QGuiApplication &app)
{
    // All options are checked before the import, so a command with a mistake in it leaves the
    // installed directory untouched.
    const RunOptions run = ReadOptions(app);
    if (run.bikDirectory) {
        const BikDirectoryLoad load = InstallBikDirectory(*run.bikDirectory);
        if (!load.directory) {
            // The import has failed, so what is loaded now is the directory that was in use
            // before. It is read only to tell the user what stays in force; the run then ends with
            // status 1, even if other work was asked for.
            const std::shared_ptr<const BikDirectory> inUse = LoadInstalledBikDirectory();
            throw Failure{QStringLiteral("%1: не принят: %2; %3")
                              .arg(*run.bikDirectory, load.error,
                                   inUse ? QStringLiteral("остаётся %1").arg(DescribeBikDirectory(*inUse))
                                         : QStringLiteral("справочника БИК по-прежнему нет"))};
        }
        // An import with nothing else to do reports on standard output, as that is its result.
        // Beside other work the line goes to stderr, so that a script reading the lines of
        // --check, --qr-text or --enp does not find it among them.
        const bool alone = run.output.isEmpty() && !run.check && !run.qrText && !run.enp;
        // Whatever follows keeps standard output for itself.
        Print(alone ? stdout : stderr, QStringLiteral("Загружен %1.\n").arg(DescribeBikDirectory(*load.directory)));
        if (alone)
            return 0;
    }
    if (run.enp)
        return PrintEnpDetails();
    return WriteOutput(run, BuildPages(run));
}

} // namespace

// The order matters: the platform is chosen and the message handler installed before
// QGuiApplication exists, because its constructor reads the one and may set off the other. The
// date format is set before Run, which reads dates.
int main(int argc, char **argv)
{
    IgnoreFileSizeLimitSignal();
    MarkRunning();
    ChooseHeadlessPlatform(argc, argv);
    // Qt returns the handler that was in place before, and DropRuntimeFolderNotice needs it to
    // pass on every message it does not drop.
    QtHandler = qInstallMessageHandler(DropRuntimeFolderNotice);
    QGuiApplication app(argc, argv);
    QuietFontFallbackNotices();
    QGuiApplication::setApplicationName(QStringLiteral("pd4sb-render"));
    // Dates are read as the program writes them.
    ForceFormatSettings();
    try {
        return Run(app);
    } catch (const Failure &f) {
        // Every Failure ends with status 1, which keeps 3 for problems found by the check and 4
        // for a picture written without its code.
        PrintError(f.message);
        return 1;
    }
}
