#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bitmap font files (".dft") written from the format description: u16 glyph count, page count, first and
// last character code; f32 line-height factor and nominal size; per page a u32 length and the name bytes;
// the character map (u16 per code first..last, 0xFFFF none); 44-byte glyph records.
struct FmtFontGlyph {
    float uL = 0, vT = 0, uR = 0, vB = 0;  // rectangle on the page
    float a = 0, b = 0, c = 0;             // bearings and width, in units of the size
    float height = 0, yOffset = 0;         // in units of the size
    uint32_t page = 0;
    uint32_t channel = 0xFF000000u;
};

struct FmtFont {
    uint16_t first = 0, last = 0;
    float lineHeightFactor = 1.25f;
    float size = 16.0f;
    std::vector<std::string> pages;
    std::vector<uint16_t> map;  // last − first + 1 entries expected (written as given)
    std::vector<FmtFontGlyph> glyphs;
};

std::string FmtWriteFont(const FmtFont& font);
