#pragma once

#include <QCoreApplication>

// The context under which every message of lorven-table is translated: write a message as
// ToolText::tr("…") in English, and lupdate finds it for the catalogues. A class at global
// scope, because lupdate names a context after the class as written, namespaces included,
// while the macro translates under the bare name given to it.
class ToolText
{
    Q_DECLARE_TR_FUNCTIONS(ToolText)
};
