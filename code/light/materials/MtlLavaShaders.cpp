#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "MtlLava.h"

// The lava handler's texture shader: the noise volume's fill as a CPU function.

namespace {

// 0..255 shuffled by a fixed-seed linear congruential generator, twice over so lattice hashes need no wrap.
const std::array<std::uint8_t, 512>& Permutation() {
    static const std::array<std::uint8_t, 512> table = [] {
        std::array<std::uint8_t, 512> p{};
        for (std::uint32_t i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
        std::uint32_t state = 0x6C617661u;
        for (std::uint32_t i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            std::swap(p[i], p[(state >> 8) % (i + 1)]);
        }
        std::copy(p.begin(), p.begin() + 256, p.begin() + 256);
        return p;
    }();
    return table;
}

float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b) {
    return a + t * (b - a);
}

// The dot product with one of the twelve cube-edge directions picked by the hash.
float Gradient(std::uint32_t hash, float x, float y, float z) {
    const std::uint32_t h = hash & 15u;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1u) ? -u : u) + ((h & 2u) ? -v : v);
}

// Offsets a, b, c, d of each channel (red, green, blue, alpha), in texel-count units.
constexpr float kOffsets[4][4][3] = {
    {{0.33f, 0.33f, 1.32f}, {0.66f, 0.33f, 1.32f}, {0.66f, 0.33f, 0.99f}, {0.33f, 0.33f, 0.99f}},
    {{1.32f, 0.66f, 1.65f}, {0.99f, 0.66f, 1.65f}, {1.32f, 0.66f, 1.32f}, {0.99f, 0.66f, 1.32f}},
    {{1.65f, 0.99f, 2.31f}, {1.32f, 0.99f, 2.31f}, {1.65f, 0.99f, 1.98f}, {1.32f, 0.99f, 1.98f}},
    {{-0.33f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.33f}, {-0.33f, 0.0f, -0.33f}},
};

const char kNoiseProgram[] = "tx_1_0 lava noise";

}  // namespace

float MtlLavaNoise(float x, float y, float z) {
    const std::array<std::uint8_t, 512>& p = Permutation();
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const std::uint32_t X = static_cast<std::uint32_t>(static_cast<std::int64_t>(fx) & 255);
    const std::uint32_t Y = static_cast<std::uint32_t>(static_cast<std::int64_t>(fy) & 255);
    const std::uint32_t Z = static_cast<std::uint32_t>(static_cast<std::int64_t>(fz) & 255);
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    const std::uint32_t A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const std::uint32_t B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    const float n =
        Lerp(w,
             Lerp(v, Lerp(u, Gradient(p[AA], x, y, z), Gradient(p[BA], x - 1, y, z)),
                  Lerp(u, Gradient(p[AB], x, y - 1, z), Gradient(p[BB], x - 1, y - 1, z))),
             Lerp(v, Lerp(u, Gradient(p[AA + 1], x, y, z - 1), Gradient(p[BA + 1], x - 1, y, z - 1)),
                  Lerp(u, Gradient(p[AB + 1], x, y - 1, z - 1), Gradient(p[BB + 1], x - 1, y - 1, z - 1))));
    return std::clamp(n, -1.0f, 1.0f);
}

void MtlLavaNoiseTexel(const gpu::TexelFillInput& in, const SDspTextureShaderConstants&, float rgba[4]) {
    const float r[3] = {1.0f / in.sizeU, 1.0f / in.sizeV, 1.0f / in.sizeW};
    const float q[3] = {0.33f * r[0] * in.u, 0.33f * r[1] * in.v, 0.33f * r[2] * in.w};
    for (int channel = 0; channel < 4; ++channel) {
        float sum = 0.0f;
        for (const auto& a : kOffsets[channel])
            sum += MtlLavaNoise(q[0] + r[0] * a[0], q[1] + r[1] * a[1], q[2] + r[2] * a[2]);
        rgba[channel] = 0.5f + 0.354f * sum;
    }
}

CShdTS_Noise::CShdTS_Noise() : CDspGeneratedTextureShader(1) {}

bool CShdTS_Noise::GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const {
    if (index != 0) return false;
    out = {0, 0x100, static_cast<std::uint32_t>(std::strlen(kNoiseProgram)), kNoiseProgram};
    return true;
}

bool CShdTS_Noise::GetTextureShaderCode(std::uint32_t index, SDspTextureShaderCode& out) const {
    if (index != 0) return false;
    out.function = &MtlLavaNoiseTexel;
    out.constantRegisters.clear();
    return true;
}
