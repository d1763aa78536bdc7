/*
 * Runs the profile library form. Two lists pick a series and a number; numberPicked then copies
 * that profile's row into fifteen value boxes and its picture into the picture box. The buttons
 * measure a section from a drawing, and add, modify or delete profiles in the strength database.
 * kBoxOfPosition maps row positions 2 to 16 to the boxes, both when a row is shown and when
 * boxValues builds one to store. m_loadedSeries and m_loadedNumber remember which stored profile
 * the boxes came from, and m_shownPicture holds the picture bytes that add and modify store.
 */
#include "sashmill/ui/xc_form.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/ui/form_kit.h"
#include "sashmill/ui/main_form.h"
#include "sashmill/ui/measure_section_ui.h"
#include "sashmill/ui/profile_picture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>

namespace sashmill {

namespace {

// The box of each row position 2 … 16.
constexpr int kBoxOfPosition[17] = {0, 0, 1, 2, 4, 3, 15, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Every message of this form goes out with the same title and a single OK button.
void message(const QString &text, fx::MsgIcon icon)
{
    fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::OK, icon);
}

} // namespace

XcForm::XcForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("xcForm"));
    setWindowTitle(QStringLiteral("型材管理"));
    resize(px(10350), px(5235));

    QGroupBox *frame1 = addFrame(this, QStringLiteral("Frame1"), QStringLiteral("型材属性"), 240, 240, 4815, 4215);
    const char *comboLabels[] = {"型材系列", "型材编号"};
    for (int i = 1; i <= 2; ++i) {
        // The two label and list pairs sit 2340 units apart: ComboBox1 is the series and ComboBox2
        // the number.
        addLabel(frame1, QStringLiteral("Label%1").arg(i), QString::fromUtf8(comboLabels[i - 1]), 120 + (i - 1) * 2340, 420, 840);
        m_combo[i] = addCombo(frame1, QStringLiteral("ComboBox%1").arg(i), 960 + (i - 1) * 2340, 360, 1335);
    }
    m_image = new QLabel(frame1);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    m_image->setFrameShape(QFrame::Box);
    place(m_image, 120, 840, 4575, 3255);

    QGroupBox *frame2 = addFrame(this, QStringLiteral("Frame2"), QStringLiteral("截面特性"), 5280, 240, 4815, 4215);
    // captions, tips and units are indexed 1 to 15 like m_text, with entry 0 an empty filler.
    const char *captions[] = {"",           "强度设计值", "剪力设计值", "型材截面积", "校核处壁厚", "X轴惯性矩",
                              "Y轴惯性矩",  "X轴抵抗矩一", "X轴抵抗矩二", "Y轴抵抗矩一", "Y轴抵抗矩二",
                              "X轴面积矩一", "X轴面积矩二", "Y轴面积矩一", "Y轴面积矩二", "弹性模量"};
    const char *tips[] = {"",
                          "强度设计值,单位:N/mm^2",
                          "剪力设计值,单位:N/mm^2",
                          "截面积,单位:cm^2",
                          "校核处壁厚,单位:mm",
                          "X轴惯性矩,单位:cm^4",
                          "Y轴惯性矩,单位:cm^4",
                          "X轴抗抵矩,单位:cm^3",
                          "X轴抗抵矩,单位:cm^3",
                          "Y轴抗抵矩,单位:cm^3",
                          "Y轴抗抵矩,单位:cm^3",
                          "X轴面积矩,单位:cm^3",
                          "X轴面积矩,单位:cm^3",
                          "Y轴面积矩,单位:cm^3",
                          "Y轴面积矩,单位:cm^3",
                          "弹性模量,单位:N/mm^2"};
    const char *units[] = {"", "N/mm²", "N/mm²", "cm²", "mm", "cm⁴", "cm⁴", "cm³", "cm³",
                           "cm³", "cm³", "cm³", "cm³", "cm³", "cm³", "N/mm²"};
    // Each value with its unit beside it; the second column moves over by
    // the units' width and the frame and the window grow by it.
    std::vector<QWidget *> secondColumn;
    int unitWidth = 0;
    // The boxes fill two columns row by row, odd i on the left and even i on the right. For
    // example, i = 6 gives col 1, row 2, top 360 + 960 = 1320.
    for (int i = 1; i <= 15; ++i) {
        const int col = (i - 1) % 2, row = (i - 1) / 2;
        const int left = 120 + col * 2340, top = 360 + row * 480;
        QLabel *caption = addLabel(frame2, QStringLiteral("Label%1").arg(i + 2), QString::fromUtf8(captions[i]), left, top + 60, 1080);
        auto *e = new QLineEdit(frame2);
        e->setObjectName(QStringLiteral("TextBox%1").arg(i));
        // The tip is kept as a property and becomes the tooltip only at the end of load.
        e->setProperty("tip", QString::fromUtf8(tips[i]));
        place(e, left + 1140, top, 1095, 300);
        m_text[i] = e;
        QLabel *unit = addUnit(e, i, QString::fromUtf8(units[i]));
        // The widest unit label plus 10 px sets how far the second column moves, so every unit
        // fits between the columns.
        unitWidth = std::max(unitWidth, unit->width() + 10);
        if (col == 1)
            secondColumn.insert(secondColumn.end(), {caption, e, unit});
    }
    int right = 0;
    for (QWidget *w : secondColumn) {
        adjust(w, unitWidth, 0);
        // right is the far edge of the moved second column. The frame grows only when that edge
        // plus a 120-unit margin passes its width.
        right = std::max(right, w->geometry().right());
    }
    const int wider = std::max(0, right + px(120) - frame2->width());
    adjust(frame2, 0, 0, wider, 0);
    resize(width() + wider, height());
    // Unlike the wind form, this form keeps a fixed size.
    setFixedSize(size());

    // The buttons in one row under the right frame, ending at its right edge.
    const char *buttons[] = {"", "型材计算", "添 加", "修 改", "删 除", "关 闭"};
    for (int i = 1; i <= 5; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(buttons[i]), this);
        b->setObjectName(QStringLiteral("Button%1").arg(i));
        // The buttons are laid 990 units apart from the frame's left edge, then moved right by the
        // same extra width the frame got.
        place(b, 5280 + (i - 1) * 990, 4680, 915, 375);
        adjust(b, wider, 0);
        m_button[i] = b;
    }

    connect(m_button[1], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { measureSection(); }); });
    onPick(m_combo[1], this, m_filling, [this] { seriesPicked(); });
    onPick(m_combo[2], this, m_filling, [this] { numberPicked(); });
    connect(m_button[2], &QPushButton::clicked, this, [this] { trapErrors([&] { addProfile(); }); });
    connect(m_button[3], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { modifyProfile(); }); });
    connect(m_button[4], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { deleteProfile(); }); });
    connect(m_button[5], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { closeForm(); }); });

    load();
}

