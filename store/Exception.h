#pragma once

#include "base/Exception.h"

#include <QString>

// A failure reported by the table itself; the message reads "Table1: <text>".
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
    const char* kindName() const noexcept override { return "EDatabaseError"; }
};

// The table's own failure, formed "%s: %s" from the component's name and the text.
inline EDatabaseError componentError(const QString& component, const QString& text)
{
    return EDatabaseError(component + QStringLiteral(": ") + text);
}

// A failure inside the database engine: its description, then context lines
// (such as "File: /path/table.db"), one per line, no line break at the end.
class EDBEngineError : public EDatabaseError
{
public:
    EDBEngineError(QString message, int errorCode)
        : EDatabaseError(std::move(message)), m_errorCode(errorCode)
    {}
    const char* kindName() const noexcept override { return "EDBEngineError"; }
    // SQLite's extended result code, or 0 for a failure detected by the store.
    int errorCode() const noexcept { return m_errorCode; }

private:
    int m_errorCode;
};
