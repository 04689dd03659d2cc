// libFuzzer entry: arbitrary bytes as a CSV file to import.
#include "fuzz/CsvInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    walkCsvText(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
