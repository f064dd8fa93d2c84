/*
 * Lists the installed fonts through fontconfig and keeps the TrueType and CFF ones as family and
 * foundry pairs. A failed step gives nullopt, not an empty list: an empty list would make
 * ListTrueTypeFonts drop every family.
 */
#include "ui/fontformats.h"

#include <fontconfig/fontconfig.h>

#include <memory>

std::optional<QList<FontFace>> TrueTypeFaces()
{
    if (!FcInit())
        return std::nullopt;
    // A pattern with no properties matches every font.
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> all(FcPatternCreate(), FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> wanted(
        FcObjectSetBuild(FC_FAMILY, FC_FOUNDRY, FC_FONTFORMAT, nullptr), FcObjectSetDestroy);
    if (!all || !wanted)
        return std::nullopt;
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, all.get(), wanted.get()), FcFontSetDestroy);
    if (!fonts)
        return std::nullopt;
    // Takes only the first value, index 0, and copies it, since the string belongs to the pattern
    // and goes with the font set.
    const auto text = [](FcPattern *p, const char *object) {
        FcChar8 *value = nullptr;
        if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value)
            return QString();
        return QString::fromUtf8(reinterpret_cast<const char *>(value));
    };
    QList<FontFace> faces;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern *p = fonts->fonts[i];
        // FreeType names OpenType with PostScript outlines "CFF".
        const QString format = text(p, FC_FONTFORMAT);
        if (format != QLatin1String("TrueType") && format != QLatin1String("CFF"))
            continue;
        faces.append({text(p, FC_FAMILY), text(p, FC_FOUNDRY)});
    }
    return faces;
}
