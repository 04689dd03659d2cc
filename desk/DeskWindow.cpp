#include "desk/DeskWindow.h"

#include "desk/BackupsPage.h"
#include "desk/CheckPage.h"
#include "desk/Desk.h"
#include "desk/DuplicatesPage.h"
#include "desk/ExportPage.h"
#include "desk/FindPage.h"
#include "desk/ImportPage.h"
#include "desk/PrintPage.h"
#include "desk/RegistryPage.h"
#include "menu/MenuSettings.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Реестр организаций — обслуживание");
// The desktop's style shows the focus on buttons, boxes and edits, but not on an empty list or
// a read-only text: these show it by their frame, so Tab is never lost. Set on each page as it
// is made, so the first window waits for no style sheet.
const QString kFocusFrames =
    QStringLiteral("QAbstractItemView:focus, QPlainTextEdit:focus, QTextEdit:focus "
                   "{ border: 1px solid palette(highlight); }");
// Holds the title with its '&' for the delegate. The item's own text stays without it, so that
// findItems can match the title as the user reads it.
constexpr int MnemonicRole = Qt::UserRole + 1;

// Draws a task's title with its underlined letter, as a button draws its own.
class MnemonicDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Works in two passes: the style draws the item without text (background, selection, focus),
    // then the marked title is drawn over it with its letter underlined.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* view = item.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        // Taken while the item still has its text, since the style lays the rectangle out for the
        // item as it is given; the text is cleared only afterwards.
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);
        // The margin Qt's own styles leave beside an item's text, so the title stands where the
        // style would have put it: a focus margin of 2 gives 3 pixels on either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const bool selected = item.state & QStyle::State_Selected;
        style->drawItemText(painter, textRect.adjusted(margin, 0, -margin, 0),
                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, item.palette,
                            item.state & QStyle::State_Enabled, index.data(MnemonicRole).toString(),
                            selected ? QPalette::HighlightedText : QPalette::Text);
    }
};

// The title without its '&' marks, as the user reads it.
QString withoutMnemonic(QString title)
{
    // After a removal the next character has moved to `at`, and the loop's step passes over it.
    // "Пров&ерить" loses the mark at 4, "е" takes its place, the search goes on at 5, and the
    // result is "Проверить".
    for (qsizetype at = 0; at < title.size(); ++at) {
        if (title.at(at) == u'&') {
            title.remove(at, 1); // "&&" leaves one '&', skipped by the loop
        }
    }
    return title;
}

} // namespace

