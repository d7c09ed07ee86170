#pragma once

#include <set>

#include "GdSpellBase.h"

// A ring of fire growing from the target point by P10 × 100 / P20 a step to its radius P10 in P20
// milliseconds. Each entity it reaches is considered once: a hostile, living, attackable one of the target's
// layer that neither is immune to fire nor resists takes a fire hit of P9 and gets the spell P19. The caster
// is never hit. Without its caster the storm tells hostility by the team it was cast for. Runs on the
// every-step list with key 27.
class CGdSpellFireStorm : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 3;
    static constexpr uint32_t kKey = 27;

    CGdSpellFireStorm(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    // Version 3, or 2 without `TargetFlying` (0). Throws std::runtime_error "CGdSpellFireStorm::
    // CGdSpellFireStorm: save file: wrong version!" on another.
    CGdSpellFireStorm(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellFireStorm() override;

    // Any key runs one step.
    int Trigger(uint32_t key) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The base feed and `TriggerCount` only.
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetCurrentRadius() const { return m_CurrentRadius; }
    uint32_t GetTriggerCount() const { return m_TriggerCount; }
    uint32_t GetTargetFlying() const { return m_TargetFlying; }
    const std::set<uint32_t>& GetHitEntities() const { return m_HitEntities; }

private:
    void RunStep();
    // Whether the layer of the storm's target lets it reach the entity.
    bool IsOnTargetLayer(const CGdEntity& entity) const;

    float m_CurrentRadius = 0.0f;
    uint32_t m_TriggerCount = 0;
    uint32_t m_TargetFlying = 0;
    // Every entity considered, and the caster.
    std::set<uint32_t> m_HitEntities;
};
