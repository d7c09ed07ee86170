/*
 * Computes sky radiance row by row into a ring of three buffers while readers blend the two that
 * are not being written. Begin publishes the buffer just left as a texture and opens the next
 * slot; repeated Advance calls then fill it. The row counter doubles as the blend weight, so a
 * finished table fades in during the following computation. At the end of a run the newest table
 * has full weight, and after Begin that same table is the older one, again with full weight, so
 * the picture does not jump.
 */
#include "DrwSkyRadianceTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "MatScalar.h"

namespace {
constexpr float kHalfPi = 1.5707964f;

// Sampler state ids and values of the texture service.
constexpr std::uint32_t kSamplerFilter = 2561, kSamplerAddressU = 2566, kSamplerAddressV = 2567;
constexpr std::uint32_t kFilterLinear = 0x603, kAddressRepeat = 1281, kAddressClamp = 1282;

// The unit differs by platform, processor cycles or clock ticks, and the budget given to Advance
// must use the same one.
std::uint64_t ReadTicks() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Expects x of at least 0. The half rounds to nearest and the cap holds x = 1 at 255 instead of
// 255.5.
std::uint32_t Round255(float x) { return std::uint32_t(std::min(x * 255.0f + 0.5f, 255.0f)); }
}  // namespace

// The mask wraps column numbers, m_UScale turns radians into columns, and m_VMax stays just under
// the last row: with 64 rows it is 62.999, so a look-up always has a row above to blend with.
CDrwSkyRadianceTable::CDrwSkyRadianceTable(std::uint32_t columns, std::uint32_t rows)
    : m_Columns(columns),
      m_Rows(rows),
      m_Mask(columns - 1),
      m_UScale(float(columns) * 0.15915494f),
      m_VMax(float(rows) - 1.001f),
      m_Ticks(ReadTicks) {
    // The azimuth wraps with a mask; the look-up needs two rows to blend.
    if (columns == 0 || (columns & (columns - 1)) != 0 || rows < 2)
        throw std::invalid_argument("sky radiance table: columns must be a power of two and rows at least 2");
    for (auto& buffer : m_Buffers) buffer.assign(std::size_t(columns) * rows, CMatVector3());
    for (std::uint32_t i = 0; i < 2; ++i) {
        m_Textures[i] = std::make_unique<CDspStdTexture>(columns, rows, DSP_FMT_A8R8G8B8);
        m_Encoded[i].assign(std::size_t(columns) * rows, 0u);
        if (CDspBaseTextures* service = DspGetTextures(); service && m_Textures[i]->GetHandle() >= 0)
            service->SetOwnSamplerStates(m_Textures[i]->GetHandle(), true);
        m_Textures[i]->SetSamplerState(kSamplerFilter, kFilterLinear);
        m_Textures[i]->SetSamplerState(kSamplerAddressU, kAddressRepeat);  // azimuth wraps
        m_Textures[i]->SetSamplerState(kSamplerAddressV, kAddressClamp);
    }
    m_Material = std::make_unique<CDspTexturedMaterial>(nullptr);
    m_Material->displayMode = 7;
    m_Material->blendMode = 770;
    m_Material->flags = 1024;
    m_Material->texture = m_Textures[1].get();
    m_Material->skyTexture = m_Textures[0].get();
    m_Material->alphaTexture = m_Material->texture;
}

CDrwSkyRadianceTable::~CDrwSkyRadianceTable() = default;

std::uint32_t CDrwSkyRadianceTable::EncodeTexel(const CMatVector3& radiance) {
    const float r = radiance.x / 4.0f, g = radiance.y / 4.0f, b = radiance.z / 4.0f;
    // Alpha carries the shared brightness and the colour bytes the ratios to it. Radiance (2, 1,
    // 0) gives l = 0.5 and the bytes 180, 255, 180, 0, which decode to about (1.99, 0.99, 0). The
    // floor of 0.25 avoids dividing by zero for black and keeps alpha at 128 or more.
    const float l = std::max({r, g, b, 0.25f});
    auto channel = [l](float c) { return Round255(std::sqrt(std::max(c, 0.0f) / l)); };
    return Round255(std::sqrt(l)) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

CMatVector3 CDrwSkyRadianceTable::DecodeTexel(std::uint32_t texel) {
    const float a = float(texel >> 24) / 255.0f;
    auto channel = [a](std::uint32_t byte) {
        const float c = float(byte & 0xFF) / 255.0f;
        return 4.0f * a * a * c * c;
    };
    return {channel(texel >> 16), channel(texel >> 8), channel(texel)};
}

float CDrwSkyRadianceTable::GetRowElevation(std::uint32_t row) const {
    // Samples at row centres: with 4 rows the elevations are about 1.4°, 12.7°, 35.2° and 68.9°.
    // Lookup inverts this formula, so change both together.
    const float s = (float(row) + 0.5f) / float(m_Rows);
    return s * s * kHalfPi;
}

float CDrwSkyRadianceTable::GetColumnAzimuth(std::uint32_t column) const {
    return (float(column) + 0.5f) / float(m_Columns) * kMatTwoPi;
}

void CDrwSkyRadianceTable::Begin(const CDrwScatteringModel& model, float scale, float exposure) {
    std::vector<std::uint32_t>& encoded = m_Encoded[m_TextureIndex];
    const std::vector<CMatVector3>& buffer = m_Buffers[m_Slot];
    // Must run before m_Slot moves on, while it still names the buffer last computed.
    for (std::size_t i = 0; i < buffer.size(); ++i) encoded[i] = EncodeTexel(buffer[i]);
    CDspTexture& texture = *m_Textures[m_TextureIndex];
    SDspTextureLock lock;
    if (texture.Lock(lock, DSP_LOCK_DEFAULT)) {
        const std::uint32_t width = std::min(lock.width, m_Columns), height = std::min(lock.height, m_Rows);
        // Copied row by row because the locked surface's pitch may be larger than a row of texels.
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<char*>(lock.bits) + std::size_t(y) * lock.pitch,
                        encoded.data() + std::size_t(y) * m_Columns, width * sizeof(std::uint32_t));
        texture.Unlock();
    }
    // The texture just written is the newest table; the other still holds the one from the
    // previous Begin and becomes the older.
    m_Material->skyTexture = &texture;
    m_Material->texture = m_Textures[m_TextureIndex ^ 1].get();
    m_Material->alphaTexture = m_Material->texture;
    m_TextureIndex ^= 1;

    // Going from slot 0 to 1 makes 0 the newest and 2 the older, so the slot about to be
    // overwritten is no longer read by Lookup.
    m_Slot = (m_Slot + 1) % 3;
    m_Scale = scale;
    m_Exposures[m_Slot] = exposure;
    m_Scales[m_Slot] = scale;
    m_Finished[m_Slot] = false;
    // Keeps a copy, so that all rows come from one model even if the caller's changes during the
    // run.
    m_Models[m_Slot] = model;
    m_Row = 0;
    m_Running = true;
}

