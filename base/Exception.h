#pragma once

#include <QByteArray>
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
