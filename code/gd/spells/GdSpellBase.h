#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdDamageList.h"
#include "GdEntity.h"
#include "GdTarget.h"

class CGdAspectAttributesBase;
class CGdEntityPositioned;
class CGdFigure;
class CGtAttack;
class CResSpell;

// Base of every spell: a short-lived entity of category 16 that carries one effect from its source (the
// caster, which may be gone meanwhile) to its target. It links itself to the entity it acts on, wakes through
// the step clock with keys of its own and ends once; the id administration deletes an ended spell after the
// step. A map keeps only the spell id and the entity record of each spell; a save game keeps the whole state
// behind version bytes. Game-logic thread only.
class CGdSpellBase : public CGdEntity {
public:
    static constexpr uint8_t kVersion = 2;
    enum EFlags : uint32_t {
        FLAG_ENDED = 0x1,      // deleted after the current step
        FLAG_SCHEDULED = 0x2,  // has events with the step clock
    };
    enum EHateKind : int32_t {
        HATE_RESISTED = 0,
        HATE_IMMUNE = 1,
        HATE_AFFECTED = 2,
    };

    // A new spell (a new entity id). Unless the target is the world, a living target entity is tested for
    // stacking (an earlier spell of the id that the test replaces ends) and gets this spell's link; a cast by
    // a building is shown. With `showCast` the cast is shown at the target's position.
    CGdSpellBase(uint32_t source, uint8_t sourceTeam, uint32_t spellId, float power, const CGdTarget& target,
                 bool showCast);
    // Read after the factory took the spell id, category and sub-category. A map record (mode 1) holds the
    // entity record only: no source (0), team 255, target or power (0). A save game adds the spell part;
    // throws std::runtime_error "CGdSpellBase::CGdSpellBase: save file: wrong version!" on an unknown
    // version.
    CGdSpellBase(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellBase() override = default;

    // The spell id, the entity record, then (save games) the spell part.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    uint8_t GetTeam() const override { return m_SourceTeam; }
    uint32_t GetOwnerID() const override { return 0; }
    bool IsAlive() const override { return true; }
    // The spell itself (category 16) at (0, 0).
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // Ends the spell once: its link leaves the target, its events leave the clock, and a figure whose attacks
    // it changed rebuilds them.
    virtual void End();
    // The answers and reactions a spell class may give; the base's are neutral.
    virtual bool ModifiesAttacks() const { return false; }
    virtual void ModifyAttacks(std::vector<CGtAttack>& /*attacks*/) {}
    virtual bool IsPetAssist() const { return false; }
    virtual bool IsPetBound() const { return false; }
    virtual void OnHitReceived(CGdEntity* /*attacker*/, uint32_t /*kind*/, CGdDamageList& /*damage*/) {}
    virtual void OnHitDealt(CGdEntity* /*victim*/, uint32_t /*kind*/, CGdDamageList& /*damage*/) {}
    virtual void OnKilled(CGdEntity* /*victim*/) {}
    virtual void OnStrike(CGdEntity& /*victim*/, uint32_t /*kind*/) {}
    virtual void OnShadowEvent(uint32_t /*value*/) {}
    // The figure it is linked to refuses player commands (its combat is overridden).
    virtual bool BlocksCommands() const { return false; }
    virtual bool IsActiveLink() const { return true; }
    virtual int32_t GetAttackThisType() const { return 0; }
    virtual bool IsAttackThisOneShot() const { return false; }
    virtual float GetFightSpeedBonusPercent() const { return 0.0f; }
    virtual float GetManaFactor() const { return 1.0f; }
    virtual uint32_t GetSourcePlayer() const { return 0; }

    uint32_t GetSpellID() const { return m_SpellID; }
    uint32_t GetSourceID() const { return m_Source; }
    uint8_t GetSourceTeam() const { return m_SourceTeam; }
    float GetPower() const { return m_SpellPower; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsEnded() const { return (m_Flags & FLAG_ENDED) != 0; }
    const CGdTarget& GetTargetRecord() const { return m_Target; }
    const CResSpell& GetRecord() const { return *m_Record; }

    // The parameter of `key` at the spell's power; 0 when the record has none.
    float GetParameter(uint32_t key, uint32_t argument = 0) const;
    CGdEntityPositioned* GetSource() const;
    CGdEntityPositioned* GetTarget() const;
    // The entity's reference (category, sub-category, id) is the spell's target reference.
    bool IsOwnTarget(const CGdEntity& entity) const { return entity.GetRef() == m_Target.Ref; }
    // At least one step ahead: an event for the running step would be lost.
    void TriggerAddDelayed(int32_t delay, uint32_t key);
    void TriggerAddAtStep(uint32_t step, uint32_t key);

    void ShowHitEffect(CGdEntity* entity) const;
    void ShowResistEffect(CGdEntity* entity) const;
    void NotifySpellTargetEvent(CGdEntity* entity) const;
    // A figure's lasting effect; returns the entity.
    CGdEntity* ShowBuffEffect(CGdEntity* entity);
    void ShowCastAtTargetPosition();
    // The ground shakes at the point (the height is the terrain's there) with the strength.
    static void NotifyShakeAtPosition(float x, float height, float z, double strength);
    void AddHateToSource(int32_t kind, CGdEntity* entity) const;
    void BreakHypnosisAndInvisibility(CGdEntity* entity, bool show) const;
    // The record's one-hot damage-type byte as 1 to 8; false (type 0) for any other byte.
    bool GetDamageType(int32_t& type) const;
    // Heals by `amount` (raised by the source's effect bonuses); refused (false) without a health aspect and
    // for carriers of ability 442. Unless `noHate`, healers share the threat of what they healed.
    bool Heal(CGdEntity* entity, float amount, bool noHate);
    // 0 hit, 1 immune (with `checkImmunity`), 2 resisted (spell hits only).
    int32_t TestHit(CGdEntity* target, uint32_t kind, CGdDamageList damage, CGdEntityPositioned* source,
                    bool checkImmunity) const;
    // Nothing without a source; the hit goes on as a spell hit (kind 3).
    int32_t ApplyDamage(CGdEntity* target, uint32_t kind, CGdDamageList damage, CGdEntityPositioned* source,
                        bool checkImmunity) const;
    // Not while the figure talks.
    void FreezeFigure(CGdFigure& figure, uint32_t duration) const;
    // A duration parameter (milliseconds) as steps, truncated.
    int32_t GetDurationSteps(uint32_t key) const;
    // Counts a figure this spell summoned against the caster's limit of it (a unit-count effect tracking this
    // spell id, made with int(parameter 46) when the caster has none of spell 173 at all; nothing when the
    // caster's effects track only other spells). Defined with the summon effects.
    void AddToUnitCountLimit(CGdFigure& figure);
    // A count parameter, truncated; 0 for a negative value.
    uint32_t GetCountParameter(uint32_t key) const;
    // A spell hit (kind 3) from the spell's source of one damage entry; nothing for an entity not placed.
    void TakeSpellHit(CGdEntity* entity, uint32_t damageType, float amount) const;
    static uint32_t GetNow();
    // The entity's armour (aspect 10), or null.
    static CGdAspectAttributesBase* GetArmor(CGdEntity* entity);

protected:
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    // The frame of a class's dump: its header, its checksum over the whole feed and the base block.
    void DumpClassHeader(CBaseStreamTextOutput& out, const char* className) const;
    static void DumpClassFooter(CBaseStreamTextOutput& out, const char* className);
    // The target's ground position; a placed figure, object or resource target keeps its current one.
    CMatVector2 UpdateTargetPosition() { return m_Target.GetPosition(true); }

private:
    void DumpBaseBlock(CBaseStreamTextOutput& out) const;
    void BaseCrc(CBaseStreamOutput& checksum) const;

    uint32_t m_Source = 0;
    uint8_t m_SourceTeam = 255;
    uint32_t m_SpellID = 0;
    CGdTarget m_Target;
    uint32_t m_Flags = 0;
    float m_SpellPower = 0.0f;
    const CResSpell* m_Record = nullptr;
};

// total / count, no more than `cap` unless the cap is 0.
float SpellDivideCapped(float total, uint32_t count, float cap);
