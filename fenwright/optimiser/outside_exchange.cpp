#include "outside_exchange.h"

#include "common/gbk.h"
#include "common/paths.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "front_ends.h"
#include "list_copy.h"
#include "piece_list.h"
#include "platform/ui/ui_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace fenwright::optimiser {

using fx::excel::Range;

namespace {

const QString kMsgTooLong = QStringLiteral("您选择的区域里有比整料还长的");
const QString kMsgNoBladeon = QStringLiteral("本机未装Bladeon或路径设置不正确,数据不能导入!");
const QString kMsgBadFolder =
    QStringLiteral("Bladeon安装路径设置不正确(应为已存在的完整路径,其下有cad_file文件夹),请在系统设置中重新设置!");
const QString kMsgStaleResult =
    QStringLiteral("Bladeon尚未给出本次数据的优化结果(xresult.txt不存在或早于本次数据文件),结果未写入工作表!");
const QString kMsgStalePlan =
    QStringLiteral("Bladeon尚未给出本次数据的优化方案(xabc.txt不存在或早于本次数据文件),方案不能显示!");
const QString kMsgSheetRows = QStringLiteral("您选择的区域不对,请不要选大于449行或不等于3列的区域");
const QString kMsgSheetTooLong = QStringLiteral("您选择的区域第一列里比包含比整板还长的尺寸");
const QString kMsgSheetTooWide = QStringLiteral("您选择的区域第二列里比包含比整板还宽的尺寸");

// A number as Print # writes it: a blank (or the minus sign), the number, a blank.
QString printForm(double v) { return (v < 0 ? QString() : QStringLiteral(" ")) + fx::vb::CStrDouble(v) + QLatin1Char(' '); }

bool isNumberValue(const QVariant &v)
{
    return v.isValid() && v.typeId() != QMetaType::QString && !fx::excel::isError(v);
}

// True when path lies in folder or below it (after resolving links).
bool insideFolder(const QString &folder, const QString &path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !root.isEmpty() && !parent.isEmpty() && (parent == root || parent.startsWith(root + QLatin1Char('/')));
}

// Deletes a file of the optimiser's folder; nothing outside it.
bool removeInside(const QString &folder, const QString &path)
{
    return insideFolder(folder, path) && QFile::remove(path);
}

// The items of a file read as VB's Input # reads them: separated by commas or
// line ends, leading blanks skipped, quoted items as texts, numbers as numbers.
QVariantList inputItems(const QString &text)
{
    QVariantList items;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        if (i < n && (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))) {
            ++i; // an empty line holds no item
            continue;
        }
        if (i >= n)
            break;
        QString item;
        bool quoted = false;
        if (text[i] == QLatin1Char('"')) {
            quoted = true;
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            item = text.mid(i + 1, (close < 0 ? n : close) - i - 1);
            i = close < 0 ? n : close + 1;
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
                ++i;
        } else {
            const int start = i;
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
                ++i;
            item = text.mid(start, i - start).trimmed();
        }
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
        else if (i < n && text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            i += 2;
        else if (i < n)
            ++i;
        if (!quoted && !item.isEmpty() && fx::vb::IsNumeric(QVariant(item)))
            items << fx::vb::CDbl(QVariant(item));
        else
            items << item;
    }
    return items;
}

// Runs one step of the exchange's second half: a step that fails is skipped.
template <class F>
void step(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Waits through the shared application, as the program starts ask.
void waitSeconds(double seconds)
{
    auto *app = qobject_cast<fx::excel::Application *>(state().MyApp.value<QObject *>());
    if (!app)
        throw fx::VbError::standard(91);
    app->wait(QVariant(seconds));
}

// A message about the optimiser, once per run of several lists.
void notice(ExchangeNotices *notices, const QString &text, fx::MsgIcon icon)
{
    if (notices && notices->shown.contains(text))
        return;
    if (notices)
        notices->shown.insert(text);
    fx::ui().messageBox(text, kSystemTitle, fx::MsgButtons::OK, icon);
}

bool newerThan(const QString &path, const QDateTime &than)
{
    const QFileInfo f(path);
    return f.isFile() && f.lastModified() > than;
}

} // namespace

