// Texts in order as a spreadsheet program orders them for Chinese: lists of
// Chinese, Latin and mixed texts in comparisons, criteria, LOOKUP, MATCH,
// VLOOKUP and HLOOKUP, and the shell's sort, each against LibreOffice in a
// Chinese (zh-CN) locale. openpyxl writes the book, LibreOffice calculates
// it, and the engine (or the shell) must give the same.
#include "platform/excel/excel.h"

#include "platform/ui/scripted_ui.h"
#include "host/testing/shell_run.h"
#include "shown_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;
using fx::exceltest::shown;

namespace {

// Columns of texts on sheet 数据 (a JSON object: letter -> list, null for a
// blank), each formula in column A of sheet 公式; prints the values
// LibreOffice gives the formulas, as a JSON list. LibreOffice runs with the
// locale zh-CN, as a Chinese user's does.
const char *kWriteAndCalculate = R"py(
import sys, json, os, subprocess, tempfile, openpyxl
path, columns, formulas = sys.argv[1], json.loads(sys.argv[2]), json.loads(sys.argv[3])
wb = openpyxl.Workbook()
d = wb.active
d.title = "数据"
for letter, values in columns.items():
    for r, v in enumerate(values, 1):
        if v is not None:
            d[letter + str(r)] = v
f = wb.create_sheet("公式")
for i, text in enumerate(formulas, 1):
    f.cell(i, 1, text)
wb.save(path)
with tempfile.TemporaryDirectory() as tmp:
    os.makedirs(tmp + "/profile/user")
    with open(tmp + "/profile/user/registrymodifications.xcu", "w") as x:
        x.write('<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry">'
                '<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse">'
                '<value>zh-CN</value></prop></item></oor:items>')
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "xlsx", "--outdir", tmp, path], check=True, capture_output=True,
                   env=dict(os.environ, LC_ALL="C.UTF-8"))
    out = openpyxl.load_workbook(os.path.join(tmp, os.path.basename(path)), data_only=True)["公式"]
    print(json.dumps([out.cell(i, 1).value for i in range(1, len(formulas) + 1)], ensure_ascii=False))
)py";

// What LibreOffice gives the formulas over the columns (the book is left at path).
QJsonArray libreOffice(const QString &path, const QJsonObject &columns, const QStringList &formulas)
{
    const auto run = fx::shelltest::runPython(
        QString::fromUtf8(kWriteAndCalculate),
        {path, QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact)),
         QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(formulas)).toJson(QJsonDocument::Compact))});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).array();
}

// The lists, each ascending as LibreOffice orders texts for Chinese: in
// pinyin, homophones by their code (常 before 长, 做 before 座), Latin before
// Chinese and without regard to case.
const QStringList kChinese = {"阿", "白", "玻璃", "常", "长", "窗", "固定窗", "合计", "铝材",
                              "门", "平开窗", "推拉窗", "五金", "型材", "中", "做"};
const QStringList kMixed = {"12", "6+12A+6", "a", "b", "C1", "LC-01", "M2", "TL90-01", "Z", "窗", "门", "座"};

QJsonArray list(const QStringList &texts)
{
    QJsonArray a;
    for (const QString &t : texts)
        a.append(t);
    return a;
}

