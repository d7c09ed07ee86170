/*
 * Carries out two instant spells that put a hero or avatar back into play: one moves a living hero
 * beside the caster's avatar, the other has the owning player spawn a dead figure anew. Each
 * constructor passes the target's id to Act and then ends the spell, whether or not Act found
 * anything to do.
 */
#include "GdSpellSummonHero.h"

#include "GdAspectHeroFigure.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdPlayerBase.h"
#include "ResUnitID.h"

namespace {
CGdFigure* FigureOf(uint32_t id) {
    return dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
}
}  // namespace

// --- summon hero ---

CGdSpellSummonHero::CGdSpellSummonHero(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                       uint32_t)
    : CGdSpellImmediate(source, sourceTeam, power, target, kSpellId) {
    Act(target.Ref.ID);
    End();
}

void CGdSpellSummonHero::Act(uint32_t heroId) {
    if (!CGdCommands::CheckCmdTeleportToFigure(GetSourceID(), heroId, false)) return;
    CGdFigure* avatar = FigureOf(GetSourceID());
    CGdFigure* hero = FigureOf(heroId);
    if (!avatar || !hero) return;
    const CMatVector3& at = avatar->GetWorldPosition();
    // The avatar's own spot is left out: the hero arrives beside it.
    CMatVector2 spot;
    // The ground plane is x and z, so the vector's y holds the world z: an avatar at (120, 8, 45)
    // is searched around (120, 45), and a spot of (124, 47) becomes (124, 0, 47) below.
    if (!CGdSpellTeleport::FindPlace(*hero, CMatVector2(at.x, at.z), CMatVector2(kSearchDistance, kSearchDistance),
                                     true, spot)) {
        return;
    }
    // Every test that can fail lies above, so a failed cast leaves the hero's pets and jobs
    // untouched.
    CGdFigureToolBox::EndPetSpells(*hero);
    CGdFigureToolBox::StopFigure(*hero, 0);
    hero->GetJobManager().AddIdleChain();
    hero->SetPosition(CMatVector3(spot.x, 0.0f, spot.y));
}

// --- resurrection party ---

CGdSpellResurrectionParty::CGdSpellResurrectionParty(uint32_t source, uint8_t sourceTeam, float power,
                                                     const CGdTarget& target, uint32_t)
    : CGdSpellImmediate(source, sourceTeam, power, CasterTarget(source), kSpellId) {
    // The base was given the caster as its target, so the dead figure's id has to come from the
    // parameter and not from the spell's own target record.
    Act(target.Ref.ID);
    End();
}

CGdTarget CGdSpellResurrectionParty::CasterTarget(uint32_t source) {
    CGdTarget target;
    target.Ref = CGdEntityRef(CATEGORY_FIGURE, 0, source);
    return target;
}

void CGdSpellResurrectionParty::Act(uint32_t deadId) {
    CGdFigure* dead = FigureOf(deadId);
    // The fallen figure must still exist as an entity, because its place, owner and unit kind are
    // read from it.
    if (!dead || dead->IsAlive()) return;
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(dead->GetOwnerID());
    if (!player) return;
    const CMatVector3& at = dead->GetWorldPosition();
    const CMatVector2 position(at.x, at.z);
    // An avatar needs only the position; a hero also needs its place in the player's list, which
    // its hero aspect supplies.
    if (dead->GetUnitID().GetKind() == RES_UNIT_AVATAR) {
        player->SpawnAvatar(position, 1, 1);
        return;
    }
    // A hero that lost its place in the player's list cannot be spawned again.
    const auto* place = dynamic_cast<const CGdAspectHeroFigure*>(dead->GetAspect(CGdAspect::TYPE_HERO_FIGURE));
    if (place) player->SpawnHero(position, place->GetHeroPosition(), 1, 1);
}
