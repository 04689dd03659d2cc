#include "ui/kit/MessageBoxes.h"

#include "ui/kit/DialogForm.h"
#include "ui/kit/FramePlacement.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/ShownText.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace kit {

namespace {

struct BoxButton
{
    QString caption;
    int answer;
};

// A message box built by hand rather than with QMessageBox, whose button order follows the
// desktop's convention: here the buttons keep the order given. A letter marked with '&'
// answers its button without Alt too.
class MessageDialog : public QDialog
{
public:
    MessageDialog(const QString& caption, QStyle::StandardPixmap icon, const QString& text,
                  const std::vector<BoxButton>& buttons, int escapeAnswer)
        : m_escapeAnswer(escapeAnswer)
    {
        setWindowTitle(caption);
        setWindowModality(Qt::ApplicationModal);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);

        auto* iconLabel = new QLabel(this);
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(iconSize));
        iconLabel->setAlignment(Qt::AlignTop);

        auto* textLabel = new QLabel(this);
        m_text = textLabel;
        textLabel->setTextFormat(Qt::PlainText);
        textLabel->setText(toLineFeeds(text));
        fitToHalfScreen(textLabel);

        auto* row = new QHBoxLayout;
        row->addStretch();
        for (const BoxButton& button : buttons) {
            auto* pushButton = new QPushButton(button.caption, this);
            pushButton->setAutoDefault(true); // Enter answers the button with the focus
            const int answer = button.answer;
            connect(pushButton, &QPushButton::clicked, this, [this, answer] { done(answer); });
            row->addWidget(pushButton);
            m_buttons.push_back(pushButton);
        }
        row->addStretch();

        auto* grid = new QGridLayout(this);
        grid->setSizeConstraint(QLayout::SetFixedSize);
        grid->addWidget(iconLabel, 0, 0);
        grid->addWidget(textLabel, 0, 1);
        grid->addLayout(row, 1, 0, 1, 2);

        m_buttons.front()->setDefault(true);
        m_buttons.front()->setFocus();
    }

    // Shows the box centred on the screen and returns the answer.
    int ask()
    {
        adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            placeFrame(this, [area = screen->geometry()](const QSize& frameSize) {
                return DialogForm::centredPosition(area, frameSize);
            });
        }
        const int result = exec();
        return result == QDialog::Rejected ? m_escapeAnswer : result;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) {
            for (QPushButton* button : m_buttons) {
                const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
                if (!mnemonic.isEmpty() && mnemonic[0].key() == event->key()) {
                    button->click();
                    return;
                }
            }
        }
        QDialog::keyPressEvent(event);
    }

private:
    // A line wider than half the screen wraps between words.
    static void fitToHalfScreen(QLabel* label)
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const int halfScreen = screen->geometry().width() / 2;
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : label->text().split(u'\n'))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        if (widest > halfScreen) {
            label->setWordWrap(true);
            label->setFixedWidth(halfScreen);
        }
    }

public:
    const QLabel* text() const { return m_text; }
    const std::vector<QPushButton*>& buttons() const { return m_buttons; }

private:
    int m_escapeAnswer;
    QLabel* m_text = nullptr;
    std::vector<QPushButton*> m_buttons;
};

int showBox(const QString& caption, QStyle::StandardPixmap icon, const QString& text,
            const std::vector<BoxButton>& buttons, int escapeAnswer)
{
    MessageDialog dialog(caption, icon, text, buttons, escapeAnswer);
    return dialog.ask();
}

const std::vector<BoxButton> okOnly{{QStringLiteral("OK"), AnswerYes}};

QString& titleSetting()
{
    static QString title;
    return title;
}

ReportSink& lastChanceSink()
{
    static ReportSink sink;
    return sink;
}

Flavour& flavourSetting()
{
    static Flavour flavour = Flavour::Main;
    return flavour;
}

QMessageBox::Icon iconOf(Tone tone)
{
    switch (tone) {
    case Tone::Information:
        return QMessageBox::Information;
    case Tone::Warning:
        return QMessageBox::Warning;
    case Tone::Critical:
        return QMessageBox::Critical;
    case Tone::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(Choice::Role role)
{
    switch (role) {
    case Choice::Role::Accept:
        return QMessageBox::AcceptRole;
    case Choice::Role::Action:
        return QMessageBox::ActionRole;
    case Choice::Role::Reject:
        return QMessageBox::RejectRole;
    }
    return QMessageBox::ActionRole;
}

// A box of the Russian flavour lays out a bounded part of its text, the whole of it in the
// details the box shows on demand.
void setBoxText(QMessageBox& box, const QString& text)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(shownPart(text));
    if (isCut(text))
        box.setDetailedText(text);
}

} // namespace

