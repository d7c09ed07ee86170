/*
 * Runs one construction job from choosing a site to the finished building. While no building is
 * recorded, Step asks the subclass's FindSite for a site; FindSite places the building through
 * Place, which records its reference, and from then on Step only sends the group to work until the
 * building is finished or gone. One subclass spirals outwards from the clan's home over the
 * influence grid, the other puts a tower in a defense area. The spiral kind can use
 * FindPlacementNear, which tests footprints on a fine grid and remembers its last site. The search
 * state is saved and checksummed, so a loaded job continues where it stopped.
 */
#include "AiActivityConstructBuilding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityArea.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "GeoRasterizer.h"
#include "ResBuildingBase.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResModelList.h"

namespace {
// The entities that may stand in the way of any candidate: the bare footprint widened by seven fine cells.
constexpr double kConstructQueryMargin = 4.9;
constexpr float kConstructQueryTop = 655.35f;
// Candidates nearer than the best one by less than this are not tested.
constexpr double kConstructCandidateSlack = 0.1;
// A site this close to the last one found is reused exactly.
constexpr double kConstructReuseDistance = 2.8;
// Tied to kConstructQueryMargin: seven rings of fine cells reach as far as the query was widened.
// With more rings and the same margin, the outer candidates would be tested without the entities
// around them.
constexpr int32_t kConstructRings = 7;

// The zero vector means that no place was found. The height is tested too, so a site at the
// world's corner still counts if the ground there isn't at height 0.
bool IsZero3(const CMatVector3& v) {
    return CAiActivity::IsZeroPosition(CMatVector2(v.x, v.z)) && std::fabs(double(v.y)) < 1.1920929e-7;
}

// Works in double, so the unset marker can be measured too: about 3.4e38 squared is 1.2e77, which
// would overflow a float.
double Distance3(const CMatVector3& a, const CMatVector3& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

CAiActivityConstructBuilding::CAiActivityConstructBuilding(const CGdEntityRef& clan, int32_t planId,
                                                           uint32_t goHome)
    : CAiActivity(clan), m_LastBuild(UnsetLastBuild()), m_PlanID(planId), m_GoHome(goHome) {}

CAiActivityConstructBuilding::CAiActivityConstructBuilding(CBaseStreamInput& in)
    : CAiActivity(in), m_LastBuild(UnsetLastBuild()) {
    uint8_t version = 0;
    in >> version;
    // Version 1 has no last site, so the unset marker from the initialiser stays; an unknown
    // version reads nothing more of this record.
    if (version != 1 && version != kConstructVersion) return;
    in >> m_PlanID >> m_GoHome;
    m_Building.Load(in);
    if (version == kConstructVersion) in >> m_LastBuild.x >> m_LastBuild.y >> m_LastBuild.z;
}

CAiActivityConstructBuilding::~CAiActivityConstructBuilding() {
    // Only a job that ends without having placed a building resets its plan's record to -1; after
    // a successful Place the record is left alone. The state test keeps the destructor away from
    // the clan while the entity administration isn't ready.
    if (m_Building.ID != 0 || !CGdIdAdministration::HasInstance()) return;
    if (CGdIdAdministration::GetInstance().GetState() != CGdIdAdministration::STATE_READY) return;
    const CAiClan* clan = GetClan();
    if (CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr)
        board->ConstructionRecords[m_PlanID] = -1;
}

// The largest float lies far from any real site, so the distance test in FindPlacementNear treats
// an unset value as too far away without a special case.
CMatVector3 CAiActivityConstructBuilding::UnsetLastBuild() {
    const float max = std::numeric_limits<float>::max();
    return CMatVector3(max, max, max);
}

bool CAiActivityConstructBuilding::IsLastBuildSet() const {
    const float max = std::numeric_limits<float>::max();
    // Exact comparison works because the marker is only assigned and never calculated. One
    // differing coordinate is enough to count as set.
    return !(m_LastBuild.x == max && m_LastBuild.y == max && m_LastBuild.z == max);
}

void CAiActivityConstructBuilding::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    // The order must match the loading constructor, which reads the version before it decides
    // which fields follow.
    out << kConstructVersion << m_PlanID << m_GoHome;
    m_Building.Save(out);
    out << m_LastBuild.x << m_LastBuild.y << m_LastBuild.z;
}

void CAiActivityConstructBuilding::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    checksum << m_PlanID << m_GoHome;
    // The checksum is itself an output stream, so the reference feeds it through the same Save
    // that writes the game.
    m_Building.Save(checksum);
    checksum << m_LastBuild.x << m_LastBuild.y << m_LastBuild.z;
}

