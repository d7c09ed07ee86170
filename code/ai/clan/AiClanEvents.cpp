// The clan's reactions to the world's events: the influence maps follow the world, the blackboard hears
// that the clan is attacked or threatened, and the chiefs hear of new and lost units and buildings.

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "GdAspect.h"
#include "GdAspectClanMember.h"
#include "GdAspectCombat.h"
#include "GdBuilding.h"
#include "GdDamageList.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"

namespace {
// Blackboard flags the events raise.
enum EAiClanFlag : int32_t {
    AI_FLAG_ATTACKED = 0,
    AI_FLAG_INTRUDERS = 1,
    AI_FLAG_HIT = 2,
    AI_FLAG_WORKER_LOST_OUTSIDE = 6,
    AI_FLAG_FLYERS = 7,
    AI_FLAG_ABILITY = 8,
    AI_FLAG_ROLE = 9,
};
constexpr uint32_t kAiClanRoleBit = 0x2000;
constexpr int32_t kAiClanSpottedAbility = 101;
constexpr uint32_t kAiClanFlyingFlag = 0x1;
constexpr uint32_t kAiClanRtsUnitKind = 2;
// Scouts mark the cells around their way in this layer and bit of the hostile map.
constexpr uint32_t kAiClanScoutedLayer = 4;
constexpr uint16_t kAiClanScoutedBit = 0x2;
constexpr uint32_t kAiClanLostWorkersLayer = 3;
// The activity kind of a scout.
constexpr uint8_t kAiClanScoutActivity = 12;

// Relations are signed and negative ones are hostile, so the test looks at the sign bit. For
// example, -1 becomes 0xFF and gives true, while 0 and 1 have bit 0x80 clear and give false.
bool AiClanIsHostile(int8_t relation) {
    return (uint8_t(relation) & 0x80) != 0;
}

// This relies on the task values between TASK_HERO and TASK_PET forming one range: a new task
// placed between them would count as a warrior here and in IsMilitaryTask, which tests the same
// bounds.
bool AiClanIsWarrior(const CGdFigure& figure) {
    return figure.GetTask() >= CGdFigure::TASK_HERO && figure.GetTask() <= CGdFigure::TASK_PET;
}
}  // namespace

// Raising only ever sets the flag to 1, so several events before the flag is next read look like
// one. Without a blackboard the event is dropped.
void CAiClan::RaiseFlag(int32_t flag) {
    if (m_Blackboard) m_Blackboard->SetFlag(flag, 1);
}

// The answer comes from the friendly influence map at the entity's current position. Callers that
// also take an entity off the map must therefore ask first.
bool CAiClan::StandsInTerritory(const CGdEntityPositioned& entity) const {
    const CMatVector3& at = entity.GetWorldPosition();
    return IsInTerritory(at.x, at.z);
}

// A listed enemy must match in category, sub-category and id. Its entry then drops to value 2,
// from the 3 that AddEnemy gives it, and the search ends. Any other attacker raises the flag only
// if it is a figure or building with an owner.
void CAiClan::ReactToAttacker(const CGdEntityRef& attacker) {
    if (!HasChief()) return;
    if (m_Personality) {
        for (CAiPersonality::Enemy& enemy : m_Personality->Enemies()) {
            if (uint32_t(enemy.Category) == attacker.Category && uint32_t(enemy.SubCategory) == attacker.SubCategory &&
                uint32_t(enemy.ID) == attacker.ID) {
                enemy.Value = 2;
                RaiseFlag(AI_FLAG_ATTACKED);
                return;
            }
        }
    }
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // Validity is checked only after the enemy list, because list entries are compared by value
    // and need no living entity. From here on the entity itself is looked up.
    if (!admin.IsRefValid(attacker)) return;
    if (attacker.Category != CATEGORY_FIGURE && attacker.Category != CATEGORY_BUILDING) return;
    const CGdEntity* entity = admin.GetEntityByRef(attacker);
    if (entity && entity->GetOwnerID() != 0) RaiseFlag(AI_FLAG_ATTACKED);
}

// --- id administration ---

