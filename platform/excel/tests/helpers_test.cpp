#include "platform/excel/excel.h"
#include "platform/excel/workbook_helpers.h"

#include "platform/ui/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

struct PrepareSave : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir dir;
    QString folder() { return dir.path(); }
    void touch(const QString &name)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    bool exists(const QString &name) { return QFile::exists(dir.filePath(name)); }
};

} // namespace

TEST_F(PrepareSave, RefusesWhileAWorkbookOfThatNameIsOpen)
{
    QTemporaryDir other;
    Workbook *book = app.workbooks()->add();
    app.setDisplayAlerts(false);
    book->saveAs(other.filePath("材料统计.xls"));
    app.setScreenUpdating(false);
    EXPECT_EQ(fx::PrepareSaveXls(&app, folder(), "材料统计"), 1);
    EXPECT_TRUE(app.screenUpdating());
    EXPECT_EQ(scripted.ui.transcript().last(), "msgbox 系统提示 | 请关闭当前已打开的材料统计表格文件后再试！ -> OK");
    EXPECT_EQ(fx::PrepareSaveXls(&app, folder(), "门窗表"), 0);
}

TEST_F(PrepareSave, OverwriteRenameOrCancel)
{
    touch("门窗表.xls");
    touch("材料统计.xls");
    // Yes deletes.
    scripted.ui.answer("Yes");
    EXPECT_EQ(fx::PrepareSaveXls(&app, folder(), "门窗表"), 0);
    EXPECT_FALSE(exists("门窗表.xls"));
    // No renames to the entry with the upper-case extension.
    touch("门窗表.xls");
    scripted.ui.answer("No");
    scripted.ui.answer("旧表");
    EXPECT_EQ(fx::PrepareSaveXls(&app, folder(), "门窗表"), 0);
    EXPECT_TRUE(exists("旧表.XLS"));
    EXPECT_FALSE(exists("门窗表.xls"));
    EXPECT_TRUE(exists("材料统计.xls"));
    // Cancel stops; the same name, an empty entry and a path stop with screen updating back on.
    struct Case { QStringList answers; bool cancelEntry; };
    const Case stops[] = {{{"Cancel"}, false}, {{"No", "材料统计"}, false}, {{"No"}, true}, {{"No", "../x"}, false},
                          {{"No", "sub/x"}, false}};
    for (const Case &c : stops) {
        for (const QString &a : c.answers)
            scripted.ui.answer(a);
        if (c.cancelEntry)
            scripted.ui.answerCancel();
        app.setScreenUpdating(false);
        EXPECT_EQ(fx::PrepareSaveXls(&app, folder(), "材料统计"), 1) << c.answers.join(',').toStdString();
        EXPECT_TRUE(app.screenUpdating());
        EXPECT_TRUE(exists("材料统计.xls"));
    }
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("../x.XLS")));
    // A rename onto an existing file reports the error and stops.
    touch("门窗表.xls");
    scripted.ui.answer("No");
    scripted.ui.answer("旧表");
    EXPECT_EQ(fx::PrepareSaveXls(&app, folder(), "门窗表"), 1);
    EXPECT_EQ(scripted.ui.transcript().last(), "msgbox 系统提示 | 当前错误:文件已存在 -> OK");
    EXPECT_TRUE(exists("门窗表.xls"));
}

TEST(RangeStyles, BuiltInStylesAndPositions)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    ws->range("F3").setValue(1234.5);
    ws->range("F3").setStyle("Comma");
    EXPECT_EQ(ws->range("F3").style(), "Comma");
    EXPECT_EQ(ws->range("F3").text().trimmed(), "1,234.50");
    ws->range("G3").setValue(0.25);
    ws->range("G3").setStyle("Percent");
    EXPECT_EQ(ws->range("G3").text(), "25%");
    ws->range("G3").font().setBold(true);
    ws->range("G3").setStyle("Normal");
    EXPECT_FALSE(ws->range("G3").font().bold());
    EXPECT_EQ(ws->range("G3").text(), "0.25");
    ws->range("A2").setRowHeight(30);
    EXPECT_DOUBLE_EQ(ws->range("A3").top(), ws->standardHeight() + 30);
    EXPECT_DOUBLE_EQ(ws->range("A1:A3").height(), 2 * ws->standardHeight() + 30);
    ws->range("A1").setColumnWidth(10);
    EXPECT_DOUBLE_EQ(ws->range("B1").left(), (70 + 5) * 0.75);
    ws->range("A1:C1").setValue(QVariantList{1, 2, 3});
    EXPECT_EQ(ws->range("C1").value().toDouble(), 3);
}
