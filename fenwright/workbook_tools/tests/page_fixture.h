#pragma once
// Fixture of the workbook tools' tests: cutting-list pages built in code on
// the workbook engine, an install folder with a fresh sysInfo.ini, the
// scripted UI, and the shared state pointing at both.
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"
#include "host/testing/qstring_print.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace wbtest {

void ensureApp();

struct ProfileRow {
    QVariant name = QStringLiteral("边框"), code = QStringLiteral("KC-01"), length = 1500, quantity, angle = 90;
};
struct GlassRow {
    QVariant width = 600, height = 900, quantity, name = QStringLiteral("5mm白玻");
};
struct HardwareRow {
    QVariant name = QStringLiteral("执手"), code = QStringLiteral("ZS-1"), unit = QStringLiteral("个"), quantity,
             requirement = QStringLiteral("银色");
};

// One page's cells. An item whose quantity is left invalid gets the formula
// "=2*I<row of this page's count>", tied to the page's window count.
struct Page {
    QString marker = QStringLiteral("门窗立面");
    QVariant windowNumber = QStringLiteral("C1");
    QVariant count = 2;
    QVariant series = QStringLiteral("70平开");
    QVariant colour = QStringLiteral("白色");
    QVariant size = QStringLiteral("1500*1800");
    QVariant elevation = QStringLiteral("立面一");
    QVariant openingArea = 2.7, frameArea = 2.5;
    QVariant drawingNumber = QStringLiteral("T-01");
    QVariant requirements[4] = {QStringLiteral("要求一"), QStringLiteral("要求二"), QStringLiteral("要求三"),
                                QStringLiteral("要求四")};
    QList<ProfileRow> profiles{ProfileRow{}, ProfileRow{QStringLiteral("中梃"), QStringLiteral("KC-02"), 1400, QVariant(), 90}};
    QList<GlassRow> glass{GlassRow{}};
    QList<HardwareRow> hardware{HardwareRow{}};
    // The frame's labels (page_grid.h's kFrameLabels), as pages made from the
    // standard format or a template hold them.
    bool frame = false;
};

// Writes page at the top row (1, 35, 69 ...) of sheet.
void writePage(fx::excel::Worksheet &sheet, int top, const Page &page);
// Writes pages one after the other from row 1.
void writePages(fx::excel::Worksheet &sheet, const QList<Page> &pages);
// A page with the given window number and count, the rest as Page's defaults.
Page page(const QString &windowNumber, const QVariant &count = 2);

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new workbook of the application, made active, with its first sheet.
    fx::excel::Workbook *newBook();
    void setSetting(const QString &section, const QString &key, const QString &value);
    QStringList messages() const;   // transcript lines of message boxes

    fx::ScopedScriptedUi ui;
    fx::excel::Application app;
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
};

} // namespace wbtest
