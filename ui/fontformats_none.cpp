#include "ui/fontformats.h"

// Nothing here tells font formats apart: the font box keeps Qt's scalable
// families.
std::optional<QList<FontFace>> TrueTypeFaces() { return std::nullopt; }
