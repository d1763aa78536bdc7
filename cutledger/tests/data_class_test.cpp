// The public class: what each command stores, and the commands of this
// version that are not available yet.
#include "cutledger/modules/shared_state.h"
#include "test_support.h"

namespace {

class DataClass : public cltest::CutledgerTest {};

TEST_F(DataClass, FindKeepsTheFolderOfTheLastCommandThatPassedOne)
{
    call("xldPrint", {appArg(), pt});
    fx::excel::Application other;
    call("xldFind", {QVariant::fromValue<QObject *>(&other)});
    EXPECT_EQ(&cutledger::storedApplication(), &other);
    EXPECT_EQ(cutledger::state().pt, pt);
}

TEST_F(DataClass, CommandsStillToComeSaySo)
{
    for (const char *method : {"ScreenMenu"})
        call(method, {appArg(), pt});
    const QStringList expected = {
        "msgbox 系统提示 | 屏幕菜单显示功能在本版本中暂不可用! -> OK",
    };
    EXPECT_EQ(transcript(), expected);
}

} // namespace
