/*
 * Keeps a grid of light values over a height field and turns them into a fading visibility
 * texture. Viewers add light to each texel's gathered value, a few per Update within a cycle
 * budget. Commit then spreads that light, moves it into current and the old current into previous,
 * and starts a new blend between the two. GetVisibility mixes the same pair on the CPU. Reset must
 * come first with a non-empty height field, since the working calls return at once in kStateNone.
 * What one round of viewers gathers becomes visible only at the next Commit.
 */
#include "TrnFogOfWar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DspFormats.h"
#include "DspTexture.h"
#include "GeoHeightField.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "OsCycleCounter.h"
#include "TrnDisplay.h"

namespace {

constexpr std::int32_t kTableHalf = 64;

// The angular bin (of 256) of the direction (x, z).
std::uint8_t AngleBin(double x, double z) {
    // Maps atan2's range of -pi to pi onto 0 to 1, then rounds to the nearest of 256 steps.
    // Direction (1, 0) gives 0.5 turns and bin 128; (-1, 0) gives 256, which the mask wraps to bin
    // 0.
    const double turns = std::atan2(z, x) * 0.15915494 + 0.5;
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(turns * 256.0 + 0.5) & 0xFF);
}

// a comes before b on the circle of 256 bins.
bool BinBefore(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a - b) >= 128; }

}  // namespace

CTrnFogOfWar::CTrnFogOfWar() {
    BuildSightTable();
    m_Rasterizer.SetFillRule(CGeoRasterizer::kFillTouchedCells);
    UpdateBlend();
}

CTrnFogOfWar::~CTrnFogOfWar() = default;

// Precomputes, for each cell offset from -64 to 63 on both axes, the run of angular bins the cell
// covers as seen from the centre. The widest pair among its four corners bounds the run. Offset
// (1, 0) has corners at bins 96, 115, 141 and 160, so it stores first bin 96 and a count of 65.
void CTrnFogOfWar::BuildSightTable() {
    m_Sight.clear();
    m_Sight.reserve(kSightEntries);
    for (std::int32_t dz = -kTableHalf; dz < kTableHalf; ++dz)
        for (std::int32_t dx = -kTableHalf; dx < kTableHalf; ++dx) {
            const std::uint8_t bins[4] = {AngleBin(dx - 0.5, dz - 0.5), AngleBin(dx + 0.5, dz - 0.5),
                                          AngleBin(dx - 0.5, dz + 0.5), AngleBin(dx + 0.5, dz + 0.5)};
            std::uint8_t first = bins[0], last = bins[0];
            for (std::uint8_t b : bins) {
                if (BinBefore(b, first)) first = b;
                if (BinBefore(last, b)) last = b;
            }
            m_Sight.push_back({static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dz), first,
                               static_cast<std::uint8_t>(last - first + 1)});
        }
    // Nearest first is what the reveal loops rely on: they stop at the first entry out of range,
    // and near cells must raise the horizon before far ones are tested. It also puts offset (0, 0)
    // at index 0, which both loops skip.
    std::stable_sort(m_Sight.begin(), m_Sight.end(), [](const SSightEntry& a, const SSightEntry& b) {
        return a.dx * a.dx + a.dz * a.dz < b.dx * b.dx + b.dz * b.dz;
    });
}

