/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 without asking the system for its code
 * pages or locale. The whole-string conversions end in MultiByteToWide and WideToMultiByte, which
 * work one character at a time. Incoming UTF-8 goes through a strict decoder of its own, whereas
 * Utf8Decode does not validate and needs zero-terminated text. Narrow to wide keeps zero bytes
 * inside a counted string; wide to narrow stops at the first zero unit.
 */
#include "BaseStringConversion.h"

#include <cstring>

namespace {
// Windows-1252 0x80..0x9F; the undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to themselves.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsAnsi(unsigned codePage) { return codePage == kCodePageAnsi || codePage == kCodePage1252; }

// Returns the byte, or -1 if the page has none. U+0080 to U+009F are looked up in the table only,
// so U+0081 gives 0x81 while U+0080 gives -1, because byte 0x80 is the euro sign.
int UnicodeToCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == cp) return 0x80 + i;
    }
    return -1;
}

void AppendUtf16(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        // U+1F600 leaves 0xF600 here: the upper ten bits (0x3D) give D83D and the lower ten
        // (0x200) give DE00.
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else if (cp > 0x10FFFF) {
        out += char16_t(0xFFFD);
    } else {
        out += char16_t(cp);
    }
}

// Strict decoding for the code-page conversion: overlong forms, surrogates and truncated sequences are
// replaced by U+FFFD one byte at a time, as the platform's converter does.
std::u16string DecodeUtf8Strict(const unsigned char* s, size_t n) {
    std::u16string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0, min = 0;
        // Stray continuation bytes, C0, C1 and F5 to FF match no branch; len stays 0 and they are
        // rejected below.
        if (lead >= 0xC2 && lead <= 0xDF) len = 2, cp = lead & 0x1F, min = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) len = 3, cp = lead & 0x0F, min = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) len = 4, cp = lead & 0x07, min = 0x10000;
        // The length test comes before the loop, so no continuation byte is read beyond n.
        bool ok = len != 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // min catches overlong forms: E0 80 80 passes the loop as 0, which is below 0x800, and
        // since 80 cannot lead a sequence either, the three bytes end as three U+FFFD.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += len;
    }
    return out;
}
}  // namespace

std::string ToUpper(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

std::string ToLower(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

std::u16string MultiByteToWide(const char* bytes, int count, unsigned codePage) {
    if (!bytes) return {};
    const size_t n = count < 0 ? std::strlen(bytes) : size_t(count);
    if (n == 0) return {};
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    if (codePage == kCodePageUtf8) return DecodeUtf8Strict(s, n);
    if (!IsAnsi(codePage)) return {};
    std::u16string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out += char16_t(Cp1252ToUnicode(s[i]));
    return out;
}

std::u16string AnsiToWide(const std::string& text) {
    return MultiByteToWide(text.data(), int(text.size()), kCodePageAnsi);
}

std::u16string Utf8ToWide(const std::string& text) {
    return MultiByteToWide(text.data(), int(text.size()), kCodePageUtf8);
}

std::string WideToMultiByte(const std::u16string& text, unsigned codePage) {
    std::string out;
    if (codePage != kCodePageUtf8 && !IsAnsi(codePage)) return out;
    out.reserve(text.size());
    const char16_t* cursor = text.c_str();
    const char16_t* end = cursor + text.size();
    while (cursor < end && *cursor) {
        const char16_t* before = cursor;
        uint32_t cp = Utf16Decode(cursor);
        // A valid pair decodes to 0x10000 or more in one step, so a result in the surrogate range
        // is an unpaired unit, which UTF-8 may not carry.
        const bool loneSurrogate = cp >= 0xD800 && cp <= 0xDFFF && cursor == before + 1;
        if (codePage == kCodePageUtf8) {
            if (loneSurrogate) cp = 0xFFFD;
            char buf[4];
            Utf8Encode(buf, cp);
            out.append(buf, size_t(Utf8Length(cp)));
        } else {
            // A surrogate pair yields one '?', not two, because it was already joined into one
            // code point.
            const int b = UnicodeToCp1252(cp);
            out += b < 0 ? '?' : char(b);
        }
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text) { return WideToMultiByte(text, kCodePageUtf8); }
std::string WideToAnsi(const std::u16string& text) { return WideToMultiByte(text, kCodePageAnsi); }

// Called on the terminator, it returns 0 and still moves past it, so a loop must test for the end
// before the call.
uint32_t Utf8Decode(const char*& cursor) {
    const auto* p = reinterpret_cast<const unsigned char*>(cursor);
    const unsigned char lead = *p++;
    int continuation = 0;
    uint32_t value = lead;
    if (lead >= 0xF0) continuation = 3, value = lead & 0x07;
    else if (lead >= 0xE0) continuation = 2, value = lead & 0x0F;
    else if (lead >= 0x80) continuation = 1, value = lead & 0x1F;
    // The lead byte's bits take their final place first, so a sequence cut short by the terminator keeps
    // the value built so far (C3 00 gives 0xC0).
    value <<= 6 * continuation;
    // For E2 82 AC the lead leaves 0x2000, then 0x02 shifted by 6 adds 0x80 and 0x2C completes
    // 0x20AC.
    for (int shift = 6 * (continuation - 1); shift >= 0 && *p; shift -= 6) value |= uint32_t(*p++ & 0x3F) << shift;
    cursor = reinterpret_cast<const char*>(p);
    return value;
}

int Utf8Length(uint32_t cp) {
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp <= 0xFFFF) return 3;
    if (cp < 0x200000) return 4;
    return 0;
}

// Writes no terminator, and nothing at all when the length is 0. U+20AC becomes E2 82 AC.
void Utf8Encode(char* buffer, uint32_t cp) {
    auto* b = reinterpret_cast<unsigned char*>(buffer);
    switch (Utf8Length(cp)) {
        case 1: b[0] = uint8_t(cp); break;
        case 2:
            b[0] = uint8_t(0xC0 | (cp >> 6));
            b[1] = uint8_t(0x80 | (cp & 0x3F));
            break;
        case 3:
            b[0] = uint8_t(0xE0 | (cp >> 12));
            b[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            b[2] = uint8_t(0x80 | (cp & 0x3F));
            break;
        case 4:
            b[0] = uint8_t(0xF0 | (cp >> 18));
            b[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            b[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            b[3] = uint8_t(0x80 | (cp & 0x3F));
            break;
        default: break;
    }
}

uint32_t Utf16Decode(const char16_t*& cursor) {
    const uint32_t unit = *cursor++;
    // Looking at the next unit relies on the terminator: after a high surrogate at the end of the
    // text it is 0, which is no low surrogate.
    if (unit >= 0xD800 && unit <= 0xDBFF && *cursor >= 0xDC00 && *cursor <= 0xDFFF) {
        const uint32_t low = *cursor++;
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return unit;
}

uint32_t Cp1252ToUnicode(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte; }
