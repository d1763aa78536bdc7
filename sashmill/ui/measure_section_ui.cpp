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
#include <QPushButton>
#include <QVBoxLayout>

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
    QRectF b = drawing.bounds();
    const double margin = std::max(b.width(), b.height()) * 0.04 + 1e-9;
    m_window = b.adjusted(-margin, -margin, margin, margin);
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
    bool invertible = false;
    const QPointF p = transform().inverted(&invertible).map(pos);
    if (!invertible)
        return -1;
    // The smallest section holding the point (an island inside a hole wins
    // over the section around it).
    int best = -1;
    for (int i = 0; i < int(m_sections.size()); ++i)
        if (m_sections[size_t(i)].contains(p.x(), p.y()) &&
            (best < 0 || m_sections[size_t(i)].area() < m_sections[size_t(best)].area()))
            best = i;
    return best;
}

void SectionPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QTransform t = transform();
    for (int i = 0; i < int(m_sections.size()); ++i) {
        p.setTransform(t);
        p.setPen(Qt::NoPen);
        const bool bordered = size_t(i) < m_bordered.size() && m_bordered[size_t(i)];
        p.setBrush(i == m_selected ? QColor(255, 200, 120) : bordered ? QColor(214, 240, 214) : QColor(225, 232, 240));
        p.drawPath(fx::dxf::regionPath(m_sections[size_t(i)]));
    }
    p.resetTransform();
    fx::dxf::render(p, m_drawing, t);
    // Section numbers, as in the list.
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // Nested sections share corners: a number that would cover another goes
    // to the right of it.
    std::vector<QRectF> placed;
    const QFontMetricsF metrics(f);
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const QRectF b = t.mapRect(m_sections[size_t(i)].bounds());
        const QString number = QString::number(i + 1);
        QRectF box = metrics.boundingRect(number).translated(b.topLeft() + QPointF(2, -4));
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRectF &other : placed)
                if (box.intersects(other)) {
                    box.moveLeft(other.right() + 4);
                    moved = true;
                }
        }
        placed.push_back(box);
        p.setPen(i == m_selected ? QColor(190, 80, 0) : QColor(40, 80, 160));
        p.drawText(box.bottomLeft() - QPointF(0, metrics.descent()), number);
    }
}

