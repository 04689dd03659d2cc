#include "TableOpen.h"

#include "TableTool.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <utility>

namespace tabletool {

namespace {

constexpr int kBusyTimeoutMs = 2000;

} // namespace

std::unique_ptr<SQLite::Database> openTableFile(const QString& path, OpenFor purpose)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        throw TableToolError(QStringLiteral("cannot open %1: no such file").arg(path));
    }
    if (!file.isFile()) {
        throw TableToolError(QStringLiteral("cannot open %1: not a regular file").arg(path));
    }
    try {
        auto db = std::make_unique<SQLite::Database>(
            nativePath(path),
            purpose == OpenFor::Writing ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY,
            kBusyTimeoutMs);
        sqlite3* handle = db->getHandle();
        for (const auto& [option, value] : {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1},
                                            std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}}) {
            const int configured =
                sqlite3_db_config(handle, option, value, static_cast<int*>(nullptr));
            if (configured != SQLITE_OK) {
                throw SQLite::Exception(handle, configured);
            }
        }
        db->exec("PRAGMA trusted_schema = OFF");
        return db;
    } catch (const SQLite::Exception& e) {
        throw TableToolError(
            QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

} // namespace tabletool
