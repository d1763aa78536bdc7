/*
 * Builds and runs the wind load and glass form. The constructor lays out three frames, then grows
 * the layout so the note texts and a full result line fit. load fills the lists from the strength
 * database and restores the last inputs from the "glass" section of info.ini. Picking a region
 * refills the cities, and picking a city sets the basic pressure. calculate saves and checks the
 * inputs, writes the wind and glass reports to scratch files and shows them; only a run that gets
 * through both enables 下一步, which opens the member check form. m_filling is set while code refills
 * lists and is handed to onPick.
 */
#include "sashmill/ui/win_form.h"

#include "common/ini.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/ui/form_kit.h"
#include "sashmill/ui/gj_form.h"
#include "sashmill/ui/main_form.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace sashmill {

namespace {

// Every saved input lives under this ini section, as coN, teN and opN keys numbered like the
// controls.
const QString kSection = QStringLiteral("glass");

QString iniPath() { return programPath(QStringLiteral("\\info.ini")); }

// Every box is 300 units high. Only TextBox1, the basic pressure, is created as a plain QLineEdit.
QLineEdit *textBox(QWidget *parent, const QString &name, bool selectAll, int l, int t, int w)
{
    QLineEdit *e = selectAll ? new SelectAllLineEdit(parent) : new QLineEdit(parent);
    e->setObjectName(name);
    place(e, l, t, w, 300);
    return e;
}

// Clears a report file left by an earlier run. A file that exists but cannot be removed raises a
// standard error, which stops the run inside trapErrors.
void deleteIfExists(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw fx::VbError::standard(75);
}

} // namespace

