/*
 * Builds a figure from its unit record and afterwards keeps level, attributes, attacks, height and
 * radius in step. The constructor creates the managers, then InitFromUnitRecord adds abilities and
 * aspects and calls ApplyUnitData, which scales the values to the level. SetLevel,
 * AdjustLevelToAvatar and ApplyUnitData call one another, and the unit kind keeps them from
 * looping. The position setters take the height from the terrain, and many state changes are
 * passed on to the figure listeners.
 */
#include "GdFigure.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "GdAbilityBase.h"
#include "GdAbilityFactory.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectAttackable.h"
#include "GdAspectAttributes.h"
#include "GdAspectCollision.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectPet.h"
#include "GdAspectSpellMemory.h"
#include "GdFigureAttackManager.h"
#include "GdFigureCounts.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerRules.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "ResMain.h"
#include "ResRace.h"
#include "ResUnitAvatar.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {
constexpr float kFigureDegreesToRadians = 0.017453292f;
constexpr uint32_t kNormalWalkType = 66;
constexpr uint16_t kMaxAvatarFollowLevel = 30;
constexpr int32_t kShadowCreatureAbility = 101;

// Units that start with an empty mana pool that does not refill once.
bool StartsWithoutMana(const CResUnitID& unit) {
    if (unit.GetKind() == RES_UNIT_RTS) return unit.GetNumber() == 167;
    if (unit.GetKind() != RES_UNIT_NPC) return false;
    switch (unit.GetNumber()) {
        case 1120:
        case 1251:
        case 1252:
        case 1372:
        case 1375:
            return true;
        default:
            return false;
    }
}

// Null for a hero or an avatar. InitFromUnitRecord relies on this to leave their attacks and
// spells alone.
const CResAttackManager* RecordAttacks(const CResUnitBase& unit) {
    if (unit.GetKind() == RES_UNIT_RTS) {
        if (const auto* rts = dynamic_cast<const CResUnitRTS*>(&unit)) return &rts->GetAttacks();
    } else if (unit.GetKind() == RES_UNIT_NPC) {
        if (const auto* npc = dynamic_cast<const CResUnitNPC*>(&unit)) return &npc->GetAttacks();
    }
    return nullptr;
}

// The inverse cell size turns world units into cell units: with cells 2 wide the factor is 0.5,
// and x = 5 asks for column 2.5.
float SampleHeight(const CGeoHeightField& field, float x, float z) {
    return field.GetHeight(float(double(x) * field.GetInvCellSizeX()), float(double(z) * field.GetInvCellSizeZ()));
}
}  // namespace

CGdFigure::CGdFigure(const CMatVector3& position, uint32_t owner, const CResUnitBase& unit, uint32_t task,
                     uint8_t team, uint16_t heroPosition)
    : CGdEntityPositioned(CATEGORY_FIGURE, 0, position, 0.0f) {
    m_Owner = owner;
    m_Team = team;
    m_UnitID = unit.GetUnitID();
    m_Task = task;
    // Has to come before InitFromUnitRecord, which starts the idle chain and fills in the attacks
    // through these managers.
    CreateManagers();
    m_Level = 1;
    InitFromUnitRecord(unit);
    if (m_Task == TASK_HERO) new CGdAspectHeroFigure(*this, heroPosition);
    // The radius is read back from the aspect that BuildCollision created during
    // InitFromUnitRecord, so this cannot move above that call.
    if (auto* collision = dynamic_cast<CGdAspectCollisionCylinder*>(GetAspect(CGdAspect::TYPE_COLLISION))) {
        m_CylinderRadius = collision->GetCylinder().radius;
    }
}

CGdFigure* CGdFigure::CreateAndRegister(const CMatVector3& position, uint32_t owner, const CResUnitBase& unit,
                                        uint32_t task, uint8_t team, uint16_t heroPosition) {
    auto* figure = new CGdFigure(position, owner, unit, task, team, heroPosition);
    // Registered once the constructor has finished, so a look-up by id finds a fully built figure.
    CGdIdAdministration::GetInstance().AddEntity(figure);
    return figure;
}

