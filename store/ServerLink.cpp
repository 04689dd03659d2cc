#include "store/ServerLink.h"

#include "store/Exception.h"
#include "store/FailureText.h"
#include "store/TableOpener.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/Statement.h>
#include <libpq-fe.h>
#include <memory>

namespace {

EDBEngineError linkError(const QString& text, const QString& path)
{
    return EDBEngineError(
        describeFailure(TableFailure::BadLink, text, {path, QString(), QString()}) +
            QStringLiteral("\nFile: ") + QDir::toNativeSeparators(path),
        0);
}

struct FreeOptions
{
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

struct FreeText
{
    void operator()(char* text) const { PQfreemem(text); }
};

} // namespace

QString ServerLink::display() const
{
    QStringList shown;
    for (const char* key : {"host", "hostaddr", "port", "dbname", "user"}) {
        for (const auto& [name, value] : parameters) {
            if (name == QLatin1String(key))
                shown << name + QLatin1Char('=') + value;
        }
    }
    return shown.join(QLatin1Char(' '));
}

ServerLink parseServerLink(const QString& conninfo)
{
    char* failure = nullptr;
    const std::unique_ptr<PQconninfoOption, FreeOptions> options(
        PQconninfoParse(conninfo.toUtf8().constData(), &failure));
    const std::unique_ptr<char, FreeText> failureText(failure);
    if (!options) {
        throw EDBEngineError(QStringLiteral("the server link cannot be read: %1")
                                 .arg(failure ? QString::fromUtf8(failure).trimmed()
                                              : QStringLiteral("out of memory")),
                             0);
    }
    ServerLink link;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        // A password written into a shared file is a password for everyone who can read it.
        if (keyword == u"password" || keyword == u"sslpassword") {
            throw EDBEngineError(
                QStringLiteral("the server link holds a password; remove it and keep the "
                               "password in libpq's password file (~/.pgpass) instead"),
                0);
        }
        link.parameters.emplace_back(keyword, QString::fromUtf8(option->val));
    }
    return link;
}

std::optional<ServerLink> readServerLink(const QString& path)
{
    try {
        SQLite::Database db = openTableFile(path, QFileInfo(path).completeBaseName());
        SQLite::Statement present(
            db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'lorven_server'");
        if (!present.executeStep())
            return std::nullopt;
        SQLite::Statement rows(db, "SELECT conninfo FROM lorven_server LIMIT 2");
        std::optional<QString> conninfo;
        while (rows.executeStep()) {
            if (conninfo)
                throw linkError(QStringLiteral("the server link holds more than one row"), path);
            conninfo = QString::fromUtf8(rows.getColumn(0).getText());
        }
        if (!conninfo)
            throw linkError(QStringLiteral("the server link is empty"), path);
        try {
            return parseServerLink(*conninfo);
        } catch (const EDBEngineError& error) {
            throw linkError(error.message(), path);
        }
    } catch (const SQLite::Exception& error) {
        throw linkError(engineText(error), path);
    }
}

void writeServerLink(const QString& path, const QString& conninfo)
{
    parseServerLink(conninfo);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw linkError(QStringLiteral("the file exists already"), path);
    try {
        SQLite::Database db(QFile::encodeName(path).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE lorven_server (conninfo TEXT NOT NULL)");
        SQLite::Statement insert(db, "INSERT INTO lorven_server (conninfo) VALUES (?1)");
        insert.bind(1, conninfo.toStdString());
        insert.exec();
    } catch (const SQLite::Exception& error) {
        QFile::remove(path);
        throw linkError(QString::fromUtf8(error.what()), path);
    }
}
