/*
 * Turns RGBA pixels, held top row first, into TGA, BMP and PNG bytes, and reads TGA and PNG back
 * into the same form. Both PNG writers put a filter byte before each row, deflate all rows as one
 * stream and frame the parts with Chunk. FmtReadPng goes the other way: it joins the IDAT data,
 * inflates it and undoes the filters, using the same Paeth predictor as the filtered writer. The
 * readers set their output only once the file is accepted, so a false result leaves it as it was.
 */
#include "FmtImageFile.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "FmtBlobWriter.h"

namespace {

// The casts to uint8_t keep bytes of 0x80 and up from sign-extending where char is signed. Four
// bytes must exist from the given offset.
uint32_t Be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

std::string BeBytes(uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// The length counts the data alone, while the CRC runs over type and data, carried from one crc32
// call to the next. Empty data, as for IEND, gives 12 bytes: length 0, type and CRC.
std::string Chunk(const std::string& type, const std::string& data) {
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), uInt(type.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    return BeBytes(uint32_t(data.size())) + type + data + BeBytes(uint32_t(crc));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. For a = 10, b = 20, c = 15
// the estimate is 15, the distances are 5, 5 and 0, and the result is c.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

std::string FmtWriteTga(const FmtImage& image, bool alpha) {
    FmtBlobWriter w;
    // Width and height are stored as 16 bits, so neither may exceed 65535.
    w.U8(0).U8(0).U8(2).Zeros(5).U16(0).U16(0).U16(uint16_t(image.width)).U16(uint16_t(image.height));
    // The last header byte leaves bit 0x20 clear, which marks the bottom row as first and must
    // agree with the loop below.
    w.U8(alpha ? 32 : 24).U8(alpha ? 8 : 0);
    // Testing before the decrement lets the unsigned counter stop after row 0: height 2 visits
    // rows 1 and 0, height 0 none.
    for (uint32_t y = image.height; y-- > 0;)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            w.U8(p[2]).U8(p[1]).U8(p[0]);
            if (alpha) w.U8(p[3]);
        }
    return w.Data();
}

std::string FmtWriteBmp(const FmtImage& image) {
    // Rounds the row up to a multiple of 4: width 3 gives 9 + 3 = 12 bytes with 3 of padding,
    // width 4 gives exactly 12 with none.
    const uint32_t rowBytes = (image.width * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * image.height;
    FmtBlobWriter w;
    // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header.
    w.U8('B').U8('M').U32(54 + dataSize).U32(0).U32(54);
    w.U32(40).I32(int32_t(image.width)).I32(int32_t(image.height)).U16(1).U16(24).U32(0).U32(dataSize);
    w.U32(2835).U32(2835).U32(0).U32(0);
    for (uint32_t y = image.height; y-- > 0;) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            w.U8(p[2]).U8(p[1]).U8(p[0]);
        }
        w.Zeros(rowBytes - image.width * 3);
    }
    return w.Data();
}

std::string FmtWritePng(const FmtImage& image) {
    std::string raw;
    for (uint32_t y = 0; y < image.height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(&image.rgba[size_t(y) * image.width * 4]), image.width * 4);
    }
    // Goes in as the capacity of the buffer and comes back as the bytes used, hence the resize
    // after compress.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    const std::string header = BeBytes(image.width) + BeBytes(image.height) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", packed) + Chunk("IEND", "");
}

std::string FmtWritePngFiltered(const FmtImage& image, bool alpha, const std::vector<uint8_t>& filters,
                                size_t idatBytes) {
    const uint32_t bpp = alpha ? 4 : 3;
    const size_t stride = size_t(image.width) * bpp;
    // The zeroed prior row stands in for the missing row above row 0.
    std::vector<uint8_t> prior(stride, 0), row(stride);
    std::string raw;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x)
            std::memcpy(&row[size_t(x) * bpp], &image.rgba[(size_t(y) * image.width + x) * 4], bpp);
        // The filters repeat down the image: with {1, 4}, even rows use 1 and odd rows 4. A value
        // above 4 is written as it is with nothing subtracted, and FmtReadPng rejects such a row.
        const uint8_t filter = filters.empty() ? 0 : filters[y % filters.size()];
        raw.push_back(char(filter));
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours are taken one whole pixel back, not one byte, and from unfiltered values,
            // since the reader predicts from restored bytes.
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? Paeth(a, b, c)
                                                : 0;
            // The difference wraps modulo 256: 5 - 10 is stored as 251, and the reader's 251 + 10
            // = 261 wraps back to 5.
            raw.push_back(char(uint8_t(row[i] - predicted)));
        }
        prior = row;
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(size);
    const std::string header =
        BeBytes(image.width) + BeBytes(image.height) + std::string{8, char(alpha ? 6 : 2), 0, 0, 0};
    std::string file = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header);
    const size_t step = idatBytes ? idatBytes : packed.size();
    // substr clamps the last piece, so 10 packed bytes with a step of 4 give chunks of 4, 4 and 2.
    for (size_t at = 0; at < packed.size(); at += step) file += Chunk("IDAT", packed.substr(at, step));
    return file + Chunk("IEND", "");
}