CGdFigure::~CGdFigure() {
    // Listeners are told first, while the job and attack managers still exist and can be asked.
    m_FigureListeners.Notify([this](CGdFigureListener& listener) { listener.OnFigureDestroyed(this); });
    m_JobManager.reset();
    m_AttackManager.reset();
    m_IncomingSpells.clear();
}

void CGdFigure::CreateManagers() {
    m_AttackManager = std::make_unique<CGdFigureAttackManager>(*this);
    m_JobManager = IGdJobs::Get().CreateJobManager(*this);
}

// Remembers the first level other than 1 as the base and then keeps it. With nothing recorded yet,
// level 12 makes the base 12; if the avatar's level later lifts the figure to 17, the base stays
// 12, so later adjustments do not build on adjusted values.
void CGdFigure::TakeBaseLevel() {
    if (m_Level == 1) return;
    if (m_BaseLevel == 1 || m_BaseLevelSet == 0) {
        m_BaseLevelSet = 1;
        m_BaseLevel = m_Level;
    }
}

void CGdFigure::InitFromUnitRecord(const CResUnitBase& unit, bool standIn) {
    const CResMain& db = CResMain::GetInstance();
    m_UnitID = unit.GetUnitID();

    // Seeded with the present speeds, so a value that the look-up does not write keeps what it
    // was.
    CResMain::SWalkSpeed walk{m_WalkSpeedWalk, m_WalkSpeedRun, m_Acceleration};
    db.WalkSpeedGet(kNormalWalkType, walk);
    m_WalkSpeedWalk = walk.walk;
    m_WalkSpeedRun = walk.run;
    m_Acceleration = walk.acceleration;
    m_WalkSpeedLastStep = m_WalkSpeedCurrent;
    m_WalkSpeedCurrent = 0.0f;
    m_RotationSpeed = float(double(unit.GetAngle()) * double(kFigureDegreesToRadians));

    if (m_UnitID.GetKind() == RES_UNIT_AVATAR) {
        if (const auto* avatar = dynamic_cast<const CResUnitAvatar*>(&unit)) {
            // The avatar's level comes from its record and has to be set before armor is
            // multiplied by m_Level below.
            m_Level = avatar->GetAvatarWord();
            TakeBaseLevel();
            AdjustLevelToAvatar();
        }
    }

    m_Race = unit.GetRace();
    // The database's stand-in for a unit it lacks (its look-up reported that once) names no race of the unit.
    if (!standIn) {
        for (uint32_t ability : db.RaceGet(m_Race).GetAbilities().GetIds())
            CGdAbilityFactory::GetInstance().Create(this, ability);
    }

    // Start values for new aspects. An RTS unit of level 4 with 100 health and 50 mana in its
    // record gets 400 and 100 here, as mana grows with the square root. ApplyUnitData later sets
    // the base values of both in proportion to the level.
    double health = unit.GetHealth();
    double mana = unit.GetMana();
    if (m_UnitID.GetKind() == RES_UNIT_RTS) {
        health = double(m_Level) * health;
        mana = std::sqrt(double(m_Level)) * mana;
    }
    // An armor, health or mana aspect that is already there is kept instead of being added twice.
    if (!HasAspect(CGdAspect::TYPE_ARMOR_CLASS)) {
        new CGdAspectArmorClass(*this, float(double(m_Level) * unit.GetArmor()), 0.0f, 0.0f);
    }
    if (!HasAspect(CGdAspect::TYPE_HEALTH)) new CGdAspectHealth(*this, float(health), 0.0f, 0.0f);
    if (!HasAspect(CGdAspect::TYPE_MANA)) new CGdAspectMana(*this, float(mana), 0.0f, 0.0f);

    m_Scaling = unit.GetScale();
    if (unit.GetFlags() & 0x1) m_Flags |= FLAG_UNIT_FLAG_1;
    // Must be set before SetPosition below, since GetGroundHeight chooses the height field by this
    // flag.
    if (unit.GetFlags() & 0x2) m_Flags |= FLAG_SECOND_HEIGHT_FIELD;

    m_JobManager->StartIdleChain();

    // BuildCollision reads m_Size for both the box and the cylinder, so the height is stored
    // first.
    m_Size = unit.GetHeight();
    m_RadiusType = unit.GetSizeClass();
    m_CurrentRadiusType = m_RadiusType;
    BuildCollision(unit.GetRadius());
    // Same place, new height: the constructor took y as given, and the field that applies is known
    // only now that the flags are set.
    SetPosition(GetWorldPosition());

    for (uint32_t ability : unit.GetAbilities().GetIds()) {
        CGdAbilityFactory::GetInstance().Create(this, ability);
    }

    AddFigureToPlayerCounts(*this);

    // Heroes and the avatar take neither attacks nor spells from their records here.
    const CResSpellManager* spells = nullptr;
    if (const CResAttackManager* attacks = RecordAttacks(unit)) {
        m_AttackManager->SetAttacks(attacks->GetAttacks());
        spells = &unit.GetSpellManager();
        if (unit.GetFlags() & 0x8) m_Flags |= FLAG_UNIT_FLAG_8;
    }

    new CGdAspectAttackable(*this);
    new CGdAspectHate(*this);

    const uint32_t kind = m_UnitID.GetKind();
    // A unit without attacks and spells that is neither hero nor avatar gets no combat aspect, and
    // with it no shadow creature flag and no spell memory.
    if (m_AttackManager->HasAttacks() || kind == RES_UNIT_HERO || kind == RES_UNIT_AVATAR ||
        (spells && !spells->IsEmpty())) {
        CreateCombatAspect();
        // Finds the ability only because the race and unit abilities were created further up.
        if (HasAbility(kShadowCreatureAbility)) {
            m_Flags |= FLAG_SHADOW_CREATURE;
            if (auto* shadow = dynamic_cast<CGdAbilityShadowCreature*>(GetAbility(kShadowCreatureAbility)))
                shadow->Attach(*this);
        }
        if (spells) {
            std::vector<CGdAspectSpellMemory::SListedSpell> list;
            for (const auto& entry : spells->GetEntries()) {
                // The record keeps the float's bits in an integer. A numeric conversion would turn
                // 0x3F800000 into 1065353216 instead of 1.0.
                list.push_back({entry.spell, std::bit_cast<float>(entry.word2)});
            }
            new CGdAspectSpellMemory(*this, list);
        }
    }

    ApplyUnitData();

    // Comes after ApplyUnitData, so that setting the mana base there cannot follow the emptying of
    // the pool.
    if (StartsWithoutMana(m_UnitID)) {
        if (auto* pool = static_cast<CGdAspectAttributesBase*>(GetAspect(CGdAspect::TYPE_MANA))) {
            pool->ModifyCurrent(-pool->GetCurrent());
            pool->SetRegenerationBlocked(false);
        }
    }
}

