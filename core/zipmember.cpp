#include "core/zipmember.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint32_t LocalHeader = 0x04034b50;
constexpr std::uint32_t CentralHeader = 0x02014b50;
constexpr std::uint32_t EndOfDirectory = 0x06054b50;
constexpr qsizetype EndSize = 22;
constexpr qsizetype CentralSize = 46;
constexpr qsizetype LocalSize = 30;
constexpr int Stored = 0;
constexpr int Deflated = 8;

std::uint32_t Le(QByteArrayView b, qsizetype at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

ZipMember Refused(const QString &reason)
{
    ZipMember m;
    m.error = reason;
    return m;
}

QString Damaged() { return QStringLiteral("архив zip оборван или испорчен"); }

// Raw deflate (no zlib header), as zip stores it, into exactly size bytes.
bool Inflate(QByteArrayView in, qsizetype size, QByteArray &out)
{
    out.resize(size);
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return false;
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(size);
    const int r = inflate(&s, Z_FINISH);
    const bool whole = r == Z_STREAM_END && s.total_out == uLong(size);
    inflateEnd(&s);
    return whole;
}

} // namespace

bool LooksLikeZip(QByteArrayView bytes) { return bytes.size() >= 4 && Le(bytes, 0, 4) == LocalHeader; }

ZipMember ReadOnlyZipMember(QByteArrayView zip, qsizetype maxSize)
{
    // The end record sits in the last 22 bytes, or before a comment of up to 64 KB.
    qsizetype end = -1;
    for (qsizetype at = zip.size() - EndSize; at >= 0 && at >= zip.size() - EndSize - 0xFFFF; --at)
        if (Le(zip, at, 4) == EndOfDirectory) {
            end = at;
            break;
        }
    if (end < 0)
        return Refused(Damaged());
    const std::uint32_t count = Le(zip, end + 10, 2);
    const qsizetype dirAt = Le(zip, end + 16, 4);
    if (count != 1)
        return Refused(QStringLiteral("в архиве zip не один файл, а %1").arg(count));
    if (dirAt + CentralSize > end || Le(zip, dirAt, 4) != CentralHeader)
        return Refused(Damaged());
    const int flags = int(Le(zip, dirAt + 8, 2));
    const int method = int(Le(zip, dirAt + 10, 2));
    const std::uint32_t crc = Le(zip, dirAt + 16, 4);
    const qsizetype packed = Le(zip, dirAt + 20, 4);
    const qsizetype size = Le(zip, dirAt + 24, 4);
    const qsizetype nameLength = Le(zip, dirAt + 28, 2);
    const qsizetype localAt = Le(zip, dirAt + 42, 4);
    if (dirAt + CentralSize + nameLength > end)
        return Refused(Damaged());
    ZipMember m;
    m.name = QString::fromUtf8(zip.sliced(dirAt + CentralSize, nameLength));
    if (flags & 1)
        return Refused(QStringLiteral("архив zip зашифрован"));
    if (method != Stored && method != Deflated)
        return Refused(QStringLiteral("архив zip сжат неизвестным способом (%1)").arg(method));
    if (size > maxSize)
        return Refused(QStringLiteral("файл в архиве слишком велик для справочника"));
    if (localAt + LocalSize > dirAt || Le(zip, localAt, 4) != LocalHeader)
        return Refused(Damaged());
    const qsizetype dataAt = localAt + LocalSize + Le(zip, localAt + 26, 2) + Le(zip, localAt + 28, 2);
    if (dataAt + packed > dirAt)
        return Refused(Damaged());
    const QByteArrayView body = zip.sliced(dataAt, packed);
    if (method == Stored) {
        if (packed != size)
            return Refused(Damaged());
        m.data = body.toByteArray();
    } else if (!Inflate(body, size, m.data)) {
        return Refused(Damaged());
    }
    static_assert(std::numeric_limits<uInt>::max() >= 0xFFFFFFFFu);
    if (crc32(0, reinterpret_cast<const Bytef *>(m.data.constData()), uInt(m.data.size())) != crc)
        return Refused(Damaged());
    return m;
}
