#pragma once

#include "registry/core/Organization.h"
#include "registry/duplicates/Duplicates.h"

#include <QWidget>
#include <array>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

// Merging one group of records that are one firm: the record to keep, each field taken from
// one record of the group (a memo may join them all), and the result shown before anything is
// written. Asks the page to merge; writes nothing itself.
class MergePanel : public QWidget
{
    Q_OBJECT

public:
    // What a field's choice holds for "every record's text joined".
    static constexpr int kJoined = -1;

    explicit MergePanel(QWidget* parent = nullptr);

    // Shows the group with its first record kept and every field taken from it.
    void setGroup(const registry::DuplicateGroup& group);

    QComboBox* keptChoice() const { return m_kept; }
    QComboBox* fieldChoice(int position) const
    {
        return m_fields[static_cast<std::size_t>(position)];
    }
    QPushButton* mergeButton() const { return m_merge; }
    QString resultText() const;

    const registry::DuplicateRecord& kept() const;
    std::vector<registry::DuplicateRecord> removed() const;
    Organization result() const;

signals:
    void mergeAsked();

private:
    void keep(int index);
    void showResult();

    registry::DuplicateGroup m_group;
    QComboBox* m_kept;
    std::array<QComboBox*, kOrganizationFieldCount> m_fields{};
    QPlainTextEdit* m_result;
    QPushButton* m_merge;
};
