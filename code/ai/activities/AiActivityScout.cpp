/*
 * Leads a group of figures from grid cell to grid cell and notes in the clan's hostile map which
 * cells were picked. Step drives it: a zero m_Targetpoint means there is no target, so it asks
 * PickFirstTarget and sends the group home when that finds nothing. Figures near the target or
 * idle make PickNextTarget draw a new cell and a place in it, and just those figures are ordered
 * there. When the draw fails the target stays zero, so the next Step begins at PickFirstTarget
 * again. The second activity merely keeps its old record so that it can be written back.
 */
#include "AiActivityScout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AiClan.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntity.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdRandomGenerator.h"

namespace {
constexpr float kScoutResourceRadius = 10.0f;
// Against a score of 1/d⁴ this is worth being about 14 times nearer: a cell with resources at
// distance 140 still beats one without at distance 10.
constexpr double kScoutResourceFactor = 40000.0;
constexpr float kScoutFirstRange = 5.0f;
constexpr float kScoutNextRange = 2.0f;
constexpr double kScoutArrivedSquared = 16.0;
constexpr double kScoutEdge = 2.0;
constexpr int kScoutTries = 5;
constexpr int kScoutMaxOutsideCorners = 2;

// The cap keeps the 16-bit cast from wrapping: a limit of 70000 would turn into 4464, here it
// becomes 65534.
uint16_t ScoutDraw(uint32_t limit) {
    return CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(std::min<uint32_t>(limit, 0xFFFE)));
}

// Whole cell coordinates give a cell's corner; half a cell more on both axes gives its centre.
CMatVector2 ScoutCellToWorld(const CAiInfluenceMapGrid& grid, float x, float z) {
    CMatVector2 world;
    grid.CellToWorld(x, z, world.x, world.y);
    return world;
}
}  // namespace

CAiActivityScout::CAiActivityScout(const CGdEntityRef& clan, uint32_t arial) : CAiActivity(clan), m_Arial(arial) {
    SetType(KIND_SCOUT);
}

CAiActivityScout::CAiActivityScout(CBaseStreamInput& in) : CAiActivity(in) {
    uint8_t version = 0;
    in >> version;
    uint32_t skipped = 0;
    // Discarded words must still be read, or the fields behind them would take the wrong ones.
    // Fields a version lacks keep their defaults, so a scout from versions 1 to 3 has m_Arial 0.
    switch (version) {
    case 4:
        in >> m_Targetpoint.x >> m_Targetpoint.y >> m_TargetGridX >> m_TargetGridZ >> m_NoTileFound >> m_Arial;
        break;
    case 3:
        in >> m_Targetpoint.x >> m_Targetpoint.y >> skipped >> m_TargetGridX >> m_TargetGridZ >> m_NoTileFound;
        break;
    case 2:
        in >> m_Targetpoint.x >> m_Targetpoint.y >> skipped >> m_TargetGridX >> m_TargetGridZ;
        break;
    case 1:
        in >> m_Targetpoint.x >> m_Targetpoint.y >> skipped >> skipped >> skipped >> m_TargetGridX >> m_TargetGridZ;
        break;
    default:
        break;
    }
}

// Must write what case 4 of the loading constructor reads, in the same order; another layout needs
// a new version and its own case.
void CAiActivityScout::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    out << kScoutVersion << m_Targetpoint.x << m_Targetpoint.y << m_TargetGridX << m_TargetGridZ << m_NoTileFound
        << m_Arial;
}

void CAiActivityScout::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    checksum << m_TargetGridX << m_TargetGridZ << m_Targetpoint.x << m_Targetpoint.y << m_NoTileFound << m_Arial;
}

void CAiActivityScout::DebugDump(CBaseStreamTextOutput& out) const {
    BeginDump(out, "CAiActivityScout");
    out << "TargetGrid X: " << unsigned(m_TargetGridX) << " Z: " << unsigned(m_TargetGridZ) << "\n";
    out << "Targetpoint x: " << m_Targetpoint.x << "y: " << m_Targetpoint.y << "\n";
    out << "No tile found counter: " << unsigned(m_NoTileFound) << "\n";
    out << "Arial: " << unsigned(m_Arial) << "\n";
    EndDump(out, "CAiActivityScout");
}

