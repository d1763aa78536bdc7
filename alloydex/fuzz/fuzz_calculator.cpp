// Fuzz target for the expression calculator: the input is an expression
// evaluated with a few parameters like those of the built-in formulas.
#include "alloydex/core/calculator.h"

#include <cstddef>
#include <cstdint>

using namespace alloydex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TCalculator c;
    const char *names[] = {"a", "b", "d", "r", "r1", "Bb", "s"};
    double value = 1.5;
    for (const char *n : names) {
        TVariable *v = c.Variables.Add();
        v->SetName(n);
        v->SetValue(Variant::real(value));
        value += 2.25;
    }
    Variant result;
    try {
        Evaluate(c, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), result);
        result.toText();
    } catch (const CalcError &) {
    }
    return 0;
}
