#include "store/Unit2.h"

TDataModule2* DataModule2 = nullptr;

TDataModule2::TDataModule2(QObject* owner)
    : TDataModule(owner), Table1(new TTable(this)), DataSource1(new TDataSource(this)),
      Table1Name(new TField(*Table1, QStringLiteral("Name"), TFieldType::ftString, 50)),
      Table1Adress(new TField(*Table1, QStringLiteral("Adress"), TFieldType::ftString, 50)),
      Table1Rek(new TField(*Table1, QStringLiteral("Rek"), TFieldType::ftMemo, 100)),
      Table1Tel1(new TField(*Table1, QStringLiteral("Tel1"), TFieldType::ftString, 50)),
      Table1Tel2(new TField(*Table1, QStringLiteral("Tel2"), TFieldType::ftString, 50)),
      Table1Prim(new TField(*Table1, QStringLiteral("Prim"), TFieldType::ftMemo, 100))
{
    setObjectName(QStringLiteral("DataModule2"));
    Table1->setObjectName(QStringLiteral("Table1"));
    Table1->setTableName(QStringLiteral("table.db"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->DataSet = Table1;
    // Stored Active = True takes effect once the whole module has been built.
    Table1->setActive(true);
}
