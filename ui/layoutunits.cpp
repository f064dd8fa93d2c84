/*
 * Scales sizes designed for an 11-pixel font: WindowFont picks a pixel size, UnitsOf carries it
 * over, and the call operator multiplies by its ratio to 11.
 */
#include "ui/layoutunits.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int UsualApplicationPixels = 12;
constexpr int DesignedWindowWidth = 539;
// Below this, no letter is read.
constexpr int SmallestFontPixels = 7;

} // namespace

int LayoutUnits::operator()(int designed) const
{
    // Divided as double, so the fraction lasts until the rounding: at 14 pixels, 32 gives 40.73,
    // hence 41.
    return int(std::lround(double(designed) * fontPixels / DesignedFontPixels));
}

LayoutUnits UnitsOf(const QFont &font)
{
    LayoutUnits units;
    // A font set in points reports -1 here and keeps the designed 11.
    if (font.pixelSize() > 0)
        units.fontPixels = font.pixelSize();
    return units;
}

QFont WindowFont()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QFont app = QApplication::font();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // 12 points at 96 dpi make 16 pixels, so the font becomes 15.
    const double appPixels = app.pixelSize() > 0 ? app.pixelSize() : app.pointSizeF() * dpi / 72.0;
    int pixels = std::max(LayoutUnits::DesignedFontPixels,
                          int(std::lround(LayoutUnits::DesignedFontPixels * appPixels / UsualApplicationPixels)));
    if (screen) {
        // Never wider than the screen, with some room for the window's frame:
        // on a narrow one, a smaller font than designed.
        const int room = screen->availableGeometry().width() - 16;
        // Rounded down to fit: 500 pixels of room allow 10.
        pixels = std::max(SmallestFontPixels,
                          std::min(pixels, LayoutUnits::DesignedFontPixels * room / DesignedWindowWidth));
    }
    font.setPixelSize(pixels);
    return font;
}
