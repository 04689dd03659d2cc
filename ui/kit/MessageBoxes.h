#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The program's message boxes. Every box is modal for the whole program (the other
// windows stay disabled while it is open), centred on the screen, and shows its text as
// plain text, never as markup; a CR (alone or as CR LF) in the text starts a new line.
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

} // namespace kit
