#include <algorithm>
#include <iterator>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DspBaseMain.h"
#include "GeoHeightField.h"
#include "MatRandom.h"
#include "MatScalar.h"
#include "PlnGrassNode.h"
#include "TrnMain.h"

namespace {

constexpr std::uint32_t kVariationSeed = 0x2545F491u;

// The variation colours come from one generator shared by every sector and layer, so they differ between two
// builds of the same square; only positions and heights are reproducible.
CMatRandom& VariationRandom() {
    static CMatRandom random(kVariationSeed, CPlnGrassSector::kMultiplier);
    return random;
}

// CMatRandom::GetFloat on a state kept in a register: the state converted to float and scaled by 2^-32 rounds
// once, as the double product does, so the draws are the same.
inline float DrawFloat(std::uint32_t& state) {
    state *= CPlnGrassSector::kMultiplier;
    return static_cast<float>(state) * 0x1p-32f;
}

// Colours as four float lanes (x, y, z, spare), three channels worked at once. Every lane does what the scalar
// arithmetic did (no fused operations, the same order), so the bytes are the same.
#if defined(__SSE2__)
struct SLanes {
    __m128 v;
};
inline SLanes Lanes(float x, float y, float z) { return {_mm_set_ps(0.0f, z, y, x)}; }
inline SLanes Splat(float s) { return {_mm_set1_ps(s)}; }
inline SLanes operator+(SLanes a, SLanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline SLanes operator-(SLanes a, SLanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline SLanes operator*(SLanes a, SLanes b) { return {_mm_mul_ps(a.v, b.v)}; }

// Blue, green, red bytes of clamp(channel, 0, 1) · 255 (truncated), then alpha. A NaN channel gives 0 as the
// scalar conversion's low byte did.
inline std::uint32_t Pack(SLanes c, std::uint32_t alpha) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(c.v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    __m128i bytes = _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)));
    bytes = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 0, 1, 2));
    bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), bytes);
    return (static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes)) & 0xFFFFFFu) | (alpha & 0xFFu) << 24;
}
#else
struct SLanes {
    float v[4];
};
inline SLanes Lanes(float x, float y, float z) { return {{x, y, z, 0.0f}}; }
inline SLanes Splat(float s) { return {{s, s, s, s}}; }
template <typename F>
inline SLanes Each(SLanes a, SLanes b, F f) {
    return {{f(a.v[0], b.v[0]), f(a.v[1], b.v[1]), f(a.v[2], b.v[2]), f(a.v[3], b.v[3])}};
}
inline SLanes operator+(SLanes a, SLanes b) { return Each(a, b, [](float p, float q) { return p + q; }); }
inline SLanes operator-(SLanes a, SLanes b) { return Each(a, b, [](float p, float q) { return p - q; }); }
inline SLanes operator*(SLanes a, SLanes b) { return Each(a, b, [](float p, float q) { return p * q; }); }

inline std::uint32_t Pack(SLanes c, std::uint32_t alpha) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f) & 0xFFu; };
    return byte(c.v[2]) | byte(c.v[1]) << 8 | byte(c.v[0]) << 16 | (alpha & 0xFFu) << 24;
}
#endif
inline SLanes Lanes(const CMatVector3& c) { return Lanes(c.x, c.y, c.z); }

// A random colour pulled towards its grey by 1 − saturation, drawn from the shared generator's state (which the
// caller holds for the length of a build).
inline SLanes ColorVariation(float saturation, std::uint32_t& state) {
    const float r = DrawFloat(state), g = DrawFloat(state), b = DrawFloat(state);
    const float m = (r + g + b) * 0.333333f;
    const SLanes rgb = Lanes(r, g, b);
    return rgb + (Splat(m) - rgb) * Splat(1.0f - saturation);
}

// A grid cell coordinate (truncated toward zero) of any float a layer's parameters give: one beyond every map
// stays beyond it, a NaN becomes 0.
inline std::int64_t Cell(float gridCoordinate) {
    return MatTruncClamped<std::int32_t>(gridCoordinate);
}

