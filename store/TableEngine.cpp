#include "store/TableEngine.h"

#include "store/ServerLink.h"
#include "store/ServerTable.h"
#include "store/TableFile.h"

#include <sqlite3.h>

std::unique_ptr<TableEngine> openTableEngine(const QString& path, const QString& owner,
                                             const TFields& fields)
{
    try {
        return TableFile::open(path, owner, fields);
    } catch (const EDBEngineError& error) {
        // A file without the organization table may hold a link to a server instead; asked
        // only then, so an ordinary table file opens as fast as ever.
        if ((error.errorCode() & 0xff) != SQLITE_ERROR)
            throw;
        const std::optional<ServerLink> link = readServerLink(path);
        if (!link)
            throw;
        return ServerTable::open(*link, path, owner, fields);
    }
}
