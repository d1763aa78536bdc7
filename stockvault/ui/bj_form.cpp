#include "bj_form.h"
#include "common/paths.h"

#include "common/ini.h"
#include "common/vb.h"
#include "platform/excel/application.h"
#include "platform/excel/show_workbook.h"
#include "platform/excel/workbook.h"
#include "platform/preview/preview.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/own_hand_over.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"
#include "platform/ui/text_box.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace stockvault {

namespace {

// Positions are given in twips, 15 to a pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

const char *const kSection = "cs1";

QString programFolder()
{
    return mainForm() ? mainForm()->programFolder() : QDir::currentPath();
}

// A hand-over without windows has no area to price by: said before anything
// is asked, with where the tables' content came from.
QString emptyHandOverText(const QString &command, const QString &origin)
{
    const QString file = shared().XdtFileName;
    const QString source = origin.isEmpty()   ? QStringLiteral("没有记录(本程序没有打开报价数据文件,也没有报价数据导出的记录)")
                           : origin == file ? QStringLiteral("文件“%1”").arg(fx::shownPath(file))
                                            : origin;
    return QStringLiteral("“%1”没有进行:报价数据中没有门窗(“门窗数据”中没有记录),没有可以计算的报价。\n"
                          "报价数据来源:%2\n"
                          "请先用控制面板的“报价数据导出”导出报价数据,或用“打开文件”打开报价数据文件。")
        .arg(command, source);
}

} // namespace

