#pragma once

#include <cstdint>
#include <string>

#include "GdDamageList.h"
#include "GdEntityPositioned.h"
#include "GdTarget.h"
#include "MatVector3.h"

class CGdReadReplacements;

class CGdListenerLoadSaveLoad;

// A ranged hit on its way: a positioned entity of category 15 whose sub-category is its kind. Every step
// (key 17) it moves towards its end point, on a straight line or on an arc above it, and once there its
// class's Impact runs and it deletes itself. Its start point comes from the shooter, its end point from the
// target (a figure's eye height, a building's aim point nearest to the shooter, or the ground), and a figure
// target is followed every step. Maps keep only the positioned-entity record; save games add the flight
// state behind version 3. Game-logic thread only.
class CGdProjectileBase : public CGdEntityPositioned {
public:
    static constexpr uint8_t kVersion = 3;
    static constexpr uint32_t kTriggerKey = 17;
    static constexpr int kMapMode = 1;

    // Registers with the step clock (every step, key 17); start, end and eye height are 0 until the class
    // launches it.
    CGdProjectileBase(uint32_t kind, uint32_t source, uint8_t sourceTeam, const CGdTarget& target, float speed);
    // Read after the factory took category and sub-category. Save games: the flight part; throws
    // std::runtime_error "CGdProjectileBase::CGdProjectileBase: save, unhandled version! (Version: v /
    // Current: 3)" on another version. The clock events come back with the entity record.
    CGdProjectileBase(uint32_t kind, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdProjectileBase() override;

    // Moves by the class's flight, then CheckArrival; the projectile may be gone afterwards. Returns 1.
    int Trigger(uint32_t key) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    uint8_t GetTeam() const override { return m_SourceTeam; }

    virtual bool IsSpellProjectile() const { return false; }
    // The visual the visualisation shows for it; empty for arrows.
    virtual std::string GetVisualName() const { return std::string(); }

    uint32_t GetSource() const { return m_Source; }
    uint8_t GetSourceTeam() const { return m_SourceTeam; }
    const CGdTarget& GetTargetRecord() const { return m_Target; }
    float GetSpeed() const { return m_Speed; }
    const CMatVector3& GetStartPosition() const { return m_StartPosition; }
    const CMatVector3& GetEndPosition() const { return m_EndPosition; }
    float GetTargetEyeHeight() const { return m_TargetEyeHeight; }

    // The target's armour (aspect 10; 0 without) lowered by the source's armour-pierce bonuses while the
    // source exists.
    float GetEffectiveArmor(const CGdEntity& target) const;
    // 1 less the source's armour-pierce bonuses (its effect-bonus abilities); 1 without the source.
    double GetArmorPierceFactor() const;
    // The terrain height under (x, z); 0 without a world.
    static float GetTerrainHeight(float x, float z);

protected:
    // One move of the class's flight.
    virtual void Move() = 0;
    // What arrival does; nothing here.
    virtual void Impact() {}
    // The launch sequence of a new projectile: face the target, end point, start point from the launch
    // variant, and the entity placed at the start.
    void Launch(uint32_t variant);
    void InitEndPosition();
    void UpdateEndPosition();
    void InitStartPosition(uint32_t variant);
    void MoveStraight();
    // `lastLinear` is the point the flight has reached on the straight line; with `noMove` the projectile
    // only turns towards its next point.
    void MoveArc(CMatVector3& lastLinear, float height, float lengthScale, bool noMove);
    // Below 0.01 on the ground from the end point: Impact, then the projectile deletes itself. True when it
    // did.
    bool CheckArrival();

    CGdTarget& Target() { return m_Target; }
    CGdEntityPositioned* GetSourceEntity() const;
    static void DumpPosition(CBaseStreamTextOutput& out, const char* label, const CMatVector3& position);
    static void DumpHeader(CBaseStreamTextOutput& out, const char* className, const CGdEntity& whole);
    static void DumpFooter(CBaseStreamTextOutput& out, const char* className);
    static void WritePosition(CBaseStreamOutput& out, const CMatVector3& position);
    static void ReadPosition(CBaseStreamInput& in, CMatVector3& position);
    // A point of the flight read from a save game: each component not finite or beyond kPositionLimit is noted
    // in `replaced` as "<name> x: <value>, now <fallback's>" and replaced by the fallback's.
    static void KeepPointDefined(CGdReadReplacements& replaced, const char* name, CMatVector3& point,
                                 const CMatVector3& fallback);

private:
    uint32_t m_Source = 0;
    uint8_t m_SourceTeam = 255;
    CGdTarget m_Target;
    float m_Speed = 0.0f;
    CMatVector3 m_StartPosition;
    CMatVector3 m_EndPosition;
    float m_TargetEyeHeight = 0.0f;
};

// A projectile that carries a spell (id and power) instead of an attack. Its spell power answers every
// spell-power question. The save part is version 1; another version leaves id and power 0.
class CGdProjectileSpellBase : public CGdProjectileBase {
public:
    static constexpr uint8_t kSpellVersion = 1;

    CGdProjectileSpellBase(uint32_t kind, uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                           float speed, uint32_t spellId, float spellPower);
    CGdProjectileSpellBase(uint32_t kind, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    float GetSpellPower(uint32_t) const override { return m_SpellPower; }
    bool IsSpellProjectile() const override { return true; }
    // Entry 7 of the spell record's names; empty without a record.
    std::string GetVisualName() const override;

    uint32_t GetSpellID() const { return m_SpellID; }
    float GetProjectileSpellPower() const { return m_SpellPower; }

    // A spell hit of the source on the target unless the target is immune, dead or resists; then its hate
    // turns to the source and the resisted spell is reported. Nothing without either. True when it landed.
    bool DealSpellDamage(CGdEntity* target, uint32_t kind, CGdDamageList damage, CGdEntity* source) const;

protected:
    // The spell's parameter at the projectile's power, or at `level`; 0 without a record or parameter.
    float GetParameter(uint32_t key) const;
    float GetParameterAt(uint32_t key, float level) const;
    // A count or id parameter, truncated; 0 for a negative value.
    uint32_t GetWholeParameter(uint32_t key, float level) const;
    // Casts `spellId` from the projectile's source and team at its power on `target`.
    void CastFollowUp(uint32_t spellId, const CGdTarget& target) const;

private:
    uint32_t m_SpellID = 0;
    float m_SpellPower = 0.0f;
};
