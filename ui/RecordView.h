#pragma once

#include "store/PendingRecord.h"
#include "store/Table.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <optional>

class QWidget;

namespace kit {
class Button;
class Label;
class LabeledEdit;
class MemoEdit;
} // namespace kit

// What the program's windows share: the controls made the way every window makes them, and
// the record view's pairing with the table's fields.
namespace windows {

kit::Label* makeLabel(const QString& caption, QPoint position, QWidget* parent);
// A labelled edit that takes no more typed characters than a one-line field holds.
kit::LabeledEdit* makeEdit(const QString& caption, QRect geometry, QWidget* parent);
// A multi-line edit that takes as many typed characters as a memo field's size, a line break
// counting as two.
kit::MemoEdit* makeMemo(QRect geometry, QWidget* parent);
kit::Button* makeButton(const QString& caption, const QPixmap& picture, QRect geometry,
                        QWidget* parent);

// What a record view was last filled with from the table, field by field: the value as read
// and the text its control gave back right after showing it. A control cannot hold every
// value exactly (a memo gives a bare LF back as CR LF), and a string field keeps only its
// first characters of a text written; so a field whose control still gives back what it gave
// then is written back as it was read, and a save changes only what the user changed.
class ShownRecord
{
public:
    void clear() { m_fields.fill(std::nullopt); }
    void note(int field, const QString& value, const QString& shown)
    {
        m_fields.at(static_cast<std::size_t>(field)) = Shown{value, shown};
    }
    // What to write into `field` when its control gives `text`.
    QString toWrite(int field, const QString& text) const
    {
        const std::optional<Shown>& shown = m_fields.at(static_cast<std::size_t>(field));
        return shown && shown->text == text ? shown->value : text;
    }

private:
    struct Shown
    {
        QString value;
        QString text;
    };
    std::array<std::optional<Shown>, 6> m_fields;
};

// Stores a record view into the record that Insert or Edit has just begun: the six field
// writes in field order, then the commit. Both record views (the main window's and the
// add-record dialog's) have controls of the same names; the telephones cross: Tel1 comes from
// LabeledEdit4, Tel2 from LabeledEdit3, as the view shows them. With `shown`, a field the user
// left as it was shown is written as it was read. When a write or the commit fails, the begun
// record is dropped, so nothing is left pending, and the failure goes on.
template <typename Form>
void storeRecordView(const Form& form, TTable& table, const ShownRecord* shown = nullptr)
{
    const auto value = [shown](int field, const QString& text) {
        return shown ? shown->toWrite(field, text) : text;
    };
    PendingRecord pending(table);
    table.Fields[0].setAsString(value(0, form.LabeledEdit1->text()));
    table.Fields[1].setAsString(value(1, form.LabeledEdit2->text()));
    table.Fields[2].Assign(value(2, form.Memo1->Lines()));
    table.Fields[3].setAsString(value(3, form.LabeledEdit4->text()));
    table.Fields[4].setAsString(value(4, form.LabeledEdit3->text()));
    table.Fields[5].Assign(value(5, form.Memo2->Lines()));
    pending.commit();
}

// Empties a record view, in the order the names run: LabeledEdit1 to LabeledEdit4, then the
// two multi-line edits.
template <typename Form> void clearRecordView(Form& form)
{
    form.LabeledEdit1->clear();
    form.LabeledEdit2->clear();
    form.LabeledEdit3->clear();
    form.LabeledEdit4->clear();
    form.Memo1->setText(QString());
    form.Memo2->setText(QString());
}

} // namespace windows
