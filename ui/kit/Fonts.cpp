#include "ui/kit/Fonts.h"

#include <QApplication>

namespace kit {

QFont defaultFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

void installFonts()
{
    // Faces of about the same character widths and line height, the closest first: at 11
    // pixels DejaVu Sans Condensed gives the laid-out label widths within a pixel or two and
    // a 13-pixel line.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Sans"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
    QApplication::setFont(defaultFont());
}

} // namespace kit
