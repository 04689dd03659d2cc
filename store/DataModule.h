#pragma once

#include <QObject>

// A container of non-visual components without a window; its children are its components.
class TDataModule : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule(QObject* owner = nullptr) : QObject(owner) {}
};

class TTable;

// Names a data set for data-aware controls; the program connects none, so it only
// remembers its table.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr) : QObject(owner) {}
    TTable* DataSet = nullptr;
};
