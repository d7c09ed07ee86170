// The figure's side of its combat aspect.
#include "GdFigure.h"

#include "GdAspect.h"

void CGdFigure::CreateCombatAspect() {}

bool CGdFigure::IsCombatOn() const {
    return HasAspect(CGdAspect::TYPE_COMBAT);
}
