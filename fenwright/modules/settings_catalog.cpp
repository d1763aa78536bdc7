/*
 * Builds the catalogue once, on the first call of settingsCatalogue, from add and addSeries calls
 * grouped section by section; lookups walk that list linearly, comparing section and key without
 * regard to case. Each entry pairs an ini key with the form of its value, the caption of the
 * control that edits it, the frame holding that control, and either a settings editor page or the
 * form that remembers the key. The editor's sections and pages come from the two short lists at
 * the end.
 */
#include "settings_catalog.h"

#include "common/paths.h"

#include <QStringList>

namespace fenwright {

namespace {

// Serve both as the page of the Option entries and as editorPages' result, so the two always
// match; the texts are used as they stand.
const QString kWork = QStringLiteral("工作选项");
const QString kOptimise = QStringLiteral("优化设置");
const QString kClassify = QStringLiteral("分类统计选顶");
const QString kOther = QStringLiteral("其它选项");

// Brace-initialises SettingKey in its member order: section, key, form, caption, frame, page.
void add(QList<SettingKey> &out, const QString &section, const QString &key, ValueForm form, const QString &caption,
         const QString &frame, const QString &page)
{
    out.append({section, key, form, caption, frame, page});
}

// key1..keyN of one form with captions in order.
void addSeries(QList<SettingKey> &out, const QString &section, const QString &stem, int first, ValueForm form,
               const QStringList &captions, const QString &frame, const QString &page)
{
    // Example: stem "lcHz", first 1 and three captions give lcHz1, lcHz2 and lcHz3, captioned in
    // that order; first only shifts the numbers, and the captions decide how many keys there are.
    for (int i = 0; i < captions.size(); ++i)
        add(out, section, stem + QString::number(first + i), form, captions.at(i), frame, page);
}

QList<SettingKey> buildCatalogue()
{
    QList<SettingKey> c;
    const auto CB = ValueForm::CheckBox;
    const auto OB = ValueForm::OptionButton;
    const auto TX = ValueForm::Text;

    // Section "Option": working folders and summary grouping.
    const QString paths = QStringLiteral("工作路径");
    // Entries are appended in file order, which settingsCatalogue and sectionKeys keep; the four
    // folder texts are added one by one and share the frame caption in paths.
    add(c, "Option", "Text1", TX, QStringLiteral("下料模板数据库"), paths, kWork);
    add(c, "Option", "Text2", TX, QStringLiteral("报价数据库"), paths, kWork);
    add(c, "Option", "Text3", TX, QStringLiteral("Bladeon安装路径"), paths, kWork);
    add(c, "Option", "Text4", TX, QStringLiteral("工作文件路径"), paths, kWork);
    addSeries(c, "Option", "lcHz", 1, CB, {QStringLiteral("铝材名称"), QStringLiteral("铝材代号"), QStringLiteral("切角角度")},
              QStringLiteral("铝材汇总条件"), kWork);
    addSeries(c, "Option", "pjHz", 1, CB,
              {QStringLiteral("配件名称"), QStringLiteral("配件代号"), QStringLiteral("配件单位"), QStringLiteral("技术要求")},
              QStringLiteral("配件汇总条件"), kWork);

    // Section "Option1": bar optimisation.
    const QString bars = QStringLiteral("铝材优化");
    // lcYh2 (排序汇总) is the switch the bar optimiser reads as its sort-and-merge choice.
    addSeries(c, "Option1", "lcYh", 1, CB,
              {QStringLiteral("自动优化"), QStringLiteral("排序汇总"), QStringLiteral("写字板输出"), QStringLiteral("Word输出"),
               QStringLiteral("导出数据至Bladeon"), QStringLiteral("运行Bladeon优化")},
              bars, kOptimise);
    // lcjf is the value the bar optimiser's group mode reads with readNumberSetting as the kerf it
    // hands on.
    add(c, "Option1", "lccd", TX, QStringLiteral("默认料长(mm)"), bars, kOptimise);
    add(c, "Option1", "lcjf", TX, QStringLiteral("默认锯缝(mm)"), bars, kOptimise);
    add(c, "Option1", "lcyl", TX, QStringLiteral("余料显示(mm)"), bars, kOptimise);
    add(c, "Option1", "lclt", TX, QStringLiteral("默认料头(mm)"), bars, kOptimise);

    // Section "Option2": sheet optimisation.
    const QString sheets = QStringLiteral("板材优化");
    // The sheet optimiser reads blYh2 (排序汇总) as sort-and-merge and, only when that is on, turns
    // pieces when blYh5 (板材分方向) reads false.
    addSeries(c, "Option2", "blYh", 1, CB,
              {QStringLiteral("自动优化"), QStringLiteral("排序汇总"), QStringLiteral("写字板输出"), QStringLiteral("Word输出"),
               QStringLiteral("板材分方向"), QStringLiteral("导出数据至Bladeon"), QStringLiteral("运行Bladeon优化")},
              sheets, kOptimise);
    // blmc holds the material name the sheet dialog offers; the sheet optimiser may write the
    // names beside a list here for the run and then restores the earlier value.
    add(c, "Option2", "blmc", TX, QStringLiteral("板材名称"), sheets, kOptimise);
    add(c, "Option2", "blys", TX, QStringLiteral("板材颜色"), sheets, kOptimise);
    add(c, "Option2", "blhd", TX, QStringLiteral("厚度(mm)"), sheets, kOptimise);
    add(c, "Option2", "blh", TX, QStringLiteral("原料长"), sheets, kOptimise);
    add(c, "Option2", "blw", TX, QStringLiteral("原料宽"), sheets, kOptimise);

    // Section "Option3": per-window statistics and quantity entry.
    const QString chlc = QStringLiteral("窗号主材");
    // Each of the three per-window frames holds one case-sensitivity check box followed by its
    // option buttons: two options for profiles and fittings, three for glass.
    add(c, "Option3", "chlc1", CB, QStringLiteral("区分大小写"), chlc, kClassify);
    add(c, "Option3", "chlc2", OB, QStringLiteral("按主材名称统计"), chlc, kClassify);
    add(c, "Option3", "chlc3", OB, QStringLiteral("按主材代号统计"), chlc, kClassify);
    const QString chpj = QStringLiteral("窗号配件");
    add(c, "Option3", "chpj1", CB, QStringLiteral("区分大小写"), chpj, kClassify);
    add(c, "Option3", "chpj2", OB, QStringLiteral("按配件名称统计"), chpj, kClassify);
    add(c, "Option3", "chpj3", OB, QStringLiteral("按配件规格统计"), chpj, kClassify);
    const QString chbl = QStringLiteral("窗号玻璃");
    add(c, "Option3", "chbl1", CB, QStringLiteral("区分大小写"), chbl, kClassify);
    add(c, "Option3", "chbl2", OB, QStringLiteral("按玻璃种类统计"), chbl, kClassify);
    add(c, "Option3", "chbl3", OB, QStringLiteral("按规格宽"), chbl, kClassify);
    add(c, "Option3", "chbl4", OB, QStringLiteral("按规格高"), chbl, kClassify);
    addSeries(c, "Option3", "chdy", 1, CB,
              {QStringLiteral("显示门窗系列"), QStringLiteral("显示窗号"), QStringLiteral("显示颜色"), QStringLiteral("显示规格尺寸"),
               QStringLiteral("显示数量"), QStringLiteral("显示图纸编号")},
              QStringLiteral("窗号大样"), kClassify);
    // Each switch is captioned by the page cell it writes: slsr2 S2, the
    // opening area; slsr3 T2, the frame area.
    addSeries(c, "Option3", "slsr", 1, CB, {QStringLiteral("门窗数量"), QStringLiteral("洞口面积"), QStringLiteral("铝框面积")},
              QStringLiteral("数量输入"), kClassify);

    // Section "Option4": window schedule columns, quotation export, format check.
    addSeries(c, "Option4", "mcb", 1, CB,
              {QStringLiteral("规格尺寸"), QStringLiteral("数量"), QStringLiteral("洞口面积"), QStringLiteral("铝框面积"),
               QStringLiteral("颜色"), QStringLiteral("门窗系列"), QStringLiteral("门窗立面"), QStringLiteral("图号"),
               QStringLiteral("技术要求")},
              QStringLiteral("门窗表显示项"), kOther);
    // sl1 to sl3 are the quotation export switches; one key is made per caption.
    addSeries(c, "Option4", "sl", 1, CB,
              {QStringLiteral("导出主材数据"), QStringLiteral("导出玻璃数据"), QStringLiteral("导出配件数据")},
              QStringLiteral("报价数据导出"), kOther);
    // The format check runs from gs1 to gs11, one key for each caption in the order listed.
    addSeries(c, "Option4", "gs", 1, CB,
              {QStringLiteral("窗号"), QStringLiteral("门窗系列"), QStringLiteral("数量"), QStringLiteral("颜色"),
               QStringLiteral("规格尺寸"), QStringLiteral("数值有效性"), QStringLiteral("数量与总数关联"),
               QStringLiteral("面积数据合法性"), QStringLiteral("玻璃栏数据"), QStringLiteral("主材栏数据"),
               QStringLiteral("配件栏数据")},
              QStringLiteral("格式检查"), kOther);

    // Remembered dialog choices.
    addSeries(c, "cs1", "Check", 1, CB,
              {QStringLiteral("主材统计"), QStringLiteral("玻璃统计"), QStringLiteral("配件统计"), QStringLiteral("创建门窗表"),
               QStringLiteral("门窗数量输入"), QStringLiteral("报价数据导出"), QStringLiteral("格式化下料单"),
               QStringLiteral("窗号主材统计"), QStringLiteral("窗号玻璃统计"), QStringLiteral("窗号配件统计"),
               QStringLiteral("窗号大样"), QStringLiteral("表格格式检查"), QStringLiteral("预览错误报告"),
               QStringLiteral("主材线重检索")},
              QString(), QStringLiteral("MainForm"));
    // Unlike the other remembered groups, the cs2 options carry a frame caption; their page is the
    // form name MainForm rather than an editor page.
    addSeries(c, "cs2", "Option", 1, OB,
              {QStringLiteral("所有打开文件"), QStringLiteral("当前活动文件"), QStringLiteral("当前活动工作表"),
               QStringLiteral("当前下料单")},
              QStringLiteral("统计范围"), QStringLiteral("MainForm"));
    addSeries(c, "cs3", "Check", 1, CB,
              {QStringLiteral("主材数据"), QStringLiteral("玻璃数据"), QStringLiteral("配件数据"), QStringLiteral("自动关联"),
               QStringLiteral("显示日志文件")},
              QString(), QStringLiteral("NumForm"));
    // cs3 holds both a Check series and an Option series; they stay apart through their stems.
    addSeries(c, "cs3", "Option", 1, OB,
              {QStringLiteral("所有打开文件"), QStringLiteral("当前活动文件"), QStringLiteral("当前工用表"),
               QStringLiteral("当前下料单")},
              QString(), QStringLiteral("NumForm"));
    addSeries(c, "cs6", "Check", 1, CB, {QStringLiteral("忽略空值"), QStringLiteral("忽略樘数为零的料单")}, QString(),
              QStringLiteral("chRange"));
    // cs6 uses the stem "op" for its options, giving op1 to op3 beside Check1 and Check2.
    addSeries(c, "cs6", "op", 1, OB,
              {QStringLiteral("所有打开文件"), QStringLiteral("当前活动文件"), QStringLiteral("当前活动工作表")}, QString(),
              QStringLiteral("chRange"));
    return c;
}

} // namespace

const QList<SettingKey> &settingsCatalogue()
{
    // A function-local static is built once, with initialisation guarded by the language, and
    // lives for the rest of the program, so references and pointers into it stay valid.
    static const QList<SettingKey> c = buildCatalogue();
    return c;
}

QList<SettingKey> sectionKeys(const QString &section)
{
    QList<SettingKey> out;
    // "option1" matches "Option1"; a section not in the catalogue gives an empty list.
    for (const SettingKey &k : settingsCatalogue())
        if (k.section.compare(section, Qt::CaseInsensitive) == 0)
            out.append(k);
    return out;
}

const SettingKey *findSetting(const QString &section, const QString &key)
{
    // The first match is returned as a pointer into the static list; a section and key pair not in
    // it gives nullptr.
    for (const SettingKey &k : settingsCatalogue())
        if (k.section.compare(section, Qt::CaseInsensitive) == 0 && k.key.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString settingsPath(const QString &installFolder)
{
    return fx::joinPath(installFolder, QStringLiteral("\\sysInfo.ini"));
}

QStringList editorSections()
{
    // Only the five Option sections; the cs sections of remembered dialog choices are not edited
    // here.
    return {QStringLiteral("Option"), QStringLiteral("Option1"), QStringLiteral("Option2"), QStringLiteral("Option3"),
            QStringLiteral("Option4")};
}

QStringList editorPages() { return {kWork, kOptimise, kClassify, kOther}; }

} // namespace fenwright
