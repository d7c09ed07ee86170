/*
 * Exercises in-place case conversion under different character locales, and the copy that narrows
 * UTF-16 to bytes. The locale is process-wide state, so a scope object switches it and puts the
 * earlier one back when the test ends, even on a skip.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "BaseStringUtil.h"

namespace {
// Switches LC_CTYPE for the scope; Active() is false when the locale is not installed.
class ScopedCtype {
public:
    // With a null name setlocale just reports the current locale. The text it returns may be
    // overwritten by the next call, hence the copy into a string before the switch.
    explicit ScopedCtype(const char* name) : m_Previous(std::setlocale(LC_CTYPE, nullptr)) {
        m_Active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCtype() { std::setlocale(LC_CTYPE, m_Previous.c_str()); }
    bool Active() const { return m_Active; }

private:
    std::string m_Previous;
    bool m_Active = false;
};

// Takes the string by value, so the table's const entries can be passed to a function that edits
// in place.
template <class S>
S Lower(S s) {
    ToLowerInPlace(s);
    return s;
}
template <class S>
S Upper(S s) {
    ToUpperInPlace(s);
    return s;
}
}  // namespace

TEST(BaseStringUtil, CaseConversionInTheClassicLocale) {
    const ScopedCtype classic("C");
    const struct {
        std::string text, lower, upper;
    } narrow[] = {
        {"MiXeD 09_z", "mixed 09_z", "MIXED 09_Z"},
        {"\xC4\xE4\xFF", "\xC4\xE4\xFF", "\xC4\xE4\xFF"},  // bytes above 0x7F have no mapping here
        {"", "", ""},
    };
    for (const auto& c : narrow) {
        EXPECT_EQ(Lower(c.text), c.lower);
        EXPECT_EQ(Upper(c.text), c.upper);
    }
    EXPECT_EQ(Lower(std::u16string(u"AbC\u00C4")), u"abc\u00C4");
    EXPECT_EQ(Upper(std::u16string(u"AbC\u00E4")), u"ABC\u00E4");
}

TEST(BaseStringUtil, WideCaseConversionFollowsTheLocale) {
    const ScopedCtype utf8("C.UTF-8");
    if (!utf8.Active()) GTEST_SKIP() << "C.UTF-8 not installed";
    EXPECT_EQ(Lower(std::u16string(u"\u00C4\u0416Z")), u"\u00E4\u0436z");
    EXPECT_EQ(Upper(std::u16string(u"\u00E4\u0436z")), u"\u00C4\u0416Z");
    // Surrogate halves are left alone, one unit at a time.
    const std::u16string pair = u"\U0001D400";
    EXPECT_EQ(Lower(pair), pair);
}

TEST(BaseStringUtil, NarrowCopyKeepsTheLowBytes) {
    // The high byte of each unit is dropped: U+0142 becomes 0x42, the letter B, and U+20AC becomes
    // 0xAC. Earlier content of the output is replaced, also by an empty input.
    std::string out = "previous";
    NarrowCopy(u"Az\u0142\u20AC", out);
    EXPECT_EQ(out, std::string("Az\x42\xAC"));
    NarrowCopy(u"", out);
    EXPECT_TRUE(out.empty());
}