inline bool MaskBit(const SPlnGrassMask& mask, std::int64_t i, std::int64_t j) {
    if (!mask.words || i < 0 || j < 0 || i >= mask.width || j >= mask.height) return false;
    const std::uint64_t row = (std::uint64_t(mask.width) + 31) / 32;
    return (mask.words[std::uint64_t(j) * row + std::uint64_t(i) / 32] >> (std::uint64_t(i) & 31)) & 1u;
}

// Level-0 extremes over cells [i0, i1] × [j0, j1], clamped to the field (asked per blade, so read directly;
// kept in locals, since results written through the references might alias the samples and be stored each time).
inline void MinMax(const CGeoHeightField& heights, std::int64_t i0, std::int64_t i1, std::int64_t j0, std::int64_t j1,
                   float& lowest, float& highest) {
    const std::int64_t w = heights.GetColumns(), h = heights.GetRows();
    auto clampTo = [](std::int64_t v, std::int64_t n) { return std::clamp<std::int64_t>(v, 0, n - 1); };
    i0 = clampTo(i0, w), i1 = clampTo(i1, w), j0 = clampTo(j0, h), j1 = clampTo(j1, h);
    const float* samples = heights.GetSamples();
    float low = samples[j0 * w + i0], high = low;
    for (std::int64_t j = j0; j <= j1; ++j) {
        const float* row = samples + j * w;
        for (std::int64_t i = i0; i <= i1; ++i) {
            low = std::min(low, row[i]);
            high = std::max(high, row[i]);
        }
    }
    lowest = low;
    highest = high;
}

bool LinearColorSpace() {
    const CDspBaseMain* display = DspGetDisplay();
    return display && display->GetColorSpace() == DSP_COLORSPACE_LINEAR;
}
}  // namespace

CPlnGrassSector::CPlnGrassSector(std::int32_t seed, CDspMaterial&) : m_Seed(seed) {}

void CPlnGrassSector::SeedColorVariation(std::uint32_t seed) { VariationRandom() = CMatRandom(seed, kMultiplier); }

void CPlnGrassSector::RebuildTemplate(const SPlnGrassParameters& p) {
    auto& vertices = m_Mesh.Vertices();
    auto& indices = m_Mesh.Indices();
    vertices.clear();
    indices.clear();
    CMatRandom random(static_cast<std::uint32_t>(m_Seed), kMultiplier);
    // More blades than 16-bit indices reach would wrap onto the first blades.
    m_BladeCapacity = static_cast<std::uint32_t>(std::clamp(p.bladesPerSector, 0, kMaxBlades));
    vertices.reserve(std::size_t(m_BladeCapacity) * 4);
    indices.reserve(std::size_t(m_BladeCapacity) * 6);
    for (std::uint32_t k = 0; k < m_BladeCapacity; ++k) {
        const std::int16_t odd = static_cast<std::int16_t>(k % 2);
        const std::int16_t us[4] = {std::int16_t(1 - odd), odd, odd, std::int16_t(1 - odd)};
        const std::int16_t vs[4] = {0, 0, 1, 1};
        const float f = random.GetFloat();
        const auto size =
            static_cast<std::uint8_t>(MatTruncClamped<std::int32_t>((f * p.sizeVariation + 0.5f) * 255.5f));
        for (std::uint8_t i = 0; i < 4; ++i) {
            SGrassVertex v;
            v.random = static_cast<std::uint8_t>(random.NextInt(0, 255));
            v.size = size;
            v.corner = i;
            v.one = 255;
            v.u = static_cast<std::int16_t>(us[i] * 32767);
            v.v = static_cast<std::int16_t>(vs[i] * 32767);
            v.terrainColor = v.bladeColor = 0x00FFFFFFu;
            vertices.push_back(v);
        }
        const auto b = static_cast<std::uint16_t>(4 * k);
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(b + i));
    }
    m_BladeCount = 0;
    m_PrimitiveCount = 0;
    m_DynamicData.primitiveCount = 0;
}

