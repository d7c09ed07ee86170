/*
 * Answers whether a skill-bound ability is active by going from the ability's type to a skill id,
 * from the owner entity to its player's RPG data, and then searching the skill list that fits the
 * owner. A break anywhere in that chain gives false.
 */
#include "GdAbilitySkillBinding.h"

#include <algorithm>
#include <vector>

#include "GdAbilityBase.h"
#include "GdAspectHeroFigure.h"
#include "GdFactoryServices.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"

bool GdAbilitySkillLearned(const CGdAbilityBase& ability) {
    const uint32_t skill = IGdAbilityParameters::Get().AbilitySkillGet(uint32_t(ability.GetType()));
    if (skill == 0) return false;
    CGdEntity* owner = ability.GetOwnerRef().GetEntity();
    if (!owner) return false;
    // The owner entity names its player by id, so the player is looked up anew and may be absent.
    const auto* player =
        dynamic_cast<const CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(owner->GetOwnerID()));
    IGdRPGData* rpg = player ? player->GetRPGData() : nullptr;
    if (!rpg) return false;
    std::vector<uint32_t> skills;
    const auto* figure = dynamic_cast<const CGdFigure*>(owner);
    // Tested before the hero aspect, so an avatar figure is judged by the avatar's skills even if
    // it has that aspect too.
    if (figure && figure->GetTask() == CGdFigure::TASK_AVATAR) {
        skills = rpg->GetAvatarSkills();
    } else if (const auto* hero =
                   dynamic_cast<const CGdAspectHeroFigure*>(owner->GetAspect(CGdAspect::TYPE_HERO_FIGURE))) {
        skills = rpg->GetHeroSkills(hero->GetHeroPosition());
    } else {
        return false;
    }
    return std::find(skills.begin(), skills.end(), skill) != skills.end();
}