QStringList barInputLines(const QString &barName, double stockLength, qint16 kerf, const QVariantList &lengths,
                          const QVariantList &quantities)
{
    QStringList lines{barName, fx::vb::Format(stockLength, QStringLiteral("0.0")),
                      fx::vb::Format(double(kerf), QStringLiteral("0.0")), printForm(lengths.size())};
    for (int i = 0; i < lengths.size(); ++i) {
        lines << fx::vb::Format(numberOf(lengths[i]), QStringLiteral("0.0"));
        const QVariant q = quantities.value(i);
        lines << (isNumberValue(q) ? printForm(numberOf(q)) : fx::vb::CStr(q));
    }
    return lines;
}

QString optimiserPath(const QString &folder, const QString &relative)
{
    QString path = fx::normalFolder(folder);
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    for (const QString &part : relative.split(separators, Qt::SkipEmptyParts)) {
        const QDir dir(path);
        QString name = part;
        if (!QFileInfo::exists(dir.filePath(part))) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    name = e;
                    break;
                }
        }
        path = dir.filePath(name);
    }
    return path;
}

QString checkedOptimiserFolder(const QString &setting)
{
    const QString folder = fx::normalFolder(setting.trimmed());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return QString();
    if (!QFileInfo(optimiserPath(folder, QStringLiteral("\\cad_file"))).isDir())
        return QString();
    return folder;
}

bool FilterBarPlan(const QString &report)
{
    QStringList lines;
    if (!fx::readGbkLines(report, lines))
        return false;
    QStringList kept;
    for (const QString &line : lines) {
        const QString tag = line.mid(1, 2);
        if (tag == QLatin1String("TE") || tag == QLatin1String("TS") || tag == QLatin1String("TC"))
            continue;
        if (fx::vb::Trim(line).isEmpty())
            continue;
        kept << line;
    }
    // Written in one step: the report is never missing or half written.
    return fx::writeGbkLines(report, kept);
}

