/*
 * Registers a projectile for a living, attackable target and ends the spell; whether the target is
 * a shadow creature of a low enough level is tested only on arrival.
 */
#include "GdSpellUncoverShadow.h"

#include "GdIdAdministration.h"
#include "GdProjectileEffects.h"
#include "GdProjectileLaunch.h"

CGdSpellUncoverShadow::CGdSpellUncoverShadow(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    // A dead or missing target gives null, so nothing is launched.
    const CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity();
    if (entity && entity->IsAttackableBy(nullptr)) {
        CGdIdAdministration::GetInstance().AddEntity(new CGdProjectileUncoverShadow(
            source, sourceTeam, GetTargetRecord(), kProjectileSpellSpeed, spellId, power));
    }
    End();
}
