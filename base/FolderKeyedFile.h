#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace base {

// A file of the user's runtime folder kept for folder: named prefix and a hash of the folder's
// canonical path, so that every spelling of the folder finds the same file and no character of
// the path reaches the name. The user's runtime folder is the user's alone; the shared temporary
// folder serves only where there is none.
inline QString folderKeyedFile(const QString& folder, const QString& prefix,
                               const QString& suffix = {})
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        runtime = QDir::tempPath();
    }
    return QDir(runtime).filePath(prefix + QString::fromLatin1(hash) + suffix);
}

} // namespace base
