/*
 * Shared helpers for the plan programs. They clean up the command line, open file dialogs in a
 * folder that exists, pad report lines to their byte width in code page 936, spot heading lines
 * and show message boxes. They also read a plan file as lines and save a copy of it. Every failure
 * is reported to the user here, so callers only check the returned bool.
 */
#include "plan_common.h"

#include "common/gbk.h"
#include "common/paths.h"
#include "common/vb.h"
#include "platform/preview/preview_widget.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace printing {

QString commandLineText(const QStringList &arguments) { return arguments.join(QLatin1Char(' ')); }

QString applyCommandLineRule(const QString &commandLine)
{
    if (commandLine.isEmpty() || commandLine.right(1).toLower() == QLatin1String("t"))
        return commandLine;
    // The quotes are dropped only when the last character is not "t". For example, a quoted path
    // ending in a quote loses both quotes, while a one-character text like "x" gives max(0, -1) =
    // 0 and so becomes empty.
    return commandLine.mid(1, std::max<qsizetype>(0, commandLine.size() - 2));
}

namespace {

QString dialogFolder(const QString &startFolder)
{
    return (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) ? startFolder : QDir::currentPath();
}

} // namespace

QString fileDialogOpen(const QString &title, const QString &filter, const QString &startFolder)
{
    return fx::ui().openFileName(title, dialogFolder(startFolder), filter);
}

QString fileDialogSave(const QString &title, const QString &filter, const QString &startFolder)
{
    return fx::ui().saveFileName(title, dialogFolder(startFolder), filter);
}

QString padDoubleByte(const QString &line)
{
    // Bytes less characters counts the double-byte characters: "材料ab" is 6 bytes and 4 characters,
    // so 2 blanks are appended.
    const qsizetype extra = fx::toGbk(line).size() - line.size();
    return extra > 0 ? line + QString(extra, QLatin1Char(' ')) : line;
}

bool isHeadingLine(const QString &line)
{
    const QString t = line.trimmed();
    // The line needs at least two characters and must end in an ASCII or full-width colon, with no
    // other colon of either kind before it: "说明:" passes, while "a:b:" and ":" do not.
    return t.size() > 1 && (t.endsWith(QLatin1Char(':')) || t.endsWith(QChar(0xFF1A)))
           && !t.chopped(1).contains(QLatin1Char(':')) && !t.chopped(1).contains(QChar(0xFF1A));
}

void systemMessage(const QString &text)
{
    fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

void errorMessage(int vbErrorNumber)
{
    systemMessage(QStringLiteral("当前错误:") + fx::VbError::standardDescription(vbErrorNumber));
}

bool readPlanLines(const QString &path, QStringList &lines)
{
    // The list is cleared first, so the caller holds an empty list after any failure.
    lines.clear();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) {
        errorMessage(53); // 文件未找到
        return false;
    }
    // A path that exists but is a directory, or cannot be read, gets error 75 rather than 53.
    if (!fi.isFile() || !fx::readGbkLines(path, lines)) {
        errorMessage(75); // 路径/文件访问错误
        return false;
    }
    return true;
}

bool savePlanCopy(const QString &planFile, const QString &target, const QByteArray *shown)
{
    const QFileInfo source(planFile), dest(target);
    // Canonical paths resolve only for existing files, which is why both exist checks come first.
    if (!planFile.isEmpty() && dest.exists() && source.exists() &&
        source.canonicalFilePath() == dest.canonicalFilePath()) {
        systemMessage(QStringLiteral("不能另存为正在显示的文件!请选择其他文件名后重试!"));
        return false;
    }
    QByteArray bytes;
    // When the shown bytes are given, planFile is not opened at all.
    if (shown) {
        bytes = *shown;
    } else {
        QFile in(planFile);
        if (planFile.isEmpty() || !source.exists()) {
            errorMessage(53);
            return false;
        }
        if (!source.isFile() || !in.open(QIODevice::ReadOnly)) {
            errorMessage(75);
            return false;
        }
        bytes = in.readAll();
    }
    if (!dest.absoluteDir().exists()) {
        systemMessage(QStringLiteral("当前错误:") + fx::missingFolderText(dest.absolutePath()));
        return false;
    }
    if (dest.isDir()) {
        errorMessage(75);
        return false;
    }
    // The folder and directory checks come before this call, so the user is never asked to replace
    // a file that could not be written anyway.
    if (!fx::preview::confirmReplace(target))
        return false;
    QString error;
    if (!fx::writeFileAtomic(target, bytes, &error)) {
        systemMessage(QStringLiteral("当前错误:") + error);
        return false;
    }
    return true;
}

} // namespace printing
