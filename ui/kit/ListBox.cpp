#include "ui/kit/ListBox.h"

#include "base/StoredText.h"
#include "ui/kit/EStringListError.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/NameMatcher.h"
#include "ui/kit/PlainText.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace kit {

namespace {

constexpr int rowHeight = 13;
constexpr std::int64_t typedSearchPause = 500; // ms after which typing starts a new search

} // namespace

// The names, in the order added, as UTF-8 in chunks of ListBox::ChunkBytes, one after another
// (a name never spans two chunks, and a longer one has a chunk of its own): a million names
// cost their bytes and four more each, nothing is ever copied to grow, and a name becomes a
// string only when it is painted or read. Every row is one name of uniform height.
//
// The view hears of appended names in batches that double in size, so that a long listing
// costs a few notifications instead of one per name, and of every one of them before the list
// next handles an event, changes its selection or hands out its model, or from the event loop
// (announce). Until then rowCount() counts only the names the view has heard of.
class ListBox::NameModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_announced;
    }

    // As the base class answers, without its calls through rowCount and columnCount: the view
    // asks for every row's index each time it lays the list out.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override
    {
        return row >= 0 && row < m_announced && column == 0 && !parent.isValid()
                   ? createIndex(row, column)
                   : QModelIndex();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return name(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(1, rowHeight);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    int size() const { return m_size; }
    QString name(int row) const
    {
        const auto chunk = std::upper_bound(m_chunks.begin(), m_chunks.end(), row,
                                            [](int r, const Chunk& c) { return r < c.firstRow; });
        return storedText((chunk - 1)->utf8(row - (chunk - 1)->firstRow));
    }

    // The first row from `from` to `to` - 1 (both within the names) that `matcher` accepts.
    int find(const NameMatcher& matcher, int from, int to) const
    {
        for (const Chunk& chunk : m_chunks) {
            const int first = qMax(from, chunk.firstRow);
            const int last = qMin(to, chunk.firstRow + static_cast<int>(chunk.ends.size()));
            for (int row = first; row < last; ++row) {
                if (matcher.matches(chunk.utf8(row - chunk.firstRow)))
                    return row;
            }
        }
        return -1;
    }

    void append(QByteArrayView utf8)
    {
        if (m_size == std::numeric_limits<int>::max())
            throw EStringListError(QStringLiteral("Unable to insert a line"));
        try {
            // Room first; once it is made, nothing fails.
            if (m_chunks.empty() || !m_chunks.back().fits(utf8.size())) {
                if (m_chunks.size() == m_chunks.capacity())
                    m_chunks.reserve(m_chunks.size() * 2 + 16);
                Chunk chunk;
                chunk.capacity = qMax(ChunkBytes, utf8.size());
                chunk.bytes = std::make_unique_for_overwrite<char[]>(
                    static_cast<std::size_t>(chunk.capacity));
                chunk.firstRow = m_size;
                m_chunks.push_back(std::move(chunk));
            }
            Chunk& chunk = m_chunks.back();
            if (chunk.ends.size() == chunk.ends.capacity())
                chunk.ends.reserve(chunk.ends.size() * 2 + 64);
            std::copy_n(utf8.data(), utf8.size(), chunk.bytes.get() + chunk.used);
            chunk.used += utf8.size();
            chunk.ends.push_back(static_cast<std::uint32_t>(chunk.used));
        } catch (const std::bad_alloc&) {
            throw EStringListError(QStringLiteral("Unable to insert a line"));
        }
        ++m_size;
        const int waiting = m_size - m_announced;
        if (waiting >= qMax(1, m_announced)) {
            announce();
        } else if (!m_announceQueued) {
            m_announceQueued = true;
            QMetaObject::invokeMethod(this, &NameModel::announce, Qt::QueuedConnection);
        }
    }

    // Tells the view of the names appended since it last heard.
    void announce()
    {
        m_announceQueued = false;
        if (m_announced == m_size)
            return;
        beginInsertRows(QModelIndex(), m_announced, m_size - 1);
        m_announced = m_size;
        endInsertRows();
    }

    void clear()
    {
        beginResetModel();
        m_chunks = std::vector<Chunk>();
        m_size = 0;
        m_announced = 0;
        endResetModel();
    }

private:
    struct Chunk
    {
        std::unique_ptr<char[]> bytes; // its names one after another; never reallocated
        qsizetype capacity = 0;
        qsizetype used = 0;
        std::vector<std::uint32_t> ends; // per name: where its bytes end in `bytes`
        int firstRow = 0;

        bool fits(qsizetype more) const { return used + more <= capacity; }
        QByteArrayView utf8(int index) const
        {
            const std::size_t i = static_cast<std::size_t>(index);
            const qsizetype first = i == 0 ? 0 : ends[i - 1];
            return {bytes.get() + first, ends[i] - first};
        }
    };

    std::vector<Chunk> m_chunks;
    int m_size = 0;
    int m_announced = 0; // the names the view has heard of
    bool m_announceQueued = false;
};

ListBox::ListBox(QWidget* parent) : QListView(parent)
{
    // Made here, not in the initialiser list: adopting it sends this list an event.
    m_model = new NameModel(this);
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
    return m_model->size();
}

QString ListBox::item(int index) const
{
    if (index < 0 || index >= count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_model->name(index);
}

int ListBox::find(const NameMatcher& matcher, int from, int to) const
{
    const int found = m_model->find(matcher, from, qMin(to, count()));
    if (found >= 0)
        return found;
    const int missing = qMax(from, count());
    if (missing < to)
        item(missing); // throws: the list does not hold it
    return -1;
}

void ListBox::addItem(const QString& text)
{
    m_model->append(text.toUtf8());
}

void ListBox::addItemUtf8(QByteArrayView utf8)
{
    m_model->append(utf8);
}

void ListBox::clear()
{
    m_model->clear();
    scrollToTop();
}

QAbstractItemModel* ListBox::model() const
{
    m_model->announce();
    return m_model;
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
    m_model->announce();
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

bool ListBox::event(QEvent* event)
{
    if (m_model)
        m_model->announce();
    return QListView::event(event);
}

bool ListBox::viewportEvent(QEvent* event)
{
    if (m_model)
        m_model->announce();
    return QListView::viewportEvent(event);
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
    const int found =
        find(NameMatcher(m_searchText, NameMatcher::Kind::BeginsWithIgnoringCase), 0, count());
    if (found >= 0) {
        setItemIndex(found);
        raiseClick();
    }
}

void ListBox::raiseClick()
{
    runHandler(m_handler);
}

} // namespace kit
