#pragma once
// The form's sheet and where it lies on a printed page.

// The frame, in millimetres.
inline constexpr double FormWidthMm = 180;
inline constexpr double FormHeightMm = 144;

// The printed form starts this far from the origin of the printable area.
inline constexpr double PrintOffsetMm = 5;

// The name the print queue lists a job under, and the PDF's title.
inline constexpr char PrintJobTitle[] = "Tarvel: Quillo";
