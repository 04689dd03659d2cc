#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class PgServer;

// The two engines a registry lives on: a table file, or a PostgreSQL server behind a link in
// table.db. Suites that test a behaviour both share run it as a table over both.
enum class Engine
{
    File,
    Server,
};

// "file" or "server", for the rows' names and the column "engine" of a data table.
const char* engineName(Engine engine);
inline constexpr Engine Engines[] = {Engine::File, Engine::Server};
// Adds the column "engine" alone to a data table, and a row for each engine.
void engineRows();

// A registry on one engine with one record per name (recordFor's values), in a folder of its
// own, and another client's way into it: plain SQLite for a file, psql for a server. The
// statements that tests give another client read the same on either engine (the id column
// is the rowid on a file).
class EngineRegistry
{
public:
    // `server` is the suite's own, started once; a file needs none.
    static std::unique_ptr<EngineRegistry> make(Engine engine, PgServer* server,
                                                const QStringList& names);
    // The same on the engine that the current data row names in its column "engine".
    static std::unique_ptr<EngineRegistry> ofRow(PgServer* server, const QStringList& names);
    virtual ~EngineRegistry() = default;
    EngineRegistry(const EngineRegistry&) = delete;
    EngineRegistry& operator=(const EngineRegistry&) = delete;

    virtual Engine engine() const = 0;
    // The folder holding table.db, the file the program opens.
    QString dir() const { return m_folder.path(); }
    QString path() const { return m_folder.filePath(QStringLiteral("table.db")); }

    // Another client runs `sql` (a file's client may run several statements); a query's rows
    // come back one a line, values '|'-separated. A failure comes back as "ERROR ...".
    virtual QString elsewhere(const QString& sql) = 0;

    // The six stored values of every record in id order, each whole, and the names, read past
    // the store.
    virtual QList<QStringList> records() const = 0;
    QStringList names() const;

    // The context lines that end the engine's messages about the registry opened through the
    // table file `path` (this registry's own by default).
    virtual QString context(const QString& path) const = 0;
    QString context() const { return context(path()); }

    // Another client holding the registry in a transaction of its own: until the hold goes,
    // every read and write of the table waits, then fails after the engine's short wait.
    class Hold
    {
    public:
        virtual ~Hold() = default;
    };
    virtual std::unique_ptr<Hold> hold() = 0;
    // How the engine's message for a lock held elsewhere begins (English).
    virtual QString lockedText() const = 0;

    // libpq's connection string of a server registry; empty for a file.
    virtual QString conninfo() const { return QString(); }

    // Another folder whose table.db names this registry, for a second program started there:
    // the same folder for a file; for a server, a second link file to the same registry.
    virtual QString otherDir() = 0;

protected:
    EngineRegistry() = default;
    QTemporaryDir m_folder;
};
