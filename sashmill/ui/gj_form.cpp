#include "sashmill/ui/gj_form.h"
#include "common/paths.h"

#include "common/ini.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "sashmill/core/calc_document.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/ui/form_kit.h"
#include "sashmill/ui/main_form.h"
#include "sashmill/ui/measure_section_ui.h"
#include "sashmill/ui/profile_picture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlRecord>

namespace sashmill {

namespace {

const QString kSection = QStringLiteral("gj");
const QString kVertical = QStringLiteral("竖向杆件");

QString iniPath() { return programPath(QStringLiteral("\\info.ini")); }
QString reportPath() { return scratchPath(QStringLiteral("gj.txt")); }

// Boxes filled from a profile row: box number and position in the row.
const struct {
    int box, position;
} kRowBoxes[] = {{1, 2}, {5, 3}, {7, 4}, {14, 5}, {6, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 10}, {12, 13}, {13, 14}};

} // namespace

GjForm::GjForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gjForm"));
    setWindowTitle(QStringLiteral("杆件计算"));
    resize(px(10800), px(7605));

    QGroupBox *frame1 = addFrame(this, QStringLiteral("Frame1"), QStringLiteral("型材选择"), 120, 120, 5175, 6855);
    addLabel(frame1, QStringLiteral("Label1"), QStringLiteral("型材系列"), 240, 360, 960);
    m_combo[2] = addCombo(frame1, QStringLiteral("ComboBox2"), 1200, 300, 1335);
    addLabel(frame1, QStringLiteral("Label2"), QStringLiteral("型材编号"), 2640, 360, 960);
    m_combo[3] = addCombo(frame1, QStringLiteral("ComboBox3"), 3600, 300, 1335);
    m_image1 = new QLabel(frame1);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setScaledContents(true);
    m_image1->setFrameShape(QFrame::Box);
    place(m_image1, 240, 720, 4695, 2535);
    const struct {
        int box;
        const char *label, *caption, *tip, *unit;
        int col, row;
    } props[] = {
        {1, "Label3", "强度设计值", "强度设计值,单位:N/mm^2", "N/mm²", 0, 0},
        {5, "Label4", "剪力设计值", "剪力设计值,单位:N/mm^2", "N/mm²", 0, 1},
        {6, "Label5", "弹性模量", "弹性模量,单位:N/mm^2", "N/mm²", 0, 2},
        {7, "Label6", "校核处壁厚", "校核处壁厚,单位:mm", "mm", 0, 3},
        {8, "Label7", "X轴惯性矩", "X轴惯性矩,单位:cm^4", "cm⁴", 0, 4},
        {9, "Label8", "Y轴惯性矩", "Y轴惯性矩,单位:cm^4", "cm⁴", 0, 5},
        {10, "Label9", "X轴抵抗矩一", "X轴抗抵矩,单位:cm^3", "cm³", 1, 0},
        {11, "Label10", "X轴抵抗矩二", "X轴抗抵矩,单位:cm^3", "cm³", 1, 1},
        {12, "Label11", "X轴面积矩一", "X轴面积矩,单位:cm^3", "cm³", 1, 2},
        {13, "Label12", "X轴面积矩二", "X轴面积矩,单位:cm^3", "cm³", 1, 3},
        {14, "Label13", "型材截面积", "截面积,单位:cm^2", "cm²", 1, 4},
    };
    // Each value with its unit beside it; the second column and what lies
    // right of the frame move over by the units' width.
    std::vector<std::pair<QWidget *, QLabel *>> secondColumn;
    int unitWidth = 0;
    for (const auto &p : props) {
        const int left = 240 + p.col * 2460, top = 3480 + p.row * 540;
        QLabel *caption = addLabel(frame1, QString::fromLatin1(p.label), QString::fromUtf8(p.caption), left, top + 60, 1080);
        auto *e = new QLineEdit(frame1);
        e->setObjectName(QStringLiteral("TextBox%1").arg(p.box));
        e->setProperty("tip", QString::fromUtf8(p.tip));
        place(e, left + 1140, top, 1155, 300);
        m_text[p.box] = e;
        QLabel *unit = addUnit(e, p.box, QString::fromUtf8(p.unit));
        unitWidth = std::max(unitWidth, unit->width() + 10);
        if (p.col == 1) {
            secondColumn.push_back({caption, nullptr});
            secondColumn.push_back({e, unit});
        }
    }
    int right = 0;
    for (const auto &[w, unit] : secondColumn) {
        adjust(w, unitWidth, 0);
        if (unit) {
            adjust(unit, unitWidth, 0);
            right = std::max(right, unit->geometry().right());
        }
    }
    const int wider = std::max(0, right + px(180) - frame1->width());
    adjust(frame1, 0, 0, wider, 0);

