#pragma once

#include <QString>
#include <exception>

// Base of every failure the program raises. Carries the message shown to the user
// and the name of its kind, which the last-chance report prints ("EDBEngineError").
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {}

    const QString& message() const noexcept { return m_message; }
    virtual const char* kindName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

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
