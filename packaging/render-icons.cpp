// Renders the program's icon as PNG files for the desktop's icon theme:
//   lorven-render-icons SVG DIR SIZE...  writes DIR/lorven-SIZE.png, SIZE x SIZE, for each SIZE.
// A size above the program's own 32-pixel icon is drawn from the scalable picture at that size,
// so its edges stay sharp; the program's pixel drawing, made for its size, serves its own size
// and those below it (scaled down smoothly), where the vector shapes' one-unit outlines would
// fall between pixels and blur. Runs headless unless a platform is given.

#include "ui/pictures/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() < 4) {
        err << "usage: lorven-render-icons SVG DIR SIZE...\n";
        return 2;
    }
    QSvgRenderer svg(arguments[1]);
    if (!svg.isValid()) {
        err << "not a usable SVG picture: " << arguments[1] << '\n';
        return 1;
    }
    const QDir dir(arguments[2]);
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "cannot make " << dir.path() << '\n';
        return 1;
    }
    const QIcon icon = pictures::mainIcon();
    const QSize natural = icon.availableSizes().value(0);
    const QImage drawn = icon.pixmap(natural).toImage();
    for (const QString& argument : arguments.sliced(3)) {
        bool ok = false;
        const int size = argument.toInt(&ok);
        if (!ok || size <= 0) {
            err << "not a size: " << argument << '\n';
            return 2;
        }
        QImage image;
        if (size <= natural.width()) {
            image = drawn.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            svg.render(&painter);
        }
        const QString path = dir.filePath(QStringLiteral("lorven-%1.png").arg(size));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