WinForm::WinForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("winForm"));
    setWindowTitle(QStringLiteral("风荷载及玻璃计算"));
    resize(px(8430), px(5340));

    QGroupBox *wind = addFrame(this, QStringLiteral("Frame1"), QStringLiteral("风压参数"), 240, 240, 3735, 4815);
    addLabel(wind, QStringLiteral("Label1"), QStringLiteral("待计算地区"), 240, 420, 1080, 240);
    addLabel(wind, QStringLiteral("Label2"), QStringLiteral("待计算市区"), 240, 780, 1080, 240);
    addLabel(wind, QStringLiteral("Label3"), QStringLiteral("基本风压"), 240, 1140, 1080, 240);
    addLabel(wind, QStringLiteral("Label4"), QStringLiteral("地面类型"), 240, 1500, 1080, 240);
    m_combo[1] = addCombo(wind, QStringLiteral("ComboBox1"), 1320, 360, 1455);
    m_combo[2] = addCombo(wind, QStringLiteral("ComboBox2"), 1320, 720, 1455);
    m_text[1] = textBox(wind, QStringLiteral("TextBox1"), false, 1320, 1080, 1455);
    m_combo[3] = addCombo(wind, QStringLiteral("ComboBox3"), 1320, 1440, 1455);
    // The top and height given here are only the nominal layout; the loop below restacks the notes
    // by the height their wrapped text really needs.
    const struct {
        const char *name, *text;
        int top, height;
    } classes[] = {{"Label5", "A类:近海面,海岛,海岸,湖岸及沙漠地区", 1920, 240},
                   {"Label6", "B类:指田野,乡村,丛林,丘陵以及房屋比较稀疏的乡镇和城市郊区", 2160, 480},
                   {"Label7", "C类:指有密集建筑群的城市市区", 2640, 240},
                   {"Label8", "D类:指有密集建筑群且房屋较高的城市市区", 2880, 240}};
    // The notes take the lines their text needs in the font at hand, one
    // below the other from the first note's place.
    int noteTop = px(classes[0].top);
    for (const auto &c : classes) {
        QLabel *lb = addLabel(wind, QString::fromLatin1(c.name), QString::fromUtf8(c.text), 240, c.top, 3375, c.height);
        lb->setWordWrap(true);
        lb->setStyleSheet(QStringLiteral("color: blue"));
        // heightForWidth gives the wrapped text's height at the label's width. Taking the max
        // means a note never gets less than its nominal height.
        const int height = std::max(lb->height(), lb->heightForWidth(lb->width()));
        lb->setGeometry(lb->x(), noteTop, lb->width(), height);
        noteTop += height;
    }
    // This is how much lower the last note ends than its nominal bottom (2880 + 240 units), never
    // negative. Everything below the notes is shifted down by this amount further on.
    const int notesTaller = std::max(0, noteTop - px(classes[3].top + classes[3].height));
    addLabel(wind, QStringLiteral("Label9"), QStringLiteral("体型系数"), 240, 3300, 1200, 240);
    addLabel(wind, QStringLiteral("Label10"), QStringLiteral("计算处标高"), 240, 3660, 1200, 240);
    m_text[2] = textBox(wind, QStringLiteral("TextBox2"), true, 1440, 3240, 1335);
    m_text[3] = textBox(wind, QStringLiteral("TextBox3"), true, 1440, 3600, 1335);
    // Both minimum options are radio buttons in the same frame, so at most one can be checked.
    // restoreInputs may leave both unchecked.
    m_option[1] = new QRadioButton(QStringLiteral("标准值小于1kN按1kN取"), wind);
    m_option[1]->setObjectName(QStringLiteral("RadioButton1"));
    place(m_option[1], 360, 4080, 3255, 300);
    m_option[2] = new QRadioButton(QStringLiteral("标准值小于0.75kN按0.75kN取"), wind);
    m_option[2]->setObjectName(QStringLiteral("RadioButton2"));
    place(m_option[2], 360, 4440, 3255, 300);

    QGroupBox *glass = addFrame(this, QStringLiteral("Frame2"), QStringLiteral("玻璃选择"), 4200, 240, 2895, 3015);
    const char *glassLabels[] = {"玻璃类别", "玻璃分格宽", "玻璃分格高", "外片种类", "外片厚度", "内片种类", "内片厚度"};
    // Labels Label11 to Label17 sit 360 units apart from 420, each 60 below the combo or box
    // beside it at 360 … 2520.
    for (int i = 0; i < 7; ++i)
        addLabel(glass, QStringLiteral("Label%1").arg(11 + i), QString::fromUtf8(glassLabels[i]), 240, 420 + 360 * i, 960, 240);
    m_combo[4] = addCombo(glass, QStringLiteral("ComboBox4"), 1200, 360, 1455);
    m_text[4] = textBox(glass, QStringLiteral("TextBox4"), true, 1200, 720, 1455);
    m_text[5] = textBox(glass, QStringLiteral("TextBox5"), true, 1200, 1080, 1455);
    m_combo[5] = addCombo(glass, QStringLiteral("ComboBox5"), 1200, 1440, 1455);
    m_combo[6] = addCombo(glass, QStringLiteral("ComboBox6"), 1200, 1800, 1455);
    m_combo[7] = addCombo(glass, QStringLiteral("ComboBox7"), 1200, 2160, 1455);
    m_combo[8] = addCombo(glass, QStringLiteral("ComboBox8"), 1200, 2520, 1455);

    QGroupBox *result = addFrame(this, QStringLiteral("Frame3"), QStringLiteral("结果显示"), 4200, 3360, 2895, 1695);
    m_result = new QPlainTextEdit(result);
    m_result->setObjectName(QStringLiteral("TextBox6"));
    m_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_result->setStyleSheet(QStringLiteral("color: blue"));
    place(m_result, 120, 240, 2655, 1335);

    m_calc = new QPushButton(QStringLiteral("计  算"), this);
    m_calc->setObjectName(QStringLiteral("Command1"));
    place(m_calc, 7320, 3840, 850, 350);
    m_next = new QPushButton(QStringLiteral("下一步"), this);
    m_next->setObjectName(QStringLiteral("Command2"));
    place(m_next, 7320, 4260, 850, 350);
    m_quit = new QPushButton(QStringLiteral("退  出"), this);
    m_quit->setObjectName(QStringLiteral("Command3"));
    place(m_quit, 7320, 4680, 850, 350);

    // A pick from a list (a change of the current item) runs the click
    // action; typing changes only the text.
    onPick(m_combo[1], this, m_filling, [this] { regionPicked(); });
    onPick(m_combo[2], this, m_filling, [this] { cityPicked(); });
    onPick(m_combo[4], this, m_filling, [this] { glassClassPicked(); });
    connect(m_calc, &QPushButton::clicked, this, [this] { fx::guardHandler([&] { calculate(); }); });
    connect(m_next, &QPushButton::clicked, this, [this] { fx::guardHandler([&] { nextStep(); }); });
    connect(m_quit, &QPushButton::clicked, this, [this] { fx::guardHandler([&] { quit(); }); });

    // Laid out around its texts: what lies below the notes moves down as far
    // as they grew, and the result box is as wide as a result line, which it
    // never breaks, so that a number stays with its unit ("kN/m^2").
    for (QWidget *w : std::initializer_list<QWidget *>{findChild<QLabel *>(QStringLiteral("Label9")), findChild<QLabel *>(QStringLiteral("Label10")),
                                                       m_text[2], m_text[3], m_option[1], m_option[2]})
        adjust(w, 0, notesTaller);
    m_result->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics fm(m_result->font());
    int lineWidth = 0;
    // These are two sample result lines with their numbers. The wider of them, measured in the
    // box's font, sets the width the box needs.
    for (const char *line : {"外侧玻璃最大应力设计值σ=16.579N/mm^2≤ｆg=84N/mm^2强度满足要求!",
                             "玻璃的最大挠度df=12.34mm,小于或等于玻璃短边边长的1/60:20mm玻璃的挠度满足!"})
        lineWidth = std::max(lineWidth, fm.horizontalAdvance(QString::fromUtf8(line)));
    // This adds what the text area loses: both frame edges, both document margins, a 4 px
    // allowance and the vertical scroll bar, which is always on.
    const int chrome = 2 * m_result->frameWidth() + 2 * int(m_result->document()->documentMargin()) + 4
        + m_result->verticalScrollBar()->sizeHint().width();
    // This is the extra width beyond the laid-out box, or 0 when the line already fits. For
    // example, a 640 px line with 40 px of chrome in a 600 px box gives 80.
    const int wider = std::max(0, lineWidth + chrome - m_result->width());
    // The wind frame only gets taller, the glass frame only wider, and the result frame and box
    // both. The buttons move right and down by the same amounts, so they stay beside the result
    // box.
    adjust(wind, 0, 0, 0, notesTaller);
    adjust(glass, 0, 0, wider, 0); // the right-hand frames keep one width
    adjust(result, 0, 0, wider, notesTaller);
    adjust(m_result, 0, 0, wider, notesTaller);
    for (QWidget *b : {m_calc, m_next, m_quit})
        adjust(b, wider, notesTaller);
    // The window grows by the same amounts, and that size then becomes the minimum, so the
    // measured layout is never squeezed.
    resize(width() + wider, height() + notesTaller);
    // The user may make it larger: the result box takes the room.
    setMinimumSize(size());
    // When the window is enlarged, the result frame and box stretch, and the three buttons keep
    // their distance from the right and bottom edges.
    auto *anchors = new Anchors(this);
    anchors->add(result, Anchors::Width | Anchors::Height);
    anchors->add(m_result, Anchors::Width | Anchors::Height);
    for (QWidget *b : {m_calc, m_next, m_quit})
        anchors->add(b, Anchors::Right | Anchors::Bottom);

    load();
}

