#pragma once

#include <sqlite3.h>

// Hands a test the SQLite connections this process opens while the spy lives, the store's
// own included, so that a test can set a connection's limits or read its settings without
// any seam in the store. Registered as an automatic extension: SQLite calls it for every
// connection as it opens, before the connection's first statement.
class ConnectionSpy
{
public:
    ConnectionSpy()
    {
        s_last = nullptr;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&opened));
    }
    ~ConnectionSpy() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&opened)); }
    ConnectionSpy(const ConnectionSpy&) = delete;
    ConnectionSpy& operator=(const ConnectionSpy&) = delete;

    // The connection opened last, or null; it belongs to whoever opened it.
    sqlite3* last() const { return s_last; }

private:
    static int opened(sqlite3* connection, const char**, const sqlite3_api_routines*)
    {
        s_last = connection;
        return SQLITE_OK;
    }

    static inline sqlite3* s_last = nullptr;
};
