/*
 * Holds the life of a building: it is put together from its database record, finished, damaged,
 * handed to other owners, and written to or read from maps and save games. A new building and one
 * from a map create their aspects here and pass through ApplyUpgrades and CompleteConstruction,
 * while a save game restores stored fields instead. Nearly everything rests on GetRecord, which
 * depends on the RTS flag, the type and m_StandIn, so these must be set before it is asked.
 * Changes are announced through m_BuildingListeners. The built flag and the owner together decide
 * whether the building counts towards its player's warrior limit.
 */
#include "GdBuilding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdAspectAttackable.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectRallyPoint.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdAspectUnitUpgrade.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectAttributes.h"
#include "GdAspectCollision.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectSpellMemory.h"
#include "GdAbilityBase.h"
#include "GdBuildingFootprint.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoMesh.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResModelList.h"

namespace {
// Several finished buildings of one of these types raise an owner's warrior limit only once, see
// ChangesLimit. New RTS buildings of these types also get the initial worker spawn.
constexpr uint16_t kOncePerOwnerTypes[] = {131, 147, 163, 168, 177, 184, 191, 205};
// RTS and NPC buildings take their types from separate tables, so the same number may mean
// different buildings and each side needs its own list.
constexpr uint16_t kRTSCombatTypes[] = {120, 138, 154, 167, 176, 198};
constexpr uint16_t kNPCCombatTypes[] = {83, 84, 88, 96, 99, 100, 101, 102, 106, 107, 108};
constexpr float kUnderConstructionHealth = 0.1f;
// Relative, not absolute: NeedsRepair scales it by the size of the two health values.
constexpr float kZeroTolerance = 1.1920929e-7f;
constexpr uint32_t kInvulnerableAbility = 95;
constexpr uint32_t kBuildingNeverBelowTenPercent = 94;

template <size_t N>
bool ContainsBuildingType(const uint16_t (&types)[N], uint16_t type) {
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

CMatMatrix43 TransformOf(const CGdEntityPositioned& entity) {
    CMatMatrix43 transform;
    return entity.GetTransform(transform);
}

float BuildingTerrainHeight(float x, float z) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world ? world->GetHeight(x, z) : 0.0f;
}
}  // namespace

CGdBuilding::CGdBuilding(const CMatVector3& position, float heading, uint16_t type, bool npc, uint16_t level,
                         uint32_t owner, bool built, uint8_t team)
    : CGdEntityPositioned(CATEGORY_BUILDING, 0, position, heading) {
    // The owner is known from the start, so the level and strength below come from the owning player.
    m_Owner = owner;
    m_Type = type;
    m_Team = team;
    m_Flags = FLAG_DECAL_DISABLED;
    // Must precede the first GetRecord, which picks the RTS or the NPC table by this flag.
    if (!npc) m_Flags |= FLAG_RTS;
    CreateLists();
    const CResBuildingBase& record = GetRecord();
    m_Race = record.GetEntityByte();
    FillLists();
    if (IsRTS()) {
        if (IsTypeInList()) new CGdAspectInitialWorkerSpawn(*this, CGdAspectInitialWorkerSpawn::kDefaultAmount);
        CreateRallyPoint();
    }
    for (uint32_t ability : record.GetAbilities().GetIds()) CGdAbilityFactory::GetInstance().Create(this, ability);
    // The zeros are placeholders; ApplyUpgrades below sets the real base values from record, level
    // and factor.
    CreateBaseAspects(0.0f, 0.0f);
    m_Level = level;
    ApplyUpgrades();
    // The owner is already in m_Owner, so this call serves to announce it. The building is not
    // built yet, so no limit bonus moves, and the upgrade aspects do not exist yet either.
    SetOwner(owner);
    if (IsRTS()) CreateUpgradeAspects();
    if (built) {
        CompleteConstruction({});
    } else if (auto* health = static_cast<CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_HEALTH))) {
        health->SetBaseValue(kUnderConstructionHealth);
        // Modifying by the difference lands the current health exactly on 0.1, above zero, so
        // IsAlive holds for a fresh building site.
        health->ModifyCurrent(kUnderConstructionHealth - health->GetCurrent());
    }
    if (!built) new CGdAspectBuildingBuild(*this, CResMain::GetInstance().BuildingGetRTS(m_Type).GetBuildTotal());
    if (CGdPlayerBase* player = GetOwnerPlayer()) player->AddBuilding(GetID(), m_Type);
    CreateCollision();
    CheckLocators();
}

