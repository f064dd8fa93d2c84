#include "ui/fontformats.h"

#include <windows.h>

namespace {

int CALLBACK AddFace(const LOGFONTW *font, const TEXTMETRICW *metric, DWORD type, LPARAM faces)
{
    const auto *ntm = reinterpret_cast<const NEWTEXTMETRICW *>(metric);
    // Raster and vector (plotter) fonts have neither flag.
    const bool outline =
        (type & TRUETYPE_FONTTYPE) || (ntm->ntmFlags & (NTM_TT_OPENTYPE | NTM_PS_OPENTYPE));
    // "@Name" is the vertical face of an East Asian font.
    if (outline && font->lfFaceName[0] != L'@')
        reinterpret_cast<QList<FontFace> *>(faces)->append(
            {QString::fromWCharArray(font->lfFaceName), QString()});
    return 1;
}

} // namespace

std::optional<QList<FontFace>> TrueTypeFaces()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return std::nullopt;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    QList<FontFace> faces;
    EnumFontFamiliesExW(screen, &all, AddFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    return faces;
}