void CGdFigure::BuildCollision(float radius) {
    SetBoundingBox(CGeoAABox(-radius, 0.0f, -radius, radius, m_Size, radius));
    new CGdAspectCollisionCylinder(*this, radius, m_Size);
}

// --- unit data and levels ---

void CGdFigure::ApplyUnitData() {
    // Heroes and avatars leave here unchanged. For the other two kinds the level is settled first,
    // then attributes and attacks are scaled from the record, so repeated calls do not compound.
    const uint32_t kind = m_UnitID.GetKind();
    if (kind != RES_UNIT_NPC && kind != RES_UNIT_RTS) return;
    const CResMain& db = CResMain::GetInstance();
    const CResUnitBase& unit = kind == RES_UNIT_NPC ? static_cast<const CResUnitBase&>(db.UnitGetNPC(m_UnitID.GetNumber()))
                                                    : static_cast<const CResUnitBase&>(db.UnitGetRTS(m_UnitID.GetNumber()));
    uint32_t level = m_Level;
    // The attacks are loaded afresh because ScaleAttackPower below multiplies them. Scaling the
    // present list again would raise the power with each call.
    m_AttackManager->Clear();
    if (const CResAttackManager* attacks = RecordAttacks(unit)) m_AttackManager->SetAttacks(attacks->GetAttacks());

    // An owned RTS unit takes its level from its player, with units in the special list using the
    // titan level. If the owner is no player, the figure's own level stands.
    if (kind == RES_UNIT_RTS && m_Owner != 0) {
        if (const auto* player = dynamic_cast<const CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(m_Owner))) {
            level = IsUnitInList() ? player->GetTitanLevel() : player->GetUnitLevel();
        }
    }
    // Health, mana and armor are products with the level, so 0 would wipe them out.
    if (level == 0) level = 1;
    if (m_Task == TASK_PET) {
        if (const auto* pet = static_cast<const CGdAspectPet*>(GetAspect(CGdAspect::TYPE_PET))) {
            if (const auto* master = dynamic_cast<const CGdEntityPositioned*>(pet->GetMaster())) {
                // A pet has the full level of a building, but 80 percent of another master's,
                // rounded to nearest: master level 12 gives 9.6 and so 10, level 13 gives 10.4 and
                // also 10.
                level = master->GetCategory() == CATEGORY_BUILDING ? master->GetLevel()
                                                                   : uint32_t(std::floor(double(master->GetLevel()) * 0.8 + 0.5));
            }
        }
    }
    // An NPC's level is stored directly. SetLevel would call AdjustLevelToAvatar, which calls this
    // method again, and the two could go on without end.
    if (kind == RES_UNIT_NPC) {
        m_Level = uint16_t(level);
    } else {
        SetLevel(uint16_t(level));
    }

    auto setBase = [this](int32_t type, double value) {
        // The cast is unchecked: the types passed in must belong to aspects derived from
        // CGdAspectAttributesBase. A missing aspect is skipped.
        if (auto* aspect = static_cast<CGdAspectAttributesBase*>(GetAspect(type))) aspect->SetBaseValue(float(value));
    };
    // Plain proportion for all three: level 5 with 40 health in the record gives a base of 200.
    setBase(CGdAspect::TYPE_HEALTH, double(level) * unit.GetHealth());
    setBase(CGdAspect::TYPE_MANA, double(level) * unit.GetMana());
    setBase(CGdAspect::TYPE_ARMOR_CLASS, double(level) * unit.GetArmor());

    m_AttackManager->ScaleAttackPower(float(level));
    UpdateAttackFlags();
}

