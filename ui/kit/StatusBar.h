#pragma once

#include <QStatusBar>

class QLabel;

namespace kit {

// A status bar with one sunken text panel spanning the whole bar, its text left-aligned
// and shown as plain text, and a sizing grip at the right end.
class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setPanelText(const QString& text);
    QString panelText() const;

private:
    QLabel* m_panel;
    QString m_text; // what the panel shows: a listing sets the same text for every record
};

} // namespace kit
