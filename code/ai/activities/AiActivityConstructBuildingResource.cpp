// The resource kind of the construct-building activities: rank the grid, pick a site, place or call for help.
#include <algorithm>
#include <cmath>
#include <set>

#include "AiActivityConstructBuilding.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdObjectResource.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTeamManager.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"

namespace {
// Search radius around a cell centre outside team games; a friendly building of the same resource
// kind within it takes the cell.
constexpr float kResourceNearBuildings = 20.0f;
// Search radius in team games. It is wider because main buildings of other owners count too; the
// same-kind test narrows it again with the squared limit below.
constexpr float kResourceNearOwners = 40.0f;
constexpr float kResourceNearObjects = 15.0f;
// This is 20 squared, compared with a squared distance so no root is needed. In a team game a
// friendly building of the same kind 25 away gives 625 and leaves the cell free.
constexpr double kResourceOwnNearSquared = 400.0;
// Cells closer than this in both coordinates to a resource building of the kind are taken.
constexpr int64_t kResourceCellSpacingSquared = 25;
constexpr double kResourceBorder = 1.0;
// Highest worker and warrior influence at which the target is still built on; the limit is
// inclusive, so 200 builds and 201 does not.
constexpr uint16_t kResourceTargetThreat = 200;
constexpr uint16_t kResourceUnguardedThreat = 500;
// A site farther than 50 from home becomes a defense zone of its own (squared).
constexpr double kResourceRemoteSquared = 2500.0;
constexpr float kResourceHelpRadius = 20.0f;
constexpr int kResourcePickTries = 5;
constexpr uint16_t kResourceUnusedBit = 0x1;
// Categories are bit positions in the query's mask, so each is shifted as a 64-bit value before
// they are combined.
constexpr uint64_t kResourceFiguresAndBuildings =
    (uint64_t(1) << CGdEntity::CATEGORY_FIGURE) | (uint64_t(1) << CGdEntity::CATEGORY_BUILDING);

// A missing map reads as zero threat, so callers need no null test of their own.
uint16_t HostileAt(const CAiInfluenceMapStrategic* hostile, uint32_t i, uint32_t j, uint32_t layer) {
    return hostile ? hostile->GetValue(i, j, layer) : uint16_t(0);
}

// The ground vector's y carries the world's z, as everywhere in this file where a CMatVector2
// holds a place.
uint16_t HostileAtWorld(const CAiInfluenceMapStrategic* hostile, const CMatVector2& p, uint32_t layer) {
    return hostile ? hostile->GetValueAtWorld(p.x, p.y, layer) : uint16_t(0);
}

// The race of the building's RTS record (its Faction).
uint32_t RecordRace(const CGdBuilding& building) {
    return building.GetRecordRTS().GetFaction();
}

// Strictly above zero: a relation of exactly 0 is neither friendly here nor hostile in
// IsHostileTo.
bool IsFriendlyTo(const CAiClan& clan, const CGdEntity& entity) {
    return CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(clan.GetTeam(), entity.GetTeam()) >
           0;
}

bool IsHostileTo(const CAiClan& clan, const CGdEntity& entity) {
    return CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(clan.GetTeam(), entity.GetTeam()) <
           0;
}

double GroundDistance(const CMatVector2& a, const CMatVector2& b) {
    return std::sqrt(CAiActivity::SquaredDistance(a, b));
}
}  // namespace

CAiActivityConstructBuildingResource::CAiActivityConstructBuildingResource(const CGdEntityRef& clan,
                                                                           int32_t planId, uint32_t goHome)
    : CAiActivityConstructBuilding(clan, planId, goHome) {
    SetType(KIND_CONSTRUCT_BUILDING_RESOURCE);
    ClearBuilding();
}

