#pragma once
// The sections a drawing is read into, as "型材计算" offers them: what the
// user is told of each (its reading, whether it is a part of a section
// joined side by side, lines left open in or around it, outlines drawn over
// it), and the one rule deciding what must have been shown of a section
// before it is measured, whichever way it is accepted.
#include "platform/dxf/dxf.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sashmill {

// The ways a section offered is accepted for measuring.
enum class Acceptance {
    ListAndOk,   // picked from the list, then "确 定"
    ClickAndOk,  // clicked in the preview, then "确 定"
    DoubleClick, // a double click in the preview
    Enter,       // Enter in the pick dialog (its default button)
    Alone,       // the only section of the drawing, measured without the pick dialog
};

// What the drawing's checks found, for SectionOffer.
struct SectionFindings {
    // The sections offered: the drawing's readings (fx::dxf::sectionChoices).
    const fx::dxf::SectionChoices *choices = nullptr;
    // The lines left open (fx::dxf::outlines), and the figures they make
    // with the outlines they touch (fx::dxf::Outlines::figures).
    const std::vector<fx::dxf::OpenChain> *open = nullptr;
    const std::vector<fx::dxf::OpenFigure> *figures = nullptr;
    // Outlines drawn over each other (fx::dxf::overlappingSections).
    fx::dxf::Overlaps overlaps = {};
    // For each section, the figure of lines left open whose reach holds it
    // (fx::dxf::sectionsInOpenFigures) and the line left open in its
    // material that nearly closes (fx::dxf::sectionsHoldingOpenChains); -1 for none.
    std::vector<int> inOpen = {}, holdsOpen = {};
    // The rings of lines left open (fx::dxf::Outlines::rings) and for each
    // section the one it lies within (fx::dxf::sectionsInOpenRings), -1 for none.
    const std::vector<fx::dxf::OpenRing> *rings = nullptr;
    std::vector<int> inRing = {};
    // For each section, the lines left open lying in it (fx::dxf::openChainsLyingIn;
    // for the only section, every line reaching into it: fx::dxf::openChainsInside).
    std::vector<std::vector<int>> lyingIn = {};
    // The openings an outline is closed across by a dimension's frame
    // (fx::dxf::Outlines::framed) and for each section the one on its outer
    // outline (fx::dxf::sectionsOnFramedOpenings), -1 for none.
    const std::vector<fx::dxf::FramedOpening> *framed = nullptr;
    std::vector<int> onFramed = {};
    // For each section, the section with such an opening on its outer
    // outline in one of whose holes it lies (fx::dxf::sectionsInFramedHoles), -1 for none.
    std::vector<int> inFramed = {};
    // The only section: a line left open lies within its bounds or a margin
    // around them (fx::dxf::openChainsNear).
    bool nearOpen = false;
    // Entities passed over that may bound an outline (fx::dxf::Drawing::passedOver).
    bool passedOver = false;
    // A point of each outline read whose figures cannot be (RefuseImpossibleSections).
    std::vector<fx::dxf::Vertex> refused = {};
};

// The first shown of the lines, and for the rest the line more(count).
QStringList FirstLines(const QStringList &lines, qsizetype shown, const std::function<QString(qsizetype)> &more);

// The smallest section in one of whose holes the point lies (inside its
// outer outline, not in it), -1 for none.
int SectionHoleAround(const std::vector<fx::dxf::Region> &sections, const QPointF &at);

// The margin around the only section within which no line left open may
// lie for it to be measured without the pick: half its larger side.
constexpr double kNearOpenShare = 0.5;

// The most sections the pick dialog lists at once.
constexpr size_t kMaxOfferedSections = 2000;

// A drawing read for "型材计算": its outlines, the sections of every
// reading and what the checks found of them (SectionFindings points into it).
struct SectionReading {
    fx::dxf::Outlines lines;
    fx::dxf::SectionChoices choices;
    std::vector<fx::dxf::Region> sections;
    fx::dxf::Overlaps overlaps;
    std::vector<int> inOpen, holdsOpen, inRing, onFramed, inFramed;
    std::vector<std::vector<int>> lyingIn;
    bool nearOpen = false, passedOver = false;
    std::vector<fx::dxf::Vertex> refused;
    // More sections than the dialog can list (the count; 0 when they fit):
    // no check was made.
    size_t tooMany = 0;
    SectionFindings findings() const;
};

// Whether a section's figures can be: finite, its area above zero, no
// moment below zero (an outline crossing itself gives such figures).
bool FiguresCanBe(const fx::dxf::Region &section);

// Leaves out of the sections offered those whose figures cannot be, a
// point of each into refused; the rest keep naming each other (partOf,
// hollowOf, wholes).
void RefuseImpossibleSections(fx::dxf::SectionChoices &choices, std::vector<fx::dxf::Vertex> &refused);

// The note naming where outlines whose figures cannot be were left out of
// the sections offered; empty for none.
QString RefusedSectionsNote(const std::vector<fx::dxf::Vertex> &refused);

