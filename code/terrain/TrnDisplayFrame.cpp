/*
 * Sorts a frame's visible sectors into near ones, drawn from a dynamic vertex buffer, and far
 * ones, drawn from a shared grid at a level of detail chosen by distance. PrepareFrame classifies
 * first, then moves near sectors beside level-1 far sectors to the far side, and after that
 * computes the stitch masks, so the masks see final levels. WriteNearBatches then fills the locked
 * buffer from the near list, grouped by layer triple. The render passes read the resulting batches
 * and far records, so PrepareFrame has to run before them.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "BaseAssert.h"
#include "DbgLogger.h"
#include "TrnDisplay.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnVertices.h"

namespace {

constexpr std::int32_t kLeaf = 32;
constexpr std::uint32_t kMaxLevel = 5;

// log2(1 + k / 4096) for the 4096 mantissa steps.
const std::array<float, 4096>& LogTable() {
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        for (std::uint32_t k = 0; k < 4096; ++k) t[k] = static_cast<float>(std::log2(1.0 + k / 4096.0));
        return t;
    }();
    return table;
}

// The four 32-cell neighbours' corners in mask-bit order: lower z, higher x, higher z, lower x.
constexpr std::int32_t kNeighbours[4][2] = {{0, -kLeaf}, {kLeaf, 0}, {0, kLeaf}, {-kLeaf, 0}};

// The inner casts to 32 bits keep a negative z from spreading its sign bits over the x half;
// neighbours of a sector at the origin have an x or z of -32.
std::uint64_t CornerKey(std::int32_t x, std::int32_t z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

bool IsLeafRect(const CTrnFarSector& r) { return r.x1 - r.x0 == kLeaf && r.z1 - r.z0 == kLeaf; }

}  // namespace

// Approximates log2 by splitting q into exponent and mantissa and looking the mantissa up. For q =
// 3, frexp gives 0.75 and e = 2, m becomes 1.5, k is 6144 % 4096 = 2048, and the result is 1 +
// log2(1.5), about 1.585. The modulo drops the mantissa's leading one.
float CTrnDisplay::TableLog2(float q) {
    int e = 0;
    const float m = std::frexp(q, &e) * 2.0f;  // [1, 2)
    const auto k = static_cast<std::uint32_t>(std::lround(m * 4096.0f)) % 4096u;
    return static_cast<float>(e - 1) + LogTable()[k];
}

void CTrnDisplay::PrepareFrame(CTrnSectorList* visible, float viewDistance) {
    std::uint8_t* vertices = nullptr;
    const bool locked = m_NearVertices && m_NearVertices->LockAll(vertices) && vertices;
    if (!locked) AssertFailedMsg(".\\TrnDisplay.cpp", 498, "", "Terrain: locking dynamic vertices failed");
    const std::uint32_t capacity = m_NearVertices ? m_NearVertices->GetCount() : 0;

    m_BakeRestart = 1;
    m_BakeUsed = 0;
    m_Cache->AgeAll();
    m_Counters.Clear();
    m_FarSectors->Clear();
    m_NearSectors->Clear();
    m_Candidates->Clear();
    m_FarRecords.clear();
    m_Statistics.words[2] = 0;
    m_Statistics.words[6] = 0;
    bool overflowReported = false;
    // Returns false once the record list is full, so a caller can tell a dropped sector from an
    // added one. m_FarRecords and m_FarSectors grow together.
    auto addFar = [&](CTrnSector* sector, std::uint32_t level) {
        if (m_FarRecords.size() >= kMaxFarRecords) {
            if (!overflowReported)
                CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "TRN",
                                                    "Terrain: more than %u far sectors, the rest is not drawn",
                                                    kMaxFarRecords);
            overflowReported = true;
            return false;
        }
        const STrnRect& r = sector->GetRect();
        m_FarRecords.push_back({level, 0, r.x0, r.z0, r.x1, r.z1, -1, sector});
        m_FarSectors->Append(sector);
        return true;
    };

    // Near candidates and far sectors with their levels.
    const float invCell = m_InvCellSize[0];
    for (std::uint32_t i = 0; visible && i < visible->GetCount(); ++i) {
        CTrnSector* sector = visible->Get(i);
        const float d = sector->GetDistance() * invCell;
        // Written as a negated less-than so that a NaN distance is skipped too.
        if (!(d < viewDistance)) continue;
        if (d <= m_DetailRange) {
            m_Candidates->Append(sector);
            sector->CountBatches(m_Counters);
            continue;
        }
        // Beyond the detail range the level rises by one per doubling of the distance: at 3 times
        // the range, 1.585 + 1 truncates to level 2. Level 0 is left to the promotion below.
        const float level = std::clamp(TableLog2(d / m_DetailRange) + 1.0f, 0.0f, static_cast<float>(kMaxLevel));
        addFar(sector, static_cast<std::uint32_t>(level));
    }

    m_Statistics.words[5] = 0;
    // A near sector bordering a level-1 far sector is drawn far at level 0, so the two meet without a crack.
    std::unordered_map<std::uint64_t, std::uint32_t> levels;
    levels.reserve(m_FarRecords.size() * 2);
    // Sectors of another size get no entry, so they neither promote a neighbour nor set a stitch
    // bit in one.
    for (const CTrnFarSector& r : m_FarRecords)
        if (IsLeafRect(r)) levels[CornerKey(r.x0, r.z0)] = r.level;
    for (std::uint32_t i = 0; i < m_Candidates->GetCount(); ++i) {
        CTrnSector* sector = m_Candidates->Get(i);
        const STrnRect& r = sector->GetRect();
        bool promote = false;
        for (const auto& n : kNeighbours) {
            const auto it = levels.find(CornerKey(r.x0 + n[0], r.z0 + n[1]));
            if (it != levels.end() && it->second == 1) promote = true;
        }
        if (promote && addFar(sector, 0)) {
            ++m_Statistics.words[5];
        } else {
            // With the far list full the sector is left out of both lists instead of being drawn
            // near beside a level-1 sector.
            if (promote) continue;
            m_NearSectors->Append(sector);
        }
    }
    for (const CTrnFarSector& r : m_FarRecords)
        if (r.level == 0 && IsLeafRect(r)) levels[CornerKey(r.x0, r.z0)] = 0;

    // Stitching towards coarser neighbours.
    for (CTrnFarSector& r : m_FarRecords) {
        r.mask = 0;
        if (r.level >= 4) continue;
        for (std::uint32_t side = 0; side < 4; ++side) {
            const auto it = levels.find(CornerKey(r.x0 + kNeighbours[side][0], r.z0 + kNeighbours[side][1]));
            // A level-1 sector with a level-2 neighbour at higher x (side 1) gets mask 2.
            if (it != levels.end() && it->second > r.level) r.mask |= 1u << side;
        }
    }

    const float one = 1.0f;
    std::memcpy(&m_Statistics.words[0], &one, sizeof(one));
    m_Statistics.words[1] = 0;
    m_Statistics.words[2] = m_NearSectors->GetCount() + m_FarSectors->GetCount();
    m_Statistics.words[3] = m_NearSectors->GetCount();
    m_Statistics.words[4] = m_FarSectors->GetCount();
    m_NearBatches.clear();

    // The batch list was cleared above, so after a failed lock no near terrain is drawn.
    if (locked) {
        WriteNearBatches(vertices, capacity);
        m_NearVertices->Unlock();
    }

    m_VisibleBox = CGeoAABox();
    bool any = false;
    auto grow = [&](const CTrnSector* s) {
        if (!any) m_VisibleBox = s->GetBox();
        else m_VisibleBox.Add(s->GetBox());
        any = true;
    };
    for (std::uint32_t i = 0; i < m_NearSectors->GetCount(); ++i) grow(m_NearSectors->Get(i));
    for (CTrnFarSector& r : m_FarRecords) {
        if (r.level < kMaxLevel) grow(r.sector);
        r.slot = m_Cache->GetSectorTexture(r.sector, r.level);
    }
    if (!any) {
        // A min above max marks the box as empty; UpdateLightMap makes no light query for such a
        // region.
        m_VisibleBox.min = {1.0f, 1.0f, 1.0f};
        m_VisibleBox.max = {0.0f, 0.0f, 0.0f};
    }
    m_Cache->RedrawDirty();
}

void CTrnDisplay::WriteNearBatches(std::uint8_t* vertices, std::uint32_t capacity) {
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < kTriples; ++i) {
        const std::uint32_t count = m_Counters.triangles[i];
        if (count == 0) continue;
        ++m_Statistics.words[1];
        CTrnNearBatch batch{i, written, 0, 0};
        std::uint32_t expected = 3 * count;
        // m_Counters also includes sectors promoted to far, so expected may stay above zero. It
        // serves as an early exit, and the loop otherwise runs on to the sector limit or the end
        // of the near list.
        for (std::uint32_t s = 0; s < m_NearSectors->GetCount(); ++s) {
            const std::uint32_t v = m_NearSectors->Get(s)->CopyBatch(
                i, vertices + std::size_t(written) * CTrnVertices::kStride, capacity - written);
            if (v == 0) continue;
            written += v;
            batch.vertexCount += v;
            expected -= std::min(expected, v);
            ++batch.sectors;
            if (expected == 0 || batch.sectors >= kMaxBatchSectors) break;
        }
        m_NearBatches.push_back(batch);
    }
}
