#pragma once

#include <QLocale>

class QTranslator;

// The language the user's messages are in, shared by lorven-table and the launcher.
namespace registry {

// The user's locale for messages: C and POSIX mean English, whatever LANGUAGE says.
QLocale messagesLocale();

// Loads Qt's own catalogue for the locale into translator (its file dialogs, standard buttons
// and command-line help; Debian: qt6-translations-l10n). False for English and for a language
// Qt has no catalogue for: nothing to install then.
bool loadQtCatalogue(QTranslator& translator, const QLocale& locale = messagesLocale());

// Loads the library's own catalogue for the locale (its messages and lorven-table's), built
// into the library. False for English, the language of the source.
bool loadToolCatalogue(QTranslator& translator, const QLocale& locale = messagesLocale());

} // namespace registry
