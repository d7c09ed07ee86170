#pragma once

#include <vector>

#include "GdFigureListener.h"
#include "GdSpellBase.h"

// The entity's own target record, as the summon and charm spells aim their effects at a figure.
CGdTarget SummonTargetOf(const CGdEntity& entity);

// Counts the living figures that one summoning spell made for one caster (the target) and blocks that spell
// in the caster's spell memory while no more may be summoned. Hears of the figures' deaths as their
// listener. Placed through CGdSpellBase::AddToUnitCountLimit; never scheduled.
class CGdSpellLimitUnitCountEffect : public CGdSpellBase, public CGdFigureListener {
public:
    static constexpr uint32_t kSpellId = 173;
    static constexpr uint8_t kVersion = 1;

    // The caster may keep count + 1 figures of the tracked spell. Ends at once when the target is not living.
    CGdSpellLimitUnitCountEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 int32_t count, uint32_t trackedSpell);
    // Restores the listener link and the blocked state; throws std::runtime_error
    // "CGdSpellLimitUnitCountEffect::CGdSpellLimitUnitCountEffect: savefile: wrong version!" on another
    // version.
    CGdSpellLimitUnitCountEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellLimitUnitCountEffect() override;

    int Trigger(uint32_t) override { return 1; }
    // Leaves every watched figure that still exists.
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    // One more summoned figure, watched until it dies or goes.
    void AddUnit(CGdFigure& figure);
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

    uint32_t GetTrackedSpell() const { return m_TrackedSpell; }
    int32_t GetPossibleUnits() const { return m_PossibleUnits; }
    const std::vector<uint32_t>& GetUnits() const { return m_Units; }

private:
    void LeaveUnits();
    void ReleaseUnit(CGdFigure& figure);
    void UpdateBlocked() const;

    uint32_t m_TrackedSpell = 0;
    int32_t m_PossibleUnits = 0;
    std::vector<uint32_t> m_Units;
};

// Strikes its figure down at the end step (a summoned figure's lifetime). No record of its own: the
// wake-up travels in the base record.
class CGdSpellLimitLifetimeEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 110;
    static constexpr uint32_t kKey = 53;
    static constexpr float kDamage = 64000.0f;

    // Ends at once when the target is gone.
    CGdSpellLimitLifetimeEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                uint32_t endStep);
    CGdSpellLimitLifetimeEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // A new effect on the figure, registered with the id administration.
    static CGdSpellLimitLifetimeEffect* Place(uint32_t source, uint8_t sourceTeam, float power,
                                              const CGdEntity& figure, uint32_t endStep);

    // The lethal hit; the figure's death ends the spell.
    int Trigger(uint32_t key) override;
};

// Strikes its caster down when it ends while the game runs: the caster dies with the figure it is bound to.
class CGdSpellDieTooEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 134;
    static constexpr float kDamage = 64000.0f;

    // Ends at once when the target is not living.
    CGdSpellDieTooEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId = kSpellId);
    CGdSpellDieTooEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t) override { return 1; }
    void End() override;
};
