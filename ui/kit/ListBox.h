#pragma once

#include <QByteArrayView>
#include <QListView>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QMenu;

namespace kit {

class NameMatcher;

// A list of names with single selection, kept in the order added (no sorting), rows of 13
// pixels, a vertical scroll bar only when the names do not fit and never a horizontal
// one: a name wider than the list is cut off. Model-backed and holding the names as UTF-8 in
// large buffers, so that a million names cost little more than their bytes and stay fast.
//
// The click event (onClick) is raised only by the user: a left click on a name, a
// navigation key (arrows, Page Up/Down, Home, End) that moves the selection, and the
// typed search. Filling, emptying or selecting from the program raises nothing.
//
// Typed search: each typed character (Backspace included) edits a search text that is
// emptied first when 500 ms or more have passed since the previous typed character.
// Backspace removes its last character, any other character is appended. An empty search
// text selects the first name (nothing on an empty list) and raises the event; otherwise
// the first name from the top that begins with the search text, letter case ignored, is
// selected and the event raised, also when it was selected already. When no name
// matches, nothing changes and nothing is raised.
//
// A right click (or the context-menu key) opens the popup menu and leaves the selection
// as it was.
class ListBox : public QListView
{
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // The names are kept as UTF-8 in buffers of this many bytes; a name never spans two.
    static constexpr qsizetype ChunkBytes = 256 * 1024;

    int count() const;
    // The name at `index`; a position the list does not hold throws EStringListError
    // "List index out of bounds (<index>)".
    QString item(int index) const;
    // The first position from `from` (0 or more) to `to` - 1 whose name `matcher` accepts,
    // -1 for none; reaching a position the list does not hold throws as item() does. Builds
    // no string per name.
    int find(const NameMatcher& matcher, int from, int to) const;
    // Appends a name; throws EStringListError "Unable to insert a line" when the list
    // cannot take another.
    void addItem(const QString& text);
    // Appends a name given as UTF-8, as a table holds it (a leading U+FEFF is part of the
    // name); the same failures.
    void addItemUtf8(QByteArrayView utf8);
    // Removes every name; nothing is selected and the list shows its top.
    void clear();

    // The model the view shows, told of every name appended so far (it hears of them in
    // batches while a listing runs).
    QAbstractItemModel* model() const;

    // The selected position, -1 for none.
    int itemIndex() const;
    // Selects `index` (-1 or any position the list does not hold: none) and scrolls it into
    // view.
    void setItemIndex(int index);

    // The handler of the click event, run through runHandler.
    void onClick(std::function<void()> handler);

    // The menu a right click opens; not owned. nullptr for none.
    void setPopupMenu(QMenu* menu);

    // Milliseconds of a monotonic clock that times the typed search; by default an
    // elapsed timer. Tests inject their own.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    class NameModel;

    void typeCharacter(const QString& character, bool backspace);
    void raiseClick();

    NameModel* m_model = nullptr;
    std::function<void()> m_handler;
    QPointer<QMenu> m_popupMenu;
    Clock m_clock;
    QString m_searchText;
    std::optional<std::int64_t> m_lastTypedAt; // when the previous character was typed
};

} // namespace kit