// Reads the drawing's outlines, its sections of every reading and the
// checks on them into reading. Where no closed outline is found the
// sections are empty; where there are more than kMaxOfferedSections once
// the parts of sections joined side by side are left out, tooMany is their
// count. Throws fx::dxf::DxfError (a drawing beyond the reader's limits)
// and what progress throws.
void ReadSections(const fx::dxf::Drawing &drawing, SectionReading &reading, const fx::dxf::Progress &progress = {});

class SectionOffer {
public:
    explicit SectionOffer(SectionFindings findings);

    size_t count() const { return m_sections.size(); }
    const fx::dxf::Region &section(size_t i) const { return m_sections[i]; }
    const fx::dxf::SectionChoices &choices() const { return *m_findings.choices; }

    // The marks of a section's list item (its reading, its whole or parts,
    // the lines left open and the overlaps it has).
    const QStringList &marks(size_t i) const { return m_marks[i]; }
    // Its reading, where the drawing reads several ways (empty otherwise):
    // "按 60×40 为型材外壁", "截面 1 的一部分" ….
    const QString &reading(size_t i) const { return m_reading[i]; }
    // Sections read with a border line left out, and parts of a section joined side by side.
    bool bordered(size_t i) const;
    bool part(size_t i) const { return m_partOf[i] >= 0; }
    // The marks of a section's list item that warn (outlines drawn over it,
    // lines left open in, on or around it, an outline running on from one
    // line into another): the note under the picture points to them.
    QStringList warningMarks(size_t i) const;
    // The warnings of a section in full (it lies in what lines left open
    // surround, such a line lies in it or in its material, its outline runs
    // straight on from one line into another): named in red in the pick
    // dialog, again after measuring and in the member check's report.
    QStringList warnings(size_t i) const;
    // The warning that the section's outlines cross another's, or its hole
    // reaches out of it (its overlap mark as a sentence); empty for none.
    QString overlapWarning(size_t i) const;
    // The pick dialog's red notes: outlines drawn over each other, then the
    // sections' warnings, the first few of each kind with how many there are.
    QStringList warningNotes() const;
    // What the preview rings in red: the openings of the lines left open
    // that any section's warning names and of those that nearly close,
    // where lines closing on themselves are; and the areas of those lines,
    // which the preview shows too.
    struct Rings {
        std::vector<fx::dxf::ClosedGap> points;
        std::vector<QRectF> areas;
    };
    Rings rings(size_t most = 200) const;

    // The smallest other section in one of whose holes the point lies (a
    // click in a tube's chamber read as a section of its own), -1 for none.
    int holeAround(const QPointF &at) const;
    // What is said of a section selected: which it is, with its reading,
    // and for a click at a point (drawing coordinates) that it lies in
    // another section's hole or is a part of a whole; and, for a section
    // with warnings, that they are there.
    QString selectionNote(size_t i, std::optional<QPointF> at = std::nullopt) const;

    // The one rule of acceptance: what must be shown of section i before it
    // is measured when accepted that way; empty where it may be measured.
    // at: the point of the click that selected it (none when picked from
    // the list); shown: what the pick dialog says of the section chosen.
    // - Alone: nothing may be noted (only one section offered; no reading,
    //   part, warning, overlap, line that nearly closes, line left open
    //   touching it or entity passed over): otherwise the pick dialog must show.
    // - DoubleClick: the click needs no note (not in another's hole, not a
    //   part of a whole, not one of several readings, no warning): otherwise
    //   the section is selected and its note shown.
    // - ListAndOk, ClickAndOk, Enter: the dialog shows the section's note.
    QString mustShowFirst(size_t i, Acceptance way, std::optional<QPointF> at, const QString &shown) const;

private:
    // A section's warnings by kind: lying within lines left open (or a ring
    // of them), holding one in its material, with lines lying in it, its
    // outline (or that of the section in whose hole it lies) running
    // straight on from one line into another.
    struct Warnings {
        QStringList inside;
        QString holding, lying, joined;
    };
    Warnings warningsOf(size_t i) const;
    QString describe(size_t i) const;
    QString clickNote(size_t i, std::optional<QPointF> at) const;

    SectionFindings m_findings;
    std::vector<fx::dxf::Region> m_sections;
    std::vector<int> m_partOf, m_hollowOf;
    std::vector<QStringList> m_marks;
    std::vector<QString> m_reading;
    QStringList m_overlapWarning;
    std::vector<QString> m_overlapMarks;
    // The opening to name where line k lying in section i tells that a
    // profile was drawn open: that of a figure of lines left open it runs
    // along (see InsideOpenChainsWarning); none to name its own.
    std::optional<fx::dxf::ClosedGap> openingToName(size_t i, int k) const;
    // For each line left open, the figures running along it that a section lies in.
    std::vector<std::vector<int>> m_figuresAlong;
};

} // namespace sashmill
