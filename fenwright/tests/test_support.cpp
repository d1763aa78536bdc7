/*
 * Builds each test's environment and cleans it up afterwards. SetUp creates the process-wide
 * QApplication once, then makes a new temporary folder under FX_TEST_TMP. It copies the shipped
 * settings file into that folder, points the Option/Text4 output folder inside it, and sets the
 * COM search path. TearDown deletes any forms still held in the shared state, then resets that
 * state, the later-command queue and every panel job registration so no test sees another's
 * leftovers. The helpers read, write and remove keys in the folder's settings file and filter the
 * scripted UI transcript.
 */
#include "test_support.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "fenwright/modules/panel_jobs.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace fwtest {

void ensureApp()
{
    // QApplication keeps references to argc and argv for its whole life, so they are statics. The
    // application is built on the first call only and never deleted, because a process may hold
    // just one QApplication.
    static int argc = 1;
    static char arg0[] = "fenwright_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

QString shippedSettings() { return fenwright::settingsPath(QStringLiteral(FX_INSTALL_DIR)); }

void writeFreshSettings(const QString &folder)
{
    const QString target = fenwright::settingsPath(folder);
    // QFile::copy fails when the target already exists, so any older copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(shippedSettings(), target))
        ADD_FAILURE() << "no shipped sysInfo.ini in " FX_INSTALL_DIR;
    // Owner read and write is set so the WriteIni below and later setSetting calls can change the
    // copy, even if the shipped file is read-only.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fx::WriteIni(target, "Option", "Text4", folder + QStringLiteral("/工作"));
}

void FenwrightTest::SetUp()
{
    ensureApp();
    // QTemporaryDir does not create missing parent folders, so FX_TEST_TMP is made first. The
    // XXXXXX part gives each test its own folder, which is removed with tmp.
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    tmp = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/fenwright-XXXXXX"));
    pt = tmp->path();
    writeFreshSettings(pt);
    fx::com::setSearchPath({QStringLiteral(FX_INSTALL_DIR)});
}

void FenwrightTest::TearDown()
{
    fenwright::SharedState &st = fenwright::state();
    // A QPointer whose form is already gone yields null, and deleting null does nothing. The forms
    // are deleted before the state is reset, because the reset would drop these pointers and leave
    // the forms alive.
    for (QPointer<QDialog> *slot : {&st.MainForm, &st.yhForm, &st.yhForm2, &st.SetForm, &st.frmAbout, &st.xldForm,
                                    &st.NumForm, &st.chRange, &st.RportForm})
        delete slot->data();
    st = fenwright::SharedState();
    fenwright::laterCommands() = fenwright::LaterCommands();
    // Walks every PanelJob value from CollectMaterials to BuildSummaries inclusive. Registering an
    // empty handler for each one clears the job a test installed.
    for (int j = int(fenwright::PanelJob::CollectMaterials); j <= int(fenwright::PanelJob::BuildSummaries); ++j)
        fenwright::registerPanelJob(fenwright::PanelJob(j), {});
}

QSharedPointer<QObject> FenwrightTest::newMainSub() { return fx::com::createObject(QStringLiteral("Fenwright.MainSub")); }

QString FenwrightTest::ini() const { return fenwright::settingsPath(pt); }

QString FenwrightTest::setting(const QString &section, const QString &key) const
{
    return fx::ReadIni(ini(), section, key);
}

void FenwrightTest::setSetting(const QString &section, const QString &key, const QString &value)
{
    fx::WriteIni(ini(), section, key, value);
}

void FenwrightTest::removeSetting(const QString &section, const QString &key)
{
    QStringList lines;
    fx::readGbkLines(ini(), lines);
    QStringList kept;
    QString current;
    for (const QString &l : lines) {
        // A header such as "[Option]" sets current to "Option": the text between '[' and the first
        // ']'.
        if (l.startsWith(QLatin1Char('[')))
            current = l.mid(1, l.indexOf(QLatin1Char(']')) - 1);
        else if (current.compare(section, Qt::CaseInsensitive) == 0
                 && l.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            continue;
        kept << l;
    }
    fx::writeGbkLines(ini(), kept);
}

QStringList FenwrightTest::linesStarting(const QString &prefix) const
{
    QStringList out;
    for (const QString &l : transcript())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

QString readFileGbk(const QString &path)
{
    QString t;
    fx::readGbkFile(path, t);
    return t;
}

void writeFileGbk(const QString &path, const QString &text) { fx::writeGbkFile(path, text); }

} // namespace fwtest