void errorBox(const QString& text)
{
    showBox(QStringLiteral("Error"), QStyle::SP_MessageBoxCritical, text, okOnly, AnswerCancel);
}

int warningQuestion(const QString& text)
{
    return showBox(QStringLiteral("Warning"), QStyle::SP_MessageBoxWarning, text,
                   {{QStringLiteral("&Yes"), AnswerYes},
                    {QStringLiteral("&No"), AnswerNo},
                    {QStringLiteral("Cancel"), AnswerCancel}},
                   AnswerCancel);
}

void setApplicationTitle(const QString& title)
{
    titleSetting() = title;
}

QString applicationTitle()
{
    return titleSetting().isEmpty() ? QGuiApplication::applicationDisplayName() : titleSetting();
}

QString errorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorReport(const QString& message)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (flavourSetting() == Flavour::Russian) {
        tell(QApplication::activeWindow(), applicationTitle(), message, Tone::Critical);
        return;
    }
    showBox(applicationTitle(), QStyle::SP_MessageBoxCritical, errorReportText(message), okOnly,
            AnswerCancel);
}

QString lastChanceText(const QString& kindName, const QString& moduleFileName,
                       std::uint32_t address, const QString& message)
{
    const QString location = QString::number(address, 16).toUpper().rightJustified(8, u'0');
    const QString dot =
        !message.isEmpty() && !message.endsWith(u'.') ? QStringLiteral(".") : QString();
    return QStringLiteral("Exception ") + kindName + QStringLiteral(" in module ") +
           moduleFileName + QStringLiteral(" at ") + location + QStringLiteral(".\r\n") + message +
           dot + QStringLiteral("\r\n");
}

void showLastChanceReport(const QString& text)
{
    if (lastChanceSink()) {
        lastChanceSink()(text);
        return;
    }
    showBox(QStringLiteral("Application Error"), QStyle::SP_MessageBoxCritical, text, okOnly,
            AnswerCancel);
}

void setLastChanceSink(ReportSink sink)
{
    lastChanceSink() = std::move(sink);
}

void tell(QWidget* parent, const QString& caption, const QString& text, Tone tone)
{
    QMessageBox box(iconOf(tone), caption, {}, QMessageBox::Ok, parent);
    setBoxText(box, text);
    box.exec();
}

bool confirm(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, {}, QMessageBox::Yes | QMessageBox::No, parent);
    setBoxText(box, text);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int choose(QWidget* parent, const QString& caption, const QString& text, Tone tone,
           const std::vector<Choice>& choices, int defaultChoice, int escapeChoice)
{
    QMessageBox box(iconOf(tone), caption, {}, QMessageBox::NoButton, parent);
    setBoxText(box, text);
    std::vector<QPushButton*> buttons;
    for (const Choice& choice : choices) {
        QPushButton* button = box.addButton(choice.caption, roleOf(choice.role));
        // Enter presses the default button even while this one has the focus.
        if (choice.clickOnly)
            button->setAutoDefault(false);
        buttons.push_back(button);
    }
    box.setDefaultButton(buttons.at(static_cast<std::size_t>(defaultChoice)));
    box.setEscapeButton(buttons.at(static_cast<std::size_t>(escapeChoice)));
    box.exec();
    const auto answered = std::find(buttons.cbegin(), buttons.cend(), box.clickedButton());
    return answered == buttons.cend() ? escapeChoice
                                      : static_cast<int>(answered - buttons.cbegin());
}

void setFlavour(Flavour flavour)
{
    flavourSetting() = flavour;
}

OpenBox openBox()
{
    QWidget* modal = QApplication::activeModalWidget();
    OpenBox open;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        open = {box, box->windowTitle(), box->text(), box->textFormat() == Qt::PlainText,
                {},  box->detailedText()};
        const QList<QAbstractButton*> buttons = box->buttons();
        open.buttons.assign(buttons.cbegin(), buttons.cend());
    } else if (auto* dialog = dynamic_cast<MessageDialog*>(modal)) {
        open = {dialog,
                dialog->windowTitle(),
                dialog->text()->text(),
                dialog->text()->textFormat() == Qt::PlainText,
                {}};
        open.buttons.assign(dialog->buttons().cbegin(), dialog->buttons().cend());
    }
    return open;
}

} // namespace kit
