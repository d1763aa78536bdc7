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

} // namespace
