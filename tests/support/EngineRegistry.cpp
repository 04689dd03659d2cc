#include "tests/support/EngineRegistry.h"

#include "store/PgConnection.h"
#include "store/ServerLink.h"
#include "store/ServerTable.h"
#include "tests/support/PgServer.h"
#include "tests/support/TableFixture.h"

#include <QDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <stdexcept>

namespace {

constexpr char SelectRecords[] =
    R"(SELECT Name, Adress, Rek, Tel1, Tel2, Prim FROM "table" ORDER BY id)";

class FileHold final : public EngineRegistry::Hold
{
public:
    explicit FileHold(const QString& path) : m_db(path.toStdString(), SQLite::OPEN_READWRITE)
    {
        m_db.exec("BEGIN EXCLUSIVE");
    }
    // Before the connection closes: a close in this process would drop its other locks.
    ~FileHold() override { m_db.exec("ROLLBACK"); }

private:
    SQLite::Database m_db;
};

class ServerHold final : public EngineRegistry::Hold
{
public:
    explicit ServerHold(const QString& conninfo)
        : m_connection(parseServerLink(conninfo).parameters)
    {
        m_connection.exec("BEGIN");
        m_connection.exec(R"(LOCK TABLE "table" IN ACCESS EXCLUSIVE MODE)");
    }
    ~ServerHold() override { m_connection.exec("ROLLBACK"); }

private:
    PgConnection m_connection;
};

class FileRegistry final : public EngineRegistry
{
public:
    explicit FileRegistry(const QStringList& names) { createTableFile(path(), names); }
    Engine engine() const override { return Engine::File; }

    QString elsewhere(const QString& sql) override
    {
        try {
            SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
            if (SQLite::Statement(db, sql.toStdString()).getColumnCount() == 0) {
                // Not a query: the whole text runs, however many statements it holds.
                db.exec(sql.toStdString());
                return QString();
            }
            SQLite::Statement statement(db, sql.toStdString());
            QStringList rows;
            while (statement.executeStep()) {
                QStringList values;
                for (int i = 0; i < statement.getColumnCount(); ++i)
                    values << QString::fromUtf8(statement.getColumn(i).getText());
                rows << values.join(u'|');
            }
            return rows.join(u'\n');
        } catch (const SQLite::Exception& error) {
            return QStringLiteral("ERROR ") + QString::fromUtf8(error.what());
        }
    }

    QList<QStringList> records() const override { return storedRecords(path()); }

    QString context(const QString& path) const override
    {
        return QStringLiteral("\nFile: ") + QDir::toNativeSeparators(path);
    }

    std::unique_ptr<Hold> hold() override { return std::make_unique<FileHold>(path()); }
    QString lockedText() const override { return QStringLiteral("database is locked"); }

    QString otherDir() override { return dir(); }
};

class ServerRegistry final : public EngineRegistry
{
public:
    ServerRegistry(PgServer& server, const QStringList& names)
        : m_server(server), m_conninfo(server.freshDatabase())
    {
        PgConnection connection(parseServerLink(m_conninfo).parameters);
        connection.exec("BEGIN");
        ServerTable::createSchema(connection, QStringLiteral("table"));
        for (const QString& name : names) {
            std::vector<std::optional<QByteArray>> parameters;
            for (const QString& value : recordFor(name))
                parameters.emplace_back(value.toUtf8());
            connection.exec(R"(INSERT INTO "table" (Name, Adress, Rek, Tel1, Tel2, Prim) )"
                            "VALUES ($1, $2, $3, $4, $5, $6)",
                            parameters);
        }
        connection.exec("COMMIT");
        writeServerLink(path(), m_conninfo);
    }
    Engine engine() const override { return Engine::Server; }

    QString elsewhere(const QString& sql) override { return m_server.psql(m_conninfo, sql); }

    QList<QStringList> records() const override
    {
        PgConnection connection(parseServerLink(m_conninfo).parameters);
        const PgResult rows = connection.exec(SelectRecords);
        QList<QStringList> records;
        for (int row = 0; row < rows.rows(); ++row) {
            QStringList values;
            for (int column = 0; column < 6; ++column)
                values << rows.text(row, column);
            records << values;
        }
        return records;
    }

    QString context(const QString& path) const override
    {
        return QStringLiteral("\nServer: ") + parseServerLink(m_conninfo).display() +
               QStringLiteral("\nFile: ") + QDir::toNativeSeparators(path);
    }

    std::unique_ptr<Hold> hold() override { return std::make_unique<ServerHold>(m_conninfo); }
    QString lockedText() const override
    {
        return QStringLiteral("ERROR:  canceling statement due to lock timeout");
    }
    QString conninfo() const override { return m_conninfo; }

    QString otherDir() override
    {
        if (!m_other) {
            m_other = std::make_unique<QTemporaryDir>();
            writeServerLink(m_other->filePath(QStringLiteral("table.db")), m_conninfo);
        }
        return m_other->path();
    }

private:
    PgServer& m_server;
    QString m_conninfo;
    std::unique_ptr<QTemporaryDir> m_other;
};

} // namespace

const char* engineName(Engine engine)
{
    return engine == Engine::File ? "file" : "server";
}

std::unique_ptr<EngineRegistry> EngineRegistry::make(Engine engine, PgServer* server,
                                                     const QStringList& names)
{
    if (engine == Engine::File)
        return std::make_unique<FileRegistry>(names);
    if (!server || !server->failure().isEmpty())
        throw std::runtime_error("no server for a server registry");
    return std::make_unique<ServerRegistry>(*server, names);
}

std::unique_ptr<EngineRegistry> EngineRegistry::ofRow(PgServer* server, const QStringList& names)
{
    QFETCH(QString, engine);
    return make(engine == QLatin1String(engineName(Engine::Server)) ? Engine::Server : Engine::File,
                server, names);
}

void engineRows()
{
    QTest::addColumn<QString>("engine");
    for (const Engine engine : Engines)
        QTest::newRow(engineName(engine)) << QString::fromLatin1(engineName(engine));
}

QStringList EngineRegistry::names() const
{
    QStringList names;
    for (const QStringList& record : records())
        names << record.at(0);
    return names;
}
