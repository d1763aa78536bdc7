// The public class: the install folder each command stores.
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
