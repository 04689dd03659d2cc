#include "store/Field.h"

#include "store/Table.h"
#include "text/Characters.h"

QString fieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
        return QStringLiteral("String");
    case TFieldType::ftMemo:
        return QStringLiteral("Memo");
    case TFieldType::ftInteger:
        return QStringLiteral("Integer");
    case TFieldType::ftFloat:
        return QStringLiteral("Float");
    case TFieldType::ftBlob:
        return QStringLiteral("Blob");
    }
    return QStringLiteral("Unknown");
}

TField::TField(TTable& table, QString fieldName, TFieldType type, int size)
    : m_table(table), m_index(table.Fields.Count()), m_fieldName(std::move(fieldName)),
      m_type(type), m_size(size)
{
    auto& fields = table.Fields.m_fields;
    fields.reserve(fields.size() + 1); // so that adopting `this` below cannot throw
    fields.emplace_back(this);
}

QString TField::AsString() const
{
    return m_table.fieldValue(m_index);
}

QByteArrayView TField::AsUtf8() const
{
    return m_table.fieldUtf8(m_index);
}

void TField::setAsString(const QString& text)
{
    const bool cut = m_type == TFieldType::ftString && !m_table.heldAsRead(m_index, text);
    m_table.setFieldValue(m_index, cut ? characters::cut(text, m_size) : text);
}

void TField::Assign(const QString& lines)
{
    setAsString(lines);
}
