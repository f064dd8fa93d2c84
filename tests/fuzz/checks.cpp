/*
 * Runs arbitrary bytes through the journal, amount and drawing code and returns an empty string,
 * or a description of the first mismatch found. The journal check parses, writes, parses and
 * writes again, comparing the tables and then the bytes. The amount check compares SplitAmount
 * with a second implementation built on regular expressions, and the drawing check paints a form
 * while Qt's messages are collected. The journal tables and the message list pointer are static,
 * so calls must not overlap in different threads.
 */
#include "tests/fuzz/checks.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/inplacewrite.h"
#include "core/journalfile.h"
#include "render/fontnotices.h"
#include "render/proc.h"
#include "render/qpaintercanvas.h"

namespace {

// Makes input fit for a one-line report. The cut to 80 comes before the escaping, so the result
// can be longer, and the dots stand outside the quotes to show that they are not part of the
// input.
QString Shown(const QString &s)
{
    constexpr int Most = 80;
    QString out = s.left(Most);
    out.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return QStringLiteral("\"%1\"%2").arg(out, s.size() > Most ? QStringLiteral("...") : QString());
}

// The amount rules written out plainly, without looking at SplitAmount.
struct ReferenceSplit {
    bool ok = false;
    // Set only for an empty amount, which is accepted but has no parts.
    bool empty = false;
    QString roubles, kopecks;
};

// Either side of the comma may be missing: "007,5" gives 7 and 50, and "," gives 0 and 00. A
// point, a space or a third digit after the comma leaves ok false.
ReferenceSplit SplitByTheRules(const QString &amount)
{
    ReferenceSplit r;
    if (amount.isEmpty()) {
        r.ok = r.empty = true;
        return r;
    }
    // \A and \z: "$" would also match before a final line break.
    static const QRegularExpression shape(QStringLiteral("\\A([0-9]*)(?:,([0-9]{0,2}))?\\z"));
    const QRegularExpressionMatch m = shape.match(amount);
    if (!m.hasMatch())
        return r;
    r.ok = true;
    static const QRegularExpression leadingZeros(QStringLiteral("\\A0+"));
    static const QRegularExpression trailingZeros(QStringLiteral("0+\\z"));
    r.roubles = m.captured(1).remove(leadingZeros);
    if (r.roubles.isEmpty())
        r.roubles = QStringLiteral("0");
    // Trailing zeros go first and are then padded back, so "5" and "50" both end as 50, while "05"
    // keeps its leading zero.
    r.kopecks = m.captured(2).remove(trailingZeros);
    if (r.kopecks.isEmpty())
        r.kopecks = QStringLiteral("00");
    else if (r.kopecks.size() == 1)
        r.kopecks += u'0';
    return r;
}

// Collects every Qt message while it lives.
class MessageTrap {
public:
    // The list is set before the handler goes in, and the destructor undoes this in reverse, so
    // the handler has a list for as long as it is installed.
    MessageTrap()
    {
        s_messages = &m_messages;
        m_previous = qInstallMessageHandler(&MessageTrap::handle);
    }
    ~MessageTrap()
    {
        qInstallMessageHandler(m_previous);
        s_messages = nullptr;
    }
    // A copy would restore the handler and clear the shared pointer a second time.
    MessageTrap(const MessageTrap &) = delete;
    MessageTrap &operator=(const MessageTrap &) = delete;

