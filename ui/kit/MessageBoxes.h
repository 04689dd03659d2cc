#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

// The program's message boxes, in two flavours: the main window's (below, first), and the
// Russian one of the desk and the launcher (after the last-chance report). Every box shows its
// text as plain text, never as markup. The main window's boxes are modal for the whole program
// (the other windows stay disabled while it is open), centred on the screen; a CR (alone or as
// CR LF) in their text starts a new line.
namespace kit {

// Answers of the warning question.
enum Answer : int
{
    AnswerYes = 6,
    AnswerNo = 7,
    AnswerCancel = 2
};

// Caption "Error", the error (stop) icon, the single default button "OK". Enter, Esc and
// the close box close it.
void errorBox(const QString& text);

// Caption "Warning", the warning icon, the buttons "&Yes", "&No", "Cancel" from left to
// right on every desktop. "&Yes" is the default and has the focus; Enter answers the
// focused button, Y and N answer their buttons, Esc and the close box answer Cancel.
// Returns AnswerYes, AnswerNo or AnswerCancel.
int warningQuestion(const QString& text);

// The caption of the error report: the title set by setApplicationTitle, or
// QGuiApplication::applicationDisplayName() while none is set.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// The error report's text: the message with "." appended when the message is not empty
// and its last character's code is above that of '.' (after a letter or digit, but not
// after ".", ")", "!", "," or a blank).
QString errorReportText(const QString& message);

// The error report for a failure that escaped a handler: ends any mouse capture, then
// shows errorReportText(message) with applicationTitle() as caption, the error icon and a
// single OK. Returns when the user has closed it.
void showErrorReport(const QString& message);

// "Exception <kindName> in module <moduleFileName> at <address>.\r\n<message><dot>\r\n":
// the address as 8 uppercase hexadecimal digits, <dot> "." when the message is not empty
// and does not end with ".", else nothing.
QString lastChanceText(const QString& kindName, const QString& moduleFileName,
                       std::uint32_t address, const QString& message);

// The last-chance report: caption "Application Error", the error icon, a single OK, no
// owner window, modal for the whole program. While a sink is set it receives the text
// instead and no box is shown.
using ReportSink = std::function<void(const QString&)>;
void showLastChanceReport(const QString& text);
void setLastChanceSink(ReportSink sink); // an empty sink restores the box

// The Russian flavour: the boxes of the desk and of the launcher, whose captions and texts are
// their own. Laid out as the desktop lays out its dialogs: the buttons in the desktop's order,
// OK, Yes and No in Qt's own words for the language the program speaks; centred on parent.
enum class Tone
{
    Information,
    Warning,
    Critical,
    Question
};

// Tells text with a single OK.
void tell(QWidget* parent, const QString& caption, const QString& text,
          Tone tone = Tone::Information);

// Asks text with Yes and No, No the default and Esc's answer; true when Yes was answered.
bool confirm(QWidget* parent, const QString& caption, const QString& text);

// A button of choose: its caption and where the desktop puts it.
struct Choice
{
    enum class Role
    {
        Accept,
        Action,
        Reject
    };
    QString caption;
    Role role = Role::Action;
    // Answered by a click only: Enter with the focus on it still answers the default.
    bool clickOnly = false;
};

// Asks text with the buttons given; Enter answers defaultChoice, Esc and the close box
// escapeChoice. Returns the index of the answer.
int choose(QWidget* parent, const QString& caption, const QString& text, Tone tone,
           const std::vector<Choice>& choices, int defaultChoice, int escapeChoice);

// How showErrorReport shows a failure that escaped a handler, chosen once at start: Main, the
// main window's report (the default), or Russian, a Critical box of the Russian flavour under
// applicationTitle() with the message as it is.
enum class Flavour
{
    Main,
    Russian
};
void setFlavour(Flavour flavour);

// The one seam through which tests read and answer the boxes of both flavours: the box open
// now (the active modal widget, when it is one of these boxes), with its caption, its text as
// shown (line breaks as "\n"), whether it is laid out as plain text, and its buttons.
struct OpenBox
{
    QWidget* box = nullptr; // null: no box is open
    QString caption;
    QString text;
    bool plainText = false;
    std::vector<QAbstractButton*> buttons;
    QString details{}; // the whole text, shown on demand, where the box shows a part of it
};
OpenBox openBox();

} // namespace kit
