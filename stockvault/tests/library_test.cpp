// The template library manager, the pick lists, the settings window and the
// About box through the scripted UI, on a library of their own.
#include "common/gbk.h"
#include "common/ini.h"
#include "common/scratch.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/tests/fixture.h"
#include "stockvault/ui/dwg_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/xld_item.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace stockvault::test {

namespace {

// Encodes a solid 40×30 image of the given colour as BMP bytes in memory; each template record
// gets these bytes as its thumbnail blob.
QByteArray bmp(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Fixture with its own program folder: cs.ini points both path1 and path2 at the mdb folder, a
// template library xltDb.mdb is made there, and a main form is built on that folder.
class Library : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        // The shared connection is released before the whole shared state is replaced, so no
        // connection or folder from an earlier test carries into this one.
        shared().MyConn.reset();
        shared() = SharedState{};
        for (const char *key : {"path1", "path2"})
            ASSERT_TRUE(fx::WriteIni(path(QStringLiteral("cs.ini")), QStringLiteral("sysPath"), QString::fromLatin1(key),
                                     path(QStringLiteral("mdb"))));
        // CreateIfMissing makes a fresh library file in the mdb folder, and the next line adds
        // whichever template tables it lacks.
        lib = fx::db::Connection::open(path(QStringLiteral("mdb")), QStringLiteral("xltDb.mdb"), fx::db::OpenMode::CreateIfMissing);
        lib.createMissingTables(fx::db::templateTables());
        // The form is built only after cs.ini and the library exist, because its start-up reads
        // the folder settings.
        form = std::make_unique<MainForm>(folder, QString());
        // Anything the start-up wrote is dropped, so messages() and transcript checks in a test
        // see only that test's own actions.
        s.ui.clearTranscript();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the form goes first, then the library it
        // used, then the shared connection.
        form.reset();
        lib.close();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    // Column mc is the series and xl the name, as the tree checks show. With no description, bz
    // gets a null string variant, so the column is stored as NULL; for example addTemplate("AB",
    // "C") reads back as "…|AB|C|<null>".
    void addTemplate(const QString &series, const QString &name, const QVariant &description = QVariant())
    {
        lib.execute(QStringLiteral("INSERT INTO data (mc, xl, bmp, xls, bz) VALUES (?, ?, ?, ?, ?)"),
                    {series, name, bmp(Qt::blue), QByteArray("xls"),
                     description.isValid() ? description : QVariant(QMetaType(QMetaType::QString))});
    }
    // Each result row becomes one string with its fields joined by '|', and NULL fields written
    // "<null>". For example, ID 2 renamed with no description gives "2|平开门|单扇门|<null>".
    QStringList libRows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = lib.query(sql);
        while (q.next()) {
            QStringList f;
            for (int c = 0; c < q.record().count(); ++c)
                f << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    // Returns the message-box lines since the last call, with the seven-character "msgbox " prefix
    // cut off. It then clears the transcript, so each call reports only what came after the
    // previous one.
    QStringList messages()
    {
        QStringList out;
        for (const QString &l : s.ui.transcript())
            if (l.startsWith(QStringLiteral("msgbox ")))
                out << l.mid(7);
        s.ui.clearTranscript();
        return out;
    }
    // The tree as "series: name, name" lines.
    static QStringList tree(QTreeWidget *t)
    {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QStringList names;
            for (int c = 0; c < t->topLevelItem(i)->childCount(); ++c)
                names << t->topLevelItem(i)->child(c)->text(0);
            out << t->topLevelItem(i)->text(0) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
        }
        return out;
    }
    // Scripts either a click or a value for the named control, keyed by the form's object name.
    // applyFormActions then plays the script against that widget. When click is true, value is
    // ignored.
    void act(QWidget *w, const QString &control, const QString &value = QString(), bool click = false)
    {
        if (click)
            s.ui.formClick(w->objectName(), control);
        else
            s.ui.formSet(w->objectName(), control, value);
        s.ui.applyFormActions(w);
    }

    // The scripted UI lives as long as the fixture and stands in for every message box and file
    // picker the forms open.
    fx::ScopedScriptedUi s;
    fx::db::Connection lib;
    std::unique_ptr<MainForm> form;
};

// "A"+"BC" and "AB"+"C" would run together into the same text, yet they must stay two series. Two
// records both named A/X appear once in the tree. The 21 templates in the series with an
// apostrophe need two pages at twenty per page.
TEST_F(Library, TreeKeepsCollidingNamesApartAndPagesByTwenty)
{
    addTemplate(QStringLiteral("A"), QStringLiteral("BC"), QStringLiteral("说明"));
    addTemplate(QStringLiteral("AB"), QStringLiteral("C"));
    addTemplate(QStringLiteral("A"), QStringLiteral("X"));
    addTemplate(QStringLiteral("A"), QStringLiteral("X"));
    for (int i = 1; i <= 21; ++i)
        addTemplate(QStringLiteral("S'1"), QStringLiteral("T%1").arg(i));
    form->toolbarClick(13);
    auto *dwg = qobject_cast<DwgForm *>(loadedForm(QStringLiteral("DwgForm")));
    ASSERT_TRUE(dwg);
    auto *t = dwg->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    // Only the first two series are compared here; the third, S'1, is checked further down.
    EXPECT_EQ(tree(t).mid(0, 2), (QStringList{QStringLiteral("A: BC, X"), QStringLiteral("AB: C")}));
    // Command1 stays disabled until a series is opened and a template is shown.
    EXPECT_FALSE(dwg->findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());

    // Series A: three thumbnails (two records share the name X).
    t->topLevelItem(0)->setExpanded(true);
    // Series A has three records, so thumbnails Tu1 to Tu3 show and Tu4 stays hidden.
    EXPECT_TRUE(dwg->findChild<QLabel *>(QStringLiteral("Tu3"))->isVisibleTo(dwg));
    EXPECT_FALSE(dwg->findChild<QLabel *>(QStringLiteral("Tu4"))->isVisibleTo(dwg));
    // Opening a series shows the first record's name and description in the edit boxes, and its
    // description as the thumbnail's tooltip.
    EXPECT_EQ(dwg->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("BC"));
    EXPECT_EQ(dwg->findChild<QPlainTextEdit *>(QStringLiteral("Text3"))->toPlainText(), QStringLiteral("说明"));
    EXPECT_EQ(dwg->findChild<QLabel *>(QStringLiteral("Tu1"))->toolTip(), QStringLiteral("说明"));
    // The thumbnails are this program's own, in its folder inside temp1.
    EXPECT_TRUE(QFile::exists(fx::ownScratchFile(path(QStringLiteral("temp1")), QStringLiteral("Tu3.bmp"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("temp1/Tu3.bmp"))));
    // Slot 2 holds the first X record, which has no description, so Text3 is emptied rather than
    // keeping BC's.
    dwg->selectSlot(2);
    EXPECT_EQ(dwg->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("X"));
    EXPECT_TRUE(dwg->findChild<QPlainTextEdit *>(QStringLiteral("Text3"))->toPlainText().isEmpty());

    // The series with an apostrophe: 21 templates on two pages.
    t->topLevelItem(2)->setExpanded(true);
    // Only one series is open at a time: opening the third one collapsed the first.
    EXPECT_FALSE(t->topLevelItem(0)->isExpanded());
    // 21 templates at twenty per page: 20 fill page 1 and 1 is left for page 2.
    EXPECT_EQ(dwg->pageTotal(), 2);
    EXPECT_EQ(dwg->findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("共2页"));
    // Command6 moves to the next page. Page 2 has just T21, in Tu1, so Command6 goes disabled and
    // Command4, the way back, is enabled.
    act(dwg, QStringLiteral("Command6"), QString(), true);
    EXPECT_EQ(dwg->findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("第2页"));
    EXPECT_TRUE(dwg->findChild<QLabel *>(QStringLiteral("Tu1"))->isVisibleTo(dwg));
    EXPECT_FALSE(dwg->findChild<QLabel *>(QStringLiteral("Tu2"))->isVisibleTo(dwg));
    EXPECT_EQ(dwg->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("T21"));
    EXPECT_FALSE(dwg->findChild<QPushButton *>(QStringLiteral("Command6"))->isEnabled());
    EXPECT_TRUE(dwg->findChild<QPushButton *>(QStringLiteral("Command4"))->isEnabled());
    // Collapsing empties the page.
    t->topLevelItem(2)->setExpanded(false);
    EXPECT_FALSE(dwg->findChild<QLabel *>(QStringLiteral("Tu1"))->isVisibleTo(dwg));
    // The whole walk through the tree and the pages raises no message box.
    EXPECT_TRUE(messages().isEmpty());
}

// Two records share one name, so the rename must change only the selected one, ID 2. ID 1 keeps
// its name and its old description.
TEST_F(Library, RenameMovesAndDeleteAsksAndTakesTheRecordChosen)
{
    addTemplate(QStringLiteral("平开窗"), QStringLiteral("单扇"), QStringLiteral("旧说明"));
    addTemplate(QStringLiteral("平开窗"), QStringLiteral("单扇"));
    addTemplate(QStringLiteral("推拉窗"), QStringLiteral("两扇"));
    form->toolbarClick(13);
    auto *dwg = qobject_cast<DwgForm *>(loadedForm(QStringLiteral("DwgForm")));
    ASSERT_TRUE(dwg);
    auto *t = dwg->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    t->topLevelItem(0)->setExpanded(true);
    dwg->selectSlot(2); // the second of the two records named 单扇
    // Text1 takes the new series and Text2 the new name; Command1 stores both and reports success.
    act(dwg, QStringLiteral("Text1"), QStringLiteral("平开门"));
    act(dwg, QStringLiteral("Text2"), QStringLiteral("单扇门"));
    act(dwg, QStringLiteral("Command1"), QString(), true);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("系统提示 | 记录修改成功! -> OK")});
    EXPECT_EQ(libRows(QStringLiteral("SELECT ID, mc, xl, bz FROM data ORDER BY ID")),
              (QStringList{QStringLiteral("1|平开窗|单扇|旧说明"), QStringLiteral("2|平开门|单扇门|<null>"),
                           QStringLiteral("3|推拉窗|两扇|<null>")}));
    EXPECT_EQ(tree(t), (QStringList{QStringLiteral("平开窗: 单扇"), QStringLiteral("平开门: 单扇门"), QStringLiteral("推拉窗: 两扇")}));
    EXPECT_TRUE(t->topLevelItem(1)->isExpanded()); // the new series is shown
    // After the record moves to the new series, it is still the current one.
    EXPECT_EQ(dwg->currentId(), 2);

