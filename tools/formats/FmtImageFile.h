#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small image files for fixtures and their checks, written and read from the format descriptions alone
// (independent of the image libraries the program uses). Pixels are RGBA bytes, rows top first.
struct FmtImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Uncompressed true-colour TGA (type 2), 24 or 32 bits, rows bottom first.
std::string FmtWriteTga(const FmtImage& image, bool alpha);
// BMP with BITMAPINFOHEADER, 24 bits, rows bottom first padded to 4 bytes.
std::string FmtWriteBmp(const FmtImage& image);
// PNG, colour type 6 (RGBA, 8 bits), filter 0 on every row, zlib-compressed.
std::string FmtWritePng(const FmtImage& image);
// PNG of colour type 6 (alpha) or 2 (RGB), 8 bits, row y filtered with filters[y % size] (0-4; none: all 0),
// the stream cut into IDAT chunks of at most idatBytes (0: one chunk).
std::string FmtWritePngFiltered(const FmtImage& image, bool alpha, const std::vector<uint8_t>& filters,
                                size_t idatBytes = 0);

// Readers: false for anything outside what they support (TGA: types 2 at 24/32 bits, either origin;
// PNG: 8-bit colour types 2 and 6 without interlace, all five filters).
bool FmtReadTga(const std::string& file, FmtImage& out);
bool FmtReadPng(const std::string& file, FmtImage& out);
