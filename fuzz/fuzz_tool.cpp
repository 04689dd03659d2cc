// libFuzzer entry: arbitrary bytes as the table file of lorven-table's reading commands.
#include "fuzz/ToolInput.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runReadingCommands(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
