#pragma once

#include "store/PgConnection.h"
#include "store/ServerLink.h"
#include "store/TableEngine.h"

#include <optional>

// The organization table on a PostgreSQL server, reached through a link (ServerLink.h). The
// same rules as on a file: records addressed by id, other clients' commits learnt from a
// change counter that a statement-level trigger raises for every write to the table (so
// psql's and other programs' writes count too), checked writes (a record changed or deleted
// since this program read it is refused), ids from a sequence and never below any id the
// table has held, and a lock held elsewhere failing after about 2 s (lock_timeout). Failures
// are described by their SQLSTATE. A lost connection leaves the engine stale: the table
// connects again at the next action.
class ServerTable final : public TableEngine
{
public:
    // Connects to the server `link` names (the link read from the table file `linkPath`,
    // named in messages) and binds `fields` to the stored table's columns.
    static std::unique_ptr<ServerTable> open(const ServerLink& link, const QString& linkPath,
                                             const QString& owner, const TFields& fields);
    // Creates, in the connection's current schema and its open transaction, the organization
    // table `table` with its six fields, its id sequence, its change counter and the
    // counter's trigger. Throws PgError.
    static void createSchema(PgConnection& connection, const QString& table);

    // The last id the schema's sequence has given (0 before the first), on any connection to
    // the registry. Throws PgError.
    static qint64 sequenceMark(PgConnection& connection);

    ~ServerTable() override;
    ServerTable(const ServerTable&) = delete;
    ServerTable& operator=(const ServerTable&) = delete;

    bool readOnly() const override { return m_readOnly; }
    qint64 dataVersion() override;
    // Whether the link file was replaced (the registry moved back into a file, say): one
    // file-system look-up.
    bool replaced(qint64) override;
    // The sequence's last id: it never goes down, whatever comes back.
    qint64 rowidMark() override;
    bool keepRowidMark(qint64 seen) override;
    bool moved() const override { return false; }
    bool stale() const override { return m_stale; }
    void markStale() override { m_stale = true; }

    std::vector<qint64> loadRowids(qint64 from, qsizetype limit = -1) override;
    void readRange(std::span<const qint64> rowids, qint64 listedVersion, int column,
                   ColumnCache& values) override;
    std::optional<Row> readRow(qint64 rowid) override;
    std::optional<QString> readValue(qint64 rowid, int column) override;

    StoredRecord insert(const Row& values, qint64 seen) override;
    Row update(qint64 rowid, const Row& values, const ReadValues& read) override;
    void remove(qint64 rowid, const ReadValues& read, bool wholeRead) override;

    EDBEngineError recordGone() const override;
    EDBEngineError recordChanged() const override;
    EDBEngineError recordNotRead() const override;
    EDBEngineError fileReplaced() const override;

private:
    ServerTable(const ServerLink& link, const QString& linkPath);
    void bind(const QString& owner, const TFields& fields, const QString& table);
    EDBEngineError serverError(const PgError& error);
    EDBEngineError contextError(const QString& text) const;
    template <typename Work> auto guarded(Work&& work);
    template <typename Work> auto inWriteTransaction(Work&& work);
    std::optional<Row> rowOf(const PgResult& result, int row, int first) const;
    void requireUnchanged(const std::optional<Row>& stored, const ReadValues& read) const;

    QString m_context; // the context lines of every message: the link file and the server
    QString m_linkPath;
    std::pair<qint64, qint64> m_linkStamp; // the link file's size and modification time
    PgConnection m_connection;
    bool m_readOnly = false;
    bool m_stale = false;
    // The counter as it stands after this connection's own commits, and the version shown
    // for it: a move of the counter that no own commit explains is another client's.
    qint64 m_expected = 0;
    qint64 m_reported = 0;
    // The statements, made once the columns are bound.
    QByteArray m_selectIds;
    std::vector<QByteArray> m_selectRange; // per bound column
    QByteArray m_selectRow;
    std::vector<QByteArray> m_selectValue; // per bound column
    QByteArray m_insert;
    QByteArray m_lockRow; // the record read and locked for a checked write
    QByteArray m_update;
    QByteArray m_delete;
    QByteArray m_nextId;   // the id for a new record
    QByteArray m_raiseIds; // the sequence raised to a deleted id
    int m_columnCount = 0;
};
