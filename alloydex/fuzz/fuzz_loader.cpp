// Fuzz target for the data file loader. The first byte picks the file kind
// and whether the rest is a whole file (length + zlib stream) or a bare
// payload, so the record readers are reached without valid compression.
#include "alloydex/core/data_files.h"

#include <cstddef>
#include <cstdint>

using namespace alloydex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int flag = data[0] & 1 ? SystemFile : UserFile;
    const bool whole = data[0] & 2;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    HandbookData d;
    try {
        if (whole)
            d.ReadDataFileBytes(bytes, flag);
        else
            d.ReadPayload(bytes, flag);
    } catch (const std::exception &) {
        return 0;
    }
    // What loaded must also save.
    try {
        d.DataFileBytes(flag);
    } catch (const StreamError &) {
    }
    return 0;
}
