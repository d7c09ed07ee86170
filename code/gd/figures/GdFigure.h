#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GdEntityPositioned.h"
#include "GdFigureListener.h"
#include "GdListenerList.h"
#include "MatVector2.h"
#include "ResUnitID.h"

class CGdAspectAttributesBase;
class CGdFigureAttackManager;
class CGdJobManager;
class CResUnitBase;

// A unit or character on a map (entity category 1): workers, warriors, heroes, the avatar, pets, neutral and
// hostile creatures. Adds to the positioned entity the unit's database key, team, owner, race and level, its
// walking values, the carried good, its collision size, the spells on their way to it, and two owned
// managers: the job manager (IGdJobs) and the attack manager. Health, mana, armour, combat, hate and
// collision are aspects the figure creates from its unit record. A hit is handled by Hit.
//
// Map records: version 4 (reads 1 to 4); save games: version 6 (reads 3, 4 and 6). The creator of a new
// figure registers it with the id administration (or calls CreateAndRegister). Single-threaded.
class CGdFigure : public CGdEntityPositioned {
public:
    // Flags bits.
    enum EFigureFlags : uint32_t {
        FLAG_SECOND_HEIGHT_FIELD = 0x1,  // stands 7.0 above the world's second height field
        FLAG_DEAD = 0x4,
        FLAG_UNCOUNTED = 0x8,            // not in the owner's unit counts
        FLAG_UNIT_FLAG_1 = 0x40,         // the unit record's flag 0x1
        FLAG_UNIT_FLAG_8 = 0x80,         // the NPC or RTS record's flag 0x8
        FLAG_SHADOW_CREATURE = 0x400,
        FLAG_TIME_FACTORS = 0x800,       // ability-dependent time factors apply
        FLAG_MIXED_ATTACKS = 0x4000,     // melee attacks both with and without a second parameter value
    };
    enum ETask : uint32_t {
        TASK_EDITOR = 0,
        TASK_WORKER = 1,
        TASK_HERO = 2,
        TASK_AVATAR = 3,
        TASK_WARRIOR = 4,
        TASK_PET = 5,
    };
    struct SIncomingSpell {
        uint32_t FigureId = 0;
        uint32_t SpellId = 0;
        bool operator==(const SIncomingSpell&) const = default;
    };
    static constexpr uint8_t kMapVersion = 4;
    static constexpr uint8_t kSaveVersion = 6;
    static constexpr uint32_t kRadiusGrowthKey = 12;
    static constexpr uint32_t kRadiusGrowthDelay = 10;
    // Height above the second height field of flying figures.
    static constexpr float kSecondFieldOffset = 7.0f;

    // A new figure at `position` for `owner` (a player's entity id, 0 for none) from its unit record
    // (NPC, RTS, hero or avatar record of CResMain); `heroPosition` is the hero's place in its player's list
    // (task 2 only). Not registered yet. Throws what the database look-ups throw.
    CGdFigure(const CMatVector3& position, uint32_t owner, const CResUnitBase& unit, uint32_t task, uint8_t team,
              uint16_t heroPosition);
    // Read by the entity factory. A map record of unit category 1 or 2 is set up from its unit record; any
    // other category is reported as a critical error (the figure stays without unit data). A unit the
    // database lacks is reported by the look-up; the figure is set up from its stand-in record but keeps
    // the unit id and the bare aspect types read, which its map saves write back. Throws
    // std::runtime_error "CGdFigure::CGdFigure: mapfile: unhandled version (Version: v)" or "CGdFigure::
    // CGdFigure: savegame: unhandled version (Version: v)", the job manager's refusal of a save game that the
    // build cannot read (IGdJobs::LoadJobManager), and the base's and the stream's errors.
    CGdFigure(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdFigure() override;

    // Constructs a figure, registers it with the id administration and returns it.
    static CGdFigure* CreateAndRegister(const CMatVector3& position, uint32_t owner, const CResUnitBase& unit,
                                        uint32_t task, uint8_t team, uint16_t heroPosition);

    // Key 12: radius growth; other keys nothing. Returns 1.
    int Trigger(uint32_t key) override;
    bool CheckState() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    uint8_t GetTeam() const override { return m_Team; }
    uint32_t GetOwnerID() const override { return m_Owner; }
    // Stores the team and tells the id administration, with the old team.
    void SetTeam(uint8_t team) override;
    bool IsAlive() const override { return (m_Flags & FLAG_DEAD) == 0; }
    // Category 1, the figure's id and ground position (x, z).
    CGdTarget& FillTarget(CGdTarget& target) const override;
    // 0 without a spell memory; else Level × the memorised power (× 1 when not memorised).
    float GetSpellPower(uint32_t spellType) const override;
    // See GdFigureHit.cpp: returns the health left.
    float Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage) override;
    uint16_t GetLevel() const override { return m_Level; }
    bool IsCorpse() const override;
    // The height of the position is replaced by the ground height under it first.
    void SetPosition(const CMatVector3& position) override;
    void SetWorldPosition(const CMatVector3& position) override;
    void SetVisPosition(const CMatVector3& position) override;