// The lists must exist before either reader runs, since one fills them from the record and the
// other loads into them.
CGdBuilding::CGdBuilding(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(CATEGORY_BUILDING, 0, in, mode, links) {
    CreateLists();
    if (mode == 1) {
        ReadMapRecord(in);
    } else {
        ReadSaveGameRecord(in, links);
    }
}

CGdBuilding::~CGdBuilding() {
    // Listeners hear of the end first, while aspects, owner and position lists are still in place
    // for them to use.
    m_BuildingListeners.Notify([this](CGdBuildingListener& listener) { listener.OnBuildingDestroyed(this); });
    if (m_CollisionShape) IGdPathManager::Get().UpdateEntityBlocking(*this, m_CollisionShape);
    // Production reads the building while it winds down, so it goes before the rest of the building.
    RemoveAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS);
    if (CGdIdAdministration::HasInstance()) {
        if (CGdPlayerBase* player = GetOwnerPlayer()) {
            // The player may have dropped the building already, for example during an earlier
            // destruction step, so membership is tested before removal.
            if (player->HasBuilding(GetID(), m_Type)) player->RemoveBuilding(GetID(), m_Type);
        }
    }
    m_PositionList.reset();
    m_RangedList.reset();
}

CGdBuilding* CreateBuilding(const CMatVector3& position, float heading, uint16_t type, bool npc, uint16_t level,
                            uint32_t owner, bool built, uint8_t team) {
    auto* building = new CGdBuilding(position, heading, type, npc, level, owner, built, team);
    CGdIdAdministration::GetInstance().AddEntity(building);
    return building;
}

void CGdBuilding::CreateLists() {
    const CMatMatrix43 transform = TransformOf(*this);
    m_PositionList = std::make_unique<CGdEntityPositionList>(transform);
    m_PositionList->SetBuilding(this);
    m_RangedList = std::make_unique<CGdEntityPositionListRanged>(transform);
}

// Clearing first makes this repeatable: each editor move calls it again and must not add the
// locators a second time.
void CGdBuilding::FillLists() {
    const CMatMatrix43 transform = TransformOf(*this);
    m_PositionList->SetBaseTransform(transform);
    m_RangedList->SetBaseTransform(transform);
    m_PositionList->Clear();
    m_RangedList->Clear();
    // The database's stand-in for a type it lacks has no locators to ask for (a report for each).
    if (m_StandIn) return;
    const CResBuildingBase& record = GetRecord();
    m_PositionList->AddLocators(record.GetWorkPositions());
    m_RangedList->AddLocators(record.GetAttackPositionsRanged());
}

// The pointers are not kept because an aspect attaches itself to the entity it is given; GetAspect
// finds it from then on.
void CGdBuilding::CreateBaseAspects(float health, float armor) {
    new CGdAspectHealth(*this, health, 0.0f, 0.0f);
    new CGdAspectArmorClass(*this, armor, 0.0f, 0.0f);
    new CGdAspectAttackable(*this);
    new CGdAspectHate(*this);
}

bool CGdBuilding::LacksRecord() const {
    const CResMain& db = CResMain::GetInstance();
    return IsRTS() ? !db.GetBuildingsRTS().count(m_Type) : !db.GetBuildingsNPC().count(m_Type);
}

const CResBuildingBase& CGdBuilding::GetRecord() const {
    if (IsRTS()) return GetRecordRTS();
    static const CResBuildingNPC standIn{};
    // With m_StandIn set the database is not asked at all, so a missing type causes no further
    // reports.
    return m_StandIn ? standIn : CResMain::GetInstance().BuildingGetNPC(m_Type);
}

const CResBuildingRTS& CGdBuilding::GetRecordRTS() const {
    static const CResBuildingRTS standIn{};
    return m_StandIn ? standIn : CResMain::GetInstance().BuildingGetRTS(m_Type);
}

const CResModelList& CGdBuilding::GetModelList() const {
    return GetRecord().GetModelList();
}

CGdPlayerBase* CGdBuilding::GetOwnerPlayer() const {
    return CGdPlayerBase::FindPlayer(m_Owner);
}


int CGdBuilding::Trigger(uint32_t key) {
    if (key == kDeleteKey) {
        // The object is gone after this, so the method returns at once and must not touch a
        // member.
        delete this;
        return 1;
    }
    if (key == kRepairKey) {
        AutoRepair();
        // Each repair key books the next one, so the single trigger set in CompleteConstruction
        // keeps the cycle going for the life of the building, even when AutoRepair had nothing to
        // do.
        CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRepairDelay, kRepairKey);
    }
    return 1;
}