void CAiActivityConstructBuilding::DumpConstruct(CBaseStreamTextOutput& out) const {
    // Called with the class name to bypass the override: this sum covers the shared part only,
    // even when the object is a subclass.
    CBaseChecksum32 crc;
    CAiActivityConstructBuilding::Crc(crc);
    out << "# CAiActivityConstructBuilding #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CAiActivity::DebugDump(out);
    out << "# CAiActivityConstructBuilding #\n";
    out << "PlanID: " << int(m_PlanID) << "\n";
    out << "GoHome: " << unsigned(m_GoHome) << "\n";
    out << "LastBuild: x " << m_LastBuild.x << ", y " << m_LastBuild.y << ", z " << m_LastBuild.z << "\n";
    EndDump(out, "CAiActivityConstructBuilding");
}

void CAiActivityConstructBuilding::DebugDump(CBaseStreamTextOutput& out) const {
    DumpConstruct(out);
}

void CAiActivityConstructBuilding::BeginKindDump(CBaseStreamTextOutput& out, const char* name) const {
    CBaseChecksum32 crc;
    // The virtual Crc is used here, so the first sum covers the subclass's fields as well, while
    // DumpConstruct prints that of the shared part. The caller must then write its own fields and
    // the closing EndDump.
    Crc(crc);
    out << "# " << name << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    DumpConstruct(out);
    out << "# " << name << " #\n";
}

int32_t CAiActivityConstructBuilding::GameMode() {
    // Mode 1 is assumed while no random generator exists.
    return CGdRandomGenerator::HasInstance() ? CGdRandomGenerator::GetInstance().GetGameMode() : 1;
}

float CAiActivityConstructBuilding::HeightAt(float x, float z) {
    const CGdWorld* world =
        CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    return world ? world->GetHeight(x, z) : 0.0f;
}

uint16_t CAiActivityConstructBuilding::Draw(uint32_t limit) {
    // The cap prevents wrapping in the cast: a limit of 70000 becomes 65534, where a plain cast
    // would leave 4464.
    return CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(std::min<uint32_t>(limit, 0xFFFE)));
}

// Ends as done when the group or the clan is missing, or when the building is finished or gone;
// ends as failed on a timeout or a final answer from FindSite. In other cases it goes on running.
int32_t CAiActivityConstructBuilding::Step(CPathRect* area, const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    if (!group || !GetClan()) return RESULT_DONE;
    // Both the timeout and the search apply only until a building is placed, so work on a placed
    // building isn't cut off by the limit.
    if (m_Building.Category == 0 || m_Building.ID == 0) {
        const uint32_t now =
            CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
        const uint32_t limit = GameMode() == kModeVersus ? kTimeoutStepsVersus : kTimeoutSteps;
        // Signed 64-bit values keep a start later than now harmless: now 0 and start 500 give
        // -500, where unsigned 32-bit arithmetic would give 4294966796 and fail the job at once.
        if (int64_t(now) - int64_t(GetStarttime()) > int64_t(limit)) return RESULT_FAILED;
        const int32_t site = FindSite(area);
        // This range test depends on the order of the enumerators. Results outside it fall
        // through, and the search runs again in the next Step as long as no building is recorded.
        if (site >= SITE_GIVE_UP && site <= SITE_NO_RESOURCE) return RESULT_FAILED;
    }
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    if (m_Building.ID != 0) {
        // The whole reference is checked before the id is used, so a stale one gives null, and a
        // vanished building ends the job as done, not as failed.
        const auto* building = admin.IsRefValid(m_Building)
                                   ? dynamic_cast<const CGdBuilding*>(admin.GetEntity(m_Building.ID))
                                   : nullptr;
        if (!building || building->IsBuilt()) return RESULT_DONE;
    }
    // Reached in the same step in which the site was placed, and repeated in later steps while the
    // building is unfinished.
    if (m_Building.Category != 0 && m_Building.ID != 0) SendToWorkAt(*group, m_Building.ID);
    return RESULT_RUNNING;
}

