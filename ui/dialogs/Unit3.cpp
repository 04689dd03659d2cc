#include "ui/dialogs/Unit3.h"

#include "store/Unit2.h"
#include "ui/RecordView.h"
#include "ui/kit/Button.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/MemoEdit.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"
#include "ui/pictures/Pictures.h"

TForm3* Form3 = nullptr;

using windows::makeButton;
using windows::makeEdit;
using windows::makeLabel;
using windows::makeMemo;

TForm3::TForm3() : kit::DialogForm(kit::Placement::OverMainForm)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Добавление записи в базу."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The client area of an outer 347 x 417 on a frame like the main window's. The frame
    // stays resizable; the controls keep their places.
    resize(329, 386);

    // Created in tab order: down the record view, then "Отмена" before "Добавить" and
    // "Очистить".
    LabeledEdit1 = makeEdit(QStringLiteral("Назнание фирмы:"), {0, 16, 329, 21}, this);
    LabeledEdit2 = makeEdit(QStringLiteral("Адрес:"), {0, 56, 329, 21}, this);
    Memo1 = makeMemo({0, 104, 329, 81}, this);
    LabeledEdit4 = makeEdit(QStringLiteral("Телефон №1"), {0, 208, 329, 21}, this);
    LabeledEdit3 = makeEdit(QStringLiteral("Телефон №2"), {0, 248, 329, 21}, this);
    Memo2 = makeMemo({0, 288, 329, 49}, this);
    BitBtn5 = makeButton(QStringLiteral("Отмена"), pictures::exit(), {232, 352, 97, 25}, this);
    BitBtn2 = makeButton(QStringLiteral("Добавить"), pictures::add(), {8, 352, 99, 25}, this);
    BitBtn7 = makeButton(QStringLiteral("Очистить"), pictures::clear(), {120, 352, 99, 25}, this);
    Label7 = makeLabel(QStringLiteral("Реквизиты:"), {0, 88}, this);
    Label8 = makeLabel(QStringLiteral("Примечания:"), {0, 272}, this);

    BitBtn5->onClick([this] { BitBtn5Click(); });
    BitBtn2->onClick([this] { BitBtn2Click(); });
    BitBtn7->onClick([this] { BitBtn7Click(); });
}

void TForm3::BitBtn5Click()
{
    close();
}

void TForm3::BitBtn2Click()
{
    if (LabeledEdit1->text().isEmpty()) {
        kit::errorBox(QStringLiteral("Не введён идендифицирующий параметр записи."));
        return;
    }
    TTable& table = *DataModule2->Table1;
    table.Insert();
    windows::storeRecordView(*this, table);
    Form1->clearall();
    Form1->BitBtn1->Click();
    Form1->StatusBar1->setPanelText(QStringLiteral("Запись добавленна в базу."));
    BitBtn7->Click();
    close();
}

void TForm3::BitBtn7Click()
{
    windows::clearRecordView(*this);
}
