#include "sashmill/ui/measure_section_ui.h"
#include "common/paths.h"

#include "common/vb.h"
#include "platform/dxf/render.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/ui_services.h"
#include "sashmill/core/measure_section.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/core/section_offer.h"
#include "sashmill/ui/profile_picture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace sashmill {

namespace {

void warn(const QString &text)
{
    fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

void put(QLineEdit *box, const QString &text)
{
    if (box && !text.isEmpty())
        box->setText(text);
}

QString sizeText(const QRectF &b)
{
    return QStringLiteral("%1×%2").arg(BoxText(b.width()), BoxText(b.height()));
}

} // namespace

// ---- preview ----------------------------------------------------------------

SectionPreview::SectionPreview(const fx::dxf::Drawing &drawing, const std::vector<fx::dxf::Region> &sections, QWidget *parent)
    : QWidget(parent), m_drawing(drawing), m_sections(sections)
{
    setObjectName(QStringLiteral("Preview"));
    setFixedSize(592, 432); // the 296 : 216 frame of the section picture
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
    m_bounds = drawing.bounds();
    for (const fx::dxf::Region &r : sections)
        m_shown = m_shown.isNull() ? r.bounds() : m_shown.united(r.bounds());
    frame();
}

void SectionPreview::showAlso(const QRectF &area)
{
    m_shown = m_shown.isNull() ? area : m_shown.united(area);
    frame();
}

void SectionPreview::setGroups(std::vector<QRectF> groups)
{
    m_groups = std::move(groups);
    frame();
}

void SectionPreview::frame()
{
    // What is shown and the groups of entities it meets: dimension lines,
    // a leader and the sheet around a section stay in view, a line drawn
    // kilometres away, joined apart, does not take the view with it.
    QRectF b = m_bounds;
    if (!m_groups.empty() && !m_shown.isNull()) {
        b = m_shown;
        for (const QRectF &g : m_groups)
            if (g.left() <= m_shown.right() && g.right() >= m_shown.left() && g.top() <= m_shown.bottom() && g.bottom() >= m_shown.top())
                b = QRectF(QPointF(std::min(b.left(), g.left()), std::min(b.top(), g.top())),
                           QPointF(std::max(b.right(), g.right()), std::max(b.bottom(), g.bottom())));
    }
    const double margin = std::max(b.width(), b.height()) * 0.04 + 1e-9;
    m_window = b.adjusted(-margin, -margin, margin, margin);
    m_prepared = false;
    m_numbers.clear();
    m_paths.clear();
    update();
}

QTransform SectionPreview::transform() const { return fx::dxf::fitTransform(m_window, QRectF(rect())); }

void SectionPreview::select(int index)
{
    if (index < -1 || index >= int(m_sections.size()) || index == m_selected)
        return;
    m_selected = index;
    update();
    emit selectedChanged(index);
}

int SectionPreview::sectionAt(const QPointF &pos) const
{
    // The smallest section holding the point (an island inside a hole wins
    // over the section around it).
    const std::optional<QPointF> p = drawingPoint(pos);
    if (!p)
        return -1;
    int best = -1;
    double bestArea = 0;
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const fx::dxf::Region &r = m_sections[size_t(i)];
        if (!r.contains(p->x(), p->y()))
            continue;
        if (const double a = r.area(); best < 0 || a < bestArea) {
            best = i;
            bestArea = a;
        }
    }
    return best;
}

int SectionPreview::holeAt(const QPointF &pos) const
{
    const std::optional<QPointF> p = drawingPoint(pos);
    return p ? SectionHoleAround(m_sections, *p) : -1;
}

std::optional<QPointF> SectionPreview::drawingPoint(const QPointF &pos) const
{
    bool invertible = false;
    const QPointF p = transform().inverted(&invertible).map(pos);
    return invertible ? std::optional<QPointF>(p) : std::nullopt;
}

bool SectionPreview::holds(int index, const QPointF &pos) const
{
    const std::optional<QPointF> p = drawingPoint(pos);
    return p && index >= 0 && index < int(m_sections.size()) && m_sections[size_t(index)].contains(p->x(), p->y());
}