void CAiClan::OnEntityCreate(CGdEntity* entity) {
    if (!HasChief() || !entity) return;
    auto* figure = dynamic_cast<CGdFigure*>(entity);
    auto* building = figure ? nullptr : dynamic_cast<CGdBuilding*>(entity);
    if (!figure && !building) return;
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    const auto& positioned = static_cast<const CGdEntityPositioned&>(*entity);
    // The relation is asked from the newcomer's team towards the clan's. The figure part further
    // down asks the other way round, so the argument order matters if the two sides' relations
    // differ.
    if (AiClanIsHostile(teams.GetRelation(entity->GetTeam(), GetTeam())) && StandsInTerritory(positioned)) {
        RaiseFlag(AI_FLAG_INTRUDERS);
        ReactToAttacker(entity->GetRef());
    }
    if (building) {
        // The clan listens to foreign buildings and figures too, because moves and changes of
        // owner feed the hostile map. The cast picks the listener base to register; removal has to
        // use the same base.
        building->AddListener(static_cast<CGdBuildingListener*>(this), "CAiClan::OnEntityCreate Building");
        AddToClan(*building);
        InfluenceAddBuilding(*building);
        return;
    }
    figure->AddListener(static_cast<CGdFigureListener*>(this), "CAiClan::OnEntityCreate Figure");
    const CResUnitID& unit = figure->GetUnitID();
    // Roles are looked up only for non-worker units of the matching kind; -1 stands for no roles
    // known.
    const int32_t roles = unit.GetKind() == kAiClanRtsUnitKind && figure->GetTask() != CGdFigure::TASK_WORKER
                              ? CAiDataStore::Instance().GetUnitRoles(unit)
                              : -1;
    if (AiClanIsHostile(teams.GetRelation(GetTeam(), figure->GetTeam()))) {
        // The test for -1 has to come first: as an unsigned number it is 0xFFFFFFFF, which
        // contains 0x2000, so a figure without known roles would otherwise raise the flag.
        if (roles != -1 && (uint32_t(roles) & kAiClanRoleBit)) RaiseFlag(AI_FLAG_ROLE);
        if (figure->GetFigureFlags() & kAiClanFlyingFlag) RaiseFlag(AI_FLAG_FLYERS);
        if (figure->HasAbility(kAiClanSpottedAbility)) RaiseFlag(AI_FLAG_ABILITY);
    }
    // AddToClan returns at once for a figure of another owner, so both calls can be made for
    // friend and foe alike.
    AddToClan(*figure);
    InfluenceAddFigure(*figure);
}

// This acts only on the step from loading a save game to ready. Other transitions, such as the
// start of a new map, pass without effect.
void CAiClan::OnStateChange(uint32_t state, uint32_t previousState) {
    if (previousState != CGdIdAdministration::STATE_LOADING_SAVEGAME || state != CGdIdAdministration::STATE_READY)
        return;
    // Only influence is rebuilt here; the two false arguments leave membership and listeners as
    // they are. Spreading comes afterwards, so that it works on the complete set of entities.
    AddExisting(false, false, true);
    if (m_HostileMap) m_HostileMap->Spread(m_SpreadFactor, 2);
    if (m_FriendlyMap) m_FriendlyMap->Spread(m_SpreadFactor, 2);
    // The chiefs' records are all read now: the contractors rebuild what an older save game lacks.
    if (m_Construction) m_Construction->OnLoaded();
    if (m_Blackboard) m_Blackboard->UpdatePossibleUnits();
}

void CAiClan::OnTeamChange(CGdEntity* entity, uint32_t previousTeam) {
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
        // The old entry is removed under the previous team, since the figure is asked for its
        // present team when it is added again. Owner 0 is passed because the owner has not
        // changed, only the hostile side is in question.
        InfluenceRemoveFigure(*figure, 0, uint8_t(previousTeam));
        InfluenceAddFigure(*figure);
    } else if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
        InfluenceRemoveBuilding(*building, 0, uint8_t(previousTeam));
        InfluenceAddBuilding(*building);
    } else if (entity->GetCategory() == CATEGORY_PLAYER || entity->GetCategory() == CATEGORY_CLAN) {
        // A side changed its team: hostility is new for everyone, the maps start over.
        if (!m_FriendlyMap || !m_HostileMap) return;
        // A clan lacking either map has returned by now, so this never gives maps to a clan that
        // had none. Without m_Military the new maps stay empty.
        m_HostileMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_HOSTILE);
        m_FriendlyMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_FRIENDLY);
        if (!m_Military) return;
        CGdEntityIterator figures(CATEGORY_FIGURE);
        while (CGdEntity* each = figures.Next()) {
            if (const auto* asFigure = dynamic_cast<const CGdFigure*>(each)) InfluenceAddFigure(*asFigure);
        }
        CGdEntityIterator buildings(CATEGORY_BUILDING);
        while (CGdEntity* each = buildings.Next()) {
            if (const auto* asBuilding = dynamic_cast<const CGdBuilding*>(each))
                InfluenceAddBuilding(*asBuilding);
        }
    }
}