// Reads in exactly the order Save writes. The base constructor must have consumed its own record
// first, or the version byte would be taken from the wrong place.
CAiActivityConstructBuildingResource::CAiActivityConstructBuildingResource(CBaseStreamInput& in)
    : CAiActivityConstructBuilding(in) {
    uint8_t version = 0;
    in >> version;
    // The members keep their initial values here: empty ranking and zero target, so the search
    // starts with ranking the grid.
    if (version < 1 || version > kResourceVersion) return;
    // Version 1 carries one 32-bit value that is read only to move the stream on to the ranking;
    // m_uiMax stays 0.
    if (version == 1) {
        uint32_t skipped = 0;
        in >> skipped;
    } else {
        in >> m_uiMax;
        // Version 2 has no target. It then stays at zero, which FindSiteCommon takes as "none
        // picked yet".
        if (version == kResourceVersion) in >> m_Target.x >> m_Target.y >> m_Rotation;
        uint32_t count = 0;
        in >> count;
        // No room is made for the counts: a short record ends at the stream's error.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t value = 0;
            in >> value;
            m_List.push_back(value);
        }
    }
    ReadRanking(in);
}

void CAiActivityConstructBuildingResource::ReadRanking(CBaseStreamInput& in) {
    uint32_t count = 0;
    in >> count;
    for (uint32_t n = 0; n < count; ++n) {
        float rank = 0.0f;
        Cell cell;
        in >> rank >> cell.first >> cell.second;
        // Equal ranks are all kept, and a multimap adds them behind those already present, so a
        // loaded ranking has the same order as the saved one.
        m_Ranking.emplace(rank, cell);
    }
}

void CAiActivityConstructBuildingResource::Save(CBaseStreamOutput& out) const {
    CAiActivityConstructBuilding::Save(out);
    // The sizes are cast to 32 bits because the constructor reads them back as uint32_t. A change
    // to these fields or their order needs a new version and a matching branch there.
    out << kResourceVersion << m_uiMax << m_Target.x << m_Target.y << m_Rotation << uint32_t(m_List.size());
    for (uint32_t value : m_List) out << value;
    out << uint32_t(m_Ranking.size());
    for (const auto& [rank, cell] : m_Ranking) out << rank << cell.first << cell.second;
}

// The list, the target and the rotation stay out of the checksum, so two states that differ only
// in these give the same value.
void CAiActivityConstructBuildingResource::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    checksum << m_uiMax;
    for (const auto& [rank, cell] : m_Ranking) checksum << rank << cell.first << cell.second;
}

void CAiActivityConstructBuildingResource::DebugDump(CBaseStreamTextOutput& out) const {
    BeginKindDump(out, "CAiActivityConstructBuildingResource");
    out << "m_uiMax: " << unsigned(m_uiMax) << "\n";
    out << "Size Ranking : " << unsigned(m_Ranking.size()) << "\n";
    for (const auto& [rank, cell] : m_Ranking)
        out << "\t Rank: " << rank << " i : " << unsigned(cell.first) << " j : " << unsigned(cell.second)
            << "\n";
    EndDump(out, "CAiActivityConstructBuildingResource");
}

int32_t CAiActivityConstructBuildingResource::FindSite(CPathRect* area) {
    const int32_t mode = GameMode();
    return mode == kModeCoop || mode == kModeVersus ? FindSiteTeamGame(area) : FindSiteDefault(area);
}

int32_t CAiActivityConstructBuildingResource::FindSiteTeamGame(CPathRect* area) {
    return FindSiteCommon(area, true);
}

int32_t CAiActivityConstructBuildingResource::FindSiteDefault(CPathRect* area) {
    return FindSiteCommon(area, false);
}

