// The job error texts, the log written from them, and the single-workbook
// form of the output-file check.
#include "test_support.h"

#include "common/gbk.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace fenwright;

namespace {

class ErrorLog : public fwtest::FenwrightTest {};

TEST_F(ErrorLog, OnlyNonEmptyTextsAreWrittenUnderTheirHeadingsInLogOrder)
{
    JobErrorTexts t;
    // Appended in this order, yet the log lists these texts last: headings follow the order of
    // errorLogHeadings, not the order of appending.
    appendErrorLine(t.ysErr, "窗号C1存在以下错误:系列为空!", kCrLf);
    appendErrorLine(t.ysErr, "窗号C2存在以下错误:洞口面积为空!", kCrLf);
    appendErrorLine(t.pjErr, statisticsFaultLine("a.xls", "S", 3), kCrLf);
    // This line is appended with kCr, yet it still ends in CRLF in the log, and slsrErr, which has
    // no separator at all, also gets one.
    appendErrorLine(t.chlcErr, statisticsFaultLine("b.xls", "表1", 40), kCr);
    t.slsrErr = "数量";
    // An empty returned string means the log was written.
    EXPECT_EQ(writeErrorLog(pt, t), QString());
    QFile f(errorLogPath(pt));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The log holds GBK bytes and is compared byte for byte.
    EXPECT_EQ(bytes, fx::toGbk("配件统计错误:\r\n文件:a.xls中,工作表:S中,行:3中有错误存在,未统计!\r\n"
                               "窗号铝材统计错误:\r\n文件:b.xls中,工作表:表1中,行:40中有错误存在,未统计!\r\n"
                               "数量输入错误:\r\n数量\r\n"
                               "报价数据导出存在以下错误:\r\n窗号C1存在以下错误:系列为空!\r\n窗号C2存在以下错误:洞口面积为空!\r\n"));
    EXPECT_TRUE(t.any());
    t.clear();
    EXPECT_FALSE(t.any());
    // With every text cleared, the log is still rewritten, down to zero bytes.
    writeErrorLog(pt, t);
    EXPECT_EQ(QFileInfo(errorLogPath(pt)).size(), 0);
    EXPECT_EQ(errorLogHeadings().size(), 12);
    EXPECT_EQ(errorLogHeadings().last(), "下料单分页错误:");
}

// A missing folder comes back as a message naming log.txt's path with native separators.
TEST_F(ErrorLog, AnUnwritableLogSaysWhichFileAndWhy)
{
    JobErrorTexts t;
    EXPECT_EQ(writeErrorLog(pt + "/no such folder", t),
              "无法写入文件“" + QDir::toNativeSeparators(pt + "/no such folder/log.txt") + "”：找不到文件夹。文件没有写成。");
}

} // namespace
