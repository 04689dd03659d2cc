#include "ui/kit/Picture.h"

namespace kit {

QPixmap transparentPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key =
        qRgb(qRed(image.pixel(0, image.height() - 1)), qGreen(image.pixel(0, image.height() - 1)),
             qBlue(image.pixel(0, image.height() - 1)));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace kit