bool FmtReadTga(const std::string& f, FmtImage& out) {
    if (f.size() < 18 || f[2] != 2) return false;
    const uint32_t idLength = uint8_t(f[0]);
    const uint32_t w = uint8_t(f[12]) | uint32_t(uint8_t(f[13])) << 8, h = uint8_t(f[14]) | uint32_t(uint8_t(f[15])) << 8;
    const uint32_t bpp = uint8_t(f[16]) / 8;
    const bool topFirst = (uint8_t(f[17]) & 0x20) != 0;
    // Widening to size_t before multiplying keeps large dimensions from wrapping in 32 bits and
    // passing the size test.
    if ((bpp != 3 && bpp != 4) || f.size() < 18 + idLength + size_t(w) * h * bpp) return false;
    out.width = w;
    out.height = h;
    // Filling with 255 makes 24-bit pixels opaque, as the loop sets alpha only for 32-bit ones.
    out.rgba.assign(size_t(w) * h * 4, 255);
    const char* p = f.data() + 18 + idLength;
    for (uint32_t row = 0; row < h; ++row) {
        // The source pointer runs in file order while the target row is mirrored if needed: with h
        // = 4 and bottom first, file row 0 lands in row 3.
        const uint32_t y = topFirst ? row : h - 1 - row;
        for (uint32_t x = 0; x < w; ++x, p += bpp) {
            uint8_t* d = &out.rgba[(size_t(y) * w + x) * 4];
            d[0] = uint8_t(p[2]);
            d[1] = uint8_t(p[1]);
            d[2] = uint8_t(p[0]);
            if (bpp == 4) d[3] = uint8_t(p[3]);
        }
    }
    return true;
}

bool FmtReadPng(const std::string& f, FmtImage& out) {
    if (f.size() < 8 || f.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return false;
    std::string idat;
    uint32_t w = 0, h = 0, channels = 0;
    for (size_t at = 8; at + 8 <= f.size();) {
        const uint32_t length = Be32(f, at);
        const std::string type = f.substr(at + 4, 4);
        // The 12 bytes are the length, type and CRC around the data.
        if (at + 12 + length > f.size()) return false;
        if (type == "IHDR") {
            w = Be32(f, at + 8);
            h = Be32(f, at + 12);
            const int depth = f[at + 16], colour = f[at + 17], interlace = f[at + 20];
            if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) return false;
            channels = colour == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            // One zlib stream may be cut at any byte between IDAT chunks, so the pieces are joined
            // before inflating.
            idat += f.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Also catches a file without an IHDR, since all three then keep their initial 0.
    if (!w || !h || !channels) return false;
    const size_t stride = size_t(w) * channels;
    std::string raw((stride + 1) * h, '\0');
    uLongf size = uLongf(raw.size());
    // The stream must fill the buffer exactly: a longer one makes uncompress fail, a shorter one
    // leaves size below raw.size().
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   uLong(idat.size())) != Z_OK ||
        size != raw.size())
        return false;
    std::vector<uint8_t> pixels(stride * h);
    for (uint32_t y = 0; y < h; ++y) {
        const int filter = raw[y * (stride + 1)];
        const uint8_t* line = reinterpret_cast<const uint8_t*>(raw.data()) + y * (stride + 1) + 1;
        for (size_t i = 0; i < stride; ++i) {
            // Reads restored bytes from pixels, so rows must go top to bottom and bytes left to
            // right.
            const int a = i >= channels ? pixels[y * stride + i - channels] : 0;
            const int b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
            const int c = (y > 0 && i >= channels) ? pixels[(y - 1) * stride + i - channels] : 0;
            // An int keeps sums above 255 whole until the final cast.
            int v = line[i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += Paeth(a, b, c); break;
            default: return false;
            }
            pixels[y * stride + i] = uint8_t(v);
        }
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(size_t(w) * h * 4, 255);
    for (size_t i = 0; i < size_t(w) * h; ++i) std::memcpy(&out.rgba[i * 4], &pixels[i * channels], channels);
    return true;
}
