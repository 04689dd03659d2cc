#pragma once

#include <QString>

// How the desk says a count in Russian: its digits grouped as Russian writes them ("100 000"),
// and the noun (or participle) in the form that agrees with it.
namespace counts {

// The form that agrees with count: one ("1", "21", "101"), few ("2"–"4", "22") or many ("5"–"20",
// "11"–"14", "111", "25").
QString agreeing(qint64 count, const QString& one, const QString& few, const QString& many);

// count as Russian writes it: "100 000".
QString number(qint64 count);

// The count and its agreeing noun: "1 запись", "3 записи", "100 000 записей".
QString counted(qint64 count, const QString& one, const QString& few, const QString& many);

// "1 запись", "3 записи", "11 записей".
QString records(qint64 count);

} // namespace counts
