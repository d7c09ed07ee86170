/*
 * Registers an ice comet from within the constructor and ends the spell at once; damage and
 * follow-up come later, from the comet's own impact.
 */
#include "GdSpellIceComet.h"

#include "GdIdAdministration.h"
#include "GdProjectileEffects.h"
#include "GdProjectileLaunch.h"

CGdSpellIceComet::CGdSpellIceComet(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    const CGdTarget& aim = GetTargetRecord();
    // A target that no longer exists gives null, and the spell then ends without a comet.
    const CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(aim.Ref);
    // A ground point names no entity: nothing is launched.
    if (entity && aim.Ref.Category != CATEGORY_WORLD && entity->IsAttackableBy(nullptr)) {
        CGdIdAdministration::GetInstance().AddEntity(new CGdProjectileIceComet(
            source, sourceTeam, aim, kProjectileSpellSpeed, spellId, power, spellId == 190 ? 3 : 0));
    }
    End();
}