// Stores the level without rescaling attributes itself. For an NPC the avatar rule may replace the
// value at once; level 1 is exempt and is not taken as a base either.
void CGdFigure::SetLevel(uint16_t level) {
    m_Level = level;
    if (level == 1) return;
    TakeBaseLevel();
    AdjustLevelToAvatar();
}

void CGdFigure::AdjustLevelToAvatar() {
    const auto* avatar =
        dynamic_cast<const CGdEntityPositioned*>(CGdIdAdministration::GetInstance().GetEntityByTag("pl_HumanAvatar"));
    // Without an avatar in the world the level stays as it is.
    if (!avatar) return;
    // The rule is for living NPCs with a recorded base below 30. RTS units fail here too, which
    // ends the call chain that starts in ApplyUnitData.
    if (!IsAlive() || m_UnitID.GetKind() != RES_UNIT_NPC || m_BaseLevelSet != 1 ||
        m_BaseLevel >= kMaxAvatarFollowLevel) {
        return;
    }
    // Signed arithmetic lets the result fall below zero before the clamp. Avatar 15 with base 12
    // gives 17, avatar 2 with base 5 gives -3 and so 1, avatar 30 with base 15 gives 35 and so 30.
    const int32_t level = int32_t(avatar->GetLevel()) + int32_t(m_BaseLevel) - 10;
    // An avatar far below the figure's base level still leaves it at level 1.
    m_Level = uint16_t(std::clamp<int32_t>(level, 1, kMaxAvatarFollowLevel));
    TakeBaseLevel();
    // Carries the new level into the base values and attack power.
    ApplyUnitData();
}

// The new owner is in place before anyone is told, and listeners get the previous id as an
// argument. They are notified even if the owner is the same, whereas the hate lists are purged
// only on a real change. Team 0 means that the team is kept.
void CGdFigure::SetOwner(uint32_t owner, uint8_t team) {
    const uint32_t previous = m_Owner;
    m_Owner = owner;
    m_FigureListeners.Notify(
        [this, previous](CGdFigureListener& listener) { listener.OnOwnerChanged(this, previous); });
    CGdIdAdministration::GetInstance().NotifyFigureOwnerChange(this);
    if (previous != owner) CGdAspectHate::RemoveEntityFromHateLists(GetRef());
    if (team != 0) SetTeam(team);
}

