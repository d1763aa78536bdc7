/*
 * Holds the fixed table of macros the shell can run and runs them. Each MacroDef names a kind — a
 * method of a COM object created from a ProgID, a program in the install folder, a help page, or
 * the drawing program — and for methods which argument list to build from a MacroContext.
 * macroTable builds the list once through buildTable, which drops names repeated without regard to
 * case; findMacro and macroNames read it. runMacro reports a component or program that is not
 * there in a message box; any other error from creating or calling the object propagates to its
 * caller.
 */
#include "macros.h"

#include "cad_program.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/help/help.h"
#include "platform/ui/ui_services.h"

#include <QCollator>
#include <QFileInfo>
#include <QSet>

namespace fx::shell {

namespace {

// The ProgIDs of the two classes whose methods the Method macros call.
const QString kMainSub = QStringLiteral("Fenwright.MainSub");
const QString kDataClass = QStringLiteral("Cutledger.dataClass");

// Only Method entries set progId, method and args; target stays empty.
MacroDef method(const char *name, const QString &progId, const char *methodName, MacroArgs args)
{
    MacroDef d;
    d.name = QString::fromLatin1(name);
    d.kind = MacroKind::Method;
    d.progId = progId;
    d.method = QString::fromLatin1(methodName);
    d.args = args;
    return d;
}

// Entries of the other kinds leave progId and method empty and args at its default, which
// macroArguments is never asked about for them.
MacroDef program(const char *name, MacroKind kind, const QString &target)
{
    MacroDef d;
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    d.target = target;
    return d;
}

QList<MacroDef> buildTable()
{
    using A = MacroArgs;
    // A menu macro may call a method of another name (FormShow calls MainShow); the second group
    // lists each method under its own name, so both names run the same method.
    QList<MacroDef> t = {
        // The macros of the suite's menu and toolbar, in menu order.
        method("FormShow", kMainSub, "MainShow", A::AppFolder),
        method("xcYh", kMainSub, "xcyh", A::AppSheetRangeFolder),
        method("bcYh", kMainSub, "bcyh", A::AppSheetRangeFolder),
        method("xcHz", kMainSub, "lcHzSheet", A::AppSheetFolder),
        method("xcXlb", kMainSub, "xlbHz", A::AppFolder),
        method("dwg", kMainSub, "Indwg", A::App),
        // The drawing program is not part of the suite: the shell's setting or the desktop's.
        program("RunCad", MacroKind::Cad, QString()),
        method("ViewXld", kMainSub, "xlbView", A::AppFolder),
        method("xldBh", kDataClass, "xldBh", A::AppFolder),
        method("xldDy", kDataClass, "xldPrint", A::AppFolder),
        method("XldslGL", kMainSub, "xldNum", A::AppFolder),
        method("chRange", kMainSub, "chMyRange", A::AppFolder),
        method("xldFind", kDataClass, "xldFind", A::App),
        method("emptyXld", kDataClass, "newEmptyXld", A::AppFolder),
        method("xldToData", kDataClass, "xldOut", A::AppFolder),
        method("xldFromData", kDataClass, "xldRead", A::AppFolder),
        program("bj", MacroKind::Program, QStringLiteral("Stockvault")),
        program("mdcx", MacroKind::Program, QStringLiteral("Alloydex")),
        method("xTod", kDataClass, "lToup", A::Range),
        program("mcjs", MacroKind::Program, QStringLiteral("Sashmill")),
        method("scmenu", kDataClass, "ScreenMenu", A::AppFolder),
        program("help", MacroKind::Help, QString::fromLatin1(help::kShell)),
        method("SysSet", kMainSub, "sysSet", A::Folder),
        method("about1", kMainSub, "About", A::None),
        // One macro per method of the public classes.
        method("MainShow", kMainSub, "MainShow", A::AppFolder),
        method("xcyh", kMainSub, "xcyh", A::AppSheetRangeFolder),
        method("lcHzSheet", kMainSub, "lcHzSheet", A::AppSheetFolder),
        method("bcyh", kMainSub, "bcyh", A::AppSheetRangeFolder),
        method("sysSet", kMainSub, "sysSet", A::Folder),
        method("About", kMainSub, "About", A::None),
        method("Indwg", kMainSub, "Indwg", A::App),
        method("xlbHz", kMainSub, "xlbHz", A::AppFolder),
        method("xlbView", kMainSub, "xlbView", A::AppFolder),
        method("xldEdit", kMainSub, "xldEdit", A::App),
        method("xldNum", kMainSub, "xldNum", A::AppFolder),
        method("chMyRange", kMainSub, "chMyRange", A::AppFolder),
        method("xldOut", kDataClass, "xldOut", A::AppFolder),
        method("xldRead", kDataClass, "xldRead", A::AppFolder),
        method("xldBh", kDataClass, "xldBh", A::AppFolder),
        method("xldPrint", kDataClass, "xldPrint", A::AppFolder),
        method("xldFind", kDataClass, "xldFind", A::App),
        method("newEmptyXld", kDataClass, "newEmptyXld", A::AppFolder),
        method("ScreenMenu", kDataClass, "ScreenMenu", A::AppFolder),
        method("lToup", kDataClass, "lToup", A::Range),
        method("MenuAdd", kDataClass, "MenuAdd", A::App),
    };
    // A name met twice (xcYh and xcyh are one macro in the macro language) keeps its first entry.
    QList<MacroDef> unique;
    // Holds lower-cased names: the second group's xcyh meets the menu's xcYh and is dropped, and a
    // name that is the same in both groups, such as xldBh, also keeps only its menu entry.
    QSet<QString> seen;
    for (const MacroDef &d : t)
        if (!seen.contains(d.name.toLower())) {
            seen.insert(d.name.toLower());
            unique << d;
        }
    return unique;
}

} // namespace

const QList<MacroDef> &macroTable()
{
    // Built once and never changed afterwards, so the pointers findMacro returns stay valid for
    // the program's life.
    static const QList<MacroDef> table = buildTable();
    return table;
}

const MacroDef *findMacro(const QString &name)
{
    // A linear scan ignoring case and surrounding spaces; an unknown or empty name gives nullptr.
    for (const MacroDef &d : macroTable())
        if (d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList macroNames()
{
    QStringList names;
    for (const MacroDef &d : macroTable())
        names << d.name;
    // Locale-aware comparison that ignores case; the stable sort keeps table order for names that
    // compare equal.
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return c.compare(a, b) < 0; });
    return names;
}

QVariantList macroArguments(const MacroDef &macro, const MacroContext &ctx)
{
    // The install folder is passed as a string QVariant and is always the last argument when
    // present, after application, sheet and selection.
    const QVariant pt(ctx.installFolder);
    switch (macro.args) {
    case MacroArgs::None: return {};
    case MacroArgs::App: return {ctx.application};
    case MacroArgs::Folder: return {pt};
    case MacroArgs::AppFolder: return {ctx.application, pt};
    case MacroArgs::AppSheetFolder: return {ctx.application, ctx.activeSheet, pt};
    case MacroArgs::AppSheetRangeFolder: return {ctx.application, ctx.activeSheet, ctx.selection, pt};
    case MacroArgs::Range: return {ctx.selection};
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString notAvailableText(const MacroDef &macro)
{
    QString what;
    // The message names the ProgID for a method, a fixed phrase for the drawing program (whose
    // target is empty), and the program's own name otherwise.
    if (macro.kind == MacroKind::Method)
        what = macro.progId;
    else if (macro.target.isEmpty())
        what = QStringLiteral("图形程序");
    else
        what = macro.target;
    return QStringLiteral("宏“%1”不可用：%2 尚未安装。").arg(macro.name, what);
}

QString cadMissingText(const QString &setting)
{
    // One message when a setting exists but cannot be used (it is trimmed and quoted back),
    // another when nothing is set.
    if (!setting.trimmed().isEmpty())
        return QStringLiteral("图形程序“%1”不存在或不能运行，请在“工具 ▸ 图形程序”中重新选择。").arg(setting.trimmed());
    return QStringLiteral("没有找到图形程序：请在“工具 ▸ 图形程序”中选择，或为 DXF 文件设置桌面的默认程序。");
}

void runMacro(const MacroDef &macro, const MacroContext &ctx)
{
    auto notAvailable = [&] {
        ui().messageBox(notAvailableText(macro), QStringLiteral("Fenestrix"), MsgButtons::OK, MsgIcon::Exclamation);
    };
    switch (macro.kind) {
    case MacroKind::Method: {
        QSharedPointer<QObject> object;
        try {
            object = com::createObject(macro.progId);
        } catch (const VbError &e) {
            // Only error 429, the object cannot be created, is taken to mean the component is not
            // installed; any other creation error is rethrown.
            if (e.number() != 429)
                throw;
            notAvailable();
            return;
        }
        // Errors raised by the called method are not caught here.
        com::callMethod(object.data(), macro.method, macroArguments(macro, ctx));
        return;
    }
    case MacroKind::Program: {
        // An empty target yields an empty path, which reports the macro as not available.
        const QString path = macro.target.isEmpty() ? QString() : joinPath(ctx.installFolder, macro.target);
        // A file that is missing, not executable or fails to start all give the same message.
        if (path.isEmpty() || !QFileInfo(path).isExecutable() || !ui().startProgram(path, {}))
            notAvailable();
        return;
    }
    case MacroKind::Help:
        // A missing page is reported by the help library itself.
        help::showHelp(ctx.installFolder, macro.target);
        return;
    case MacroKind::Cad: {
        // cadCommand turns the setting into the program followed by its arguments; an empty list
        // means no drawing program was found.
        const QStringList command = cadCommand(ctx.cadProgram);
        if (command.isEmpty() || !ui().startProgram(command.first(), command.mid(1)))
            ui().messageBox(cadMissingText(ctx.cadProgram), QStringLiteral("Fenestrix"), MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    }
}

} // namespace fx::shell
