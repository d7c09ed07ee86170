/*
 * Keeps the books on who belongs to the clan and answers where its base lies. Figures and
 * buildings enter through AddToClan and leave through ReleaseFigure and ReleaseBuilding, which
 * inform m_Construction and m_Military and attach or detach the clan on combat aspects. The
 * Influence functions route entities by owner and team: the clan's own to the friendly map, those
 * of hostile teams to the hostile map, neutral ones to neither. IsInTerritory reads the friendly
 * map back, so its answers depend on what has been added there. StopListening undoes the
 * registrations and has to run while the clan still exists.
 */
#include <set>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "GdAspectClanMember.h"
#include "GdAspectCombat.h"
#include "GdAspectRallyPoint.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdPlayerServices.h"
#include "GdQueries.h"

namespace {

CGdBuilding* AiClanBuilding(uint32_t id) {
    return dynamic_cast<CGdBuilding*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

// The translation of the building locator for the smallest figures; zero for none.
CMatVector3 AiClanLocatorPoint(const CGdEntityPosition& position) {
    return position.GetLocatorOfKind(1).t;
}

}  // namespace

// --- base and home ---

CMatVector3 CAiClan::GetHome() const {
    std::set<uint32_t> mains;
    GetBuildingsOfType(mains, IGdAiRules::Get().AiRaceMainBuildingType(GetFraction()));
    if (mains.empty()) return CMatVector3();
    // The set is sorted, so with several main buildings the lowest id decides: of 40 and 17,
    // building 17 is home. A missing building or rally point gives the zero vector, which callers
    // read as no home.
    const CGdBuilding* building = AiClanBuilding(*mains.begin());
    const auto* rally =
        building ? static_cast<const CGdAspectRallyPoint*>(building->GetAspect(CGdAspect::TYPE_RALLY_POINT)) : nullptr;
    return rally ? rally->GetPosition() : CMatVector3();
}

void CAiClan::TakeHome() {
    const CMatVector3 home = GetHome();
    // Without a home the last known coordinates are kept instead of being overwritten with zero.
    if (IsZeroVector3(home)) return;
    m_HomeX = home.x;
    m_HomeZ = home.z;
}

// Each main building is compared with its own rally point, so two of them may lie in different
// path rectangles. A clan without main buildings passes, while a missing rally point, or one
// outside any rectangle, fails at once.
bool CAiClan::CheckStartPosition() const {
    std::set<uint32_t> mains;
    GetBuildingsOfType(mains, IGdAiRules::Get().AiRaceMainBuildingType(GetFraction()));
    const IGdPathManager& paths = IGdPathManager::Get();
    for (uint32_t id : mains) {
        const CGdBuilding* building = AiClanBuilding(id);
        if (!building) continue;
        const auto* rally = static_cast<const CGdAspectRallyPoint*>(building->GetAspect(CGdAspect::TYPE_RALLY_POINT));
        if (!rally) return false;
        const CPathRect* rect = paths.GetPathRect(rally->GetPosition().x, rally->GetPosition().z);
        if (!rect) return false;
        for (const CGdEntityPosition& position : building->GetPositionList().GetPositions()) {
            const CMatVector3 point = AiClanLocatorPoint(position);
            // A zero point means the position has no such locator, so there is nothing to compare.
            if (IsZeroVector3(point)) continue;
            // Every locator shares the first one's rectangle, which must be the rally point's.
            if (paths.GetPathRect(point.x, point.z) != rect) return false;
        }
    }
    return true;
}

// With main buildings, the first one that yields a path rectangle decides, and other buildings are
// not tried even if none does. Without any, all buildings are walked and the last one with a
// locator decides: results A, then B, return B. Null means no base was found.
CPathRect* CAiClan::HasBase() const {
    std::set<uint32_t> buildings;
    GetBuildingsOfType(buildings, IGdAiRules::Get().AiRaceMainBuildingType(GetFraction()));
    const bool mains = !buildings.empty();
    if (!mains) GetAllBuildings(buildings);
    const IGdPathManager& paths = IGdPathManager::Get();
    CPathRect* rect = nullptr;
    for (uint32_t id : buildings) {
        const CGdBuilding* building = AiClanBuilding(id);
        if (!building) continue;
        const CMatVector3 point = AiClanLocatorPoint(building->GetPositionList().FindPositionOfKind(1, nullptr));
        if (IsZeroVector3(point)) continue;
        rect = paths.GetPathRect(point.x, point.z);
        if (mains && rect) return rect;
    }
    return rect;
}

// --- members of the clan ---

void CAiClan::AddExisting(bool addToClan, bool listen, bool influence) {
    // The three switches are independent, and the walk covers the entities of all owners. Foreign
    // ones still get a listener and influence, while AddToClan passes over them.
    CGdEntityIterator figures(CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        if (!figure) continue;
        // There is no HasListener test here, so a second call with listen set asks for the same
        // registration again.
        if (listen) figure->AddListener(static_cast<CGdFigureListener*>(this), "CAiClan::AddExisting Figure");
        if (addToClan) AddToClan(*figure);
        if (influence) InfluenceAddFigure(*figure);
    }
    CGdEntityIterator buildings(CATEGORY_BUILDING);
    while (CGdEntity* entity = buildings.Next()) {
        auto* building = dynamic_cast<CGdBuilding*>(entity);
        if (!building) continue;
        if (listen) building->AddListener(static_cast<CGdBuildingListener*>(this), "CAiClan::AddExisting Building");
        if (addToClan) AddToClan(*building);
        if (influence) InfluenceAddBuilding(*building);
    }
}

void CAiClan::AddToClan(CGdFigure& figure) {
    if (!IsClan(figure.GetOwnerID())) return;
    // A figure may join twice (created, then handed over): one link, or one would outlive the clan.
    CGdAspectCombat* combat = figure.GetAspectCombat();
    if (combat && !combat->HasStateChangeListener(this))
        combat->AddStateChangeListener(this, "CAiClan::AddToClan Figure CombatStateChange Figure");
    HasBase();
    // The pointer is not kept: the aspect is built on the figure, found there by its type and
    // removed the same way in ReleaseFigure. It is made before the chiefs hear of the figure, so
    // they already find it in place.
    if (!figure.HasAspect(CGdAspect::TYPE_CLAN_MEMBER)) new CGdAspectClanMember(figure);
    if (m_Construction) m_Construction->OnFigureAdded(&figure);
    // Workers and other tasks outside the military range are reported to m_Construction alone.
    if (m_Military && IsMilitaryTask(figure)) m_Military->OnFigureAdded(&figure);
}

// Joining and leaving both ask this. If a figure's task crossed the range in between, m_Military
// would hear of only one of the two.
bool CAiClan::IsMilitaryTask(const CGdFigure& figure) {
    const uint32_t task = figure.GetTask();
    return task >= CGdFigure::TASK_HERO && task <= CGdFigure::TASK_PET;
}

void CAiClan::AddToClan(CGdBuilding& building) {
    if (!IsClan(building.GetOwnerID())) return;
    CGdAspectCombat* combat = building.GetAspectCombat();
    // A building still under construction gets no combat link yet, but the chiefs are told of it
    // all the same.
    if ((building.GetFlags() & CGdBuilding::FLAG_BUILT) && combat && !combat->HasStateChangeListener(this))
        combat->AddStateChangeListener(this, "CAiClan::AddToClan Building CombatStateChange");
    if (m_Construction) m_Construction->OnBuildingAdded(&building);
    if (m_Military) m_Military->OnBuildingAdded(&building);
}

void CAiClan::ReleaseFigure(CGdFigure& figure, uint32_t owner) {
    if (!IsClan(owner)) return;
    figure.RemoveAspect(CGdAspect::TYPE_CLAN_MEMBER);
    if (CGdAspectCombat* combat = figure.GetAspectCombat()) combat->RemoveStateChangeListener(this);
    if (m_Construction) m_Construction->OnFigureRemoved(&figure);
    if (m_Military && IsMilitaryTask(figure)) m_Military->OnFigureRemoved(&figure);
}

// The owner is a parameter because after a change of hands the building already names its new
// owner, while the release concerns the old one.
void CAiClan::ReleaseBuilding(CGdBuilding& building, uint32_t owner) {
    if (!IsClan(owner)) return;
    if (m_Personality) {
        // Defence zones that name this building as their tower get an empty reference, so they do
        // not point to a building the clan no longer has. The zones and their groups stay.
        for (auto& [zone, guard] : m_Personality->DefenseZones()) {
            if (guard.Tower.Category == building.GetCategory() && guard.Tower.ID == building.GetID())
                guard.Tower = CGdEntityRef();
        }
    }
    CGdAspectCombat* combat = building.GetAspectCombat();
    if (combat && combat->HasStateChangeListener(this)) combat->RemoveStateChangeListener(this);
    if (m_Construction) m_Construction->OnBuildingRemoved(&building);
    if (m_Military) m_Military->OnBuildingRemoved(&building);
}

// Requires m_Blackboard to exist. Only relations above 0 count, so a neutral side at 0 is neither
// a friend here nor hostile in IsHostileTeam. Friends are only added; earlier entries are not
// taken out.
void CAiClan::CollectFriends() {
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    for (uint32_t category : {uint32_t(CATEGORY_CLAN), uint32_t(CATEGORY_PLAYER)}) {
        CGdEntityIterator players(category);
        while (CGdEntity* player = players.Next()) {
            if (teams.GetRelation(GetTeam(), player->GetTeam()) > 0) m_Blackboard->Friends.insert(player->GetRef());
        }
    }
}

void CAiClan::StopListening() {
    // At shutdown the administration may already be gone, and then there are no entities left to
    // walk.
    if (!CGdIdAdministration::HasInstance()) return;
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // Listeners left behind would outlive the clan; removing one that is not there changes nothing.
    // Asked of every entity, not only of the clan's own: a load that stops part-way may leave the clan on the
    // combat aspect of a figure it does not own.
    const auto releaseCombat = [this](CGdEntity& entity) {
        if (CGdAspectCombat* combat = entity.GetAspectCombat()) combat->RemoveStateChangeListener(this);
    };
    CGdEntityIterator figures(CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        if (!figure) continue;
        if (figure->HasListener(static_cast<CGdFigureListener*>(this)))
            figure->RemoveListener(static_cast<CGdFigureListener*>(this));
        releaseCombat(*figure);
    }
    CGdEntityIterator buildings(CATEGORY_BUILDING);
    while (CGdEntity* entity = buildings.Next()) {
        auto* building = dynamic_cast<CGdBuilding*>(entity);
        if (!building) continue;
        if (building->HasListener(static_cast<CGdBuildingListener*>(this)))
            building->RemoveListener(static_cast<CGdBuildingListener*>(this));
        releaseCombat(*building);
    }
    if (admin.HasListener(this)) admin.RemoveListener(this);
}

// --- influence routing ---

bool CAiClan::IsHostileTeam(uint8_t team) const {
    const int8_t relation = CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(GetTeam(), team);
    return (uint8_t(relation) & 0x80) != 0;
}

// The return keeps a figure out of the hostile map once the friendly map has taken it, so one call
// feeds at most one map.
void CAiClan::InfluenceAddFigure(const CGdFigure& figure) {
    if (m_FriendlyMap && IsClan(figure.GetOwnerID())) {
        m_FriendlyMap->AddEntity(figure);
        return;
    }
    if (m_HostileMap && IsHostileTeam(figure.GetTeam())) m_HostileMap->AddEntity(figure);
}

void CAiClan::InfluenceAddBuilding(const CGdBuilding& building) {
    if (m_FriendlyMap && IsClan(building.GetOwnerID())) {
        m_FriendlyMap->AddEntity(building);
        return;
    }
    if (m_HostileMap && IsHostileTeam(building.GetTeam())) m_HostileMap->AddEntity(building);
}

// Owner and team are passed in rather than read from the figure, so that a caller can take off
// influence that was added under earlier values, as OnTeamChange does.
void CAiClan::InfluenceRemoveFigure(const CGdFigure& figure, uint32_t owner, uint8_t team) {
    if (IsClan(owner) && m_FriendlyMap) m_FriendlyMap->RemoveEntity(figure);
    if (team == 0) return;
    if (IsHostileTeam(team) && m_HostileMap) m_HostileMap->RemoveEntity(figure);
}

void CAiClan::InfluenceRemoveBuilding(const CGdBuilding& building, uint32_t owner, uint8_t team) {
    if (IsClan(owner) && m_FriendlyMap) m_FriendlyMap->RemoveEntity(building);
    if (team == 0) return;
    if (IsHostileTeam(team) && m_HostileMap) m_HostileMap->RemoveEntity(building);
}

// This is only half of a move: the caller has to add the entity again afterwards, or it stays
// missing from the maps.
void CAiClan::InfluenceMoveFrom(const CGdEntityPositioned& entity, float previousX, float previousZ) {
    if (entity.GetTeam() == 0) return;
    const uint32_t owner = entity.GetOwnerID();
    if (owner != 0 && IsClan(owner) && m_FriendlyMap) m_FriendlyMap->RemoveEntityAt(entity, previousX, previousZ);
    if (IsHostileTeam(entity.GetTeam()) && m_HostileMap) m_HostileMap->RemoveEntityAt(entity, previousX, previousZ);
}

// Without a friendly map nowhere is territory, so the flags that depend on it are not raised.
bool CAiClan::IsInTerritory(float x, float z) const {
    return m_FriendlyMap &&
           m_FriendlyMap->GetValueAtWorld(x, z, CAiInfluenceMapStrategicFriendly::LAYER_TERRITORY) > 0;
}
