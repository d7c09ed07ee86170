/*
 * Computes the terrain's shadows on itself by dragging two shadow lines over the height field, one
 * row of a light-aligned grid at a time. Start turns the grid to the light, swaps the slots and
 * derives how far the lines fall per row. Step and Finish then run ProcessRow, which compares the
 * ground with the lines and blurs them through SmoothLines for the next row. Rows must run in
 * order, since each starts from the lines the last one left. ShadowHeightAt samples the read slot,
 * so a finished sweep's heights reach it only after the next Start.
 */
#include "TrnSunShadowMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "GeoHeightField.h"
#include "OsCycleCounter.h"

namespace {

constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float RowLength(const CMatMatrix44& m, int row) {
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2] +
                     m.m[row][3] * m.m[row][3]);
}

}  // namespace

CTrnSunShadowMap::CTrnSunShadowMap(const CGeoHeightField* heights) : m_Heights(heights) {
    if (heights && !heights->IsEmpty()) {
        m_Width = heights->GetColumns();
        m_Height = heights->GetRows();
    }
    // The masks wrap an index only because the sizes are powers of two: a width of 8 gives 7, and
    // 8 & 7 is 0.
    m_MaskX = m_Width ? m_Width - 1 : 0;
    m_MaskZ = m_Height ? m_Height - 1 : 0;
    const std::size_t cells = static_cast<std::size_t>(m_Width) * m_Height;
    m_ShadowHeights[0].assign(cells, 0);
    m_ShadowHeights[1].assign(cells, 0);
    m_LightPlane.assign(cells, 0);
    m_Upper.assign(m_Width, 0.0f);
    m_Lower.assign(m_Width, 0.0f);
    m_Previous.assign(m_Width, 0.0f);
}

CTrnSunShadowMap::~CTrnSunShadowMap() = default;

void CTrnSunShadowMap::Start(const CMatVector3& light, float penumbraAngle) {
    m_ReadSlot = m_WriteSlot;
    m_WriteSlot = 1 - m_WriteSlot;
    m_Light = light;
    m_State = 1;
    m_Row = 0;
    if (m_Width == 0 || m_Height == 0) {
        m_State = 0;
        return;
    }

    // Sweep space: columns along the side axis, rows along the light's horizontal travel.
    float sx = light.z, sz = -light.x;
    const float side = std::sqrt(sx * sx + sz * sz);
    if (side > 0.0f) {
        sx /= side;
        sz /= side;
    } else {
        sx = 1.0f;
        sz = 0.0f;
    }
    // This is the light's normalized horizontal direction: a light of (0.6, -0.8, 0) gives the
    // side axis (0, -1) and the forward axis (1, 0), so rows advance along world x.
    const float fx = -sz, fz = sx;
    const float ex = m_Heights->GetSizeX(), ez = m_Heights->GetSizeZ();
    float minU = std::numeric_limits<float>::max(), maxU = -minU, minV = minU, maxV = -minU;
    for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {ex, 0.0f}, {0.0f, ez}, {ex, ez}}) {
        const float u = x * sx + z * sz, v = x * fx + z * fz;
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const float du = maxU - minU, dv = maxV - minV;
    // (x, y, z, 1) → (u, v, y, 1); y passes through so the matrix can be inverted.
    CMatMatrix44 toSweep;
    toSweep.m[0][0] = sx / du;
    toSweep.m[0][1] = fx / dv;
    toSweep.m[0][2] = 0.0f;
    toSweep.m[1][0] = 0.0f;
    toSweep.m[1][1] = 0.0f;
    toSweep.m[1][2] = 1.0f;
    toSweep.m[2][0] = sz / du;
    toSweep.m[2][1] = fz / dv;
    toSweep.m[2][2] = 0.0f;
    toSweep.m[3][0] = -minU / du;
    toSweep.m[3][1] = -minV / dv;
    CMatMatrix44& toWorld = m_TexelToWorld[m_WriteSlot];
    m_WorldToSweep[m_WriteSlot] = toSweep;
    toSweep.GetInverse(toWorld);
    CMatMatrix44 scale;
    scale.m[0][0] = static_cast<float>(m_Width);
    scale.m[1][1] = static_cast<float>(m_Height);
    m_WorldToTexel[m_WriteSlot] = scale * toSweep;

    // The first two rows of the inverse span the whole grid in world units, so r is the world
    // distance between two rows.
    const float vRow = RowLength(toWorld, 1), uRow = RowLength(toWorld, 0);
    const float r = vRow / static_cast<float>(m_Height);
    const float k = std::sqrt((vRow * vRow) / (uRow * uRow));
    const float elevation = std::asin(std::clamp(light.y, -1.0f, 1.0f));
    // Both drops are negative while the sun is up. With light.y = -0.7071 (-45 degrees), a
    // penumbra of 10 degrees and r = 1, they are about -1.19 and -0.84. The upper line thus falls
    // faster and ends up below the lower line; the names follow the light's edges, not the
    // heights.
    m_UpperDrop = std::tan(elevation - penumbraAngle * 0.5f) * r;
    m_LowerDrop = std::tan(elevation + penumbraAngle * 0.5f) * r;
    // A penumbra of 0 gives 0 and so no blurring; wider penumbras move the share towards 1.
    m_Smoothing = 1.0f - std::exp(-k * std::tan(penumbraAngle) * r);
    m_MinLight = 0.0f;
    // At minus infinity the lines lie below any ground, so every column of the first row is lit
    // and sets both lines to its own height.
    std::fill(m_Upper.begin(), m_Upper.end(), kMinusInfinity);
    std::fill(m_Lower.begin(), m_Lower.end(), kMinusInfinity);
    std::fill(m_Previous.begin(), m_Previous.end(), kMinusInfinity);
}

