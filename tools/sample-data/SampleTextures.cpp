// Procedural textures: seeded noise, checks, gradients, rings, bark and leaves, as DDS (DXT1, DXT5, A8R8G8B8 with mips)
// and TGA.
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "SampleData.h"

namespace {
struct SRgba {
    float r, g, b, a;
};
using FPixel = std::function<SRgba(float u, float v)>;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smooth value noise in [0, 1], tiling with the period (in lattice cells).
float ValueNoise(float u, float v, uint32_t period, uint32_t seed) {
    const float x = u * float(period), y = v * float(period);
    const uint32_t x0 = uint32_t(std::floor(x)), y0 = uint32_t(std::floor(y));
    const float fx = x - std::floor(x), fy = y - std::floor(y);
    auto at = [&](uint32_t i, uint32_t j) { return float(Hash(i % period, j % period, seed) & 0xFFFF) / 65535.0f; };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Three octaves, tiling.
float Noise(float u, float v, uint32_t seed) {
    return (ValueNoise(u, v, 4, seed) * 4 + ValueNoise(u, v, 8, seed + 1) * 2 + ValueNoise(u, v, 16, seed + 2)) / 7.0f;
}

uint8_t Byte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

FmtImage Render(uint32_t width, uint32_t height, const FPixel& pixel) {
    FmtImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const SRgba c = pixel((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
            p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
        }
    return image;
}

// The next level: 2 × 2 box filter (a side of 1 stays 1).
FmtImage Half(const FmtImage& image) {
    const uint32_t w = std::max(1u, image.width / 2), h = std::max(1u, image.height / 2);
    FmtImage out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        const uint32_t sx = std::min(image.width - 1, x * 2 + dx);
                        const uint32_t sy = std::min(image.height - 1, y * 2 + dy);
                        sum += image.rgba[(size_t(sy) * image.width + sx) * 4 + size_t(c)];
                    }
                out.rgba[(size_t(y) * w + x) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
            }
    return out;
}

uint32_t FullChain(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    while (width > 1 || height > 1) width = std::max(1u, width / 2), height = std::max(1u, height / 2), ++levels;
    return levels;
}

std::string LevelBytes(const FmtImage& image, SSampleTexture::EFormat format) {
    if (format == SSampleTexture::A8R8G8B8) {
        std::string bytes(image.rgba.size(), '\0');
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            bytes[i + 0] = char(image.rgba[i + 2]);
            bytes[i + 1] = char(image.rgba[i + 1]);
            bytes[i + 2] = char(image.rgba[i + 0]);
            bytes[i + 3] = char(image.rgba[i + 3]);
        }
        return bytes;
    }
    // Block by block: the whole-image call runs on OpenMP threads that spin between calls.
    const int flags = (format == SSampleTexture::DXT1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourRangeFit;
    const size_t blockBytes = format == SSampleTexture::DXT1 ? 8 : 16;
    std::string blocks;
    for (uint32_t by = 0; by < image.height; by += 4)
        for (uint32_t bx = 0; bx < image.width; bx += 4) {
            uint8_t pixels[16 * 4] = {};
            int mask = 0;
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    if (bx + x >= image.width || by + y >= image.height) continue;
                    std::copy_n(&image.rgba[(size_t(by + y) * image.width + bx + x) * 4], 4, &pixels[(y * 4 + x) * 4]);
                    mask |= 1 << (y * 4 + x);
                }
            char block[16];
            squish::CompressMasked(pixels, mask, block, flags);
            blocks.append(block, blockBytes);
        }
    return blocks;
}

std::string Encode(const SSampleTexture& texture, const FmtImage& image) {
    switch (texture.format) {
    case SSampleTexture::TGA24: return FmtWriteTga(image, false);
    case SSampleTexture::TGA32: return FmtWriteTga(image, true);
    default: break;
    }
    FmtDdsDescription description;
    description.width = texture.width;
    description.height = texture.height;
    description.mipCount = texture.levels;
    description.format = texture.format == SSampleTexture::DXT1   ? FmtDds::Dxt(1)
                         : texture.format == SSampleTexture::DXT5 ? FmtDds::Dxt(5)
                                                                  : FmtDds::A8R8G8B8();
    std::string data;
    FmtImage level = image;
    for (uint32_t i = 0; i < texture.levels; ++i) {
        data += LevelBytes(level, texture.format);
        level = Half(level);
    }
    return FmtWriteDds(description, data);
}

// The base colours of the 32 terrain layers: grass, earth, rock, sand, snow, moss, mud, cobbles (each in
// four variations).
const SRgba kLayerColours[8] = {{0.30f, 0.50f, 0.18f, 1}, {0.45f, 0.33f, 0.20f, 1}, {0.50f, 0.50f, 0.48f, 1},
                                {0.80f, 0.72f, 0.50f, 1}, {0.92f, 0.94f, 0.97f, 1}, {0.22f, 0.38f, 0.20f, 1},
                                {0.32f, 0.26f, 0.18f, 1}, {0.58f, 0.55f, 0.50f, 1}};

SRgba TerrainPixel(uint32_t layer, float u, float v) {
    const SRgba base = kLayerColours[layer % 8];
    const uint32_t variation = layer / 8;
    const float n = Noise(u, v, 100 + layer);
    float shade = 0.75f + 0.5f * (n - 0.5f) * 1.6f;
    if (variation == 1) shade *= 0.9f + 0.1f * float((int(u * 8) + int(v * 8)) % 2);  // faint checks
    if (variation == 2) shade *= 0.85f + 0.3f * v;                                   // gradient
    if (variation == 3) shade *= 0.8f + 0.4f * Noise(u, v, 900 + layer);            // two noises
    return {base.r * shade, base.g * shade, base.b * shade, 1};
}

// The terrain's transition texture: the weights of a triangle's three layers (red: its lowest layer, blue: the
// middle one, green: the highest) at a point of the texture. Vertices name the points (a / 3, b / 3) of a 4 × 4
// lattice; at each point the terrain uses, one layer is whole (the point's slot), and between the points the
// weights pass smoothly from one slot to the next, always summing to one, the same way for every pair of slots.
SRgba TransitionPixel(float u, float v) {
    struct SPoint {
        int a, b;
    };
    static const std::vector<SPoint> kSlotPoints[3] = {
        {{2, 0}, {2, 1}, {3, 1}}, {{0, 2}, {1, 1}, {1, 2}, {1, 3}}, {{2, 2}, {2, 3}, {3, 2}}};
    const float x = u * 3.0f, y = v * 3.0f;
    float weights[3];
    float sum = 0.0f;
    for (int slot = 0; slot < 3; ++slot) {
        float nearest = 1e9f;
        for (const SPoint& p : kSlotPoints[slot])
            nearest = std::min(nearest, (x - float(p.a)) * (x - float(p.a)) + (y - float(p.b)) * (y - float(p.b)));
        weights[slot] = std::exp(-8.0f * nearest);
        sum += weights[slot];
    }
    // Rounded the way the texture stores them, so that the three bytes add up to 255 exactly.
    const float first = float(Byte(weights[0] / sum)) / 255.0f, third = float(Byte(weights[2] / sum)) / 255.0f;
    return {first, third, 1.0f - first - third, 1.0f};
}

// A tuft of grass blades for the grass layers: the blades in alpha, rising from the bottom row (the foot of a
// blade quad) to tips near the top, light so that the layer's blade colour tints them.
SRgba GrassBladePixel(float u, float v) {
    struct SBlade {
        float foot, lean, height, width;
    };
    static const SBlade kBlades[] = {{0.14f, -0.10f, 0.78f, 0.07f}, {0.32f, 0.06f, 0.95f, 0.08f},
                                     {0.50f, -0.04f, 1.00f, 0.09f}, {0.68f, 0.08f, 0.90f, 0.08f},
                                     {0.86f, 0.12f, 0.74f, 0.07f}};
    const float y = 1.0f - v;
    for (const SBlade& b : kBlades) {
        if (y > b.height) continue;
        const float t = y / b.height;
        const float centre = b.foot + b.lean * t * t;
        if (std::fabs(u - centre) < b.width * (1.0f - t)) {
            const float shade = 0.55f + 0.45f * t;
            return {0.85f * shade, 0.95f * shade, 0.75f * shade, 1.0f};
        }
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

// A ring decal: alpha peaks on a circle of the given radius and width.
SRgba Ring(float u, float v, float radius, float width, SRgba colour) {
    const float d = std::hypot(u - 0.5f, v - 0.5f);
    const float a = std::clamp(1.0f - std::fabs(d - radius) / width, 0.0f, 1.0f);
    return {colour.r, colour.g, colour.b, a};
}

// Bark: vertical furrows wandering with noise, tiling both ways (the trunk repeats it).
SRgba BarkPixel(size_t tree, float u, float v) {
    static const SRgba kBark[3] = {{0.42f, 0.30f, 0.20f, 1}, {0.38f, 0.34f, 0.30f, 1}, {0.35f, 0.27f, 0.18f, 1}};
    const uint32_t seed = 300 + uint32_t(tree) * 10;
    const float furrow = 0.5f + 0.5f * std::sin(6.2831853f * (u * 8.0f + 0.6f * Noise(u, v, seed)));
    const float shade = 0.55f + 0.3f * furrow + 0.3f * (Noise(u, v, seed + 5) - 0.5f);
    return {kBark[tree].r * shade, kBark[tree].g * shade, kBark[tree].b * shade, 1};
}

// The composite leaf texture: a leaf card in the left half, the billboard's picture of the whole tree in the
// right half; alpha is the shape. v = 0 is the top.
SRgba TreeLeavesPixel(size_t tree, float u, float v) {
    static const SRgba kLeaf[3] = {{0.16f, 0.34f, 0.18f, 1}, {0.30f, 0.52f, 0.16f, 1}, {0.24f, 0.44f, 0.20f, 1}};
    const SRgba leaf = kLeaf[tree];
    const float shade = 0.7f + 0.5f * (Noise(u, v, 400 + uint32_t(tree)) - 0.5f);
    const SRgba green{leaf.r * shade, leaf.g * shade, leaf.b * shade, 1};
    const SRgba none{0, 0, 0, 0};
    if (u < 0.5f) {
        const float x = u * 2.0f - 0.5f, y = v - 0.5f;
        if (tree == 0) {  // needles fanning out of the card's foot
            const float rise = 1.0f - v, angle = std::atan2(x, rise);
            const bool inside = std::fabs(angle) < 1.2f && std::hypot(x, rise) < 0.95f;
            return inside && std::fabs(std::sin(angle * 9.0f)) < 0.35f ? green : none;
        }
        if (tree == 1) {  // one broad leaf with a pale vein
            if ((x * x) / 0.12f + (y * y) / 0.2f > 1.0f) return none;
            return std::fabs(x) < 0.015f ? SRgba{0.55f, 0.7f, 0.35f, 1} : green;
        }
        // Three small round leaves.
        const float centres[3][2] = {{-0.2f, -0.15f}, {0.2f, -0.1f}, {0.0f, 0.2f}};
        for (const auto& c : centres)
            if (std::hypot(x - c[0], y - c[1]) < 0.2f) return green;
        return none;
    }
    const float x = (u - 0.5f) * 2.0f - 0.5f;
    const bool trunk = std::fabs(x) < 0.04f && v > 0.6f;
    bool crown = false;
    if (tree == 0) crown = v > 0.02f && v < 0.85f && std::fabs(x) < 0.45f * (v - 0.02f) / 0.83f;
    if (tree == 1) crown = std::hypot(x, v - 0.38f) < 0.37f;
    if (tree == 2) crown = (x * x) / 0.23f + (v - 0.55f) * (v - 0.55f) / 0.2f < 1.0f;
    if (crown) return green;
    if (trunk) return BarkPixel(tree, u, v);
    return none;
}

// The effects' particle atlas: 2 × 2 cells, white with the shape in alpha (the particles give the colour): a
// soft glow, a flame tongue narrowing upwards, a noisy smoke puff and a four-pointed spark.
SRgba ParticlePixel(float u, float v) {
    const int cell = (u >= 0.5f ? 1 : 0) + (v >= 0.5f ? 2 : 0);
    const float x = std::fmod(u, 0.5f) * 2 - 0.5f, y = std::fmod(v, 0.5f) * 2 - 0.5f;  // −0.5 to 0.5, y down
    const float r = std::hypot(x, y) * 2;                                              // 1 at the cell's edge
    float a = 0;
    if (cell == 0) {
        a = std::pow(std::max(0.0f, 1 - r), 2.0f);
    } else if (cell == 1) {
        const float w = 0.1f + 0.24f * (y + 0.5f), h = (y - 0.1f) / 0.42f;
        a = std::pow(std::max(0.0f, 1 - (x / w) * (x / w) - h * h), 1.5f);
    } else if (cell == 2) {
        const float edge = std::max(0.0f, 1 - r);
        a = edge * edge * (3 - 2 * edge) * (0.45f + 0.55f * Noise(u, v, 31));
    } else {
        auto arm = [](float along, float across) {
            return std::max(0.0f, 1 - std::fabs(across) * 14) * std::max(0.0f, 1 - std::fabs(along) * 2.2f);
        };
        a = std::min(1.0f, std::max(arm(x, y), arm(y, x)) + std::pow(std::max(0.0f, 1 - r * 2.5f), 2.0f));
    }
    return SRgba{1, 1, 1, a};
}

struct SEntry {
    SSampleTexture texture;
    FPixel pixel;
};

std::vector<SEntry> Entries() {
    std::vector<SEntry> entries;
    auto add = [&](std::string path, uint32_t size, uint32_t height, SSampleTexture::EFormat format, bool mips,
                   bool packed, FPixel pixel) {
        SSampleTexture t{std::move(path), size, height, format, 1, packed};
        if (mips) t.levels = FullChain(size, height);
        entries.push_back({t, std::move(pixel)});
    };
    for (uint32_t layer = 0; layer < 32; ++layer) {
        char name[80];
        // Three layers in four as DXT1 DDS, the fourth as TGA: both kinds a new map may name.
        const bool tga = layer % 4 == 3;
        std::snprintf(name, sizeof name, "base/gfx/terrain/westguards/terrain_westguards_%02u.%s", layer + 1,
                      tga ? "tga" : "dds");
        add(name, 128, 128, tga ? SSampleTexture::TGA24 : SSampleTexture::DXT1, !tga, false,
            [layer](float u, float v) { return TerrainPixel(layer, u, v); });
    }
    add("base/gfx/terrain/smooth_transition.dds", 64, 64, SSampleTexture::A8R8G8B8, true, false, TransitionPixel);
    // The blade texture a new map's grass layers name.
    add("base/gfx/common/grass01.dds", 64, 64, SSampleTexture::DXT5, true, false, GrassBladePixel);
    const struct {
        const char* name;
        float radius, width;
        SRgba colour;
    } decals[] = {{"avatar", 0.42f, 0.06f, {1.0f, 0.85f, 0.3f, 1}}, {"hero", 0.42f, 0.05f, {0.4f, 0.8f, 1.0f, 1}},
                  {"size1", 0.40f, 0.08f, {1, 1, 1, 1}},             {"size2", 0.41f, 0.07f, {1, 1, 1, 1}},
                  {"size3", 0.42f, 0.06f, {1, 1, 1, 1}},             {"size4", 0.43f, 0.05f, {1, 1, 1, 1}},
                  {"size5", 0.44f, 0.04f, {1, 1, 1, 1}}};
    for (const auto& d : decals)
        add(std::string("base/gfx/selection/selection_decal_") + d.name + ".dds", 64, 64, SSampleTexture::DXT5, true,
            true, [d](float u, float v) { return Ring(u, v, d.radius, d.width, d.colour); });
    add("base/gfx/ui/healthbar/healthbar_shaded.tga", 64, 8, SSampleTexture::TGA32, false, false,
        [](float u, float v) {
            const float shade = 1.0f - 0.6f * std::fabs(v - 0.35f);
            return SRgba{shade * (1 - u), shade * u, 0.1f * shade, 1};
        });
    add("base/gfx/sky/sample_sun.dds", 32, 32, SSampleTexture::DXT5, true, false, [](float u, float v) {
        const float a = std::clamp(1.0f - std::hypot(u - 0.5f, v - 0.5f) * 2.2f, 0.0f, 1.0f);
        return SRgba{1, 0.95f, 0.8f, a};
    });
    add("base/gfx/sky/sample_moon.dds", 32, 32, SSampleTexture::DXT5, true, false, [](float u, float v) {
        const float a = std::hypot(u - 0.5f, v - 0.5f) < 0.45f ? 1.0f : 0.0f;
        const float shade = 0.7f + 0.3f * Noise(u, v, 42);
        return SRgba{shade, shade, shade * 1.05f, a};
    });
    add("base/gfx/sky/sample_stars.dds", 64, 64, SSampleTexture::DXT1, true, false, [](float u, float v) {
        const uint32_t h = Hash(uint32_t(u * 64), uint32_t(v * 64), 77);
        const float star = (h & 0xFF) < 6 ? float((h >> 8) & 0xFF) / 255.0f : 0.0f;
        return SRgba{star, star, star, 1};
    });
    add("base/gfx/sky/sample_clouds.dds", 64, 64, SSampleTexture::DXT5, true, false, [](float u, float v) {
        const float n = std::clamp((Noise(u, v, 5) - 0.45f) * 3.0f, 0.0f, 1.0f);
        return SRgba{1, 1, 1, n};
    });
    add(sample::kParticleTexture, 128, 128, SSampleTexture::DXT5, true, false, ParticlePixel);
    for (size_t tree = 0; tree < std::size(sample::kTreeNames); ++tree) {
        const std::string stem = std::string(sample::kTreeFolder) + sample::kTreeNames[tree];
        add(stem + "_bark.dds", 64, 64, SSampleTexture::DXT1, true, false,
            [tree](float u, float v) { return BarkPixel(tree, u, v); });
        add(stem + "_leaves.dds", 128, 64, SSampleTexture::DXT5, true, false,
            [tree](float u, float v) { return TreeLeavesPixel(tree, u, v); });
    }
    return entries;
}
}  // namespace

std::vector<SSampleTexture> SampleTextures() {
    std::vector<SSampleTexture> textures;
    for (const SEntry& e : Entries()) textures.push_back(e.texture);
    return textures;
}

void SampleWriteTextures(CSampleRoot& root) {
    for (const SEntry& e : Entries()) {
        const std::string bytes = Encode(e.texture, Render(e.texture.width, e.texture.height, e.pixel));
        if (e.texture.packed)
            root.Pack(e.texture.path, bytes);
        else
            root.Write(e.texture.path, bytes);
    }
}
