// Renders the program's icon as PNG files for the desktop's icon theme:
//   lorven-render-icons DIR SIZE...  writes DIR/lorven-SIZE.png, SIZE x SIZE, for each SIZE.
// The icon is pixel art: whole multiples of its own size are scaled without smoothing, so the
// pixels stay sharp; other sizes are smoothed. Runs headless unless a platform is given.

#include "Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() < 3) {
        err << "usage: lorven-render-icons DIR SIZE...\n";
        return 2;
    }
    const QDir dir(arguments[1]);
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "cannot make " << dir.path() << '\n';
        return 1;
    }
    const QIcon icon = pictures::mainIcon();
    const QSize natural = icon.availableSizes().value(0);
    const QImage image = icon.pixmap(natural).toImage();
    for (const QString& argument : arguments.sliced(2)) {
        bool ok = false;
        const int size = argument.toInt(&ok);
        if (!ok || size <= 0) {
            err << "not a size: " << argument << '\n';
            return 2;
        }
        const Qt::TransformationMode mode =
            size % natural.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QString path = dir.filePath(QStringLiteral("lorven-%1.png").arg(size));
        if (!image.scaled(size, size, Qt::IgnoreAspectRatio, mode).save(path, "PNG")) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