    const QStringList &messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // The programs keep the fallback notice off the console: it is
        // about the fonts installed here.
        if (type != QtDebugMsg && type != QtInfoMsg && !IsFontFallbackNotice(text) && s_messages)
            s_messages->append(text);
    }
    // Qt takes a plain function as handler, so the list is reached through a static. Only one trap
    // may live at a time: the end of a nested one would leave the outer trap collecting nothing.
    static inline QStringList *s_messages = nullptr;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

QString CheckJournal(QByteArrayView input)
{
    // As the program reads a file: what an unfinished write left, and any NUL byte, goes first.
    const QByteArray bytes = BytesBeforeUnfinishedWrite(input.toByteArray());
    // Kept from one input to the next, as the program's table is from one
    // load to the next: what an earlier input left must not show through.
    static const auto first = std::make_unique<JournalTable>();
    static const auto second = std::make_unique<JournalTable>();
    const JournalLoadResult r = ParseJournal(bytes, *first);
    const int count = EntryCount(*first);
    if (!r.ok || r.entriesLoaded != count)
        return QStringLiteral("load says %1 entries, the table holds %2").arg(r.entriesLoaded).arg(count);
    // The two reasons for leaving a line out must add up to the total. A first line number and a
    // warning must be there exactly when some line was left out.
    if (r.linesNotTaken != r.linesPastCapacity + r.linesTooManyFields
        || (r.linesNotTaken > 0) != (r.firstLineNotTaken > 0)
        || JournalLoadWarning(r).isEmpty() != (r.linesNotTaken == 0))
        return QStringLiteral("lines not taken do not add up");
    for (int slot = count; slot < JournalCapacity; ++slot)
        if (!IsFree((*first)[std::size_t(slot)]))
            return QStringLiteral("slot %1 used after the first free one").arg(slot);

    // The round trip starts from the parsed table, not from the input, because the input may hold
    // lines that were not taken. What the program itself wrote must be read back in full.
    const QByteArray written = SerializeJournal(*first);
    const JournalLoadResult again = ParseJournal(written, *second);
    if (again.linesNotTaken != 0 || EntryCount(*second) != count)
        return QStringLiteral("%1 entries written, %2 read back (%3 lines not taken)")
            .arg(count)
            .arg(EntryCount(*second))
            .arg(again.linesNotTaken);
    for (int slot = 0; slot < count; ++slot) {
        for (int i = 0; i < JournalEntryStrings; ++i) {
            const QString &expected = (*first)[std::size_t(slot)].s[std::size_t(i)];
            const QString &got = (*second)[std::size_t(slot)].s[std::size_t(i)];
            if (got != expected)
                return QStringLiteral("entry %1, string %2: %3 came back as %4")
                    .arg(slot)
                    .arg(i)
                    .arg(Shown(expected), Shown(got));
        }
    }
    if (SerializeJournal(*second) != written)
        return QStringLiteral("the second write differs from the first");
    return {};
}

QString CheckAmount(QByteArrayView input)
{
    // Malformed UTF-8 becomes replacement characters, so any bytes make a usable string.
    const QString amount = QString::fromUtf8(input);
    const AmountCheck got = SplitAmount(amount);
    const ReferenceSplit want = SplitByTheRules(amount);
    if (got.ok != want.ok)
        return QStringLiteral("amount %1 %2").arg(Shown(amount), got.ok ? u"accepted" : u"refused");
    if (!got.ok)
        return {};
    // Parts must be missing exactly when the amount is empty, so equal flags mean a mismatch.
    if (got.parts.has_value() == want.empty)
        return QStringLiteral("amount %1: parts %2").arg(Shown(amount), got.parts ? u"given" : u"missing");
    if (got.parts && (got.parts->roubles != want.roubles || got.parts->kopecks != want.kopecks))
        return QStringLiteral("amount %1 split as %2 | %3, the rules give %4 | %5")
            .arg(Shown(amount), got.parts->roubles, got.parts->kopecks, want.roubles, want.kopecks);
    return {};
}

QString CheckRender(QByteArrayView input)
{
    const QStringList lines = QString::fromUtf8(input).split(u'\n');
    PaymentInput in;
    // value() gives an empty string past the end of the list, so a short input is still a complete
    // payment with empty fields.
    in.fontName = lines.value(0);
    in.sizeText = lines.value(1);
    in.logo = lines.value(2) != u"0";
    // Any values through the payment's QR code as well.
    in.qr = true;
    for (int i = 0; i < fields::Count; ++i)
        in.values[std::size_t(i)] = lines.value(3 + i);

    constexpr double Scale = 1.5; // a small preview
    QImage picture(CeilPx(Scale * 180) + 1, CeilPx(Scale * 144) + 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    bool drawn = false;
    QStringList warnings;
    {
        // Set up before the painter, so warnings from starting to paint are caught too.
        MessageTrap trap;
        QPainter painter(&picture);
        QPainterCanvas canvas(painter);
        canvas.SetBrushColor(Qt::white);
        SetPenFactor(38);
        drawn = DrawPaymentForm(canvas, in, 0, 0, Scale);
        painter.end();
        // Copied out after end(), so that its warnings count, and before the trap and its list are
        // gone.
        warnings = trap.messages();
    }
    if (!warnings.isEmpty())
        return QStringLiteral("Qt warned: ") + warnings.join(QStringLiteral(" / "));
    const bool amountOk = SplitAmount(in.values[fields::Amount]).ok;
    // The form must be drawn exactly when the amount is accepted. An empty amount is accepted, so
    // it must be drawn as well.
    if (drawn != amountOk)
        return QStringLiteral("amount %1: drawn %2").arg(Shown(in.values[fields::Amount])).arg(drawn);
    return {};
}