void CGdBuilding::AutoRepair() {
    const CGdPlayerBase* player = GetOwnerPlayer();
    if (!player || player->GetType() == CGdPlayerBase::kComputerPlayerType) return;
    // The percentage is rounded, so a building at 99.6 percent reads as 100 and calls no workers.
    if (!HasAspect(CGdAspect::TYPE_HEALTH) || GetHealthPercent() >= 100) return;
    for (int i = 0; i < kRepairWorkers; ++i) {
        // The chain takes the worker off the idle ones, so the second search finds another.
        CGdFigure* worker =
            IGdJobs::Get().FindNearestWorker(GetWorldPosition(), m_Owner, {}, true, kRepairWorkerRadius);
        if (worker) worker->GetJobManager().AddBuildHouseChain(*this);
    }
}

float CGdBuilding::GetSpellPower(uint32_t spellType) const {
    return CGdAspectSpellMemory::GetSpellPower(*this, m_Level, spellType);
}

void CGdBuilding::SetPosition(const CMatVector3& position) {
    // Taken before the move because the path manager needs the old transform to lift the blocking
    // from the old place.
    const CMatMatrix43 previous = TransformOf(*this);
    CGdEntityPositioned::SetPosition(
        CMatVector3(position.x, BuildingTerrainHeight(position.x, position.z), position.z));
    if (m_CollisionShape) {
        IGdPathManager::Get().MoveEntityBlocking(*this, *m_CollisionShape, previous, BlocksWithoutSplit());
    }
    // In a running game the locators stay where the building was placed; the editor moves them along.
    if (m_PositionList && CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_EDITOR) {
        FillLists();
    }
}

bool CGdBuilding::BlocksWithoutSplit() const {
    return IsRTS() && GetModelList().GetPlacementShape() != nullptr;
}

// Without a shape the building neither blocks paths nor collides; with a shape but no tree it
// blocks paths only. The bounding box is set before the aspect is made, since the box's top is
// handed to it.
void CGdBuilding::CreateCollision() {
    const CResModelList& models = GetModelList();
    m_CollisionShape = models.GetCollisionShape();
    if (!m_CollisionShape) return;
    IGdPathManager::Get().SetEntityBlocking(*this, *m_CollisionShape, BlocksWithoutSplit());
    if (const CGeoOBBTree* tree = models.GetCollisionTree()) {
        SetBoundingBox(m_CollisionShape->GetBoundingBox());
        new CGdAspectCollisionMesh(*this, GetBoundingBoxMaxY(), m_CollisionShape, tree);
    }
}

void CGdBuilding::NotifyHit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage, uint32_t extra) {
    m_BuildingListeners.Notify(
        [&](CGdBuildingListener& l) { l.OnHit(this, attackerId, flag, damage, extra); });
}

void CGdBuilding::NotifyDestruction() {
    // A copy: an ability may take itself off the building while it hears of the crush.
    const std::vector<CGdAbilityBase*> abilities = GetAbilities();
    for (CGdAbilityBase* ability : abilities) ability->OnBuildingCrush();
    // Listeners are told ahead of the removal by kDestructionDelay; a running unit upgrade, for
    // one, cancels itself and refunds here.
    m_BuildingListeners.Notify([this](CGdBuildingListener& l) { l.OnDestruction(this, kDestructionDelay); });
}

void CGdBuilding::NotifyBuildEvent() {
    m_BuildingListeners.Notify([this](CGdBuildingListener& l) { l.OnBuildEvent(this); });
}

void CGdBuilding::NotifyDelivery(uint32_t a, uint32_t b, uint32_t c) {
    m_BuildingListeners.Notify([=, this](CGdBuildingListener& l) { l.OnDelivery(this, a, b, c); });
}

// The new team is stored before the call, so receivers read it from the building and get the old
// one as the argument.
void CGdBuilding::SetTeam(uint8_t team) {
    const uint8_t previous = m_Team;
    m_Team = team;
    CGdIdAdministration::GetInstance().NotifyTeamChange(this, previous);
}

