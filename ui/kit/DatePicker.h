#pragma once

#include <QDateEdit>

namespace kit {

// A date-only picker in the system's short date format with a drop-down calendar. Tab and
// Shift+Tab leave the control like any other instead of moving between the date's parts.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace kit
