// The table's speed against floors measured in the same run, on a table of 100,000 records:
// the main window's listing (First, MoveBy(i), a field read, for every i) against one plain
// SELECT of the names, and reaching the last record against reaching the first.
#include "Unit2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cstdio>
#include <limits>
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

// The best of `Rounds` runs of `run`, in milliseconds; `prepare` runs untimed before each.
template <typename Prepare, typename Run> double bestOf(Prepare&& prepare, Run&& run)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

bool figure(const char* name, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("figure: %s ratio=%.2f target<=%g %s\n", name, ratio, target,
                met ? "ok" : "MISSED");
    return met;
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
        const double floor =
            bestOf([&] { floorNames.clear(); },
                   [&] {
                       SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
                       while (select.executeStep())
                           floorNames << QString::fromUtf8(select.getColumn(0).getText());
                   });

        // A freshly opened table each round, as the program has it when the listing starts:
        // nothing cached yet.
        std::unique_ptr<TDataModule2> module;
        QStringList tableNames;
        const double listing = bestOf(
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
            return bestOf([] {},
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
        figure("listing", listing / floor, 4);
        figure("last-against-first", last / first, 2);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
