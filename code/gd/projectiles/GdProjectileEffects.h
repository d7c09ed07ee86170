#pragma once

#include "GdProjectileBase.h"

// The straight spell projectiles whose save part is a byte 2 that is read and ignored. Each acts only when its
// target is a living entity on arrival.

// Kind 7: starts its follow-up spell (parameter 19) on the target.
class CGdProjectileElemental : public CGdProjectileSpellBase {
public:
    static constexpr uint32_t kKind = 7;

    CGdProjectileElemental(uint32_t source, uint8_t sourceTeam, const CGdTarget& target, float speed,
                           uint32_t spellId, float spellPower);
    CGdProjectileElemental(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

protected:
    void Move() override { MoveStraight(); }
    void Impact() override;
};

// Kind 8: ice damage shared among the enemies around the target (parameters 8, 2, 10, 17); each figure it
// lands on gets spell parameter 49; then the follow-up spell (parameter 19) on the target.
class CGdProjectileIceComet : public CGdProjectileSpellBase {
public:
    static constexpr uint32_t kKind = 8;

    CGdProjectileIceComet(uint32_t source, uint8_t sourceTeam, const CGdTarget& target, float speed,
                          uint32_t spellId, float spellPower, uint32_t variant);
    CGdProjectileIceComet(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

protected:
    void Move() override { MoveStraight(); }
    void Impact() override;
};

// Kind 9: brings a shadow creature whose level is not above parameter 22 out of the shadows, and turns its
// hate to the source.
class CGdProjectileUncoverShadow : public CGdProjectileSpellBase {
public:
    static constexpr uint32_t kKind = 9;

    CGdProjectileUncoverShadow(uint32_t source, uint8_t sourceTeam, const CGdTarget& target, float speed,
                               uint32_t spellId, float spellPower);
    CGdProjectileUncoverShadow(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

protected:
    void Move() override { MoveStraight(); }
    void Impact() override;
};
