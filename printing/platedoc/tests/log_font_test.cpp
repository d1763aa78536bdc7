/*
 * Checks buildLogFont's fields for several rotations and sizes, and when CLogFont rebuilds or
 * drops its handle.
 */
#include "printing/platedoc/log_font.h"

#include <gtest/gtest.h>

using platedoc::CLogFont;
using platedoc::FontObject;

TEST(LogFont, RecordOfARotatedFont)
{
    FontObject f;
    f.name = QStringLiteral("宋体");
    f.size = 10.5;
    f.charset = 255;
    f.italic = true;
    struct {
        float rotation;
        int escapement, charset, precision;
    } cases[] = {{0, 0, 255, 0}, {360, 3600, 255, 0}, {90, 900, 0, 7}, {-90, -900, 0, 7}, {0.25f, 2, 255, 0}};
    for (const auto &c : cases) {
        // A fixed 96 ppi keeps the results independent of the screen.
        const auto r = platedoc::buildLogFont(f, c.rotation, 96);
        EXPECT_EQ(r.escapement, c.escapement) << c.rotation;
        EXPECT_EQ(r.orientation, c.escapement) << c.rotation;
        EXPECT_EQ(r.charSet, c.charset) << c.rotation;
        EXPECT_EQ(r.outPrecision, c.precision) << c.rotation;
    }
    const auto r = platedoc::buildLogFont(f, 0, 96);
    EXPECT_EQ(r.height, -14); // 10.5 pt at 96 pixels per inch
    EXPECT_EQ(r.italic, 255);
    EXPECT_EQ(r.underline, 0);
    EXPECT_EQ(r.quality, 2);
    ASSERT_EQ(r.faceName.size(), 32);
    EXPECT_EQ(r.faceName.left(5), QByteArray("\xcb\xce\xcc\xe5\0", 5)); // 宋体 in code page 936, then NUL
    // The rest of the 32-byte face name is blank padding.
    EXPECT_EQ(r.faceName.right(1), QByteArray(" "));
    // 9 pt at 120 ppi is 15 pixels exactly; halves go to even.
    f.size = 9;
    EXPECT_EQ(platedoc::buildLogFont(f, 0, 120).height, -15);
    f.size = 1.5; // 2 pixels at 96
    EXPECT_EQ(platedoc::buildLogFont(f, 0, 96).height, -2);
    f.size = 0.375; // 0.5 pixel at 96: to the even 0
    EXPECT_EQ(platedoc::buildLogFont(f, 0, 96).height, 0);
}

TEST(LogFont, HandleRebuiltOnlyWhenSomethingChanges)
{
    CLogFont lf(96);
    EXPECT_EQ(lf.handle(), 0u);
    lf.setRotation(90); // no font yet: nothing built
    EXPECT_EQ(lf.handle(), 0u);
    lf.setLogFont(FontObject{});
    const quint32 h = lf.handle();
    EXPECT_NE(h, 0u);
    EXPECT_EQ(lf.record().escapement, 900);
    // The same rotation again keeps the handle; a different one builds a new, non-zero handle.
    lf.setRotation(90);
    EXPECT_EQ(lf.handle(), h);
    lf.setRotation(0);
    EXPECT_NE(lf.handle(), h);
    EXPECT_NE(lf.handle(), 0u);
    // Dropping the font clears both the handle and the stored font.
    lf.setLogFont(std::nullopt);
    EXPECT_EQ(lf.handle(), 0u);
    EXPECT_FALSE(lf.logFont().has_value());
}