// Compares pointers: the rectangle at the point must be the very object passed as area.
bool CAiActivityScout::IsInArea(const CMatVector2& point, const CPathRect* area) const {
    return m_Arial == 1 || IGdPathManager::Get().GetPathRect(point.x, point.y) == area;
}

int32_t CAiActivityScout::Step(CPathRect* area, const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    if (!group) return RESULT_DONE;
    if (IsZeroPosition(m_Targetpoint)) {
        PickFirstTarget(area);
        if (IsZeroPosition(m_Targetpoint)) return GoHome(groupRef);
    }
    // Collects the figures to send on: those less than 4 units from the target (16 squared) and
    // the idle ones. The target changes after the loop, so all are measured against the same
    // point.
    std::vector<uint32_t> listed;
    for (uint32_t id : group->GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        if (!figure) continue;
        const CMatVector2 at = GroundOf(*figure);
        // The group later walks back to where the first scout stood.
        if (IsZeroPosition(GetGotoTarget())) SetGotoTarget(at);
        if (SquaredDistance(at, m_Targetpoint) < kScoutArrivedSquared || IsIdle(*figure)) listed.push_back(id);
    }
    // One new target serves all listed figures; the others get no order here.
    if (!listed.empty()) {
        PickNextTarget(area);
        if (!IsZeroPosition(m_Targetpoint)) {
            for (uint32_t id : listed) WalkTo(id, m_Targetpoint);
        }
    }
    return RESULT_RUNNING;
}

// Scans the whole grid for cells where the hostile map counts workers or warriors. The cheap score
// test comes before the search for a free place, and `best` rises only once a place has passed
// every test, so a good cell without a usable place cannot shut out a lesser one. Equal scores
// keep the cell found first.
void CAiActivityScout::PickFirstTarget(CPathRect* area) {
    const CAiClan* clan = GetClan();
    const CAiInfluenceMapStrategic* hostile = clan ? clan->GetHostileMap() : nullptr;
    if (!hostile) return;
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const CMatVector2 home = ClanHome(*clan);
    const CMatVector2 extent = WorldExtent();
    double best = 0.0;
    CMatVector2 candidate;
    for (uint32_t i = 0; i < grid.GetCountX(); ++i) {
        for (uint32_t j = 0; j < grid.GetCountZ(); ++j) {
            if (uint32_t(hostile->GetValue(i, j, CAiInfluenceMapStrategicHostile::LAYER_WORKERS)) +
                    hostile->GetValue(i, j, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS) ==
                0)
                continue;
            const CMatVector2 centre = ScoutCellToWorld(grid, float(i) + 0.5f, float(j) + 0.5f);
            const double d2 = SquaredDistance(home, centre);
            // At distance 20 d2 is 400 and the score 1/160000; with resources near by it becomes
            // 0.25.
            double score = 1.0 / (d2 * d2);
            CGdEntityQuery resources(centre, kScoutResourceRadius, uint64_t(1) << CGdEntity::CATEGORY_RESOURCE_OBJECT);
            if (resources.Next()) score *= kScoutResourceFactor;
            if (!(score > best)) continue;
            CMatVector2 free;
            if (!IGdJobs::Get().FindFreePosition(centre, CMatVector2(0.0f, kScoutFirstRange), 0.0f, GetRadiusType(),
                                                 m_Arial == 1, area, free))
                continue;
            if (!IsInArea(free, area) || !IsUsableForGroup(free)) continue;
            if (free.x < 0.0f || free.x >= extent.x || free.y < 0.0f || free.y >= extent.y) continue;
            best = score;
            candidate = free;
        }
    }
    if (!IsZeroPosition(candidate)) m_Targetpoint = candidate;
}

