#pragma once

#include "GdSpellBase.h"

class CGdFigure;

// A spell that does all its work in its constructor and ends there: it is never scheduled, never woken and
// never saved (the stream factory has no case for its ids). The classes below act on the figures around a
// point; most of them place a timed effect spell on each one.
class CGdSpellImmediate : public CGdSpellBase {
public:
    int Trigger(uint32_t) override { return 1; }

protected:
    CGdSpellImmediate(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId)
        : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {}

    // The target point (the target entity's current position); false when it lies outside the world.
    bool TargetPointInWorld(CMatVector2& point);
    static bool IsInsideWorld(const CMatVector2& point);
    // The hit test of a spell that places an effect on an enemy: true on a hit; otherwise the figure hates the
    // caster as an immune or resisting one and the resistance is shown.
    bool PassesHitTest(CGdEntityPositioned& figure, CGdEntityPositioned* caster);
    // Registers an effect spell made for a figure.
    static void Place(CGdEntity* effect);
};

// Lowers the armour of up to int(P17) enemy figures within P10 of the target point by P31 per cent, by no
// more than P32, through armour effects of spell int(P19) lasting P21 milliseconds.
class CGdSpellAreaDecay : public CGdSpellImmediate {
public:
    CGdSpellAreaDecay(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

private:
    void Act();
};

// Raises the armour of up to int(P17) + 1 friends of the caster within P10 of the target point by P9 for P21
// milliseconds (armour effects of spell int(P19)).
class CGdSpellAreaShield : public CGdSpellImmediate {
public:
    CGdSpellAreaShield(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

private:
    void Act();
};

// Shares P8 mental damage (at most P2 each unless P2 is 0) among up to int(P17) enemy figures within P10 of
// the target point, each share weighted by the figure's mana against its health (0.4 to 3.0). Carriers of
// ability 442 are left out, and so is a figure without both a mana and a health aspect.
class CGdSpellAreaShock : public CGdSpellImmediate {
public:
    CGdSpellAreaShock(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

    static constexpr float kMinFactor = 0.4f;
    static constexpr float kMaxFactor = 3.0f;

private:
    void Act();
};

// Shakes the ground at the target point and hurts up to int(P17) walking enemy figures (P44) and buildings
// (P45) within P10 by that amount less their armour, never by less than 0.
class CGdSpellShakingEarth : public CGdSpellImmediate {
public:
    CGdSpellShakingEarth(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);

private:
    void Act();
};

// Silences up to int(P17) enemy figures within P10 of the caster for P21 × P27 ÷ level × 0.01 steps, at
// most 300 (also for a figure of level 0), and breaks their hypnosis and invisibility.
class CGdSpellSilence : public CGdSpellImmediate {
public:
    static constexpr int32_t kMaxSteps = 300;

    CGdSpellSilence(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    // The silence of a figure of the level: strength ÷ level × 0.01 steps, truncated, at most kMaxSteps.
    static int32_t SilenceSteps(float strength, uint16_t level);

private:
    void Act();
};

// Puts the ravage effect of spell int(P19) on the caster owner's figures within P10 of the target point,
// except the caster and figures with ability 93.
class CGdSpellRavage : public CGdSpellImmediate {
public:
    CGdSpellRavage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

private:
    void Act();
};

// Casts spell int(P19) from the caster on up to int(P17) + 1 of its friends within P10 of the target point.
class CGdSpellWillPowerArea : public CGdSpellImmediate {
public:
    CGdSpellWillPowerArea(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);

private:
    void Act();
};

// Makes up to int(P17) enemy figures within 5 of the target entity, in a narrow arc seen from the caster,
// drop what they do and attack the caster once (Type 1 for spell 164, else 0).
class CGdSpellTaunt : public CGdSpellImmediate {
public:
    static constexpr uint32_t kFiercerSpellId = 164;
    static constexpr float kRadius = 5.0f;
    static constexpr float kHalfAngle = 12.5f;

    CGdSpellTaunt(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

private:
    void Act();
};

// Stuns a target of at most level int(P22) for P16 milliseconds: a stun effect (spell 160) and a freeze.
class CGdSpellSimpleStun : public CGdSpellImmediate {
public:
    static constexpr uint32_t kStunSpellId = 160;

    CGdSpellSimpleStun(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);

private:
    void Act();
};

// Takes the caster to a free place near the target point and its friends within P10 (up to int(P17), not
// the avatar) along beside it. A caster that finds no place stays, and the friends gather around it.
class CGdSpellTeleport : public CGdSpellImmediate {
public:
    static constexpr float kSearchDistance = 10.0f;

    CGdSpellTeleport(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    // A free place for the figure near the point, in the point's path sector: false when the point has none
    // (blocked or off the path map) or no place is free. With `checkFigures` standing figures count.
    static bool FindPlace(const CGdFigure& figure, const CMatVector2& point, const CMatVector2& distance,
                          bool checkFigures, CMatVector2& out);

private:
    void Act();
    void MoveCaster(CGdFigure& caster);
    void MoveFriend(CGdFigure& friendFigure, const CMatVector2& centre);
};
