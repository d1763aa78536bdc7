#pragma once
// Section properties of a profile section read from a drawing file: the
// values of the property boxes (area, moments of inertia, section moduli
// and first moments of area) and the section picture in the 296 : 216 frame
// of the profile library's picture box.
#include "platform/dxf/dxf.h"
#include "platform/dxf/section.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace sashmill {

// A measured section, in drawing units (millimetres).
struct SectionMeasure {
    fx::dxf::MassProperties mass;
    double area = 0;
    // Ix, Iy: the principal moments, the one of the axis nearer the
    // horizontal as Ix: when the first principal direction's y component,
    // rounded to a whole number, is ±1 (it exceeds 0.5), Ix is the second
    // moment and Iy the first, otherwise the other way round.
    double ix = 0, iy = 0;
    // Distances from the centroid to the extreme fibres: right, left, top, bottom.
    double xr = 0, xl = 0, yt = 0, yb = 0;
    // The parts above (1) and below (2) the horizontal centroidal axis, left
    // (3) and right (4) of the vertical one: area and the distance of the
    // part's centroid from the axis.
    double a[5] = {}, e[5] = {};
    // The picture window (drawing coordinates, the section in its own place)
    // and its horizontal widening d.
    QRectF window;
    double d = 0;
};

SectionMeasure MeasureRegion(const fx::dxf::Region &region);

// The texts of the property boxes; a value that cannot be computed (an
// extreme fibre at distance 0) is empty and its box keeps its text.
struct SectionTexts {
    QString area; // cm², the area in mm² / 100
    QString ix, iy;                 // cm⁴
    QString wx1, wx2, wy1, wy2;     // cm³
    QString sx1, sx2, sy1, sy2;     // cm³
};
SectionTexts SectionBoxTexts(const SectionMeasure &m);

// A value rounded to 3 decimals (halves to even), as the shortest text.
QString BoxText(double value);

// The drawing's unit in a line for the user: "图形单位:毫米", for another
// unit that it is taken into millimetres, for none that millimetres are assumed.
QString UnitNote(int insUnits);

// What the user is told after a section was measured: the unit the drawing
// was converted from (with the section's size in millimetres) and the gaps
// closed in its outlines. Empty for a drawing in millimetres, or without a
// unit, whose outlines closed by themselves, with nothing else to name.
// leftOut: the lines left open, named as OpenChainsNote does (when the pick
// dialog did not name them already).
// passedOver: the entities the reader passed over that may bound an outline
// (PassedOverNote).
// openWarnings: the pick dialog's warnings of a line left open that the
// section lies in (InOpenFigureWarning) or whose material such a line crosses
// or lies in (HoldsOpenChainWarning): named first, as the pick dialog warned
// of them, since the values measured may then not be the profile's.
// far: the entities joined apart from the lines they lie among (FarEntitiesNote).
QString MeasureNotice(int insUnits, const fx::dxf::Region &section, const std::vector<fx::dxf::OpenChain> &leftOut = {},
                      const std::vector<fx::dxf::PassedOver> &passedOver = {}, const QStringList &openWarnings = {},
                      const QString &far = {});

// The entities joined apart as far larger than those they lie among, with
// an end among them (fx::dxf::Outlines::far): how many, the first few by
// kind, layer, size and the end, and that they were not joined to the lines
// there. Empty when there are none.
QString FarEntitiesNote(const fx::dxf::Drawing &drawing, const std::vector<fx::dxf::FarEntity> &far);

// The entities of the drawing that were not read although they may bound an
// outline (hatches, splines, ellipses …: fx::dxf::Drawing::passedOver), each
// kind with its count, and that an outline drawn with them is in no section.
// Empty when there are none.
QString PassedOverNote(const std::vector<fx::dxf::PassedOver> &passedOver);

// The lines left out of the sections because they do not close: how many,
// and of those that nearly close (fx::dxf::OpenChain::nearlyClosed) the
// widest opening and where it is. Empty when every line closed.
QString OpenChainsNote(const std::vector<fx::dxf::OpenChain> &open);

// Where a line left open is: its widest opening (GapText), or for lines
// closing on themselves that no outline was read from, a point of them.
QString OpenChainPlace(const fx::dxf::OpenChain &chain);

// Where a line of a figure of lines left open is missing beside a section
// (fx::dxf::OpenFigure::openingNear): "缺口 60 毫米,在 (130, 100) 处", or
// for a figure without an opening a point of its lines.
QString FigurePlace(const fx::dxf::OpenFigure &figure, const fx::dxf::Region &section);

