#include "collation.h"

#include <QString>

#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <mutex>

namespace fx::excel {

namespace {

// The unified ideographs (and 〇) in LibreOffice's pinyin order, as its sort
// gives them (scripts/pinyin-order.py reads them from a LibreOffice).
const char kPinyinOrder[] =
#include "pinyin_order.inc"
    ;

// The root order with the pinyin block tailored after the last script, as
// LibreOffice's zh-CN collation places it. `ignoreCase`: strength secondary
// (case and width weigh nothing, accents do), else tertiary.
struct Collators {
    UCollator *ignoreCase = nullptr;
    UCollator *withCase = nullptr;
};

const Collators &collators()
{
    static Collators c;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString rules = QStringLiteral("&[last regular]<*") + QString::fromUtf8(kPinyinOrder);
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        UCollator *base = ucol_openRules(reinterpret_cast<const UChar *>(rules.utf16()), int32_t(rules.size()), UCOL_DEFAULT,
                                         UCOL_SECONDARY, &where, &status);
        if (U_FAILURE(status)) {
            // Cannot happen with the rules above; the root order keeps every
            // script but Chinese in place.
            status = U_ZERO_ERROR;
            base = ucol_open("", &status);
            ucol_setStrength(base, UCOL_SECONDARY);
        }
        c.ignoreCase = base;
        status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        c.withCase = ucol_clone(base, &status);
#else
        c.withCase = ucol_safeClone(base, nullptr, nullptr, &status);
#endif
        if (c.withCase)
            ucol_setStrength(c.withCase, UCOL_TERTIARY);
        else
            c.withCase = base;
    });
    return c;
}

const UChar *chars(QStringView s) { return reinterpret_cast<const UChar *>(s.utf16()); }

} // namespace

int collateTexts(QStringView a, QStringView b, bool matchCase)
{
    if (a == b)
        return 0;
    const Collators &c = collators();
    switch (ucol_strcoll(matchCase ? c.withCase : c.ignoreCase, chars(a), int32_t(a.size()), chars(b), int32_t(b.size()))) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

QByteArray collationKey(QStringView text, bool matchCase)
{
    const Collators &c = collators();
    UCollator *coll = matchCase ? c.withCase : c.ignoreCase;
    QByteArray key(int(text.size()) * 4 + 16, Qt::Uninitialized);
    int32_t n = ucol_getSortKey(coll, chars(text), int32_t(text.size()), reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (n > key.size()) {
        key.resize(n);
        n = ucol_getSortKey(coll, chars(text), int32_t(text.size()), reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.resize(n > 0 ? n - 1 : 0); // without the closing zero byte
    return key;
}

} // namespace fx::excel
