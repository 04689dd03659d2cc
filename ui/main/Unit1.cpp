#include "ui/main/Unit1.h"

#include "store/Unit2.h"
#include "ui/RecordView.h"
#include "ui/dialogs/Unit3.h"
#include "ui/dialogs/Unit5.h"
#include "ui/dialogs/Unit6.h"
#include "ui/kit/Button.h"
#include "ui/kit/DatePicker.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MemoEdit.h"
#include "ui/kit/MenuItem.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/NameMatcher.h"
#include "ui/kit/ShortcutRouter.h"
#include "ui/kit/StatusBar.h"
#include "ui/pictures/Pictures.h"

#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <exception>

TForm1* Form1 = nullptr;
std::int32_t reccount = 0;

namespace {

using windows::makeButton;
using windows::makeEdit;
using windows::makeLabel;
using windows::makeMemo;

const QString baseOpened = QStringLiteral("База открыта и готова к работе.");
const QString noSelection = QStringLiteral("Не выбран элемент из списка");

// Runs `undo` when the scope is left by an exception, and lets the exception go on.
template <typename Undo> class OnFailure
{
public:
    explicit OnFailure(Undo undo) : m_undo(std::move(undo)) {}
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;
    ~OnFailure()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            m_undo();
    }

private:
    Undo m_undo;
    int m_exceptions = std::uncaught_exceptions();
};

kit::MenuItem* makeItem(const QString& caption, const QString& shortcutText, const QPixmap& picture,
                        QObject* parent)
{
    auto* item = new kit::MenuItem(caption, parent);
    item->setShortcutText(shortcutText);
    item->setPicture(picture.toImage());
    return item;
}

} // namespace

TForm1::TForm1(QWidget* parent) : kit::MainForm(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Прога для ... v 1.0b"));
    setWindowIcon(pictures::mainIcon());

    buildListAndLabels();
    buildRecordView();
    buildButtons();
    buildMenus();
    orderTabs();

    setClientSize(675, 404);
    StatusBar1 = new kit::StatusBar(this);
    StatusBar1->setFixedHeight(19);
    attachStatusBar(StatusBar1);
    moveOuter(241, 138);

    kit::runHandler([this] { FormCreate(); });
}

void TForm1::buildListAndLabels()
{
    QWidget* area = client();
    Label5 = makeLabel(QStringLiteral("Прграмма Лорвен"), {0, 0}, area);
    QFont heading = kit::defaultFont();
    heading.setPixelSize(13);
    heading.setBold(true);
    Label5->setFont(heading);
    QPalette navy = Label5->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label5->setPalette(navy);
    Label5->adjustSize();

    Label2 = makeLabel(QStringLiteral("Записей:"), {0, 24}, area);
    Label1 = makeLabel(QString(), {48, 24}, area);
    Label3 = makeLabel(QStringLiteral("Запись №:"), {80, 24}, area);
    Label4 = makeLabel(QString(), {139, 24}, area);

    Label6 = makeLabel(QStringLiteral("Список организаций:"), {464, 0}, area);
    ListBox1 = new kit::ListBox(area);
    ListBox1->setGeometry(464, 16, 209, 329);
    ListBox1->onClick([this] { ListBox1Click(); });

    Label9 = makeLabel(QStringLiteral("Сегодня:"), {368, 240}, area);
    DateTimePicker1 = new kit::DatePicker(area);
    DateTimePicker1->setGeometry(368, 256, 89, 21);
}

void TForm1::buildRecordView()
{
    QWidget* area = client();
    LabeledEdit1 = makeEdit(QStringLiteral("Назнание фирмы:"), {0, 56, 329, 21}, area);
    LabeledEdit2 = makeEdit(QStringLiteral("Адрес:"), {0, 96, 329, 21}, area);
    Label7 = makeLabel(QStringLiteral("Реквизиты:"), {0, 128}, area);
    Memo1 = makeMemo({0, 144, 329, 81}, area);
    LabeledEdit4 = makeEdit(QStringLiteral("Телефон №1"), {0, 248, 321, 21}, area);
    LabeledEdit3 = makeEdit(QStringLiteral("Телефон №2"), {0, 288, 321, 21}, area);
    Label8 = makeLabel(QStringLiteral("Примечания:"), {0, 320}, area);
    Memo2 = makeMemo({0, 336, 329, 49}, area);
}

