// lorven-table duplicates, run as a process as a user would: the records that are one firm in
// groups, each with why, and firms that only look alike never put together.

#include "tests/support/ToolFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>

using namespace toolfixture;

namespace {

Row firm(const QString& name, const QString& adress, const QString& rek, const QString& tel1,
         const QString& tel2 = {})
{
    return {name, adress, rek, tel1, tel2, QString()};
}

} // namespace

class TestDuplicates : public QObject
{
    Q_OBJECT

private slots:
    void groupsTheRecordsThatAreOneFirm_data();
    void groupsTheRecordsThatAreOneFirm();
    void saysWhyItCannotReadATableOfOtherColumns();
};

void TestDuplicates::groupsTheRecordsThatAreOneFirm_data()
{
    QTest::addColumn<QList<Row>>("records");
    QTest::addColumn<QList<QList<int>>>("groups"); // record numbers, group by group
    QTest::addColumn<QStringList>("why");          // lines the output holds

    const QString moscow = QStringLiteral("г. Москва, ул. Ленина, д. 1");
    QTest::newRow("one INN and KPP, the name written two ways")
        << QList<Row>{firm("ООО «Ромашка»", "", "ИНН 7707083893\r\nКПП 773601001", ""),
                      firm("Ромашка, ООО", "", "ИНН/КПП: 7707083893/773601001", "")}
        << QList<QList<int>>{{1, 2}}
        << QStringList{"  the same INN 7707083893 and KPP 773601001: records 1, 2"};
    QTest::newRow("one INN, a KPP on one of them only")
        << QList<Row>{firm("Вектор", "", "ИНН 7707083893", ""),
                      firm("Вектор-М", "", "КПП 773601001\r\nИНН 7707083893", "")}
        << QList<QList<int>>{{1, 2}} << QStringList{"  the same INN 7707083893: records 1, 2"};
    QTest::newRow("two branches: one INN, other KPPs")
        << QList<Row>{firm("Сбербанк", "", "ИНН 7707083893 КПП 773601001", ""),
                      firm("Сбербанк, филиал", "", "ИНН 7707083893 КПП 784243001", "")}
        << QList<QList<int>>{} << QStringList{};
    QTest::newRow("one telephone, written with 8 and with +7")
        << QList<Row>{firm("Альфа", "", "", "8 (812) 555-66-77"),
                      firm("Бета", "", "", "", "+7 812 5556677")}
        << QList<QList<int>>{{1, 2}}
        << QStringList{"  the same telephone +78125556677: records 1, 2"};
    QTest::newRow("one telephone, one with an extension, one among two numbers")
        << QList<Row>{firm("Альфа", "", "", "8 (812) 555-66-77 доб. 12"),
                      firm("Бета", "", "", "+7 921 000-00-01; 78125556677")}
        << QList<QList<int>>{{1, 2}} << QStringList{};
    QTest::newRow("the same last digits in another city")
        << QList<Row>{firm("Альфа", "", "", "8 (812) 555-66-77"),
                      firm("Бета", "", "", "8 (495) 555-66-77")}
        << QList<QList<int>>{} << QStringList{};
    QTest::newRow("one name and address: forms, quotes, case, ё and punctuation aside")
        << QList<Row>{firm("ООО «Ёлка»", moscow, "", ""),
                      firm("елка, ооо", "г Москва ул Ленина д 1", "", "")}
        << QList<QList<int>>{{1, 2}}
        << QStringList{"  the same name and address, legal forms, quotes, case and ё/е set "
                       "aside: records 1, 2"};
    QTest::newRow("a legal form written out")
        << QList<Row>{firm("Общество с ограниченной ответственностью «Ромашка»", moscow, "", ""),
                      firm("ООО Ромашка", moscow, "", "")}
        << QList<QList<int>>{{1, 2}} << QStringList{};
    QTest::newRow("namesakes at other addresses")
        << QList<Row>{firm("ООО «Ромашка»", moscow, "", ""),
                      firm("ООО «Ромашка»", "г. Тула, ул. Ленина, д. 1", "", "")}
        << QList<QList<int>>{} << QStringList{};
    QTest::newRow("namesakes without an address")
        << QList<Row>{firm("ООО «Ромашка»", "", "", ""), firm("ООО «Ромашка»", "", "", "")}
        << QList<QList<int>>{} << QStringList{};
    QTest::newRow("one number twice in one record")
        << QList<Row>{firm("Альфа", "", "", "8 (812) 555-66-77", "+78125556677"),
                      firm("Бета", "", "", "8 (812) 555-66-78")}
        << QList<QList<int>>{} << QStringList{};
    QTest::newRow("joined through different reasons, and a firm alone")
        << QList<Row>{firm("Альфа", "", "ИНН 500100732259", ""),
                      firm("Одинокий", "", "ИНН 7707083893", "8 (812) 555-66-78"),
                      firm("Альфа ИП", "", "ИНН 500100732259", "8 (812) 555-66-77"),
                      firm("Гамма", "", "", "+7 812 555 66 77")}
        << QList<QList<int>>{{1, 3, 4}}
        << QStringList{"  the same INN 500100732259: records 1, 3",
                       "  the same telephone +78125556677: records 3, 4"};
    QTest::newRow("two groups, in the order of their first records")
        << QList<Row>{firm("Альфа", "", "ИНН 7707083893", ""),
                      firm("Бета", "", "", "8 (812) 555-66-77"),
                      firm("Альфа-2", "", "ИНН 7707083893", ""),
                      firm("Бета-2", "", "", "88125556677")}
        << QList<QList<int>>{{1, 3}, {2, 4}} << QStringList{"Group 2:"};
}

void TestDuplicates::groupsTheRecordsThatAreOneFirm()
{
    QFETCH(QList<Row>, records);
    QFETCH(QList<QList<int>>, groups);
    QFETCH(QStringList, why);
    QTemporaryDir dir;
    writeTable(dir.filePath("table.db"), records);

    const Run result = runTool({"duplicates", "table.db"}, dir.path());
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n');
    QList<QList<int>> listed;
    static const QRegularExpression record(QStringLiteral("^Запись №(\\d+): "));
    for (const QString& line : lines) {
        if (line.startsWith(u"Group ")) {
            listed.append(QList<int>());
        } else if (const QRegularExpressionMatch match = record.match(line); match.hasMatch()) {
            QVERIFY2(!listed.isEmpty(), qPrintable(line));
            listed.last() << match.captured(1).toInt();
        }
    }
    QCOMPARE(listed, groups);
    for (const QString& line : why) {
        QVERIFY2(lines.contains(line), result.out.constData());
    }
    QVERIFY2(lines.contains(groups.isEmpty()
                                ? QStringLiteral("table.db: no firm is there twice.")
                                : QStringLiteral("table.db: %1 group(s) of records that are one "
                                                 "firm.")
                                      .arg(groups.size())),
             result.out.constData());
}

void TestDuplicates::saysWhyItCannotReadATableOfOtherColumns()
{
    QTemporaryDir dir;
    {
        SQLite::Database db(QFile::encodeName(dir.filePath("table.db")).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE \"table\" (Name VARCHAR(50), Adress VARCHAR(50), Rek TEXT, Tel1 "
                "VARCHAR(50), Tel2 VARCHAR(50))");
    }
    const Run result = runTool({"duplicates", "table.db"}, dir.path());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("lorven-table duplicates: cannot read table.db: "),
             qPrintable(result.err));
}

QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