// Applies one hit and returns the health left. Hate is dealt out before the health changes, the
// ten percent floor is applied before the death test, and listeners are told last. A building
// without a health aspect returns 0 but still reports the hit.
float CGdBuilding::Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage) {
    auto* health = static_cast<CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_HEALTH));
    // The early return skips damage, hate and the listeners' OnHit alike.
    if (HasAbility(kInvulnerableAbility)) return health ? health->GetCurrent() : 0.0f;
    CGdEntityPositioned::Hit(attackerId, flag, damage);
    float result = 0.0f;
    if (health) {
        for (auto& part : damage) {
            // These kinds do no harm to buildings. The list belongs to the caller and is changed
            // in place, so the listeners see the zeros as well.
            if (part.kind == 2 || part.kind == 7) part.amount = 0.0f;
        }
        const double total = SumFloatPairValues(damage);
        const double maximum = health->GetMaximum();
        // Hate is the damage as a multiple of maximum health, but at least 1: 50 damage against
        // 200 health gives 0.25 and becomes 1, while 600 gives 3.
        const float amount = float(std::max(maximum == 0.0 ? 0.0 : total / maximum, 1.0));
        auto* attacker = dynamic_cast<CGdEntityPositioned*>(CGdIdAdministration::GetInstance().GetEntity(attackerId));
        if (attacker) {
            if (auto* hate = static_cast<CGdAspectHate*>(GetAspect(CGdAspect::TYPE_HATE))) {
                hate->AddHate(attacker->GetRef(), amount);
            }
            // The attacker gets hate for the building too, so both sides remember the fight.
            if (auto* hate = static_cast<CGdAspectHate*>(attacker->GetAspect(CGdAspect::TYPE_HATE))) {
                hate->AddHateForTarget(GetRef(), amount);
            }
        }
        health->ModifyCurrent(float(-total));
        if (HasAbility(kBuildingNeverBelowTenPercent)) {
            const double max = health->GetMaximum();
            // Rounded to whole percent: with a maximum of 500, health 47 gives 9.4, rounds to 9
            // and is lifted to 10 percent, while 48 gives 9.6, rounds to 10 and stays. The
            // building thus survives the IsAlive test below and drops off the hate lists.
            if (max == 0.0 || int32_t(double(health->GetCurrent()) * 100.0 / max + 0.5) < 10) {
                health->SetCurrentPercent(10);
                CGdAspectHate::RemoveEntityFromHateLists(GetRef());
            }
        }
        result = health->GetCurrent();
        if (!IsAlive()) {
            if (attacker) attacker->OnKilled(this);
            // NotifyHit below still uses this object, so the destruction must not delete it right
            // away.
            CGdBuildingFootprint::DestroyBuilding(*this, false);
        }
    }
    NotifyHit(attackerId, flag, damage, 0);
    return result;
}

bool CGdBuilding::IsAlive() const {
    const auto* health = static_cast<const CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_HEALTH));
    // A building without a health aspect counts as dead.
    return health && health->GetCurrent() > 0.0f;
}

CGdTarget& CGdBuilding::FillTarget(CGdTarget& target) const {
    target.Ref = CGdEntityRef(CATEGORY_BUILDING, 0, GetID());
    target.X = GetWorldPosition().x;
    // Targets are flat map points, so the target's Y takes the world's z and the height is left
    // out.
    target.Y = GetWorldPosition().z;
    return target;
}

void CGdBuilding::SetFlag(uint8_t bits) {
    // Listeners hear only of a real change, and only when the decal bit is passed alone; combined
    // with other bits it changes silently.
    const bool notify = bits == FLAG_DECAL_DISABLED && !(m_Flags & FLAG_DECAL_DISABLED);
    m_Flags |= bits;
    if (notify) m_BuildingListeners.Notify([this](CGdBuildingListener& l) { l.OnDecalChanged(this); });
}

void CGdBuilding::ClearFlag(uint8_t bits) {
    const bool notify = bits == FLAG_DECAL_DISABLED && (m_Flags & FLAG_DECAL_DISABLED);
    m_Flags &= uint8_t(~bits);
    if (notify) m_BuildingListeners.Notify([this](CGdBuildingListener& l) { l.OnDecalChanged(this); });
}

bool CGdBuilding::IsTypeInList() const {
    return ContainsBuildingType(kOncePerOwnerTypes, m_Type);
}

bool CGdBuilding::IsCombatType() const {
    return IsRTS() ? ContainsBuildingType(kRTSCombatTypes, m_Type)
                   : ContainsBuildingType(kNPCCombatTypes, m_Type);
}

// Returns the good a building of this type stands for, by its number 1, 4 or 5, and 0 for any
// other type. Only the type number is compared, not whether the building is RTS.
uint32_t CGdBuilding::GetResourceKind() const {
    static constexpr uint16_t kGood1[] = {115, 133, 149, 166, 193, 206};
    static constexpr uint16_t kGood4[] = {116, 134, 150, 194};
    static constexpr uint16_t kGood5[] = {118, 136, 152, 195, 208};
    if (ContainsBuildingType(kGood1, m_Type)) return 1;
    if (ContainsBuildingType(kGood4, m_Type)) return 4;
    if (ContainsBuildingType(kGood5, m_Type)) return 5;
    return 0;
}

