#pragma once

#include <QString>
#include <memory>

class QSettings;

// What the menu's two programs, the launcher and the desk, keep between starts in the one
// settings file they share: the registry's folder above all, which the launcher starts Lorven
// in and the desk cares for. Lorven itself reads no settings.
namespace menu {

inline constexpr const char* kOrganization = "Lorven";
inline constexpr const char* kSettingsName = "lorven-launcher";

// The user's settings file of both programs, named by kOrganization and kSettingsName whatever
// names the running application has.
std::unique_ptr<QSettings> openSettings();

// The remembered folder of the registry, the home folder until one is chosen.
QString registryFolder(const QSettings& settings);
bool folderIsRemembered(const QSettings& settings);
// The registry's file: table.db in registryFolder.
QString tablePath(const QSettings& settings);

// Remembers folder as the registry's, written to the file at once, so the other program reads
// it at its next start.
void rememberFolder(QSettings& settings, const QString& folder);

// Remembers the folder of `table`, an existing file named table.db, and returns an empty text;
// otherwise changes nothing and returns, in Russian, why it cannot be used.
QString useTable(QSettings& settings, const QString& table);

// Makes an empty registry, table.db, in folder (an existing one is used, never overwritten) and
// remembers folder; returns an empty text, or in Russian why it could not be made.
QString makeEmptyTable(QSettings& settings, const QString& folder);

} // namespace menu