void WinForm::load()
{
    // The lists are refilled and the saved text restored while m_filling is set. The glass-class
    // action is then run by hand, once, for the restored class.
    m_filling = true;
    // The region list comes from the database; a database that cannot be
    // opened is reported and leaves the list empty, the rest of the form works.
    QStringList regions;
    trapErrors([&] {
        m_db.OpenStrengthDb();
        regions = m_db.regions();
    });
    // Each list is left with no current item and blank text; restoreInputs then sets only the edit
    // text.
    auto fill = [](QComboBox *c, const QStringList &items) {
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    };
    fill(m_combo[1], regions);
    fill(m_combo[3], {QStringLiteral("A类"), QStringLiteral("B类"), QStringLiteral("C类"), QStringLiteral("D类")});
    fill(m_combo[4], {QStringLiteral("中空玻璃"), QStringLiteral("单层玻璃"), QStringLiteral("夹层玻璃")});
    // Lists 5 and 7 are the outer and inner pane kinds, and 6 and 8 their thicknesses.
    for (int i : {5, 7})
        fill(m_combo[i], {QStringLiteral("普通玻璃"), QStringLiteral("钢化玻璃")});
    for (int i : {6, 8})
        fill(m_combo[i], {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12")});
    m_result->clear();
    restoreInputs();
    m_filling = false;
    if (!m_combo[4]->currentText().isEmpty())
        glassClassPicked();
    // 下一步 stays off until a calculation has run through; restored inputs alone do not count.
    m_next->setEnabled(false);
}

void WinForm::restoreInputs()
{
    const QString ini = iniPath();
    for (int i = 1; i <= 8; ++i)
        m_combo[i]->setEditText(fx::ReadIni(ini, kSection, QStringLiteral("co%1").arg(i)));
    for (int i = 1; i <= 5; ++i)
        m_text[i]->setText(fx::ReadIni(ini, kSection, QStringLiteral("te%1").arg(i)));
    // A missing or unreadable value leaves its button unset.
    for (int i = 1; i <= 2; ++i) {
        const QString v = fx::ReadIni(ini, kSection, QStringLiteral("op%1").arg(i));
        // Only a case-insensitive "True", as saveInputs writes it, checks a button. "False" leaves
        // the button as the constructor made it.
        if (v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            m_option[i]->setChecked(true);
    }
}

void WinForm::saveInputs()
{
    const QString ini = iniPath();
    // Every input is written, empty ones too, so a box cleared now is restored empty on the next
    // load.
    for (int i = 1; i <= 8; ++i)
        fx::WriteIni(ini, kSection, QStringLiteral("co%1").arg(i), m_combo[i]->currentText());
    for (int i = 1; i <= 5; ++i)
        fx::WriteIni(ini, kSection, QStringLiteral("te%1").arg(i), m_text[i]->text());
    for (int i = 1; i <= 2; ++i)
        fx::WriteIni(ini, kSection, QStringLiteral("op%1").arg(i),
                     m_option[i]->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void WinForm::regionPicked()
{
    // The city list is filled under m_filling, and its first entry is then chosen and cityPicked
    // run once, so the pressure follows the new region. With no cities, the earlier pressure text
    // stays in TextBox1.
    const QStringList cities = m_db.cities(m_combo[1]->currentText());
    m_filling = true;
    m_combo[2]->clear();
    m_combo[2]->addItems(cities);
    m_filling = false;
    if (!cities.isEmpty()) {
        m_combo[2]->setCurrentIndex(0);
        cityPicked();
    }
}

void WinForm::cityPicked()
{
    // The lookup uses both the region and the city texts, so the region list must still show the
    // region the city came from.
    m_text[1]->setText(m_db.basicPressure(m_combo[1]->currentText(), m_combo[2]->currentText()));
}

void WinForm::glassClassPicked()
{
    // Single glazing has no inner pane, so the inner kind and thickness lists are disabled. Their
    // text stays and is still passed on in glassInputs.
    const bool single = m_combo[4]->currentText() == QStringLiteral("单层玻璃");
    m_combo[7]->setEnabled(!single);
    m_combo[8]->setEnabled(!single);
}

WindInputs WinForm::windInputs() const
{
    // The controls are read as raw text; checking is left to RefusedInputs and the calculations.
    WindInputs in;
    in.city = m_combo[2]->currentText();
    in.pressure = m_text[1]->text();
    in.shape = m_text[2]->text();
    in.height = m_text[3]->text();
    in.groundClass = m_combo[3]->currentText();
    in.minimum1 = m_option[1]->isChecked();
    in.minimum075 = m_option[2]->isChecked();
    return in;
}

GlassInputs WinForm::glassInputs() const
{
    GlassInputs in;
    in.glassClass = m_combo[4]->currentText();
    in.width = m_text[4]->text();
    in.height = m_text[5]->text();
    in.outerKind = m_combo[5]->currentText();
    in.outerThick = m_combo[6]->currentText();
    in.innerKind = m_combo[7]->currentText();
    in.innerThick = m_combo[8]->currentText();
    return in;
}

void WinForm::calculate()
{
    // Inputs are saved before they are checked, so even refused inputs come back on the next load.
    saveInputs();
    m_result->clear();
    // The result of an earlier run no longer stands for these inputs.
    m_next->setEnabled(false);
    // A non-empty refusal names what is wrong. The run then stops with the result cleared and 下一步
    // off.
    const QString refusal = RefusedInputs(windInputs(), glassInputs());
    if (!refusal.isEmpty()) {
        fx::ui().messageBox(refusal, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        return;
    }
    // The wind load and the glass report change: a member check made with
    // the earlier ones no longer stands for the document.
    if (MainForm *m = mainForm())
        if (auto *gj = qobject_cast<GjForm *>(m->child(QStringLiteral("gjForm"))))
            gj->resultsOutdated();
    // box holds the shown report: the wind text from WindLoad, then the glass lines GlassCheck
    // appends to it.
    QString box;
    trapErrors([&] {
        deleteIfExists(scratchPath(QStringLiteral("wind.txt")));
        box = WindLoad(windInputs(), scratchPath(QStringLiteral("wind.txt")));
        showLines(m_result, box);
        deleteIfExists(scratchPath(QStringLiteral("glass.txt")));
        try {
            // The glass check is given pub().Wk as its wind load and writes its report to
            // glass.txt, which was deleted first.
            GlassCheck(glassInputs(), pub().Wk, scratchPath(QStringLiteral("glass.txt")), box);
        } catch (...) {
            showLines(m_result, box); // the lines appended before the error stay
            throw;
        }
        showLines(m_result, box);
        // This is reached only when both steps finished without throwing, so any error leaves 下一步
        // off.
        m_next->setEnabled(true);
    });
}

void WinForm::nextStep()
{
    // The glass class is handed on through pub() before the member check form opens. The database
    // is closed and this form unloaded only after that form is shown.
    pub().IsInsulatingGlass = m_combo[4]->currentText() == QStringLiteral("中空玻璃");
    if (MainForm *m = mainForm())
        m->showGjForm();
    m_db.CloseStrengthDb();
    MainForm::unloadForm(this);
}

void WinForm::quit()
{
    // Closing the database before unloading, as nextStep does, leaves it closed whichever of the
    // two buttons ends the form.
    m_db.CloseStrengthDb();
    MainForm::unloadForm(this);
}

} // namespace sashmill
