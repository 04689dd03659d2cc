#pragma once

#include "store/Field.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

enum class TDataSetState
{
    dsInactive,
    dsBrowse,
    dsInsert,
    dsEdit
};

class TTable;

// Fields[i]: the table's persistent fields by position, in creation order.
class TFields
{
public:
    TField& operator[](int index) const { return *m_fields.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(m_fields.size()); }

private:
    friend class TField;
    std::vector<std::unique_ptr<TField>> m_fields;
};

// The organization table over an SQLite file, opened for reading and writing and never
// created; the SQL table is named after the file's base name and the persistent fields bind
// to its columns by name. Table order is rowid order. Failures are EDatabaseError
// ("Table1: ...") and EDBEngineError (the engine's text, then "File: ...").
//
// The table keeps an ordered list of rowids in memory, read whole at the first First, MoveBy,
// RecordCount, Insert or Delete (opening reads only the first ones, so a table of any size
// opens at once). So positioning is arithmetic, and a string field read is one lookup in a
// cache of that field's values for consecutive records, which a listing of names fills
// without reading any other column; a memo is read from the file by rowid when asked for, so
// that long memos never weigh on a listing.
//
// Several programs may share the file. Positions hold still between two counts: only
// RecordCount (and opening) takes in other programs' commits, so position i keeps naming the
// record it named at the count. A record that another program deleted meanwhile keeps its
// position, and reading its fields, Edit and Delete fail with an EDBEngineError; records
// added elsewhere show at the next count. Values are fresh for each user action: after
// beginUserAction the first read or write asks the engine once whether anyone committed, and
// opens the file again when another file was put in its place (by a rename, or copied over in
// place) or a failure of the file itself left the connection unfit; so a file put right
// works again at the next action, and pages of a replaced file are never written back. A
// save or delete requires the record to hold the values this program last read of it, and
// fails with an EDBEngineError when another program changed it meanwhile; after a failed
// read or move it also requires every field of the record read since, so that nothing is
// written over a record whose values the user was never shown. A delete of a record that is
// gone already counts as done.
// No lock is held between calls, not even between Edit and the commit.
class TTable : public QObject
{
    Q_OBJECT
public:
    explicit TTable(QObject* owner = nullptr);
    ~TTable() override; // closes the table, dropping any pending record

    // The file, relative to the working directory unless absolute. The SQL table read
    // is named after the file's base name ("table.db" -> "table").
    void setTableName(const QString& name);
    const QString& TableName() const;

    bool Active() const;
    void setActive(bool active); // true opens a closed table; false is Close()
    TDataSetState State() const;
    bool CanModify() const; // false when the file could be opened for reading only
    bool Bof() const;       // the at-first flag
    bool Eof() const;       // the at-last flag

    // A new user action begins: the next read or write first takes in the values that other
    // programs have committed since the last check (positions stay as they are).
    void beginUserAction() noexcept;

    void First();
    int MoveBy(int distance);
    int RecordCount();

    TFields Fields;

    void Insert();
    void Edit();
    void ApplyRange();      // the windows' commit: CheckBrowseMode and nothing else
    void CheckBrowseMode(); // posts a changed pending record, drops an unchanged one
    void Cancel() noexcept; // drops the pending record: browse mode on the record current before
    void Delete();
    void Close();

    // Fails with the engine's record-not-read error when a read or move has failed since the
    // current record was last read whole, as Edit and Delete then do: the user was never
    // shown its values. A command asks it before it asks the user anything.
    void requireRecordShown() const;

private:
    friend class TField;
    QString fieldValue(int index) const;
    QByteArrayView fieldUtf8(int index) const;
    void setFieldValue(int index, const QString& value);
    // Whether, in edit mode, field `index` of the record under edit read as `text` when this
    // program last read it (what the user was shown, or what Edit found).
    bool heldAsRead(int index, const QString& text) const;

    class Impl;
    std::unique_ptr<Impl> m_impl;
};