    // Delete asks; No keeps the record, Yes deletes the one chosen.
    s.ui.answer(QStringLiteral("No"));
    // Answering No to the delete question leaves all three records in place.
    act(dwg, QStringLiteral("Command2"), QString(), true);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("系统提示 | 确实要删除当前记录吗? -> No")});
    EXPECT_EQ(libRows(QStringLiteral("SELECT ID FROM data")).size(), 3);
    s.ui.answer(QStringLiteral("Yes"));
    // Answering Yes deletes the current record, ID 2, and leaves IDs 1 and 3.
    act(dwg, QStringLiteral("Command2"), QString(), true);
    EXPECT_EQ(libRows(QStringLiteral("SELECT ID FROM data ORDER BY ID")), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // The emptied series is gone; the first series is shown.
    EXPECT_EQ(tree(t), (QStringList{QStringLiteral("平开窗: 单扇"), QStringLiteral("推拉窗: 两扇")}));
    EXPECT_TRUE(t->topLevelItem(0)->isExpanded());

    // Clearing the library leaves an empty tree and the pick lists alone.
    lib.execute(QStringLiteral("INSERT INTO xmName VALUES ('工程')"));
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    // Command3 clears the whole library once its question is answered Yes.
    act(dwg, QStringLiteral("Command3"), QString(), true);
    EXPECT_EQ(t->topLevelItemCount(), 0);
    EXPECT_TRUE(libRows(QStringLiteral("SELECT ID FROM data")).isEmpty());
    EXPECT_EQ(libRows(QStringLiteral("SELECT xmName FROM xmName")), QStringList{QStringLiteral("工程")});
}

