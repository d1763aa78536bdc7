// The price tables' record dialogs opened from the price-table window: add,
// modify, step and the tables' own rules (numbering, the name + size rule of
// hardware, fees found by the name they were loaded with).
#include "common/ini.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/tests/fixture.h"
#include "stockvault/ui/dis_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/record_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace stockvault::test {

namespace {

class PriceDialogs : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        freshProgramState();
        writeBytes(QStringLiteral("cllb.txt"), fx::toGbk(QStringLiteral("普通铝材\r\n断桥铝材\r\n")));
        for (const char *sql : {
                 "INSERT INTO lcName VALUES (0,'50平开窗','外框','PK5001',0.862,0,'普通铝材','1.2mm'),"
                 "(1,'50平开窗','扇料','PK5002',0.795,0,'普通铝材',NULL),(2,'90推拉窗','上滑','TL01',1.1,1,'断桥铝材',NULL)",
                 "INSERT INTO pjName VALUES (0,'五金','执手','A',NULL,'个',12,1,NULL),(1,'五金','执手','B',NULL,'个',15,0.9,NULL)",
                 "INSERT INTO FyTable VALUES ('运''输费',5,0),('安装费',12,0)",
             })
            conn.execute(QString::fromUtf8(sql));
        form = std::make_unique<MainForm>(folder, QString());
        s.ui.clearTranscript();
    }
    void TearDown() override
    {
        form.reset();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    // Opens the price-table window on a table: 6 lcName, 7 pjName, 8 blName, 9 FyTable.
    QTableWidget *openTable(int button)
    {
        form->toolbarClick(button);
        dis = static_cast<DisForm *>(loadedForm(QStringLiteral("DisForm")));
        return dis ? dis->findChild<QTableWidget *>(QStringLiteral("Flex")) : nullptr;
    }
    template <class T> T *box(QWidget *d, const char *name) { return d->findChild<T *>(QString::fromLatin1(name)); }
    QStringList messages()
    {
        QStringList out;
        for (const QString &l : s.ui.transcript())
            if (l.startsWith(QStringLiteral("msgbox ")))
                out << l.mid(QStringLiteral("msgbox 系统提示 | ").size());
        s.ui.clearTranscript();
        return out;
    }

    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> form;
    DisForm *dis = nullptr;
};

TEST_F(PriceDialogs, ProfileModifyStepsThroughTheWindowsRows)
{
    QTableWidget *flex = openTable(6);
    ASSERT_TRUE(flex);
    flex->setCurrentCell(0, 0); // grid row 1: record 0
    shared().MyFrom = 1;
    shared().MyMode = 2;
    shared().MyTableNo = 1;
    InData d;
    auto *prev = box<QPushButton>(&d, "Command1");
    auto *next = box<QPushButton>(&d, "Command2");
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(box<QLineEdit>(&d, "Text1")->text(), QStringLiteral("0"));
    EXPECT_FALSE(box<QLineEdit>(&d, "Text1")->isEnabled());
    EXPECT_EQ(box<QComboBox>(&d, "Combo2")->currentText(), QStringLiteral("外框"));
    EXPECT_EQ(box<QComboBox>(&d, "Combo3")->count(), 2); // cllb.txt
    // Two steps down reach the last record: next off, previous on.
    next->click();
    next->click();
    EXPECT_EQ(flex->currentRow(), 2);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_EQ(box<QLineEdit>(&d, "Text2")->text(), QStringLiteral("TL01"));
    EXPECT_TRUE(box<QRadioButton>(&d, "Option1")->isChecked());
    EXPECT_EQ(flex->item(2, 0)->background().color(), QColor(255, 255, 192)); // the window's highlight follows
    // Change the weight as typed with a trailing zero, and clear the remark: it stays.
    box<QLineEdit>(&d, "Text3")->setText(QStringLiteral("1.50"));
    d.ok();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("记录修改成功! -> OK")});
    EXPECT_EQ(rows(QStringLiteral("lcName")).last(), QStringLiteral("2|90推拉窗|上滑|TL01|1.5|1|断桥铝材|<null>"));
    // A weight that is not a number is refused, nothing stored.
    box<QLineEdit>(&d, "Text3")->setText(QStringLiteral("重"));
    d.ok();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("当前错误:“线重”必须填写数字 -> OK")});
    EXPECT_EQ(rows(QStringLiteral("lcName")).last(), QStringLiteral("2|90推拉窗|上滑|TL01|1.5|1|断桥铝材|<null>"));
}

