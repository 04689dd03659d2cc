// libFuzzer entry: arbitrary bytes as the table file.
#include "fuzz/TableInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    walkTableFile(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
