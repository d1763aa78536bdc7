/*
 * Builds the ToolsTest fixture: each test gets its own temporary folder with a writable copy of
 * the shipped settings, whose output folder is set to the folder's 工作, and the shared state is
 * pointed at the test's app and folder. TearDown clears that state again. The helpers add an
 * active blank workbook, write one setting into the copy, and pick the message-box lines from the
 * transcript.
 */
#include "page_fixture.h"

#include "common/ini.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"

#include <QDir>
#include <QFile>

namespace wbtest {

using namespace fx::excel;

void ToolsTest::SetUp()
{
    ensureApp();
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    tmp = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/wbtools-XXXXXX"));
    pt = tmp->path();
    const QString ini = fenwright::settingsPath(pt);
    if (!QFile::copy(fenwright::settingsPath(QStringLiteral(FX_INSTALL_DIR)), ini))
        ADD_FAILURE() << "no shipped sysInfo.ini in " FX_INSTALL_DIR;
    // The copy keeps the install file's permissions; WriteIni below and setSetting both have to
    // write to it.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(pt).mkpath(QStringLiteral("工作"));
    fx::WriteIni(ini, QStringLiteral("Option"), QStringLiteral("Text4"), pt + QStringLiteral("/工作"));
    fenwright::SharedState &s = fenwright::state();
    s.MyApp = QVariant::fromValue<QObject *>(&app);
    s.pt = pt;
    // Errors left by an earlier test would otherwise show in this one's checks.
    s.errors.clear();
}

void ToolsTest::TearDown()
{
    fenwright::SharedState &s = fenwright::state();
    s.MyApp = QVariant();
    s.pt.clear();
    s.errors.clear();
}

Workbook *ToolsTest::newBook()
{
    Workbook *book = app.workbooks()->add();
    book->activate();
    book->sheet(1)->select();
    return book;
}

void ToolsTest::setSetting(const QString &section, const QString &key, const QString &value)
{
    fx::WriteIni(fenwright::settingsPath(pt), section, key, value);
}

QStringList ToolsTest::messages() const
{
    QStringList out;
    for (const QString &line : ui.ui.transcript())
        if (line.startsWith(QStringLiteral("msgbox")))
            out << line;
    return out;
}

} // namespace wbtest
