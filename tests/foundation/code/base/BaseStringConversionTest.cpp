/*
 * Pins down letter case, UTF-8, UTF-16 and code page 1252 conversion, then the cursor protocol of
 * a string list. The decoders take a pointer by reference and move it past what they consumed, so
 * both the code point and the distance are checked. Whole-string conversions are tested on top of
 * that, including what malformed or unmappable input turns into.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "BaseStringConversion.h"
#include "BaseStringList.h"

TEST(BaseStringConversion, CaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(ToUpper("item_sword"), "ITEM_SWORD");
    EXPECT_EQ(ToLower("Base\\Texture\\GRASS.dds"), "base\\texture\\grass.dds");
    EXPECT_EQ(ToUpper("\xE9\xFF"), "\xE9\xFF");
    EXPECT_EQ(ToLower("\xC9"), "\xC9");
}

TEST(BaseStringConversion, Utf8DecodeTable) {
    // A truncated sequence gives the bits gathered so far, shifted as if the sequence went on. For
    // E2 82 that is 2 << 12 plus 2 << 6 = 0x2080, and the cursor stops on the terminator rather
    // than passing it.
    struct Case {
        const char* bytes;
        uint32_t codePoint;
        int advance;
    } table[] = {{"A", 0x41, 1},
                 {"\xE0\xA4\x85", 0x0905, 3},
                 {"\xC3\xA9", 0xE9, 2},
                 {"\xC3", 0xC0, 1},  // zero where a continuation is expected ends the sequence
                 {"\xF0\x9F\x98\x80", 0x1F600, 4},
                 {"\xE2\x82", 0x2080, 2}};
    for (const auto& c : table) {
        const char* cursor = c.bytes;
        EXPECT_EQ(Utf8Decode(cursor), c.codePoint) << c.bytes;
        EXPECT_EQ(cursor - c.bytes, c.advance) << c.bytes;
    }
}

TEST(BaseStringConversion, Utf8LengthAndEncode) {
    // Both sides of each length boundary. Values above U+10FFFF still count as four bytes up to
    // 0x1FFFFF; from 0x200000 on, 0 means not encodable.
    const std::pair<uint32_t, int> lengths[] = {{0x7F, 1},    {0x80, 2},     {0x7FF, 2},    {0x800, 3},
                                                {0xFFFF, 3},  {0x10000, 4},  {0x1FFFFF, 4}, {0x200000, 0}};
    for (auto [cp, len] : lengths) EXPECT_EQ(Utf8Length(cp), len) << std::hex << cp;
    char buf[4] = {};
    Utf8Encode(buf, 0x20AC);
    EXPECT_EQ(std::string(buf, 3), "\xE2\x82\xAC");
    Utf8Encode(buf, 0x1F600);
    EXPECT_EQ(std::string(buf, 4), "\xF0\x9F\x98\x80");
}

TEST(BaseStringConversion, Utf16DecodeSurrogates) {
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    const char16_t* c = pair;
    EXPECT_EQ(Utf16Decode(c), 0x1F600u);
    EXPECT_EQ(c - pair, 2);
    // An unpaired high half comes back unchanged and uses up one unit, so the 'A' after it is not
    // lost.
    const char16_t lone[] = {0xD83D, 0x0041, 0};
    c = lone;
    EXPECT_EQ(Utf16Decode(c), 0xD83Du);
    EXPECT_EQ(c - lone, 1);
}

TEST(BaseStringConversion, Cp1252Table) {
    EXPECT_EQ(Cp1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(Cp1252ToUnicode(0x41), 0x41u);
    for (uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Cp1252ToUnicode(undefined), undefined);
    EXPECT_EQ(Cp1252ToUnicode(0x9F), 0x178u);
    EXPECT_EQ(Cp1252ToUnicode(0xE9), 0xE9u);
}

TEST(BaseStringConversion, CodePageRoundTrips) {
    EXPECT_EQ(MultiByteToWide("abc", -1, kCodePageAnsi), u"abc");
    EXPECT_EQ(MultiByteToWide("", -1, kCodePageUtf8), u"");
    EXPECT_EQ(MultiByteToWide("abc", 3, 437), u"");  // unknown code page
    EXPECT_EQ(AnsiToWide("\x80\xE9"), u"\u20AC\u00E9");
    EXPECT_EQ(Utf8ToWide("\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u20AC\U0001F600");
    // One bad byte becomes U+FFFD and decoding goes on with the next. The literal is split because
    // b would otherwise be read as part of the hex escape.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(WideToAnsi(u"\u20AC\u00E9\u4E00"), "\x80\xE9?");
    EXPECT_EQ(WideToUtf8(u"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Unlike Utf16Decode, which returns a lone half as it is, the whole-string conversion writes
    // U+FFFD for it.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // No fixed buffer: long results convert whole.
    std::u16string longText(40000, u'\u00E9');
    EXPECT_EQ(WideToUtf8(longText).size(), 80000u);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(longText)), longText);
}

TEST(BaseStringList, IterationAndBounds) {
    CBaseStringList list;
    size_t pos = 0;
    EXPECT_FALSE(list.Next(pos));
    list.Add("a");
    list.Add(std::string("b"));
    list.Add("c");
    std::string joined;
    int steps = 0;
    while (list.Next(pos)) joined += list.Get(pos), ++steps;
    EXPECT_EQ(joined, "abc");
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(pos, 3u);
    // Positions handed to Get are those Next has already advanced, so they run from 1 to 3 here. 0
    // means not started and is out of range, like 4.
    EXPECT_THROW(list.Get(0), std::out_of_range);
    EXPECT_THROW(list.Get(4), std::out_of_range);
}
