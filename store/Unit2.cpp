#include "store/Unit2.h"

#include "store/RecordRules.h"

TDataModule2* DataModule2 = nullptr;

namespace {

// The persistent field at position, as the record's rules make it.
TField* field(TTable& table, int position)
{
    const record::FieldRule& rule = record::kFields[static_cast<std::size_t>(position)];
    return new TField(table, QString::fromLatin1(rule.name), rule.kind, rule.size);
}

} // namespace

TDataModule2::TDataModule2(QObject* owner)
    : TDataModule(owner), Table1(new TTable(this)), DataSource1(new TDataSource(this)),
      Table1Name(field(*Table1, 0)), Table1Adress(field(*Table1, 1)), Table1Rek(field(*Table1, 2)),
      Table1Tel1(field(*Table1, 3)), Table1Tel2(field(*Table1, 4)), Table1Prim(field(*Table1, 5))
{
    setObjectName(QStringLiteral("DataModule2"));
    Table1->setObjectName(QStringLiteral("Table1"));
    Table1->setTableName(QStringLiteral("table.db"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->DataSet = Table1;
    // Stored Active = True takes effect once the whole module has been built.
    Table1->setActive(true);
}
