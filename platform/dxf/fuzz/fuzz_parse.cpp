// Fuzz target for the DXF reader: the input is a drawing file; its sections
// are found and measured as the section measurement does.
#include "platform/dxf/dxf.h"
#include "platform/dxf/section.h"

#include <cstddef>
#include <cstdint>

using namespace fx::dxf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Only DxfError is caught, so input the reader rejects ends the run quietly, while any other
    // exception or crash reaches the fuzzer.
    try {
        const Drawing d = parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        // The box is discarded; the call is made only so that computing the drawing's bounds runs
        // on every parsed input.
        d.bounds();
        const Outlines o = outlines(d);
        const SectionChoices choices = sectionChoices(o.loops);
        std::vector<Region> sections;
        for (const SectionChoice &c : choices.sections)
            sections.push_back(c.region);
        sectionsInOpenChains(sections, o.open);
        sectionsInOpenFigures(sections, o.figures);
        sectionsOnFramedOpenings(sections, o.framed);
        sectionsHoldingOpenChains(sections, o.open);
        openChainsLyingIn(sections, o.open);
        sectionsInOpenRings(sections, o.rings);
        // At most eight sections are measured, which keeps the work for one input bounded.
        for (size_t i = 0; i < choices.sections.size() && i < 8; ++i) {
            const Region &r = choices.sections[i].region;
            const MassProperties m = massProperties(r);
            // Each section is handed to partBeyond at its centroid's y, then at its x, both taken
            // from massProperties.
            partBeyond(r, true, m.cy, true);
            partBeyond(r, false, m.cx, false);
        }
    } catch (const DxfError &) {
    }
    return 0;
}
