// Fuzz target for the DXF reader: the input is a drawing file; its sections
// are found and measured as the section measurement does.
#include "platform/dxf/dxf.h"
#include "platform/dxf/section.h"

#include <cstddef>
#include <cstdint>

using namespace fx::dxf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Drawing d = parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        d.bounds();
        const std::vector<Region> rs = regions(d);
        for (size_t i = 0; i < rs.size() && i < 8; ++i) {
            const MassProperties m = massProperties(rs[i]);
            partBeyond(rs[i], true, m.cy, true);
            partBeyond(rs[i], false, m.cx, false);
        }
    } catch (const DxfError &) {
    }
    return 0;
}
