// The figure's side of its combat aspect.
#include "GdFigure.h"

#include "GdAspectCombat.h"

void CGdFigure::CreateCombatAspect() {
    // The shadow-creature ability listens to this aspect once that ability exists.
    new CGdAspectCombat(*this);
}

bool CGdFigure::IsCombatOn() const {
    const auto* combat = static_cast<const CGdAspectCombat*>(GetAspect(CGdAspect::TYPE_COMBAT));
    return combat && combat->IsOn() != 0;
}