void CTrnSunShadowMap::Step(std::uint32_t budgetLow, std::uint32_t budgetHigh) {
    if (m_State == 0) return;
    const std::uint64_t deadline = os::CycleDeadline(budgetLow, budgetHigh);
    // The clock is tested after the row, so even a budget of 0 makes progress and the loop in
    // Finish ends.
    do {
        ProcessRow(m_Row);
        if (++m_Row >= m_Height) {
            m_State = 0;
            return;
        }
    } while (os::ReadCycleCounter() < deadline);
}

void CTrnSunShadowMap::Finish() {
    while (m_State != 0) Step(1000000, 0);
}

void CTrnSunShadowMap::ProcessRow(std::uint32_t row) {
    const CMatMatrix44& m = m_TexelToWorld[m_WriteSlot];
    const float invX = m_Heights->GetInvCellSizeX(), invZ = m_Heights->GetInvCellSizeZ();
    const float lastX = static_cast<float>(m_Width - 1), lastZ = static_cast<float>(m_Height - 1);
    const float v = (static_cast<float>(row) + 0.5f) / static_cast<float>(m_Height);
    std::int16_t* shadow = m_ShadowHeights[m_WriteSlot].data() + static_cast<std::size_t>(row) * m_Width;
    std::uint16_t* light = m_LightPlane.data() + static_cast<std::size_t>(row) * m_Width;
    for (std::uint32_t j = 0; j < m_Width; ++j) {
        const float u = (static_cast<float>(j) + 0.5f) / static_cast<float>(m_Width);
        const float w = u * m.m[0][3] + v * m.m[1][3] + m.m[3][3];
        const float x = (u * m.m[0][0] + v * m.m[1][0] + m.m[3][0]) / w;
        const float z = (u * m.m[0][2] + v * m.m[1][2] + m.m[3][2]) / w;
        const float gx = x * invX, gz = z * invZ;
        // A grid slanted to the terrain reaches past its edges; points out there, and those in the
        // first cell along either axis, count as height 0.
        const float d = (gx >= 1.0f && gx < lastX && gz >= 1.0f && gz < lastZ) ? m_Heights->GetHeight(gx, gz) : 0.0f;

        const float f = m_Upper[j] + m_UpperDrop;
        const float e = m_Lower[j] + m_LowerDrop;
        // Before the first row both lines lie at −infinity: 0/0 there means nothing casts a shadow yet.
        const float q = (d - f) / (e - f);
        // q is 0 on the faster line (full shadow) and 1 on the slower one (full light). With no
        // penumbra the lines coincide, and ground exactly on them also gives 0/0, which counts as
        // lit.
        const float h = std::isnan(q) ? (d >= f ? 1.0f : 0.0f) : std::clamp(q, 0.0f, 1.0f);
        const float l = m_MinLight + h * (1.0f - m_MinLight);

        // Ground above both lines is fully lit and becomes the new caster, so both lines restart
        // from it.
        if (d > e) {
            m_Upper[j] = m_Lower[j] = d;
        } else if (d > f && d - m_Previous[j] < m_UpperDrop) {
            // Ground inside the penumbra that falls away faster than the upper line is a crest for
            // that line alone, so only that line is lifted to it.
            m_Upper[j] = d;
            m_Lower[j] = e;
        } else {
            m_Upper[j] = f;
            m_Lower[j] = e;
        }
        m_Previous[j] = d;
        // The sum times 10 is the mean of the lines times 20, which ShadowHeightAt undoes with
        // 0.05: lines at 100 and 102 store 2020 and read back as 101. The clamp keeps the value
        // within 16 bits, which limits mean heights to about 1638.
        const float sum = (m_Lower[j] + m_Upper[j]) * 10.0f;
        shadow[j] = static_cast<std::int16_t>(std::isnan(sum) ? 0.0f
                                                              : std::clamp(sum, -kShadowHeightLimit, kShadowHeightLimit));
        // The plane is shared by both slots, so the byte moved up still lies in the grid of the
        // sweep that wrote it. An old low byte of 0x40 and a new lightness of 1 give 0x40FF.
        light[j] = static_cast<std::uint16_t>((std::lrint(l * 255.0f) & 0xFF) | ((light[j] & 0xFF) << 8));
    }
    SmoothLines();
}

