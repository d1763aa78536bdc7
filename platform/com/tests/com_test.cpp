#include "common/vb.h"
#include "platform/com/com.h"

#include <gtest/gtest.h>

TEST(Com, CreatesByProgIdFromAnUnlinkedLibraryAndCallsLateBound)
{
    fx::com::setSearchPath({FX_TEST_COM_DIR});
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
    EXPECT_EQ(fx::com::methodNames(obj.get()), QStringList({"Divide", "Remember"}));
}

TEST(Com, UnknownProgIdFailsWithError429)
{
    try {
        fx::com::createObject("Nowhere.Thing");
        FAIL();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 429);
    }
}