void XcForm::load()
{
    QStringList series;
    // A database that cannot be opened leaves the series list empty. The form still opens, with
    // modify and delete turned off below.
    trapErrors([&] {
        m_db.OpenStrengthDb();
        series = m_db.profileSeries();
    });
    for (int i = 1; i <= 15; ++i)
        m_text[i]->clear();
    m_filling = true;
    m_combo[1]->addItems(series);
    // Both lists start with no current item, so the setCurrentIndex(0) below is a real change and
    // runs the series action.
    m_combo[1]->setCurrentIndex(-1);
    m_combo[2]->setCurrentIndex(-1);
    m_filling = false;
    if (!series.isEmpty()) {
        m_combo[1]->setCurrentIndex(0); // runs the series click
    } else {
        m_button[3]->setEnabled(false);
        m_button[4]->setEnabled(false);
    }
    for (int i = 1; i <= 15; ++i)
        m_text[i]->setToolTip(m_text[i]->property("tip").toString());
    // Add starts off; a measured section turns it on, since it is passed to MeasureTargets as the
    // next button.
    m_button[2]->setEnabled(false);
}

void XcForm::seriesPicked()
{
    // The number list is rebuilt with no current item, so choosing entry 0 always counts as a
    // change and reloads the boxes, even when the same number text comes back.
    const QStringList numbers = m_db.profileNumbers(m_combo[1]->currentText());
    m_filling = true;
    m_combo[2]->clear();
    m_combo[2]->addItems(numbers);
    m_combo[2]->setCurrentIndex(-1);
    m_filling = false;
    if (!numbers.isEmpty())
        m_combo[2]->setCurrentIndex(0); // runs the number click
}

void XcForm::numberPicked()
{
    // The row replaces the profile shown: what it cannot fill stays empty,
    // so that "修 改" never stores another profile's values or picture.
    for (int i = 1; i <= 15; ++i)
        m_text[i]->clear();
    m_image->clear();
    m_shownPicture.clear();
    // Each value is a step of its own, so a null field fails only its box; report() comes last,
    // after every step.
    StepRunner steps;
    QSqlRecord row;
    bool found = false;
    steps.run([&] { found = m_db.profile(m_combo[1]->currentText(), m_combo[2]->currentText(), row); });
    for (int pos = 2; pos <= 16; ++pos) {
        steps.run([&] {
            // With no row found, every position fails the same way, each step throwing the
            // no-current-record error.
            if (!found)
                throw noCurrentRecord();
            const QVariant v = row.value(pos);
            // A null field leaves its box empty and fails with a standard error instead of showing
            // text.
            if (v.isNull())
                throw fx::VbError::standard(94);
            m_text[kBoxOfPosition[pos]]->setText(fx::vb::CStr(v));
        });
    }
    // written is the step's result, true only when the picture field reached the file.
    const bool written = steps.run([&] {
        if (!found)
            throw noCurrentRecord();
        writeSectionPicture(row);
    });
    // These names are remembered even when no row was found; modifyProfile updates the profile
    // stored under them.
    m_loadedSeries = m_combo[1]->currentText();
    m_loadedNumber = m_combo[2]->currentText();
    // The picture file is shown only when this row wrote it.
    if (written)
        steps.run([&] { showSectionPicture(); });
    steps.report();
}

