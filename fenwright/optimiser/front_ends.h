#pragma once
// The built-in optimisation front-ends: they check (and, as the settings ask,
// sort and merge) the piece list on the worksheet and hand it to the cutting
// optimiser component "Kerfwise1.Kerfwise", created late-bound by its ProgID
// on every call. The component reads the application's selection itself,
// shows its dialog, writes the plan and the totals and starts the printing
// programs.
#include <QString>
#include <QVariant>

namespace fenwright::optimiser {

inline const QString kProgId = QStringLiteral("Kerfwise1.Kerfwise");
inline const QString kSystemTitle = QStringLiteral("系统提示");
inline const QString kRunTitle = QStringLiteral("运行提示");
inline const QString kMsgNotTwoColumns = QStringLiteral("所选列不为两列,请重新选择后重试!");
inline const QString kMsgBarNotNumber = QStringLiteral("您选择的区域里包含非数字符号或为空值");
inline const QString kMsgNotThreeColumns = QStringLiteral("您选择的区域不等于3列!");
inline const QString kMsgSheetNotNumber = QStringLiteral("您选择的区域里包含非数字符号");

// Shows an exclamation message with the given title.
void warnUser(const QString &text, const QString &title);

// Bars. mode True: the selection of the bar command (yhRange on dbSheet);
// `range` is ignored. mode False: one group block of the profile summary
// sheet (range = its lengths and quantities); stock length and material code
// come from the group's total row below it, the kerf from "lcjf".
void OptimiseBars(bool mode, const QVariant &range = QVariant());

// Sheets: the application's current selection of three columns.
void OptimiseSheets();

} // namespace fenwright::optimiser
