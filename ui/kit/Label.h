#pragma once

#include <QLabel>

namespace kit {

// A caption shown as plain text (never markup) in the default font. The label sizes itself
// to its text whenever the text changes; it keeps its top-left corner.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString& caption = QString(), QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const { return text(); }
};

} // namespace kit