void XcForm::showSectionPicture()
{
    // The returned bytes are the ones shown, and add and modify store them. If showPicture throws,
    // m_shownPicture keeps the value numberPicked cleared it to.
    m_shownPicture = showPicture(m_image, sectionPicturePath());
}

void XcForm::measureSection()
{
    // The boxes follow the captions: 3 is the area, 5 and 6 the moments of inertia, 7 to 14 the
    // section moduli and area moments, and 1, 2, 15 and 4 the material values. 添 加 is passed as
    // the next button.
    MeasureTargets t;
    t.area = m_text[3];
    t.ix = m_text[5];
    t.iy = m_text[6];
    t.wx1 = m_text[7];
    t.wx2 = m_text[8];
    t.wy1 = m_text[9];
    t.wy2 = m_text[10];
    t.sx1 = m_text[11];
    t.sx2 = m_text[12];
    t.sy1 = m_text[13];
    t.sy2 = m_text[14];
    t.strength = m_text[1];
    t.shear = m_text[2];
    t.modulus = m_text[15];
    t.thickness = m_text[4];
    t.image = m_image;
    t.next = m_button[2];
    MeasuredSection measured;
    if (!MeasureSection(this, t, &measured))
        return;
    // The measured picture bytes replace the stored ones. An empty result means no picture was
    // written, so add or modify would store an empty picture for these values.
    m_shownPicture = measured.picture;
    if (m_shownPicture.isEmpty())
        m_image->clear(); // no picture of this section: none of another
}

QStringList XcForm::boxValues() const
{
    QStringList out;
    // Values come out in row order 2 to 16 through the same map numberPicked fills with, so
    // storing and loading agree.
    for (int pos = 2; pos <= 16; ++pos)
        out << m_text[kBoxOfPosition[pos]]->text();
    return out;
}

// The bytes of the picture the form shows, as the picture file held them
// when it was shown or measured; no picture stores an empty one.
QByteArray XcForm::picture() const { return m_shownPicture.isEmpty() ? QByteArray("") : m_shownPicture; }

// Only whether the row exists matters; the row itself is discarded.
bool XcForm::stored(const QString &series, const QString &number)
{
    QSqlRecord row;
    return m_db.profile(series, number, row);
}

void XcForm::addProfile()
{
    const QString incomplete = QStringLiteral("内容填写不完整!请填写完整后再试!");
    // All fifteen boxes and both list texts must be non-empty, and one message covers both checks.
    for (int i = 1; i <= 15; ++i) {
        if (m_text[i]->text().isEmpty()) {
            message(incomplete, fx::MsgIcon::Exclamation);
            return;
        }
    }
    const QString series = m_combo[1]->currentText(), number = m_combo[2]->currentText();
    if (series.isEmpty() || number.isEmpty()) {
        message(incomplete, fx::MsgIcon::Exclamation);
        return;
    }
    // A profile already stored under this series and number is refused, so add never overwrites
    // one.
    if (stored(series, number)) {
        message(QStringLiteral("已存在相同编号的型材,请改名后重试!"), fx::MsgIcon::Exclamation);
        return;
    }
    // After an add there is a stored profile to modify or delete, so those buttons come back on;
    // the lists are not refilled.
    m_db.addProfile(series, number, boxValues(), picture());
    m_button[3]->setEnabled(true);
    m_button[4]->setEnabled(true);
}

void XcForm::modifyProfile()
{
    StepRunner steps;
    bool exists = false;
    // A lookup that fails is reported and nothing is changed.
    if (!steps.run([&] { exists = stored(m_combo[1]->currentText(), m_combo[2]->currentText()); })) {
        steps.report();
        return;
    }
    // Modify goes ahead only when nothing is stored under the names now in the lists. The row it
    // updates is the one loaded, under m_loadedSeries and m_loadedNumber.
    if (exists) {
        message(QStringLiteral("已存在相同编号的型材,请改名后重试!"), fx::MsgIcon::Exclamation);
        return;
    }
    steps.run([&] {
        m_db.updateProfile(m_loadedSeries, m_loadedNumber, m_combo[1]->currentText(), m_combo[2]->currentText(), boxValues(),
                           picture());
    });
    // The number list is then refilled for the current series, which reloads the boxes from the
    // first profile in it.
    steps.run([&] { seriesPicked(); });
    steps.report();
}

void XcForm::deleteProfile()
{
    StepRunner steps;
    // The success message shows only when the delete step returned true.
    if (steps.run([&] { m_db.deleteProfile(m_combo[1]->currentText(), m_combo[2]->currentText()); }))
        message(QStringLiteral("记录删除成功!"), fx::MsgIcon::Information);
    // Refilling from the database drops the deleted number from the list and shows the first
    // remaining profile.
    steps.run([&] { seriesPicked(); });
    steps.report();
}

void XcForm::closeForm()
{
    m_db.CloseStrengthDb();
    MainForm::unloadForm(this);
}

} // namespace sashmill
