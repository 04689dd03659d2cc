#include "launcher/MenuProgram.h"

#include "store/NumericLocale.h"

#include <QApplication>
#include <QCommandLineParser>

namespace menuprogram {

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

} // namespace menuprogram
