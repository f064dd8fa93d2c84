/*
 * Checks a rendered payment form by what two QR decoders read from it, and answers with an empty
 * string when all fits or a message naming the first difference. Compare holds the rules for one
 * decoder's list, working in pixels through form.scale. It takes the first code as the notice's
 * and the second as the receipt's, so the list must come sorted top to bottom.
 */
#include "tests/support/qrdecode.h"

#include <algorithm>
#include <cmath>

namespace {

// The form's left-column squares, in millimetres (x, top of each half, side).
constexpr double SquareLeft = 7.4;
constexpr double SquareSide = 34;
constexpr double SquareTops[2] = {15, 80};
// 80 - 15 = 65 mm, the distance between the two codes' centres.
constexpr double HalfStep = SquareTops[1] - SquareTops[0];
// How far a centre may lie from where it belongs.
constexpr double ToleranceMm = 0.5;

double Distance(const QPointF &a, const QPointF &b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Serves the messages only; codes are compared as raw bytes, so a character cut at byte 120 does
// no harm.
QString Shown(const QByteArray &bytes) { return QString::fromUtf8(bytes.left(120)); }

QString Compare(const char *decoder, const QList<DecodedQr> &codes, const FormPlace &form,
                const QByteArray &expected)
{
    const QString who = QString::fromLatin1(decoder);
    // Comes first because the steps below index codes[0] and codes[1].
    if (codes.size() != 2)
        return QStringLiteral("%1 read %2 codes, not 2").arg(who).arg(codes.size());
    for (const DecodedQr &c : codes)
        if (c.bytes != expected)
            return QStringLiteral("%1 read\n  %2\nnot\n  %3").arg(who, Shown(c.bytes), Shown(expected));
    for (const DecodedQr &c : codes) {
        // A code without four corners has width 0, which passes only when minWidthMm is 0.
        const double mm = c.width() / form.scale;
        if (mm > SquareSide + ToleranceMm || mm < form.minWidthMm)
            return QStringLiteral("%1: a code %2 mm wide, not %3 to %4").arg(who).arg(mm).arg(form.minWidthMm).arg(SquareSide);
    }
    const QPointF step = codes[1].centre - codes[0].centre;
    // At 10 pixels a millimetre this is 5 pixels, so the second centre must lie 645 to 655 pixels
    // below the first.
    const double tolerance = ToleranceMm * form.scale;
    if (std::abs(step.x()) > tolerance || std::abs(step.y() - HalfStep * form.scale) > tolerance)
        return QStringLiteral("%1: the codes lie %2, %3 pixels apart, not 0, %4")
            .arg(who)
            .arg(step.x())
            .arg(step.y())
            .arg(HalfStep * form.scale);
    if (form.origin) {
        // The wanted centre is 24.4 mm right of and 32 mm below the frame's corner. The receipt's
        // code needs no such check, being tied to this one by the step above.
        const QPointF want =
            *form.origin + QPointF(SquareLeft + SquareSide / 2, SquareTops[0] + SquareSide / 2) * form.scale;
        const QPointF off = codes[0].centre - want;
        if (std::abs(off.x()) > tolerance || std::abs(off.y()) > tolerance)
            return QStringLiteral("%1: the notice's code is centred at %2, %3, not %4, %5")
                .arg(who)
                .arg(codes[0].centre.x())
                .arg(codes[0].centre.y())
                .arg(want.x())
                .arg(want.y());
    }
    return {};
}

} // namespace

double DecodedQr::width() const
{
    if (corners.size() != 4)
        return 0;
    double sum = 0;
    // The modulo closes the outline from the last corner to the first; side lengths also hold for
    // a turned symbol.
    for (qsizetype i = 0; i < 4; ++i)
        sum += Distance(corners[i], corners[(i + 1) % 4]);
    return sum / 4;
}

void SortTopToBottom(QList<DecodedQr> &codes)
{
    std::sort(codes.begin(), codes.end(),
              [](const DecodedQr &a, const DecodedQr &b) { return a.centre.y() < b.centre.y(); });
}

QString PaymentCodesMismatch(const QImage &picture, const FormPlace &form, const QByteArray &expected)
{
    // The zbar pass runs only when zxing-cpp found nothing wrong.
    if (QString m = Compare("zxing-cpp", ReadWithZxing(picture), form, expected); !m.isEmpty())
        return m;
    return Compare("zbar", ReadWithZbar(picture), form, expected);
}

QString NoCodes(const QImage &picture)
{
    const qsizetype zbar = ReadWithZbar(picture).size();
    const qsizetype zxing = ReadWithZxing(picture).size();
    if (zbar == 0 && zxing == 0)
        return {};
    return QStringLiteral("zbar read %1 codes, zxing-cpp %2").arg(zbar).arg(zxing);
}
