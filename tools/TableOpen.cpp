#include "TableOpen.h"

#include "Organization.h"
#include "TableOpener.h"
#include "TableTool.h"
#include "ToolText.h"

namespace tabletool {

std::unique_ptr<SQLite::Database> openTable(const QString& path)
{
    try {
        return std::make_unique<SQLite::Database>(openTableFile(path, kTableName));
    } catch (const SQLite::Exception& e) {
        throw TableToolError(ToolText::tr("cannot open %1: %2").arg(path, engineText(e)));
    }
}

} // namespace tabletool