bool CGdBuilding::CheckLocators() {
    const bool locators = m_PositionList->RepairPositions(IsRTS());
    if (!HasAspect(CGdAspect::TYPE_RALLY_POINT)) return locators;
    // Kept in its own variable so the rally point is checked, and moved if need be, even when the
    // locators already failed.
    const bool rally = CGdAspectUnitProductionBase::CheckRallyPoint(*this);
    return locators && rally;
}

void CGdBuilding::CreateRallyPoint() {
    // The same test decides on the production aspect in CompleteConstruction, so a producer has
    // its rally point before it can train units.
    if (!GetRecordRTS().GetProducibleUnits().GetIds().empty()) {
        new CGdAspectRallyPoint(*this);
    }
}

void CGdBuilding::CreateUpgradeAspects() {
    const CResBuildingRTS& record = GetRecordRTS();
    if (!record.GetUpgrades().empty()) new CGdAspectBuildingUpgrade(*this, m_Owner);
    if (!record.GetUnitUpgrades().empty()) new CGdAspectUnitUpgrade(*this, m_Owner);
}

// Lists each upgrade the aspect holds, whatever its status. The copy lets SetOwner change the
// players' lists while it walks the ids.
std::vector<uint32_t> CGdBuilding::GetUpgradeIds() const {
    std::vector<uint32_t> ids;
    if (const auto* upgrades = static_cast<const CGdAspectBuildingUpgrade*>(GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE))) {
        for (const auto& [id, status] : upgrades->GetUpgrades()) ids.push_back(id);
    }
    return ids;
}

bool CGdBuilding::NeedsRepair() const {
    const auto* health = static_cast<const CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_HEALTH));
    if (!health) return false;
    const float c = health->GetCurrent();
    const float m = health->GetMaximum();
    // Compares the difference with the mean of both values, so float noise is no damage. Health 99
    // of 100 gives 2 against about 0.00002 and needs repair; equal values, even both zero, do not.
    return 2.0f * std::fabs(c - m) > std::fabs(c + m) * kZeroTolerance;
}

uint8_t CGdBuilding::GetHealthPercent() const {
    const auto* health = static_cast<const CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_HEALTH));
    if (!health || health->GetMaximum() == 0.0f) return 0;
    // Rounds to the nearest percent, so 1 of 300 gives 0 although the building lives; use IsAlive
    // to tell whether it stands.
    return uint8_t(std::floor(double(health->GetCurrent()) * 100.0 / double(health->GetMaximum()) + 0.5));
}

void CGdBuilding::SetOwner(uint32_t owner) {
    const uint32_t previous = m_Owner;
    // Must run while m_Owner is still the old one, because RemoveLimitBonus looks its player up
    // through it. The bonus for the new owner follows after the switch for the same reason.
    if (IsBuilt() && previous != 0) RemoveLimitBonus();
    m_Owner = owner;
    m_BuildingListeners.Notify([this, previous](CGdBuildingListener& l) { l.OnOwnerChanged(this, previous); });
    CGdIdAdministration::GetInstance().NotifyBuildingOwnerChange(this);
    if (IsBuilt() && owner != 0) AddLimitBonus();
    if (auto* upgrades = static_cast<CGdAspectBuildingUpgrade*>(GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE))) {
        upgrades->SetPlayer(owner);
        CGdPlayerBase* oldPlayer = CGdPlayerBase::FindPlayer(previous);
        CGdPlayerBase* newPlayer = CGdPlayerBase::FindPlayer(owner);
        // As the game does it: the new owner's list keeps an upgrade only while another of its buildings
        // provides it, while the warrior-limit bonus moves with SetPlayer.
        for (uint32_t id : GetUpgradeIds()) {
            if (oldPlayer) oldPlayer->RemoveBuildingUpgrade(id, GetID());
            if (newPlayer) {
                newPlayer->AddBuildingUpgrade(id);
                newPlayer->RemoveBuildingUpgrade(id, GetID());
            }
        }
    }
    if (auto* units = static_cast<CGdAspectUnitUpgrade*>(GetAspect(CGdAspect::TYPE_UNIT_UPGRADE))) units->SetPlayer(owner);
}

