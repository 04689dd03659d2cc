#pragma once

#include "ui/kit/DialogForm.h"

namespace kit {
class Button;
class Label;
class LabeledEdit;
class MemoEdit;
} // namespace kit

// The add-record dialog: a record view of its own whose "Добавить" stores a new organization
// record, has the main window list the table again and report the addition, then clears
// itself and closes. Closing it otherwise only hides it, its text kept for the next showing.
// No default or cancel button: Enter and Esc run nothing. Its controls are owned by the
// dialog.
class TForm3 : public kit::DialogForm
{
    Q_OBJECT
public:
    TForm3();

    // The record view, paired with the fields by position: Name, Adress, Rek, Tel1 (the
    // upper telephone, LabeledEdit4), Tel2 (the lower one, LabeledEdit3), Prim.
    kit::LabeledEdit* LabeledEdit1;
    kit::LabeledEdit* LabeledEdit2;
    kit::MemoEdit* Memo1;
    kit::LabeledEdit* LabeledEdit4;
    kit::LabeledEdit* LabeledEdit3;
    kit::MemoEdit* Memo2;
    kit::Button* BitBtn5;
    kit::Button* BitBtn2;
    kit::Button* BitBtn7;
    kit::Label* Label7;
    kit::Label* Label8;

    // "Отмена": hides the dialog; nothing is stored and nothing cleared.
    void BitBtn5Click();
    // "Добавить": refuses an empty name with an error box. Otherwise stores the record; a
    // failed field write or commit drops the pending record and fails with the table's
    // error, the dialog staying open with its text.
    void BitBtn2Click();
    // "Очистить": empties the six controls.
    void BitBtn7Click();
};

extern TForm3* Form3;