TEST_F(Library, PickListsAddRenameAndDeleteThePickedEntry)
{
    // The SQL '' stores a single apostrophe, giving 乙'工程. 甲工程 is entered twice, so entries that
    // share a text have to be told apart by position.
    lib.execute(QStringLiteral("INSERT INTO xmName VALUES ('甲工程'),('乙''工程'),('甲工程')"));
    lib.execute(QStringLiteral("INSERT INTO xcys VALUES ('白色')"));
    form->toolbarClick(14);
    auto *item = qobject_cast<XldItem *>(loadedForm(QStringLiteral("xldItem")));
    ASSERT_TRUE(item);
    auto *combo1 = item->findChild<QComboBox *>(QStringLiteral("Combo1"));
    auto *combo2 = item->findChild<QComboBox *>(QStringLiteral("Combo2"));
    // The duplicate stays in the list: three entries, and the first is shown.
    EXPECT_EQ(combo1->count(), 3);
    EXPECT_EQ(combo1->currentText(), QStringLiteral("甲工程"));
    // The colour box is off until Option2 switches to the colour list.
    EXPECT_FALSE(combo2->isEnabled());

    // Add a colour: stored as typed; the window comes back on the project list.
    act(item, QStringLiteral("Option2"), QStringLiteral("True"));
    EXPECT_TRUE(combo2->isEnabled());
    // The leading space is kept; the colour is stored exactly as typed.
    act(item, QStringLiteral("Combo2"), QStringLiteral(" 银灰"));
    act(item, QStringLiteral("Command1"), QString(), true);
    EXPECT_EQ(libRows(QStringLiteral("SELECT xcys FROM xcys")), (QStringList{QStringLiteral("白色"), QStringLiteral(" 银灰")}));
    // After the add, the window switches back to the project list and the colour box is disabled
    // again.
    EXPECT_FALSE(combo2->isEnabled());

    // Rename the entry with an apostrophe: pick it, type over it.
    act(item, QStringLiteral("Combo1"), QStringLiteral("乙'工程"));
    combo1->setEditText(QStringLiteral("丙工程"));
    act(item, QStringLiteral("Command3"), QString(), true);
    EXPECT_EQ(libRows(QStringLiteral("SELECT xmName FROM xmName")),
              (QStringList{QStringLiteral("甲工程"), QStringLiteral("丙工程"), QStringLiteral("甲工程")}));

    // Delete asks first and takes the picked row only.
    combo1->setCurrentIndex(2); // picked from the list: the second 甲工程
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    act(item, QStringLiteral("Command2"), QString(), true);
    EXPECT_EQ(libRows(QStringLiteral("SELECT rowid, xmName FROM xmName")),
              (QStringList{QStringLiteral("1|甲工程"), QStringLiteral("2|丙工程")}));

    // An empty text is refused with the list's own message.
    combo1->setEditText(QString());
    s.ui.clearTranscript();
    act(item, QStringLiteral("Command1"), QString(), true);
    // The refusal text begins with a space, as the list's own message does.
    EXPECT_EQ(messages(), QStringList{QStringLiteral(" 系统提示 | 添加内容为空,请重试! -> OK")});
}