// --- figures and buildings ---

void CAiClan::OnWorldPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) {
    if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
        // A move is a removal at the old coordinates followed by an addition at the new ones. The
        // old position has to be passed in because the entity already reports its new one.
        InfluenceMoveFrom(*building, previous.x, previous.z);
        InfluenceAddBuilding(*building);
        return;
    }
    auto* figure = dynamic_cast<CGdFigure*>(entity);
    if (!figure) return;
    // This is tested on every move, so a hostile figure walking about inside the territory keeps
    // raising the flag, not only when it crosses the border. Shadow creatures are ignored.
    if (m_Construction && m_Military && figure->IsHostileTo(*this) &&
        !(figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE) && StandsInTerritory(*figure))
        RaiseFlag(AI_FLAG_INTRUDERS);
    InfluenceMoveFrom(*figure, previous.x, previous.z);
    InfluenceAddFigure(*figure);
    const auto* member = static_cast<const CGdAspectClanMember*>(figure->GetAspect(CGdAspect::TYPE_CLAN_MEMBER));
    if (!member || member->GetActivity() != kAiClanScoutActivity || !m_HostileMap) return;
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    uint32_t cellX = 0;
    uint32_t cellZ = 0;
    grid.WorldToCell(figure->GetWorldPosition().x, figure->GetWorldPosition().z, cellX, cellZ);
    // The steps -1 and 1 on both axes reach the four diagonal neighbours, not the scout's own
    // cell. The sums are signed 64-bit because an unsigned 0 - 1 would wrap round: from cell (0,
    // 5) the two cells at x = -1 are skipped, and (1, 4) and (1, 6) are marked.
    for (const int32_t dx : {-1, 1}) {
        for (const int32_t dz : {-1, 1}) {
            const int64_t x = int64_t(cellX) + dx;
            const int64_t z = int64_t(cellZ) + dz;
            if (x < 0 || z < 0 || x >= int64_t(grid.GetWidth()) || z >= int64_t(grid.GetHeight())) continue;
            m_HostileMap->SetBits(uint32_t(x), uint32_t(z), kAiClanScoutedLayer, kAiClanScoutedBit);
        }
    }
}

void CAiClan::OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) {
    const uint32_t owner = figure->GetOwnerID();
    // Without this return a hostile figure whose owner stayed the same would be added to its map
    // again with no removal before it.
    if (owner == previousOwner) return;
    if (IsClan(previousOwner) && m_FriendlyMap) m_FriendlyMap->RemoveEntity(*figure);
    InfluenceAddFigure(*figure);
    if (!IsClan(previousOwner) && IsClan(owner)) AddToClan(*figure);
}

// Death and destruction both end here. Because the clan stops listening to the figure, one that
// died does not run through this again when it is destroyed later.
void CAiClan::OnFigureRemoved(CGdFigure& figure) {
    if (IsClan(figure.GetOwnerID())) {
        // Read before InfluenceRemoveFigure below, which changes the friendly map that this answer
        // comes from.
        const bool inside = StandsInTerritory(figure);
        if (AiClanIsWarrior(figure) && inside) RaiseFlag(AI_FLAG_INTRUDERS);
        if (figure.GetTask() == CGdFigure::TASK_WORKER) {
            // The friendly map remembers where workers were lost.
            if (m_FriendlyMap) {
                const CMatVector3& at = figure.GetWorldPosition();
                m_FriendlyMap->AddSaturating(CAiInfluenceMapGrid::Instance().CellIndexAtWorld(at.x, at.z),
                                             kAiClanLostWorkersLayer, 1);
            }
            // A worker lost at home raises the same flag as a hit at home; only a loss outside has
            // a flag of its own.
            RaiseFlag(inside ? AI_FLAG_HIT : AI_FLAG_WORKER_LOST_OUTSIDE);
        }
    }
    figure.RemoveListener(static_cast<CGdFigureListener*>(this));
    ReleaseFigure(figure, figure.GetOwnerID());
    InfluenceRemoveFigure(figure, figure.GetOwnerID(), figure.GetTeam());
}

void CAiClan::OnFigureDestroyed(CGdFigure* figure) {
    OnFigureRemoved(*figure);
}

void CAiClan::OnDied(CGdFigure* figure, uint32_t /*value*/) {
    OnFigureRemoved(*figure);
}

