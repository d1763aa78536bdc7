// The default parameters of the RapidCheck properties of a test executable:
// the fixed seed and number of cases it runs under ctest. RC_PARAMS given
// when it is run by hand takes their place (a long run, a seed of its own,
// a failure's "reproduce=").
#include <cstdlib>

namespace {

const bool kParamsSet = [] {
    setenv("RC_PARAMS", FX_PROPERTY_PARAMS, 0);
    return true;
}();

} // namespace
