/*
 * Turns a 128-byte DDS header into dimensions, format and a table of mip level sizes and offsets,
 * without touching the pixel data. Read handles the stream and its rewind, and passes the complete
 * header to Parse, which repeats the magic check because it can be called alone. Parse sets valid
 * last, so after an early return some fields may be filled while valid is still false.
 * GetLevelSize scales topSize by area, so topSize, blockSize and the dimensions must be settled
 * before the level table is built.
 */
#include "DspDdsInfo.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "BaseStream.h"
#include "BaseStreamException.h"
#include "DspFormats.h"

namespace {

// Assembles the value byte by byte, so it is little-endian on any host and p needs no alignment.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Pixel-format records compared whole: size 32, flags, four-character code 0, bit count, masks r, g, b, a.
struct SPixelFormatTemplate {
    std::uint32_t flags, bits, r, g, b, a;
    std::uint32_t format;
};
// Every field must match: a 32-bit record with the usual colour masks but no alpha mask finds no
// entry and keeps format 0.
const SPixelFormatTemplate kTemplates[] = {
    {0x2, 8, 0, 0, 0, 0xFF, DSP_FMT_A8},
    {0x20000, 8, 0xFF, 0, 0, 0, DSP_FMT_L8},
    {0x20001, 16, 0xFF, 0, 0, 0xFF00, DSP_FMT_A8L8},
    {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, DSP_FMT_A1R5G5B5},
    {0x41, 16, 0xF00, 0xF0, 0xF, 0xF000, DSP_FMT_A4R4G4B4},
    {0x40, 16, 0xF800, 0x7E0, 0x1F, 0, DSP_FMT_R5G6B5},
    {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, DSP_FMT_R8G8B8},
    {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DSP_FMT_A8R8G8B8},
};

// The largest dimension decides: 256 by 64 gives 9 levels, from 256 down to 1. A size of 0 counts
// as 1.
std::uint32_t FullChain(std::uint32_t w, std::uint32_t h, std::uint32_t d) {
    std::uint32_t size = std::max({w, h, d, 1u}), levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// max(w, block) × max(h, block) × max(d, 1), block at least 1; nothing when the product passes 64 bits (the
// first two factors, of 32 bits each, never do).
std::optional<std::uint64_t> DdsLevelArea(std::uint32_t w, std::uint32_t h, std::uint32_t d,
                                          std::uint64_t block) {
    const std::uint64_t face = std::max<std::uint64_t>(w, block) * std::max<std::uint64_t>(h, block);
    const std::uint64_t layers = std::max<std::uint64_t>(d, 1);
    // Tested before multiplying, since the product itself could wrap; face is at least 1, so the
    // division is defined.
    if (layers > std::numeric_limits<std::uint64_t>::max() / face) return std::nullopt;
    return face * layers;
}

}  // namespace

bool CDspDdsInfo::Read(CBaseStreamInputSeekable& in, std::uint32_t available) {
    *this = CDspDdsInfo{};
    const std::uint32_t start = in.Tell();
    std::uint8_t header[kHeaderBytes];
    try {
        if (available >= kHeaderBytes) {
            in.Read(header, 8);
            // Only the magic and the size field are read before this test; the remaining 120 bytes
            // follow once both match.
            if (Get32(header) == 0x20534444u && Get32(header + 4) == 124) {
                in.Read(header + 8, kHeaderBytes - 8);
                Parse(header);
            }
        }
    } catch (const CBaseStreamException&) {
        valid = false;
    }
    if (!valid && in.Tell() != start) in.Seek(start);
    return valid;
}

void CDspDdsInfo::Parse(const std::uint8_t header[kHeaderBytes]) {
    *this = CDspDdsInfo{};
    if (Get32(header) != 0x20534444u || Get32(header + 4) != 124) return;
    const std::uint32_t flags = Get32(header + 8);
    const std::uint32_t caps = Get32(header + 108), caps2 = Get32(header + 112);
    // The volume bit wins over the cube bit, and neither counts unless the texture bit 0x1000 is
    // set.
    if (caps & 0x1000) kind = (caps2 & 0x200000) ? 3u : (caps2 & 0x200) ? 4u : 2u;
    if (flags & 0x4) width = Get32(header + 16);
    if (flags & 0x2) height = Get32(header + 12);
    if (flags & 0x800000) depth = Get32(header + 24);
    std::uint32_t levels = (flags & 0x20000) ? Get32(header + 28) : 0u;
    if (flags & 0x80000) topSize = Get32(header + 20);
    // A row pitch takes precedence over the linear size above when both flags are set; a pitch of
    // 1024 with 256 rows gives 262144 bytes.
    if (flags & 0x8) topSize = Get32(header + 20) * height;

    const std::uint8_t* pf = header + 76;
    if (flags & 0x1000) {
        for (const SPixelFormatTemplate& t : kTemplates)
            if (Get32(pf) == 32 && Get32(pf + 4) == t.flags && Get32(pf + 8) == 0 && Get32(pf + 12) == t.bits &&
                Get32(pf + 16) == t.r && Get32(pf + 20) == t.g && Get32(pf + 24) == t.b && Get32(pf + 28) == t.a) {
                format = t.format;
                bitsPerPixel = static_cast<std::uint16_t>(t.bits);
                break;
            }
    }
    if (format == 0) {
        static const char* const kCodes[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
        for (std::uint32_t i = 0; i < 5; ++i)
            if (std::memcmp(pf + 8, kCodes[i], 4) == 0) {
                // Relies on the five DXT format values being consecutive. The 4 and 8 bits per
                // pixel correspond to blocks of 8 and 16 bytes for 4 by 4 pixels.
                format = DSP_FMT_DXT1 + i;
                bitsPerPixel = i == 0 ? 4 : 8;
                blockSize = 4;
            }
    }
    // A top level past 64 bits of elements is past any file of 32-bit size too.
    const std::optional<std::uint64_t> topArea = DdsLevelArea(width, height, depth, blockSize);
    if (!topArea) return;
    // Without a size in the header it is computed: 256 by 256 in DXT1 gives 4 * 65536 / 8 = 32768
    // bytes. An unrecognised format has 0 bits per pixel, so it stays 0.
    if (topSize == 0) topSize = static_cast<std::uint32_t>(bitsPerPixel * *topArea / 8);
    // The declared count is kept within the chain the size allows; a table of 16 holds every chain up to 32768.
    levels = std::clamp(levels, 1u, FullChain(width, height, depth));
    if (levels > kMaxLevels) return;
    mipLevels = static_cast<std::uint16_t>(levels);
    // Levels lie back to back: after 32768 and 8192 bytes, level 2 starts at 40960. The sum is
    // kept in 64 bits so the check after the loop can reject offsets that were cut to 32 bits.
    std::uint64_t offset = 0;
    for (std::uint32_t l = 0; l < levels; ++l) {
        levelSize[l] = GetLevelSize(l);
        levelOffset[l] = static_cast<std::uint32_t>(offset);
        offset += levelSize[l];
    }
    if (offset > 0xFFFFFFFFu) return;  // no file of 32-bit size holds it
    // The level table covers a single face; a cube's six faces are only counted here.
    faces = kind == 4 ? 6 : 1;
    valid = true;
}

std::uint32_t CDspDdsInfo::GetLevelSize(std::uint32_t level) const {
    // Shifting a 32-bit dimension by 32 or more is undefined.
    if (level >= 32) return 0;
    const std::optional<std::uint64_t> top = DdsLevelArea(width, height, depth, blockSize);
    if (!top) return 0;
    // Never larger than the top level's.
    const std::uint64_t area = *DdsLevelArea(width >> level, height >> level, depth >> level, blockSize);
    // Dimensions below a block are raised to it: level 7 of a 256 by 256 DXT1 texture is 2 by 2,
    // counts as 16 elements, and gets 32768 * 16 / 65536 = 8 bytes, one block.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(topSize) * area / *top);
}