// Works in two stages with up to five tries each: draw a cell, then a place in it. The target is
// cleared first, so that Step sees a failure. If no cell passes, the grid fields still hold the
// earlier cell and the second stage looks for another place there.
void CAiActivityScout::PickNextTarget(CPathRect* area) {
    m_Targetpoint = CMatVector2();
    const CAiClan* clan = GetClan();
    CAiInfluenceMapStrategic* hostile = clan ? clan->GetHostileMap() : nullptr;
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const uint32_t width = grid.GetCountX();
    const uint32_t height = grid.GetCountZ();
    const IGdPathManager& paths = IGdPathManager::Get();
    // A grid of fewer than three cells a side has no inner cell to draw.
    for (int attempt = 0; attempt < kScoutTries && width >= 3 && height >= 3; ++attempt) {
        // The shift by one leaves out row and column 0; a width of 3 gives a limit of 0, which
        // leaves just cell 1.
        const uint32_t gx = ScoutDraw(width - 3) + 1u;
        const uint32_t gz = ScoutDraw(height - 3) + 1u;
        if (hostile && hostile->TestBits(gx, gz, CAiInfluenceMapStrategicHostile::LAYER_KEPT, kScoutedBit)) continue;
        if (m_Arial == 0 &&
            CAiInfluenceMapResource::Instance().GetValue(gx, gz, CAiInfluenceMapResource::LAYER_BLOCKED) == 1)
            continue;
        // A corner without a path rectangle counts as outside. Two of the four corners inside are
        // enough; three outside reject the cell.
        int outside = 0;
        for (uint32_t a = 0; a < 2; ++a) {
            for (uint32_t b = 0; b < 2; ++b) {
                const CMatVector2 corner = ScoutCellToWorld(grid, float(gx + a), float(gz + b));
                const CPathRect* rect = paths.GetPathRect(corner.x, corner.y);
                if (!rect || rect != area) ++outside;
            }
        }
        if (outside <= kScoutMaxOutsideCorners) {
            m_TargetGridX = gx;
            m_TargetGridZ = gz;
            break;
        }
    }
    // Cell 0, 0 stands for no cell picked yet; a draw cannot give it, as both indexes start at 1.
    if (m_TargetGridX != 0 || m_TargetGridZ != 0) {
        const CMatVector2 extent = WorldExtent();
        const CMatVector2 corner = ScoutCellToWorld(grid, float(m_TargetGridX), float(m_TargetGridZ));
        for (int attempt = 0; attempt < kScoutTries; ++attempt) {
            // Whole world units from the cell's corner, limited by the cell's size: a scale of
            // 0.125 gives a limit of 8.
            const uint16_t dx = ScoutDraw(uint32_t(std::trunc(1.0 / double(grid.GetScaleX()))));
            const uint16_t dz = ScoutDraw(uint32_t(std::trunc(1.0 / double(grid.GetScaleZ()))));
            const CMatVector2 point(corner.x + float(dx), corner.y + float(dz));
            if (!IsInArea(point, area)) continue;
            if (double(point.x) < kScoutEdge || double(point.x) > double(extent.x) - kScoutEdge ||
                double(point.y) < kScoutEdge || double(point.y) > double(extent.y) - kScoutEdge)
                continue;
            CMatVector2 free;
            IGdJobs::Get().FindFreePosition(point, CMatVector2(0.0f, kScoutNextRange), 0.0f, GetRadiusType(),
                                            m_Arial == 1, area, free);
            if (IsZeroPosition(free)) continue;
            m_Targetpoint = free;
            // Marked when chosen, not on arrival, so later draws from this map skip the cell. The
            // bounds are tested because the grid fields may come from a save game or SetTargetGrid
            // instead of a draw.
            if (hostile && m_TargetGridX < width && m_TargetGridZ < height)
                hostile->SetBits(m_TargetGridX, m_TargetGridZ, CAiInfluenceMapStrategicHostile::LAYER_KEPT, kScoutedBit);
            break;
        }
    }
    if (IsZeroPosition(m_Targetpoint)) ++m_NoTileFound;
}

// --- the inert aerial scout ---

CAiActivityScoutAerial::CAiActivityScoutAerial(CBaseStreamInput& in) : CAiActivity(in) {
    // Another version leaves the position and the words at zero, and Save then writes those zeros
    // under version 1.
    uint8_t version = 0;
    in >> version;
    if (version != kAerialVersion) return;
    in >> m_Position.x >> m_Position.y;
    for (uint32_t& value : m_Values) in >> value;
}

void CAiActivityScoutAerial::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    out << kAerialVersion << m_Position.x << m_Position.y;
    for (uint32_t value : m_Values) out << value;
}