CGdBuilding* CAiActivityConstructBuilding::Place(const CMatVector2& ground, float rotation) {
    const CAiClan* clan = GetClan();
    if (!clan) return nullptr;
    // The y of the flat position is the world's z; the height comes from the terrain.
    const CMatVector3 at(ground.x, HeightAt(ground.x, ground.y), ground.y);
    CGdBuilding* building = CGdBuildingFootprint::PlaceBuilding(
        clan->GetID(), at, rotation, uint16_t(m_PlanID), false, clan->GetTeam(), false, true);
    // Recording the reference is what ends the search in Step and keeps the destructor from
    // resetting the plan's record. A failed placement leaves it unset.
    if (building) m_Building = building->GetRef();
    return building;
}

// --- the fine-grid placement search ---

const std::vector<std::pair<int32_t, int32_t>>& CAiActivityConstructBuilding::CandidateOrder() {
    // Built once and shared by later searches. Ring 1 starts (-1,-1), (1,-1), (-1,0), (1,0) and
    // has 12 entries for 8 cells; all seven rings make 252. The order matters, because among
    // equally distant sites FindPlacementNear keeps the first that fits.
    static const std::vector<std::pair<int32_t, int32_t>> order = [] {
        std::vector<std::pair<int32_t, int32_t>> ring;
        for (int32_t r = 1; r <= kConstructRings; ++r) {
            // Both columns pairwise from the bottom up, then both rows pairwise from left to right: the
            // corners come twice.
            for (int32_t t = -r; t <= r; ++t) {
                ring.emplace_back(-r, t);
                ring.emplace_back(r, t);
            }
            for (int32_t t = -r; t <= r; ++t) {
                ring.emplace_back(t, -r);
                ring.emplace_back(t, r);
            }
        }
        return ring;
    }();
    return order;
}

CMatVector3 CAiActivityConstructBuilding::TestPlacement(const CMatVector3& p, float rotation,
                                                        CGdBuildingFootprint& footprint, uint32_t clanId,
                                                        CGdEntityQuery& entities) {
    // The footprint is shared by the candidates and must be moved before the test, or the previous
    // candidate's cells would be checked.
    footprint.SetTransform(p, rotation);
    const float height = HeightAt(p.x, p.z);
    const CMatVector2 extent = WorldExtent();
    // The bounds come first and exclude the far edge, so a point exactly at the extent is refused.
    if (p.x >= 0.0f && p.x < extent.x && p.z >= 0.0f && p.z < extent.y &&
        CGdBuildingFootprint::TestPlacement(clanId, footprint, entities))
        return CMatVector3(p.x, height, p.z);
    return CMatVector3(0.0f, 0.0f, 0.0f);
}

