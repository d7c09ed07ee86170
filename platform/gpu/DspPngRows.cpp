/*
 * Decodes the top rows of a PNG in two stages. A walk over the chunks checks the header and
 * collects the IDAT pieces as pointers into the caller's bytes. Those pieces are then inflated as
 * one zlib stream into a buffer sized for the wanted rows, and each row is unfiltered and written
 * out as RGBA. Rows are handled from the top down, since a filter may refer to the finished row
 * above.
 */
#include "DspPngRows.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DspStbImage.h"

namespace gpu {

namespace {

// The casts come before the shifts so that a high byte of 128 or more does not shift into the sign
// bit of an int.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool IsType(const std::uint8_t* p, const char* type) {
    return std::memcmp(p, type, 4) == 0;
}

// Borrows its bytes from the file in memory, which has to outlive it.
struct SChunk {
    const std::uint8_t* data;
    std::uint32_t length;
};

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 10, 20, 12 the
// estimate is 18, the distances are 8, 2 and 6, and the result is 20.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

// Undoes a row's filter in place; `prior` is the row above after its own unfiltering (zeros for the first).
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
              std::uint32_t pixelBytes) {
    switch (filter) {
        case 0:
            return true;
        case 1:
            // Runs left to right because each byte adds the already restored one a pixel back; the
            // first pixel has no left neighbour and stays as stored.
            for (std::size_t i = pixelBytes; i < bytes; ++i)
                row[i] = std::uint8_t(row[i] + row[i - pixelBytes]);
            return true;
        case 2:
            for (std::size_t i = 0; i < bytes; ++i) row[i] = std::uint8_t(row[i] + prior[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < bytes; ++i) {
                const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
                // The sum is halved as an int, so 200 and 100 give 150; in a byte it would wrap
                // first. The final addition does wrap modulo 256, as the filter requires.
                row[i] = std::uint8_t(row[i] + ((left + prior[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < bytes; ++i) {
                const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
                const int upLeft = i >= pixelBytes ? prior[i - pixelBytes] : 0;
                row[i] = std::uint8_t(row[i] + Paeth(left, prior[i], upLeft));
            }
            return true;
        default:
            return false;
    }
}

// Inflates the concatenated chunks until `out` is full.
bool InflateInto(const std::vector<SChunk>& chunks, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_out = out.data();
    // Even 2^26 RGBA pixels plus a filter byte per row fit in zlib's 32-bit count.
    z.avail_out = static_cast<uInt>(out.size());
    bool ok = false;
    for (const SChunk& chunk : chunks) {
        z.next_in = const_cast<Bytef*>(chunk.data);
        z.avail_in = chunk.length;
        int r = Z_OK;
        while (z.avail_in > 0 && z.avail_out > 0 && r == Z_OK) r = inflate(&z, Z_NO_FLUSH);
        // A full buffer is the success condition; the stream need not have ended. A stream that
        // ends or breaks earlier leaves `ok` false.
        if (z.avail_out == 0) {
            ok = true;
            break;
        }
        if (r != Z_OK) break;
    }
    inflateEnd(&z);
    return ok;
}

}  // namespace

bool DecodePngTopRows(const std::uint8_t* data, std::size_t size, std::uint32_t rows, std::uint32_t& width,
                      std::uint32_t& height, std::vector<std::uint8_t>& rgba) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 8 signature bytes and the 25 of a whole IHDR chunk: length, type, 13 bytes of body and CRC.
    if (!data || size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
    std::size_t at = 8;
    std::vector<SChunk> idat;
    bool header = false, end = false;
    std::uint32_t pixelBytes = 0;
    while (!end) {
        // `at` stays within `size` because each length is checked before the step, so the
        // subtraction cannot wrap. 12 bytes are the length, type and CRC fields.
        if (size - at < 12) return false;
        const std::uint32_t length = BigEndian(data + at);
        const std::uint8_t* type = data + at + 4;
        if (length > size - at - 12) return false;
        const std::uint8_t* body = type + 4;
        if (!header) {
            // The header comes first: 8 bits a channel, RGB (2) or RGBA (6), standard methods, no interlace.
            if (!IsType(type, "IHDR") || length != 13 || body[8] != 8 || (body[9] != 2 && body[9] != 6) ||
                body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            width = BigEndian(body);
            height = BigEndian(body + 4);
            // Bounds are checked before any buffer is sized from them, with the product taken in
            // 64 bits.
            if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
                std::uint64_t(width) * height > kMaxImagePixels)
                return false;
            pixelBytes = body[9] == 6 ? 4 : 3;
            header = true;
        } else if (IsType(type, "IDAT")) {
            idat.push_back({body, length});
        } else if (IsType(type, "IEND")) {
            end = true;
        } else if ((type[0] & 0x20) == 0 || IsType(type, "tRNS")) {
            return false;  // a palette, transparency or unknown critical chunk: the full decoder's business
        }
        // Ancillary chunks, whose first letter is lower case (bit 0x20), arrive here unread and
        // are stepped over.
        at += std::size_t(length) + 12;
    }
    if (idat.empty()) return false;
    const std::uint32_t count = std::min(rows, height);
    const std::size_t stride = std::size_t(width) * pixelBytes;
    // Each row has its filter byte in front: 100 RGB pixels take 301 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * count);
    if (count > 0 && !InflateInto(idat, raw)) return false;

    rgba.resize(std::size_t(width) * count * 4);
    const std::vector<std::uint8_t> zeros(stride, 0);
    const std::uint8_t* prior = zeros.data();
    for (std::uint32_t y = 0; y < count; ++y) {
        std::uint8_t* row = raw.data() + y * (stride + 1);
        if (!Unfilter(row[0], row + 1, prior, stride, pixelBytes)) return false;
        // Points at the row just restored in `raw`, which the next row's filter needs.
        prior = row + 1;
        std::uint8_t* to = rgba.data() + std::size_t(y) * width * 4;
        if (pixelBytes == 4) {
            std::memcpy(to, row + 1, stride);
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x, to += 4) {
            std::memcpy(to, row + 1 + std::size_t(x) * 3, 3);
            to[3] = 255;
        }
    }
    return true;
}

}  // namespace gpu
