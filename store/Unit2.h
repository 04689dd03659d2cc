#pragma once

#include "store/DataModule.h"
#include "store/Table.h"

class TDataSource;

// The data module: the organization table "table.db" and its six persistent fields.
// The table opens when the module has been built; a failure leaves the constructor.
class TDataModule2 : public TDataModule
{
    Q_OBJECT
public:
    explicit TDataModule2(QObject* owner = nullptr);

    TTable* Table1;
    TDataSource* DataSource1;
    TField* Table1Name;
    TField* Table1Adress;
    TField* Table1Rek;
    TField* Table1Tel1;
    TField* Table1Tel2;
    TField* Table1Prim;
};

extern TDataModule2* DataModule2;