// Tests the position snapped to the fine grid and, if that is blocked, the cells around it,
// returning the nearest fit or the zero vector. Calls depend on each other through m_LastBuild,
// which can replace a new result with the earlier site.
CMatVector3 CAiActivityConstructBuilding::FindPlacementNear(uint32_t clanId, const CMatVector3& position,
                                                            float rotation, uint16_t type, bool npc,
                                                            bool snapped) {
    const double cell = kFineCell;
    // Rounds down to a multiple of the cell: with cells of 0.7, which is the query margin divided
    // by seven, 10.0 gives floor(14.28) = 14 and so 9.8.
    const CMatVector3 centre(float(std::floor(double(position.x) / cell) * cell), position.y,
                             float(std::floor(double(position.z) / cell) * cell));
    const CResMain& db = CResMain::GetInstance();
    const CResBuildingBase& record = npc ? static_cast<const CResBuildingBase&>(db.BuildingGetNPC(type))
                                         : static_cast<const CResBuildingBase&>(db.BuildingGetRTS(type));
    const auto* player =
        dynamic_cast<const CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(clanId));
    CGdBuildingFootprint footprint(player && player->IsComputerPlayer());
    footprint.SetShape(record.GetModelList().GetCollisionShape());
    // The spans read below depend on the transform, so it has to be set before the loop.
    footprint.SetTransform(centre, rotation);

    // One query serves every candidate: it covers the footprint moved up to seven cells either way.
    double x0 = centre.x, x1 = centre.x, z0 = centre.z, z1 = centre.z;
    bool first = true;
    for (const SGeoSpan& span : footprint.GetFootprint()) {
        // An empty span covers no cell and would only stretch the box.
        if (span.count == 0) continue;
        // Spans count in cells relative to the footprint's offset, and the right edge lies behind
        // the last cell: first 3, count 4 and offset 10 cover cells 13 to 16, with edges at 13 and
        // 17 cells.
        const double sx0 = cell * (int64_t(span.first) + footprint.GetOffsetX());
        const double sx1 = cell * (int64_t(span.first) + span.count + footprint.GetOffsetX());
        const double sz0 = cell * (int64_t(span.row) + footprint.GetOffsetZ());
        const double sz1 = cell * (int64_t(span.row) + footprint.GetOffsetZ() + 1);
        // The first span replaces the centre point instead of being merged with it; the centre
        // remains only for a footprint without cells.
        x0 = first ? sx0 : std::min(x0, sx0);
        x1 = first ? sx1 : std::max(x1, sx1);
        z0 = first ? sz0 : std::min(z0, sz0);
        z1 = first ? sz1 : std::max(z1, sz1);
        first = false;
    }
    CGeoAABox volume;
    volume.min = CMatVector3(float(x0 - kConstructQueryMargin), 0.0f, float(z0 - kConstructQueryMargin));
    volume.max =
        CMatVector3(float(x1 + kConstructQueryMargin), kConstructQueryTop, float(z1 + kConstructQueryMargin));
    CGdEntityQuery entities(volume, footprint.HasNoBuildAreas() ? CGdBuildingFootprint::kQueryMaskNoBuild
                                                                : CGdBuildingFootprint::kQueryMask);

    const CMatVector3 direct = TestPlacement(centre, rotation, footprint, clanId, entities);
    if (!IsZero3(direct)) {
        m_LastBuild = direct;
        // An unsnapped caller gets its own position back unchanged, height included, although the
        // test ran at the grid point. A direct hit also overwrites the last site without the reuse
        // test below.
        return snapped ? direct : position;
    }
    CMatVector3 result(0.0f, 0.0f, 0.0f);
    double best = std::numeric_limits<float>::max();
    for (const auto& [dx, dz] : CandidateOrder()) {
        const CMatVector3 candidate(float(double(centre.x) + cell * dx), centre.y,
                                    float(double(centre.z) + cell * dz));
        const double d = Distance3(centre, candidate);
        // With cells of 0.7 the corner (-1,-1) comes first at 0.99. If it fits, (-1,0) at 0.7 is
        // still tested, since 0.7 + 0.1 is below 0.99, and can take over. That is why the loop
        // doesn't stop at the first hit.
        if (!(d + kConstructCandidateSlack < best)) continue;
        const CMatVector3 tested = TestPlacement(candidate, rotation, footprint, clanId, entities);
        if (IsZero3(tested)) continue;
        result = tested;
        best = d;
    }
    if (IsZero3(result)) {
        // Forgetting the last site keeps a later search from snapping back to a place from before
        // this failure.
        m_LastBuild = UnsetLastBuild();
        return result;
    }
    // A result 2 away from the last site is swapped for that site, so small shifts of the input
    // give the same answer. An unset last site is far beyond the limit and is simply replaced.
    if (Distance3(result, m_LastBuild) > kConstructReuseDistance)
        m_LastBuild = result;
    else
        result = m_LastBuild;
    return result;
}

// --- the normal kind: a spiral around home ---

CAiActivityConstructBuildingNormal::CAiActivityConstructBuildingNormal(const CGdEntityRef& clan,
                                                                       int32_t planId, uint32_t goHome)
    : CAiActivityConstructBuilding(clan, planId, goHome) {
    SetType(KIND_CONSTRUCT_BUILDING_NORMAL);
}

CAiActivityConstructBuildingNormal::CAiActivityConstructBuildingNormal(CBaseStreamInput& in)
    : CAiActivityConstructBuilding(in) {
    uint8_t version = 0;
    in >> version;
    // The spiral's four values belong together, so they are read as a whole or not at all.
    if (version != kNormalVersion) return;
    in >> m_Round >> m_X >> m_Y >> m_Counter;
}

void CAiActivityConstructBuildingNormal::Save(CBaseStreamOutput& out) const {
    CAiActivityConstructBuilding::Save(out);
    out << kNormalVersion << m_Round << m_X << m_Y << m_Counter;
}

void CAiActivityConstructBuildingNormal::Crc(CBaseStreamOutput& checksum) const {
    CAiActivityConstructBuilding::Crc(checksum);
    // The spiral position decides which cell is tried next, so it is part of the state that the
    // checksum compares.
    checksum << m_Round << m_X << m_Y << m_Counter;
}

void CAiActivityConstructBuildingNormal::DebugDump(CBaseStreamTextOutput& out) const {
    BeginKindDump(out, "CAiActivityConstructBuildingNormal");
    out << "Round: " << int(m_Round) << "\n";
    out << "x: " << int(m_X) << "\n";
    out << "y: " << int(m_Y) << "\n";
    out << "Counter: " << int(m_Counter) << "\n";
    EndDump(out, "CAiActivityConstructBuildingNormal");
}