TEST_F(PriceDialogs, AddFromTheWindowNumbersAfterTheHighest)
{
    QTableWidget *flex = openTable(6);
    flex->setCurrentCell(1, 0);
    // Through the window's add command: the dialog starts from the current record.
    s.ui.formSet(QStringLiteral("inData"), QStringLiteral("Text2"), QStringLiteral("PK5009"));
    s.ui.formClick(QStringLiteral("inData"), QStringLiteral("Command3"));
    s.ui.formSet(QStringLiteral("inData"), QStringLiteral("Text2"), QStringLiteral("PK5010"));
    s.ui.formClick(QStringLiteral("inData"), QStringLiteral("Command3"));
    dis->toolbarClick(3);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("记录添加成功! -> OK"), QStringLiteral("记录添加成功! -> OK")}));
    const QStringList all = rows(QStringLiteral("lcName"));
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[3], QStringLiteral("3|50平开窗|扇料|PK5009|0.795|0|普通铝材|<null>"));
    EXPECT_TRUE(all[4].startsWith(QStringLiteral("4|")));
    EXPECT_EQ(flex->rowCount(), 5); // re-read after the dialog closed

    // An empty table starts at 0: the glass table from the window.
    flex = openTable(8);
    ASSERT_EQ(flex->rowCount(), 1);
    s.ui.formSet(QStringLiteral("inData2"), QStringLiteral("Text2"), QStringLiteral("5mm白玻"));
    s.ui.formSet(QStringLiteral("inData2"), QStringLiteral("Text3"), QStringLiteral("45.00"));
    s.ui.formSet(QStringLiteral("inData2"), QStringLiteral("Text4"), QStringLiteral("0.9"));
    s.ui.formClick(QStringLiteral("inData2"), QStringLiteral("Command3"));
    dis->toolbarClick(3);
    EXPECT_EQ(rows(QStringLiteral("blName")), QStringList{QStringLiteral("0|5mm白玻|45|0.9|<null>")});
}