void TForm1::buildButtons()
{
    QWidget* area = client();
    BitBtn1 =
        makeButton(QStringLiteral("Открыть базу"), pictures::openBase(), {360, 16, 99, 25}, area);
    BitBtn8 =
        makeButton(QStringLiteral("Добавить"), pictures::addDialog(), {360, 48, 97, 25}, area);
    BitBtn2 = makeButton(QStringLiteral("Добавить"), pictures::add(), {360, 80, 99, 25}, area);
    BitBtn3 = makeButton(QStringLiteral("Удалить"), pictures::remove(), {360, 112, 99, 25}, area);
    BitBtn4 = makeButton(QStringLiteral("Сохранить"), pictures::save(), {360, 144, 99, 25}, area);
    BitBtn6 = makeButton(QStringLiteral("Поиск"), pictures::search(), {360, 176, 99, 25}, area);
    BitBtn7 = makeButton(QStringLiteral("Очистить"), pictures::clear(), {360, 208, 99, 25}, area);
    BitBtn5 = makeButton(QStringLiteral("Выход"), pictures::exit(), {592, 360, 83, 25}, area);

    BitBtn1->onClick([this] { BitBtn1Click(); });
    BitBtn2->onClick([this] { BitBtn2Click(); });
    BitBtn3->onClick([this] { BitBtn3Click(); });
    BitBtn4->onClick([this] { BitBtn4Click(); });
    BitBtn5->onClick([this] { BitBtn5Click(); });
    BitBtn6->onClick([this] { BitBtn6Click(); });
    BitBtn7->onClick([this] { BitBtn7Click(); });
    BitBtn8->onClick([this] { BitBtn8Click(); });
}

void TForm1::buildMenus()
{
    MainMenu1 = menuBar();
    N1 = new kit::MenuItem(QStringLiteral("Файл"), this);
    N2 = makeItem(QStringLiteral("Добавить"), QStringLiteral("Ins"), pictures::add(), this);
    N3 = makeItem(QStringLiteral("Удалить"), QStringLiteral("Del"), pictures::remove(), this);
    N4 = makeItem(QStringLiteral("Сохранить"), QStringLiteral("Ctrl+S"), pictures::save(), this);
    N5 = makeItem(QStringLiteral("Выход"), QString(), pictures::exit(), this);
    N6 = new kit::MenuItem(QStringLiteral("?"), this);
    auto* fileMenu = new QMenu(this);
    fileMenu->addActions({N2, N3, N4, N5});
    N1->setMenu(fileMenu);
    MainMenu1->addAction(N1);
    MainMenu1->addAction(N6);

    PopupMenu1 = new QMenu(this);
    N7 = makeItem(QStringLiteral("Добавить"), QStringLiteral("Ins"), pictures::add(), this);
    N8 = makeItem(QStringLiteral("Удалить"), QStringLiteral("Del"), pictures::remove(), this);
    N9 = makeItem(QStringLiteral("Сохранить"), QStringLiteral("Ctrl+S"), pictures::save(), this);
    PopupMenu1->addActions({N7, N8, N9});
    ListBox1->setPopupMenu(PopupMenu1);

    // Ins, Del and Ctrl+S reach the commands before the focused control sees them; with the
    // list focused its pop-up menu answers, elsewhere the main menu.
    auto* shortcuts = new kit::ShortcutRouter(this);
    const auto route = [this, shortcuts](QKeyCombination key, kit::MenuItem* listItem,
                                         kit::MenuItem* windowItem) {
        shortcuts->addShortcut(QKeySequence(key), [=, this](QWidget* focused) {
            (focused == ListBox1 ? listItem : windowItem)->Click();
        });
    };
    route(Qt::Key_Insert, N7, N2);
    route(Qt::Key_Delete, N8, N3);
    route(Qt::CTRL | Qt::Key_S, N9, N4);

    N2->onClick([this] { N2Click(); });
    N3->onClick([this] { N3Click(); });
    N4->onClick([this] { N4Click(); });
    N5->onClick([this] { N5Click(); });
    N6->onClick([this] { N6Click(); });
    N7->onClick([this] { N7Click(); });
    N8->onClick([this] { N8Click(); });
    N9->onClick([this] { N9Click(); });
}

void TForm1::orderTabs()
{
    // Name, list, address, then "Телефон №2" before "Телефон №1", the buttons, the memos.
    QWidget* const cycle[] = {
        LabeledEdit1, ListBox1,        LabeledEdit2, LabeledEdit3, LabeledEdit4, BitBtn1,
        BitBtn2,      BitBtn3,         BitBtn4,      BitBtn5,      BitBtn6,      Memo1,
        Memo2,        DateTimePicker1, BitBtn7,      BitBtn8,
    };
    for (std::size_t i = 0; i + 1 < std::size(cycle); ++i)
        QWidget::setTabOrder(cycle[i], cycle[i + 1]);
}

