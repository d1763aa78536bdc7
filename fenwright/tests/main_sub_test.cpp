// The public class: created by its ProgID from the add-in library, called
// late-bound; what each method stores in the shared state and what it calls.
#include "test_support.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"

#include <QDir>
#include <QFile>

using namespace fenwright;

namespace {

class MainSubTest : public fwtest::FenwrightTest {
protected:
    QVariant call(QObject *o, const char *method, const QVariantList &args = {})
    {
        return fx::com::callMethod(o, QString::fromLatin1(method), args);
    }
};

TEST_F(MainSubTest, OneMethodPerCommandInInterfaceOrder)
{
    auto obj = newMainSub();
    ASSERT_TRUE(obj);
    EXPECT_EQ(fx::com::methodNames(obj.get()),
              (QStringList{"MainShow", "xcyh", "lcHzSheet", "bcyh", "sysSet", "About", "Indwg", "xlbHz", "xlbView",
                           "xldEdit", "xldNum", "chMyRange"}));
    EXPECT_FALSE(call(obj.get(), "xlbView", {appArg(), pt}).isValid()); // no method returns a value
}

TEST_F(MainSubTest, TwoObjectsShareOneState)
{
    auto first = newMainSub();
    auto second = newMainSub();
    laterCommands().buildProfileSummary = [](const QVariant &, const QVariant &, bool) {}; // the summary is its own test
    // The drawing commands have their own tests (InsertDrawing stores MyApp itself).
    laterCommands().insertDrawing = [](const QVariant &) {};
    laterCommands().editDrawingObject = [](const QVariant &) {};
    ASSERT_NE(first.get(), second.get());
    QObject sheet1, range1, app2, sheet2;
    QStringList seen;
    laterCommands().optimiseBars = [&] {
        seen << QStringLiteral("bars pt=%1 sheet=%2").arg(state().pt).arg(state().dbSheet.value<QObject *>() == &sheet1);
    };
    call(first.get(), "xcyh", {appArg(), QVariant::fromValue(&sheet1), QVariant::fromValue(&range1), pt});
    EXPECT_EQ(seen, QStringList{"bars pt=" + pt + " sheet=1"});

    // About, Indwg and xldEdit leave every slot as it was.
    call(second.get(), "About");
    call(second.get(), "Indwg", {QVariant::fromValue(&app2)});
    call(second.get(), "xldEdit", {QVariant::fromValue(&app2)});
    EXPECT_EQ(state().MyApp.value<QObject *>(), &excel);
    EXPECT_EQ(state().dbSheet.value<QObject *>(), &sheet1);
    EXPECT_EQ(state().yhRange.value<QObject *>(), &range1);
    EXPECT_EQ(state().pt, pt);

    // The second object's store is what the first object's command then reads.
    call(second.get(), "lcHzSheet", {QVariant::fromValue(&app2), QVariant::fromValue(&sheet2), pt + "/b"});
    EXPECT_EQ(state().MyApp.value<QObject *>(), &app2);
    EXPECT_EQ(state().dbSheet.value<QObject *>(), &sheet1); // lcHzSheet does not store the sheet
    setSetting("Option1", "lcYh6", "0");
    QDir().mkpath(pt + "/b");
    fwtest::writeFreshSettings(pt + "/b");
    call(first.get(), "xcyh", {QVariant::fromValue(&app2), QVariant::fromValue(&sheet2), QVariant(), pt + "/b"});
    EXPECT_EQ(seen.last(), "bars pt=" + pt + "/b sheet=0");
}

TEST_F(MainSubTest, EachMethodStoresItsSlots)
{
    auto obj = newMainSub();
    laterCommands().buildProfileSummary = [](const QVariant &, const QVariant &, bool) {}; // the summary is its own test
    laterCommands().showBrowser = [] {};          // the browser and the linkage checker have their own tests
    laterCommands().showLinkageChecker = [] {};
    laterCommands().buildCuttingSchedule = [](const QVariant &) {}; // the cutting table is its own test
    laterCommands().insertDrawing = [](const QVariant &) {};        // the drawing commands have their own tests
    laterCommands().editDrawingObject = [](const QVariant &) {};
    QObject other, sheet, range;
    const QVariant otherApp = QVariant::fromValue(&other);
    struct Case {
        const char *method;
        QVariantList args;
        bool storesApp;
        bool storesPt;
    };
    const QString pt2 = pt + "/2";
    QDir().mkpath(pt2);
    fwtest::writeFreshSettings(pt2);
    const QList<Case> cases = {
        {"lcHzSheet", {otherApp, QVariant::fromValue(&sheet), pt2}, true, true},
        {"xlbHz", {otherApp, pt2}, false, true},
        {"xlbView", {otherApp, pt2}, true, true},
        {"xldNum", {otherApp, pt2}, true, true},
        {"chMyRange", {otherApp, pt2}, true, true},
        {"Indwg", {otherApp}, false, false},
        {"xldEdit", {otherApp}, false, false},
        {"sysSet", {pt2}, false, true},
    };
    s.ui.formClick("SetForm", "Command5");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        state().MyApp = appArg();
        state().pt = pt;
        call(obj.get(), c.method, c.args);
        EXPECT_EQ(state().MyApp.value<QObject *>(), c.storesApp ? &other : static_cast<QObject *>(&excel));
        EXPECT_EQ(state().pt, c.storesPt ? pt2 : pt);
    }
}