void SectionPreview::mousePressEvent(QMouseEvent *e)
{
    const int i = sectionAt(e->position());
    if (i >= 0)
        select(i);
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

PickSectionDialog::PickSectionDialog(const fx::dxf::Drawing &drawing, const std::vector<fx::dxf::Region> &sections, QWidget *parent,
                                     const QString &unit, const std::vector<std::pair<int, int>> &overlaps,
                                     const fx::dxf::SectionChoices *choices)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPickSection"));
    setWindowTitle(QStringLiteral("选择截面"));
    auto *layout = new QVBoxLayout(this);
    const bool twoWay = choices && !choices->twoWay.empty();
    QString text = twoWay ? QStringLiteral("图中的轮廓按两种读法共有 %1 个截面,请单击要计算的截面:").arg(sections.size())
                          : QStringLiteral("图中有 %1 个封闭截面,请单击要计算的截面:").arg(sections.size());
    if (!unit.isEmpty())
        text = unit + QLatin1Char('\n') + text;
    auto *prompt = new QLabel(text, this);
    prompt->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(prompt);
    // Outlines drawn over each other: the sections are named, since a
    // section measured from them is not the one drawn.
    // An outline that reads two ways: both readings are listed, each section
    // naming its own.
    std::vector<QStringList> marks(sections.size());
    std::vector<bool> bordered(sections.size(), false);
    if (twoWay) {
        const ReadingTexts readings = DescribeReadings(*choices);
        auto *note = new QLabel(readings.notes.join(QLatin1Char('\n')), this);
        note->setObjectName(QStringLiteral("Label3"));
        note->setWordWrap(true);
        QPalette pal = note->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 160));
        note->setPalette(pal);
        layout->addWidget(note);
        for (size_t i = 0; i < sections.size() && i < size_t(readings.sections.size()); ++i) {
            if (!readings.sections[qsizetype(i)].isEmpty())
                marks[i] << readings.sections[qsizetype(i)];
            bordered[i] = choices->sections[i].reading == fx::dxf::Reading::OneLine;
        }
    }
    QStringList warnings;
    for (const auto &[a, b] : overlaps) {
        if (a == b) {
            warnings << QStringLiteral("截面 %1 的孔超出了它的外轮廓,请检查图形。").arg(a + 1);
            marks[size_t(a)] << QStringLiteral("孔超出外轮廓");
        } else {
            warnings << QStringLiteral("截面 %1 与截面 %2 的轮廓相互交叠,请检查图形。").arg(a + 1).arg(b + 1);
            marks[size_t(a)] << QStringLiteral("与截面 %1 交叠").arg(b + 1);
            marks[size_t(b)] << QStringLiteral("与截面 %1 交叠").arg(a + 1);
        }
    }
    if (!warnings.isEmpty()) {
        auto *warning = new QLabel(warnings.join(QLatin1Char('\n')), this);
        warning->setObjectName(QStringLiteral("Label2"));
        QPalette pal = warning->palette();
        pal.setColor(QPalette::WindowText, QColor(190, 0, 0));
        warning->setPalette(pal);
        layout->addWidget(warning);
    }
    m_preview = new SectionPreview(drawing, sections, this);
    m_preview->setBorderReadings(bordered);
    layout->addWidget(m_preview);
    auto *row = new QHBoxLayout;
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cboSection"));
    for (size_t i = 0; i < sections.size(); ++i)
        m_list->addItem(QStringLiteral("截面 %1  %2  面积 %3").arg(i + 1).arg(sizeText(sections[i].bounds()), BoxText(sections[i].area()))
                        + (marks[i].isEmpty() ? QString() : QStringLiteral("  (%1)").arg(marks[i].join(QStringLiteral(",")))));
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
    setFixedSize(sizeHint());

    connect(m_list, &QComboBox::currentIndexChanged, m_preview, &SectionPreview::select);
    connect(m_preview, &SectionPreview::selectedChanged, this, [this](int i) {
        m_list->setCurrentIndex(i);
        m_ok->setEnabled(i >= 0);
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
    // Reading and joining a large drawing's lines into outlines take a
    // while: a window shows how far they are (reading the first half, joining
    // the second) and lets the user cancel, the form left as it was.
    fx::ProgressWindow progress(QStringLiteral("型材计算"));
    fx::dxf::Drawing drawing;
    try {
        drawing = fx::dxf::readFile(path, [&](double done) { progress.report(done / 2); });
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
    fx::dxf::SectionChoices choices;
    try {
        choices = fx::dxf::sectionChoices(
            fx::dxf::closedLoops(drawing, {}, [&](double done) { progress.report(0.5 + done / 2); }));
        progress.hide();
    } catch (const fx::WorkCancelled &) {
        return false;
    } catch (const fx::dxf::DxfError &e) {
        progress.hide();
        warn(e.message()); // too many loose lines to be a section drawing
        return false;
    }
    std::vector<fx::dxf::Region> sections;
    sections.reserve(choices.sections.size());
    for (const fx::dxf::SectionChoice &c : choices.sections)
        sections.push_back(c.region);
    if (sections.empty()) {
        warn(QStringLiteral("图形文件中没有封闭的截面轮廓!\n截面须由闭合的多段线、圆或首尾相接的直线和圆弧围成。"));
        return false;
    }
    size_t index = 0;
    const std::vector<std::pair<int, int>> overlaps = fx::dxf::overlappingSections(sections);
    if (sections.size() > 1 || !overlaps.empty()) {
        PickSectionDialog dlg(drawing, sections, form, UnitNote(drawing.insUnits), overlaps, &choices);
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
    // tube, the bar or the chamber.
    const bool twoWay = choices.sections[index].reading != fx::dxf::Reading::AsDrawn;
    if (SectionPicture(drawing, m, QSize(592, 432), twoWay ? &sections[index] : nullptr).save(picture, "PNG")) {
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

    // What the user should know about how the drawing was read.
    const QString notice = MeasureNotice(drawing.insUnits, sections[index]);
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
