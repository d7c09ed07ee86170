/*
 * Checks the aim, works out whether it flies and registers the fireball, all within the
 * constructor, so the spell is over once it has been built.
 */
#include "GdSpellFireBall.h"

#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdProjectileFireBall.h"
#include "GdProjectileLaunch.h"

CGdSpellFireBall::CGdSpellFireBall(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, false) {
    const CGdTarget& aim = GetTargetRecord();
    uint32_t flying = 0;
    bool valid = aim.Ref.Category == CATEGORY_WORLD;
    if (aim.Ref.Category == CATEGORY_FIGURE || aim.Ref.Category == CATEGORY_BUILDING) {
        // A figure or building that no longer exists leaves valid at false.
        if (const CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(aim.Ref)) {
            if (const auto* figure = dynamic_cast<const CGdFigure*>(entity)) {
                // Keeps the bit as it is, not as 0 or 1; CGdProjectileFireBall only tests it
                // against 0.
                flying = figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
            }
            valid = entity->IsAttackableBy(nullptr);
        }
    }
    if (valid) {
        const uint32_t kind = spellId == 145 ? 4 : 3;
        const uint32_t variant = spellId == 182 ? 3 : 0;
        CGdIdAdministration::GetInstance().AddEntity(new CGdProjectileFireBall(
            kind, source, sourceTeam, aim, kProjectileSpellSpeed, spellId, power, flying, variant));
    }
    // Runs whether or not a fireball was launched.
    End();
}
