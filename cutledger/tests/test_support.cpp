/*
 * Sets up each Cutledger test: the QApplication is built once per process, dataClass is
 * registered, and the shipped sysInfo.ini is copied into a fresh temporary folder that ini()
 * names. call() then drives a new dataClass by method name.
 */
#include "test_support.h"

#include "cutledger/public_class/data_class.h"
#include "platform/com/com.h"

#include <QApplication>
#include <QFile>

namespace cltest {

namespace {
void ensureApp()
{
    // Static so argc and argv outlive the QApplication, which keeps a reference to argc; it is
    // never deleted and is built only on the first call.
    static int argc = 1;
    static char name[] = "cutledger_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}
} // namespace

void CutledgerTest::SetUp()
{
    ensureApp();
    cutledger::registerDataClass();
    tmp = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(tmp->isValid());
    pt = tmp->path();
    ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), ini()));
    // Makes the copy owner-writable whatever mode the source file has.
    QFile::setPermissions(ini(), QFile::ReadOwner | QFile::WriteOwner);
}

void CutledgerTest::call(const QString &method, const QVariantList &args)
{
    // A new object each call, so no state carries between calls.
    QSharedPointer<QObject> obj = fx::com::createObject(QStringLiteral("Cutledger.dataClass"));
    fx::com::callMethod(obj.get(), method, args);
}

QString CutledgerTest::ini() const { return pt + QStringLiteral("/sysInfo.ini"); }

fx::excel::Worksheet *CutledgerTest::sheetWithPages(fx::excel::Workbook *book, int sheetIndex, const QList<int> &tops)
{
    fx::excel::Worksheet *sheet = book->sheet(sheetIndex);
    for (int top : tops)
        sheet->cells(top, 1).setValue(QStringLiteral("门窗立面"));
    return sheet;
}

} // namespace cltest