// Does the checks common to all phases, then one phase per call. No phase number is stored: an
// empty ranking means rank, a zero target means pick, anything else means place. SITE_RETRY
// therefore also reports normal progress between phases.
int32_t CAiActivityConstructBuildingResource::FindSiteCommon(CPathRect* area, bool teamGame) {
    const CAiClan* clan = GetClan();
    if (!clan) return SITE_RETRY;
    const uint16_t plan = uint16_t(GetPlanID());
    // Missing required buildings may still be built, so this waits instead of giving up.
    if (!clan->HasRequiredBuildings(CResMain::GetInstance().BuildingGetRTS(plan).GetRequirements()))
        return SITE_RETRY;
    const IGdAiRules& rules = IGdAiRules::Get();
    const uint32_t race = clan->GetFraction();
    const uint32_t kind = rules.AiResourceKindOfBuilding(plan, race);
    // Waiting would not help when the building has no resource kind or the map counts no deposits
    // of that kind, so this ends with a give-up code.
    if (kind == 0 || !CAiInfluenceMapResource::Instance().GetDepositCounts().count(int32_t(kind)))
        return SITE_NO_RESOURCE;

    const CMatVector2 home = ClanHome(*clan);
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // The type belongs to the clan's own race and is used for friends too, so a friend's building
    // of a different type adds no cell here.
    const uint16_t resourceBuilding = rules.AiResourceBuildingType(kind, race);
    std::vector<Cell> cells;
    const auto addCellsOf = [&](const CGdPlayerBase& player) {
        std::set<uint32_t> ids;
        player.GetBuildingsOfType(ids, resourceBuilding);
        for (uint32_t id : ids) {
            const CGdEntity* building = admin.GetEntity(id);
            if (!building || !building->IsAlive()) continue;
            const auto* placed = dynamic_cast<const CGdEntityPositioned*>(building);
            if (!placed) continue;
            Cell cell;
            grid.WorldToCell(placed->GetWorldPosition().x, placed->GetWorldPosition().z, cell.first,
                             cell.second);
            cells.push_back(cell);
        }
    };
    addCellsOf(*clan);
    if (teamGame && clan->GetBlackboard()) {
        for (const CGdEntityRef& friendRef : clan->GetBlackboard()->Friends) {
            // The cast gives null both for a friend that no longer resolves and for an entity that
            // is not a player; either is passed over.
            if (const auto* player = dynamic_cast<const CGdPlayerBase*>(admin.GetEntityByRef(friendRef)))
                addCellsOf(*player);
        }
    }

    // This test comes before the target's. If PickTarget took its target from the last entry, the
    // grid is ranked again first and the target is kept meanwhile.
    if (m_Ranking.empty()) {
        RankCells(kind, cells, home, teamGame);
        return SITE_RETRY;
    }
    if (IsZeroPosition(m_Target)) return PickTarget(area);
    return PlaceAtTarget(home);
}

