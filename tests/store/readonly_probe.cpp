// Run by tst_table_open as a user who may read but not write the table file: reports, one
// "key=value" per line (line breaks in values written as "\n"), what the table allows; under
// a Russian locale when its second argument is "ru".
#include "tests/support/TableFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const auto report = [&out](const char* key, const QString& value) {
        out << key << '=' << QString(value).replace(QLatin1Char('\n'), QLatin1String("\\n"))
            << '\n';
    };
    const auto outcome = [](const Raised& failure) {
        return failure.kind.isEmpty() ? QStringLiteral("ok") : failure.kind + ' ' + failure.message;
    };
    if (argc != 2 && !(argc == 3 && QByteArrayView(argv[2]) == "ru"))
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (argc == 3)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    report("started", "1");
    QFile file(path);
    report("writable", file.open(QIODevice::ReadWrite) ? "1" : "0");
    file.close();

    auto table = makeTable(path);
    report("open", outcome(raised([&] { table->setActive(true); })));
    if (!table->Active())
        return 1;
    report("canModify", table->CanModify() ? "1" : "0");
    report("count", QString::number(table->RecordCount()));
    report("name", table->Fields[0].AsString());
    report("insert", outcome(raised([&] { table->Insert(); })));
    report("edit", outcome(raised([&] { table->Edit(); })));
    report("delete", outcome(raised([&] { table->Delete(); })));
    report("state", QString::number(static_cast<int>(table->State())));
    return 0;
}
