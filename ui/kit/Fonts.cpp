#include "kit/Fonts.h"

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
    // Sans faces of about the same width per character, the closest first.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Sans"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
    QApplication::setFont(defaultFont());
}

} // namespace kit
