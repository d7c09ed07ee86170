#include "DspStbImage.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace gpu {

namespace {

enum class Kind { Unknown, Png, Jpg, Bmp, Hdr, Pnm, Tga };

bool HasMagic(const std::uint8_t* d, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(d, magic, n) == 0;
}

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Formats are told apart by their magic as stb does; what has none of the known ones can only be a TGA.
// PSD, GIF and PIC are not ours to read.
Kind KindOf(const std::uint8_t* d, std::size_t size) {
    if (HasMagic(d, size, "\x89PNG", 4)) return Kind::Png;
    if (HasMagic(d, size, "\xFF\xD8", 2)) return Kind::Jpg;
    if (HasMagic(d, size, "BM", 2)) return Kind::Bmp;
    if (HasMagic(d, size, "#?", 2)) return Kind::Hdr;
    if (HasMagic(d, size, "P5", 2) || HasMagic(d, size, "P6", 2)) return Kind::Pnm;
    if (HasMagic(d, size, "8BPS", 4) || HasMagic(d, size, "GIF8", 4) ||
        HasMagic(d, size, "\x53\x80\xF6\x34", 4))
        return Kind::Unknown;
    return Kind::Tga;
}

// stb grows its buffer of compressed data to what each data chunk claims before it reads the chunk, so a few
// bytes claiming 2 GB would be allocated: every chunk up to the end chunk must fit in the file.
bool PngChunksFit(const std::uint8_t* d, std::size_t size) {
    std::size_t at = 8;
    while (at <= size && size - at >= 8) {
        const std::uint64_t length = std::uint64_t(d[at]) << 24 | std::uint64_t(d[at + 1]) << 16 |
                                     std::uint64_t(d[at + 2]) << 8 | d[at + 3];
        if (length + 12 > size - at) return false;
        if (std::memcmp(d + at + 4, "IEND", 4) == 0) return true;
        at += std::size_t(length) + 12;
    }
    return true;
}

// Bytes per pixel, rounded up, of a stored pixel (or palette index) of `bits`.
std::uint64_t BytesOf(std::uint32_t bits) { return std::max<std::uint64_t>(1, (bits + 7) / 8); }

// Whether the file's bytes can code `pixels` pixels. Uncompressed formats need every pixel's bytes; a
// compressed one is held to the most pixels one byte of it can code (deflate about 1032 bytes per byte, a
// JPEG block of 64 pixels at least one bit, a run-length packet at most 128 pixels).
bool BytesCanHold(Kind kind, const std::uint8_t* d, std::size_t size, std::uint64_t pixels, int components) {
    const std::uint64_t bytes = size;
    switch (kind) {
    case Kind::Png:
        return PngChunksFit(d, size) && pixels <= bytes * 1032 * 8;
    case Kind::Jpg:
        return pixels <= bytes * 8 * 64;
    case Kind::Hdr:
        // Flat scanlines take 4 bytes a pixel; run-length ones at least 2 bytes per 127 pixels per channel.
        return pixels <= bytes * 16;
    case Kind::Pnm:
        return pixels * std::uint64_t(components) <= bytes;
    case Kind::Bmp: {
        // Rows of whole 32-bit words after the pixel data offset.
        if (size < 30) return false;
        const std::uint32_t headerSize = Le32(d + 14), offset = Le32(d + 10);
        const std::uint64_t bits = headerSize == 12 ? Le16(d + 24) : Le16(d + 28);
        const std::uint64_t width = headerSize == 12 ? Le16(d + 18) : Le32(d + 18);
        if (bits == 0 || width == 0 || offset > size) return false;
        const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
        return pixels / width * rowBytes <= bytes - offset;
    }
    case Kind::Tga: {
        // Image id and colour map come before the pixels.
        if (size < 18) return false;
        const std::uint32_t type = d[2];
        const std::uint64_t skipped = 18 + std::uint64_t(d[0]) + (d[1] ? Le16(d + 5) * BytesOf(d[7]) : 0);
        if (skipped > bytes) return false;
        const std::uint64_t pixelBytes = BytesOf(d[16]);
        const std::uint64_t payload = bytes - skipped;
        if (type >= 9) return pixels <= payload / (1 + pixelBytes) * 128;
        return pixels * pixelBytes <= payload;
    }
    case Kind::Unknown:
        break;
    }
    return false;
}

}  // namespace

bool ProbeStbImage(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& out) {
    const auto* d = static_cast<const std::uint8_t*>(data);
    if (!d || size == 0 || size > std::size_t(INT_MAX)) return false;
    const Kind kind = KindOf(d, size);
    if (kind == Kind::Unknown) return false;
    int w = 0, h = 0, comps = 0;
    if (!stbi_info_from_memory(d, int(size), &w, &h, &comps) || w <= 0 || h <= 0 || comps <= 0 || comps > 4)
        return false;
    const auto width = std::uint32_t(w), height = std::uint32_t(h);
    const std::uint64_t pixels = std::uint64_t(width) * height;
    if (width > limits.maxWidth || height > limits.maxHeight || pixels > limits.maxPixels) return false;
    if (!BytesCanHold(kind, d, size, pixels, comps)) return false;
    out.width = width;
    out.height = height;
    out.components = comps;
    out.hdr = kind == Kind::Hdr && stbi_is_hdr_from_memory(d, int(size));
    return true;
}

namespace {

// Probes, then decodes with `load` (stb's 8-bit or float loader, four channels) and hands the pixels to `use`.
template <typename T, typename Load, typename Use>
bool DecodeBounded(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                   Load load, const Use& use) {
    StbImageHeader probed;
    if (!ProbeStbImage(data, size, limits, probed)) return false;
    int w = 0, h = 0, comps = 0;
    T* pixels = load(static_cast<const stbi_uc*>(data), int(size), &w, &h, &comps, 4);
    if (!pixels) return false;
    // The pixels are freed also when `use` throws.
    const std::unique_ptr<T, void (*)(void*)> owned(pixels, &stbi_image_free);
    if (std::uint32_t(w) != probed.width || std::uint32_t(h) != probed.height) return false;
    header = probed;
    use(pixels);
    return true;
}

template <typename T, typename Load>
bool DecodeInto(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                std::vector<T>& rgba, Load load) {
    return DecodeBounded<T>(data, size, limits, header, load, [&](const T* pixels) {
        rgba.assign(pixels, pixels + std::size_t(header.width) * header.height * 4);
    });
}

}  // namespace

bool DecodeStbImageRgba8(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                         std::vector<std::uint8_t>& rgba) {
    return DecodeInto(data, size, limits, header, rgba, &stbi_load_from_memory);
}

bool DecodeStbImageRgba8(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                         const std::function<void(const std::uint8_t* rgba)>& use) {
    return DecodeBounded<stbi_uc>(data, size, limits, header, &stbi_load_from_memory, use);
}

bool DecodeStbImageRgbaF(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                         std::vector<float>& rgba) {
    return DecodeInto(data, size, limits, header, rgba, &stbi_loadf_from_memory);
}

}  // namespace gpu