TEST(TextOrder, LookupsComparisonsAndCriteriaGiveWhatLibreOfficeGivesForChineseLatinAndMixedLists)
{
    QJsonObject columns;
    columns["A"] = list(kChinese);
    QStringList descending = kChinese;
    std::reverse(descending.begin(), descending.end());
    columns["B"] = list(descending);
    columns["C"] = list(kMixed);
    // The column's last text under a heading, the shops' LOOKUP("座",…) idiom.
    columns["D"] = list({"门窗编号", "C1", "M2", "TC3", "LC-01"});
    columns["E"] = list({"名称", "铝材", "玻璃", "五金", "Z型材", "合计"});
    // The Chinese list across row 1 (F1:U1), its places in row 2.
    for (int i = 0; i < kChinese.size(); ++i) {
        const QString letter = QString(QChar('F' + i));
        columns[letter] = QJsonArray({kChinese[i], i + 1});
    }

    QStringList f;
    // Between, before, after and on the entries: homophones, Latin before
    // Chinese.
    const QStringList chineseProbes = {"啊", "吧", "厂", "长", "窗户", "门窗", "名称", "行", "一", "重", "座", "A", "做"};
    for (const QString &p : chineseProbes) {
        f << QStringLiteral("=LOOKUP(\"%1\",数据!A1:A16)").arg(p) << QStringLiteral("=MATCH(\"%1\",数据!A1:A16)").arg(p)
          << QStringLiteral("=MATCH(\"%1\",数据!B1:B16,-1)").arg(p)
          << QStringLiteral("=VLOOKUP(\"%1\",数据!A1:A16,1,TRUE)").arg(p)
          << QStringLiteral("=HLOOKUP(\"%1\",数据!F1:U2,2)").arg(p)
          << QStringLiteral("=COUNTIF(数据!A1:A16,\"<%1\")").arg(p);
    }
    const QStringList mixedProbes = {"1", "7", "A1", "B", "c", "LC-1", "m", "TL90-1", "z", "乙", "座位"};
    for (const QString &p : mixedProbes)
        f << QStringLiteral("=LOOKUP(\"%1\",数据!C1:C12)").arg(p) << QStringLiteral("=MATCH(\"%1\",数据!C1:C12,1)").arg(p)
          << QStringLiteral("=COUNTIF(数据!C1:C12,\">=%1\")").arg(p);
    // 〇 reads líng, between 合计 and 铝材 (LibreOffice reads the criterion
    // "<〇" as the number 0, so it is left out of the criteria).
    f << R"(=LOOKUP("〇",数据!A1:A16))" << R"(=MATCH("〇",数据!B1:B16,-1))";
    // Exact matches: equal texts without regard to case.
    f << R"(=MATCH("长",数据!A1:A16,0))" << R"(=MATCH("tl90-01",数据!C1:C12,0))" << R"(=VLOOKUP("玻璃",数据!A1:A16,1,FALSE))";
    // The last text of a column, whole or not.
    f << R"(=LOOKUP("座",数据!D:D))" << R"(=LOOKUP("座",数据!E1:E6))" << R"(=MATCH("座",数据!E:E))";
    // Comparisons: the order, and "=" as texts equal without regard to case
    // (ａ and a: neither apart nor equal).
    const QList<QPair<QString, QString>> pairs = {{"门", "座"}, {"阿", "吧"}, {"常", "长"}, {"z", "阿"}, {"a", "B"},
                                                  {"a-b", "ab"}, {"ａ", "a"}, {"A", "a"}, {"门 窗", "门窗"}, {"丂", "阿"}};
    for (const auto &[x, y] : pairs)
        for (const char *op : {"<", "<=", "=", "<>", ">"})
            f << QStringLiteral("=\"%1\"%2\"%3\"").arg(x, QString::fromLatin1(op), y);

    QTemporaryDir tmp;
    const QString path = tmp.filePath("order.xlsx");
    const QJsonArray expected = libreOffice(path, columns, f);
    ASSERT_EQ(expected.size(), f.size());

    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->open(path);
    Worksheet *sheet = book->sheet(QStringLiteral("公式"));
    for (int i = 0; i < f.size(); ++i)
        EXPECT_EQ(shown(sheet->cells(i + 1, 1).value()).toStdString(), shown(expected[i]).toStdString()) << f[i].toStdString();
    book->close(false);
}

TEST(TextOrder, TheShellsSortGivesLibreOfficesOrder)
{
    // A list out of order: Chinese homophones, Latin of both cases, codes,
    // numbers (before every text). LibreOffice's order of it is each entry's
    // place, counted by its own comparisons: 1 + the entries before it.
    const QJsonArray texts = {"座", "推拉窗", "b", "C1", "常", "门窗", 12, "长", "啊", "TL90-01", "Z", "阿", "做",
                              "6+12A+6", "门", "a", 5, "〇", "铝材", "LC-01"};
    const int n = int(texts.size());
    QStringList f;
    for (int i = 1; i <= n; ++i)
        f << QStringLiteral("=1+SUMPRODUCT(--(数据!A$1:A$%1<数据!A%2))").arg(n).arg(i);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("sort.xlsx");
    const QJsonArray places = libreOffice(path, QJsonObject{{"A", texts}}, f);
    ASSERT_EQ(places.size(), n);
    QStringList expected(n);
    for (int i = 0; i < n; ++i) {
        const int place = places[i].toInt();
        ASSERT_TRUE(place >= 1 && place <= n && expected[place - 1].isNull()) << "a tie at " << i; // no two alike
        expected[place - 1] = shown(texts[i]);
    }

    const auto run = fx::shelltest::runShellScript(tmp.filePath("sort.txt"), QStringLiteral("open \"%1\"\nsheet 数据\nselect A1:A%2\nsort 1\nprint A1:A%2\n")
                                                                                  .arg(path)
                                                                                  .arg(n));
    ASSERT_EQ(run.status, 0) << run.lines.join('\n').toStdString();
    QStringList printed;
    for (const QString &line : run.lines)
        if (!line.startsWith(QLatin1String("open ")))
            printed << line;
    EXPECT_EQ(printed, expected);
}

TEST(TextOrder, CaseWeighsInASortOnlyWhenAsked)
{
    // As LibreOffice sorts B a b A ａ: ignoring case the alike keep their
    // order (a A ａ, B b); with MatchCase the small letter comes first, and
    // the full-width one after its narrow twin.
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *s = app.workbooks()->add()->sheet(1);
    for (const bool matchCase : {false, true}) {
        const QStringList items = {"B", "a", "b", "A", "ａ"};
        for (int r = 0; r < items.size(); ++r)
            s->cells(r + 1, 1).setValue(items[r]);
        s->range("A1:A5").sort(s->range("A1"), xlAscending, Range(), xlAscending, Range(), xlAscending, xlNo, 1, matchCase);
        QStringList sorted;
        for (int r = 1; r <= items.size(); ++r)
            sorted << s->cells(r, 1).value().toString();
        EXPECT_EQ(sorted, matchCase ? QStringList({"a", "ａ", "A", "b", "B"}) : QStringList({"a", "A", "ａ", "B", "b"}));
    }
}

} // namespace