BjShowForm::BjShowForm()
{
    setObjectName(QStringLiteral("bjShowForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("报价结果显示"));
    // Picture1 fills the window at every size, so the maximised preview uses
    // the whole screen; the window opens at the picture box's designed size.
    m_picture = new QWidget(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    resize(twips(0, 0, 15255, 10935).size());
    registerForm(this);
    addHelpKey(this);
}

BjShowForm::~BjShowForm() = default;

void BjShowForm::setPreview(std::unique_ptr<fx::preview::Preview> preview)
{
    m_print = std::move(preview);
    m_print->setContainer(m_picture);
}

BjForm::BjForm(const QString &iniFile, QWidget *parent) : QDialog(parent), m_ini(iniFile)
{
    setObjectName(QStringLiteral("bjForm"));
    setWindowTitle(QStringLiteral("报价计算及输出"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(twips(0, 0, 7815, 4410).size());
    registerForm(this);
    addHelpKey(this);

    auto frame = [&](const char *name, const char *caption, QRect r) {
        auto *g = new QGroupBox(QString::fromUtf8(caption), this);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(r);
        return g;
    };
    auto label = [](QWidget *in, const char *caption, QRect r) {
        auto *l = new QLabel(QString::fromUtf8(caption), in);
        l->setGeometry(r);
        return l;
    };
    auto text = [&](int i, QWidget *in, QRect r) {
        m_text[i] = new QLineEdit(in);
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i));
        m_text[i]->setGeometry(r);
    };
    auto option = [&](int i, QWidget *in, const char *caption, QRect r) {
        m_option[i] = new QRadioButton(QString::fromUtf8(caption), in);
        m_option[i]->setObjectName(QStringLiteral("Option%1").arg(i));
        m_option[i]->setGeometry(r);
    };
    auto check = [&](int i, QWidget *in, const char *caption, QRect r) {
        m_check[i] = new QCheckBox(QString::fromUtf8(caption), in);
        m_check[i]->setObjectName(QStringLiteral("Check%1").arg(i));
        m_check[i]->setGeometry(r);
    };

    QGroupBox *f1 = frame("Frame1", "计算选项", twips(240, 240, 2055, 1575));
    option(1, f1, "按整体计算", twips(240, 360, 1575, 270));
    option(2, f1, "按门窗系列计算", twips(240, 720, 1695, 270));
    option(3, f1, "按门窗编号计算", twips(240, 1080, 1695, 270));
    QGroupBox *f2 = frame("Frame2", "材料损耗", twips(2520, 240, 2535, 1575));
    label(f2, "主材损耗", twips(240, 412, 720, 180));
    text(1, f2, twips(1080, 360, 1215, 285));
    label(f2, "附件损耗", twips(240, 772, 720, 180));
    text(2, f2, twips(1080, 720, 1215, 285));
    label(f2, "玻璃损耗", twips(240, 1132, 720, 180));
    text(3, f2, twips(1080, 1080, 1215, 285));
    // The losses are factors: an empty box shows an example, and each says
    // what its number means when the pointer rests on it.
    for (int i = 1; i <= 3; ++i) {
        m_text[i]->setPlaceholderText(QStringLiteral("1.05即5%"));
        m_text[i]->setToolTip(lossBoxHint());
    }
    QGroupBox *f3 = frame("Frame3", "标题选项", twips(240, 2040, 4815, 1575));
    label(f3, "项目名称", twips(240, 412, 720, 180));
    text(4, f3, twips(1080, 360, 3495, 285));
    label(f3, "表格标题", twips(240, 772, 720, 180));
    text(5, f3, twips(1080, 720, 3495, 285));
    check(1, f3, "包含窗号或系列", twips(1080, 1080, 1815, 255));
    QGroupBox *f4 = frame("Frame4", "面积选项", twips(5280, 240, 2295, 1575));
    option(4, f4, "按框外围面积计算", twips(240, 480, 1935, 255));
    option(5, f4, "按洞口外围面积计算", twips(240, 960, 1935, 255));
    QGroupBox *f5 = frame("Frame5", "会签栏", twips(5280, 2040, 2295, 1575));
    for (int i = 2; i <= 4; ++i) {
        const int top = 360 * (i - 1);
        check(i, f5, "", twips(240, top, 255, 255));
        text(i + 4, f5, twips(600, top, 1455, 270));
        connect(m_check[i], &QCheckBox::toggled, this, [this] { applySignRule(); });
    }
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProBar"));
    m_bar->setGeometry(twips(240, 3840, 3735, 375));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    static const char *const captions[] = {nullptr, "计算报价", "输出Excel", "关闭"};
    static const QRect places[] = {{}, twips(4200, 3840, 1095, 375), twips(5400, 3840, 1215, 375),
                                   twips(6720, 3840, 735, 375)};
    for (int i = 1; i <= 3; ++i) {
        m_command[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        m_command[i]->setObjectName(QStringLiteral("Command%1").arg(i));
        m_command[i]->setGeometry(places[i]);
        m_command[i]->setAutoDefault(false);
    }
    connect(m_command[1], &QPushButton::clicked, this, &BjForm::computeClick);
    connect(m_command[2], &QPushButton::clicked, this, &BjForm::exportClick);
    connect(m_command[3], &QPushButton::clicked, this, &BjForm::closeClick);

    // Tab order of the controls as the dialog lists them.
    QWidget *order[] = {m_option[1], m_option[2], m_option[3], m_text[1], m_text[2], m_text[3], m_check[1],
                        m_text[4], m_text[5], m_command[1], m_command[2], m_command[3], m_option[4],
                        m_option[5], m_check[2], m_check[3], m_check[4], m_text[6], m_text[7], m_text[8]};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_option[1]->setChecked(true);
    m_check[1]->setChecked(true);
    restoreOptions();
    m_bar->hide();
}

void BjForm::restoreOptions()
{
    for (int i = 1; i <= 8; ++i)
        fx::setBoxText(m_text[i], fx::ReadIni(m_ini, QString::fromLatin1(kSection), QStringLiteral("tx%1").arg(i)));
    for (int i = 1; i <= 3; ++i)
        m_storedLoss[i] = m_text[i]->text();
    // Option buttons in key order: "True" selects (clearing the others of its
    // frame), "False" clears only that button; a missing or unreadable value
    // leaves the button as it is.
    for (int i = 1; i <= 5; ++i) {
        const QString v = fx::ReadIni(m_ini, QString::fromLatin1(kSection), QStringLiteral("op%1").arg(i));
        if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            m_option[i]->setChecked(true);
        } else if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            m_option[i]->setAutoExclusive(false);
            m_option[i]->setChecked(false);
            m_option[i]->setAutoExclusive(true);
        }
    }
    for (int i = 1; i <= 4; ++i) {
        bool ok = false;
        const int v = fx::ReadIni(m_ini, QString::fromLatin1(kSection), QStringLiteral("ch%1").arg(i)).toInt(&ok);
        if (!ok || v < 0 || v > 2)
            continue;
        m_check[i]->setTristate(v == 2);
        m_check[i]->setCheckState(v == 0 ? Qt::Unchecked : v == 1 ? Qt::Checked : Qt::PartiallyChecked);
    }
    applySignRule();
}

void BjForm::applySignRule()
{
    for (int i = 2; i <= 4; ++i)
        m_text[i + 4]->setEnabled(m_check[i]->checkState() == Qt::Checked);
}

QuoteOptions BjForm::options() const
{
    QuoteOptions o;
    for (int i = 1; i <= 8; ++i)
        o.text[i] = m_text[i]->text();
    for (int i = 1; i <= 5; ++i)
        o.option[i] = m_option[i]->isChecked();
    for (int i = 1; i <= 4; ++i) {
        const Qt::CheckState s = m_check[i]->checkState();
        o.check[i] = s == Qt::Unchecked ? 0 : s == Qt::Checked ? 1 : 2;
    }
    return o;
}

void BjForm::saveOptions() const
{
    QuoteOptions o = options();
    // A loss factor the program doubts (0.05 typed for 5 %) that the user has
    // not said 是 to is not kept: the next opening, perhaps on another job,
    // would start from it.
    for (int i = 1; i <= 3; ++i)
        if (lossDoubtful(o.text[i]) && o.text[i].trimmed() != m_confirmedLoss[i].trimmed())
            o.text[i] = m_storedLoss[i];
    const QString section = QString::fromLatin1(kSection);
    for (int i = 1; i <= 8; ++i)
        fx::WriteIni(m_ini, section, QStringLiteral("tx%1").arg(i), o.text[i]);
    for (int i = 1; i <= 5; ++i)
        fx::WriteIni(m_ini, section, QStringLiteral("op%1").arg(i),
                     o.option[i] ? QStringLiteral("True") : QStringLiteral("False"));
    for (int i = 1; i <= 4; ++i)
        fx::WriteIni(m_ini, section, QStringLiteral("ch%1").arg(i), QString::number(o.check[i]));
}

void BjForm::done(int result)
{
    // The options are kept for the next time; a failed write is told and the
    // dialog closes all the same.
    fx::guardHandler([this] { saveOptions(); });
    QDialog::done(result);
}

void BjForm::closeClick()
{
    saveOptions();
    reject();
}

void BjForm::setBusy(bool busy, int maximum)
{
    if (busy) {
        m_bar->setMaximum(maximum);
        m_bar->setGeometry(m_bar->x(), m_bar->y(), 7335 / 15, m_bar->height());
        m_bar->setMinimum(0);
        m_bar->setValue(0);
        m_bar->show();
    } else {
        m_bar->hide();
        m_bar->setGeometry(twips(240, 3840, 3735, 375));
    }
    for (int i = 1; i <= 3; ++i)
        m_command[i]->setVisible(!busy);
}

void BjForm::stepProgress()
{
    m_bar->setValue(qMin(m_bar->value() + 1, m_bar->maximum()));
    m_bar->repaint();
}

std::optional<CategoryPrices> BjForm::checkAndAsk(const QString &command, bool forExport)
{
    // What there is to price, and where it came from, read where the
    // tables are checked to hold this program's job.
    AreaCheck areas;
    QString origin, keys;
    if (!ownHandOver(command, [&](fx::db::Connection &c) {
            areas = areaCheck(c, options(), forExport);
            keys = groupKeyRefusal(c, options(), forExport);
            origin = handOverOriginText(c);
        }))
        return std::nullopt;
    if (areas.windows == 0) {
        warnMessage(emptyHandOverText(command, origin));
        return std::nullopt;
    }
    // A window without the series (window number) the quotations are grouped
    // by is named before anything is asked.
    if (!keys.isEmpty()) {
        warnMessage(QStringLiteral("“%1”没有进行:").arg(command) + keys);
        return std::nullopt;
    }
    if (!areas.refusal.isEmpty()) {
        warnMessage(QStringLiteral("“%1”没有进行:").arg(command) + areas.refusal);
        return std::nullopt;
    }
    if (const QString refusal = lossRefusal(options()); !refusal.isEmpty()) {
        warnMessage(refusal);
        return std::nullopt;
    }
    // A factor below 1 or above 2 is most likely a rate (0.05 or 5 for
    // 5 %): priced only once the user says it is meant. Enter says 否.
    const QuoteOptions asked = options();
    if (const QString doubt = lossDoubt(asked); !doubt.isEmpty()) {
        if (!askYesNo(doubt, fx::MsgDefault::Second))
            return std::nullopt;
        for (int i = 1; i <= 3; ++i)
            m_confirmedLoss[i] = asked.text[i];
    }
    // Windows without an area would have their materials priced over the
    // other windows' area: only when the user says so. Enter says 否.
    if (!areas.doubt.isEmpty() && !askYesNo(areas.doubt, fx::MsgDefault::Second))
        return std::nullopt;
    // Each read of the tables checks that they hold this program's job, after
    // the question before it: nobody is asked about another job's records.
    QList<MissingPrice> missing;
    QString duplicates, figures;
    if (!ownHandOver(command, [&](fx::db::Connection &c) {
            missing = missingPrices(c);
            duplicates = priceDuplicates(c);
            figures = priceFigureDoubt(c);
        }))
        return std::nullopt;
    if (!missing.isEmpty() && (missing.first().result == 1 || !forExport)) {
        warnMessage(dataCheckMessage(missing.first().result, missing.first().first));
        return std::nullopt;
    }
    // The export asks about every kind without price (hardware and glass),
    // each with its first record. 是 is this question's default, as the
    // export has always asked it.
    if (!missing.isEmpty()) {
        QStringList lines;
        for (const MissingPrice &m : missing)
            lines << dataCheckMessage(m.result, m.first);
        const bool named = missing.size() > 1 || !missing.first().first.isEmpty();
        if (!askYesNo(lines.join(QLatin1Char('\n')) + (named ? QStringLiteral("\n") : QString()) + QStringLiteral("是否继续?"),
                      fx::MsgDefault::First))
            return std::nullopt;
    }
    // An item with several price records is priced by the first one added:
    // only when the user says so. Enter says 否.
    if (!duplicates.isEmpty() && !askYesNo(duplicates, fx::MsgDefault::Second))
        return std::nullopt;
    // A weight, price or discount factor a shop can hardly mean (0, below 0,
    // a discount above 1) is shown before anything is priced with it. Enter
    // says 否.
    if (!figures.isEmpty() && !askYesNo(figures, fx::MsgDefault::Second))
        return std::nullopt;
    CategoryPrices categories;
    if (!ownHandOver(command, [&](fx::db::Connection &c) { categories = priceCategories(c); }))
        return std::nullopt;
    // An answer that is no figure ("36abc") is refused and the box asked
    // again. A price of 0 (the box's "0" taken by Enter, an empty box) or
    // below prints the category at nothing (or less): asked, Enter saying
    // 否, which asks the price again.
    return askCategoryPrices(
        categories,
        [](const QString &prompt) -> std::optional<QString> {
            const fx::InputResult r = fx::ui().inputBox(prompt, QStringLiteral("系统提示"), QStringLiteral("0"));
            if (r.cancelled)
                return std::nullopt;
            return r.text;
        },
        [](const QString &doubt) { return askYesNo(doubt, fx::MsgDefault::Second); },
        [](const QString &refusal) { warnMessage(refusal); });
}

bool BjForm::ownHandOver(const QString &command, const std::function<void(fx::db::Connection &)> &work)
{
    if (!mainForm()) { // the dialog on its own (no workspace holding a job)
        if (work)
            work(conn());
        return true;
    }
    const HandOverRun run = onOwnHandOver(command, HandOverUse::Read, work);
    if (run == HandOverRun::ReloadWanted) {
        m_reloadWanted = true; // the main window reloads once the dialog is closed
        reject();
    }
    return run == HandOverRun::Done;
}

void BjForm::computeClick()
{
    try {
        const QString command = QStringLiteral("计算报价");
        const std::optional<CategoryPrices> prices = checkAndAsk(command, false);
        if (!prices)
            return;
        const QuoteOptions o = options();
        auto preview = std::make_unique<fx::preview::Preview>();
        // After the prices were asked: the check and the reading of the
        // tables for the quotation are one transaction, which also reads
        // whose data they are for the preview's caption.
        QString origin;
        if (!ownHandOver(command, [&](fx::db::Connection &c) {
                computeQuotation(c, o, *prices, preview->document(),
                                 {[this](int maximum) { setBusy(true, maximum); }, [this] { stepProgress(); }});
                origin = handOverOriginText(c);
            })) {
            setBusy(false, 0);
            return;
        }
        // Save As PDF offers the quotation's title in the suite's output
        // folder, as the plan programs do; without that setting beside the
        // quotation data file, else in the program's folder.
        const QString dataFile = shared().XdtFileName;
        QString saveFolder = fx::outputFolder(programFolder());
        if (saveFolder.isEmpty())
            saveFolder = dataFile.isEmpty() ? programFolder() : QFileInfo(dataFile).absolutePath();
        preview->document().setSaveSuggestion(saveFolder, o.projectName().trimmed() + o.tableTitle().trimmed());
        hide();
        // A preview window left open from an earlier quotation shows the new pages.
        auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
        if (!show)
            show = new BjShowForm;
        show->setPreview(std::move(preview));
        show->setWindowTitle(origin.isEmpty() ? QStringLiteral("报价结果显示") : QStringLiteral("报价结果显示-") + origin);
        show->setWindowState(show->windowState() | Qt::WindowMaximized);
        fx::ui().showWindow(show);
        show->MyPrint()->show();
        accept();
    } catch (const fx::VbError &e) {
        errorMessage(e);
        setBusy(false, 0);
        show();
    }
}

void BjForm::exportClick()
{
    try {
        const QString command = QStringLiteral("输出Excel");
        const std::optional<CategoryPrices> prices = checkAndAsk(command, true);
        if (!prices)
            return;
        const QuoteOptions o = options();
        fx::excel::Application app;
        fx::excel::Workbook *book = nullptr;
        // After the questions ("…是否继续?", the prices): the check and the
        // reading of the tables for the workbook are one transaction.
        if (!ownHandOver(command, [&](fx::db::Connection &c) {
                const int estimate = rowEstimate(c, o);
                book = app.workbooks()->add();
                setBusy(true, estimate);
                exportQuotation(c, o, *prices, *book, [this] { stepProgress(); });
            })) {
            setBusy(false, 0);
            return;
        }
        // The export is done: the bar says so however the estimate counted.
        m_bar->setValue(m_bar->maximum());
        m_bar->repaint();
        const QString folder = programFolder();
        // The shell's window comes up after the message that names the file.
        fx::ProgramStartsAfterQuestions shellAfterMessage;
        const fx::excel::HandedOver handedOver =
            fx::excel::saveAndShowWorkbook(book, QDir(folder).filePath(QStringLiteral("temp")), folder);
        infoMessage((QStringList{QStringLiteral("报价数据输出完成!\n文件:") + fx::shownPath(handedOver.path)} + handedOver.notes)
                        .join(QLatin1Char('\n')));
        accept();
    } catch (const fx::VbError &e) {
        errorMessage(e);
        setBusy(false, 0);
    }
}

} // namespace stockvault