void CGdFigure::SetTeam(uint8_t team) {
    const uint8_t previous = m_Team;
    m_Team = team;
    // The administration needs the previous team because m_Team already holds the new one.
    CGdIdAdministration::GetInstance().NotifyTeamChange(this, previous);
}

// The flag means that melee attacks with and without a sub type occur together. Melee sub types 0
// and 3 set it; a melee 0 beside a ranged 3 does not, since ranged attacks are skipped.
void CGdFigure::UpdateAttackFlags() {
    bool withValue = false;
    bool withoutValue = false;
    for (const CGtAttack& attack : m_AttackManager->GetAttacks()) {
        if (!CGdFigureAttackManager::IsMelee(attack.GetWeaponType())) continue;
        if (attack.GetSubType() != 0) {
            withValue = true;
        } else {
            withoutValue = true;
        }
    }
    if (withValue && withoutValue) {
        m_Flags |= FLAG_MIXED_ATTACKS;
    } else {
        // Cleared explicitly, because this runs again whenever the attacks are reloaded and an
        // earlier list may have set it.
        m_Flags &= ~uint32_t(FLAG_MIXED_ATTACKS);
    }
}

bool CGdFigure::IsUnitInList() const {
    return IsProductionSpecialUnitType(m_UnitID);
}

// Abilities replace the factor instead of multiplying it, so the last match in the list counts.
// The spell bonus is then subtracted: 0.8 with a bonus of 20 percent becomes 0.6.
float CGdFigure::GetTimeFactor() const {
    if (!(m_Flags & FLAG_TIME_FACTORS)) return 1.0f;
    float factor = 1.0f;
    for (const CGdAbilityBase* ability : GetAbilities()) {
        switch (ability->GetType()) {
            case 61: factor = 2.0f; break;
            case 62: factor = 1.33f; break;
            case 63: factor = 0.8f; break;
            case 64: factor = 0.66f; break;
            default: break;
        }
    }
    if (const uint32_t spellId = FindSpellLink(360)) {
        if (const CGdEntity* spell = CGdIdAdministration::GetInstance().GetEntity(spellId)) {
            const float percent = IGdSpellEntities::Get().GetFightSpeedBonusPercent(*spell);
            factor = float(double(factor) - double(percent) * 0.01);
        }
    }
    return factor;
}

float CGdFigure::GetHitTimeFactor() const {
    const float factor = GetTimeFactor();
    // Needs one of the two spell links and a ranged attack in the list. A factor of 1 then becomes
    // about 0.714, and 2 about 1.43.
    if ((m_Flags & FLAG_TIME_FACTORS) && (HasSpellLink(123) || HasSpellLink(297)) &&
        CGdFigureAttackManager::HasRangedAttack(m_AttackManager->GetAttacks())) {
        return float(double(factor) * 0.7142857f);
    }
    return factor;
}

bool CGdFigure::IsInCombatJob() const {
    CGdJobManager::SCurrentJob job;
    return m_JobManager->GetCurrentJob(job) && job.ChainType == 2 && job.HasJob &&
           (job.JobState == 3 || job.JobState == 5);
}

// --- entity slots ---

CGdTarget& CGdFigure::FillTarget(CGdTarget& target) const {
    // The target is flat, so its Y holds the world z and the height is left out.
    target.Ref = CGdEntityRef(CATEGORY_FIGURE, 0, GetID());
    target.X = GetWorldPosition().x;
    target.Y = GetWorldPosition().z;
    return target;
}

float CGdFigure::GetSpellPower(uint32_t spellType) const {
    return CGdAspectSpellMemory::GetSpellPower(*this, m_Level, spellType);
}

// Being dead is not enough: the current job must be of type 11, and ability 93, ability 54 or a
// loot aspect each rule the figure out.
bool CGdFigure::IsCorpse() const {
    if (IsAlive()) return false;
    CGdJobManager::SCurrentJob job;
    if (!m_JobManager->GetCurrentJob(job) || !job.HasJob || job.JobType != 11) return false;
    return !HasAbility(93) && !HasAbility(54) && !HasAspect(CGdAspect::TYPE_LOOT);
}

