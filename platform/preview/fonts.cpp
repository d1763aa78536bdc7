/*
 * Maps a Windows face name to an ordered list of installed families and builds fonts from that
 * list. makeFont runs the face through substituteFamilies and then plainGlyphs. usePlainGlyphs
 * applies the same no-shaping flag to a text document's default font.
 */
#include "fonts.h"

#include <QTextDocument>

namespace fx::preview {

namespace {

const QString kSerif = QStringLiteral("Noto Serif CJK SC");
const QString kSans = QStringLiteral("Noto Sans CJK SC");

struct Substitute {
    const char16_t *face;
    bool serif;
};

// Song, Fangsong and Kai faces are serif designs; Hei, Yahei and the Latin
// screen faces are sans-serif.
const Substitute kTable[] = {
    {u"宋体", true},     {u"新宋体", true},         {u"SimSun", true},  {u"NSimSun", true},
    {u"仿宋", true},     {u"仿宋_GB2312", true},    {u"FangSong", true}, {u"楷体", true},
    {u"楷体_GB2312", true}, {u"KaiTi", true},      {u"华文宋体", true}, {u"Times New Roman", true},
    {u"黑体", false},    {u"SimHei", false},        {u"微软雅黑", false}, {u"Microsoft YaHei", false},
    {u"幼圆", false},    {u"隶书", true},           {u"Arial", false},  {u"MS Sans Serif", false},
    {u"Tahoma", false},  {u"Verdana", false},
};

} // namespace

QStringList substituteFamilies(const QString &windowsFace)
{
    // Matching trims the name and ignores case, so " simsun " finds the SimSun row; the first
    // matching row decides the order of the two Noto families.
    const QString face = windowsFace.trimmed();
    for (const Substitute &s : kTable)
        if (face.compare(QString::fromUtf16(s.face), Qt::CaseInsensitive) == 0)
            return s.serif ? QStringList{kSerif, kSans} : QStringList{kSans, kSerif};
    if (face.isEmpty())
        return {kSerif, kSans};
    // A face that is not in the table is tried by its own name first, so an installed font of that
    // name wins, with the Chinese sans-serif as fallback.
    return {face, kSans};
}

QFont makeFont(const QString &windowsFace, bool bold)
{
    QFont f;
    f.setFamilies(substituteFamilies(windowsFace));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return plainGlyphs(f);
}

QFont plainGlyphs(QFont font)
{
    // The flag is ORed in, so strategy bits already set, such as makeFont's PreferAntialias, are
    // kept.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

void usePlainGlyphs(QTextDocument &document)
{
    // Character formats take what they do not set from the default font.
    document.setDefaultFont(plainGlyphs(document.defaultFont()));
}

} // namespace fx::preview
