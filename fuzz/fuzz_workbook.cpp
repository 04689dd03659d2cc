// libFuzzer entry: arbitrary bytes as a workbook to import (see WorkbookInput.h).
#include "fuzz/WorkbookInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    walkWorkbook(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
