#include "fuzz/TableInput.h"

#include "store/Exception.h"
#include "store/PendingRecord.h"
#include "store/Unit2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Records whose fields the walk reads, from the first on.
constexpr int WalkedRecords = 64;

template <typename Step> void tolerate(Step&& step)
{
    try {
        step();
    } catch (const EDatabaseError&) {
        // The table's or the engine's answer to the file: expected.
    }
}

void readRecord(const TTable& table)
{
    for (int i = 0; i < table.Fields.Count(); ++i)
        table.Fields[i].AsString();
}

// Makes a private temporary directory the working directory while it lives, and holds there a
// fresh "table.db" with `bytes` and no companion file left by an earlier input (a hot journal
// would replay that input's pages into this one).
class TableFilePlace
{
public:
    explicit TableFilePlace(QByteArrayView bytes) : m_previous(QDir::currentPath())
    {
        static const QTemporaryDir dir;
        if (!dir.isValid() || !QDir::setCurrent(dir.path()))
            throw std::runtime_error("no working directory for the table file");
        for (const char* companion : {"table.db-journal", "table.db-wal", "table.db-shm"})
            QFile::remove(QString::fromLatin1(companion));
        QFile file(QStringLiteral("table.db"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), bytes.size()) != bytes.size())
            throw std::runtime_error("cannot write the table file");
    }
    ~TableFilePlace() { QDir::setCurrent(m_previous); }
    TableFilePlace(const TableFilePlace&) = delete;
    TableFilePlace& operator=(const TableFilePlace&) = delete;

private:
    QString m_previous;
};

} // namespace

void walkTableFile(QByteArrayView bytes)
{
    const TableFilePlace place(bytes);
    std::unique_ptr<TDataModule2> module;
    try {
        module = std::make_unique<TDataModule2>();
    } catch (const EDatabaseError&) {
        return; // refused at opening, as the program would be
    }
    TTable& table = *module->Table1;
    int count = 0;
    tolerate([&] { count = table.RecordCount(); });
    tolerate([&] { readRecord(table); });
    for (int i = 0; i < std::min(count, WalkedRecords); ++i) {
        tolerate([&] {
            table.First();
            table.MoveBy(i);
            readRecord(table);
        });
    }
    tolerate([&] {
        table.MoveBy(count);
        table.MoveBy(-2);
        readRecord(table);
    });
    tolerate([&] {
        PendingRecord pending(table);
        table.Insert();
        for (int i = 0; i < table.Fields.Count(); ++i) {
            if (table.Fields[i].DataType() == TFieldType::ftMemo)
                table.Fields[i].Assign(QStringLiteral("строка\r\nещё строка"));
            else
                table.Fields[i].setAsString(QStringLiteral("ООО «Проба» %1").arg(i));
        }
        pending.commit();
        readRecord(table);
    });
    tolerate([&] {
        table.First();
        table.RecordCount();
        readRecord(table);
    });
}