void CTrnFogOfWar::Reset(const CGeoHeightField* heights, CTrnDisplay* display) {
    m_Texels.clear();
    m_Occluders.clear();
    m_Width = m_Height = 0;
    m_Processed = 0;
    m_Heights = heights;
    m_Display = display;
    // Without usable heights the grid stays empty, and kStateNone turns the other calls into
    // no-ops.
    if (!heights || heights->IsEmpty()) {
        m_State = kStateNone;
        return;
    }
    m_Width = heights->GetColumns();
    m_Height = heights->GetRows();
    m_Texels.assign(static_cast<std::size_t>(m_Width) * m_Height, STexel{});
    m_Occluders.assign(m_Texels.size(), 0);
    m_Rasterizer.SetViewport(0, 0, m_Width, m_Height);
    m_Rasterizer.SetFillRule(CGeoRasterizer::kFillTouchedCells);
    // World x and z over the field's extents onto clip x and y.
    CMatMatrix44 ground;
    // Row-vector layout: x = 0 lands on clip -1 and x = GetSizeX() on +1, and world z does the
    // same in clip y. The zeroed diagonal terms drop world height, so objects are flattened onto
    // the ground.
    ground.m[0][0] = 2.0f / heights->GetSizeX();
    ground.m[1][1] = 0.0f;
    ground.m[2][1] = 2.0f / heights->GetSizeZ();
    ground.m[2][2] = 0.0f;
    ground.m[3][0] = -1.0f;
    ground.m[3][1] = -1.0f;
    m_Rasterizer.SetMatrix(1, ground);
    m_State = kStateReady;
}

// Marks the grid as explored but not as lit. The change shows after the next Commit, where an
// unlit texel then gets 255 * 5 / 16 = 79.
void CTrnFogOfWar::RevealAll() {
    if (m_State == kStateNone) return;
    for (STexel& t : m_Texels) t.explored = 255;
}

// Rasterizes an object's triangles onto the ground grid and writes one byte per covered cell:
// height in units of kOccluderUnit in the low seven bits, flag on top. RevealInSight reads 0x80 as
// the flag. A later stamp replaces an earlier one, even a taller one.
void CTrnFogOfWar::StampOccluder(std::span<const std::uint16_t> indices, std::span<const std::byte> vertices,
                                 const CMatMatrix43& transform, float height, std::uint8_t flag) {
    if (m_State == kStateNone) return;
    // Spans left from the previous object would otherwise be stamped again with this object's
    // height.
    m_Rasterizer.ClearOutput();
    m_Rasterizer.SetMatrix(0, CMatMatrix44::FromTransform(transform));
    m_Rasterizer.DrawIndexedTriangles(indices, vertices);
    // The height field keeps seven bits; a taller object stays at the top rather than wrapping.
    const float scaled = height / kOccluderUnit;
    const float units = scaled > 0.0f ? std::min(scaled, 127.0f) : 0.0f;
    const std::uint8_t value = static_cast<std::uint8_t>(static_cast<std::uint8_t>(units) | flag);
    const CBaseArray<SGeoSpan>& spans = m_Rasterizer.GetSpans();
    for (std::uint32_t i = 0; i < spans.GetCount(); ++i) {
        const SGeoSpan& s = spans[i];
        if (s.row < 0 || s.row >= static_cast<std::int32_t>(m_Height)) continue;
        // Spans may stick out of the grid: first -2 with count 5 is cut to columns 0 to 2.
        const std::int32_t begin = std::max(s.first, 0);
        const std::int32_t end = std::min(s.first + s.count, static_cast<std::int32_t>(m_Width));
        if (begin >= end) continue;
        std::uint8_t* row = m_Occluders.data() + static_cast<std::size_t>(s.row) * m_Width;
        std::fill(row + begin, row + end, value);
    }
}

// Fills small gaps between lit cells. Three full neighbours sum to 765 and raise a dark cell to
// 191; two sum to 510 and do nothing. The pass works in place, so a raised cell counts for its
// right and lower neighbours. Border cells are left alone, as they lack a neighbour.
void CTrnFogOfWar::Spread() {
    if (m_Width < 3 || m_Height < 3) return;
    for (std::uint32_t z = 1; z + 1 < m_Height; ++z)
        for (std::uint32_t x = 1; x + 1 < m_Width; ++x) {
            const std::size_t i = static_cast<std::size_t>(z) * m_Width + x;
            const std::uint32_t t = m_Texels[i - 1].gathered + m_Texels[i + 1].gathered +
                                    m_Texels[i - m_Width].gathered + m_Texels[i + m_Width].gathered;
            if (t > 511) m_Texels[i].gathered = static_cast<std::uint8_t>(std::max<std::uint32_t>(m_Texels[i].gathered, t / 4));
        }
}

