#pragma once
// Fixture of the summary and export tests: an install folder of the test's
// own (sysInfo.ini, the scratch and quotation databases), pages built in code
// on the workbook engine, the scripted UI and the shared state.
#include "fenwright/workbook_tools/tests/page_fixture.h"
#include "platform/db/db.h"

#include <QStringList>
#include <QVariantList>

namespace sumtest {

using namespace wbtest;
using namespace fenwright::pages;

class SummariesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    fx::excel::Workbook *newBook();
    void setSetting(const QString &section, const QString &key, const QString &value);
    QStringList messages() const;
    // The rows of a query on temp.mdb or newdb.mdb, each row's fields joined by "|".
    QStringList rows(const QString &database, const QString &sql) const;
    void execute(const QString &database, const QString &sql, const QVariantList &values = {}) const;
    bool isRed(fx::excel::Worksheet &sheet, int row, int column) const;

    fx::ScopedScriptedUi ui;
    fx::excel::Application app;
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
};

} // namespace sumtest
