#pragma once

#include <QFont>

namespace kit {

// The font every window and control uses unless told otherwise: family "MS Sans Serif",
// 11 pixels, regular.
QFont defaultFont();

// Registers close substitutes for the program's font families that a Debian desktop lacks
// ("MS Sans Serif", "Lucida Sans") so texts fit the widths laid out for them, and makes
// defaultFont() the application's font. Call once, after the QApplication exists.
void installFonts();

} // namespace kit
