/*
 * Loads the test add-in by ProgID from FX_TEST_COM_DIR, which the test never links. It checks
 * late-bound calls and case-insensitive names, that an error thrown inside a method reaches the
 * caller, and the exact 429 descriptions.
 */
#include "common/vb.h"
#include "platform/com/com.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(Com, CreatesByProgIdFromAnUnlinkedLibraryAndCallsLateBound)
{
    fx::com::setSearchPath({FX_TEST_COM_DIR});
    // Lower-case ProgID still finds "FxTestServer.Calc".
    auto obj = fx::com::createObject("fxtestserver.calc");
    ASSERT_TRUE(obj);
    EXPECT_EQ(fx::com::callMethod(obj.get(), "divide", {6, 3}).toDouble(), 2.0);
    try {
        fx::com::callMethod(obj.get(), "Divide", {1, 0});
        FAIL() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 11);
        EXPECT_EQ(e.description(), QString("除数为零"));
    }
    EXPECT_THROW(fx::com::callMethod(obj.get(), "NoSuchMethod", {}), fx::VbError);
    // Only Calc's own invokables, in declaration order.
    EXPECT_EQ(fx::com::methodNames(obj.get()), QStringList({"Divide", "Remember"}));
}

TEST(Com, AClassThatCannotBeCreatedFailsWithError429NamingWhatIsMissing)
{
    fx::com::setSearchPath({FX_TEST_COM_DIR});
    const QString dir = QDir::toNativeSeparators(FX_TEST_COM_DIR);
    const struct {
        const char *progId;
        QString why;
    } cases[] = {
        {"Nowhere.Thing", "找不到部件文件 libnowhere.so"},
        {"fxtestserver.NoSuchClass", "部件文件 " + dir + "/libfxtestserver.so 中没有这个类"},
    };
    for (const auto &c : cases) {
        try {
            fx::com::createObject(c.progId);
            ADD_FAILURE() << c.progId;
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 429);
            EXPECT_EQ(e.description().toStdString(),
                      QString("ActiveX 部件不能创建对象“%1”：%2。").arg(c.progId, c.why).toStdString());
        }
    }
}
