#pragma once

#include "ui/kit/DialogForm.h"

#include <functional>

class QFrame;
class QLabel;

namespace kit {
class Button;
class Label;
class MemoEdit;
} // namespace kit

// The about box: the program's title, a short text and the author's web address as a link
// that opens in the user's web browser. A fixed-size black dialog whose only button, "OK",
// is the default; Esc runs nothing, and Enter in the read-only memo is taken by the memo.
// Closing only hides it. Its controls are owned by the box.
class TAboutBox : public kit::DialogForm
{
    Q_OBJECT
public:
    TAboutBox();

    QFrame* Panel1;
    QLabel* ProgramIcon;
    kit::Button* OKButton;
    kit::MemoEdit* Memo1;
    kit::Label* Label1;
    kit::Label* Label2;

    // Opens "http://" followed by the link's caption; a failure to open shows nothing.
    void Label1Click();
    // Hides the box.
    void OKButtonClick();

    // What opens a web address; QDesktopServices::openUrl unless set. Its result is not
    // looked at. An empty opener restores the default.
    using UrlOpener = std::function<void(const QString& address)>;
    void setUrlOpener(UrlOpener opener);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UrlOpener m_openUrl;
};

extern TAboutBox* AboutBox;
