/*
 * Abilities that act by changing their owner or its incoming damage. The walk-speed, fight-speed
 * and catapult classes change the owner in the constructor for new abilities; their loading
 * constructors do not repeat the change.
 */
#include "GdAbilityTraits.h"

#include "GdFigure.h"
#include "ResMain.h"

CGdAbilityWalkSpeed::CGdAbilityWalkSpeed(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {
    auto* figure = dynamic_cast<CGdFigure*>(&owner);
    // The ability itself still exists on an owner that is no figure; it just sets no speeds.
    if (!figure) return;
    CResMain::SWalkSpeed speed;
    CResMain::GetInstance().WalkSpeedGet(uint32_t(type), speed);
    figure->SetWalkSpeedWalk(speed.walk);
    figure->SetWalkSpeedRun(speed.run);
}

CGdAbilityFightSpeed::CGdAbilityFightSpeed(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {
    if (auto* figure = dynamic_cast<CGdFigure*>(&owner)) figure->AddFlags(CGdFigure::FLAG_TIME_FACTORS);
}

CGdAbilityFightSpeed::~CGdAbilityFightSpeed() {
    // Resolved by reference: an owner being torn down no longer answers as a figure.
    if (auto* figure = dynamic_cast<CGdFigure*>(GetOwnerRef().GetEntity())) {
        figure->ClearFlags(CGdFigure::FLAG_TIME_FACTORS);
    }
}

CGdAbilityCatapult::CGdAbilityCatapult(CGdEntity& owner) : CGdAbilityBase(owner, kType) {
    // The bit is added to the existing flags, so the others survive.
    if (auto* placed = dynamic_cast<CGdEntityPositioned*>(&owner))
        placed->SetFlags(uint8_t(placed->GetFlags() | 0x2));
}

// Changes the parts in place: 40 points of kind 1 become 10, while other kinds pass in full. Hit
// kind 3, a spell, is left untouched.
void CGdAbilityGhost::OnHit(CGdEntity*, uint32_t hitKind, CGdDamageList& damage) {
    if (hitKind == 3) return;
    for (SGdDamage& part : damage) {
        if (part.kind == 1 || part.kind == 3) part.amount = float(double(part.amount) * 0.25);
    }
}