void SectionPreview::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    const QTransform t = transform();
    // The drawing's lines once, over the fills of every paint, in the
    // screen's own pixels (a high-density screen's lines stay sharp).
    const qreal ratio = devicePixelRatioF();
    m_lines = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_lines.setDevicePixelRatio(ratio);
    m_lines.fill(Qt::transparent);
    {
        QPainter p(&m_lines);
        p.setRenderHint(QPainter::Antialiasing, true);
        fx::dxf::render(p, m_drawing, t);
    }
    m_paths.reserve(m_sections.size());
    for (const fx::dxf::Region &r : m_sections)
        m_paths.push_back(fx::dxf::regionPath(r));
    // Section numbers, as in the list, at each section's top left corner
    // (a part's inside it, so that the part a number names is told from
    // the one beside it). Nested sections share corners: a number that
    // would cover another goes to the right of it (a few steps at most, in
    // a drawing of many).
    QFont f = font();
    f.setBold(true);
    const QFontMetricsF metrics(f);
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const QRectF b = t.mapRect(m_sections[size_t(i)].bounds());
        const QRectF text = metrics.boundingRect(QString::number(i + 1));
        const bool part = size_t(i) < m_parts.size() && m_parts[size_t(i)];
        QRectF box = text.translated(b.topLeft() + (part ? QPointF(4, 3 - text.top()) : QPointF(2, -4)));
        for (int step = 0; step < 8; ++step) {
            auto other = std::find_if(m_numbers.begin(), m_numbers.end(), [&](const QRectF &o) { return box.intersects(o); });
            if (other == m_numbers.end())
                break;
            box.moveLeft(other->right() + 4);
        }
        m_numbers.push_back(box);
    }
}

void SectionPreview::paintEvent(QPaintEvent *)
{
    prepare();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QTransform t = transform();
    p.setTransform(t);
    p.setPen(Qt::NoPen);
    // The selected section over the others: a section joined from parts
    // offered on their own too lies under them.
    for (int i = 0; i < int(m_sections.size()); ++i) {
        if (i == m_selected)
            continue;
        const bool bordered = size_t(i) < m_bordered.size() && m_bordered[size_t(i)];
        p.setBrush(bordered ? QColor(214, 240, 214) : QColor(225, 232, 240));
        p.drawPath(m_paths[size_t(i)]);
    }
    if (m_selected >= 0) {
        p.setBrush(QColor(255, 200, 120));
        p.drawPath(m_paths[size_t(m_selected)]);
    }
    p.resetTransform();
    p.drawImage(0, 0, m_lines);
    // Openings of lines left open.
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    for (const fx::dxf::ClosedGap &g : m_openings)
        p.drawEllipse(t.map(QPointF(g.x, g.y)), 7, 7);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QFontMetricsF metrics(f);
    for (int i = 0; i < int(m_sections.size()); ++i) {
        p.setPen(i == m_selected ? QColor(190, 80, 0) : QColor(40, 80, 160));
        p.drawText(m_numbers[size_t(i)].bottomLeft() - QPointF(0, metrics.descent()), QString::number(i + 1));
    }
}

void SectionPreview::mousePressEvent(QMouseEvent *e)
{
    const int i = sectionAt(e->position());
    if (i >= 0) {
        select(i);
        emit clicked(i, e->position());
    }
}

void SectionPreview::mouseDoubleClickEvent(QMouseEvent *e)
{
    const int i = sectionAt(e->position());
    if (i >= 0) {
        select(i);
        emit activated(i, e->position());
    }
}

// ---- dialog -----------------------------------------------------------------

