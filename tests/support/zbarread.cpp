// One of the two decoders; each in a file of its own, since their headers
// do not go together.
#include <zbar.h>

#include <memory>

#include "tests/support/qrdecode.h"

using namespace zbar;

// Gives back the QR codes that zbar finds in a picture, each with its raw bytes, corners and
// centre. The picture goes to greyscale, then into a packed buffer that zbar scans, and the
// symbols are copied out before the image is destroyed. The list is sorted last, as in the ZXing
// reader.
QList<DecodedQr> ReadWithZbar(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // zbar wants the rows packed, one byte a pixel.
    QByteArray packed;
    packed.reserve(qsizetype(gray.width()) * gray.height());
    // QImage pads each row to a multiple of four bytes: a picture 5 pixels wide has rows of 8.
    // Only width bytes are taken, so the padding stays out.
    for (int y = 0; y < gray.height(); ++y)
        packed.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    const std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
        zbar_image_scanner_create(), &zbar_image_scanner_destroy);
    // Everything off first, then QR on; the other way round would switch QR off too.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // The bytes as they are: no guessing of a character set.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    const std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(),
                                                                             &zbar_image_destroy);
    constexpr unsigned long Y800 = 'Y' | ('8' << 8) | ('0' << 16) | (static_cast<unsigned long>('0') << 24);
    zbar_image_set_format(image.get(), Y800);
    zbar_image_set_size(image.get(), unsigned(gray.width()), unsigned(gray.height()));
    // With no cleanup handler zbar does not free the buffer, so packed must outlive image.
    zbar_image_set_data(image.get(), packed.constData(), static_cast<unsigned long>(packed.size()), nullptr);
    zbar_scan_image(scanner.get(), image.get());

    QList<DecodedQr> codes;
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image.get()); s; s = zbar_symbol_next(s)) {
        DecodedQr c;
        c.bytes = QByteArray(zbar_symbol_get_data(s), qsizetype(zbar_symbol_get_data_length(s)));
        const unsigned corners = zbar_symbol_get_loc_size(s);
        for (unsigned i = 0; i < corners; ++i) {
            c.corners << QPointF(zbar_symbol_get_loc_x(s, i), zbar_symbol_get_loc_y(s, i));
            c.centre += c.corners.last() / corners;
        }
        codes << c;
    }
    SortTopToBottom(codes);
    return codes;
}
