#include "ui/kit/StatusBar.h"

#include <QLabel>

namespace kit {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), m_panel(new QLabel(this))
{
    m_panel->setTextFormat(Qt::PlainText);
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A text wider than the bar is cut off; it never widens the bar or its window.
    m_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(m_panel, 1);
    setSizeGripEnabled(true);
}

void StatusBar::setPanelText(const QString& text)
{
    // The same characters in the same place: a listing passes one text for every record.
    if (text.constData() == m_text.constData() && text.size() == m_text.size())
        return;
    m_text = text;
    m_panel->setText(text);
}

QString StatusBar::panelText() const
{
    return m_panel->text();
}

} // namespace kit
