#include "sashmill/ui/measure_section_ui.h"
#include "common/paths.h"

#include "common/vb.h"
#include "platform/dxf/render.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/ui_services.h"
#include "sashmill/core/measure_section.h"
#include "sashmill/core/pub_function.h"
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

int SectionPreview::smallest(const QPointF &pos, bool (*holds)(const fx::dxf::Region &, double, double),
                             double (*size)(const fx::dxf::Region &)) const
{
    bool invertible = false;
    const QPointF p = transform().inverted(&invertible).map(pos);
    if (!invertible)
        return -1;
    int best = -1;
    double bestSize = 0;
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const fx::dxf::Region &r = m_sections[size_t(i)];
        if (!holds(r, p.x(), p.y()))
            continue;
        const double s = size(r);
        if (best < 0 || s < bestSize) {
            best = i;
            bestSize = s;
        }
    }
    return best;
}

int SectionPreview::sectionAt(const QPointF &pos) const
{
    // The smallest section holding the point (an island inside a hole wins
    // over the section around it).
    return smallest(
        pos, [](const fx::dxf::Region &r, double x, double y) { return r.contains(x, y); },
        [](const fx::dxf::Region &r) { return r.area(); });
}

int SectionPreview::holeAt(const QPointF &pos) const
{
    // Inside the outer outline but not in the section: in one of its holes.
    // The innermost such section has the smallest outer outline.
    return smallest(
        pos, [](const fx::dxf::Region &r, double x, double y) { return r.outer.contains(x, y) && !r.contains(x, y); },
        [](const fx::dxf::Region &r) { return std::abs(r.outer.signedArea()); });
}

bool SectionPreview::holds(int index, const QPointF &pos) const
{
    bool invertible = false;
    const QPointF p = transform().inverted(&invertible).map(pos);
    return invertible && index >= 0 && index < int(m_sections.size()) && m_sections[size_t(index)].contains(p.x(), p.y());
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
        emit activated(i);
    }
}

// ---- dialog -----------------------------------------------------------------

