#pragma once

#include "GdProjectileBase.h"

// Kinds 3 and 4: a fireball, straight or (spells 145 and 147) on a high arc. On arrival it burns its target
// and the hostile, attackable entities around the target's point (parameter 10), nearest first, sharing the
// total (parameter 8) among at most parameter 17 of them; with the flying-target flag only flying figures
// besides the target, without it only buildings and walking figures. The target gets the follow-up spell
// (parameter 19). Save part: byte 2, the flag, the last straight-line point.
class CGdProjectileFireBall : public CGdProjectileSpellBase {
public:
    static constexpr uint8_t kFireBallVersion = 2;

    CGdProjectileFireBall(uint32_t kind, uint32_t source, uint8_t sourceTeam, const CGdTarget& target, float speed,
                          uint32_t spellId, float spellPower, uint32_t flyingTarget, uint32_t variant);
    // Flag and point are read only behind byte 2.
    CGdProjectileFireBall(uint32_t kind, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    uint32_t GetFlyingTarget() const { return m_FlyingTarget; }
    const CMatVector3& GetLastLinearPosition() const { return m_LastLinearPosition; }

protected:
    void Move() override;
    void Impact() override;

private:
    bool FliesOnArc() const;

    uint32_t m_FlyingTarget = 0;
    CMatVector3 m_LastLinearPosition;
};
