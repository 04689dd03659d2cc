// Feeds every file under the directories given (the fuzzer's seeds and every input that ever
// broke it) to the same walk as the fuzzer: the table file's, with --tool first lorven-table's
// reading commands, with --csv first the CSV reader's, or with --workbook first the workbook
// import's, each of whose inputs must also be done within kWorkbookSeconds; a folder's README is
// its note, not an input. Exit status 0 when each came through, 1 when one raised anything but
// the table's or the engine's error or took too long, 2 when there was nothing to feed.
#include "fuzz/CsvInput.h"
#include "fuzz/TableInput.h"
#include "fuzz/ToolInput.h"
#include "fuzz/WorkbookInput.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <memory>

// A workbook made to hang or exhaust the reader is refused within seconds, under the
// sanitizers too.
constexpr qint64 kWorkbookSeconds = 30;

int main(int argc, char* argv[])
{
    const bool csv = argc > 1 && qstrcmp(argv[1], "--csv") == 0;
    const bool tool = argc > 1 && qstrcmp(argv[1], "--tool") == 0;
    const bool workbook = argc > 1 && qstrcmp(argv[1], "--workbook") == 0;
    const auto walk = csv        ? walkCsvText
                      : tool     ? runReadingCommands
                      : workbook ? walkWorkbook
                                 : walkTableFile;
    // The printout's fonts want the GUI application.
    std::unique_ptr<QCoreApplication> application;
    if (tool)
        application = std::make_unique<QGuiApplication>(argc, argv);
    QStringList inputs;
    for (int i = csv || tool || workbook ? 2 : 1; i < argc; ++i) {
        QDirIterator files(QString::fromLocal8Bit(argv[i]), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString input = files.next();
            if (files.fileName() != QLatin1String("README"))
                inputs << input;
        }
    }
    inputs.sort();
    for (const QString& input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        QElapsedTimer timer;
        timer.start();
        try {
            walk(bytes);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(input), error.what());
            return 1;
        }
        if (workbook && timer.elapsed() > kWorkbookSeconds * 1000) {
            std::fprintf(stderr, "%s: took %lld ms\n", qPrintable(input),
                         static_cast<long long>(timer.elapsed()));
            return 1;
        }
    }
    std::printf("replayed %lld inputs\n", static_cast<long long>(inputs.size()));
    return inputs.isEmpty() ? 2 : 0;
}
