/*
 * Turns Windows-style names from the settings into slash-separated paths and resolves folder
 * settings against the install folder. It also shapes paths for messages. joinPath and
 * settingFolder both normalize through normalFolder, and outputFolder reads its value from
 * sysInfo.ini through ReadIni.
 */
#include "paths.h"

#include "common/ini.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

QString joinPath(const QString &folder, const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading separators are dropped, so "\temp" joins under the folder instead of replacing it.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    QString base = normalFolder(folder);
    if (rel.isEmpty())
        return base;
    if (base.isEmpty())
        return rel;
    // The root folder already ends in "/", which avoids "//rel".
    if (base == QLatin1String("/"))
        return base + rel;
    return base + QLatin1Char('/') + rel;
}

QString normalFolder(const QString &folder)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The size check keeps the root "/" itself.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

QString settingFolder(const QString &installFolder, const QString &value)
{
    const QString folder = normalFolder(value);
    // settingFolder("/opt/fx", "mdb") gives "/opt/fx/mdb", while "/data" or an empty value is
    // returned unchanged.
    if (folder.isEmpty() || QDir::isAbsolutePath(folder) || installFolder.isEmpty())
        return folder;
    return QDir::cleanPath(normalFolder(installFolder) + QLatin1Char('/') + folder);
}

QString outputFolder(const QString &installFolder)
{
    if (installFolder.isEmpty())
        return QString();
    return settingFolder(installFolder, ReadIni(joinPath(installFolder, QStringLiteral("sysInfo.ini")),
                                                QStringLiteral("Option"), QStringLiteral("Text4")));
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Any "..", even inside a name such as "a..b", is rejected.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String(".."));
}

QString shownPath(const QString &path) { return QDir::toNativeSeparators(normalFolder(path)); }

QString shownPath(const QString &folder, const QString &name) { return shownPath(joinPath(folder, name)); }

QString resolvedFilePath(const QString &file)
{
    const QFileInfo info(file);
    // The canonical path is empty when the file is not there. The folder is then canonicalized and
    // the name appended; failing that, the clean absolute path is used.
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    if (const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath(); !folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

QString missingFolderText(const QString &folder)
{
    return QStringLiteral("路径未找到:文件夹“%1”不存在").arg(shownPath(folder));
}

} // namespace fx
