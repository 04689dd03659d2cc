#include "desk/Counts.h"

#include <QLocale>

namespace counts {

QString agreeing(qint64 count, const QString& one, const QString& few, const QString& many)
{
    const qint64 magnitude = count < 0 ? -count : count;
    const qint64 lastTwo = magnitude % 100;
    const qint64 last = magnitude % 10;
    if (lastTwo >= 11 && lastTwo <= 14) {
        return many;
    }
    return last == 1 ? one : (last >= 2 && last <= 4) ? few : many;
}

QString number(qint64 count)
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian.toString(count);
}

QString counted(qint64 count, const QString& one, const QString& few, const QString& many)
{
    return number(count) + u' ' + agreeing(count, one, few, many);
}

QString records(qint64 count)
{
    return counted(count, QStringLiteral("запись"), QStringLiteral("записи"),
                   QStringLiteral("записей"));
}

} // namespace counts
