#include "menu/MenuProgram.h"

#include "menu/MenuSettings.h"
#include "store/NumericLocale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace menu {

QStringList arguments(int argc, char* argv[])
{
    QStringList given;
    for (int i = 0; i < argc; ++i) {
        given << QString::fromLocal8Bit(argv[i]);
    }
    return given;
}

std::unique_ptr<QCoreApplication>
application(int& argc, char* argv[], const QStringList& arguments,
            const std::function<QCommandLineOption(QCommandLineParser&)>& describe)
{
    QCommandLineParser first;
    const QCommandLineOption help = describe(first);
    const bool textOnly =
        !first.parse(arguments) || first.isSet(help) || first.isSet(QStringLiteral("help-all"));
    std::unique_ptr<QCoreApplication> started = textOnly
                                                    ? std::make_unique<QCoreApplication>(argc, argv)
                                                    : std::make_unique<QApplication>(argc, argv);
    keepNumericLocaleC();
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
    return started;
}

QString siblingProgram(const QString& name)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(beside).isExecutable() ? beside : name;
}

QString datedFileIn(const QString& folder, const QString& stem, const QString& suffix)
{
    const QDir dir(folder);
    const QString dated = stem + u' ' + QDate::currentDate().toString(Qt::ISODate);
    QString path = dir.filePath(dated + u'.' + suffix);
    for (int copy = 2; QFileInfo::exists(path); ++copy) {
        path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(dated).arg(copy).arg(suffix));
    }
    return path;
}

} // namespace menu
