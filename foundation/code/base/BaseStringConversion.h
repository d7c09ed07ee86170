#pragma once

#include <cstdint>
#include <string>

// Narrow strings are bytes in a code page; wide strings are UTF-16 code units (char16_t on every platform,
// matching the UTF-16LE of the game's files).

// Code pages understood by the conversions. The system's ANSI code page is Windows-1252.
enum : unsigned {
    kCodePageAnsi = 0,
    kCodePage1252 = 1252,
    kCodePageUtf8 = 65001,
};

// Copies in which only a-z (ToUpper) or A-Z (ToLower) change; bytes above 0x7F stay.
std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);

// `count` = -1 converts up to (excluding) the terminating zero. Empty for empty input or an unknown code page.
// Malformed UTF-8 becomes U+FFFD.
std::u16string MultiByteToWide(const char* bytes, int count, unsigned codePage);
std::u16string AnsiToWide(const std::string& text);
std::u16string Utf8ToWide(const std::string& text);

// Converts up to the first zero unit (or the whole string). Characters the code page lacks become '?';
// lone surrogates become U+FFFD in UTF-8. No length limit.
std::string WideToMultiByte(const std::u16string& text, unsigned codePage);
std::string WideToUtf8(const std::u16string& text);
std::string WideToAnsi(const std::u16string& text);

// Decodes the code point at the cursor of a zero-terminated byte string without validation and moves the
// cursor past the bytes used; a zero byte where a continuation is expected ends the sequence unconsumed.
uint32_t Utf8Decode(const char*& cursor);
// 1 below 0x80, 2 below 0x800, 3 up to 0xFFFF, 4 below 0x200000, 0 from there on.
int Utf8Length(uint32_t codePoint);
// Writes Utf8Length(codePoint) bytes; the caller advances by that much.
void Utf8Encode(char* buffer, uint32_t codePoint);
// One code point from a zero-terminated UTF-16 sequence; a lone surrogate is returned as it is.
uint32_t Utf16Decode(const char16_t*& cursor);
// Windows-1252 byte to Unicode; the five undefined bytes map to themselves.
uint32_t Cp1252ToUnicode(uint8_t byte);
