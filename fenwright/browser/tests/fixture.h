#pragma once
// Fixture of the browser's and the linkage checker's tests: an application
// with one new workbook active, an install folder with the shipped
// sysInfo.ini, the scripted UI, and the shared state cleared afterwards.
#include "fenwright/workbook_tools/tests/page_fixture.h"

#include "common/ini.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"

#include <QDir>
#include <QFile>

namespace browsertest {

class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        wbtest::ensureApp();
        QDir().mkpath(QStringLiteral(FX_TEST_TMP));
        tmp = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/browser-XXXXXX"));
        pt = tmp->path();
        const QString ini = fenwright::settingsPath(pt);
        ASSERT_TRUE(QFile::copy(fenwright::settingsPath(QStringLiteral(FX_INSTALL_DIR)), ini));
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        book = app.workbooks()->add();
        book->activate();
        sheet = book->sheet(1);
        sheet->select();
    }
    void TearDown() override
    {
        fenwright::state().MyApp = QVariant();
        fenwright::state().pt.clear();
    }

    QVariant appVar() { return QVariant::fromValue<QObject *>(&app); }
    QStringList messages() const
    {
        QStringList out;
        for (const QString &line : ui.ui.transcript())
            if (line.startsWith("msgbox"))
                out << line;
        return out;
    }

    fx::ScopedScriptedUi ui;
    fx::excel::Application app;
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
    fx::excel::Workbook *book = nullptr;
    fx::excel::Worksheet *sheet = nullptr;
};

} // namespace browsertest