// Walks the square ring r, which has 8r cells, from the corner (r, r). For r = 1 the path is
// (1,1), (0,1), (-1,1), (-1,0), (-1,-1), (0,-1), (1,-1), (1,0); the counter is then 7 = 8 * 1 - 1,
// and the next call moves to (2,2). The corner tests choose where to turn, so the order of the
// branches matters.
void CAiActivityConstructBuildingNormal::AdvanceSpiral() {
    const int32_t r = m_Round;
    if (m_Counter == 8 * r - 1) {
        m_Round = r + 1;
        m_X = m_Y = m_Round;
        m_Counter = 0;
        return;
    }
    ++m_Counter;
    if (m_Y == r) {
        if (m_X == -r)
            --m_Y;
        else
            --m_X;
    } else if (m_Y == -r) {
        if (m_X == r)
            ++m_Y;
        else
            ++m_X;
    } else if (m_X == -r) {
        --m_Y;
    } else if (m_X == r) {
        ++m_Y;
    }
}

// Each call moves the spiral on by at least one cell once past the first-building case, and tries
// random spots in the first cell inside the grid. SITE_RETRY thus means that the next call goes on
// with the following cell, not that the same one is tried again.
int32_t CAiActivityConstructBuildingNormal::FindSite(CPathRect* /*area*/) {
    CAiClan* clan = GetClan();
    if (!clan) return SITE_RETRY;
    const CMatVector3 rally = clan->GetHome();
    CMatVector2 home(rally.x, rally.z);
    // A zero rally point means that no home has been set yet. If the main building can't be placed
    // there, or the plan is another one, the spiral starts around the stored home.
    if (IsZeroPosition(home)) {
        // The first main building stands exactly at the stored home.
        home = CMatVector2(clan->GetHomeX(), clan->GetHomeZ());
        if (GetPlanID() == int32_t(IGdAiRules::Get().AiRaceMainBuildingType(clan->GetFraction())) &&
            Place(home, 0.0f))
            return SITE_PLACED;
    }
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    uint32_t cx = 0, cz = 0;
    grid.WorldToCell(home.x, home.y, cx, cz);
    const int64_t width = grid.GetCountX(), height = grid.GetCountZ();
    bool accepted = false;
    for (int i = 0; i < kSpiralTries && !accepted; ++i) {
        AdvanceSpiral();
        const int64_t gx = int64_t(cx) + m_X, gz = int64_t(cz) + m_Y;
        // The outermost cells are left out: a width of 50 allows 1 to 48. Signed arithmetic is
        // needed because the offsets can be negative, and the lower bound makes the unsigned casts
        // below valid.
        accepted = gx > 0 && gx < width - 1 && gz > 0 && gz < height - 1;
    }
    if (!accepted) return SITE_NONE;
    const uint32_t gx = uint32_t(int64_t(cx) + m_X), gz = uint32_t(int64_t(cz) + m_Y);
    const CAiInfluenceMapStrategic* hostile = clan->GetHostileMap();
    // Cells under hostile worker influence are passed over before any random number is drawn.
    if (hostile && hostile->GetValue(gx, gz, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE) != 0)
        return SITE_RETRY;

    const CPathRect* base = clan->HasBase();
    const IGdPathManager& paths = IGdPathManager::Get();
    const int32_t mode = GameMode();
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        // Both offsets are in quarters of a cell, so a draw of 2 lands half a cell in.
        const double rx = Draw(4) * 0.25, rz = Draw(4) * 0.25;
        // Drawn before the mode is looked at, so an attempt uses the same three draws in either
        // branch.
        const uint16_t turn = Draw(62);
        float px = 0.0f, pz = 0.0f;
        grid.CellToWorld(float(gx + rx), float(gz + rz), px, pz);
        if (mode == kModeCoop || mode == kModeVersus) {
            // The snapped search draws a rotation it does not use.
            const CMatVector3 site = FindPlacementNear(clan->GetID(), CMatVector3(px, HeightAt(px, pz), pz),
                                                       0.0f, uint16_t(GetPlanID()), false, true);
            // A site must share the path rectangle of the clan's base, which also rejects a
            // shifted result that has ended up across a border.
            if (IsZeroPosition(CMatVector2(site.x, site.z)) || paths.GetPathRect(site.x, site.z) != base)
                continue;
            // The first spot that passes decides: if Place refuses it, the call ends instead of
            // using up the remaining attempts.
            return Place(CMatVector2(site.x, site.z), 0.0f) ? SITE_PLACED : SITE_RETRY;
        }
        if (paths.GetPathRect(px, pz) != base) continue;
        // The draw is turned into tenths: 31 gives a rotation of 3.1.
        return Place(CMatVector2(px, pz), float(turn * 0.1)) ? SITE_PLACED : SITE_RETRY;
    }
    return SITE_RETRY;
}