    // The ground height under the ground point (x, z): the terrain, or 7.0 above the second height field
    // for a figure with flag 0x1; 0 without a world.
    float GetGroundHeight(float x, float z) const;

    // --- unit data ---
    // Re-derives the level-dependent values (health, mana, armour, attacks) of an NPC or RTS figure.
    void ApplyUnitData();
    void SetLevel(uint16_t level);
    // NPC figures follow the level of the entity tagged "pl_HumanAvatar".
    void AdjustLevelToAvatar();
    // Stores the owner, tells the listeners and the id administration; a new owner drops the figure from
    // every hate list; a non-zero team is set too.
    void SetOwner(uint32_t owner, uint8_t team);
    // Recomputes Flags bit 0x4000 from the attack list.
    void UpdateAttackFlags();
    float GetTimeFactor() const;
    float GetHitTimeFactor() const;
    // The running chain is a go-to chain whose current job is in state 3 or 5.
    bool IsInCombatJob() const;
    // The titans: RTS units 80, 95, 107, 177 and 194.
    bool IsUnitInList() const;

    // --- accessors ---
    CGdJobManager& GetJobManager() const { return *m_JobManager; }
    CGdFigureAttackManager& GetAttackManager() const { return *m_AttackManager; }
    const CResUnitID& GetUnitID() const { return m_UnitID; }
    uint32_t GetTask() const { return m_Task; }
    uint8_t GetRace() const { return m_Race; }
    uint32_t GetFigureFlags() const { return m_Flags; }
    void AddFlags(uint32_t bits) { m_Flags |= bits; }
    void ClearFlags(uint32_t bits) { m_Flags &= ~bits; }
    uint16_t GetBaseLevel() const { return m_BaseLevel; }
    bool IsBaseLevelSet() const { return m_BaseLevelSet != 0; }
    uint32_t GetConverted() const { return m_Converted; }
    void SetConverted(uint32_t value) { m_Converted = value; }
    const CMatVector2& GetBasePoint() const { return m_BasePoint; }
    void SetBasePoint(float x, float y) { m_BasePoint = CMatVector2(x, y); }
    uint32_t GetGood() const { return m_Good; }
    void SetGood(uint32_t good);
    float GetWalkSpeedCurrent() const { return m_WalkSpeedCurrent; }
    float GetWalkSpeedLastStep() const { return m_WalkSpeedLastStep; }
    float GetWalkSpeedModifier() const { return m_WalkSpeedModifier; }
    float GetWalkSpeedRun() const { return m_WalkSpeedRun; }
    float GetWalkSpeedWalk() const { return m_WalkSpeedWalk; }
    float GetAcceleration() const { return m_Acceleration; }
    float GetRotationSpeed() const { return m_RotationSpeed; }
    // reset: both current and last-step speed become 0.
    void SetWalkSpeed(float speed, bool reset);
    void AddWalkSpeedModifier(float delta);
    void SetWalkSpeedRun(float value) { m_WalkSpeedRun = value; }
    void SetWalkSpeedWalk(float value) { m_WalkSpeedWalk = value; }
    void SetAcceleration(float value) { m_Acceleration = value; }
    void SetRotationSpeed(float value) { m_RotationSpeed = value; }
    float GetScaling() const { return m_Scaling; }
    float GetSize() const { return m_Size; }
    uint8_t GetAnimType() const { return m_AnimType; }
    float GetCylinderRadius() const { return m_CylinderRadius; }
    uint8_t GetRadiusType() const { return m_RadiusType; }
    uint8_t GetCurrentRadiusType() const { return m_CurrentRadiusType; }
    // Schedules the growth back (key 12, 10 steps on) when the figure was at full size.
    void SetCurrentRadiusType(uint8_t type);
    // The database radius of the current size class.
    float GetCollisionRadius() const;
    // The radius of the unit record named by UnitID; 0 for an unknown unit category.
    float GetUnitRadius() const;
    const std::vector<SIncomingSpell>& GetIncomingSpells() const { return m_IncomingSpells; }
    void AddIncomingSpell(uint32_t figureId, uint32_t spellId);
    // Removes the first equal entry, if any.
    void RemoveIncomingSpell(uint32_t figureId, uint32_t spellId);

