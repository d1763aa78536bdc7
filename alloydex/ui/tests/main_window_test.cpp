#include "ui_fixture.h"

#include <QPixmap>

using namespace alloydex;
using namespace alloydex::test;

TEST(HandbookWindow, ScreenshotOfASteelTableWithItsWeight)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    w.show();
    ASSERT_TRUE(clickItem(w, QStringLiteral("型钢"), QStringLiteral("等边角钢")));
    w.Grid->setRow(3);
    w.Edits[0]->setText(QStringLiteral("50"));
    w.Edits[1]->setText(QStringLiteral("5"));
    w.Edits[2]->setText(QStringLiteral("5.5"));
    w.Edits[3]->setText(QStringLiteral("3"));
    w.ComputeWeight(w.Edits[0]);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QStringLiteral(FX_TEST_TMP "/alloydex_main_window.png")));
}