// Where a section lies within what a figure of lines left open reaches
// (fx::dxf::sectionsInOpenFigures): the warning naming the section number
// (1-based), how many lines and outlines touched the figure holds and where
// its line is missing beside the section.
QString InOpenFigureWarning(int number, const fx::dxf::OpenFigure &figure, const fx::dxf::Region &section);

// The opening a frame closes an outline across (fx::dxf::FramedOpening):
// the middle of the way between its two ends, and its width.
fx::dxf::ClosedGap FramedGap(const fx::dxf::FramedOpening &opening);

// Where a section's outer outline is closed across an opening by a
// dimension's frame (fx::dxf::sectionsOnFramedOpenings): the warning naming
// the section number (1-based) and the opening.
QString FramedOpeningWarning(int number, const fx::dxf::FramedOpening &opening);

// Where a section lies in a hole of another whose outer outline is so
// closed (fx::dxf::sectionsInFramedHoles): the warning naming both
// sections' numbers (1-based) and the opening.
QString InFramedWarning(int number, int around, const fx::dxf::FramedOpening &opening);

// Where a section lies within a ring of lines left open (fx::dxf::sectionsInOpenRings):
// the warning naming the section number (1-based) and where the lines meet.
QString InOpenRingWarning(int number, const fx::dxf::OpenRing &ring);

// Where a line left open crosses a section's material or lies in it
// (fx::dxf::sectionsHoldingOpenChains): the warning naming the section
// number (1-based) and the chain's widest opening.
QString HoldsOpenChainWarning(int number, const fx::dxf::OpenChain &chain);

// Where lines left open lie in a section (fx::dxf::openChainsLyingIn, or
// fx::dxf::openChainsInside for the only one; indexes into open): the
// warning naming the section number (1-based), how many lines and the
// opening that tells most where a profile was drawn open: where one nearly
// closes, its widest; else of the lines drawn clear of the section's
// outlines the widest opening (chains of more than one straight line
// first); else the widest line. joinedOpening, where given, tells for a
// line (its index) that does not nearly close a narrower opening to name:
// that of lines it is joined with that enclose an area
// (fx::dxf::Outlines::figures), where the profile was drawn open.
QString InsideOpenChainsWarning(int number, const fx::dxf::Region &section, const std::vector<fx::dxf::OpenChain> &open,
                                const std::vector<int> &inside,
                                const std::function<std::optional<fx::dxf::ClosedGap>(int)> &joinedOpening = {});

// How the pick dialog names sections whose outlines cross or whose hole
// reaches out (fx::dxf::overlappingSections, pairs by index): the warning,
// with every pair when there are at most kShownOverlaps, else how many and
// the first kShownOverlaps; and for each of count sections its mark in the
// list (empty when none), naming at most kShownOverlaps of the others.
// Where the check stopped short (not complete), the counts are said to be
// at least so many, and the warning says not every pair was checked.
constexpr int kShownOverlaps = 3;
struct OverlapTexts {
    QStringList warning;
    QStringList marks;
};
OverlapTexts DescribeOverlaps(const fx::dxf::Overlaps &found, size_t count);

// Where an opening is, in the drawing's millimetres, and how wide: "缺口 0.2 毫米,在 (160, 120) 处".
QString GapText(const fx::dxf::ClosedGap &gap);

// How the pick dialog names the readings of a drawing whose outermost
// outlines read two ways (fx::dxf::sectionChoices): a note for each such
// outline, and for each section the reading it belongs to (empty when no
// outline around it reads two ways).
struct ReadingTexts {
    QStringList notes;
    QStringList sections;
};
ReadingTexts DescribeReadings(const fx::dxf::SectionChoices &choices);

// How the pick dialog names the sections joined from outlines side by side
// (fx::dxf::SectionChoices::wholes) and their parts offered on their own:
// a note on the two readings for each whole, in order (where its parts are
// not among the sections, too many to list, it says only the whole is
// listed; where the whole is also offered with the outlines enclosed by
// the others as chambers, it names that section), and for each section its
// mark (a whole naming its parts, each part its whole, that reading naming
// the whole; empty for others).
struct PartTexts {
    QStringList notes;
    QStringList sections;
};
PartTexts DescribeParts(const fx::dxf::SectionChoices &choices);

// The picture of the section: the entities of the drawing lying wholly inside
// the picture window, drawn in black on white in size pixels. With shade, that
// region is filled in light grey under the lines: the area measured, where the
// lines alone do not tell it (a profile with outlines in its chamber).
QImage SectionPicture(const fx::dxf::Drawing &drawing, const SectionMeasure &m, const QSize &size = QSize(592, 432),
                      const fx::dxf::Region *shade = nullptr);

} // namespace sashmill