// Publishes the gathered light and advances every texel by one step. Both happen inside the lock,
// so when the texture can't be written, current, previous, explored and gathered keep their values
// too.
void CTrnFogOfWar::WriteTexture(std::uint32_t decay) {
    CDspTexture* texture = m_Display ? m_Display->GetFogOfWarTexture() : nullptr;
    if (!texture) return;
    SDspTextureLock lock;
    if (!texture->Lock(lock)) return;
    // A texture smaller than the grid would be written past its end: treated like a failed lock.
    if (lock.format == DSP_FMT_A8L8 && lock.bits && lock.width >= m_Width && lock.height >= m_Height) {
        for (std::uint32_t z = 0; z < m_Height; ++z) {
            std::uint8_t* out = static_cast<std::uint8_t*>(lock.bits) + static_cast<std::size_t>(z) * lock.pitch;
            STexel* texel = m_Texels.data() + static_cast<std::size_t>(z) * m_Width;
            for (std::uint32_t x = 0; x < m_Width; ++x, ++texel, out += 2) {
                const std::uint32_t m = std::max(texel->gathered, texel->explored);
                texel->explored = static_cast<std::uint8_t>(m);
                // Explored ground never drops below 5/16 of its best light: a cell once at 255
                // stays at 79 after the viewer leaves.
                const std::uint8_t v = static_cast<std::uint8_t>(std::max<std::uint32_t>(texel->gathered, m * 5 / 16));
                // In A8L8 the low byte is luminance and the high byte alpha, so luminance carries
                // the new target and alpha the value being faded from. current must be read before
                // it is overwritten below.
                out[0] = v;
                out[1] = texel->current;
                texel->previous = texel->current;
                texel->current = v;
                // Light fades by decay instead of vanishing, stopping at zero; viewers still in
                // place fill it up again.
                texel->gathered = static_cast<std::uint8_t>(texel->gathered > decay ? texel->gathered - decay : 0);
            }
        }
    }
    texture->Unlock();
}

void CTrnFogOfWar::Commit(float now, float duration) {
    if (m_State == kStateNone) return;
    Spread();
    // Uses the start of the previous fade, so it must run before m_FadeStart changes. Five time
    // units give 0.5 and a decay of 127; ten or more remove all gathered light.
    const float fade = std::clamp((now - m_FadeStart) * 0.1f, 0.0f, 1.0f);
    WriteTexture(static_cast<std::uint32_t>(fade * 255.0f));
    m_Processed = 0;
    m_State = kStateRunning;
    // If the last fade ended over half a duration ago, the new one starts now. Otherwise the start
    // is shifted by how far m_CurrentTime stood from the old end: at 9.8 of 10, with now at 10.1,
    // it starts at 9.9. m_CurrentTime may be overwritten only after this.
    if (duration * 0.5f + m_FadeEnd < now)
        m_FadeStart = now;
    else
        m_FadeStart = now + (m_CurrentTime - m_FadeEnd);
    m_CurrentTime = now;
    m_FadeEnd = m_FadeStart + duration;
    UpdateBlend();
}

// Handles at least one viewer per call, even with no budget, because the deadline is tested after
// the work. The state returns to kStateReady only once all viewers are done and the fade has
// reached its end.
void CTrnFogOfWar::Update(std::uint32_t budgetLow, std::uint32_t budgetHigh, float now) {
    if (m_State != kStateRunning) return;
    const std::uint64_t deadline = os::CycleDeadline(budgetLow, budgetHigh);
    do {
        if (m_Processed >= m_Viewers.size()) break;
        ProcessViewer(m_Viewers[m_Processed]);
        ++m_Processed;
    } while (os::ReadCycleCounter() < deadline);
    if (m_CurrentTime < m_FadeEnd) {
        m_CurrentTime = now;
        UpdateBlend();
    } else if (m_Processed >= m_Viewers.size()) {
        m_State = kStateReady;
    }
}

