/*
 * Resolves a command's MyApp variant to an ExcelApp: the installed resolver is tried first, then a
 * cast of the QObject it holds; requireExcelApp turns no result into VbError 91.
 */
#include "excel_app.h"

#include "common/vb.h"

namespace fenwright {

namespace {

ExcelApp *defaultResolve(const QVariant &myApp)
{
    if (QObject *o = myApp.value<QObject *>())
        return qobject_cast<ExcelApp *>(o);
    return nullptr;
}

ExcelAppResolver &resolver()
{
    static ExcelAppResolver r;
    return r;
}

} // namespace

void setExcelAppResolver(ExcelAppResolver r) { resolver() = std::move(r); }

ExcelApp *excelApp(const QVariant &myApp)
{
    // An empty resolver, or one returning nullptr, falls back to the QObject cast.
    if (resolver())
        if (ExcelApp *a = resolver()(myApp))
            return a;
    return defaultResolve(myApp);
}

ExcelApp &requireExcelApp(const QVariant &myApp)
{
    ExcelApp *a = excelApp(myApp);
    if (!a)
        throw fx::VbError::standard(91);
    return *a;
}

} // namespace fenwright