// Sets the base values afresh from the record, so it can run repeatedly without piling up bonuses.
// Health is level times record plus bonuses times factor: level 3 with 500 and a bonus of 100 at
// factor 1 gives 1800. Armor leaves the factor out.
void CGdBuilding::ApplyUpgrades() {
    double factor = 1.0;
    uint16_t level = m_Level;
    const CResBuildingBase& record = GetRecord();
    double health = record.GetHealth();
    double armor = record.GetArmor();
    if (IsRTS()) {
        if (const auto* upgrades =
                static_cast<const CGdAspectBuildingUpgrade*>(GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE))) {
            const CResMain& db = CResMain::GetInstance();
            for (const auto& [id, status] : upgrades->GetUpgrades()) {
                // Upgrades still in progress are held in the same list but give nothing yet.
                if (status != CGdAspectBuildingUpgrade::STATUS_FINISHED) continue;
                health += db.BuildingUpgradeGet(id).GetHealthBonus();
                armor += db.BuildingUpgradeGet(id).GetArmorBonus();
            }
        }
        if (const CGdPlayerBase* player = GetOwnerPlayer()) {
            // An RTS building follows its player's unit level, which replaces the stored one; NPC
            // buildings and those without a player keep their own.
            level = player->GetUnitLevel();
            // An inactive computer clan's buildings are strengthened by the difficulty flag.
            if (player->GetType() == CGdPlayerBase::kComputerPlayerType && CGdRandomGenerator::HasInstance()) {
                const CGdRandomGenerator& logic = CGdRandomGenerator::GetInstance();
                if (logic.GetGameMode() == 2 && IGdAiRules::Get().IsClanInactive(m_Owner) && logic.GetFlag() > 1) {
                    // A flag of 2 gives combat buildings 3 and others 2; a flag of 3 gives 6 and
                    // 3. A flag of 1 or less never gets here, so the factor cannot drop to 0.
                    factor = IsCombatType() ? 3.0 * logic.GetFlag() - 3.0 : double(logic.GetFlag());
                }
            }
        }
    }
    // Level 0 would multiply health and armor down to nothing.
    if (level == 0) level = 1;
    m_Level = level;
    if (auto* aspect = static_cast<CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_HEALTH))) {
        aspect->SetBaseValue(float(double(level) * health * factor));
    }
    if (auto* aspect = static_cast<CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_ARMOR_CLASS))) {
        aspect->SetBaseValue(float(double(level) * armor));
    }
}

void CGdBuilding::CompleteConstruction(const std::vector<uint32_t>& upgradeIds) {
    // Set first, since AddLimitBonus grants nothing to a building that is not built.
    m_Flags |= FLAG_BUILT;
    if (m_Owner != 0) AddLimitBonus();
    if (IsRTS() && !HasAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS) &&
        !GetRecordRTS().GetProducibleUnits().GetIds().empty()) {
        new CGdAspectUnitProductionRTS(*this);
    }
    const CGdAspectSpellMemory* memory = CreateSpellMemory(GetRecord());
    if (IsRTS() && CGdTriggerManager::HasInstance()) {
        CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRepairDelay, kRepairKey);
    }
    // Combat is added only when there are spells to cast.
    if (memory && !memory->GetSpells().empty()) new CGdAspectCombat(*this);
    // The construction aspect goes before the listeners are told, so they meet a building that is
    // fully finished.
    RemoveAspect(CGdAspect::TYPE_BUILDING_BUILD);
    m_BuildingListeners.Notify([this](CGdBuildingListener& l) { l.OnConstructionComplete(this); });
    if (CGdPlayerBase* player = GetOwnerPlayer()) player->RefreshGoodBonus(m_Type);
    if (upgradeIds.empty()) return;
    if (auto* upgrades = static_cast<CGdAspectBuildingUpgrade*>(GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE))) {
        // Only a map load passes ids here, and it has created the upgrade aspect beforehand;
        // without that aspect the ids are ignored.
        for (uint32_t id : upgradeIds) upgrades->AddFinishedUpgrade(id, *this);
    }
}

// Foretells, in order of creation, which aspects CompleteConstruction would add. A change to the
// conditions there must be repeated here.
std::vector<int32_t> CGdBuilding::GetCompletionAspectTypes() const {
    std::vector<int32_t> types;
    if (IsRTS() && !HasAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS) &&
        !GetRecordRTS().GetProducibleUnits().GetIds().empty()) {
        types.push_back(CGdAspect::TYPE_UNIT_PRODUCTION_RTS);
    }
    if (!GetRecord().GetSpellManager().IsEmpty()) {
        types.push_back(CGdAspect::TYPE_SPELL_MEMORY);
        types.push_back(CGdAspect::TYPE_COMBAT);
    }
    return types;
}

