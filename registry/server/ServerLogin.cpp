#include "registry/server/ServerLogin.h"

#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "store/PgConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace registry {

namespace {

// A value of a connection string: quoted, its quote and backslash escaped.
QString quotedValue(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + quoted + u'\'';
}

// A field of the password file, ':' and '\' escaped.
QByteArray passwordField(const QString& value)
{
    QByteArray field;
    for (const char c : value.toUtf8()) {
        if (c == ':' || c == '\\')
            field += '\\';
        field += c;
    }
    return field;
}

// The first four fields of a password file's line, as written (escapes kept), joined by ':':
// what tells whose line it is. Empty for a comment or a line of fewer fields.
QByteArray lineKey(const QByteArray& line)
{
    if (line.startsWith('#'))
        return {};
    int fields = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == ':' && ++fields == 4) {
            return line.left(i);
        }
    }
    return {};
}

} // namespace

QString conninfoOf(const ServerAddress& address)
{
    QStringList parts;
    const std::pair<const char*, const QString*> values[] = {{"host", &address.host},
                                                             {"port", &address.port},
                                                             {"dbname", &address.database},
                                                             {"user", &address.user}};
    for (const auto& [keyword, value] : values) {
        if (!value->isEmpty())
            parts << QString::fromLatin1(keyword) + u'=' + quotedValue(*value);
    }
    return parts.join(u' ');
}

QString passwordFilePath()
{
    return ::passwordFilePath();
}

void rememberPassword(const ServerAddress& address, const QString& password)
{
    // The default host and port as libpq matches them against the file: "localhost" for its
    // default socket, its compiled-in port.
    const QByteArray key =
        passwordField(address.host.isEmpty() ? QStringLiteral("localhost") : address.host) + ':' +
        passwordField(address.port.isEmpty() ? QStringLiteral("5432") : address.port) + ':' +
        passwordField(address.database) + ':' + passwordField(address.user);
    // A link to the file is followed: the file it names is the one libpq reads.
    QString path = passwordFilePath();
    const QFileInfo info(path);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        path = info.canonicalFilePath();
    const auto failed = [&path](const QString& reason) {
        return RegistryError(ToolText::tr("cannot keep the password in %1: %2")
                                 .arg(QDir::toNativeSeparators(path), reason));
    };

    QList<QByteArray> lines;
    if (QFileInfo::exists(path)) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            throw failed(old.errorString());
        lines = old.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
    }
    QByteArray written = key + ':' + passwordField(password) + '\n';
    for (const QByteArray& line : lines) {
        if (lineKey(line) != key)
            written += line + '\n';
    }

    QSaveFile file(path);
    // Closed to others before a byte of the password is written.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failed(file.errorString());
    if (file.write(written) != written.size() || !file.commit())
        throw failed(file.errorString());
}

} // namespace registry
