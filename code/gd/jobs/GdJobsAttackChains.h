#pragma once

#include <cstdint>

#include "GdBuildingListener.h"
#include "GdFigureListener.h"
#include "GdJobChain.h"
#include "GdTarget.h"
#include "GtAttack.h"

class CGdEntity;

// What the three attack chains share: the target and attack they carry out once, the force flag that walks
// them with combat kept off, and the combat switch they hold while striking. Each chain finishes after its
// one attack; the combat logic plans the next. An interrupted attack ends as soon as it is resumed.
class CGdJobChainAttack : public CGdJobChain {
public:
    ~CGdJobChainAttack() override;

    bool IsInterruptible() const override;
    bool IsCancelable() const override;
    // Asks the current job to stop; without one the chain only notes the request.
    int RequestStop() override;
    // Leaves combat (reason 0) while the game runs, then finishes with 1.
    void Resume() override;
    // Releases the target and switches combat back on when this chain switched it off.
    void Finish(int reason) override;

    const CGdTarget& GetTarget() const { return m_Target; }
    const CGtAttack& GetAttack() const { return m_Attack; }
    int32_t GetCombatTriggerSwitchedOff() const { return m_CombatTriggerSwitchedOff; }
    int32_t GetUseForceGoto() const { return m_UseForceGoto; }

protected:
    CGdJobChainAttack(uint32_t type, CGdFigure& owner, const CGdTarget& target, const CGtAttack& attack,
                      int32_t useForceGoto);
    CGdJobChainAttack(uint32_t type, CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                      CGdListenerLoadSaveLoad* links);

    // Drops the listeners and reservations at the target, then clears it.
    virtual void ReleaseTarget() = 0;
    // The target entity when the reference is valid, registered and alive; null otherwise.
    CGdEntity* LivingTarget() const;
    bool IsFlying() const;
    // A walk with run mode 1 becomes the current job (the follower is in place).
    void Walk();
    void SwitchCombatOff();
    void LeaveCombat(int32_t reason);
    // The shared end of a job: note its type and delete it; cancelled or failed ends finish with 2 (walk
    // failures told to the combat logic first). Returns the ended job's type, or 0 when the chain finished.
    int32_t EndJob(int reason);
    // The target's current position (figures are followed).
    CMatVector2 TargetPosition();

    CGdTarget m_Target;
    CGtAttack m_Attack;
    int32_t m_CombatTriggerSwitchedOff = 0;
    int32_t m_UseForceGoto = 0;
};

// Walks up to a figure, or to an attack position at a building, and strikes once. Record: version 2
// (version 1 lacks UseForceGoto).
class CGdJobChainAttackMelee : public CGdJobChainAttack, public CGdBuildingListener, public CGdFigureListener {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint8_t kNoPosition = 255;
    static constexpr uint32_t kRangedApproachUnit = 1692;
    // Farther than this from a building's attack position the figure first walks near it.
    static constexpr float kNearPosition = 5.0f;

    CGdJobChainAttackMelee(CGdFigure& owner, const CGdTarget& target, const CGtAttack& attack, int32_t useForceGoto);
    // Throws std::runtime_error on a version other than 1 or 2.
    CGdJobChainAttackMelee(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    // Leaves the target's listener list (and, for a building, its reservations).
    ~CGdJobChainAttackMelee() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;

    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

    uint8_t GetBuildingAttackPositionIndex() const { return m_BuildingAttackPositionIndex; }
    int32_t GetRangeWalk() const { return m_RangeWalk; }

protected:
    void ReleaseTarget() override;

private:
    void InitTarget();
    void NextStep(bool walked);
    void AttackBuilding(CGdBuilding& building, bool walked);
    void Strike();

    uint8_t m_BuildingAttackPositionIndex = kNoPosition;
    int32_t m_RangeWalk = 0;
};

// Walks into shooting range of a figure or building, shoots (Ranged1), recovers (Ranged2) and finishes.
// Record: version 2 (version 1 lacks UseForceGoto).
class CGdJobChainAttackRanged : public CGdJobChainAttack, public CGdBuildingListener, public CGdFigureListener {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint8_t kNoPosition = 255;

    CGdJobChainAttackRanged(CGdFigure& owner, const CGdTarget& target, const CGtAttack& attack,
                            int32_t useForceGoto);
    CGdJobChainAttackRanged(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    // Leaves the target's listener list (and, for a building, its reservations).
    ~CGdJobChainAttackRanged() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;

    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

    uint8_t GetAttackPositionBuilding() const { return m_AttackPositionBuilding; }

protected:
    void ReleaseTarget() override;

private:
    void Shoot();

    uint8_t m_AttackPositionBuilding = kNoPosition;
};

// Walks into the range of the attack's rod spell and uses the rod once on a figure, which may be a rotting
// corpse. Record: version 2 (version 1 lacks UseForceGoto).
class CGdJobChainRod : public CGdJobChainAttack, public CGdFigureListener {
public:
    static constexpr uint8_t kVersion = 2;

    CGdJobChainRod(CGdFigure& owner, const CGdTarget& target, const CGtAttack& attack, int32_t useForceGoto);
    CGdJobChainRod(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    // Leaves the target's listener list (and, for a building, its reservations).
    ~CGdJobChainRod() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;

    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

protected:
    void ReleaseTarget() override;

private:
    // The target figure when it is alive or a corpse a rod may use.
    CGdFigure* UsableTarget() const;
    void NextStep();
};
