#pragma once

#include "GdProjectileBase.h"

// Kinds 5 and 6: a catapult's rock on a high arc. At a figure or building it hits that one alone with three
// times its direct damage (parameter 9) less the effective armour; at a point on the ground it hits the
// hostile entities around (parameter 10, at most parameter 17 + 1): the nearest, when within 1 m, with
// three times the direct damage, the others with the splash damage (parameter 2). Rock hits are of kind 4.
// Save part: byte 2, the last straight-line point.
class CGdProjectileRockBullet : public CGdProjectileSpellBase {
public:
    static constexpr uint8_t kRockVersion = 2;

    CGdProjectileRockBullet(uint32_t kind, uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                            float speed, uint32_t spellId, float spellPower, uint32_t variant);
    // The point is read only behind byte 2.
    CGdProjectileRockBullet(uint32_t kind, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The base feed without spell id and power, then the last straight-line point.
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    const CMatVector3& GetLastLinearPosition() const { return m_LastLinearPosition; }

protected:
    void Move() override;
    void Impact() override;

private:
    CMatVector3 m_LastLinearPosition;
};