void CPlnGrassSector::Build(std::int32_t a, std::int32_t b, bool force, const SPlnGrassParameters& p,
                            const SPlnGrassSectorParameters& s) {
    if (a == m_Column && b == m_Row && !force) return;
    m_Column = a;
    m_Row = b;
    ++m_Builds;
    if (a < 0 || b < 0 || a >= s.lastColumn || b >= s.lastRow || !s.heights || s.heights->IsEmpty()) {
        m_BladeCount = 0;
        return;
    }

    float d = 0.0f;
    if (s.density.data) {
        const auto row = std::min<std::uint32_t>(static_cast<std::uint32_t>(float(b) * s.densityCellsZ),
                                                 s.density.height - 1);
        const auto column = std::min<std::uint32_t>(static_cast<std::uint32_t>(float(a) * s.densityCellsX),
                                                    s.density.width - 1);
        if (s.density.width && s.density.height)
            d = std::min(float(s.density.data[std::size_t(row) * s.density.width + column]) * 0.01f, 1.0f);
    }
    m_BladeCount = static_cast<std::uint32_t>(float(m_BladeCapacity) * d);

    const float c = s.cellSize, size = s.sectorSize;
    const float cx = (float(a) + 0.5f) * size, cz = (float(b) + 0.5f) * size;
    float lowest = 0.0f, highest = 0.0f;
    MinMax(*s.heights, Cell(cx / c - p.bladeWidth / 2), Cell(cx / c + p.bladeWidth / 2),
           Cell(cz / c - p.bladeWidth / 2), Cell(cz / c + p.bladeWidth / 2), lowest, highest);
    m_Mesh.SetBox(CGeoAABox(cx - s.halfSectorSize, lowest, cz - s.halfSectorSize, cx + s.halfSectorSize,
                            highest + p.bladeHeight, cz + s.halfSectorSize));

    std::uint32_t place = static_cast<std::uint32_t>(a) + 1024u * static_cast<std::uint32_t>(b);
    const float beta = (1.0f - d) * p.brightnessEmpty + d * p.brightnessFull;
    const bool linear = LinearColorSpace();
    SLanes base = Lanes(p.baseColor[0], p.baseColor[1], p.baseColor[2]);
    if (linear) base = base * base;
    const auto tipAlpha =
        static_cast<std::uint32_t>(MatTruncClamped<std::int64_t>((1.0f - p.tipBladeShare) * 255.0f));
    const auto footAlpha =
        static_cast<std::uint32_t>(MatTruncClamped<std::int64_t>((1.0f - p.footBladeShare) * 255.0f));
    const std::uint32_t footBlade = Pack(base * Splat(beta), 255);

    // A sector spans two cells a side, so its blades' feet query only a few distinct cell ranges: keep the last
    // range of each foot cell near the sector (a slot look-up, not a search), and ask the field for the rest.
    constexpr std::int64_t kFeet = 4;
    const auto blockX = static_cast<std::int64_t>(float(a) * size / c);
    const auto blockZ = static_cast<std::int64_t>(float(b) * size / c);
    struct SFoot {
        std::int64_t i1 = -1, j1 = -1;
        float lowest = 0.0f;
    };
    SFoot feet[kFeet][kFeet];
    auto footHeight = [&](std::int64_t i0, std::int64_t i1, std::int64_t j0, std::int64_t j1) {
        const std::uint64_t fi = std::uint64_t(i0 - blockX), fj = std::uint64_t(j0 - blockZ);
        float low = 0.0f, unused = 0.0f;
        if (fi >= std::uint64_t(kFeet) || fj >= std::uint64_t(kFeet)) {
            MinMax(*s.heights, i0, i1, j0, j1, low, unused);
            return low;
        }
        SFoot& foot = feet[fj][fi];
        if (foot.i1 != i1 || foot.j1 != j1) {
            MinMax(*s.heights, i0, i1, j0, j1, low, unused);
            foot = {i1, j1, low};
        }
        return foot.lowest;
    };

    // Likewise its blades blend the colours of a few cells: look each up once (from the layer's entry) and blend
    // them as the terrain does; points the block does not cover ask the terrain.
    constexpr std::int64_t kSpan = 4;
    const CTrnMain* terrain = s.terrain;
    const STrnLayerGrid* grid = terrain && !terrain->GetLayerGrid().IsEmpty() ? &terrain->GetLayerGrid() : nullptr;
    SLanes cells[kSpan][kSpan];
    bool known[kSpan][kSpan] = {};
    auto cell = [&](std::int64_t i, std::int64_t j) __attribute__((always_inline)) -> SLanes {
        if (!known[j][i]) {
            cells[j][i] = Lanes(terrain->GetCellColor(std::uint32_t(blockX + i), std::uint32_t(blockZ + j)));
            known[j][i] = true;
        }
        return cells[j][i];
    };
    // CTrnMain::BlendCellColors lane-wise.
    auto blend = [](SLanes c00, SLanes c10, SLanes c01, SLanes c11, float fx, float fz) {
        const SLanes top = c00 + (c10 - c00) * Splat(fx);
        const SLanes bottom = c01 + (c11 - c01) * Splat(fx);
        return top + (bottom - top) * Splat(fz);
    };
    auto terrainColor = [&](float gx, float gz) __attribute__((always_inline)) -> SLanes {
        if (!terrain) return Splat(0.0f);
        const std::int64_t x = Cell(gx), z = Cell(gz);
        const std::int64_t i = x - blockX, j = z - blockZ;
        if (grid && gx >= 0.0f && gz >= 0.0f && x + 1 < std::int64_t(grid->width) && z + 1 < std::int64_t(grid->height) &&
            i >= 0 && j >= 0 && i + 1 < kSpan && j + 1 < kSpan)
            return blend(cell(i, j), cell(i + 1, j), cell(i, j + 1), cell(i + 1, j + 1), gx - float(x), gz - float(z));
        return Lanes(terrain->GetTerrainColor(gx, gz));
    };

    auto& vertices = m_Mesh.Vertices();
    std::uint32_t variation = VariationRandom().state;
    const SLanes kept = base * Splat(1.0f - p.colorVariation), varied = Splat(p.colorVariation);
    std::size_t counter = 0;
    for (std::uint32_t k = 0; k < m_BladeCount && counter + 4 <= vertices.size(); ++k) {
        const float x = float(a) * size + DrawFloat(place) * size;
        const float z = float(b) * size + DrawFloat(place) * size;
        const std::int64_t i = Cell(x / c), j = Cell(z / c);
        if (!MaskBit(s.mask, i, j)) continue;
        const float y = footHeight(i, Cell(x / c + p.bladeWidth), j, Cell(z / c + p.bladeWidth));
        SLanes t = terrainColor(x / c, z / c);
        if (linear) t = t * t;
        const SLanes blade = kept + ColorVariation(0.5f, variation) * varied;
        const std::uint32_t upperTerrain = Pack(t, tipAlpha), upperBlade = Pack(blade, 255);
        const std::uint32_t lowerTerrain = Pack(t * Splat(beta), footAlpha);
        for (std::size_t n = 0; n < 4; ++n) {
            SGrassVertex& v = vertices[counter + n];
            v.x = x;
            v.y = y;
            v.z = z;
            v.terrainColor = n < 2 ? upperTerrain : lowerTerrain;
            v.bladeColor = n < 2 ? upperBlade : footBlade;
        }
        counter += 4;
    }
    VariationRandom().state = variation;
    m_PrimitiveCount = static_cast<std::uint32_t>(counter / 2);
    m_DynamicData.primitiveCount = static_cast<std::int32_t>(m_PrimitiveCount);
}
