#pragma once

#include <SQLiteCpp/Statement.h>

// Resets a prepared statement when the scope ends, however it ends, so that no statement
// stays active and keeps the file's shared lock once its caller is done with it.
class StatementReset
{
public:
    explicit StatementReset(SQLite::Statement& statement) : m_statement(statement) {}
    ~StatementReset() { m_statement.tryReset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    SQLite::Statement& m_statement;
};
