#pragma once
// "型材计算" of the profile library and the member check form: the user
// picks a DXF drawing of the section (and, when it holds several sections,
// clicks one in a preview); the section's properties fill the form's boxes,
// its picture goes to the section picture file and the picture box, the four
// material values are set and the form's next button enabled.
#include "platform/dxf/dxf.h"
#include "sashmill/core/section_offer.h"

#include <QDialog>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sashmill {

// The boxes a form gives the measurement; the y-axis boxes may be null (the
// member check form has none).
struct MeasureTargets {
    QLineEdit *area = nullptr, *ix = nullptr, *iy = nullptr, *wx1 = nullptr, *wx2 = nullptr;
    QLineEdit *wy1 = nullptr, *wy2 = nullptr;
    QLineEdit *sx1 = nullptr, *sx2 = nullptr;
    QLineEdit *sy1 = nullptr, *sy2 = nullptr;
    QLineEdit *strength = nullptr, *shear = nullptr, *modulus = nullptr, *thickness = nullptr;
    QLabel *image = nullptr;
    QPushButton *next = nullptr;
};

// What was measured: the drawing file, the section chosen in it (0-based)
// among how many, and the picture the form now shows (empty when the
// picture could not be written).
struct MeasuredSection {
    QString file;
    int index = 0, count = 1;
    QByteArray picture;
    // The warnings the pick and the notice gave of the section
    // (SectionOffer::warnings, its overlap) and of the drawing (entities
    // not read, entities joined apart): what it was measured with, for the
    // report.
    QStringList warnings;
    // How a report names the section: "实测截面 " and the file's name, with
    // the section's number when the drawing holds several.
    QString name() const;
};

// Runs the measurement for the form; nothing changes when the user cancels,
// the file cannot be read or holds no closed outline (with a message).
// True when a section was measured into the form (described in *measured).
bool MeasureSection(QWidget *form, const MeasureTargets &targets, MeasuredSection *measured = nullptr);

// The preview of a drawing's sections: a click on a section selects it. It
// shows the drawing, or where the groups of entities joined apart are
// given, those the sections lie in (an entity kilometres away does not
// shrink them to a dot).
class SectionPreview : public QWidget {
    Q_OBJECT
public:
    SectionPreview(const fx::dxf::Drawing &drawing, const std::vector<fx::dxf::Region> &sections, QWidget *parent = nullptr);
    int selected() const { return m_selected; }
    void select(int index);
    // Widens what the preview shows to hold the area too (a line left open
    // lying beside the sections), before it is first painted.
    void showAlso(const QRectF &area);
    // The bounds of the groups of entities joined apart (fx::dxf::Outlines::groups):
    // the preview shows those that meet the sections and the areas above.
    void setGroups(std::vector<QRectF> groups);
    // The sections read with a border line left out, filled in another colour.
    void setBorderReadings(std::vector<bool> bordered) { m_bordered = std::move(bordered); update(); }
    // Sections that are parts of another offered (the outlines a section
    // was joined from, side by side): their numbers stand inside their top
    // left corner, the whole's above its own.
    void setParts(std::vector<bool> parts)
    {
        m_parts = std::move(parts);
        m_prepared = false;
        update();
    }
    // Openings of lines left open, marked with a red ring.
    void setOpenings(std::vector<fx::dxf::ClosedGap> openings) { m_openings = std::move(openings); update(); }
    const std::vector<fx::dxf::ClosedGap> &openings() const { return m_openings; }
    // The section under a point of the widget, -1 when none.
    int sectionAt(const QPointF &pos) const;
    // The smallest other section in one of whose holes the point lies
    // (a click in a tube's chamber read as a section of its own), -1 when none.
    int holeAt(const QPointF &pos) const;
    // Whether the point of the widget lies in that section's material.
    bool holds(int index, const QPointF &pos) const;
    // The point of the drawing under a point of the widget.
    std::optional<QPointF> drawingPoint(const QPointF &pos) const;

signals:
    void selectedChanged(int index);
    void clicked(int index, const QPointF &pos);   // a click that selected a section
    void activated(int index, const QPointF &pos); // double click on a section

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QTransform transform() const;
    void frame(); // m_window: m_shown and the groups it meets
    void prepare(); // the lines' picture, the sections' paths and the numbers' places, once
    const fx::dxf::Drawing &m_drawing;
    const std::vector<fx::dxf::Region> &m_sections;
    QRectF m_bounds, m_shown, m_window; // the drawing's bounds, what must be shown, what is
    std::vector<QRectF> m_groups;
    std::vector<bool> m_bordered, m_parts;
    std::vector<fx::dxf::ClosedGap> m_openings;
    int m_selected = -1;
    bool m_prepared = false;
    QImage m_lines;
    std::vector<QPainterPath> m_paths;
    std::vector<QRectF> m_numbers;
};

// What the pick dialog says about the drawing besides its sections (what
// it says of them is the SectionOffer's).
struct PickNotes {
    QString unit; // a line on the drawing's unit shown above the prompt (see UnitNote)
    // The lines left open (fx::dxf::outlines): how many, named under the prompt.
    const std::vector<fx::dxf::OpenChain> *open = nullptr;
    // Entities passed over that may bound an outline (fx::dxf::Drawing::passedOver),
    // named under the prompt.
    std::vector<fx::dxf::PassedOver> passedOver;
    // Entities joined apart as far larger than those they lie among
    // (FarEntitiesNote), named under the prompt.
    QString far = {};
    // The bounds of the groups of entities joined apart (fx::dxf::Outlines::groups),
    // for what the preview shows.
    std::vector<QRectF> groups = {};
};

// "选择截面": the drawing with its sections offered; OK once one is chosen,
// by a click in the preview or from the list. The line under the preview
// says which section is chosen with what there is to know of it (the
// offer's note: for a click in a hole of another section offered or on a
// part of the section joined from it, which one that is; warnings). Every
// way of accepting (确定 after the list or a click, Enter, a double click)
// goes through the offer's rule (SectionOffer::mustShowFirst): where it
// names something not shown yet, the line shows it and the dialog stays.
// The notes above the preview name at most a few of each kind with how
// many there are, and scroll where they would make the dialog taller than
// the screen.
class PickSectionDialog : public QDialog {
    Q_OBJECT
public:
    PickSectionDialog(const fx::dxf::Drawing &drawing, const SectionOffer &offer, QWidget *parent = nullptr, const PickNotes &notes = {});
    int selected() const { return m_preview->selected(); }
    SectionPreview *preview() const { return m_preview; }
    // Accepts the section chosen that way, where the offer's rule lets it;
    // otherwise shows what must be shown first. True when accepted.
    bool tryAccept(Acceptance way);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    const SectionOffer &m_offer;
    std::vector<fx::dxf::Region> m_sections;
    SectionPreview *m_preview = nullptr;
    QComboBox *m_list = nullptr;
    QLabel *m_picked = nullptr;
    QPushButton *m_ok = nullptr;
    std::optional<QPointF> m_clickedAt; // the point (drawing coordinates) of the click that chose the section
};

} // namespace sashmill