ExchangeOutcome OptimiseBarsExternal(const QVariant &appArg, const QVariant &sheetArg, const QVariant &listArg,
                                     const QString &barName, double stockLength, qint16 kerf,
                                     ExchangeNotices *notices, QList<CellWrite> *resultCells)
{
    const QString pt = state().pt;
    const Range list = rangeOf(listArg);
    if (list.columnsCount() != 2) {
        warnUser(kMsgNotTwoColumns, kSystemTitle);
        return ExchangeOutcome::Refused;
    }
    checkRowCounter(list);
    const bool sortAndMerge = readTruthSetting(pt, QStringLiteral("Option1"), QStringLiteral("lcYh2"));
    // The plan's outputs are read here, where a bad value ends the command
    // with a message naming it, not in the steps below that skip failures.
    const bool show = readTruthSetting(pt, QStringLiteral("Option1"), QStringLiteral("lcYh3"));
    const bool document = readTruthSetting(pt, QStringLiteral("Option1"), QStringLiteral("lcYh4"));

    // Every check comes before the first change to the sheet.
    if (const QString fault = barListFault(list); !fault.isEmpty()) {
        warnUser(fault, kRunTitle);
        return ExchangeOutcome::Refused;
    }
    if (firstBarLongerThan(list, stockLength) > 0) {
        warnUser(kMsgTooLong, kRunTitle);
        return ExchangeOutcome::Refused;
    }
    const QString folder = checkedOptimiserFolder(readFolderSetting(pt, QStringLiteral("Option"), QStringLiteral("Text3")));
    if (folder.isEmpty()) {
        notice(notices, kMsgBadFolder, fx::MsgIcon::Exclamation);
        return ExchangeOutcome::Refused;
    }
    fx::excel::Worksheet *sheet = worksheetOf(sheetArg);
    const int rows = list.rowsCount();
    const QString input = optimiserPath(folder, QStringLiteral("\\cad_file\\xdata.txt"));
    QDateTime written;
    // Writes the optimiser's input from the list as sorted and merged (its
    // first `items` rows) and, as "lcYh5" asks, copies them for its import.
    auto send = [&](const Range &sent, int items) {
        QVariantList lengths, quantities;
        for (int i = 1; i <= items; ++i) {
            lengths << sent.cells(i, 1).value();
            quantities << sent.cells(i, 2).value();
        }
        if (QFileInfo::exists(input))
            removeInside(folder, input);
        if (!insideFolder(folder, input)
            || !fx::writeGbkLines(input, barInputLines(barName, stockLength, kerf, lengths, quantities)))
            throw fx::VbError::standard(75);
        written = QFileInfo(input).lastModified();
        if (readTruthSetting(pt, QStringLiteral("Option1"), QStringLiteral("lcYh5"))) {
            sent.resize(items, 2).copy();
            const QString sample = optimiserPath(folder, QStringLiteral("\\cad_dbf\\Sample.xls"));
            if (QFileInfo(sample).isFile())
                removeInside(folder, sample);
            else
                notice(notices, kMsgNoBladeon, fx::MsgIcon::Information);
        }
    };
    if (sortAndMerge && holdsCellsBeside(list)) {
        // Cells beside the list in its rows (names, codes) belong to its
        // rows: the list is sorted and merged in a copy whose rows move
        // whole, rows fold only where those cells agree, and the optimiser
        // gets the copy; the sheet's rows stay as they are.
        ListCopy copy(*applicationOf(appArg), list);
        send(copy.list(), rows - sortAndMergeBars(copy.list(), copy.rows()));
    } else {
        // The merge empties the list's last rows; the list keeps its place,
        // so the results land in the row below it as they would without a merge.
        const int folded = sortAndMerge ? sortAndMergeBars(list) : 0;
        list.cells(rows, 2).activate();
        send(list, rows - folded);
    }
    sheet->select();

    // From here on a step that fails is skipped and the next one runs.
    // The optimiser's files count only when it wrote them after this list.
    const QString resultFile = optimiserPath(folder, QStringLiteral("\\cad_file\\xresult.txt"));
    const QString planFile = optimiserPath(folder, QStringLiteral("\\CAD_FILE\\xabc.txt"));
    const bool resultFresh = newerThan(resultFile, written);
    const bool planFresh = newerThan(planFile, written);

    if (resultFresh) {
        step([&] {
            QFile f(resultFile);
            if (!f.open(QIODevice::ReadOnly))
                throw fx::VbError::standard(53);
            const QVariantList got = inputItems(fx::fromGbk(f.readAll()));
            list.cells(rows, 2).activate();
            const Range bars = list.cells(rows + 1, 5), ratio = list.cells(rows + 1, 6);
            QList<CellWrite> results{{bars.row(), bars.column(), got.size() > 0 ? got[0] : QVariant(), QString()},
                                     {ratio.row(), ratio.column(),
                                      QVariant(got.size() > 1 ? leadingNumber(got[1]) / 100 : 0.0),
                                      QStringLiteral("0.000")}};
            if (resultCells)
                *resultCells = results;
            else
                writeAskingFirst(*list.worksheet(), results);
        });
    }
    QStringList stale;
    if (!resultFresh)
        stale << kMsgStaleResult;
    if ((show || document) && !planFresh)
        stale << kMsgStalePlan;
    if (!stale.isEmpty())
        notice(notices, stale.join(QStringLiteral("\r\n")), fx::MsgIcon::Exclamation);
    if (!planFresh)
        return ExchangeOutcome::Sent;

    // The plan goes into a report file of this run's own (what its Barprint
    // is started with; neither a later run nor another program started from
    // the install folder overwrites it) and then under the shared name
    // temp\temp.xxt, which the document program, started without a path,
    // reads. The report is made and filtered once: the document program's
    // turn finds it so when Barprint was started with it (and may hold it),
    // and the same plan is not written over it again.
    const QString shared = fx::joinPath(pt, QStringLiteral("\\temp\\temp.xxt"));
    QString report;
    bool filtered = false;
    auto copyPlan = [&] {
        if (!report.isEmpty())
            return;
        QFile f(planFile);
        if (!f.open(QIODevice::ReadOnly))
            throw fx::VbError::standard(53);
        const QString own = fx::newRunScratchFile(fx::joinPath(pt, QStringLiteral("\\temp")), QStringLiteral("temp.xxt"));
        fx::writeFileOrThrow(own, f.readAll());
        report = own;
    };
    auto filterPlan = [&] {
        if (report.isEmpty())
            throw fx::VbError::standard(53);
        if (!filtered)
            filtered = FilterBarPlan(report);
        QString error;
        if (!fx::publishScratchFile(report, shared, &error))
            throw fx::VbError(75, error);
    };
    if (show) {
        step(copyPlan);
        step(filterPlan);
        step([&] {
            if (report.isEmpty())
                throw fx::VbError::standard(53);
            fx::ui().startProgram(fx::joinPath(pt, QStringLiteral("\\Barprint")), {report}, fx::WindowStyle::NormalFocus);
        });
        step([] { waitSeconds(2); });
    }
    if (document) {
        step(copyPlan);
        step(filterPlan);
        step([&] { fx::ui().startProgram(fx::joinPath(pt, QStringLiteral("\\Bardoc")), {}, fx::WindowStyle::Hide); });
        step([] { waitSeconds(5); });
    }
    return ExchangeOutcome::Sent;
}

