#include "render/qrcode.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

QImage Encode(const QByteArray &payload)
{
    // Byte mode throughout: the payload is UTF-8 and may hold any character.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(payload.size()), reinterpret_cast<const unsigned char *>(payload.constData()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int n = code->width;
    QImage picture(n + 2 * QrQuietZone, n + 2 * QrQuietZone, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < n; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y + QrQuietZone)) + QrQuietZone;
        const unsigned char *modules = code->data + qsizetype(y) * n;
        for (int x = 0; x < n; ++x)
            if (modules[x] & 1)
                line[x] = black;
    }
    return picture;
}

} // namespace

QImage QrCodePicture(const QByteArray &payload)
{
    static std::optional<QByteArray> lastPayload;
    static QImage lastPicture;
    if (payload != lastPayload) {
        lastPicture = Encode(payload);
        lastPayload = payload;
    }
    return lastPicture;
}

void DrawQrCode(Canvas &canvas, const QRect &square, const QImage &code)
{
    if (code.isNull())
        return;
    const int module = std::min(square.width(), square.height()) / code.width();
    if (module < 1)
        return;
    const int side = module * code.width();
    canvas.DrawBlocks(QRect(square.x() + (square.width() - side) / 2,
                            square.y() + (square.height() - side) / 2, side, side),
                      code);
}
