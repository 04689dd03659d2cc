// The table's speed against floors measured in the same run, on a table of 100,000 records:
// the main window's listing (First, MoveBy(i), a field read, for every i) against one plain
// SELECT of the names, and reaching the last record against reaching the first.
#include "bench/common/BenchSupport.h"
#include "store/Unit2.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int Records = 100000;
constexpr int Rounds = 3;

void createTable(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(R"(CREATE TABLE "table" (id INTEGER PRIMARY KEY, Name VARCHAR(50), )"
            R"(Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT))");
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, R"(INSERT INTO "table" (Name, Adress, Rek, Tel1, Tel2, Prim) )"
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < Records; ++i) {
        insert.bind(1, QStringLiteral("ООО Организация %1").arg(i).toStdString());
        insert.bind(2, QStringLiteral("г. Москва, ул. Лесная, д. %1").arg(i % 200).toStdString());
        insert.bind(3, QStringLiteral("ИНН 77%1\r\nр/с 40702810%1")
                           .arg(i, 8, 10, QLatin1Char('0'))
                           .toStdString());
        insert.bind(4, QStringLiteral("+7 495 %1").arg(i, 7, 10, QLatin1Char('0')).toStdString());
        insert.bind(5, QStringLiteral("+7 499 %1").arg(i, 7, 10, QLatin1Char('0')).toStdString());
        insert.bind(6, QStringLiteral("Примечание к записи %1").arg(i).toStdString());
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "no temporary working directory\n");
        return 1;
    }
    try {
        createTable(QStringLiteral("table.db"));

        SQLite::Database db("table.db");
        QStringList floorNames;
        const double floor = bench::bestOf(
            Rounds, [&] { floorNames.clear(); },
            [&] {
                SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
                while (select.executeStep())
                    floorNames << QString::fromUtf8(select.getColumn(0).getText());
            });

        // A freshly opened table each round, as the program has it when the listing starts:
        // nothing cached yet.
        std::unique_ptr<TDataModule2> module;
        QStringList tableNames;
        const double listing = bench::bestOf(
            Rounds,
            [&] {
                module.reset();
                module = std::make_unique<TDataModule2>();
                tableNames.clear();
            },
            [&] {
                TTable& table = *module->Table1;
                for (int i = 0; i < Records; ++i) {
                    table.First();
                    table.MoveBy(i);
                    tableNames << table.Fields[0].AsString();
                }
            });
        if (tableNames != floorNames || tableNames.size() != Records) {
            std::fprintf(stderr, "the listing read other names than the plain SELECT\n");
            return 1;
        }

        TTable& table = *module->Table1;
        constexpr int Repeats = 2000000;
        qint64 steps = 0;
        const auto reach = [&](int position) {
            return bench::bestOf(
                Rounds, [] {},
                [&] {
                    for (int r = 0; r < Repeats; ++r) {
                        table.First();
                        steps += table.MoveBy(position);
                    }
                });
        };
        const double first = reach(0);
        const double last = reach(Records - 1);
        if (steps != qint64{Rounds} * Repeats * (Records - 1)) {
            std::fprintf(stderr, "MoveBy made %lld steps\n", static_cast<long long>(steps));
            return 1;
        }

        std::printf(
            "listing of %d records: table %.1f ms, floor (one SELECT of the names) %.1f ms\n",
            Records, listing, floor);
        std::printf("%d x First+MoveBy: to the last record %.2f ms, to the first %.2f ms\n",
                    Repeats, last, first);
        bench::figure("listing", listing / floor, 4);
        bench::figure("last-against-first", last / first, 2);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