// Fills m_Ranking with the cells that pass every test, keyed so that the lowest rank is the best
// site. The cheap map lookups come first and the entity queries after them, since this runs over
// the whole grid in one call. The clan must exist; FindSiteCommon has checked that.
void CAiActivityConstructBuildingResource::RankCells(uint32_t kind, const std::vector<Cell>& cells,
                                                     const CMatVector2& home, bool teamGame) {
    const CAiClan* clan = GetClan();
    const CAiInfluenceMapStrategic* hostile = clan->GetHostileMap();
    const CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const uint32_t layer = CAiInfluenceMapResource::PropagatedLayer(int32_t(kind));
    const CMatVector2 extent = WorldExtent();
    const CPathRect* base = clan->HasBase();
    const IGdPathManager& paths = IGdPathManager::Get();
    const IGdAiRules& rules = IGdAiRules::Get();
    const uint64_t buildingMask = uint64_t(1) << CGdEntity::CATEGORY_BUILDING;
    const uint64_t resourceMask = uint64_t(1) << CGdEntity::CATEGORY_RESOURCE_OBJECT;

    for (uint32_t i = 0; i < grid.GetCountX(); ++i) {
        for (uint32_t j = 0; j < grid.GetCountZ(); ++j) {
            // Nothing sets bit 0x1 of the kept layer; the test is kept as the game has it.
            if (hostile &&
                hostile->TestBits(i, j, CAiInfluenceMapStrategicHostile::LAYER_KEPT, kResourceUnusedBit))
                continue;
            if (resources.GetValue(i, j, CAiInfluenceMapResource::LAYER_BLOCKED) != 0) continue;
            // A layer of 0 rules out every cell, which leaves the ranking empty.
            if (layer == 0 || resources.GetValue(i, j, layer) == 0) continue;
            CMatVector2 c;
            // Adding a half to both indices gives the middle of the cell, not its corner.
            grid.CellToWorld(float(i) + 0.5f, float(j) + 0.5f, c.x, c.y);
            // Only cells near the world's border must lie in the base's rectangle.
            const bool inside = c.x >= kResourceBorder && c.x <= extent.x - kResourceBorder &&
                                c.y >= kResourceBorder && c.y <= extent.y - kResourceBorder;
            if (!inside && paths.GetPathRect(c.x, c.y) != base) continue;

            bool taken = false;
            const float radius = teamGame ? kResourceNearOwners : kResourceNearBuildings;
            CGdEntityQuery near(c, radius, buildingMask);
            while (CGdEntityPositioned* entity = near.Next()) {
                const auto* building = dynamic_cast<const CGdBuilding*>(entity);
                if (!building || !building->IsRTS()) continue;
                const uint32_t buildingRace = RecordRace(*building);
                const bool ownKind =
                    IsFriendlyTo(*clan, *building) &&
                    rules.AiResourceKindOfBuilding(building->GetType(), buildingRace) == kind;
                // In a team game another owner's main building anywhere in the query takes the
                // cell, whether friend or enemy. A friendly building of the same resource kind
                // does so only when closer than 20.
                if (teamGame) {
                    const CMatVector3& at = building->GetWorldPosition();
                    if (building->GetOwnerID() != clan->GetID() &&
                        building->GetType() == rules.AiRaceMainBuildingType(buildingRace)) {
                        taken = true;
                    } else if (ownKind &&
                               SquaredDistance(CMatVector2(at.x, at.z), c) < kResourceOwnNearSquared) {
                        taken = true;
                    }
                } else if (ownKind) {
                    taken = true;
                }
                if (taken) break;
            }
            if (taken) continue;

            // Averages the positions of the deposits of this kind that still hold something; the
            // rank is measured to that middle point.
            uint32_t n = 0;
            double mx = 0.0, mz = 0.0;
            CGdEntityQuery deposits(c, kResourceNearObjects, resourceMask);
            while (CGdEntityPositioned* entity = deposits.Next()) {
                const auto* deposit = dynamic_cast<const CGdObjectResource*>(entity);
                if (!deposit || deposit->GetGood() != kind || deposit->GetResourceAmountCurrent() == 0)
                    continue;
                ++n;
                mx += deposit->GetWorldPosition().x;
                mz += deposit->GetWorldPosition().z;
            }
            // The map layer can be non-zero with no usable deposit within 15. Leaving here also
            // keeps the averages below from dividing by zero.
            if (n == 0) continue;
            const CMatVector2 m(float(mx / n), float(mz / n));

            const bool crowded = std::any_of(cells.begin(), cells.end(), [&](const Cell& other) {
                // Widening to signed 64 bits before subtracting keeps a negative difference from
                // wrapping. Offsets (4, 4) give 16 and 16 and crowd the cell; (5, 0) gives 25 and
                // does not.
                const int64_t di = int64_t(other.first) - i, dj = int64_t(other.second) - j;
                return di * di < kResourceCellSpacingSquared && dj * dj < kResourceCellSpacingSquared;
            });
            if (crowded) continue;

            const double d1 = GroundDistance(home, m);
            const double d2 = GroundDistance(c, m);
            // The threat is sampled at the cell's own centre.
            const double t =
                HostileAt(hostile, i, j, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE);
            // Adding 1 to the threat lets distance still decide where there is none. With d1 = 50,
            // d2 = 2 and no threat, a team game gives 2 · 50 · 50 = 5000 and other games 2 · 0.1 ·
            // 50 = 10; a threat of 9 makes either ten times worse.
            double rank = teamGame ? d2 * d1 * d1 * (t + 1.0) : d2 * 0.1 * d1 * (t + 1.0);
            if (teamGame && cells.empty() &&
                HostileAt(hostile, i, j, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE) >
                    kResourceUnguardedThreat)
                rank = 0.0;
            const float key = float(rank);
            // Tested after narrowing to float, and negated so that a NaN is dropped together with
            // zero.
            if (!(key > 0.0f)) continue;
            // On an equal rank the cell scanned later replaces the earlier one, so this function
            // leaves at most one cell per rank.
            auto same = m_Ranking.find(key);
            if (same != m_Ranking.end())
                same->second = Cell(i, j);
            else
                m_Ranking.emplace(key, Cell(i, j));
        }
    }
}

