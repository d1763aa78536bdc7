// Fuzz target for the workbook reader: the input is a whole .xlsx file.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = excel_fuzz::scratchFolder() + QStringLiteral("/input.xlsx");
    excel_fuzz::writeFile(path, data, size);
    excel_fuzz::openReadAndSave(path);
    return 0;
}