TEST_F(MainSubTest, EveryCommandHasItsModulesProcedure)
{
    const LaterCommands c;
    EXPECT_TRUE(c.showBarDialog && c.optimiseBars && c.buildProfileSummary && c.showSheetDialog && c.optimiseSheets
                && c.insertDrawing && c.buildCuttingSchedule && c.showBrowser && c.editDrawingObject
                && c.showLinkageChecker && c.showRegionCollector);
}

TEST_F(MainSubTest, OptimisationCommandsChooseByTheirSetting)
{
    auto obj = newMainSub();
    QStringList seen;
    laterCommands().optimiseBars = [&] { seen << "built-in bars"; };
    laterCommands().showBarDialog = [&] { seen << "yhForm"; };
    laterCommands().optimiseSheets = [&] { seen << "built-in sheets"; };
    laterCommands().showSheetDialog = [&] { seen << "yhForm2"; };
    laterCommands().buildProfileSummary = [&](const QVariant &app, const QVariant &, bool optimise) {
        seen << QStringLiteral("summary app=%1 optimise=%2").arg(app.value<QObject *>() == &excel).arg(optimise);
    };
    for (const char *v : {"False", "0", "fALSE", "True", "1", "TRUE"}) {
        setSetting("Option1", "lcYh6", v);
        setSetting("Option2", "blYh7", v);
        call(obj.get(), "xcyh", {appArg(), QVariant(), QVariant(), pt});
        call(obj.get(), "bcyh", {appArg(), QVariant(), QVariant(), pt});
    }
    EXPECT_EQ(seen, (QStringList{"built-in bars", "built-in sheets", "built-in bars", "built-in sheets", "built-in bars",
                                 "built-in sheets", "yhForm", "yhForm2", "yhForm", "yhForm2", "yhForm", "yhForm2"}));
    // The very first command may be the profile summary: it stores the application first.
    seen.clear();
    state() = SharedState();
    call(obj.get(), "lcHzSheet", {appArg(), QVariant(), pt});
    EXPECT_EQ(seen, QStringList{"summary app=1 optimise=0"});
}

TEST_F(MainSubTest, AMissingSwitchFailsTheCommandAfterItsStores)
{
    auto obj = newMainSub();
    bool called = false;
    laterCommands().optimiseBars = [&] { called = true; };
    laterCommands().showBarDialog = [&] { called = true; };
    removeSetting("Option1", "lcYh6");
    QObject sheet;
    try {
        call(obj.get(), "xcyh", {appArg(), QVariant::fromValue(&sheet), QVariant(), pt});
        ADD_FAILURE();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
        // The message says which setting is missing, and nothing more.
        EXPECT_TRUE(e.description().endsWith(QStringLiteral("sysInfo.ini”中没有 [Option1] 的 lcYh6")))
            << e.description().toStdString();
    }
    // Without the settings file at all, the message says the file is missing.
    QFile::remove(ini());
    try {
        call(obj.get(), "xcyh", {appArg(), QVariant::fromValue(&sheet), QVariant(), pt});
        ADD_FAILURE();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.description(), QStringLiteral("找不到设置文件“") + QDir::toNativeSeparators(ini())
                                       + QStringLiteral("”，读不到 [Option1] 的 lcYh6"));
    }
    EXPECT_FALSE(called);
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_EQ(state().dbSheet.value<QObject *>(), &sheet);
}

} // namespace
