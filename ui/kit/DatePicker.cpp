#include "ui/kit/DatePicker.h"

#include "ui/kit/Fonts.h"

#include <QLocale>

namespace kit {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setFont(defaultFont());
    setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    setCalendarPopup(true);
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // QDateTimeEdit steps through the date's sections here; Tab must leave the control.
    return QWidget::focusNextPrevChild(next);
}

} // namespace kit
