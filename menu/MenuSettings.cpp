#include "menu/MenuSettings.h"

#include "registry/core/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace menu {

namespace {

const QString kTableName = QStringLiteral("table.db");
const QString kFolderKey = QStringLiteral("registryFolder");

} // namespace

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(QString::fromLatin1(kOrganization),
                                       QString::fromLatin1(kSettingsName));
}

QString registryFolder(const QSettings& settings)
{
    return settings.value(kFolderKey, QDir::homePath()).toString();
}

bool folderIsRemembered(const QSettings& settings)
{
    return settings.contains(kFolderKey);
}

QString tablePath(const QSettings& settings)
{
    return QDir(registryFolder(settings)).filePath(kTableName);
}

void rememberFolder(QSettings& settings, const QString& folder)
{
    settings.setValue(kFolderKey, folder);
    settings.sync();
}

QString useTable(QSettings& settings, const QString& table)
{
    const QFileInfo file(table);
    // Lorven opens the file of exactly this name in the folder it starts in.
    if (file.fileName() != kTableName || !file.isFile()) {
        return QStringLiteral("Lorven работает только с файлом, который называется table.db. "
                              "Выбранный файл «%1» не подходит.")
            .arg(QDir::toNativeSeparators(table));
    }
    rememberFolder(settings, file.absolutePath());
    return {};
}

QString makeEmptyTable(QSettings& settings, const QString& folder)
{
    const QString table = QDir(folder).filePath(kTableName);
    try {
        // The same empty table the table tool makes.
        if (!QFileInfo(table).isFile()) {
            registry::create(table, 0, 1);
        }
    } catch (const std::exception& error) {
        return QStringLiteral("Не удалось создать пустой реестр.\n\n%1")
            .arg(QString::fromUtf8(error.what()));
    }
    rememberFolder(settings, QFileInfo(folder).absoluteFilePath());
    return {};
}

} // namespace menu