// --- placing ---

float CGdFigure::GetGroundHeight(float x, float z) const {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    // Without a world there is no field to sample, and the height is 0.
    if (!world) return 0.0f;
    if (m_Flags & FLAG_SECOND_HEIGHT_FIELD) {
        return float(double(SampleHeight(world->GetAviaticHeightField(), x, z)) + kSecondFieldOffset);
    }
    return SampleHeight(world->GetHeightField(), x, z);
}

// The y passed in is dropped. All three position setters below go through here, so a caller cannot
// choose a figure's height with them.
CMatVector3 CGdFigure::OnGround(const CMatVector3& position) const {
    return CMatVector3(position.x, GetGroundHeight(position.x, position.z), position.z);
}

void CGdFigure::SetPosition(const CMatVector3& position) {
    CGdEntityPositioned::SetPosition(OnGround(position));
}

void CGdFigure::SetWorldPosition(const CMatVector3& position) {
    CGdEntityPositioned::SetWorldPosition(OnGround(position));
}

void CGdFigure::SetVisPosition(const CMatVector3& position) {
    CGdEntityPositioned::SetVisPosition(OnGround(position));
}

// --- radius ---

float CGdFigure::GetCollisionRadius() const {
    // Follows the current radius type and so shrinks and grows with it, unlike GetUnitRadius,
    // which reads the fixed value from the unit record.
    return UnitSizeToRadius(m_CurrentRadiusType);
}

float CGdFigure::GetUnitRadius() const {
    const CResMain& db = CResMain::GetInstance();
    const uint32_t number = m_UnitID.GetNumber();
    switch (m_UnitID.GetKind()) {
        case RES_UNIT_NPC: return db.UnitGetNPC(number).GetRadius();
        case RES_UNIT_RTS: return db.UnitGetRTS(number).GetRadius();
        case RES_UNIT_HERO: return db.UnitGetHero(number).GetRadius();
        case RES_UNIT_AVATAR: return db.UnitGetAvatar(number).GetRadius();
        default: return 0.0f;
    }
}

void CGdFigure::SetCurrentRadiusType(uint8_t type) {
    // Growth is started only when the figure leaves its full size. At another size the trigger is
    // already pending, and a second one would make it grow at double pace.
    if (m_CurrentRadiusType == m_RadiusType) {
        CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRadiusGrowthDelay, kRadiusGrowthKey);
    }
    m_CurrentRadiusType = type;
}

// Grows the figure back by one radius type per trigger, if the cell allows the next size and no
// other figure overlaps it. From type 1 to a full 3 takes two successful triggers; a blocked one
// changes nothing and tries again after the same delay.
int CGdFigure::Trigger(uint32_t key) {
    if (key != kRadiusGrowthKey) return 1;
    const CMatVector3& position = GetWorldPosition();
    const IGdPathManager& paths = IGdPathManager::Get();
    const uint8_t next = uint8_t(m_CurrentRadiusType + 1);
    if (paths.GetLLPCellValue(position.x, position.z) >= next &&
        !paths.HasOverlappingFigure(*this, position.x, position.z, next)) {
        m_CurrentRadiusType = next;
        // Full size ends the chain without re-arming, so the next SetCurrentRadiusType can start a
        // new one.
        if (m_CurrentRadiusType == m_RadiusType) return 1;
    }
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRadiusGrowthDelay, kRadiusGrowthKey);
    return 1;
}

// False just for a current job of type 2, in state 2 or 4, or in state 1 while combat is off.
// Having no job counts as true.
bool CGdFigure::CheckState() {
    CGdJobManager::SCurrentJob job;
    if (!m_JobManager->GetCurrentJob(job) || !job.HasJob || job.JobType != 2) return true;
    if (job.JobState == 2 || job.JobState == 4) return false;
    if (job.JobState == 1) return IsCombatOn();
    return true;
}

// --- small operations ---

void CGdFigure::SetGood(uint32_t good) {
    m_Good = good;
    m_FigureListeners.Notify([this](CGdFigureListener& listener) { listener.OnGoodChanged(this); });
}

