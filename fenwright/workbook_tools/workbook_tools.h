#pragma once
// The cutting-list workbook tools that the control panel runs over a scope
// (0 every open workbook, 1 the active workbook, 2 the active sheet, 3 the
// cutting list at the active cell). Each works on the workbook application
// and install folder kept in the shared state (MyApp, pt); a missing
// application raises VbError 91. None of them traps errors: a failing
// workbook or database call ends the job and reaches the control panel's run.
#include "cutting_list_page.h"
#include "platform/excel/excel.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace fenwright {

// "创建门窗表": the window schedule workbook workFolder\门窗表.xls, saved at
// once and left open with one row per cutting list.
void BuildWindowSchedule(qint16 scope, const QString &workFolder);

// "门窗数量输入": copies count and areas of the selected table (window number,
// count, frame area, opening area) into the pages with that window number;
// faults go to slsrErr. workFolder is not used.
void EnterWindowQuantities(qint16 scope, const QString &workFolder);

// "格式化下料单": the standard fonts, heights, widths and alignments of every
// cutting-list sheet of the scope (scope 3 is refused with a message).
void FormatCuttingLists(qint16 scope);

// "表格格式检查": checks every cutting list of the scope, marks faulty cells
// and rebuilds gsErr. workFolder is not used.
void CheckCuttingLists(qint16 scope, const QString &workFolder);

// The tests of the format check, switched on by "gs1" to "gs11" of "Option4".
struct FormatChecks {
    bool windowNumber = false;  // gs1
    bool series = false;        // gs2
    bool count = false;         // gs3
    bool colour = false;        // gs4
    bool size = false;          // gs5
    bool errorValues = false;   // gs6
    bool quantityLink = false;  // gs7
    bool areas = false;         // gs8
    bool glass = false;         // gs9
    bool profiles = false;      // gs10
    bool hardware = false;      // gs11
    static FormatChecks all();
    // The tests whose switch k (1 for "gs1" ... 11 for "gs11") is on.
    static FormatChecks from(const std::function<bool(int k)> &switchOn);
    // Reads the eleven switches of installFolder's sysInfo.ini (VbError 13 for a missing key).
    static FormatChecks read(const QString &installFolder);
};

// Checks one cutting list (its pages whose frame stands, as a walk gathered
// them) and marks what fails; returns "窗号…存在以下错误:…" or "".
QString CheckCuttingList(const pages::CuttingList &list, const FormatChecks &checks);

// "主材线重检索": linear weights from lcName of newdb.mdb (folder setting
// "Text2") into column S of the profile rows, total-weight formulas into T.
void LookupProfileWeights(qint16 scope);

// A linear weight from lcName that a total can be computed from, rounded to
// three decimals (halves to even): a number, or a text that is one, above 0
// once rounded. An empty weight (Null), a text such as "待定" and 0 weigh
// nothing: a total of 0 kg would pass for a real figure.
std::optional<double> usableProfileWeight(const QVariant &value);

} // namespace fenwright