namespace {

// The first shown of the lines, and for the rest the line more(count).
QStringList firstLines(const QStringList &lines, qsizetype shown, const std::function<QString(qsizetype)> &more)
{
    if (lines.size() <= shown + 1)
        return lines;
    return lines.first(shown) << more(lines.size() - shown);
}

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

PickSectionDialog::PickSectionDialog(const fx::dxf::Drawing &drawing, const std::vector<fx::dxf::Region> &sections, QWidget *parent,
                                     const PickNotes &notes)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPickSection"));
    setWindowTitle(QStringLiteral("选择截面"));
    auto *layout = new QVBoxLayout(this);
    const fx::dxf::SectionChoices *choices = notes.choices;
    const bool twoWay = choices && !choices->twoWay.empty();
    // The sections joined from outlines side by side, and their parts
    // listed each on its own (the other reading of each).
    std::vector<int> partOf(sections.size(), -1), hollowOf(sections.size(), -1);
    if (choices)
        for (size_t i = 0; i < sections.size() && i < choices->sections.size(); ++i) {
            partOf[i] = choices->sections[i].partOf;
            hollowOf[i] = choices->sections[i].hollowOf;
        }
    const bool inParts = std::any_of(partOf.begin(), partOf.end(), [](int w) { return w >= 0; });
    QString text = twoWay || inParts ? QStringLiteral("图中的轮廓按两种读法共有 %1 个截面,请单击要计算的截面:").arg(sections.size())
                                     : QStringLiteral("图中有 %1 个封闭截面,请单击要计算的截面:").arg(sections.size());
    if (!notes.unit.isEmpty())
        text = notes.unit + QLatin1Char('\n') + text;
    auto *prompt = new QLabel(text, this);
    prompt->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(prompt);
    // Every mark a section has, for its list item.
    std::vector<QStringList> marks(sections.size());
    // An outline that reads two ways: both readings are listed, each section
    // naming its own.
    std::vector<QString> readingOf(sections.size());
    std::vector<bool> bordered(sections.size(), false);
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
    if (twoWay) {
        const ReadingTexts readings = DescribeReadings(*choices);
        const QStringList notesShown = firstLines(readings.notes, kShown, [](qsizetype more) {
            return QStringLiteral("另有 %1 个外轮廓也有这两种读法。").arg(more);
        });
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label3"), notesShown.join(QLatin1Char('\n')), QColor(0, 0, 160)));
        for (size_t i = 0; i < sections.size() && i < size_t(readings.sections.size()); ++i) {
            readingOf[i] = readings.sections[qsizetype(i)];
            if (!readingOf[i].isEmpty())
                marks[i] << readingOf[i];
            bordered[i] = choices->sections[i].reading == fx::dxf::Reading::OneLine;
        }
    }
    // Each section joined from outlines side by side: the whole and its
    // parts name each other (a profile with a dimension's frame closed
    // against its edge is the one, the profile alone the other).
    if (choices && !choices->wholes.empty()) {
        const PartTexts parts = DescribeParts(*choices);
        const QStringList notesShown = firstLines(parts.notes, kShown, [](qsizetype more) {
            return QStringLiteral("另有 %1 个截面也由并排相接的轮廓拼成。").arg(more);
        });
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label8"), notesShown.join(QLatin1Char('\n')), QColor(0, 0, 160)));
        for (size_t i = 0; i < sections.size() && i < size_t(parts.sections.size()); ++i) {
            const QString &part = parts.sections[qsizetype(i)];
            if (part.isEmpty())
                continue;
            marks[i] << part;
            readingOf[i] = readingOf[i].isEmpty() ? part : readingOf[i] + QStringLiteral(",") + part;
        }
    }
    // Lines left open: how many and where they nearly close; a section
    // inside one is named in red, as it may be that outline's chamber.
    std::vector<fx::dxf::ClosedGap> openings;
    QList<QRectF> shownToo; // the outlines of those lines, in the preview too
    if (notes.open && !notes.open->empty()) {
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label4"), OpenChainsNote(*notes.open), QColor(120, 60, 0)));
        std::vector<bool> marked(notes.open->size(), false);
        for (const std::vector<int> *flags : {&notes.inOpen, &notes.holdsOpen, &notes.inside})
            for (int k : *flags)
                if (k >= 0)
                    marked[size_t(k)] = true;
        for (size_t k = 0; k < notes.open->size(); ++k)
            if (marked[k] || (*notes.open)[k].nearlyClosed()) {
                shownToo << (*notes.open)[k].outline.bounds();
                for (const fx::dxf::ClosedGap &g : (*notes.open)[k].outline.gaps)
                    if (openings.size() < 200)
                        openings.push_back(g);
            }
    }
    // Entities joined apart from the lines they lie among.
    if (!notes.far.isEmpty())
        notesLayout->addWidget(noteLabel(notesBox, QStringLiteral("Label7"), notes.far, QColor(120, 60, 0)));
    // Outlines drawn over each other: the sections are named, since a
    // section measured from them is not the one drawn; many by how many,
    // with the first few.
    const OverlapTexts overlapping = DescribeOverlaps(notes.overlaps, sections.size());
    QStringList warnings = overlapping.warning;
    for (size_t i = 0; i < sections.size(); ++i)
        if (!overlapping.marks[qsizetype(i)].isEmpty())
            marks[i] << overlapping.marks[qsizetype(i)];
    // Sections inside a line left open (perhaps its chamber), and sections
    // whose material such a line crosses or lies in (perhaps a profile
    // drawn open on a sheet).
    QStringList inside, holding;
    for (size_t i = 0; i < sections.size() && notes.open; ++i) {
        if (i < notes.inOpen.size() && notes.inOpen[i] >= 0) {
            inside << InOpenChainWarning(int(i) + 1, (*notes.open)[size_t(notes.inOpen[i])]);
            marks[i] << QStringLiteral("在未闭合的线内");
        }
        if (i < notes.holdsOpen.size() && notes.holdsOpen[i] >= 0) {
            holding << HoldsOpenChainWarning(int(i) + 1, (*notes.open)[size_t(notes.holdsOpen[i])]);
            marks[i] << QStringLiteral("其上有未闭合的线");
        }
    }
    if (notes.open && !notes.inside.empty() && !sections.empty()) {
        warnings << InsideOpenChainsWarning(1, *notes.open, notes.inside);
        marks[0] << QStringLiteral("内有未闭合的线");
    }
    warnings << firstLines(inside, kShown, [](qsizetype more) { return QStringLiteral("另有 %1 个截面也在未闭合的线内。").arg(more); });
    warnings << firstLines(holding, kShown, [](qsizetype more) { return QStringLiteral("另有 %1 个截面上也有未闭合的线。").arg(more); });
    // The warnings come first: where the notes scroll, they are the ones seen.
    int first = 0;
    if (!warnings.isEmpty())
        notesLayout->insertWidget(first++, noteLabel(notesBox, QStringLiteral("Label2"), warnings.join(QLatin1Char('\n')), QColor(190, 0, 0)));
    // Entities not read that may bound an outline: the profile may be one of them.
    if (const QString skipped = PassedOverNote(notes.passedOver); !skipped.isEmpty())
        notesLayout->insertWidget(first++, noteLabel(notesBox, QStringLiteral("Label6"), skipped, QColor(190, 0, 0)));
    m_preview = new SectionPreview(drawing, sections, this);
    for (const QRectF &b : shownToo)
        m_preview->showAlso(b);
    m_preview->setGroups(notes.groups);
    m_preview->setBorderReadings(bordered);
    std::vector<bool> parts(sections.size());
    for (size_t i = 0; i < sections.size(); ++i)
        parts[i] = partOf[i] >= 0;
    m_preview->setParts(std::move(parts));
    m_preview->setOpenings(std::move(openings));
    layout->addWidget(m_preview);
    m_picked = new QLabel(QStringLiteral("尚未选择截面。"), this);
    m_picked->setObjectName(QStringLiteral("Label5"));
    m_picked->setWordWrap(true);
    m_picked->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest it says (a click on a part of a whole also read
    // with chambers: three lines, of Chinese glyphs taller than the font's
    // line spacing), so the dialog keeps its size.
    m_picked->setMinimumHeight(m_picked->fontMetrics().lineSpacing() * 4 + 4);
    layout->addWidget(m_picked);
    auto *row = new QHBoxLayout;
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cboSection"));
    QStringList items;
    for (size_t i = 0; i < sections.size(); ++i)
        items << QStringLiteral("截面 %1  %2  面积 %3").arg(i + 1).arg(sizeText(sections[i].bounds()), BoxText(sections[i].area()))
                     + (marks[i].isEmpty() ? QString() : QStringLiteral("  (%1)").arg(marks[i].join(QStringLiteral(","))));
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

    // Which section is chosen, with its reading.
    auto describe = [&sections, readingOf](int i) {
        QString t = QStringLiteral("已选截面 %1: %2  面积 %3").arg(i + 1).arg(sizeText(sections[size_t(i)].bounds()), BoxText(sections[size_t(i)].area()));
        if (!readingOf[size_t(i)].isEmpty())
            t += QStringLiteral("  (%1)").arg(readingOf[size_t(i)]);
        return t;
    };
    connect(m_list, &QComboBox::currentIndexChanged, m_preview, &SectionPreview::select);
    connect(m_preview, &SectionPreview::selectedChanged, this, [this, describe](int i) {
        m_list->setCurrentIndex(i);
        m_ok->setEnabled(i >= 0);
        m_picked->setText(i >= 0 ? describe(i) : QStringLiteral("尚未选择截面。"));
    });
    // A click that picks a solid section lying in a hole of another section
    // offered (a tube's chamber read as a section of its own) says so: the
    // section chosen is not the one around. So does a click on a part of
    // a section joined side by side: a click takes the smallest section
    // there, never the whole, which is chosen from the list. The whole read
    // with the outlines the others enclose as chambers is chosen from the
    // list too: a click on its wall picks a part, so a click in its chamber
    // or on a part along its wall names it.
    connect(m_preview, &SectionPreview::clicked, this, [this, describe, &sections, partOf, hollowOf](int i, const QPointF &pos) {
        QString t = describe(i);
        if (const int around = m_preview->holeAt(pos); around >= 0 && around != i && sections[size_t(i)].holes.empty()) {
            t += QStringLiteral("\n单击处在截面 %1(%2)的孔内,选中的是孔里的截面 %3;").arg(around + 1).arg(sizeText(sections[size_t(around)].bounds())).arg(i + 1);
            t += hollowOf[size_t(around)] >= 0 ? QStringLiteral("要计算截面 %1,请在列表中选择。").arg(around + 1)
                                               : QStringLiteral("要计算截面 %1,请单击它的壁或在列表中选择。").arg(around + 1);
        } else if (const int whole = partOf[size_t(i)]; whole >= 0) {
            t += QStringLiteral("\n单击处也在拼成的截面 %1(%2)内,选中的是其中的截面 %3;要计算拼成的整体,请在列表中选择截面 %1")
                     .arg(whole + 1)
                     .arg(sizeText(sections[size_t(whole)].bounds()))
                     .arg(i + 1);
            for (size_t k = 0; k < sections.size(); ++k)
                if (hollowOf[k] == whole && m_preview->holds(int(k), pos))
                    t += QStringLiteral(";把被围住的轮廓作空腔读出的是截面 %1").arg(k + 1);
            t += QStringLiteral("。");
        }
        m_picked->setText(t);
    });
    connect(m_preview, &SectionPreview::activated, this, &QDialog::accept);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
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
    fx::dxf::Outlines lines;
    fx::dxf::SectionChoices choices;
    std::vector<fx::dxf::Region> sections;
    fx::dxf::Overlaps overlaps;
    std::vector<int> inOpen, holdsOpen;
    try {
        lines = fx::dxf::outlines(drawing, {}, stage(0.3, 0.6));
        choices = fx::dxf::sectionChoices(lines.loops, -1, stage(0.6, 0.9));
        if (choices.sections.empty()) {
            progress.hide();
            QString text = QStringLiteral("图形文件中没有封闭的截面轮廓!\n截面须由闭合的多段线、圆或首尾相接的直线和圆弧围成。");
            if (const QString open = OpenChainsNote(lines.open); !open.isEmpty())
                text += QLatin1Char('\n') + open;
            if (const QString skipped = PassedOverNote(drawing.passedOver); !skipped.isEmpty())
                text += QLatin1Char('\n') + skipped;
            if (const QString apart = FarEntitiesNote(drawing, lines.far); !apart.isEmpty())
                text += QLatin1Char('\n') + apart;
            warn(text);
            return false;
        }
        // The parts of the sections joined side by side are offered each on
        // its own only where the dialog can list them all: 10,000 squares
        // side by side are offered whole (and not with the parts enclosed
        // by the others read as chambers).
        if (choices.sections.size() > kMaxOfferedSections)
            std::erase_if(choices.sections, [](const fx::dxf::SectionChoice &c) { return c.partOf >= 0 || c.hollowOf >= 0; });
        // The dialog lists every section: a drawing of more than it can
        // offer is no section drawing (a sheet of parts, a pattern).
        if (choices.sections.size() > kMaxOfferedSections) {
            progress.hide();
            warn(QStringLiteral("图形中读出 %1 个截面,多于一次可以列出的 %2 个。\n请在绘图程序中把要计算的截面单独存为一个图形文件后再量取。")
                     .arg(choices.sections.size())
                     .arg(kMaxOfferedSections));
            return false;
        }
        sections.reserve(choices.sections.size());
        for (const fx::dxf::SectionChoice &c : choices.sections)
            sections.push_back(c.region);
        overlaps = fx::dxf::overlappingSections(sections, -1, stage(0.9, 0.96));
        progress.report(0.96);
        inOpen = fx::dxf::sectionsInOpenChains(sections, lines.open);
        holdsOpen = fx::dxf::sectionsHoldingOpenChains(sections, lines.open, -1, stage(0.97, 1));
        progress.hide();
    } catch (const fx::WorkCancelled &) {
        return false;
    } catch (const fx::dxf::DxfError &e) {
        progress.hide();
        warn(e.message()); // too many pieces to be a section drawing
        return false;
    }
    // One section alone is measured at once, unless the user must see
    // something first: an outline holding others (a profile's wall around
    // its chambers, or a sheet border around a section: both readings are
    // offered, never one taken for the user), outlines drawn over each other
    // (or a check for them that stopped short), the section lying
    // inside a line left open (the chamber of an outline not closed) or
    // holding one in its material (a profile drawn open on a sheet), an
    // outline left open by a gap (what it encloses is not what was drawn), or
    // entities not read that may draw the profile (a hatch, a spline …).
    size_t index = 0;
    auto flagged = [](int k) { return k >= 0; };
    const bool insideOpen = std::any_of(inOpen.begin(), inOpen.end(), flagged) || std::any_of(holdsOpen.begin(), holdsOpen.end(), flagged);
    const bool nearlyClosed = std::any_of(lines.open.begin(), lines.open.end(), [](const fx::dxf::OpenChain &c) { return c.nearlyClosed(); });
    const bool passedOver = !drawing.passedOver.empty();
    const bool inParts = !choices.wholes.empty();
    const size_t parts = size_t(std::count_if(choices.sections.begin(), choices.sections.end(),
                                              [](const fx::dxf::SectionChoice &c) { return c.partOf >= 0; }));
    bool picked = sections.size() - parts > 1 || !choices.twoWay.empty() || !overlaps.pairs.empty() || !overlaps.complete ||
        insideOpen || nearlyClosed || passedOver;
    // Nor is the one section measured unseen while lines left open lie
    // inside it, whatever their openings (the sheet around a profile drawn
    // with a line missing, a line drawn across a profile): they are ringed.
    std::vector<int> inside;
    if (!picked) {
        inside = fx::dxf::openChainsInside(sections[0], lines.open);
        picked = !inside.empty();
    }
    // Nor while it is joined from outlines side by side: the whole (a T
    // drawn as two rectangles) and each part on its own (the profile
    // without the frame a dimension's lines close against its edge) are
    // offered.
    picked = picked || inParts;
    const QString far = FarEntitiesNote(drawing, lines.far);
    if (picked) {
        PickNotes notes{UnitNote(drawing.insUnits), overlaps, &choices, &lines.open, inOpen, drawing.passedOver, holdsOpen, far, lines.groups,
                        inside};
        PickSectionDialog dlg(drawing, sections, form, notes);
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
    const bool shade = choices.sections[index].reading != fx::dxf::Reading::AsDrawn || inParts;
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

    // What the user should know about how the drawing was read; a section
    // in a line left open, or one that may hide a profile drawn open, keeps
    // the pick dialog's warning.
    QStringList openWarnings;
    if (index < inOpen.size() && inOpen[index] >= 0)
        openWarnings << InOpenChainWarning(int(index) + 1, lines.open[size_t(inOpen[index])]);
    if (index < holdsOpen.size() && holdsOpen[index] >= 0)
        openWarnings << HoldsOpenChainWarning(int(index) + 1, lines.open[size_t(holdsOpen[index])]);
    if (!inside.empty())
        openWarnings << InsideOpenChainsWarning(int(index) + 1, lines.open, inside);
    const QString notice = MeasureNotice(drawing.insUnits, sections[index], picked ? std::vector<fx::dxf::OpenChain>{} : lines.open,
                                         drawing.passedOver, openWarnings, far);
    if (!notice.isEmpty())
        fx::ui().messageBox(notice, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Information);
    if (measured) {
        measured->file = path;
        measured->index = int(index);
        measured->count = int(sections.size());
        measured->picture = shown;
    }
    return true;
}

} // namespace sashmill