void CAiClan::OnHit(CGdFigure* figure, uint32_t attackerId, uint32_t /*flag*/, CGdDamageList& /*damage*/,
                    uint32_t /*extra*/) {
    if (!IsClan(figure->GetOwnerID()) || !m_Construction || !m_Military) return;
    if (StandsInTerritory(*figure)) RaiseFlag(AI_FLAG_HIT);
    ReactToAttackerId(attackerId);
}

// The attacker may be gone by the time the hit is reported, so an id that names no entity ends
// here quietly.
void CAiClan::ReactToAttackerId(uint32_t attackerId) {
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    if (!admin.Exists(attackerId)) return;
    if (const CGdEntity* attacker = admin.GetEntity(attackerId)) ReactToAttacker(attacker->GetRef());
}

void CAiClan::OnOwnerChanged(CGdBuilding* building, uint32_t previousOwner) {
    // The previous owner is passed because the building already reports the new one.
    // ReleaseBuilding ignores a foreign previous owner and AddToClan a foreign new one, so no
    // further test is needed around them.
    ReleaseBuilding(*building, previousOwner);
    if (IsClan(previousOwner) && m_FriendlyMap) m_FriendlyMap->RemoveEntity(*building);
    AddToClan(*building);
    InfluenceAddBuilding(*building);
}

void CAiClan::OnBuildingDestroyed(CGdBuilding* building) {
    if (IsClan(building->GetOwnerID()) && StandsInTerritory(*building)) RaiseFlag(AI_FLAG_INTRUDERS);
    building->RemoveListener(static_cast<CGdBuildingListener*>(this));
    ReleaseBuilding(*building, building->GetOwnerID());
    InfluenceRemoveBuilding(*building, building->GetOwnerID(), building->GetTeam());
}

void CAiClan::OnHit(CGdBuilding* building, uint32_t attackerId, uint32_t /*flag*/, CGdDamageList& damage,
                    uint32_t /*extra*/) {
    if (!IsClan(building->GetOwnerID()) || !m_Construction) return;
    // m_Construction hears only of hits that cost something, wherever the building stands. The
    // flags below ignore the amount: a hit with a damage sum of 0 inside the territory still
    // raises AI_FLAG_HIT.
    if (SumFloatPairValues(damage) > 0.0) m_Construction->OnBuildingDamaged(building);
    if (!m_Military || !StandsInTerritory(*building)) return;
    RaiseFlag(AI_FLAG_HIT);
    ReactToAttackerId(attackerId);
}

void CAiClan::OnConstructionComplete(CGdBuilding* building) {
    if (!IsClan(building->GetOwnerID())) return;
    if (m_Blackboard) m_Blackboard->UpdatePossibleUnits();
    if (m_Construction) m_Construction->OnConstructionFinished(building);
    if (!HasChief()) return;
    // AddToClan gives no combat link to an unfinished building, so it is made up for here. The
    // listener test avoids a second link if the building already has one.
    CGdAspectCombat* combat = building->GetAspectCombat();
    if (combat && !combat->HasStateChangeListener(this))
        combat->AddStateChangeListener(this, "CAiClan::OnBuildingDone CombatStateChange Building");
}

// --- combat aspects ---

bool CAiClan::IsMilitaryPassive() const {
    return Parameter(CAiDataStore::MilitaryPassive) != 0;
}

// The best combat is read only once a best target is known to be set. In the fight state a chosen
// attack is required as well.
void CAiClan::OnCombatStateAlert(CGdAspectCombat* combat) {
    if (IsMilitaryPassive() || !combat->GetBestTargetSet() || !m_Construction || !m_Military) return;
    ReactToAttacker(combat->GetBestCombat().Target.Ref);
}

void CAiClan::OnCombatStateFight(CGdAspectCombat* combat) {
    if (IsMilitaryPassive() || !combat->GetBestTargetSet() || !combat->GetBestAttackSet() || !m_Construction ||
        !m_Military)
        return;
    ReactToAttacker(combat->GetBestCombat().Target.Ref);
}

// No attacker is named here, so the flag is raised directly, without the enemy list or the owner
// test of ReactToAttacker.
void CAiClan::OnHostilesSighted(CGdAspectCombat* /*combat*/) {
    if (HasChief() && !IsMilitaryPassive()) RaiseFlag(AI_FLAG_ATTACKED);
}

void CAiClan::OnCombatAspectDestroyed(CGdAspectCombat* combat) {
    combat->RemoveStateChangeListener(this);
}
