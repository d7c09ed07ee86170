#pragma once

#include "GdSpellRecorded.h"
#include "GdSpellTargetCollector.h"

// Pacifies every figure around its caster, friend or foe, until `EndTime`: a check every `CheckSteps` steps
// puts a peace effect ending at that step on each figure in `Range` that has none yet, so late arrivals are
// caught as well. The caster is held for the whole time. The stronger the enemies, the shorter the peace
// (at most 300 steps, 50 when no enemy is near). Record: version 1, EndTime, CheckSteps, Range.
class CGdSpellPeace : public CGdSpellRecorded {
public:
    static constexpr uint32_t kCheckKey = 43;
    static constexpr uint32_t kLongest = 300;
    static constexpr uint32_t kWithoutEnemies = 50;

    // Living figures without a peace effect.
    class CCollectorPeace : public CGdSpellTargetCollector {
    public:
        bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;
    };

    CGdSpellPeace(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                  uint32_t spellId);
    // Throws std::runtime_error "CGdSpellPeace::CGdSpellPeace: savefile: wrong version!".
    CGdSpellPeace(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // One check: ends the peace once EndTime is reached.
    int Trigger(uint32_t key) override;

    // The peace's steps for `count` enemies of `levelSum` levels in all, from P21 and P25.
    uint32_t DurationFor(uint32_t count, float levelSum) const;
    uint32_t GetEndTime() const { return m_EndTime; }
    uint32_t GetCheckSteps() const { return m_CheckSteps; }
    float GetRange() const { return m_Range; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    void Check();

    uint32_t m_EndTime = 0;
    uint32_t m_CheckSteps = 0;
    float m_Range = 0.0f;
};