namespace {

QLabel *noteLabel(QWidget *parent, const QString &name, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

} // namespace

PickSectionDialog::PickSectionDialog(const fx::dxf::Drawing &drawing, const SectionOffer &offer, QWidget *parent, const PickNotes &notes)
    : QDialog(parent), m_offer(offer)
{
    setObjectName(QStringLiteral("frmPickSection"));
    setWindowTitle(QStringLiteral("选择截面"));
    auto *layout = new QVBoxLayout(this);
    const fx::dxf::SectionChoices &choices = offer.choices();
    const size_t count = offer.count();
    const bool twoWay = !choices.twoWay.empty();
    const bool inParts = std::any_of(choices.sections.begin(), choices.sections.end(), [](const fx::dxf::SectionChoice &c) { return c.partOf >= 0; });
    QString text = twoWay || inParts ? QStringLiteral("图中的轮廓按两种读法共有 %1 个截面,请单击要计算的截面:").arg(count)
                                     : QStringLiteral("图中有 %1 个封闭截面,请单击要计算的截面:").arg(count);
    if (!notes.unit.isEmpty())
        text = notes.unit + QLatin1Char('\n') + text;
    auto *prompt = new QLabel(text, this);
    prompt->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(prompt);
    // The notes on the drawing, in an area of their own that scrolls where
    // they would not fit on the screen (a drawing of many outlines drawn
    // over each other made a dialog of a million lines).
    auto *notesArea = new QScrollArea(this);
    notesArea->setObjectName(QStringLiteral("Notes"));
    notesArea->setFrameShape(QFrame::NoFrame);
    notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *notesBox = new QWidget(notesArea);
    auto *notesLayout = new QVBoxLayout(notesBox);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesArea->setWidget(notesBox);
    layout->addWidget(notesArea);
    constexpr qsizetype kShown = 3; // of each kind of note
    // An outline that reads two ways: both readings are listed, each section
    // naming its own.
    if (twoWay) {
        const QStringList notesShown = FirstLines(DescribeReadings(choices).notes, kShown, [](qsizetype more) {
            return QStringLiteral("另有 %1 个外轮廓也有这两种读法。").arg(more);
        });
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label3"), notesShown.join(QLatin1Char('\n')), QColor(0, 0, 160)));
    }
    // Each section joined from outlines side by side: the whole and its
    // parts name each other (a profile with a dimension's frame closed
    // against its edge is the one, the profile alone the other).
    if (!choices.wholes.empty()) {
        const QStringList notesShown = FirstLines(DescribeParts(choices).notes, kShown, [](qsizetype more) {
            return QStringLiteral("另有 %1 个截面也由并排相接的轮廓拼成。").arg(more);
        });
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label8"), notesShown.join(QLatin1Char('\n')), QColor(0, 0, 160)));
    }
    // Lines left open: how many and where they nearly close; those a
    // section's warning names are ringed, with the openings of those that
    // nearly close.
    if (notes.open && !notes.open->empty())
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label4"), OpenChainsNote(*notes.open), QColor(120, 60, 0)));
    SectionOffer::Rings rings = offer.rings();
    // Entities joined apart from the lines they lie among.
    if (!notes.far.isEmpty())
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label7"), notes.far, QColor(120, 60, 0)));
    // The warnings come first: where the notes scroll, they are the ones seen.
    int first = 0;
    if (const QStringList warnings = offer.warningNotes(); !warnings.isEmpty())
        notesLayout->insertWidget(first++, noteLabel(notesBox, QStringLiteral("Label2"), warnings.join(QLatin1Char('\n')), QColor(190, 0, 0)));
    // Entities not read that may bound an outline: the profile may be one of them.
    if (const QString skipped = PassedOverNote(notes.passedOver); !skipped.isEmpty())
        notesLayout->insertWidget(first++, noteLabel(notesBox, QStringLiteral("Label6"), skipped, QColor(190, 0, 0)));
    m_sections.reserve(count);
    std::vector<bool> bordered(count), parts(count);
    for (size_t i = 0; i < count; ++i) {
        m_sections.push_back(offer.section(i));
        bordered[i] = offer.bordered(i);
        parts[i] = offer.part(i);
    }
    m_preview = new SectionPreview(drawing, m_sections, this);
    for (const QRectF &b : rings.areas)
        m_preview->showAlso(b);
    m_preview->setGroups(notes.groups);
    m_preview->setBorderReadings(std::move(bordered));
    m_preview->setParts(std::move(parts));
    m_preview->setOpenings(std::move(rings.points));
    layout->addWidget(m_preview);
    m_picked = new QLabel(QStringLiteral("尚未选择截面。"), this);
    m_picked->setObjectName(QStringLiteral("Label5"));
    m_picked->setWordWrap(true);
    m_picked->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest it says (a click on a part of a whole also read
    // with chambers, with a warning: four lines, of Chinese glyphs taller
    // than the font's line spacing), so the dialog keeps its size.
    m_picked->setMinimumHeight(m_picked->fontMetrics().lineSpacing() * 5 + 4);
    layout->addWidget(m_picked);
    auto *row = new QHBoxLayout;
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cboSection"));
    QStringList items;
    for (size_t i = 0; i < count; ++i) {
        const fx::dxf::Region &r = m_sections[i];
        items << QStringLiteral("截面 %1  %2  面积 %3").arg(i + 1).arg(sizeText(r.bounds()), BoxText(r.area()))
                     + (offer.marks(i).isEmpty() ? QString() : QStringLiteral("  (%1)").arg(offer.marks(i).join(QStringLiteral(","))));
    }
    m_list->addItems(items);
    m_list->setCurrentIndex(-1);
    row->addWidget(m_list, 1);
    m_ok = new QPushButton(QStringLiteral("确 定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setEnabled(false);
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(m_ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // The longest item would widen the dialog beyond the preview.
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_list->setMinimumContentsLength(20);
    // The notes take the height they need, as far as the screen has room
    // beside the rest of the dialog and its frame; beyond it they scroll.
    if (notesLayout->isEmpty()) {
        notesArea->hide();
    } else {
        notesArea->setFixedHeight(0);
        const int rest = sizeHint().height();
        const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        const int room = std::max((screen ? screen->availableGeometry().height() : 768) - rest - 48, // 48: the title bar and frame
                                  3 * fontMetrics().lineSpacing());
        int width = m_preview->width();
        int needed = notesLayout->totalHeightForWidth(width);
        if (needed > room) { // beside a scroll bar
            notesArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            width -= notesArea->verticalScrollBar()->sizeHint().width();
            needed = notesLayout->totalHeightForWidth(width);
        }
        notesBox->setFixedSize(width, needed);
        notesArea->setFixedHeight(std::min(needed, room));
    }
    setFixedSize(sizeHint());

    // A section chosen, from the list or by a click, is named with what
    // there is to know of it (the offer's note), and only then accepted.
    connect(m_list, &QComboBox::currentIndexChanged, m_preview, &SectionPreview::select);
    connect(m_preview, &SectionPreview::selectedChanged, this, [this](int i) {
        m_list->setCurrentIndex(i);
        m_ok->setEnabled(i >= 0);
        m_clickedAt.reset();
        m_picked->setText(i >= 0 ? m_offer.selectionNote(size_t(i)) : QStringLiteral("尚未选择截面。"));
    });
    connect(m_preview, &SectionPreview::clicked, this, [this](int i, const QPointF &pos) {
        m_clickedAt = m_preview->drawingPoint(pos);
        m_picked->setText(m_offer.selectionNote(size_t(i), m_clickedAt));
    });
    connect(m_preview, &SectionPreview::activated, this, [this](int, const QPointF &pos) {
        m_clickedAt = m_preview->drawingPoint(pos);
        tryAccept(Acceptance::DoubleClick);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { tryAccept(m_clickedAt ? Acceptance::ClickAndOk : Acceptance::ListAndOk); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool PickSectionDialog::tryAccept(Acceptance way)
{
    const int i = selected();
    if (i < 0)
        return false;
    const QString note = m_offer.mustShowFirst(size_t(i), way, m_clickedAt, m_picked->text());
    if (!note.isEmpty()) {
        m_picked->setText(note);
        return false;
    }
    QDialog::accept();
    return true;
}

void PickSectionDialog::keyPressEvent(QKeyEvent *e)
{
    // Enter presses the default button: accepted by the same rule.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (m_ok->isEnabled())
            tryAccept(Acceptance::Enter);
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- the measurement --------------------------------------------------------

QString MeasuredSection::name() const
{
    QString text = QStringLiteral("实测截面 ") + QFileInfo(file).fileName();
    if (count > 1)
        text += QStringLiteral(" 截面 %1").arg(index + 1);
    return text;
}

bool MeasureSection(QWidget *form, const MeasureTargets &t, MeasuredSection *measured)
{
    QString folder = programPath(QStringLiteral("\\dxf"));
    if (!QFileInfo(folder).isDir())
        folder = programFolder();
    const QString path = fx::ui().openFileName(QStringLiteral("选择截面图形文件"), folder, QStringLiteral("DXF 图形文件 (*.dxf)"));
    if (path.isEmpty())
        return false;
    // A drawing file larger than any section drawing is refused before it is
    // read (reading one of hundreds of megabytes takes minutes and gigabytes).
    if (const qint64 size = QFileInfo(path).size(); size > fx::dxf::kMaxFileBytes) {
        warn(fx::dxf::tooLargeMessage(path, size));
        return false;
    }
    // Reading a large drawing, joining its lines into outlines and nesting
    // them take a while: a window shows how far they are and lets the user
    // cancel, the form left as it was.
    fx::ProgressWindow progress(QStringLiteral("型材计算"));
    auto stage = [&](double from, double to) { return [&progress, from, to](double done) { progress.report(from + (to - from) * done); }; };
    fx::dxf::Drawing drawing;
    try {
        drawing = fx::dxf::readFile(path, stage(0, 0.3));
    } catch (const fx::dxf::DxfError &e) {
        progress.hide();
        warn(QStringLiteral("图形文件读取失败:") + e.message());
        return false;
    } catch (const fx::WorkCancelled &) {
        return false;
    }
    // The properties are in millimetres: a drawing in other units is taken
    // into millimetres by its header; one without a unit is read as such.
    const double millimetres = fx::dxf::millimetresPerUnit(drawing.insUnits);
    if (millimetres > 0 && millimetres != 1)
        fx::dxf::scale(drawing, millimetres);
    // Every reading of the drawing is offered: where an outline may be a
    // profile's wall or a border drawn around sections, the dialog shows.
    SectionReading reading;
    try {
        ReadSections(drawing, reading, stage(0.3, 1));
        progress.hide();
    } catch (const fx::WorkCancelled &) {
        return false;
    } catch (const fx::dxf::DxfError &e) {
        progress.hide();
        warn(e.message()); // too many pieces to be a section drawing
        return false;
    }
    const fx::dxf::Outlines &lines = reading.lines;
    const fx::dxf::SectionChoices &choices = reading.choices;
    const std::vector<fx::dxf::Region> &sections = reading.sections;
    if (choices.sections.empty()) {
        QString text = QStringLiteral("图形文件中没有封闭的截面轮廓!\n截面须由闭合的多段线、圆或首尾相接的直线和圆弧围成。");
        if (const QString refused = RefusedSectionsNote(reading.refused); !refused.isEmpty())
            text += QLatin1Char('\n') + refused;
        if (const QString open = OpenChainsNote(lines.open); !open.isEmpty())
            text += QLatin1Char('\n') + open;
        if (const QString skipped = PassedOverNote(drawing.passedOver); !skipped.isEmpty())
            text += QLatin1Char('\n') + skipped;
        if (const QString apart = FarEntitiesNote(drawing, lines.far); !apart.isEmpty())
            text += QLatin1Char('\n') + apart;
        warn(text);
        return false;
    }
    // The dialog lists every section: a drawing of more than it can offer
    // is no section drawing (a sheet of parts, a pattern).
    if (reading.tooMany > 0) {
        warn(QStringLiteral("图形中读出 %1 个截面,多于一次可以列出的 %2 个。\n请在绘图程序中把要计算的截面单独存为一个图形文件后再量取。")
                 .arg(reading.tooMany)
                 .arg(kMaxOfferedSections));
        return false;
    }
    const SectionOffer offer(reading.findings());
    // One section alone is measured at once, unless the user must see
    // something first (SectionOffer::mustShowFirst): an outline holding
    // others (a profile's wall around its chambers, or a sheet border around
    // a section: both readings are offered, never one taken for the user), a
    // section joined from outlines side by side (the whole and each part are
    // offered), outlines drawn over each other (or a check for them that
    // stopped short), the section lying within what lines left open reach
    // with the outlines they touch (a chamber of a profile drawn with a
    // piece missing, whatever the piece was), holding one in its material
    // (a profile drawn open on a sheet), with lines left open inside it
    // (ringed) or near it (a leader, a dimension, or a line of the profile
    // it is a part of), its outline running on from one line into another
    // (a profile and the frame of a dimension drawn from its corners, the
    // profile's line between them missing) or lying in a hole of one so
    // drawn (its chamber), an outline left open by a gap (what it encloses
    // is not what was drawn), or entities not read that may draw the
    // profile (a hatch, a spline …).
    size_t index = 0;
    const bool picked = !offer.mustShowFirst(0, Acceptance::Alone, std::nullopt, {}).isEmpty();
    const QString far = FarEntitiesNote(drawing, lines.far);
    if (picked) {
        PickSectionDialog dlg(drawing, offer, form, {UnitNote(drawing.insUnits), &lines.open, drawing.passedOver, far, lines.groups});
        if (fx::ui().execDialog(&dlg) != QDialog::Accepted || dlg.selected() < 0)
            return false;
        index = size_t(dlg.selected());
    }

    const SectionMeasure m = MeasureRegion(sections[index]);
    const SectionTexts x = SectionBoxTexts(m);
    put(t.area, x.area);
    put(t.ix, x.ix);
    put(t.iy, x.iy);
    put(t.wx1, x.wx1);
    put(t.wx2, x.wx2);
    put(t.wy1, x.wy1);
    put(t.wy2, x.wy2);
    put(t.sx1, x.sx1);
    put(t.sx2, x.sx2);
    put(t.sy1, x.sy1);
    put(t.sy2, x.sy2);

    // The picture: written to the section picture file, then shown from it.
    const QString picture = sectionPicturePath();
    QByteArray shown;
    // Where the drawing reads two ways, the area measured is shaded in the
    // picture: the lines alone show a tube with a bar in it as well as the
    // tube, the bar or the chamber, and a profile with a frame against its
    // edge as well as the profile.
    const bool shade = choices.sections[index].reading != fx::dxf::Reading::AsDrawn || !choices.wholes.empty();
    if (SectionPicture(drawing, m, QSize(592, 432), shade ? &sections[index] : nullptr).save(picture, "PNG")) {
        try {
            showPicture(t.image, picture);
            QFile f(picture);
            if (f.open(QIODevice::ReadOnly))
                shown = f.readAll();
        } catch (const fx::VbError &) {
            // the box keeps its picture, as when a picture cannot be loaded
        }
    } else {
        warn(QStringLiteral("截面图片无法写入:") + fx::shownPath(picture));
    }

    put(t.strength, QStringLiteral("85.4"));
    put(t.shear, QStringLiteral("49.6"));
    put(t.modulus, QStringLiteral("70000"));
    put(t.thickness, QStringLiteral("1.4"));
    if (t.next)
        t.next->setEnabled(true);

    // What the user should know about how the drawing was read; the
    // section's warnings (a line left open it lies in, or in or on it)
    // stand as the pick dialog gave them.
    const QString notice = MeasureNotice(drawing.insUnits, sections[index], picked ? std::vector<fx::dxf::OpenChain>{} : lines.open,
                                         drawing.passedOver, offer.warnings(index), far);
    if (!notice.isEmpty())
        fx::ui().messageBox(notice, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Information);
    if (measured) {
        measured->file = path;
        measured->index = int(index);
        measured->count = int(sections.size());
        measured->picture = shown;
        // Every warning the pick and the notice gave of the section or the
        // drawing reaches the member check's report and the document.
        measured->warnings = offer.warnings(index);
        if (const QString crossing = offer.overlapWarning(index); !crossing.isEmpty())
            measured->warnings << crossing;
        if (const QString refused = RefusedSectionsNote(reading.refused); !refused.isEmpty())
            measured->warnings << refused;
        if (const QString skipped = PassedOverNote(drawing.passedOver); !skipped.isEmpty())
            measured->warnings << skipped;
        if (!far.isEmpty())
            measured->warnings << far;
    }
    return true;
}

} // namespace sashmill