    QGroupBox *frame2 = addFrame(this, QStringLiteral("Frame2"), QStringLiteral("杆件型式"), 5400, 120, 5280, 3855);
    addLabel(frame2, QStringLiteral("Label14"), QStringLiteral("杆件形式"), 240, 360, 1080);
    m_combo[1] = addCombo(frame2, QStringLiteral("ComboBox1"), 1320, 300, 1815);
    m_image2 = new QLabel(frame2);
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->setScaledContents(true);
    place(m_image2, 240, 840, 3000, 2760);
    const char *dimNames[] = {"Label15", "Label16", "Label17"};
    const QStringList dimCaptions = DimensionCaptions(true);
    for (int i = 0; i < 3; ++i) {
        m_dimLabel[i] = addLabel(frame2, QString::fromLatin1(dimNames[i]), dimCaptions[i], 3360, 840 + 960 * i, 1800);
        auto *e = new SelectAllLineEdit(frame2);
        e->setObjectName(QStringLiteral("TextBox%1").arg(i + 2));
        place(e, 3360, 1140 + 960 * i, 1560, 300);
        m_text[i + 2] = e;
    }

    QGroupBox *frame3 = addFrame(this, QStringLiteral("Frame3"), QStringLiteral("计算结果"), 5400, 4080, 5280, 2895);
    m_result = new QPlainTextEdit(frame3);
    m_result->setObjectName(QStringLiteral("TextBox15"));
    m_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(m_result, 120, 240, 5040, 2535);

    const struct {
        int number;
        const char *caption;
        int left;
    } buttons[] = {{1, "型材计算", 5400}, {5, "型材预选", 6480}, {2, "杆件校核", 7560}, {3, "结果输出", 8640}, {4, "关 闭", 9720}};
    for (const auto &b : buttons) {
        auto *btn = new QPushButton(QString::fromUtf8(b.caption), this);
        btn->setObjectName(QStringLiteral("Button%1").arg(b.number));
        place(btn, b.left, 7080, 1000, 375);
        m_button[b.number] = btn;
    }
    // What lies right of the first frame moves over by the units; the
    // window may be made larger, the result box taking the room.
    for (QWidget *w : std::initializer_list<QWidget *>{frame2, frame3, m_button[1], m_button[5], m_button[2], m_button[3], m_button[4]})
        adjust(w, wider, 0);
    resize(width() + wider, height());
    setMinimumSize(size());
    auto *anchors = new Anchors(this);
    anchors->add(frame3, Anchors::Width | Anchors::Height);
    anchors->add(m_result, Anchors::Width | Anchors::Height);
    for (int b : {1, 5, 2, 3, 4})
        anchors->add(m_button[b], Anchors::Right | Anchors::Bottom);

    connect(m_button[1], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { measureSection(); }); });

    onPick(m_combo[1], this, m_filling, [this] { memberFormPicked(); });
    onPick(m_combo[2], this, m_filling, [this] { seriesPicked(); });
    onPick(m_combo[3], this, m_filling, [this] { numberPicked(); });
    connect(m_button[5], &QPushButton::clicked, this, [this] { trapErrors([&] { preselect(); }); });
    connect(m_button[2], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { checkMember(); }); });
    connect(m_button[3], &QPushButton::clicked, this, [this] { trapErrors([&] { writeDocument(); }); });
    connect(m_button[4], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { closeForm(); }); });
    // "结果输出" writes the document of the last check: any change of the
    // member form, the profile or a box takes it away until the next check.
    for (int i = 1; i <= 3; ++i)
        connect(m_combo[i], &QComboBox::currentTextChanged, this, [this] { resultsOutdated(); });
    // The series and number name the library profile the boxes hold: when
    // another series is picked or another text typed, the profile goes.
    for (int i = 2; i <= 3; ++i)
        connect(m_combo[i], &QComboBox::currentTextChanged, this, [this] {
            if (!m_filling && !m_shownProfile.isEmpty() && profileName() != m_shownProfile)
                clearSection();
        });
    for (int i = 1; i <= 14; ++i)
        connect(m_text[i], &QLineEdit::textChanged, this, [this] { resultsOutdated(); });

    load();
}

void GjForm::resultsOutdated()
{
    m_button[3]->setEnabled(false);
    m_checkedPicture.clear();
    if (m_verdictShown) {
        m_verdictShown = false;
        m_result->clear();
    }
}

void GjForm::showSectionPicture()
{
    m_shownPicture = showPicture(m_image1, sectionPicturePath());
}