// Tries up to five cells from the best rank upwards. Each tried cell leaves the ranking whether it
// fits or not, so a later call goes on with the next ones. When none fits, the target stays zero
// and the next call picks again.
int32_t CAiActivityConstructBuildingResource::PickTarget(CPathRect* area) {
    m_List.clear();
    const CAiClan* clan = GetClan();
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const IGdPathManager& paths = IGdPathManager::Get();
    for (int attempt = 0; attempt < kResourcePickTries; ++attempt) {
        // Reached when the tries have used up the ranking; this gives up instead of ranking again.
        if (m_Ranking.empty()) return SITE_NONE;
        const auto best = m_Ranking.begin();
        // Shifts the place inside the cell in quarter steps; a draw of 3 gives 0.75. The x draw
        // comes before the z draw, and swapping them would change the result for the same random
        // sequence.
        const double rx = Draw(4) * 0.25, rz = Draw(4) * 0.25;
        CMatVector2 p;
        grid.CellToWorld(float(best->second.first + rx), float(best->second.second + rz), p.x, p.y);
        // Erasing ends the iterator's validity, so the cell has to be converted to a position
        // before this.
        m_Ranking.erase(best);
        // The place must lie in the path rectangle the caller asked for. The footprint is tested
        // at rotation 0, which is why the same rotation is stored with the target.
        if (paths.GetPathRect(p.x, p.y) == area &&
            CGdBuildingFootprint::IsPlacable(clan->GetID(), CMatVector3(p.x, HeightAt(p.x, p.y), p.y), 0.0f,
                                             uint16_t(GetPlanID()), false)) {
            m_Target = p;
            m_Rotation = 0.0f;
            break;
        }
    }
    return SITE_RETRY;
}

// Has three outcomes: build when influence is low, keep the target and ask for an attack when
// hostiles stand near, or drop the target when influence is high but no hostile is found.
int32_t CAiActivityConstructBuildingResource::PlaceAtTarget(const CMatVector2& home) {
    const CAiClan* clan = GetClan();
    const CAiInfluenceMapStrategic* hostile = clan->GetHostileMap();
    CAiBlackboard* board = clan->GetBlackboard();
    // Requests are matched by exact float equality, so the target must stay unchanged between
    // adding its entry and removing it.
    const std::pair<float, float> place(m_Target.x, m_Target.y);
    const bool listed = board && std::find(board->AttackThere.begin(), board->AttackThere.end(), place) !=
                                     board->AttackThere.end();
    if (HostileAtWorld(hostile, m_Target, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE) <=
            kResourceTargetThreat &&
        HostileAtWorld(hostile, m_Target, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE) <=
            kResourceTargetThreat) {
        CGdBuilding* building = Place(m_Target, m_Rotation);
        // The target and any attack request are kept, so the next call tries the same place again.
        if (!building) return SITE_RETRY;
        // A remote site gets a defense zone of its own, without guards or tower yet.
        if (SquaredDistance(m_Target, home) > kResourceRemoteSquared && clan->GetPersonality())
            clan->GetPersonality()->DefenseZones()[building->GetRef()] = CAiPersonality::DefenseZone();
        // The request is withdrawn only once the building is placed. The position is searched
        // again because only a flag was kept from the first search.
        if (listed)
            board->AttackThere.erase(std::find(board->AttackThere.begin(), board->AttackThere.end(), place));
        // A zero target sends a later call back to PickTarget, which goes on with what is left of
        // the ranking.
        m_Target = CMatVector2();
        m_Rotation = 0.0f;
        return SITE_PLACED;
    }
    // The attack is already requested: wait with the same target and add no second entry.
    if (listed) return SITE_RETRY;
    bool threatened = false;
    CGdEntityQuery near(m_Target, kResourceHelpRadius, kResourceFiguresAndBuildings);
    while (CGdEntityPositioned* entity = near.Next()) {
        if (IsHostileTo(*clan, *entity)) {
            threatened = true;
            break;
        }
    }
    if (threatened) {
        // The military chief sends attackers there.
        if (board) board->AttackThere.push_back(place);
    } else {
        // No hostile is within 20, so there is nothing to send attackers against; the next call
        // picks another cell.
        m_Target = CMatVector2();
        m_Rotation = 0.0f;
    }
    return SITE_RETRY;
}