void CDrwSkyRadianceTable::ComputeRow() {
    const float e = GetRowElevation(m_Row);
    const float ce = std::cos(e), se = std::sin(e);
    const CDrwScatteringModel& model = m_Models[m_Slot];
    CMatVector3* row = m_Buffers[m_Slot].data() + std::size_t(m_Row) * m_Columns;
    for (std::uint32_t c = 0; c < m_Columns; ++c) {
        const float a = GetColumnAzimuth(c);
        const CMatVector3 l = model.GetSkyRadiance({ce * std::cos(a), se, ce * std::sin(a)}) * m_Scale;
        // Capped per channel to stay below 4, where EncodeTexel's alpha byte runs out of range.
        row[c] = {std::min(l.x, kMaxRadiance), std::min(l.y, kMaxRadiance), std::min(l.z, kMaxRadiance)};
    }
}

void CDrwSkyRadianceTable::Advance(std::uint64_t budget) {
    const std::uint64_t deadline = m_Ticks() + budget;
    while (m_Running) {
        ComputeRow();
        // m_Row is left equal to m_Rows, so progress reads 1 until the next Begin.
        if (++m_Row == m_Rows) {
            m_Running = false;
            m_Finished[m_Slot] = true;
            break;
        }
        if (m_Ticks() > deadline) break;
    }
}

bool CDrwSkyRadianceTable::IsSettled(const CDrwScatteringModel& model, float scale, float exposure) const {
    static_assert(std::is_trivially_copyable_v<CDrwScatteringModel>);
    if (m_Running) return false;
    // All three slots must match, so after a change of input it takes three complete runs before
    // this returns true.
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        // Compared as bytes: a value that is not equal to itself (NaN) still computes the same table.
        if (!m_Finished[slot] || std::memcmp(&m_Scales[slot], &scale, sizeof(float)) != 0 ||
            std::memcmp(&m_Exposures[slot], &exposure, sizeof(float)) != 0 ||
            std::memcmp(&m_Models[slot], &model, sizeof(CDrwScatteringModel)) != 0)
            return false;
    }
    return true;
}

CDrwScatteringModel CDrwSkyRadianceTable::Interpolate() const {
    return CDrwScatteringModel::Interpolate(m_Models[(m_Slot + 1) % 3], m_Models[(m_Slot + 2) % 3], GetProgress());
}

CMatVector3 CDrwSkyRadianceTable::Lookup(float azimuth, float elevation) const {
    // Inverts the quadratic row spacing: with 64 rows, an elevation of π/8 gives s = 0.5 and v =
    // 31.5, halfway between rows 31 and 32. Elevations below the horizon give a negative s and
    // clamp to row 0.
    const float c = elevation * (2.0f / float(M_PI));
    const float s = std::copysign(std::sqrt(std::abs(c)), c);
    const float v = std::clamp(s * float(m_Rows) - 0.5f, 0.0f, m_VMax);
    // Shifted by a whole turn so that azimuths down to −2π stay positive.
    const float u = std::max((azimuth + kMatTwoPi) * m_UScale - 0.5f, 0.0f);

    const float p = GetProgress();
    const std::uint32_t newest = (m_Slot + 2) % 3, older = (m_Slot + 1) % 3;
    // Each table is divided by its own exposure before blending, since the two may differ: p =
    // 0.25 with exposures 2 (newest) and 1 (older) gives weights 0.125 and 0.75.
    const float wNew = p / m_Exposures[newest], wOld = (1.0f - p) / m_Exposures[older];
    auto texel = [&](std::uint32_t r, std::uint32_t col) {
        const std::size_t i = std::size_t(r) * m_Columns + col;
        return m_Buffers[newest][i] * wNew + m_Buffers[older][i] * wOld;
    };
    const std::uint32_t r0 = std::uint32_t(v), r1 = std::min(r0 + 1, m_Rows - 1);
    // Blends across the seam: with 64 columns, azimuth 0 gives u = 63.5, hence columns 63 and 0 in
    // equal parts.
    const std::uint32_t c0 = std::uint32_t(u) & m_Mask, c1 = (c0 + 1) & m_Mask;
    const float fu = u - std::floor(u), fv = v - float(r0);
    const CMatVector3 low = texel(r0, c0) * (1.0f - fu) + texel(r0, c1) * fu;
    const CMatVector3 high = texel(r1, c0) * (1.0f - fu) + texel(r1, c1) * fu;
    return low * (1.0f - fv) + high * fv;
}