ExchangeOutcome OptimiseSheetsExternal(const QVariant &app, const QVariant &sheet, const QVariant &listArg,
                                       const QString &name, const QString &thickness, const QString &colour,
                                       double sheetLength, double sheetWidth, bool directional)
{
    (void)app, (void)sheet, (void)name, (void)thickness, (void)colour;
    const QString pt = state().pt;
    const Range list = rangeOf(listArg);
    if (list.columnsCount() != 3) {
        warnUser(kMsgNotThreeColumns, kSystemTitle);
        return ExchangeOutcome::Refused;
    }
    const bool sortAndMerge = readTruthSetting(pt, QStringLiteral("Option2"), QStringLiteral("blYh2"));
    const bool turn = sortAndMerge && !directional;

    // The checks see each piece as the turn will leave it, before any change.
    const int rows = list.rowsCount();
    if (rows > 449) {
        warnUser(kMsgSheetRows, kRunTitle);
        return ExchangeOutcome::Refused;
    }
    if (!directional && sheetLength < sheetWidth)
        std::swap(sheetLength, sheetWidth); // the longer stock side meets the pieces' lengths
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= 3; ++j)
            if (!holdsNumber(list.cells(i, j).value())) {
                warnUser(kMsgSheetNotNumber, kRunTitle);
                return ExchangeOutcome::Refused;
            }
        SheetPiece piece{list.cells(i, 1).value(), list.cells(i, 2).value()};
        if (turn)
            piece = turnedPiece(piece.length, piece.width);
        if (numberOf(piece.length) > sheetLength) {
            warnUser(kMsgSheetTooLong, kRunTitle);
            return ExchangeOutcome::Refused;
        }
        if (numberOf(piece.width) > sheetWidth) {
            warnUser(kMsgSheetTooWide, kRunTitle);
            return ExchangeOutcome::Refused;
        }
    }
    // Cells beside the list belong to its rows: the sheet's rows are not
    // torn apart. Nothing is sent, so no copy is sorted in their stead.
    if (sortAndMerge && !holdsCellsBeside(list))
        turnSortAndMergeSheets(list, turn);
    list.cells(1, 1).activate();
    return ExchangeOutcome::Sent;
}

} // namespace fenwright::optimiser