void CTrnFogOfWar::RecomputeNow(float now) {
    if (m_State == kStateNone) return;
    // The first pass gathers light from the viewers, and the second Commit moves it into current;
    // one pass would leave it unpublished.
    for (int pass = 0; pass < 2; ++pass) {
        Commit(now, 0.0f);
        while (m_Processed < m_Viewers.size()) Update(1000000, 0, now);
    }
    m_State = kStateReady;
}

void CTrnFogOfWar::UpdateBlend() {
    const float span = m_FadeEnd - m_FadeStart;
    // A fade of no length is over at once (no 0/0).
    float fraction = span > 0.0f ? (m_CurrentTime - m_FadeStart) / span : 1.0f;
    fraction = std::isnan(fraction) ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
    // Relaxed stores give no order between the two values, so a concurrent reader may see one new
    // and one old.
    m_BlendFraction.store(fraction, std::memory_order_relaxed);
    m_BlendFactor.store(static_cast<std::int32_t>(fraction * 65536.0f), std::memory_order_relaxed);
}

std::uint8_t CTrnFogOfWar::GetVisibility(const CMatVector3& position) const {
    if (m_Texels.empty() || !m_Heights) return 0;
    float gx = position.x * m_Heights->GetInvCellSizeX();
    float gz = position.z * m_Heights->GetInvCellSizeZ();
    // Written so that NaN as well as negative positions fall to cell 0; positions past the far
    // edge use the last cell.
    gx = gx > 0.0f ? std::min(gx, static_cast<float>(m_Width - 1)) : 0.0f;
    gz = gz > 0.0f ? std::min(gz, static_cast<float>(m_Height - 1)) : 0.0f;
    const std::size_t i = static_cast<std::size_t>(gz) * m_Width + static_cast<std::size_t>(gx);
    if (i >= m_Texels.size()) return 0;
    const std::int32_t c = m_Texels[i].current, q = m_Texels[i].previous;
    // The factor is 16.16 fixed point. From previous 100 to current 200 at 32768 the result is
    // 150. The product stays within 255 * 65536, which fits 32 bits.
    return static_cast<std::uint8_t>(q + (((c - q) * GetBlendFactor()) >> 16));
}

void CTrnFogOfWar::ProcessViewer(const SViewer& viewer) {
    if (m_State == kStateNone) return;
    // A viewer off the grid has no own cell to light; its disc would be cut anyway.
    const float fx = viewer.x + 0.5f, fz = viewer.z + 0.5f;
    // Bounds the floats before the integer casts, and the negated form also rejects NaN. Adding
    // 0.5 and truncating picks the nearest cell.
    if (!(fx > -1.0f && fz > -1.0f && fx < static_cast<float>(m_Width) && fz < static_cast<float>(m_Height))) return;
    const std::int32_t vx = static_cast<std::int32_t>(fx);
    const std::int32_t vz = static_cast<std::int32_t>(fz);
    if (vx < 0 || vz < 0 || vx >= static_cast<std::int32_t>(m_Width) || vz >= static_cast<std::int32_t>(m_Height))
        return;
    // Radii beyond the table's reach cover the whole table.
    const float radius2 = viewer.radius * viewer.radius;
    // Truncated, and compared with a strict less-than: radius 2.5 gives 6 and reaches offset (2,
    // 1) at 5, while radius 1 lights just the viewer's own cell.
    const std::int32_t r2 = radius2 < 1e9f ? static_cast<std::int32_t>(radius2) : 1000000000;
    m_Texels[static_cast<std::size_t>(vz) * m_Width + vx].gathered = 255;
    if (viewer.lineOfSight)
        RevealInSight(viewer, vx, vz, r2);
    else
        RevealDisc(vx, vz, r2);
}

