/*
 * Encodes a payload as a QR code and gives it as a picture with one pixel per module, as an
 * enlarged picture or as SVG text. Encode does the work; QrCodeModules keeps its last result, and
 * QrCodePicture, which goes through it, keeps the last enlargement. Both memories are statics
 * without a lock, so calls belong on one thread.
 */
#include "render/qrcode.h"

#include <QPainter>
#include <qrencode.h>

#include <memory>
#include <optional>

namespace {

// Version 0 lets the library take the smallest code that holds the payload at error correction
// level M.
QrModules Encode(const QByteArray &payload)
{
    // Byte mode throughout: the payload's header names its code page.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(payload.size()), reinterpret_cast<const unsigned char *>(payload.constData()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int n = code->width;
    QrModules m;
    m.count = n + 2 * QrQuietZone;
    m.version = code->version;
    m.picture = QImage(m.count, m.count, QImage::Format_RGB32);
    m.picture.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < n; ++y) {
        auto *line = reinterpret_cast<QRgb *>(m.picture.scanLine(y + QrQuietZone)) + QrQuietZone;
        const unsigned char *modules = code->data + qsizetype(y) * n;
        for (int x = 0; x < n;) {
            // The lowest bit is the module's colour; the library keeps its own marks in the
            // others.
            if (!(modules[x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < n && (modules[x] & 1))
                line[x++] = black;
            m.dark.addRect(start + QrQuietZone, y + QrQuietZone, x - start, 1);
        }
    }
    return m;
}

} // namespace

const QrModules &QrCodeModules(const QByteArray &payload)
{
    // An unset optional differs even from an empty payload, so the first call encodes whatever it
    // is given.
    static std::optional<QByteArray> lastPayload;
    static QrModules last;
    if (payload != lastPayload) {
        last = Encode(payload);
        lastPayload = payload;
    }
    // The reference is to the static: a later call with another payload changes what it shows.
    return last;
}

QImage QrCodePicture(const QByteArray &payload, int side)
{
    static std::optional<QByteArray> lastPayload;
    static int lastSide = 0;
    static QImage last;
    if (payload == lastPayload && side == lastSide)
        return last;
    const QrModules &m = QrCodeModules(payload);
    QImage picture;
    if (m.count > 0 && side >= m.count) {
        // Whole pixels per module, the rest split into margins: side 200 with 33 modules gives 6
        // pixels each, 198 in all, and a margin of 1.
        const int module = side / m.count;
        const int margin = (side - module * m.count) / 2;
        picture = QImage(side, side, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawImage(QRect(margin, margin, module * m.count, module * m.count), m.picture);
    }
    lastPayload = payload;
    lastSide = side;
    last = picture;
    return last;
}

QByteArray QrCodeSvg(const QrModules &code, double moduleMm)
{
    const QByteArray side = QByteArray::number(code.count);
    const QByteArray mm = QByteArray::number(code.count * moduleMm, 'f', 3);
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
                     + mm + "mm\" height=\"" + mm + "mm\" viewBox=\"0 0 " + side + ' ' + side
                     + "\" shape-rendering=\"crispEdges\">\n"
                       "<rect width=\""
                     + side + "\" height=\"" + side + "\" fill=\"#fff\"/>\n<path fill=\"#000\" d=\"";
    // One run of dark modules in a row is one rectangle.
    for (int y = 0; y < code.count; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(code.picture.constScanLine(y));
        for (int x = 0; x < code.count;) {
            if (qGray(line[x]) >= 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code.count && qGray(line[x]) < 128)
                ++x;
            // Modules 3 to 5 of row 7 give M3 7h3v1h-3z. The viewBox counts in modules, so the
            // path needs no scaling.
            svg += 'M' + QByteArray::number(start) + ' ' + QByteArray::number(y) + 'h'
                   + QByteArray::number(x - start) + "v1h-" + QByteArray::number(x - start) + 'z';
        }
    }
    return svg + "\"/>\n</svg>\n";
}
