#include "registry/core/MessagesLocale.h"

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace registry {

// The locale's variables as Qt reads them (LC_ALL, LC_MESSAGES, LANG, and LANGUAGE before
// them), except that a C or POSIX locale keeps the English of the source whatever LANGUAGE
// says, as gettext's programs do, so that LC_ALL=C gives what scripts expect.
QLocale messagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return value == u"C" || value == u"POSIX" || value.startsWith(u"C.") ? QLocale::c()
                                                                                 : QLocale();
        }
    }
    return QLocale();
}

bool loadQtCatalogue(QTranslator& translator, const QLocale& locale)
{
    return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool loadToolCatalogue(QTranslator& translator, const QLocale& locale)
{
    return translator.load(locale, QStringLiteral("lorven-table"), QStringLiteral("_"),
                           QStringLiteral(":/i18n"));
}

} // namespace registry