void CTrnFogOfWar::RevealDisc(std::int32_t vx, std::int32_t vz, std::int32_t r2) {
    const std::int32_t w = static_cast<std::int32_t>(m_Width), h = static_cast<std::int32_t>(m_Height);
    for (std::size_t e = 1; e < m_Sight.size(); ++e) {
        const SSightEntry& s = m_Sight[e];
        if (s.dx * s.dx + s.dz * s.dz >= r2) break;
        const std::int32_t x = vx + s.dx, z = vz + s.dz;
        if (x < 0 || z < 0 || x >= w || z >= h) continue;
        m_Texels[static_cast<std::size_t>(z) * m_Width + x].gathered = 255;
    }
}

// Walks outward from the viewer keeping a horizon slope per angular bin. A wall top 3 above the
// eye at distance 5 sets slope 0.6; ground 2 below the eye at distance 10 then tests at 0 and is
// hidden.
void CTrnFogOfWar::RevealInSight(const SViewer& viewer, std::int32_t vx, std::int32_t vz, std::int32_t r2) {
    const std::int32_t w = static_cast<std::int32_t>(m_Width), h = static_cast<std::int32_t>(m_Height);
    const float eye = m_Heights->GetSample(static_cast<std::uint32_t>(vx), static_cast<std::uint32_t>(vz)) +
                      viewer.eyeHeight;
    // Per bin: the steepest slope seen so far, and whether it may rise (bit 1) and whether the occluder the
    // bin is in stays visible (bit 0). A viewer standing on a flagged occluder sees over nothing.
    float horizon[256];
    std::uint8_t flags[256];
    std::fill(std::begin(horizon), std::end(horizon), -std::numeric_limits<float>::infinity());
    const bool onOccluder = (m_Occluders[static_cast<std::size_t>(vz) * m_Width + vx] & 0x80) != 0;
    std::fill(std::begin(flags), std::end(flags), onOccluder ? 0 : 2);
    for (std::size_t e = 1; e < m_Sight.size(); ++e) {
        const SSightEntry& s = m_Sight[e];
        const std::int32_t d2 = s.dx * s.dx + s.dz * s.dz;
        if (d2 >= r2) break;
        const std::int32_t x = vx + s.dx, z = vz + s.dz;
        if (x < 0 || z < 0 || x >= w || z >= h) continue;
        const std::size_t i = static_cast<std::size_t>(z) * m_Width + x;
        const float o = static_cast<float>(m_Occluders[i] & 0x7F) * kOccluderUnit;
        const float rel = o + m_Heights->GetSample(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(z)) - eye;
        const float distance = std::sqrt(static_cast<float>(d2));
        const float j = rel / distance;
        // Visibility is tested 2 height units above the surface, while only the surface slope j
        // raises the horizon, so a cell just behind a low rise still counts as seen.
        const float k = (rel + 2.0f) / distance;
        std::uint32_t seen = 0;
        // A byte on purpose: a run that crosses bin 255 continues at bin 0.
        std::uint8_t bin = s.firstBin;
        for (std::uint32_t n = 0; n < s.binCount; ++n, ++bin) {
            const float l = horizon[bin];
            // Open ground resets the bin to 2. Inside an occluder, bit 0 sticks once any of its
            // cells was seen, so the cells behind its near edge stay visible. For a viewer on a
            // flagged occluder, bit 1 stays clear until the bin reaches open ground, so those
            // first cells do not block the view.
            const std::uint8_t f = o <= 0.0f ? 2 : static_cast<std::uint8_t>(flags[bin] | (l <= k ? 1 : 0));
            flags[bin] = f;
            if ((f & 1) || l <= k) ++seen;
            if ((f & 2) && l <= j) horizon[bin] = j;
        }
        if (s.binCount == 0) continue;
        STexel& t = m_Texels[i];
        // Adds the seen share of the light still lacking, so viewers build up without passing 255:
        // 3 of 4 bins lift 0 to 191, and a second such viewer lifts it to 239.
        t.gathered = static_cast<std::uint8_t>(t.gathered + (255u - t.gathered) * seen / s.binCount);
    }
}
