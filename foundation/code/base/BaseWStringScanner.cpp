/*
 * Parses a string with a single cursor that only moves forward. Each read first skips white space
 * and then takes units while they fit its grammar. A failed read does not put the cursor back:
 * ReadHex on "0z" fails with the cursor on the z, so a caller cannot simply retry with another
 * read.
 */
#include "BaseWStringScanner.h"

namespace {
bool IsWhitespace(char16_t c) { return c <= 32; }

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool IsIdentifierUnit(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
}  // namespace

// Stepping onto the end also returns false, so after true Current() may be read.
bool CBaseWStringScanner::Advance() {
    if (AtEnd()) return false;
    ++m_Cursor;
    return !AtEnd();
}

bool CBaseWStringScanner::SkipWhitespace() {
    while (!AtEnd() && IsWhitespace(Current())) ++m_Cursor;
    return !AtEnd();
}

bool CBaseWStringScanner::ReadInt(int32_t& out) {
    if (!SkipWhitespace()) return false;
    bool negative = false;
    if (Current() == u'+' || Current() == u'-') {
        negative = Current() == u'-';
        if (!Advance() || !SkipWhitespace()) return false;
    }
    // Unsigned arithmetic: overflow wraps instead of being undefined.
    uint32_t value = 0;
    // Text without a digit here, such as "abc", gives 0 and true with the cursor still on the a,
    // so success alone does not prove progress.
    while (!AtEnd() && Current() >= u'0' && Current() <= u'9') {
        value = value * 10u + uint32_t(Current() - u'0');
        Advance();
    }
    // Negating as unsigned also covers the lowest value: 2147483648 becomes -2147483648 without
    // signed overflow.
    out = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

int CBaseWStringScanner::ReadHexDigits(uint64_t& value) {
    if (!SkipWhitespace()) return -1;
    if (Current() == u'0') {
        if (!Advance() || (Current() != u'x' && Current() != u'X')) return -1;
    } else if (Current() != u'#') {
        return -1;
    }
    value = 0;
    int digits = 0;
    // Advance runs first to step off the x or #. For "#1F;" the value goes to 1, then 31, and the
    // semicolon ends the loop.
    while (digits < 16 && Advance()) {
        const int digit = HexDigit(Current());
        if (digit < 0) break;
        value = value * 16u + uint64_t(digit);
        ++digits;
    }
    return digits;
}

bool CBaseWStringScanner::ReadHex(uint64_t& out) {
    uint64_t value = 0;
    const int digits = ReadHexDigits(value);
    if (digits >= 0) out = value;
    return digits > 0;
}

bool CBaseWStringScanner::ReadHex(uint32_t& out) {
    uint64_t value = 0;
    const int digits = ReadHexDigits(value);
    if (digits >= 0) out = static_cast<uint32_t>(value);
    return digits > 0;
}

bool CBaseWStringScanner::ReadHex(uint16_t& out) {
    uint64_t value = 0;
    const int digits = ReadHexDigits(value);
    if (digits >= 0) out = static_cast<uint16_t>(value);
    return digits > 0;
}

bool CBaseWStringScanner::ReadIdentifier(std::u16string& out) {
    if (!SkipWhitespace()) return false;
    out.clear();
    while (!AtEnd() && IsIdentifierUnit(Current())) {
        out += Current();
        Advance();
    }
    return true;
}

bool CBaseWStringScanner::ReadWord(std::u16string& out) {
    if (!SkipWhitespace()) return false;
    out.clear();
    // Standing on "<" or "&" it takes nothing and the read still succeeds, so the caller must move
    // past that unit itself.
    while (!AtEnd() && !IsWhitespace(Current()) && Current() != u'<' && Current() != u'&') {
        out += Current();
        Advance();
    }
    return true;
}

bool CBaseWStringScanner::ReadQuoted(std::u16string& out) {
    // Two quotes in a row give an empty string; a lone quote at the end of the text fails.
    if (!SkipWhitespace() || Current() != u'"' || !Advance()) return false;
    out.clear();
    while (!AtEnd() && Current() != u'"') {
        out += Current();
        Advance();
    }
    if (!AtEnd()) Advance();
    return true;
}