// Gives the aspect types in the order a map load creates them. Loading always completes a
// building, so for one still under construction the build aspect is dropped and those of the
// completion are added.
std::vector<int32_t> CGdBuilding::GetMapOwnAspectTypes() const {
    std::vector<int32_t> types = CGdEntityPositioned::GetMapOwnAspectTypes();
    // A load makes the upgrade aspects right after the rally point, before the health and the others that a
    // new building makes first.
    std::vector<int32_t> upgrades;
    for (int32_t type : {CGdAspect::TYPE_BUILDING_UPGRADE, CGdAspect::TYPE_UNIT_UPGRADE}) {
        if (std::erase(types, type) != 0) upgrades.push_back(type);
    }
    const auto rally = std::find(types.begin(), types.end(), int32_t(CGdAspect::TYPE_RALLY_POINT));
    // Without a rally point the upgrade aspects go to the very front.
    types.insert(rally == types.end() ? types.begin() : rally + 1, upgrades.begin(), upgrades.end());
    if (IsBuilt()) return types;
    std::erase(types, int32_t(CGdAspect::TYPE_BUILDING_BUILD));
    const std::vector<int32_t> completion = GetCompletionAspectTypes();
    // The collision aspect is made last, after the completion.
    types.insert(std::find(types.begin(), types.end(), int32_t(CGdAspect::TYPE_COLLISION)), completion.begin(),
                 completion.end());
    return types;
}

const CGdAspectSpellMemory* CGdBuilding::CreateSpellMemory(const CResBuildingBase& record) {
    const CResSpellManager& spells = record.GetSpellManager();
    if (spells.IsEmpty()) return nullptr;
    std::vector<CGdAspectSpellMemory::SListedSpell> list;
    // The entry keeps a float's bits in an integer word, so the bits are reinterpreted; a plain
    // conversion would give a different number.
    for (const auto& entry : spells.GetEntries()) list.push_back({entry.spell, std::bit_cast<float>(entry.word2)});
    return new CGdAspectSpellMemory(*this, list);
}

// Tells whether this building's bonus makes a difference to the player. For the once per owner
// types it does only when no other living, finished one exists: of two such buildings, losing the
// first changes nothing and losing the second takes the bonus away.
bool CGdBuilding::ChangesLimit(const CGdPlayerBase& player) const {
    if (!IsRTS() || !IsBuilt()) return false;
    if (!IsTypeInList()) return true;
    std::set<uint32_t> same;
    player.GetBuildingsOfType(same, m_Type);
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (uint32_t id : same) {
        // The building may itself be in the player's list and must not count as its own double.
        if (id == GetID()) continue;
        const auto* other = dynamic_cast<const CGdBuilding*>(administration.GetEntity(id));
        if (other && other->IsAlive() && other->IsBuilt()) return false;
    }
    return true;
}

void CGdBuilding::AddLimitBonus() {
    CGdPlayerBase* player = GetOwnerPlayer();
    if (!player || !ChangesLimit(*player)) return;
    const uint16_t bonus = GetRecordRTS().GetWarriorLimit();
    if (bonus != 0) player->AddWarriorLimit(bonus);
}

void CGdBuilding::RemoveLimitBonus() {
    CGdPlayerBase* player = GetOwnerPlayer();
    if (!player || !ChangesLimit(*player)) return;
    const uint16_t bonus = GetRecordRTS().GetWarriorLimit();
    if (bonus != 0) player->DecWarriorLimit(bonus);
}

// A building listener is entered in two lists, the base class's and the building's own, so
// RemoveListener has to clear both.
void CGdBuilding::AddListener(CGdBuildingListener* listener, const char* description) {
    CGdEntityPositioned::AddListener(listener, description);
    m_BuildingListeners.Add(listener, description);
}

void CGdBuilding::RemoveListener(CGdBuildingListener* listener) {
    CGdEntityPositioned::RemoveListener(listener);
    m_BuildingListeners.Remove(listener);
}

