#pragma once

#include "ui/RecordView.h"
#include "ui/kit/MainForm.h"

#include <cstdint>

class QMenu;
class QMenuBar;

namespace kit {
class Button;
class DatePicker;
class Label;
class LabeledEdit;
class ListBox;
class MemoEdit;
class MenuItem;
class StatusBar;
} // namespace kit

// The main window: the list of organization names, the record view of one organization,
// the command buttons, the menus and the status line. Reaches the table only through
// DataModule2->Table1, by field position. Its controls are owned by the window.
class TForm1 : public kit::MainForm
{
    Q_OBJECT
public:
    // Builds the window hidden and runs FormCreate through the event entry, so a failure
    // there is reported and creation still completes.
    explicit TForm1(QWidget* parent = nullptr);

    kit::LabeledEdit* LabeledEdit1;
    kit::ListBox* ListBox1;
    kit::LabeledEdit* LabeledEdit2;
    kit::LabeledEdit* LabeledEdit3;
    kit::LabeledEdit* LabeledEdit4;
    kit::Button* BitBtn1;
    kit::Button* BitBtn2;
    kit::Button* BitBtn3;
    kit::Button* BitBtn4;
    kit::Label* Label1;
    kit::Label* Label2;
    kit::Label* Label3;
    kit::Label* Label4;
    QMenuBar* MainMenu1;
    kit::MenuItem* N1;
    kit::MenuItem* N2;
    kit::MenuItem* N3;
    kit::MenuItem* N4;
    kit::MenuItem* N5;
    kit::MenuItem* N6;
    kit::Label* Label5;
    QMenu* PopupMenu1;
    kit::MenuItem* N7;
    kit::MenuItem* N8;
    kit::MenuItem* N9;
    kit::Label* Label6;
    kit::StatusBar* StatusBar1;
    kit::Button* BitBtn5;
    kit::Button* BitBtn6;
    kit::MemoEdit* Memo1;
    kit::Label* Label7;
    kit::MemoEdit* Memo2;
    kit::Label* Label8;
    kit::DatePicker* DateTimePicker1;
    kit::Label* Label9;
    kit::Button* BitBtn7;
    kit::Button* BitBtn8;

    // Open base: rebuilds the list from the table and takes the record count. A failure
    // while the names are read leaves the names read so far and the new count.
    void BitBtn1Click();
    // Adds the record view as a new record, refusing an empty name and a name the list
    // holds exactly. A field write or commit that fails stores nothing, leaves no record
    // pending and ends the command with that failure; the record view stays as typed.
    void BitBtn2Click();
    // Empties the list and the record view; the labels, the status line, reccount and
    // the table stay as they are.
    void clearall();
    void ListBox1Click();
    // Deletes the table's current record after the warning question, when a name is
    // selected and the answer is Yes. After a click whose record could not be read it is
    // refused at once, as the save is.
    void BitBtn3Click();
    // Writes the record view over the table's current record when a name is selected; the
    // list stays as read. Fails like the add, leaving the stored record as it was.
    void BitBtn4Click();
    // Closes the table, then the main window, which ends the program.
    void BitBtn5Click();
    // Each menu item clicks its button: N2, N7 add; N3, N8 delete; N4, N9 save; N5 exit.
    void N7Click();
    void N8Click();
    void N9Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    // Makes the record at the list's selected position (the first for none) the table's
    // current record and shows it. When the table fails, the record view is emptied, so that
    // it never shows an organization that is not the current record; Label4 keeps the new
    // number.
    void select();
    void BitBtn6Click();
    void N6Click();
    // Empties the record view only: the list, its selection and the table stay.
    void BitBtn7Click();
    void FormCreate();
    void BitBtn8Click();

private:
    void buildRecordView();
    void buildButtons();
    void buildMenus();
    void buildListAndLabels();
    void orderTabs();

    // What select last showed, so that a save leaves alone what the user did not change.
    windows::ShownRecord m_shown;
};

extern TForm1* Form1;
// The record count taken by the last open base.
extern std::int32_t reccount;
