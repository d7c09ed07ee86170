#pragma once

#include <string>

// In-place case conversion and narrowing. Narrow strings use the C library's mappings of the current locale
// (LC_CTYPE), wide strings (UTF-16 code units) the wide-character mappings, one code unit at a time: a unit
// whose mapping would leave the 16-bit range, and every surrogate, stays as it is.
void ToLowerInPlace(std::string& text);
void ToUpperInPlace(std::string& text);
void ToLowerInPlace(std::u16string& text);
void ToUpperInPlace(std::u16string& text);

// Empties `out`, then appends the low byte of every code unit of `text` (no code-page conversion).
void NarrowCopy(const std::u16string& text, std::string& out);