    // --- listeners (not owned): also on the positioned and entity levels ---
    using CGdEntityPositioned::AddListener;
    using CGdEntityPositioned::HasListener;
    using CGdEntityPositioned::RemoveListener;
    void AddListener(CGdFigureListener* listener, const char* description);
    void RemoveListener(CGdFigureListener* listener);
    bool HasListener(const CGdFigureListener* listener) const { return m_FigureListeners.Has(listener); }
    const CGdListenerList<CGdFigureListener>& GetFigureListeners() const { return m_FigureListeners; }

    // Events raised for the job, spell and creation code.
    void NotifyJobValue(uint32_t value);
    void NotifyDeathChainEnded();
    // The abilities first (OnFigureDie), then the listeners.
    void NotifyDied(uint32_t value);
    void NotifyHit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage, uint32_t extra);
    void NotifySpellDestroyed(uint32_t value);
    void NotifyJobChainEvent();
    void NotifyJobEvent();
    void NotifyCollectStarted(uint32_t value);
    void NotifyCollectEnded();
    // The last listener's answer; 0 without listeners.
    uint32_t NotifyFigureListeners(uint32_t a, uint32_t b);
    void NotifyWarCry(uint32_t value);
    void NotifySteering(uint32_t on);

private:
    void ResetMembers();
    void CreateManagers();
    // `standIn`: the record is the database's stand-in for a unit it lacks.
    void InitFromUnitRecord(const CResUnitBase& unit, bool standIn = false);
    void ReadMapRecord(CBaseStreamInput& in);
    void ReadSaveGameRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Box and collision cylinder of radius r and height Size.
    void BuildCollision(float radius);
    // CylinderRadius from the collision aspect, then SetPosition at the current position.
    void FinishPlacement();
    CMatVector3 OnGround(const CMatVector3& position) const;
    // Level taken as BaseLevel the first time it is not 1.
    void TakeBaseLevel();
    void CorrectTaskWithoutAttacks();
    // The combat aspect of a new figure; its state as CheckState reads it.
    void CreateCombatAspect();
    bool IsCombatOn() const;

    CMatVector2 m_BasePoint;
    uint32_t m_Flags = 0;
    uint8_t m_Race = 0;
    uint8_t m_Team = 0;
    uint16_t m_Level = 1;
    uint16_t m_BaseLevel = 1;
    uint32_t m_BaseLevelSet = 0;
    uint32_t m_Converted = 0;
    uint32_t m_Owner = 0;
    CResUnitID m_UnitID;
    uint32_t m_Task = 0;
    float m_WalkSpeedCurrent = 0.0f;
    float m_WalkSpeedLastStep = 0.0f;
    float m_WalkSpeedModifier = 1.0f;
    float m_WalkSpeedRun = 1.0f;
    float m_WalkSpeedWalk = 1.0f;
    float m_Acceleration = 1.0f;
    float m_RotationSpeed = 1.0f;
    uint32_t m_Good = 0;
    float m_Scaling = 0.0f;
    float m_Size = 0.0f;
    uint8_t m_AnimType = 0;
    float m_CylinderRadius = 9999.9f;
    uint8_t m_RadiusType = 0;
    uint8_t m_CurrentRadiusType = 0;
    std::vector<SIncomingSpell> m_IncomingSpells;
    std::unique_ptr<CGdFigureAttackManager> m_AttackManager;
    std::unique_ptr<CGdJobManager> m_JobManager;
    CGdListenerList<CGdFigureListener> m_FigureListeners;
};