// --- the defense kind: a tower in a defense area ---

CAiActivityConstructBuildingDefense::CAiActivityConstructBuildingDefense(const CGdEntityRef& clan,
                                                                         int32_t planId, uint32_t goHome)
    : CAiActivityConstructBuilding(clan, planId, goHome) {
    SetType(KIND_CONSTRUCT_BUILDING_DEFENSE);
}

void CAiActivityConstructBuildingDefense::DebugDump(CBaseStreamTextOutput& out) const {
    BeginKindDump(out, "CAiActivityConstructBuildingDefense");
    out << "No members\n";
    EndDump(out, "CAiActivityConstructBuildingDefense");
}

void CAiActivityConstructBuildingDefense::RecordTower(const CGdEntityRef& zone, const CGdBuilding& tower) {
    const CAiClan* clan = GetClan();
    CAiPersonality* personality = clan ? clan->GetPersonality() : nullptr;
    if (!personality) return;
    // find is used so that a zone no longer in the map isn't added again by the act of recording.
    auto entry = personality->DefenseZones().find(zone);
    if (entry != personality->DefenseZones().end()) entry->second.Tower = tower.GetRef();
}

// Picks the zone of highest priority that wants a tower and has none recorded, then tries random
// spots for it. Without an area it asks for a retry; without a personality or a matching zone
// there is nothing to build.
int32_t CAiActivityConstructBuildingDefense::FindSite(CPathRect* area) {
    if (!area) return SITE_RETRY;
    const CAiClan* clan = GetClan();
    const CAiPersonality* personality = clan ? clan->GetPersonality() : nullptr;
    if (!personality) return SITE_NONE;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const CGdEntityAreaDefense* chosen = nullptr;
    CGdEntityRef zone;
    for (const auto& [key, entry] : personality->DefenseZones()) {
        if (key.Category != CGdEntity::CATEGORY_DEFENSE_AREA) continue;
        // A zone with a recorded tower is taken; RecordTower fills this entry after a successful
        // placement, so the next job goes to another zone.
        if (entry.Tower.Category != 0 && entry.Tower.ID != 0) continue;
        const auto* defense = dynamic_cast<const CGdEntityAreaDefense*>(admin.GetEntityByRef(key));
        // This Tower belongs to the defense area itself, not to the entry above; 0 rules the area
        // out.
        if (!defense || defense->Tower == 0) continue;
        // A later zone wins a tie.
        if (!chosen || defense->GetPriority() >= chosen->GetPriority()) {
            chosen = defense;
            zone = key;
        }
    }
    if (!chosen) return SITE_NONE;
    const CMatVector3& centre = chosen->GetWorldPosition();
    CMatVector2 pos(centre.x, centre.z);
    const CMatVector2 extent = WorldExtent();
    const IGdPathManager& paths = IGdPathManager::Get();
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        const double radius = chosen->GetRadius();
        // The diameter in whole units limits the draw: a radius of 7.6 gives 15. A negative radius
        // gives 0 instead of wrapping in the unsigned cast.
        const uint32_t span = uint32_t(std::max(0.0, std::trunc(2.0 * radius)));
        pos.x = float(double(pos.x) + Draw(span) - radius);
        pos.y = float(double(pos.y) + Draw(span) - radius);
        // The spot must keep the margin from all four world edges and lie in the path rectangle
        // that Step was given.
        if (pos.x < kWorldMargin || pos.x > extent.x - kWorldMargin || pos.y < kWorldMargin ||
            pos.y > extent.y - kWorldMargin || paths.GetPathRect(pos.x, pos.y) != area)
            continue;
        CGdBuilding* tower = Place(pos, 0.0f);
        if (!tower) return SITE_RETRY;
        // Recorded only after the tower exists, so a refused placement leaves the zone open for
        // the retry.
        RecordTower(zone, *tower);
        return SITE_PLACED;
    }
    return SITE_NONE;
}
