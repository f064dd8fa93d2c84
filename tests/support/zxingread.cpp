// One of the two decoders; each in a file of its own, since their headers
// do not go together.
#include "tests/support/qrdecode.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

// Finds the QR codes in a picture with ZXing and returns them as the zbar reader does, with the
// error correction level added.
QList<DecodedQr> ReadWithZxing(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view copies no pixels, so gray must outlive it. It is told the row length in bytes, so
    // padded rows need no packing.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QList<DecodedQr> codes;
    for (const ZXing::Result &r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid())
            continue;
        DecodedQr c;
        const ZXing::ByteArray &bytes = r.bytes();
        c.bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        for (const ZXing::PointI &corner : r.position()) {
            c.corners << QPointF(corner.x, corner.y);
            // A position has four corners, so the quarters add up to their mean.
            c.centre += QPointF(corner.x, corner.y) / 4;
        }
        c.ecLevel = QString::fromStdString(r.ecLevel());
        codes << c;
    }
    SortTopToBottom(codes);
    return codes;
}