// "关 闭" is the form's cancel button: an Esc that no control of the form
// takes for itself presses it.
void GjForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && m_button[4]->isEnabled()) {
        m_button[4]->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void GjForm::load()
{
    showMemberForm(true); // the vertical member is the form's first state
    m_filling = true;
    QStringList series;
    trapErrors([&] {
        m_db.OpenStrengthDb();
        series = m_db.profileSeries();
    });
    m_combo[2]->addItems(series);
    m_combo[2]->setCurrentIndex(-1);
    m_combo[3]->setCurrentIndex(-1);
    m_combo[1]->addItems({kVertical, QStringLiteral("横向杆件")});
    m_combo[1]->setCurrentIndex(-1);
    m_button[3]->setEnabled(false);
    for (int i = 1; i <= 14; ++i)
        if (m_text[i]->property("tip").isValid())
            m_text[i]->setToolTip(m_text[i]->property("tip").toString());
    m_result->clear();

    const QString ini = iniPath();
    m_combo[1]->setEditText(fx::ReadIni(ini, kSection, QStringLiteral("co1")));
    m_combo[2]->setEditText(fx::ReadIni(ini, kSection, QStringLiteral("co2")));
    m_filling = false;
    if (!m_combo[2]->currentText().isEmpty())
        trapErrors([&] { seriesPicked(); });
    m_combo[3]->setEditText(fx::ReadIni(ini, kSection, QStringLiteral("co3")));
    // Only the member's dimensions come back as stored. The section comes
    // back whole or not at all: a stored number shows its library row and
    // picture; the values stored for a section measured or typed come back
    // without its name or picture (the picture file is whatever either form
    // wrote last), so they are not restored and the form shows no section.
    for (int i = 2; i <= 4; ++i)
        m_text[i]->setText(fx::ReadIni(ini, kSection, QStringLiteral("te%1").arg(i)));
    if (!m_combo[1]->currentText().isEmpty())
        memberFormPicked();
    if (!m_combo[3]->currentText().isEmpty())
        numberPicked();
}

void GjForm::clearSection()
{
    for (const auto &rb : kRowBoxes)
        m_text[rb.box]->clear();
    m_image1->clear();
    m_shownPicture.clear();
    m_measuredName.clear();
    m_measuredWarnings.clear();
    m_shownProfile.clear();
}

QString GjForm::profileName() const { return m_combo[2]->currentText() + QLatin1Char('\\') + m_combo[3]->currentText(); }

bool GjForm::inputsRefused(bool check)
{
    const bool vertical = m_combo[1]->currentText() == kVertical;
    const QString refusal = check ? RefusedMemberCheck(vertical, memberInputs()) : RefusedDimensions(vertical, memberInputs());
    if (refusal.isEmpty())
        return false;
    fx::ui().messageBox(refusal, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
    return true;
}

void GjForm::memberFormPicked() { showMemberForm(m_combo[1]->currentText() == kVertical); }

void GjForm::showMemberForm(bool vertical)
{
    const QStringList captions = DimensionCaptions(vertical);
    // A missing diagram leaves the picture box empty.
    const QImage diagram(programPath(vertical ? QStringLiteral("\\image\\2.jpg") : QStringLiteral("\\image\\1.jpg")));
    m_image2->setPixmap(QPixmap::fromImage(diagram));
    for (int i = 0; i < 3; ++i)
        m_dimLabel[i]->setText(captions[i]);
}

void GjForm::seriesPicked()
{
    const QStringList numbers = m_db.profileNumbers(m_combo[2]->currentText());
    m_filling = true;
    m_combo[3]->clear();
    m_combo[3]->addItems(numbers);
    m_combo[3]->setCurrentIndex(-1);
    m_filling = false;
}

void GjForm::numberPicked()
{
    resultsOutdated(); // the picture changes even when the boxes' texts do not
    // The row replaces the section the form showed: what the row cannot fill
    // (a profile no longer stored, a field without a value, no picture) stays
    // empty rather than keeping a value or picture of another section.
    clearSection();
    StepRunner steps;
    QSqlRecord row;
    bool found = false;
    steps.run([&] { found = m_db.profile(m_combo[2]->currentText(), m_combo[3]->currentText(), row); });
    for (const auto &rb : kRowBoxes) {
        steps.run([&] {
            if (!found)
                throw noCurrentRecord();
            const QVariant v = row.value(rb.position);
            if (v.isNull())
                throw fx::VbError::standard(94);
            m_text[rb.box]->setText(fx::vb::CStr(v));
        });
    }
    if (found)
        m_shownProfile = profileName();
    // The picture file is shown only when this row wrote it.
    if (steps.run([&] {
            if (!found)
                throw noCurrentRecord();
            writeSectionPicture(row);
        }))
        steps.run([&] { showSectionPicture(); });
    steps.report();
}

// The y-axis values are computed but this form has no boxes for them.
void GjForm::measureSection()
{
    MeasureTargets t;
    t.area = m_text[14];
    t.ix = m_text[8];
    t.iy = m_text[9];
    t.wx1 = m_text[10];
    t.wx2 = m_text[11];
    t.sx1 = m_text[12];
    t.sx2 = m_text[13];
    t.strength = m_text[1];
    t.shear = m_text[5];
    t.modulus = m_text[6];
    t.thickness = m_text[7];
    t.image = m_image1;
    t.next = m_button[2];
    MeasuredSection measured;
    if (!MeasureSection(this, t, &measured))
        return;
    resultsOutdated();
    // The measured section is no library profile: the pick is cleared and the
    // report names the drawing it was measured from.
    m_filling = true;
    m_combo[2]->setCurrentIndex(-1);
    m_combo[2]->setEditText(QString());
    m_combo[3]->setCurrentIndex(-1);
    m_combo[3]->setEditText(QString());
    m_filling = false;
    m_measuredName = measured.name();
    m_measuredWarnings = measured.warnings;
    m_shownProfile.clear();
    m_shownPicture = measured.picture;
    if (m_shownPicture.isEmpty())
        m_image1->clear(); // no picture of this section: none of another
}

MemberInputs GjForm::memberInputs() const
{
    MemberInputs in;
    in.series = m_combo[2]->currentText();
    in.number = m_combo[3]->currentText();
    in.measured = m_measuredName;
    in.measuredWarnings = m_measuredWarnings;
    for (int i = 1; i <= 14; ++i)
        in.box[i] = m_text[i]->text();
    return in;
}

void GjForm::preselect()
{
    m_verdictShown = false;
    if (inputsRefused(false)) {
        m_result->clear();
        return;
    }
    const bool vertical = m_combo[1]->currentText() == kVertical;
    m_result->setPlainText(PreselectText(PreselectModulus(vertical, memberInputs(), pub().Wk)));
    for (int i = 2; i <= 4; ++i)
        fx::WriteIni(iniPath(), kSection, QStringLiteral("te%1").arg(i), m_text[i]->text());
}

void GjForm::checkMember()
{
    // The document of an earlier check no longer stands for these inputs.
    resultsOutdated();
    // Dimensions that do not fit the window, and section values that are
    // missing, misread or cannot be, are refused before anything runs.
    if (inputsRefused(true))
        return;
    QString lastError;
    if (QFile::exists(reportPath()) && !QFile::remove(reportPath()))
        lastError = fx::VbError::standardDescription(75);
    QString result = m_result->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    try {
        if (m_combo[1]->currentText() == kVertical)
            CheckVertical(memberInputs(), pub().Wk, pub().IsInsulatingGlass, reportPath(), result);
        else
            CheckHorizontal(memberInputs(), pub().Wk, pub().IsInsulatingGlass, reportPath(), result);
    } catch (const fx::VbError &e) {
        lastError = e.description();
    } catch (const std::exception &e) {
        lastError = QString::fromLocal8Bit(e.what());
    }
    showLines(m_result, result);
    m_verdictShown = true;
    if (!lastError.isEmpty()) {
        showCurrentError(lastError);
        return;
    }
    saveAll();
    m_checkedPicture = m_shownPicture;
    fx::ui().messageBox(QStringLiteral("计算完毕!"), QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Information);
    m_button[3]->setEnabled(true);
}

void GjForm::saveAll()
{
    const QString ini = iniPath();
    for (int i = 1; i <= 3; ++i)
        fx::WriteIni(ini, kSection, QStringLiteral("co%1").arg(i), m_combo[i]->currentText());
    for (int i = 1; i <= 14; ++i)
        fx::WriteIni(ini, kSection, QStringLiteral("te%1").arg(i), m_text[i]->text());
}

void GjForm::writeDocument()
{
    const QString document = BuildCalculationDocument(m_checkedPicture);
    // The user is told where the document is, and it opens when a program for it is there.
    const QString where = fx::shownPath(document);
    // The document's program comes up after the message, not in front of it.
    fx::ProgramStartsAfterQuestions documentAfterMessage;
    if (fx::ui().openDocument(document))
        fx::ui().messageBox(QStringLiteral("计算书输出完成!\n") + where, QStringLiteral("系统提示"), fx::MsgButtons::OK,
                            fx::MsgIcon::Information);
    else
        fx::ui().messageBox(QStringLiteral("计算书输出完成!\n") + where + QStringLiteral("\n没有可以打开此文档的程序。"),
                            QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Information);
}

void GjForm::closeForm()
{
    m_db.CloseStrengthDb();
    MainForm::unloadForm(this);
}

} // namespace sashmill
