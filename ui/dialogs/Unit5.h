#pragma once

#include "ui/kit/DialogForm.h"

#include <cstdint>

class QLineEdit;

namespace kit {
class Button;
class Label;
} // namespace kit

// The search dialog: finds a name in the main window's list by its beginning, exactly and
// case-sensitively, searching positions 0 to reccount - 1; a match becomes the list's
// selection and the main window shows its record. Every edit of the text by the user
// searches again from the top. Closing only hides it: its text, findpos and place persist.
// No default or cancel button: Enter and Esc run nothing. Its controls are owned by the
// dialog.
class TForm5 : public kit::DialogForm
{
    Q_OBJECT
public:
    TForm5();

    QLineEdit* Edit1;
    kit::Label* Label1;
    kit::Button* Button1;
    kit::Button* Button2;
    kit::Button* Button3;
    kit::Label* Label2;

    // "Закрыть": hides the dialog.
    void Button3Click();
    // "Найти" and every change of the text: findpos := 0, then the first match from the top.
    void Button1Click();
    // "Найти далее": the first match from findpos on; never wraps.
    void Button2Click();

private:
    // Selects and shows the first list position from `start` to reccount - 1 whose name
    // begins with the text, then sets findpos past it; does nothing when none does. Reading
    // a position the list does not hold fails with the list's error.
    void findFrom(std::int32_t start);
};

extern TForm5* Form5;
// Where "Найти далее" resumes: the position after the last match, 0 after a "Найти" that
// found nothing.
extern std::int32_t findpos;
