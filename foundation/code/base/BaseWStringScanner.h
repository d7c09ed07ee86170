#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Reads numbers, identifiers, words and quoted text from a copy of a wide string, left to right. Every read
// returns true on success and false on failure; "white space" is any code unit ≤ 32. Not thread-safe.
class CBaseWStringScanner {
public:
    explicit CBaseWStringScanner(std::u16string text) : m_Text(std::move(text)) {}

    // At the end: false. Otherwise moves one unit on and answers whether the cursor is still before the end.
    bool Advance();
    // Moves over white space; true when it stops on another unit, false at the end.
    bool SkipWhitespace();

    // Optional sign ("+" or "-", white space may follow it), then decimal digits; the result is 0 when no
    // digit follows. Wraps silently on overflow. False at the end of the text or when nothing follows a sign;
    // `out` is then unchanged.
    bool ReadInt(int32_t& out);
    // "0x", "0X" or "#" and then up to 16 hexadecimal digits, whatever follows them. After a prefix `out` is
    // set to the digits read (0 when there are none; the narrower forms keep the low bits); true when at least
    // one digit was read. False without a prefix, `out` then unchanged.
    bool ReadHex(uint64_t& out);
    bool ReadHex(uint32_t& out);
    bool ReadHex(uint16_t& out);
    // Skips white space, then takes a to z, A to Z and "_" (a digit ends it); may be empty. False at the end.
    bool ReadIdentifier(std::u16string& out);
    // Skips white space, then takes units up to white space, "<", "&" or the end; may be empty. False at the end.
    bool ReadWord(std::u16string& out);
    // Skips white space; needs a double quote with something after it. Takes the units up to the next double
    // quote or the end (no escapes) and moves past the closing quote when there is one.
    bool ReadQuoted(std::u16string& out);

    const std::u16string& GetText() const { return m_Text; }
    size_t GetPosition() const { return m_Cursor; }
    bool AtEnd() const { return m_Cursor >= m_Text.size(); }

private:
    char16_t Current() const { return m_Text[m_Cursor]; }
    // Prefix and digits; the digit count, or −1 without a prefix.
    int ReadHexDigits(uint64_t& value);

    std::u16string m_Text;
    size_t m_Cursor = 0;
};
