#include "tests/reliability/Workload.h"

#include "tests/support/TableFixture.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <stdexcept>

QStringList workloadRecord(const QString& name)
{
    QStringList values = recordFor(name);
    int padding = 0;
    for (const QChar character : name)
        padding += character.unicode();
    // 'п': a quarter of the records span some fifty pages, so that a kill can land between
    // the writes of one commit.
    values[5] += QString(padding % 4 == 3 ? 50000 : padding % 4 * 1500, QChar(0x043F));
    return values;
}

void writeFields(TTable& table, const QStringList& values)
{
    for (int i = 0; i < table.Fields.Count(); ++i) {
        if (table.Fields[i].DataType() == TFieldType::ftMemo)
            table.Fields[i].Assign(values[i]);
        else
            table.Fields[i].setAsString(values[i]);
    }
}

QStringList currentRecord(const TTable& table)
{
    QStringList values;
    for (int i = 0; i < table.Fields.Count(); ++i)
        values << table.Fields[i].AsString();
    return values;
}

QList<QStringList> recordsThroughTable(const QString& path)
{
    auto table = openTable(path);
    QList<QStringList> records;
    table->First();
    const int count = table->RecordCount();
    for (int i = 0; i < count; ++i) {
        table->First();
        table->MoveBy(i);
        records << currentRecord(*table);
    }
    return records;
}

QString first50(const QString& written)
{
    // Counted here, not through fromUcs4, which drops a leading U+FEFF.
    qsizetype end = 0;
    for (int count = 0; count < 50 && end < written.size(); ++count)
        end += written[end].isHighSurrogate() && end + 1 < written.size() &&
                       written[end + 1].isLowSurrogate()
                   ? 2
                   : 1;
    return written.left(end);
}

void storeElsewhere(const QString& path, const QStringList& values)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(db, R"(INSERT INTO "table" (Name, Adress, Rek, Tel1, Tel2, Prim) )"
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < values.size(); ++i)
        insert.bind(i + 1, values[i].toStdString());
    insert.exec();
}

QString largeMemo(qsizetype size)
{
    const QString line =
        QStringLiteral("Реквизиты: р/с 40702810 😀 ‮обратно‬\r\n");
    return line.repeated(size / line.toUtf8().size());
}

QString integrityCheck(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
}

WorkerLog::WorkerLog(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const QString kind = fields.takeFirst();
        if (kind == QLatin1String("begin")) {
            inFlight = fields;
        } else if (kind == QLatin1String("done")) {
            done << fields;
            inFlight.clear();
        } else {
            others << (QStringList{kind} + fields);
            if (kind == QLatin1String("lock"))
                inFlight.clear(); // refused: the operation is abandoned
        }
    }
}

void applyOperation(QStringList& names, const QStringList& operation)
{
    const QString& kind = operation.at(0);
    if (kind == QLatin1String("add"))
        names << operation.at(1);
    else if (kind == QLatin1String("save") && names.contains(operation.at(1)))
        names[names.indexOf(operation.at(1))] = operation.at(2);
    else if (kind != QLatin1String("delete") || !names.removeOne(operation.at(1)))
        throw std::logic_error("operation on a record that the table does not hold");
}
