#pragma once

#include "GdSpellRecorded.h"

// Slows a figure of at most level P22 to P31 per cent of its walk speed for P21 milliseconds, unless it
// resists; whatever was taken off the figure's walk speed modifier is given back exactly once, when the
// spell ends. Record: version 1, WalkSpeedModifier.
class CGdSpellSlowWalk : public CGdSpellRecorded {
public:
    static constexpr uint32_t kEndKey = 92;

    CGdSpellSlowWalk(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
    // Throws std::runtime_error "CGdSpellSlowWalk::CGdSpellSlowWalk: savefile: wrong version!".
    CGdSpellSlowWalk(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void End() override;
    float GetWalkSpeedModifier() const { return m_WalkSpeedModifier; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    float m_WalkSpeedModifier = 0.0f;
};