// The order of the steps below matters: the tasks are added before the list's width is measured,
// and the first row is chosen last, when the signal that shows its page is connected.
DeskWindow::DeskWindow(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_tasks(new QListWidget(this)),
      m_pages(new QStackedWidget(this))
{
    setWindowTitle(kTitle);
    auto* menus = new QMenuBar(this);
    QMenu* helpMenu = menus->addMenu(QStringLiteral("&Справка"));
    QAction* help = helpMenu->addAction(QStringLiteral("&Справка по программе"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // Window-wide, so F1 works whichever field or list of the window has the focus.
    help->setShortcutContext(Qt::WindowShortcut);
    QAction* about = helpMenu->addAction(QStringLiteral("&О программе"));
    kit::connectEvent(help, &QAction::triggered, this, &DeskWindow::showHelp);
    kit::connectEvent(about, &QAction::triggered, this, &DeskWindow::showAbout);

    auto* layout = new QHBoxLayout(this);
    // The window is a plain QWidget, so its layout has to be told of the menu bar to keep room for
    // it above the list and the pages.
    layout->setMenuBar(menus);
    layout->addWidget(m_tasks);
    layout->addWidget(m_pages, 1);
    m_tasks->setItemDelegate(new MnemonicDelegate(m_tasks));

    // Each letter is the task's alone: no button of any page takes it.
    addTask(QStringLiteral("&Реестр"),
            QStringLiteral("где лежит реестр, сколько в нём организаций, когда сделана последняя "
                           "резервная копия; здесь же открывается Lorven и меняется папка "
                           "реестра."),
            [&desk] { return new RegistryPage(desk); });
    // The makers run after this constructor has returned. Capturing `desk` by reference still
    // holds then, because it refers to the caller's Desk and not to the parameter; that Desk must
    // outlive the window.
    addTask(QStringLiteral("&Выгрузить"),
            QStringLiteral("записывает реестр в книгу Excel (XLSX) или в текст с разделителями "
                           "(CSV)."),
            [&desk] { return new ExportPage(desk); });
    addTask(QStringLiteral("&Загрузить из таблицы"),
            QStringLiteral("добавляет в реестр организации из таблицы XLSX, ODS или CSV, "
                           "показав сначала, что будет добавлено."),
            [&desk] { return new ImportPage(desk); });
    addTask(QStringLiteral("&Печать"),
            QStringLiteral("печатает список или карточки организаций, показывает их перед "
                           "печатью и сохраняет в PDF."),
            [&desk] { return new PrintPage(desk); });
    // The mark need not be on the first letter: "Р" is taken by "Реестр", so this task answers
    // Alt+К, and "Проверить" answers Alt+Е because "П" belongs to "Печать".
    addTask(QStringLiteral("Резервные &копии"),
            QStringLiteral("делает копию реестра сейчас или каждый день и восстанавливает реестр "
                           "из копии."),
            [&desk] { return new BackupsPage(desk); });
    addTask(QStringLiteral("Пров&ерить"),
            QStringLiteral("ищет в реестре ошибки и советует, что сделать с каждой."),
            [&desk] { return new CheckPage(desk); });
    addTask(QStringLiteral("&Найти"),
            QStringLiteral("ищет организации по словам из названия, адреса, реквизитов и "
                           "примечаний или по номеру телефона (Ctrl+F)."),
            [&desk] { return new FindPage(desk); });
    addTask(QStringLiteral("&Дубликаты"),
            QStringLiteral("находит записи об одной и той же фирме и объединяет их."),
            [&desk] { return new DuplicatesPage(desk); });

    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    // Looks the task up by its shown title, so reordering the tasks does not break Ctrl+F.
    // Renaming the task means changing the title here too, since constFirst needs a match to
    // exist.
    kit::connectEvent(find, &QShortcut::activated, this, [this] {
        goToTask(m_tasks->row(
            m_tasks->findItems(QStringLiteral("Найти"), Qt::MatchExactly).constFirst()));
    });

    // The widest title, the frame on both sides and 16 pixels to spare: a title of 150 with a
    // frame of 1 gives 150 + 2 + 16 = 168. Measured any earlier, the list would still be empty.
    m_tasks->setFixedWidth(m_tasks->sizeHintForColumn(0) + 2 * m_tasks->frameWidth() + 16);
    kit::connectEvent(m_tasks, &QListWidget::currentRowChanged, this, &DeskWindow::showRow);
    // A task clicked opens as its letter opens it, so finding's field has the focus for typing;
    // the arrow keys leave the focus in the list, to go on through the tasks.
    kit::connectEvent(m_tasks, &QListWidget::itemClicked, this,
                      [this](QListWidgetItem* item) { goToTask(m_tasks->row(item)); });
    m_tasks->setCurrentRow(0);
    resize(900, 600);
}

// Adds to the task list, the list widget and the stack in one go, which keeps their row numbers
// equal. Tasks are only appended; removing or inserting one would have to be done in all three.
void DeskWindow::addTask(const QString& title, const QString& help, std::function<QWidget*()> make)
{
    // Taken before the push, so it is the index the new task is about to get.
    const int row = static_cast<int>(m_taskList.size());
    m_taskList.push_back({title, withoutMnemonic(title), help, std::move(make)});
    auto* item = new QListWidgetItem(m_taskList.back().shown, m_tasks);
    item->setData(MnemonicRole, title);
    m_pages->addWidget(new QWidget(m_pages)); // stands in until the page is first shown
    // Takes the key from the mark in the title: "&Печать" gives Alt+П. The row is captured rather
    // than a reference to the task, because the vector moves its elements as it grows.
    auto* shortcut = new QShortcut(QKeySequence::mnemonic(title), this);
    kit::connectEvent(shortcut, &QShortcut::activated, this, [this, row] { goToTask(row); });
}

void DeskWindow::showRow(int row)
{
    // The list reports -1 when it has no current row.
    if (row < 0 || row >= static_cast<int>(m_taskList.size())) {
        return;
    }
    Task& task = m_taskList[static_cast<std::size_t>(row)];
    // A page is made once and then kept, so what the user typed or found there is still there on
    // coming back.
    if (!task.page) {
        QWidget* standIn = m_pages->widget(row);
        task.page = task.make();
        task.page->setStyleSheet(kFocusFrames);
        m_pages->insertWidget(row, task.page);
        m_pages->removeWidget(standIn);
        // removeWidget takes a widget out of the stack without deleting it.
        delete standIn;
    }
    m_pages->setCurrentIndex(row);
}

void DeskWindow::goToTask(int row)
{
    m_tasks->setCurrentRow(row);
    QWidget* page = m_pages->currentWidget();
    // A page that knows where work begins (finding: its field) takes the focus; otherwise the
    // list keeps it, showing which task is open.
    if (page->focusProxy()) {
        page->setFocus(Qt::ShortcutFocusReason);
    } else {
        m_tasks->setFocus(Qt::ShortcutFocusReason);
    }
}

// Expects the title without its mark: "Печать", not "&Печать". Unlike goToTask, it leaves the
// focus where it was.
QWidget* DeskWindow::showTask(const QString& title)
{
    const QList<QListWidgetItem*> found = m_tasks->findItems(title, Qt::MatchExactly);
    if (found.isEmpty()) {
        return nullptr;
    }
    m_tasks->setCurrentItem(found.first());
    return m_pages->currentWidget();
}

QString DeskWindow::helpText() const
{
    QString tasks;
    // Titles and help sentences go into the page as HTML without escaping, so a text given to
    // addTask must not contain a bare '<' or '&'.
    for (const Task& task : m_taskList) {
        tasks += QStringLiteral("<li><b>%1</b> — %2</li>").arg(task.shown, task.help);
    }
    return QStringLiteral(
               "<h3>Обслуживание реестра организаций</h3>"
               "<p>Эта программа бережёт реестр организаций, который ведёт Lorven: выгружает "
               "и загружает его, печатает, делает резервные копии, проверяет и ищет в нём. "
               "Сами записи правятся в Lorven.</p>"
               "<h4>Где лежит реестр</h4>"
               "<p>Реестр — это файл table.db в папке реестра. Папку запоминает пункт меню "
               "«Lorven», и эта программа работает с той же папкой. Какая папка выбрана, "
               "показывает страница «Реестр»; там же её можно сменить. Резервные копии лежат "
               "в папке backups рядом с файлом table.db.</p>"
               "<h4>Страницы</h4><ul>%1</ul>"
               "<h4>Клавиши</h4><ul>"
               "<li><b>Alt</b> и подчёркнутая буква — страница слева или кнопка на "
               "странице.</li>"
               "<li><b>Ctrl+F</b> — поиск.</li>"
               "<li><b>Tab</b> и <b>Shift+Tab</b> — к следующему и к предыдущему полю или "
               "кнопке.</li>"
               "<li><b>F1</b> — эта справка; <b>Esc</b> закрывает её.</li></ul>")
        .arg(tasks);
}

void DeskWindow::showHelp()
{
    // The dialog is built on the first call and belongs to the window. Closing merely hides it, so
    // later calls reuse it and refresh just the folder line.
    if (!m_help) {
        m_help = new QDialog(this);
        m_help->setWindowTitle(QStringLiteral("Справка — ") + kTitle);
        auto* text = new QTextBrowser(m_help);
        text->setObjectName(QStringLiteral("helpText"));
        text->setOpenLinks(false);
        text->setHtml(helpText()); // our own text only: nothing of the user's is in it
        auto* folder = new QLabel(m_help);
        // The label is looked up by this name on every call below, so the two strings must stay
        // the same.
        folder->setObjectName(QStringLiteral("helpFolder"));
        folder->setTextFormat(Qt::PlainText);
        folder->setWordWrap(true);
        folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_help);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Закрыть"));
        auto* layout = new QVBoxLayout(m_help);
        layout->addWidget(text, 1);
        layout->addWidget(folder);
        layout->addWidget(buttons);
        // The Close button has the reject role, so it ends in the same reject() as Esc.
        kit::connectEvent(buttons, &QDialogButtonBox::rejected, m_help, &QDialog::reject);
        m_help->resize(560, 520);
    }
    // The folder as it is now, the user's own text: shown as plain text only.
    kit::setShownText(m_help->findChild<QLabel*>(QStringLiteral("helpFolder")),
                      QStringLiteral("Папка реестра сейчас: %1")
                          .arg(QDir::toNativeSeparators(menu::registryFolder(m_desk.settings()))));
    m_help->show();
    // show() does nothing for a dialog that is already open, perhaps behind the window; these two
    // bring it to the front and give it the keyboard.
    m_help->raise();
    m_help->activateWindow();
}

void DeskWindow::showAbout()
{
    // LORVEN_VERSION has to be a string literal set by the build, as QStringLiteral accepts
    // nothing else.
    kit::tell(this, QStringLiteral("О программе"),
              QStringLiteral("%1\nВерсия %2\n\n"
                             "Обслуживание реестра организаций, который ведёт Lorven: выгрузка и "
                             "загрузка, печать, резервные копии, проверка, поиск и дубликаты. "
                             "Сами записи правятся в Lorven.")
                  .arg(kTitle, QStringLiteral(LORVEN_VERSION)));
}