void TForm1::BitBtn1Click()
{
    clearall();
    TTable& table = *DataModule2->Table1;
    table.First();
    reccount = table.RecordCount();
    Label1->setCaption(QString::number(reccount));
    for (std::int32_t i = 0; i < reccount; ++i) {
        table.First();
        table.MoveBy(i);
        ListBox1->addItemUtf8(table.Fields[0].AsUtf8());
        StatusBar1->setPanelText(baseOpened);
    }
}

void TForm1::BitBtn2Click()
{
    const QString name = LabeledEdit1->text();
    if (name.isEmpty()) {
        kit::errorBox(QStringLiteral("Не введён идендифицирующий параметр записи."));
        return;
    }
    // Equal means exactly equal: letter case and blanks count.
    const kit::NameMatcher listed(name, kit::NameMatcher::Kind::Equals);
    if (ListBox1->find(listed, 0, ListBox1->count()) >= 0) {
        kit::errorBox(QStringLiteral("Такая запись уже существует."));
        return;
    }
    TTable& table = *DataModule2->Table1;
    table.Insert();
    windows::storeRecordView(*this, table);
    clearall();
    BitBtn1->Click();
    StatusBar1->setPanelText(QStringLiteral("Запись добавленна в базу."));
}

void TForm1::clearall()
{
    ListBox1->clear();
    BitBtn7Click();
}

void TForm1::ListBox1Click()
{
    select();
}

void TForm1::BitBtn3Click()
{
    if (ListBox1->itemIndex() == -1) {
        kit::errorBox(noSelection);
        return;
    }
    // After a click whose record could not be read the view is empty: refused before a
    // question that would name nothing.
    DataModule2->Table1->requireRecordShown();
    const QString question = QStringLiteral("Вы действительно желаете") + u'\r' +
                             QStringLiteral("удалить запись - ") + LabeledEdit1->text();
    if (kit::warningQuestion(question) != kit::AnswerYes)
        return;
    DataModule2->Table1->Delete();
    clearall();
    BitBtn1->Click();
    StatusBar1->setPanelText(QStringLiteral("Запись удалена из базы."));
}

void TForm1::BitBtn4Click()
{
    if (ListBox1->itemIndex() == -1) {
        kit::errorBox(noSelection);
        return;
    }
    TTable& table = *DataModule2->Table1;
    table.setActive(true);
    table.Edit();
    windows::storeRecordView(*this, table, &m_shown);
    StatusBar1->setPanelText(QStringLiteral("Изменения в базе сохранены."));
}

void TForm1::BitBtn5Click()
{
    DataModule2->Table1->Close();
    close(); // the main window's closing ends the program
}

void TForm1::N7Click()
{
    BitBtn2->Click();
}

void TForm1::N8Click()
{
    BitBtn3->Click();
}

void TForm1::N9Click()
{
    BitBtn4->Click();
}

void TForm1::N2Click()
{
    BitBtn2->Click();
}

void TForm1::N3Click()
{
    BitBtn3->Click();
}

void TForm1::N4Click()
{
    BitBtn4->Click();
}

void TForm1::N5Click()
{
    BitBtn5->Click();
}

void TForm1::select()
{
    const int position = ListBox1->itemIndex();
    Label4->setCaption(QString::number(position + 1));
    // When the record cannot be read, the record view must not go on showing the organization
    // shown before, or a save would write its values over the one selected now, and the delete
    // question would name it; the table refuses both until a record is read whole. Label4
    // keeps the number selected, as the user chose it.
    const OnFailure unshown([this] { BitBtn7Click(); });
    m_shown.clear();
    TTable& table = *DataModule2->Table1;
    table.First();
    table.MoveBy(position);
    const auto show = [&](int field, auto* control) {
        const QString value = table.Fields[field].AsString();
        control->setText(value);
        m_shown.note(field, value, control->text());
    };
    show(0, LabeledEdit1);
    show(1, LabeledEdit2);
    show(2, Memo1);
    show(3, LabeledEdit4);
    show(4, LabeledEdit3);
    show(5, Memo2);
}

void TForm1::BitBtn6Click()
{
    Form5->showModal();
}

void TForm1::N6Click()
{
    AboutBox->showModal();
}

void TForm1::BitBtn7Click()
{
    windows::clearRecordView(*this);
    m_shown.clear();
}

void TForm1::FormCreate()
{
    StatusBar1->setPanelText(QStringLiteral("Нажмите открыть базу."));
    DateTimePicker1->setDate(QDate::currentDate());
}

void TForm1::BitBtn8Click()
{
    Form3->showModal();
}