TEST_F(Library, SettingsWriteOnlyTheirTwoKeys)
{
    // The file holds a comment, a spaced "Option1 = 1", other sections and a non-ASCII key, all in
    // GBK with CRLF line ends. These must come back byte for byte apart from path2.
    const QByteArray before = fx::toGbk(QStringLiteral("; 报价设置\r\n[cs1]\r\nOption1 = 1\r\n\r\n[sysPath]\r\npath1=%1\r\npath2=%1\r\n[其它]\r\nx=甲\r\n")
                                            .arg(path(QStringLiteral("mdb"))));
    writeBytes(QStringLiteral("cs.ini"), before);
    form->toolbarClick(17);
    QWidget *set = loadedForm(QStringLiteral("setForm"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), path(QStringLiteral("mdb")));
    // A cancelled Command3 folder picker leaves the first folder box as it was.
    s.ui.answerCancel(); // the folder picker cancelled keeps the box
    act(set, QStringLiteral("Command3"), QString(), true);
    EXPECT_EQ(set->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), path(QStringLiteral("mdb")));
    // A folder that is not there, or none, is refused by name and nothing is written.
    const QString missing = path(QStringLiteral("图库"));
    // The Command4 picker fills the second folder with a path that does not exist yet. The save
    // through Command1 is then refused, naming both the box and the folder.
    s.ui.answer(missing);
    act(set, QStringLiteral("Command4"), QString(), true);
    act(set, QStringLiteral("Command1"), QString(), true);
    EXPECT_EQ(messages().last(), QStringLiteral("系统提示 | “图库数据库路径”的文件夹“%1”不存在,设置没有保存。"
                                                "请选择一个存在的文件夹。 -> OK")
                                     .arg(missing));
    // A box holding only a space counts as not filled in.
    act(set, QStringLiteral("Text1"), QStringLiteral(" "), false);
    act(set, QStringLiteral("Command1"), QString(), true);
    EXPECT_EQ(messages().last(), QStringLiteral("系统提示 | “报价数据库路径”没有填写,设置没有保存。 -> OK"));
    // Neither refused save touched cs.ini.
    EXPECT_EQ(readBytes(QStringLiteral("cs.ini")), before);
    act(set, QStringLiteral("Text1"), path(QStringLiteral("mdb")), false);
    // Once the folder exists, the same settings save successfully.
    QDir().mkpath(missing);
    act(set, QStringLiteral("Command1"), QString(), true);
    EXPECT_EQ(messages().last(), QStringLiteral("系统提示 | 设置成功!重新启动软件后生效! -> OK"));
    const QString after = fx::fromGbk(readBytes(QStringLiteral("cs.ini")));
    // path1 is written with the value it already had, so the only change in the file is the path2
    // line.
    EXPECT_EQ(after, fx::fromGbk(before).replace(QStringLiteral("path2=") + path(QStringLiteral("mdb")),
                                                   QStringLiteral("path2=") + missing));
    EXPECT_EQ(shared().path2, path(QStringLiteral("mdb"))); // the running program keeps its folders
}

