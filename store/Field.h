#pragma once

#include <QByteArrayView>
#include <QString>

class TTable;

// The kinds a column can have; a persistent field must meet a column of its own kind
// (a memo field also accepts a blob column).
enum class TFieldType
{
    ftString,
    ftMemo,
    ftInteger,
    ftFloat,
    ftBlob
};

// The kind's name as the table's messages print it: "String", "Memo", ...
QString fieldTypeName(TFieldType type);

// A persistent field of a table: created by its data module while the table is closed,
// bound to the table's column of the same name when the table opens. The table takes
// ownership on construction and deletes it.
class TField
{
public:
    TField(TTable& table, QString fieldName, TFieldType type, int size);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }

    // The value in the current record (or the pending one); empty when there is no
    // current record or the table is closed. Never moves and never changes the mode; fails
    // only when the engine cannot read the record (EDBEngineError).
    QString AsString() const;
    // The same value as UTF-8, as the file holds it, so that a listing of many names builds
    // no string per name; valid until the table next moves, reads or changes.
    QByteArrayView AsUtf8() const;
    // Writes into the pending record; a string field keeps its first Size() characters,
    // except that a text the record under edit held when this program read it is written
    // back whole: another program may store longer values, and writing one back unchanged
    // must not cut it. Fails outside insert and edit mode.
    void setAsString(const QString& text);
    // Writes a multi-line edit's whole text (lines joined by CR LF) into the pending record.
    void Assign(const QString& lines);

private:
    TTable& m_table;
    int m_index; // position in the table's Fields
    QString m_fieldName;
    TFieldType m_type;
    int m_size;
};
