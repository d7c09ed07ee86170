/*
 * Maps a kind number to a projectile class, registers the new projectile and ends the spell, all
 * within the constructor. The effect on the target is left to the projectile's arrival.
 */
#include "GdSpellProjectile.h"

#include "GdIdAdministration.h"
#include "GdProjectileArrow.h"
#include "GdProjectileEffects.h"
#include "GdProjectileLaunch.h"
#include "GdProjectileRockBullet.h"

CGdSpellProjectile::CGdSpellProjectile(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                       uint32_t spellId, uint32_t kind)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, false) {
    const CGdTarget& aim = GetTargetRecord();
    const bool valid = aim.Ref.Category == CATEGORY_WORLD || IsAttackableProjectileTarget(aim);
    if (valid) {
        // Stays null for a kind the switch does not know, and then nothing is registered.
        CGdProjectileBase* projectile = nullptr;
        switch (kind) {
            case 5:
            case 6:
                // Variant 3 needs both kind 5 and spell 192; kind 6 with the same spell gets 0.
                projectile = new CGdProjectileRockBullet(kind, source, sourceTeam, aim, kProjectileSpellSpeed,
                                                         spellId, power, kind == 5 && spellId == 192 ? 3 : 0);
                break;
            case 7:
            // Kind 11 has no class of its own: its projectile carries kind 7 and is saved as such.
            case 11:
                projectile = new CGdProjectileElemental(source, sourceTeam, aim, kProjectileSpellSpeed, spellId, power);
                break;
            case 10:
                projectile =
                    new CGdProjectileTowerArrow(source, sourceTeam, aim, kProjectileSpellSpeed, spellId, power);
                break;
            default:
                break;
        }
        if (projectile) CGdIdAdministration::GetInstance().AddEntity(projectile);
    }
    End();
}
