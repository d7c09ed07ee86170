/*
 * Tests a cursor over UTF-16 text that reads hex numbers, integers, identifiers, words and quoted
 * strings. The reads skip leading whitespace, take what fits and leave the cursor behind it, so
 * calls can be chained. Most tables therefore check three things: the return value, the output and
 * the position. Success does not mean that something was found; several reads return true with 0
 * or an empty string, and a failed one may still have moved the cursor.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseWStringScanner.h"

TEST(BaseWStringScanner, AdvanceAndSkipWhitespace) {
    // Control character 1 counts as whitespace too. The literal is split so that b does not become
    // a further hex digit of the escape.
    CBaseWStringScanner s(u"a \t\x01" u"b");
    EXPECT_TRUE(s.Advance());  // onto the blank
    EXPECT_TRUE(s.SkipWhitespace());
    EXPECT_EQ(s.GetPosition(), 4u);
    // The cursor moves from 4 to 5 and the result is false: it tells whether a character is left
    // to look at, not whether a move happened.
    EXPECT_FALSE(s.Advance());  // reaches the end
    EXPECT_TRUE(s.AtEnd());
    EXPECT_FALSE(s.Advance());
    EXPECT_FALSE(s.SkipWhitespace());

    CBaseWStringScanner blank(u"  ");
    EXPECT_FALSE(blank.SkipWhitespace());
    EXPECT_TRUE(blank.AtEnd());
}

TEST(BaseWStringScanner, ReadHex) {
    // A number needs the prefix # or 0x in either case. On failure the cursor stays after whatever
    // part of the prefix matched: 2 for "0x", 1 for "0y1" and 0 for "x12".
    const struct {
        std::u16string text;
        bool ok;
        uint64_t value;
        size_t position;  // cursor afterwards
    } cases[] = {
        {u"#ff", true, 0xFF, 3},
        {u"#ff;", true, 0xFF, 3},
        {u"  0x1aB", true, 0x1AB, 7},
        {u"0XdeadBEEF zz", true, 0xDEADBEEF, 10},
        {u"#123456789abcdef012", true, 0x123456789ABCDEF0, 16},  // 16 digits at most
        {u"0x", false, 0, 2},
        {u"#", false, 0, 1},
        {u"#g1", false, 0, 1},
        {u"12", false, 0, 0},
        {u"0y1", false, 0, 1},
        {u"x12", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CBaseWStringScanner s(c.text);
        uint64_t value = 0;
        EXPECT_EQ(s.ReadHex(value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(s.GetPosition(), c.position);
    }
    // The narrower forms keep the low bits.
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    // Nine digits do not fit 32 bits, so the leading 1 is dropped.
    EXPECT_TRUE(CBaseWStringScanner(u"#123456789").ReadHex(v32));
    EXPECT_EQ(v32, 0x23456789u);
    EXPECT_TRUE(CBaseWStringScanner(u"0x12345").ReadHex(v16));
    EXPECT_EQ(v16, 0x2345u);
    // Without a prefix the output is left alone; at the end the read fails.
    v16 = 7;
    EXPECT_FALSE(CBaseWStringScanner(u"z").ReadHex(v16));
    EXPECT_EQ(v16, 7u);
    EXPECT_FALSE(CBaseWStringScanner(u" ").ReadHex(v32));
}

TEST(BaseWStringScanner, ReadInt) {
    // Text without digits still succeeds with 0, so "abc" and "0" look the same to the caller.
    // Failure means the text ran out before or right after the sign. Whitespace between the sign
    // and the digits is accepted.
    const struct {
        std::u16string text;
        bool ok;
        int32_t value;
    } cases[] = {
        {u"42", true, 42},
        {u"  -7x", true, -7},
        {u"- 42", true, -42},
        {u"+ \t15", true, 15},
        {u"+x", true, 0},
        {u"abc", true, 0},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, INT32_MIN},
        {u"4294967297", true, 1},  // no overflow check: wraps
        {u"-", false, -99},
        {u"- ", false, -99},
        {u"   ", false, -99},
        {u"", false, -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CBaseWStringScanner s(c.text);
        // A value no successful row expects, so the failing rows show that the output was not
        // written.
        int32_t value = -99;
        EXPECT_EQ(s.ReadInt(value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    // Consecutive numbers.
    CBaseWStringScanner s(u"12 -3");
    // The first read stops at the blank and the second skips it, so no separator handling is
    // needed between the calls.
    int32_t a = 0, b = 0;
    EXPECT_TRUE(s.ReadInt(a));
    EXPECT_TRUE(s.ReadInt(b));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -3);
}

TEST(BaseWStringScanner, ReadIdentifierWordAndQuoted) {
    using Read = bool (CBaseWStringScanner::*)(std::u16string&);
    // Identifiers end at a digit, so "_a1b" gives "_a"; words also take digits, dots and dashes
    // and end at a blank, < or &. A read at such a stop character returns true with an empty
    // string and does not advance, so a loop that runs while ReadWord succeeds would never end
    // there. A quoted string may lack its closing quote as long as at least one character follows
    // the opening one.
    const struct {
        const char* name;
        Read read;
        std::u16string text;
        bool ok;
        std::u16string value;
        size_t position;
    } cases[] = {
        {"identifier", &CBaseWStringScanner::ReadIdentifier, u"  _a1b", true, u"_a", 4},
        {"identifier", &CBaseWStringScanner::ReadIdentifier, u"Name_x=", true, u"Name_x", 6},
        {"identifier", &CBaseWStringScanner::ReadIdentifier, u" 9a", true, u"", 1},
        {"identifier", &CBaseWStringScanner::ReadIdentifier, u"  ", false, u"old", 2},
        {"word", &CBaseWStringScanner::ReadWord, u" a1.b-c d", true, u"a1.b-c", 7},
        {"word", &CBaseWStringScanner::ReadWord, u"value<tag", true, u"value", 5},
        {"word", &CBaseWStringScanner::ReadWord, u"x&amp;", true, u"x", 1},
        {"word", &CBaseWStringScanner::ReadWord, u"<", true, u"", 0},
        {"word", &CBaseWStringScanner::ReadWord, u"", false, u"old", 0},
        {"quoted", &CBaseWStringScanner::ReadQuoted, u" \"a b\"c", true, u"a b", 6},
        {"quoted", &CBaseWStringScanner::ReadQuoted, u"\"abc", true, u"abc", 4},
        {"quoted", &CBaseWStringScanner::ReadQuoted, u"\"\"", true, u"", 2},
        {"quoted", &CBaseWStringScanner::ReadQuoted, u"\"a\\\"b\"", true, u"a\\", 4},  // no escapes
        {"quoted", &CBaseWStringScanner::ReadQuoted, u"\"", false, u"old", 1},
        {"quoted", &CBaseWStringScanner::ReadQuoted, u"abc", false, u"old", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (": " + std::string(c.text.begin(), c.text.end())));
        CBaseWStringScanner s(c.text);
        // The failing rows expect this text back, so a read must not clear its output before it
        // knows that it will succeed.
        std::u16string value = u"old";
        EXPECT_EQ((s.*c.read)(value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(s.GetPosition(), c.position);
    }
}
