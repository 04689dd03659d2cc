#include "tools/Command.h"

#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/core/ShownText.h"
#include "registry/core/ToolText.h"

#include <QTextStream>

namespace tool {

const char* const kTableFile = QT_TRANSLATE_NOOP("ToolText", "The table file.");
const char* const kOneFile = QT_TRANSLATE_NOOP("ToolText", "a file");
const char* const kForce =
    QT_TRANSLATE_NOOP("ToolText", "Replace an existing <OUT> that is an SQLite database. The "
                                  "table file itself is never replaced.");

QStringList CommandOption::names() const
{
    return shortName ? QStringList{QLatin1String(shortName), QLatin1String(name)}
                     : QStringList{QLatin1String(name)};
}

void printError(const QString& message, const QString& command)
{
    QTextStream(stderr) << "lorven-table" << (command.isEmpty() ? QString() : u' ' + command)
                        << ": " << registry::shownMessage(message) << '\n';
}

void Command::printError(const QString& message) const
{
    tool::printError(message, name());
}

void Command::reportDone(registry::OutputFile& out, const QString& said) const
{
    try {
        out.write(registry::shownMessage(said).toUtf8());
        out.commit();
    } catch (const registry::RegistryError& e) {
        printError(QString::fromUtf8(e.what()));
    }
}

} // namespace tool
