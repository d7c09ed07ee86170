// Health and mana regenerate a figure's pools; the amounts come from the figure and its player.
#include "GdAspectAttributes.h"

#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdTriggerManager.h"

namespace {
// An RTS figure whose player has more warriors than the player's effective limit does not heal.
bool IsOverWarriorLimit(const CGdFigure& figure) {
    if (figure.GetUnitID().GetKind() != RES_UNIT_RTS || figure.GetOwnerID() == 0) return false;
    const auto* player =
        dynamic_cast<const CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(figure.GetOwnerID()));
    return player && player->GetWarriorCount() > player->GetEffectiveWarriorLimit();
}

// The mana factor of a live spell of type 389 on the figure; 1.0 without one.
float ManaBoost(const CGdFigure& figure) {
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (const auto& link : figure.GetSpellLinks()) {
        if (link.spellType != 389) continue;
        if (const CGdEntity* spell = administration.GetEntity(link.spellId)) {
            return IGdSpellEntities::Get().GetManaFactor(*spell);
        }
    }
    return 1.0f;
}
}  // namespace

int CGdAspectHealth::Trigger(uint32_t) {
    const auto* figure = dynamic_cast<const CGdFigure*>(GetOwner());
    if (figure && !IsRegenerationBlocked() && GetCurrent() != GetMaximum() && !IsOverWarriorLimit(*figure)) {
        RegenerateFigure(float(double(figure->GetLevel()) * 2.0));
    }
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRegenerationDelay, kRegenerationKey);
    return 1;
}

int CGdAspectMana::Trigger(uint32_t) {
    if (const auto* figure = dynamic_cast<const CGdFigure*>(GetOwner())) {
        const uint32_t task = figure->GetTask();
        const double amount = task == CGdFigure::TASK_HERO || task == CGdFigure::TASK_AVATAR
                                  ? double(GetFullSum()) * 0.025
                                  : double(figure->GetLevel()) * 8.0;
        RegenerateFigure(float(amount), ManaBoost(*figure));
    }
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRegenerationDelay, kRegenerationKey);
    return 1;
}
