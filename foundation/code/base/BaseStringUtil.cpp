/*
 * Applies the C library's case functions to a string in place, one element at a time, so its
 * length stays the same.
 */
#include "BaseStringUtil.h"

#include <cctype>
#include <cwctype>

namespace {
template <class Map>
void MapNarrow(std::string& text, Map map) {
    // The C functions take the byte as unsigned char: a negative char would be undefined.
    for (char& c : text) c = static_cast<char>(map(static_cast<unsigned char>(c)));
}

template <class Map>
void MapWide(std::u16string& text, Map map) {
    for (char16_t& c : text) {
        // Half of a surrogate pair is no character by itself; mapping it alone could break the
        // pair.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::wint_t mapped = map(static_cast<std::wint_t>(c));
        // wint_t can be wider than 16 bits; a mapping too large for the unit is dropped instead of
        // cut off.
        if (mapped <= 0xFFFF) c = static_cast<char16_t>(mapped);
    }
}
}  // namespace

void ToLowerInPlace(std::string& text) { MapNarrow(text, [](int c) { return std::tolower(c); }); }
void ToUpperInPlace(std::string& text) { MapNarrow(text, [](int c) { return std::toupper(c); }); }
void ToLowerInPlace(std::u16string& text) { MapWide(text, [](std::wint_t c) { return std::towlower(c); }); }
void ToUpperInPlace(std::u16string& text) { MapWide(text, [](std::wint_t c) { return std::towupper(c); }); }

void NarrowCopy(const std::u16string& text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    // Lossy above 0xFF: 0x20AC becomes the byte 0xAC.
    for (char16_t c : text) out += static_cast<char>(c & 0xFF);
}
