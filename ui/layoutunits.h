#pragma once
// The main window's sizes are designed for its 11-pixel font; with a larger
// font each grows in proportion, so that nothing is cut short.

#include <QFont>

struct LayoutUnits {
    static constexpr int DesignedFontPixels = 11;
    int fontPixels = DesignedFontPixels;

    // A designed size in pixels, at the font the window has; the same number
    // at the designed font.
    int operator()(int designed) const;
};

// The units of a font set in pixels, as the window's font is.
LayoutUnits UnitsOf(const QFont &font);

// The window's font: the designed 11 pixels, grown with an application font
// larger than the usual 12 pixels (9 points at 96 ppi), though never so far
// that the window is wider than the screen; smaller than designed on a
// screen narrower than the designed window.
QFont WindowFont();