// A new install's category list (cllb.txt beside the program) offers every
// category of the shipped profile list, in the profile dialog.
TEST_F(PriceDialogs, ANewInstallOffersTheShippedCategories)
{
    QFile::remove(path(QStringLiteral("cllb.txt")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/cllb.txt"), path(QStringLiteral("cllb.txt"))));
    QStringList shipped;
    {
        fx::db::Connection install = fx::db::Connection::open(QStringLiteral(FX_INSTALL_DIR "/mdb"), QStringLiteral("newdb.mdb"));
        QSqlQuery q = install.query(QStringLiteral("SELECT DISTINCT 材料类别 FROM lcName ORDER BY 材料类别"));
        while (q.next())
            shipped << q.value(0).toString();
    }
    ASSERT_FALSE(shipped.isEmpty());
    openTable(6);
    shared().MyFrom = 1;
    shared().MyMode = 1;
    shared().MyTableNo = 1;
    InData d;
    QStringList offered;
    auto *categories = box<QComboBox>(&d, "Combo3");
    for (int i = 0; i < categories->count(); ++i)
        offered << categories->itemText(i);
    for (const QString &c : shipped)
        EXPECT_TRUE(offered.contains(c)) << qPrintable(c) << " not in " << qPrintable(offered.join(','));
}

TEST_F(PriceDialogs, HardwareKeepsNameAndSizeUnique)
{
    QTableWidget *flex = openTable(7);
    flex->setCurrentCell(0, 0); // 执手 A
    struct Case {
        int mode;
        const char *size;
        const char *price;
        const char *message;
    };
    const Case cases[] = {
        {1, "A", "12",
         "数据库中已存在相同记录,请核对后重试!\\n附件单价表中已有名称为“执手”、规格为“A”的记录(编号0,单价12),"
         "报价按名称和规格只用一条记录。要改它的单价,请选中它用“修改数据”。 -> OK"},
        {1, "C", "13", "记录添加成功! -> OK"},
        {2, "A", "12.5", "记录修改成功! -> OK"}, // its own name and size are no duplicate
        {2, "B", "12.5",
         "数据库中已存在相同记录,请核对后重试!\\n附件单价表中已有名称为“执手”、规格为“B”的记录(编号1,单价15),"
         "报价按名称和规格只用一条记录。要改它的单价,请选中它用“修改数据”。 -> OK"},
        {2, "A", "abc", "当前错误:“单价”必须填写数字 -> OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        shared().MyFrom = 1;
        shared().MyMode = qint16(c.mode);
        shared().MyTableNo = 2;
        InData1 d;
        box<QLineEdit>(&d, "Text2")->setText(QString::fromUtf8(c.size));
        box<QLineEdit>(&d, "Text5")->setText(QString::fromUtf8(c.price));
        d.ok();
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(rows(QStringLiteral("pjName")),
              (QStringList{QStringLiteral("0|五金|执手|A|<null>|个|12.5|1|<null>"),
                           QStringLiteral("1|五金|执手|B|<null>|个|15|0.9|<null>"),
                           QStringLiteral("2|五金|执手|C|<null>|个|13|1|<null>")}));
}

// The quotation finds a profile's record by its code and a glass's by its
// name (letter case aside, as the price queries join them): a second record
// with the key of another is refused as hardware's name and size are, the
// record that holds it named, where it was listed under "记录添加成功!" and
// never priced. A record modified keeps its own key. Keys compare with
// full-width letters and digits read as ASCII and blanks of both kinds
// trimmed ("５mm白玻", "5mm白玻　"), and the refusal names the stored
// record in its own spelling ("PK5001", not the typed "pk5001").
TEST_F(PriceDialogs, ProfilesAndGlassKeepTheKeyTheirPriceIsFoundBy)
{
    conn.execute(QStringLiteral("INSERT INTO blName VALUES (0,'5mm白玻',38,1,NULL),(1,'6mm白玻',45,1,NULL)"));
    auto refusal = [](const QString &held, const QString &typed) {
        const bool profile = held.startsWith(QStringLiteral("PK"));
        QString m = QStringLiteral("数据库中已存在相同记录,请核对后重试!\\n")
            + (profile ? QStringLiteral("主材线重表中已有代号为“%1”的记录(编号0,线重0.862),报价按代号只用一条记录。")
                       : QStringLiteral("玻璃单价表中已有名称为“%1”的记录(编号0,单价38),报价按名称只用一条记录。"))
                  .arg(held);
        if (typed != held)
            m += QStringLiteral("填写的“%1”与它只差全角半角、大小写或首尾的空格。").arg(typed);
        return m + (profile ? QStringLiteral("要改它的线重") : QStringLiteral("要改它的单价"))
            + QStringLiteral(",请选中它用“修改数据”。 -> OK");
    };
    const QString pk = QStringLiteral("PK5001"), glass = QStringLiteral("5mm白玻");
    struct Case {
        int table;  // 1 lcName, 3 blName
        int mode;   // 1 add, 2 modify the record of grid row `row`
        int row;
        QString key;
        QString message;
    };
    const Case cases[] = {
        {1, 1, 0, pk, refusal(pk, pk)},
        {1, 1, 0, QStringLiteral("pk5001"), refusal(pk, QStringLiteral("pk5001"))},
        {1, 1, 0, QStringLiteral("PK5001\u3000"), refusal(pk, QStringLiteral("PK5001\u3000"))},
        {1, 1, 0, QStringLiteral("ＰＫ5001"), refusal(pk, QStringLiteral("ＰＫ5001"))},
        {1, 1, 0, QStringLiteral("\u3000ｐｋ５００１ "), refusal(pk, QStringLiteral("\u3000ｐｋ５００１"))},
        {1, 2, 1, pk, refusal(pk, pk)}, // record 1 given record 0's code
        {1, 2, 0, QStringLiteral("ＰＫ5001"), QStringLiteral("记录修改成功! -> OK")}, // its own key, respelt
        {1, 2, 0, pk, QStringLiteral("记录修改成功! -> OK")},
        {1, 1, 0, QStringLiteral("PK5011"), QStringLiteral("记录添加成功! -> OK")},
        {3, 1, 0, glass, refusal(glass, glass)},
        {3, 2, 1, QStringLiteral("5MM白玻"), refusal(glass, QStringLiteral("5MM白玻"))},
        {3, 1, 0, QStringLiteral("5mm白玻\u3000"), refusal(glass, QStringLiteral("5mm白玻\u3000"))},
        {3, 1, 0, QStringLiteral("\u30005mm白玻"), refusal(glass, QStringLiteral("\u30005mm白玻"))},
        {3, 1, 0, QStringLiteral("５mm白玻"), refusal(glass, QStringLiteral("５mm白玻"))},
        {3, 1, 0, QStringLiteral("5ｍｍ白玻"), refusal(glass, QStringLiteral("5ｍｍ白玻"))},
        {3, 2, 1, QStringLiteral("5mm白玻\u3000"), refusal(glass, QStringLiteral("5mm白玻\u3000"))},
        {3, 2, 0, glass, QStringLiteral("记录修改成功! -> OK")},
        {3, 1, 0, QStringLiteral("8mm白玻"), QStringLiteral("记录添加成功! -> OK")},
        // Other characters are kept apart: a full-width stop is no ".".
        {3, 1, 0, QStringLiteral("5mm白玻。"), QStringLiteral("记录添加成功! -> OK")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + std::to_string(c.mode));
        QTableWidget *flex = openTable(c.table == 1 ? 6 : 8);
        ASSERT_TRUE(flex);
        flex->setCurrentCell(c.row, 0);
        shared().MyFrom = 1;
        shared().MyMode = qint16(c.mode);
        shared().MyTableNo = qint16(c.table);
        std::unique_ptr<RecordDialog> d;
        if (c.table == 1)
            d = std::make_unique<InData>();
        else
            d = std::make_unique<InData2>();
        box<QLineEdit>(d.get(), "Text2")->setText(c.key);
        d->ok();
        EXPECT_EQ(messages(), QStringList{c.message});
    }
    EXPECT_EQ(rows(QStringLiteral("lcName")).size(), 4);
    EXPECT_EQ(rows(QStringLiteral("blName")),
              (QStringList{QStringLiteral("0|5mm白玻|38|1|<null>"), QStringLiteral("1|6mm白玻|45|1|<null>"),
                           QStringLiteral("2|8mm白玻|38|1|<null>"), QStringLiteral("3|5mm白玻。|38|1|<null>")}));
}

// Hardware's name and size compare folded too, and the refusal names the
// record held.
TEST_F(PriceDialogs, HardwareNamesTheRecordItHoldsInItsOwnSpelling)
{
    QTableWidget *flex = openTable(7);
    flex->setCurrentCell(0, 0); // 执手 A
    shared().MyFrom = 1;
    shared().MyMode = 1;
    shared().MyTableNo = 2;
    InData1 d;
    box<QLineEdit>(&d, "Text2")->setText(QStringLiteral("ａ\u3000"));
    d.ok();
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "数据库中已存在相同记录,请核对后重试!\\n附件单价表中已有名称为“执手”、规格为“A”的记录(编号0,单价12),"
                              "报价按名称和规格只用一条记录。填写的“执手”“ａ\u3000”与它只差全角半角、大小写或首尾的空格。"
                              "要改它的单价,请选中它用“修改数据”。 -> OK")});
    EXPECT_EQ(rows(QStringLiteral("pjName")).size(), 2);
}

// Every figure of a record is read whole, as typed with a Chinese input
// method too; a weight of 0 or below is refused (the profile would drop out
// of the kg/m² figure); a figure beyond a single-precision number is the
// overflow error, where 1e39 was stored as 0 under "记录添加成功!".
TEST_F(PriceDialogs, FiguresAreReadWholeAndAWeightMustBeAboveZero)
{
    const QString huge = QStringLiteral("1") + QString(39, QLatin1Char('0'));
    const QString overflow = QStringLiteral("当前错误:溢出:“%1”的数值超出了可以保存的范围(单精度数,最大约为3.4E+38) -> OK");
    const QString weightRefused =
        QStringLiteral("线重请输入大于0的数字!\\n线重为0或负数时,这种主材的重量不计入报价(或从中减去)。 -> OK");
    struct Case {
        int table;           // 1 lcName, 2 pjName, 3 blName
        const char *box;
        QString text;
        QString message;
        QString stored;      // the new record's figure, "" when none was added
    };
    const Case cases[] = {
        {1, "Text3", QStringLiteral("０．８６"), QStringLiteral("记录添加成功! -> OK"), QStringLiteral("0.86")},
        {1, "Text3", QStringLiteral("0。795"), QStringLiteral("记录添加成功! -> OK"), QStringLiteral("0.795")},
        {1, "Text3", QStringLiteral("0"), weightRefused, {}},
        {1, "Text3", QStringLiteral("－0.5"), weightRefused, {}},
        {1, "Text3", QStringLiteral("0.8kg"), QStringLiteral("当前错误:“线重”必须填写数字 -> OK"), {}},
        {1, "Text3", QStringLiteral("1e39"), QStringLiteral("当前错误:“线重”必须填写数字 -> OK"), {}},
        {1, "Text3", huge, overflow.arg(QStringLiteral("线重")), {}},
        {2, "Text5", QStringLiteral("１，２００"), QStringLiteral("记录添加成功! -> OK"), QStringLiteral("1200")},
        {2, "Text5", QStringLiteral("1,2"), QStringLiteral("当前错误:“单价”必须填写数字 -> OK"), {}},
        {2, "Text6", QStringLiteral("&H10"), QStringLiteral("当前错误:“折扣量”必须填写数字 -> OK"), {}},
        {2, "Text6", huge, overflow.arg(QStringLiteral("折扣量")), {}},
        {3, "Text3", QStringLiteral("36abc"), QStringLiteral("当前错误:“单价”必须填写数字 -> OK"), {}},
        {3, "Text3", huge + QStringLiteral(".5"), overflow.arg(QStringLiteral("单价")), {}},
        {3, "Text3", QStringLiteral("1") + QString(400, QLatin1Char('0')),
         QStringLiteral("当前错误:溢出:“单价”的数值超出了可以计算的范围 -> OK"), {}},
        {3, "Text4", QStringLiteral("０。９５"), QStringLiteral("记录添加成功! -> OK"), QStringLiteral("0.95")},
    };
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        shared().MyFrom = 1;
        shared().MyMode = 1;
        shared().MyTableNo = qint16(c.table);
        static const char *const tables[] = {nullptr, "lcName", "pjName", "blName"};
        const QString table = QString::fromLatin1(tables[c.table]);
        const int before = rows(table).size();
        std::unique_ptr<RecordDialog> d;
        // Each added record a key of its own; the other figures as a shop types them.
        const QString key = QStringLiteral("K%1").arg(++added);
        if (c.table == 1) {
            d = std::make_unique<InData>();
            box<QComboBox>(d.get(), "Combo1")->setEditText(QStringLiteral("50平开窗"));
            box<QComboBox>(d.get(), "Combo2")->setEditText(QStringLiteral("外框"));
            box<QComboBox>(d.get(), "Combo3")->setEditText(QStringLiteral("普通铝材"));
            box<QLineEdit>(d.get(), "Text2")->setText(key);
            box<QLineEdit>(d.get(), "Text3")->setText(QStringLiteral("1"));
        } else if (c.table == 2) {
            d = std::make_unique<InData1>();
            box<QComboBox>(d.get(), "Combo1")->setEditText(QStringLiteral("五金"));
            box<QComboBox>(d.get(), "Combo2")->setEditText(key);
            for (const auto &[name, value] : {std::pair{"Text2", "A"}, {"Text4", "个"}, {"Text5", "1"}, {"Text6", "1"}})
                box<QLineEdit>(d.get(), name)->setText(QString::fromUtf8(value));
        } else {
            d = std::make_unique<InData2>();
            box<QLineEdit>(d.get(), "Text2")->setText(key);
            box<QLineEdit>(d.get(), "Text3")->setText(QStringLiteral("1"));
            box<QLineEdit>(d.get(), "Text4")->setText(QStringLiteral("1"));
        }
        box<QLineEdit>(d.get(), c.box)->setText(c.text);
        d->ok();
        EXPECT_EQ(messages(), QStringList{c.message});
        const QStringList after = rows(table);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(after.size(), before);
            continue;
        }
        ASSERT_EQ(after.size(), before + 1);
        // The figure's column: 线重 4, 单价 6 / 2, 折扣量 7 / 3.
        const int column = c.table == 1 ? 4 : c.table == 2 ? (QByteArray(c.box) == "Text5" ? 6 : 7)
                                                              : (QByteArray(c.box) == "Text3" ? 2 : 3);
        EXPECT_EQ(after.last().split(QLatin1Char('|')).value(column), c.stored);
    }
}

