#include "kit/ListBox.h"

#include "kit/EStringListError.h"
#include "kit/EventEntry.h"
#include "kit/Fonts.h"
#include "kit/PlainText.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <limits>
#include <memory>
#include <new>

namespace kit {

namespace {

constexpr int rowHeight = 13;
constexpr std::int64_t typedSearchPause = 500; // ms after which typing starts a new search

} // namespace

// The names, in the order added; every row is one name of uniform height.
class ListBox::NameModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_names.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_names.at(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(1, rowHeight);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const QList<QString>& names() const { return m_names; }

    void append(const QString& name)
    {
        const qsizetype row = m_names.size();
        if (row == std::numeric_limits<int>::max())
            throw EStringListError(QStringLiteral("Unable to insert a line"));
        // Room is made before the view hears of the row, so the insertion itself cannot
        // fail; growing geometrically keeps appending cheap.
        if (row == m_names.capacity()) {
            try {
                m_names.reserve(qMin<qsizetype>(std::numeric_limits<int>::max(), row * 2 + 64));
            } catch (const std::bad_alloc&) {
                throw EStringListError(QStringLiteral("Unable to insert a line"));
            }
        }
        beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
        m_names.append(name);
        endInsertRows();
    }

    void clear()
    {
        beginResetModel();
        m_names.clear();
        endResetModel();
    }

private:
    QList<QString> m_names;
};

ListBox::ListBox(QWidget* parent) : QListView(parent), m_model(new NameModel(this))
{
    setFont(defaultFont());
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(false);
    setClock([timer = std::make_shared<QElapsedTimer>()]() -> std::int64_t {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    });
}

int ListBox::count() const
{
    return m_model->rowCount();
}

const QString& ListBox::item(int index) const
{
    if (index < 0 || index >= count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_model->names().at(index);
}

void ListBox::addItem(const QString& text)
{
    m_model->append(text);
}

void ListBox::clear()
{
    m_model->clear();
    scrollToTop();
}

int ListBox::itemIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void ListBox::setItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex target = m_model->index(index);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void ListBox::onClick(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

void ListBox::setPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
}

void ListBox::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const int last = count() - 1;
    const int current = itemIndex();
    const int page = qMax(1, viewport()->height() / rowHeight - 1);
    int target = current;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        target = qMax(0, current - 1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        target = current + 1;
        break;
    case Qt::Key_PageUp:
        target = qMax(0, current - page);
        break;
    case Qt::Key_PageDown:
        target = current < 0 ? 0 : current + page;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = last;
        break;
    case Qt::Key_Backspace:
        typeCharacter(QString(), true);
        return;
    default: {
        const QString text = event->text();
        const bool typed =
            startsPrintable(text) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed)
            typeCharacter(text, false);
        else
            event->ignore(); // Enter, Esc, Tab and the like belong to the window
        return;
    }
    }
    // A navigation key: move the selection within the list; only a move raises the event.
    target = qMin(target, last);
    if (target >= 0 && target != current) {
        setItemIndex(target);
        raiseClick();
    }
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; the right one opens the popup menu on release.
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    setItemIndex(index.row());
    raiseClick();
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button held moves the selection along.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() != itemIndex()) {
        setItemIndex(index.row());
        raiseClick();
    }
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_popupMenu)
        m_popupMenu->popup(event->globalPosition().toPoint());
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a click of its own.
    mousePressEvent(event);
}

void ListBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu opens on the right button's release; this is the keyboard's.
    if (event->reason() == QContextMenuEvent::Mouse || !m_popupMenu)
        return;
    const QModelIndex current = currentIndex();
    const QPoint at = current.isValid() ? visualRect(current).bottomLeft() : QPoint(0, 0);
    m_popupMenu->popup(viewport()->mapToGlobal(at));
}

void ListBox::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // QAbstractItemView makes the first row current on focus; with nothing selected the
    // list keeps no current row, so the first navigation key selects the first name.
    if (itemIndex() < 0 && currentIndex().isValid())
        selectionModel()->clear();
}

void ListBox::keyboardSearch(const QString& /*search*/)
{
    // The typed search of keyPressEvent replaces the view's own.
}

void ListBox::typeCharacter(const QString& character, bool backspace)
{
    const std::int64_t now = m_clock();
    if (!m_lastTypedAt || now - *m_lastTypedAt >= typedSearchPause)
        m_searchText.clear();
    m_lastTypedAt = now;

    if (backspace) {
        if (!m_searchText.isEmpty())
            m_searchText.chop(m_searchText.back().isLowSurrogate() ? 2 : 1);
    } else {
        m_searchText += character;
    }

    if (m_searchText.isEmpty()) {
        setItemIndex(0);
        raiseClick();
        return;
    }
    const QList<QString>& names = m_model->names();
    for (qsizetype row = 0; row < names.size(); ++row) {
        if (names[row].startsWith(m_searchText, Qt::CaseInsensitive)) {
            setItemIndex(static_cast<int>(row));
            raiseClick();
            return;
        }
    }
}

void ListBox::raiseClick()
{
    runHandler(m_handler);
}

} // namespace kit