TEST_F(Library, AboutBoxIsAWindowOfItsOwn)
{
    // Button 1 opens the data window first, so the check below can show that opening the About box
    // closed nothing.
    form->toolbarClick(1);
    form->toolbarClick(19);
    QWidget *about = loadedForm(QStringLiteral("frmAbout"));
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isWindow());
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("dataForm"))); // nothing was closed
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于Fenestrix--报价及数据管理系统"));
    EXPECT_TRUE(about->findChild<QLabel *>(QStringLiteral("lblDescription"))->text().startsWith(QStringLiteral("应用程序描述\r\n\r\n    本软件")));
    form->toolbarClick(19);
    // A second click on button 19 shows the loaded About window again instead of making a new one.
    EXPECT_EQ(loadedForm(QStringLiteral("frmAbout")), about); // shown again, not loaded anew
    // cmdSysInfo opens the system-information dialog, which the scripted UI records as shown.
    act(about, QStringLiteral("cmdSysInfo"), QString(), true);
    EXPECT_TRUE(s.ui.transcript().contains(QStringLiteral("dialog frmSysInfo shown")));
    EXPECT_TRUE(messages().isEmpty());
}

// Saves screenshots of the manager, the pick-list window, the settings window and the About box.
// Only the success of each save is checked.
TEST_F(Library, WindowsAtTheirFirstShowing)
{
    addTemplate(QStringLiteral("平开窗"), QStringLiteral("单扇"));
    addTemplate(QStringLiteral("平开窗"), QStringLiteral("双扇"));
    lib.execute(QStringLiteral("INSERT INTO xmName VALUES ('甲工程')"));
    const QString shots = QStringLiteral(FX_TEST_TMP "/stockvault_shots");
    QDir().mkpath(shots);
    form->resize(1100, 720);
    form->show();
    // Events are processed before each grab so the layout and painting are done when the picture
    // is taken.
    QApplication::processEvents();
    form->toolbarClick(13);
    auto *dwg = qobject_cast<DwgForm *>(loadedForm(QStringLiteral("DwgForm")));
    ASSERT_TRUE(dwg);
    dwg->findChild<QTreeWidget *>(QStringLiteral("TreeView1"))->topLevelItem(0)->setExpanded(true);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/DwgForm.png")));
    for (int b : {14, 17}) {
        form->toolbarClick(b);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/toolbar%1.png").arg(b)));
    }
    form->toolbarClick(19);
    QWidget *about = loadedForm(QStringLiteral("frmAbout"));
    ASSERT_TRUE(about);
    QApplication::processEvents();
    EXPECT_TRUE(about->grab().save(shots + QStringLiteral("/frmAbout.png")));
}

// At the main window's opening size the manager is larger than the inner
// area: it scrolls, and the template's values and its 修改/删除/清空 buttons
// can be brought into view.
TEST_F(Library, TheManagerScrollsAtTheMainWindowsOpeningSize)
{
    addTemplate(QStringLiteral("平开窗"), QStringLiteral("单扇"));
    form->show();
    QApplication::processEvents();
    form->toolbarClick(13);
    QApplication::processEvents();
    auto *dwg = qobject_cast<DwgForm *>(loadedForm(QStringLiteral("DwgForm")));
    ASSERT_TRUE(dwg);
    auto *scroll = dwg->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
    ASSERT_TRUE(scroll);
    // The sheet inside the scroll area is taller than the manager itself, so both scroll bars have
    // to appear.
    EXPECT_LT(dwg->height(), dwg->findChild<QWidget *>(QStringLiteral("sheet"))->height());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    const QString shots = QStringLiteral(FX_TEST_TMP "/stockvault_shots");
    QDir().mkpath(shots);
    EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/DwgForm-opening-size.png")));
    for (const char *name : {"Frame3", "Command1", "Command2", "Command3"}) {
        auto *w = dwg->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        // Each widget is scrolled into view with no margin. Its rectangle, mapped into viewport
        // coordinates, must then lie wholly inside the viewport, so no part of it stays out of
        // reach.
        scroll->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
        const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name;
    }
    EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/DwgForm-scrolled.png")));
}

} // namespace

} // namespace stockvault::test
