// The cell-region collector "窗号单元格": the user marks areas on one
// cutting-list page; a collect copies the values of the same cells of every
// page of the scope into "窗号单元格统计.xls", one block of rows per page
// beside its series and window number, and marks the copied cells red.
#include "collector.h"

#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/modules/control_panel_run.h"
#include "fenwright/modules/prepare_save.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace fenwright::collector {

using namespace fx::excel;

namespace {

// Settings section for this dialog: load reads the two boxes and three options from it, and each
// completed collect writes them back.
const QString kSection = QStringLiteral("cs6");
const QString kTitle = QStringLiteral("系统提示");
const QString kOutputSheet = QStringLiteral("统计表_单元格");
const QString kOutputName = QStringLiteral("窗号单元格统计");

// Sets the widget's object name and hands back the same pointer, so a widget can be created, named
// and stored in one expression.
template <class T>
T *named(T *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// The dialog steps aside while the user picks cells in the workbook and is the
// modal dialog again afterwards; it stays shown to the window system so that
// its modal show is not ended.
class StepAside {
public:
    // An opacity of 0 hides the dialog from view while it stays shown, and the destructor restores
    // it on every way out of the enclosing block, including the early return after a failed pick.
    explicit StepAside(QWidget *w) : m_w(w) { m_w->setWindowOpacity(0.0); }
    ~StepAside() { m_w->setWindowOpacity(1.0); }

private:
    QWidget *m_w;
};

} // namespace

// Builds the area list on the left, with the scope options, the two checks and the three buttons
// on the right; pick and collect run through fx::guardHandler, while Close only unloads the form.
chRange::chRange() : FormBase(QStringLiteral("chRange"))
{
    setWindowTitle(QStringLiteral("窗号单元格"));
    auto *layout = new QHBoxLayout(this);

    Frame1 = named(new QGroupBox(QStringLiteral("区域选项"), this), QStringLiteral("Frame1"));
    auto *listLayout = new QVBoxLayout(Frame1);
    List1 = named(new QListWidget(Frame1), QStringLiteral("List1"));
    listLayout->addWidget(List1);
    layout->addWidget(Frame1);

    auto *right = new QVBoxLayout;
    Frame2 = named(new QGroupBox(QStringLiteral("统计范围"), this), QStringLiteral("Frame2"));
    auto *scope = new QVBoxLayout(Frame2);
    Option1 = named(new QRadioButton(QStringLiteral("所有打开文件"), Frame2), QStringLiteral("Option1"));
    Option2 = named(new QRadioButton(QStringLiteral("当前活动文件"), Frame2), QStringLiteral("Option2"));
    Option3 = named(new QRadioButton(QStringLiteral("当前活动工作表"), Frame2), QStringLiteral("Option3"));
    Check1 = named(new QCheckBox(QStringLiteral("忽略空值"), Frame2), QStringLiteral("Check1"));
    Check2 = named(new QCheckBox(QStringLiteral("忽略樘数为零的料单"), Frame2), QStringLiteral("Check2"));
    for (QWidget *w : {static_cast<QWidget *>(Option1), static_cast<QWidget *>(Option2), static_cast<QWidget *>(Option3),
                       static_cast<QWidget *>(Check1), static_cast<QWidget *>(Check2)})
        scope->addWidget(w);
    right->addWidget(Frame2);

    auto button = [&](const QString &name, const QString &caption) {
        auto *b = named(new QPushButton(caption, this), name);
        // Keeps a button from becoming the dialog's default when it takes focus.
        b->setAutoDefault(false);
        right->addWidget(b);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("选 择"));
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("确 定"));
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("关 闭"));
    layout->addLayout(right);

    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { pick(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { collect(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { unloadForm(); });
}

// Each load forgets the areas of an earlier pick, so Collect refuses until a new pick is made.
void chRange::load()
{
    const QString pt = state().pt;
    List1->clear();
    areaRows.clear();
    areaColumns.clear();
    setBoxState(Check1, readBoxSetting(pt, kSection, QStringLiteral("Check1")));
    setBoxState(Check2, readBoxSetting(pt, kSection, QStringLiteral("Check2")));
    setOptionState(Option1, readTruthSetting(pt, kSection, QStringLiteral("Op1")));
    setOptionState(Option2, readTruthSetting(pt, kSection, QStringLiteral("Op2")));
    setOptionState(Option3, readTruthSetting(pt, kSection, QStringLiteral("Op3")));
}

void chRange::pick()
{
    QVariant picked;
    {
        StepAside aside(this);
        try {
            picked = pages::storedApplication().inputBox(
                QStringLiteral("请选择需要取出的单元格区域;\r\n按Ctrl键可以多选;\r\n请注意所选区域必须在一张料单的行范围内!"),
                QString(), QString(), 8);
        } catch (const fx::VbError &) {
            return; // a pick that fails changes nothing
        }
    }
    // An input box of type 8 returns a Range, or False when cancelled; the Bool test catches that
    // False even where it would convert.
    if (!picked.canConvert<Range>() || picked.typeId() == QMetaType::Bool)
        return; // cancelled
    const QList<Area> areas = picked.value<Range>().areaList();
    if (areas.isEmpty())
        return;
    // Every area must lie on the page of the first area's top row: for a page starting at row 35,
    // all areas must stay in rows 35 through 35 + kPageRows − 1.
    const int top = pages::PageTopRow(areas.first().top);
    for (const Area &a : areas) {
        if (a.top < top || a.bottom > top + pages::kPageRows - 1) {
            fx::ui().messageBox(QStringLiteral("当前所远区域内有不在一张料单范围的单元格!请重新选择后再试!"), kTitle,
                                fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
            return;
        }
    }
    // Areas that fail this check are refused before any state changes, so the previous pick stays
    // in force.
    Worksheet *sheet = picked.value<Range>().worksheet();
    // The areas are kept relative to the page's first row: on a page whose
    // rows are out of place (its frame off, or the page off the 34-row grid)
    // they would name other cells on every page collected.
    if (sheet) {
        if (const std::optional<pages::PagingFault> off = pages::rowsOutOfPlace(*sheet, top)) {
            fx::ui().messageBox(off->text() + QStringLiteral(",所选区域不能按这页下料单的行记录,请改正后重新选择!"), kTitle,
                                fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
            return;
        }
    }
    // Cleared only after every check has passed; each area adds two rows and two columns in
    // matching order.
    areaRows.clear();
    areaColumns.clear();
    List1->clear();
    for (const Area &a : areas) {
        // An area in rows 40..42 on a page whose first row is 35 is stored as 5 and 7, so the same
        // offsets can be applied to every other page.
        areaRows << qint16(a.top - top) << qint16(a.bottom - top);
        areaColumns << qint16(a.left) << qint16(a.right);
        List1->addItem(Range(sheet, a).address(false, false));
    }
}

void chRange::collect()
{
    // Both the shown list and the recorded offsets must be present before anything is written.
    if (List1->count() == 0 || areaRows.isEmpty()) {
        fx::ui().messageBox(QStringLiteral("请先选中要统计的单元格区域后再试!"), kTitle, fx::MsgButtons::OK,
                            fx::MsgIcon::Exclamation);
        return;
    }
    const QString pt = state().pt;
    QString folder;
    // Screen updating has not been turned off yet, so returning here needs no restore.
    if (!prepareOutputFolder(readFolderSetting(pt, QStringLiteral("Option"), QStringLiteral("Text4")), folder))
        return;
    Application &app = pages::storedApplication();
    app.setScreenUpdating(false);
    // An earlier output is set aside, not deleted, and stays until the
    // collect has written its replacement; what a killed collect or panel
    // run left is put back first (of this output, by its question).
    tidyKilledRuns(&app, folder, {kOutputName + QStringLiteral(".xls")});
    RunOutputs output;
    // Its heading row is written before the pages are read.
    if (!output.ask(app, folder, kOutputName, windowTitle(), 1) || !output.apply()) {
        // The question or its apply can end the run, so screen updating is turned back on before
        // leaving.
        app.setScreenUpdating(true);
        return;
    }

    // The pages passed over for their frame, and where the page walk ended at
    // a page without the marker while cutting lists followed.
    const pages::PagingFaults faults;
    try {
        // The starting workbook and sheet are recorded before the output workbook is added and
        // becomes active.
        const pages::WalkStart start = pages::WalkStart::remember(app);
        Workbook *out = app.workbooks()->add();
        out->saveAs(fx::joinPath(folder, QStringLiteral("\\") + kOutputName + QStringLiteral(".xls")), xlWorkbookNormal);

        // There are two row entries per area, so the size halves to the area count.
        const int n = int(areaRows.size() / 2);
        auto width = [&](int i) { return areaColumns[2 * i + 1] - areaColumns[2 * i] + 1; };
        auto height = [&](int i) { return areaRows[2 * i + 1] - areaRows[2 * i] + 1; };

        Worksheet *result = out->sheet(QStringLiteral("Sheet1"));
        result->setName(kOutputSheet);
        result->cells(1, 1).setValue(QStringLiteral("门窗系列"));
        result->cells(1, 2).setValue(QStringLiteral("门窗代号"));
        // Each heading sits above the first column of its area: areas 2 and 3 columns wide get
        // headings in columns 3 and 5.
        for (int i = 0, column = 3; i < n; column += width(i), ++i)
            result->cells(1, column).setValue(QStringLiteral("单元格区域") + QString::number(i + 1));

        // Scope 0 covers all open files, 1 the active file and 2 the active sheet; if no option is
        // checked, the scope is 2.
        const qint16 scope = Option1->isChecked() ? 0 : Option2->isChecked() ? 1 : 2;
        const bool skipUncounted = boxValue(Check2) == 1;
        int o = 2;
        pages::forEachSheet(start, scope, [&](Worksheet &sheet) {
            Workbook *book = sheet.workbook();
            sheet.cells(1, 1).select();
            for (int p : pages::pageTops(sheet)) {
                const QString series = sheet.cells(p, pages::colF).text().trimmed();
                const QString number = sheet.cells(p + 1, pages::colG).text().trimmed();
                // Series and number are read first, but a page whose window count rounds to 0
                // writes nothing and leaves o unchanged.
                if (skipUncounted && fx::vb::Round(pages::windowCount(sheet, p)) == 0)
                    continue;
                int m = 0, h = 0;
                for (int i = 0; i < n; ++i) {
                    const Range cells = sheet.range(sheet.cells(p + areaRows[2 * i], areaColumns[2 * i]),
                                                    sheet.cells(p + areaRows[2 * i + 1], areaColumns[2 * i + 1]));
                    cells.select();
                    // Colour index 3 is red in the default palette and marks which cells were
                    // taken.
                    cells.font().setColorIndex(3);
                    cells.copy();
                    // The paste needs the output active; switching back to the source book
                    // afterwards lets the next area be selected on its own sheet.
                    out->activate();
                    result->select();
                    result->cells(o, 1).setValue(series);
                    result->cells(o, 2).setValue(number);
                    const Range target = result->cells(o, 3 + m);
                    target.select();
                    // Values only, skipping blanks and without transposing, placed at column 3 + m
                    // so that each area lands under its heading.
                    target.pasteSpecial(xlPasteValues, xlPasteSpecialOperationNone, true, false);
                    m += width(i);
                    h = std::max(h, height(i));
                    app.setCutCopyMode(false);
                    book->activate();
                }
                // The next page's block starts below the tallest area, so a page with areas 1 and
                // 3 rows high takes 3 rows.
                o += h;
            }
        });

        out->activate();
        result->select();
        // With 忽略空值 checked, columns and then rows that are blank throughout are removed.
        if (boxValue(Check1) == 1) {
            WorksheetFunction f = app.worksheetFunction();
            int last = 2;
            for (int i = 0; i < n; ++i)
                last += width(i);
            for (int c = 3; c <= last;) {
                const Range column = result->range(result->cells(1, c), result->cells(o, c));
                // The range covers rows 1..o, which is o cells including the empty row o, so a
                // count of o means the column has no heading and no value.
                if (f.countBlank(column) == o) {
                    column.deleteCells(xlShiftToLeft);
                    --last;
                } else {
                    ++c;
                }
            }
            // Rows are compared up to o, the first unwritten row, which drops by one with each
            // deleted row.
            for (int r = 2; r != o;) {
                // A row counts as empty only when all columns from 1 to last are blank, series and
                // number included.
                if (f.countBlank(result->range(result->cells(r, 1), result->cells(r, last))) == last) {
                    result->rows(r).deleteCells(xlShiftUp);
                    --o;
                } else {
                    ++r;
                }
            }
        }
    } catch (const fx::VbError &e) {
        // Errors from the workbook go through the output, which settles its set-aside files before
        // the error moves on.
        output.rethrowSettled(e);
    }
    output.written(kOutputName);
    // Any outputs that were put back are reported with the errors.
    const QStringList putBack = output.settle();

    app.setScreenUpdating(true);
    // The choices are saved only when a collect gets this far, not when it stops at the folder or
    // the question.
    writeSetting(pt, kSection, QStringLiteral("Check1"), QString::number(boxValue(Check1)));
    writeSetting(pt, kSection, QStringLiteral("Check2"), QString::number(boxValue(Check2)));
    writeSetting(pt, kSection, QStringLiteral("op1"), optionText(Option1));
    writeSetting(pt, kSection, QStringLiteral("op2"), optionText(Option2));
    writeSetting(pt, kSection, QStringLiteral("op3"), optionText(Option3));
    const QStringList errors =
        pages::shownPlaces(faults.lines(QStringLiteral(",第%1行以后的下料单没有统计!"), QStringLiteral(",这页下料单没有统计!")),
                           QStringLiteral("……另有%1处同样没有统计的下料单。"))
        + putBack;
    // The first line of the report says whether any errors followed.
    const QStringList closing{errors.isEmpty() ? QStringLiteral("当前任务完成!") : QStringLiteral("当前任务完成,但存在错误!")};
    fx::ui().messageBox((closing + errors + output.renamed()).join(QLatin1Char('\n')), kTitle, fx::MsgButtons::OK,
                        fx::MsgIcon::Information);
}

} // namespace fenwright::collector

namespace fenwright {

void installCollectorCommands(LaterCommands &commands)
{
    // The region collector is shown modally through the form instance held in the shared state.
    commands.showRegionCollector = [] { showFormModal<collector::chRange>(state().chRange); };
    commands.buildCuttingSchedule = [](const QVariant &app) { collector::BuildCuttingSchedule(app); };
}

} // namespace fenwright
