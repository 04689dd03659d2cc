#pragma once

#include "store/PendingRecord.h"
#include "store/Table.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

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
// A labelled edit that takes at most 50 typed characters.
kit::LabeledEdit* makeEdit(const QString& caption, QRect geometry, QWidget* parent);
// A multi-line edit that takes at most 100 typed characters, a line break counting as two.
kit::MemoEdit* makeMemo(QRect geometry, QWidget* parent);
kit::Button* makeButton(const QString& caption, const QPixmap& picture, QRect geometry,
                        QWidget* parent);

// Stores a record view into the record that Insert or Edit has just begun: the six field
// writes in field order, then the commit. Both record views (the main window's and the
// add-record dialog's) have controls of the same names; the telephones cross: Tel1 comes from
// LabeledEdit4, Tel2 from LabeledEdit3, as the view shows them. When a write or the commit
// fails, the begun record is dropped, so nothing is left pending, and the failure goes on.
template <typename Form> void storeRecordView(const Form& form, TTable& table)
{
    PendingRecord pending(table);
    table.Fields[0].setAsString(form.LabeledEdit1->text());
    table.Fields[1].setAsString(form.LabeledEdit2->text());
    table.Fields[2].Assign(form.Memo1->Lines());
    table.Fields[3].setAsString(form.LabeledEdit4->text());
    table.Fields[4].setAsString(form.LabeledEdit3->text());
    table.Fields[5].Assign(form.Memo2->Lines());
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
