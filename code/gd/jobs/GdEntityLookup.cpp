/*
 * Each typed lookup goes through GdFindEntity and checks the entity's category before it casts, so
 * an id of the wrong kind ends in null and not in a pointer of the wrong type.
 */
#include "GdEntityLookup.h"

#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdTriggerManager.h"

CGdEntity* GdFindEntity(uint32_t id) {
    CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    return administration && id != 0 ? administration->GetEntity(id) : nullptr;
}

CGdFigure* GdFindFigure(uint32_t id) {
    CGdEntity* entity = GdFindEntity(id);
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? static_cast<CGdFigure*>(entity) : nullptr;
}

CGdBuilding* GdFindBuilding(uint32_t id) {
    CGdEntity* entity = GdFindEntity(id);
    // The dynamic cast is a second test: an entity of the building category that is no CGdBuilding
    // also gives null.
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_BUILDING ? dynamic_cast<CGdBuilding*>(entity)
                                                                           : nullptr;
}

CGdPlayerBase* GdFindPlayer(uint32_t id) {
    CGdEntity* entity = GdFindEntity(id);
    if (!entity) return nullptr;
    const uint32_t category = entity->GetCategory();
    // Players and clans both pass, since the cast below treats either one as a CGdPlayerBase.
    if (category != CGdEntity::CATEGORY_PLAYER && category != CGdEntity::CATEGORY_CLAN) return nullptr;
    return static_cast<CGdPlayerBase*>(entity);
}

CGdFigure* GdFindAvatar(const CGdPlayerBase& player) {
    return GdFindFigure(player.GetAvatar().Figure);
}

uint32_t GdCurrentStep() {
    const CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    return clock ? clock->GetStep() : 0;
}