void CGdBuilding::ReadMapRecord(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Version 5 brought the upgrade list, 6 the flatten byte before it and 7 the decal byte;
    // version 4 ends after the RTS byte.
    if (version < 4 || version > 7) throw std::runtime_error("CGdBuilding::CGdBuilding: map-file: wrong version!");
    uint16_t level = 0;
    uint32_t owner = 0;
    uint8_t rts = 0;
    in >> m_Type >> m_Team >> level >> owner;
    // The built flag is not set yet, so no limit bonus is given here; CompleteConstruction adds it
    // once.
    SetOwner(owner);
    const CMatMatrix43 transform = TransformOf(*this);
    m_PositionList->SetBaseTransform(transform);
    m_RangedList->SetBaseTransform(transform);
    in >> rts;
    std::vector<uint32_t> upgrades;
    if (version >= 5) {
        uint8_t flatten = 0;
        uint8_t decal = 0;
        if (version >= 6) in >> flatten;
        if (version >= 7) in >> decal;
        if (flatten) m_Flags |= FLAG_FLATTEN;
        if (decal) SetFlag(FLAG_DECAL_DISABLED);
        uint16_t count = 0;
        in >> count;
        // Checked before the vector grows: a count of 3 needs 12 more bytes, and a short stream
        // fails here.
        BaseRequireBytes(in, count, 4);
        upgrades.resize(count);
        for (uint32_t& id : upgrades) in >> id;
    }
    // From here on the flag decides which table the record comes from, so it is set before the
    // look-ups below.
    if (rts) m_Flags |= FLAG_RTS;
    const bool missing = LacksRecord();
    const CResBuildingBase& record = GetRecord();
    m_Race = record.GetEntityByte();
    m_StandIn = missing;
    if (missing) m_UpgradesRead = upgrades;
    FillLists();
    if (rts) {
        CreateRallyPoint();
        CreateUpgradeAspects();
    }
    CreateBaseAspects(record.GetHealth(), record.GetArmor());
    // ApplyUpgrades reads m_Level, so the stored level must be in place first.
    m_Level = level;
    ApplyUpgrades();
    CompleteConstruction(upgrades);
    CreateCollision();
    // Made from the database's stand-in record, its own aspects need not be the ones the map gave it.
    KeepMapOwnAspectTypesAsRead(missing);
}

// Takes level, race and flags as stored and recalculates none of them. The read order mirrors the
// last part of Save.
void CGdBuilding::ReadSaveGameRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) throw std::runtime_error("CGdBuilding::CGdBuilding: save game: wrong version!");
    in >> m_Owner >> m_Type >> m_Team >> m_Race >> m_Flags >> m_Level;
    // A type the database lacks is reported once, by this look-up; the rest of the load and the steps use the
    // stand-in record without a word.
    const bool missing = LacksRecord();
    GetRecord();
    m_StandIn = missing;
    m_PositionList->Load(in);
    m_RangedList->Load(in);
    if (links) links->LoadSourceInfo(&m_BuildingListeners, "CGdBuilding::Constructor");
    CreateCollision();
}

void CGdBuilding::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityPositioned::Save(out, mode, links);
    if (mode == 1) {
        // The map form has no built flag, so a building saved under construction comes back
        // finished. The fields must stay in the order ReadMapRecord expects.
        out << kMapVersion << m_Type << m_Team << m_Level << m_Owner << uint8_t(IsRTS() ? 1 : 0)
            << uint8_t((m_Flags & FLAG_FLATTEN) ? 1 : 0) << uint8_t((m_Flags & FLAG_DECAL_DISABLED) ? 1 : 0);
        const std::vector<uint32_t> upgrades = m_StandIn ? m_UpgradesRead : GetUpgradeIds();
        out << uint16_t(upgrades.size());
        for (uint32_t id : upgrades) out << id;
        return;
    }
    // Here the flags go out whole, the built flag included, unlike the single bytes of the map
    // form.
    out << kSaveVersion << m_Owner << m_Type << m_Team << m_Race << m_Flags << m_Level;
    m_PositionList->Save(out);
    m_RangedList->Save(out);
    if (links) m_BuildingListeners.SaveLinks(*links, "CGdBuilding::Save");
}

// Covers the same fields and lists as the save game form, so a difference in any of them shows in
// the checksum.
void CGdBuilding::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityPositioned::Crc(checksum);
    checksum << m_Owner << m_Type << m_Team << m_Race << m_Flags << m_Level;
    m_PositionList->Crc(checksum);
    m_RangedList->Crc(checksum);
}

void CGdBuilding::DebugDump(CBaseStreamTextOutput& out) const {
    // The checksum of the whole state stands at the top, so two dumps can be compared without
    // reading every field.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdBuilding #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdEntityPositioned::DebugDump(out);
    out << "Owner: " << m_Owner << "\n";
    out << "Type: " << unsigned(m_Type) << "\n";
    out << "Team: " << unsigned(m_Team) << "\n";
    out << "Race: " << unsigned(m_Race) << "\n";
    out << "Flags: " << unsigned(m_Flags) << "\n";
    out << "Level: " << unsigned(m_Level) << "\n";
    m_PositionList->DebugDump(out);
    m_RangedList->DebugDump(out);
    out << "# \\CGdBuilding #\n";
    out << std::string(89, '-') << "\n";
}