// Each step moves a share of the difference between two neighbours from the higher to the lower,
// leaving their sum unchanged: 10 and 2 with a share of 0.25 become 8 and 4.
void CTrnSunShadowMap::SmoothLines() {
    const float s = m_Smoothing;
    for (std::uint32_t j = 1; j < m_Width; ++j) {
        for (std::vector<float>* a : {&m_Upper, &m_Lower}) {
            const float g = ((*a)[j] - (*a)[j - 1]) * s;
            (*a)[j] -= g;
            (*a)[j - 1] += g;
        }
    }
    // The way back spreads heights to the left as the first pass did to the right. With a width of
    // 1 neither loop runs.
    for (std::uint32_t j = m_Width - 1; j >= 1; --j) {
        for (std::vector<float>* a : {&m_Upper, &m_Lower}) {
            const float g = ((*a)[j - 1] - (*a)[j]) * s;
            (*a)[j - 1] -= g;
            (*a)[j] += g;
        }
    }
}

template <class TSample>
float CTrnSunShadowMap::Bilinear(const CMatVector3& position, TSample sample) const {
    if (m_Width == 0 || m_Height == 0) return 0.0f;
    const CMatVector4 t = m_WorldToTexel[m_ReadSlot].Transform(CMatVector4(position, 1.0f));
    // Texel centres lie at half coordinates, as in ProcessRow, so after the shift a whole number
    // means exactly one texel.
    const float tx = t.x - 0.5f, tz = t.y - 0.5f;
    if (!std::isfinite(tx) || !std::isfinite(tz)) return 0.0f;
    // Floor, not truncation: a coordinate left of the first texel blends with the last one.
    const float bx = std::clamp(std::floor(tx), -1e9f, 1e9f), bz = std::clamp(std::floor(tz), -1e9f, 1e9f);
    const float fx = tx - bx, fz = tz - bz;
    const auto ix = static_cast<std::uint32_t>(static_cast<std::int64_t>(bx));
    const auto iz = static_cast<std::uint32_t>(static_cast<std::int64_t>(bz));
    // With a width of 8, tx = -0.25 has the floor -1 and fx = 0.75; -1 & 7 is 7, so a quarter of
    // texel 7 blends with three quarters of texel 0.
    const std::uint32_t x0 = ix & m_MaskX, x1 = (ix + 1) & m_MaskX;
    const std::uint32_t z0 = iz & m_MaskZ, z1 = (iz + 1) & m_MaskZ;
    const float a = sample(z0 * m_Width + x0), b = sample(z0 * m_Width + x1);
    const float c = sample(z1 * m_Width + x0), d = sample(z1 * m_Width + x1);
    return Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fz);
}

float CTrnSunShadowMap::ShadowHeightAt(const CMatVector3& position) const {
    const std::vector<std::int16_t>& plane = m_ShadowHeights[m_ReadSlot];
    return Bilinear(position, [&](std::uint32_t i) { return static_cast<float>(plane[i]) * 0.05f; });
}

float CTrnSunShadowMap::LightAt(const CMatVector3& position) const {
    return Bilinear(position, [&](std::uint32_t i) { return static_cast<float>(m_LightPlane[i] >> 8) * (1.0f / 255.0f); });
}