// A series loaded (or typed) stays a series typed when the box is left: a
// click into 线重 leaves 主材名称 as it is, where the list made the series
// current as if picked and emptied the name; a series picked from the list
// still refills the names and empties the name box.
TEST_F(PriceDialogs, LeavingTheSeriesBoxKeepsTheName)
{
    QTableWidget *flex = openTable(6);
    flex->setCurrentCell(0, 0); // 50平开窗 外框 PK5001
    shared().MyFrom = 1;
    shared().MyMode = 2;
    shared().MyTableNo = 1;
    InData d;
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    auto *series = box<QComboBox>(&d, "Combo1");
    auto *name = box<QComboBox>(&d, "Combo2");
    auto *weight = box<QLineEdit>(&d, "Text3");
    ASSERT_EQ(name->currentText(), QStringLiteral("外框"));
    series->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(series->lineEdit()->hasFocus());
    weight->setFocus(); // the click into 线重
    QCoreApplication::processEvents();
    ASSERT_TRUE(weight->hasFocus());
    EXPECT_EQ(series->currentIndex(), series->findText(QStringLiteral("50平开窗"))); // the list took it
    EXPECT_EQ(name->currentText(), QStringLiteral("外框"));
    weight->setText(QStringLiteral("0.9"));
    d.ok();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("记录修改成功! -> OK")});
    EXPECT_EQ(rows(QStringLiteral("lcName")).first(), QStringLiteral("0|50平开窗|外框|PK5001|0.9|0|普通铝材|1.2mm"));
    // Picked from the list: the names of that series, the name box empty.
    series->setCurrentIndex(series->findText(QStringLiteral("90推拉窗")));
    EXPECT_EQ(name->currentText(), QString());
    EXPECT_EQ(name->count(), 1);
    EXPECT_EQ(name->itemText(0), QStringLiteral("上滑"));
}

