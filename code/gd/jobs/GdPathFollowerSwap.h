#pragma once

#include "GdPathFollowerBase.h"

// Kind 11: finishes a swap of places for a figure that had no follower of its own. The figure's world
// position already jumped to the freed place; each update glides its visual position there (the glide of
// the swapping state) and gives 1 once it arrived, 0 before. Adds no fields; the state field is not used.
class CGdPathFollowerSwap : public CGdPathFollowerBase {
public:
    CGdPathFollowerSwap(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target) {}
    // The base record, then the kind's version byte, which is not tested. Throws what the base reader throws.
    CGdPathFollowerSwap(CGdFigure& figure, CBaseStreamInput& in);

    int32_t Update() override;
    float GetRemainingDistance() const override { return 0.0f; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
};

// Kind 12: steps the figure along a direction (the target's position taken as a vector, held in Goal), one
// walking step per update, until it no longer crowds a standing figure: 0 while it does, 1 when done, 3 when
// the step would leave the world margin, land on a cell that does not admit the figure or hit a neighbour.
// The direction is normalised when used, so a target handed over as a position cannot make the figure jump.
class CGdPathFollowerStepAside : public CGdPathFollowerBase {
public:
    CGdPathFollowerStepAside(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target) {}
    // As the swap follower's.
    CGdPathFollowerStepAside(CGdFigure& figure, CBaseStreamInput& in);

    int32_t Update() override;
    float GetRemainingDistance() const override { return 0.0f; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
};
