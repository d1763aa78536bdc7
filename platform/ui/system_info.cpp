/*
 * Builds a plain-text report of the running system and shows it in a read-only dialog.
 * systemInformationText gathers one "name: value" line per item from QSysInfo, QThread, QLocale,
 * QStorageInfo and two /proc files, which it reads through procValue and memoryText.
 * systemInformationDialog puts that text into a non-wrapping QPlainTextEdit above an OK button.
 * showSystemInformation builds the dialog and runs it through ui().execDialog, so a ScriptedUi can
 * record it and act on it.
 */
#include "system_info.h"
#include "common/paths.h"

#include "platform/ui/ui_services.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

namespace fx {

namespace {

// The value after "key:" in a /proc file ("" when there is none).
QString procValue(const QString &file, const QString &key)
{
    QFile f(file);
    // A file that cannot be opened, such as a missing /proc, gives the empty string, which callers
    // treat as no value.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Files under /proc report no size: read them to their end.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // colon > 0 skips lines with no colon or a leading one. The first line whose trimmed key
        // matches wins, so "model name\t: X" matches and /proc/cpuinfo's repeated entries yield
        // the first processor's.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

// "16384256 kB" as "15.6 GB".
QString memoryText(const QString &kilobytes)
{
    bool ok = false;
    const double kb = kilobytes.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    if (!ok)
        return QStringLiteral("未知");
    // QLocale::c() keeps a dot as the decimal separator, whatever the system locale.
    return QLocale::c().toString(kb / 1024.0 / 1024.0, 'f', 1) + QStringLiteral(" GB");
}

} // namespace

QString systemInformationText(const QString &installFolder)
{
    const QString cpu = procValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    // A folder that does not exist gives an invalid QStorageInfo, and the free-space line then
    // shows the unknown text.
    const QStorageInfo disk(installFolder);
    QStringList lines;
    lines << QStringLiteral("操作系统: ") + QSysInfo::prettyProductName()
          << QStringLiteral("内核: ") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
          << QStringLiteral("计算机名: ") + QSysInfo::machineHostName()
          << QStringLiteral("处理器: ") + (cpu.isEmpty() ? QSysInfo::currentCpuArchitecture() : cpu)
          << QStringLiteral("处理器架构: ") + QSysInfo::currentCpuArchitecture()
          << QStringLiteral("逻辑处理器数: ") + QString::number(QThread::idealThreadCount())
          << QStringLiteral("物理内存: ") + memoryText(procValue(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal")))
          << QStringLiteral("可用内存: ") + memoryText(procValue(QStringLiteral("/proc/meminfo"), QStringLiteral("MemAvailable")))
          << QStringLiteral("Qt 版本: ") + QString::fromLatin1(qVersion()) + QStringLiteral(" (编译时 ")
                 + QStringLiteral(QT_VERSION_STR) + QLatin1Char(')')
          << QStringLiteral("Qt 构建: ") + QString::fromLatin1(QLibraryInfo::build())
          << QStringLiteral("程序: ") + QCoreApplication::applicationFilePath()
          << QStringLiteral("安装目录: ") + fx::shownPath(installFolder)
          << QStringLiteral("安装目录所在磁盘可用空间: ")
                 + (disk.isValid() ? QLocale::c().toString(disk.bytesAvailable() / 1073741824.0, 'f', 1) + QStringLiteral(" GB")
                                   : QStringLiteral("未知"))
          << QStringLiteral("语言区域: ") + QLocale::system().name();
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QDialog> systemInformationDialog(const QString &installFolder)
{
    // The dialog opens over the window in front; its child widgets belong to it through Qt
    // parenting, and it belongs to the returned pointer.
    auto owned = std::make_unique<QDialog>(dialogParent());
    QDialog &dialog = *owned;
    // These object names are how ScriptedUi records the dialog and finds its form actions and
    // controls.
    dialog.setObjectName(QStringLiteral("frmSysInfo"));
    dialog.setWindowTitle(QStringLiteral("系统信息"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("txtInfo"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(systemInformationText(installFolder));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确  定"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    return owned;
}

void showSystemInformation(const QString &installFolder)
{
    const std::unique_ptr<QDialog> dialog = systemInformationDialog(installFolder);
    // execDialog blocks until the dialog closes; the unique_ptr then destroys it when this
    // function returns.
    ui().execDialog(dialog.get());
}

} // namespace fx