TEST_F(PriceDialogs, FeeIsFoundByTheNameItWasLoadedWith)
{
    QTableWidget *flex = openTable(9);
    ASSERT_TRUE(flex);
    flex->setCurrentCell(1, 0); // ordered by name: 运'输费 second
    ASSERT_EQ(flex->item(1, 0)->text(), QStringLiteral("运'输费"));
    shared().MyMode = 2;
    shared().MyTableNo = 4;
    InData2 d;
    EXPECT_TRUE(d.feeMode());
    EXPECT_FALSE(box<QLineEdit>(&d, "Text4")->isVisibleTo(&d));
    EXPECT_FALSE(box<QPushButton>(&d, "Command2")->isEnabled()); // the last row
    box<QLineEdit>(&d, "Text1")->setText(QStringLiteral("运费"));
    box<QLineEdit>(&d, "Text2")->setText(QString());
    box<QLineEdit>(&d, "Text3")->setText(QStringLiteral("3"));
    d.ok();
    // Renamed; the emptied amount is stored as 0; a second OK finds no row by the old name.
    d.ok();
    const QStringList m = messages();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0], QStringLiteral("记录修改成功! -> OK"));
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("当前错误:"))) << qPrintable(m[1]);
    EXPECT_EQ(rows(QStringLiteral("FyTable")),
              (QStringList{QStringLiteral("运费|0|3"), QStringLiteral("安装费|12|0")}));
}

} // namespace

} // namespace stockvault::test
