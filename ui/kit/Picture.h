#pragma once

#include <QImage>
#include <QPixmap>

namespace kit {

// The picture as buttons and menu items show it: every pixel of the colour of its
// lower-left pixel made transparent. A null image gives a null pixmap.
QPixmap transparentPicture(const QImage& picture);

} // namespace kit
