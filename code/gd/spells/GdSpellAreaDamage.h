#pragma once

#include <functional>

#include "GdSpellBase.h"
#include "GdSpellTargetCollector.h"

// Instant spells that hurt several enemy figures around a point at once. Each runs its whole effect in its
// constructor and ends there, so none of them ever reaches a save; record, dump and checksum are the base's.

// The entity's ground point (world x and z), the distance of two ground points, and whether a point lies
// in the world (false without one).
CMatVector2 SpellGroundOf(const CGdEntityPositioned& entity);
float SpellGroundDistance(const CMatVector2& a, const CMatVector2& b);
bool SpellInsideWorld(const CMatVector2& point);

// The figures within `radius` of `centre` that `keep` accepts, nearest to `from` first. Figures at the same
// distance keep the order of the query, so none of them is lost and a cut is reproducible.
CGdSpellTargetList SpellNearestFigures(const CMatVector2& centre, float radius, const CMatVector2& from,
                                       const std::function<bool(CGdEntityPositioned&)>& keep);

// Base of the area damage spells: the share of damage every enemy figure around the target point gets.
class CGdSpellAreaDamage : public CGdSpellBase {
public:
    int Trigger(uint32_t) override { return 1; }

protected:
    CGdSpellAreaDamage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId)
        : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {}
    // The living enemy figures within P10 of the target point, nearest first and at most P17 of them, and
    // each one's share of the total damage P8 capped at P2. Nothing when the point lies outside the world
    // or, with `needCaster`, the caster is gone.
    bool CollectVictims(bool needCaster, CGdSpellTargetList& victims, float& share);
};

// Shares P8 holy damage (type 3) among the enemies around the point; flying figures take P1 more each.
class CGdSpellDivineBolt : public CGdSpellAreaDamage {
public:
    CGdSpellDivineBolt(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);
};

// Shares P8 black damage (type 7) among the enemies around the point.
class CGdSpellAreaPain : public CGdSpellAreaDamage {
public:
    CGdSpellAreaPain(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
};

// As area pain, and the caster is healed by what the victims really lost.
class CGdSpellAreaLifeTap : public CGdSpellAreaDamage {
public:
    CGdSpellAreaLifeTap(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
};

// Kills the enemies around the point whose health is below P9 (spell 119: only the nearest one). In game
// mode 1 it strikes everything around the local avatar instead, harder the more wounded a victim is.
class CGdSpellExtinct : public CGdSpellAreaDamage {
public:
    CGdSpellExtinct(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);

private:
    void Strike();
};

// Hits the P17 nearest hostile figures within P10 of the point with P2 holy damage, no immunity check.
class CGdSpellThunderFlash : public CGdSpellAreaDamage {
public:
    CGdSpellThunderFlash(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);

private:
    void Strike();
};