void CGdFigure::SetWalkSpeed(float speed, bool reset) {
    // A reset ignores speed and clears the previous step as well. Otherwise the values move along:
    // with 3 current, setting 5 leaves 3 as the last step.
    if (reset) {
        m_WalkSpeedCurrent = 0.0f;
        m_WalkSpeedLastStep = 0.0f;
        return;
    }
    m_WalkSpeedLastStep = m_WalkSpeedCurrent;
    m_WalkSpeedCurrent = speed;
}

void CGdFigure::AddWalkSpeedModifier(float delta) {
    m_WalkSpeedModifier = float(double(m_WalkSpeedModifier) + delta);
}

void CGdFigure::AddIncomingSpell(uint32_t figureId, uint32_t spellId) {
    m_IncomingSpells.push_back({figureId, spellId});
}

void CGdFigure::RemoveIncomingSpell(uint32_t figureId, uint32_t spellId) {
    // Takes out one matching pair, so a pair added twice has to be removed twice. An unknown pair
    // is ignored.
    const auto it = std::find(m_IncomingSpells.begin(), m_IncomingSpells.end(), SIncomingSpell{figureId, spellId});
    if (it != m_IncomingSpells.end()) m_IncomingSpells.erase(it);
}

// --- listeners ---

void CGdFigure::AddListener(CGdFigureListener* listener, const char* description) {
    CGdEntityPositioned::AddListener(listener, description);
    m_FigureListeners.Add(listener, description);
}

void CGdFigure::RemoveListener(CGdFigureListener* listener) {
    CGdEntityPositioned::RemoveListener(listener);
    m_FigureListeners.Remove(listener);
}

void CGdFigure::NotifyJobValue(uint32_t value) {
    m_FigureListeners.Notify([this, value](CGdFigureListener& l) { l.OnJobValue(this, value); });
}

void CGdFigure::NotifyDeathChainEnded() {
    m_FigureListeners.Notify([this](CGdFigureListener& l) { l.OnDeathChainEnded(this); });
}

void CGdFigure::NotifyDied(uint32_t value) {
    // Abilities may go away while they react: walk by index over the live list.
    for (size_t i = 0; i < GetAbilities().size(); ++i) GetAbilities()[i]->OnFigureDie(value);
    // Listeners hear of the death after the abilities have reacted, so they see the outcome of
    // those reactions.
    m_FigureListeners.Notify([this, value](CGdFigureListener& l) { l.OnDied(this, value); });
}

void CGdFigure::NotifyHit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage, uint32_t extra) {
    m_FigureListeners.Notify([&](CGdFigureListener& l) { l.OnHit(this, attackerId, flag, damage, extra); });
}

void CGdFigure::NotifySpellDestroyed(uint32_t value) {
    m_FigureListeners.Notify([this, value](CGdFigureListener& l) { l.OnSpellDestroyed(this, value); });
}

void CGdFigure::NotifyJobChainEvent() {
    m_FigureListeners.Notify([this](CGdFigureListener& l) { l.OnJobChainEvent(this); });
}

void CGdFigure::NotifyJobEvent() {
    m_FigureListeners.Notify([this](CGdFigureListener& l) { l.OnJobEvent(this); });
}

void CGdFigure::NotifyCollectStarted(uint32_t value) {
    m_FigureListeners.Notify([this, value](CGdFigureListener& l) { l.OnCollectStarted(this, value); });
}

void CGdFigure::NotifyCollectEnded() {
    m_FigureListeners.Notify([this](CGdFigureListener& l) { l.OnCollectEnded(this); });
}

// Each listener overwrites the result, so the answer of the last one called is returned, or 0 when
// there is none.
uint32_t CGdFigure::NotifyFigureListeners(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    m_FigureListeners.Notify([&](CGdFigureListener& l) { result = l.OnFigureCreated(this, a, b); });
    return result;
}

void CGdFigure::NotifyWarCry(uint32_t value) {
    m_FigureListeners.Notify([this, value](CGdFigureListener& l) { l.OnWarCry(this, value); });
}

void CGdFigure::NotifySteering(uint32_t on) {
    m_FigureListeners.Notify([this, on](CGdFigureListener& l) { l.OnSteering(this, on); });
}
