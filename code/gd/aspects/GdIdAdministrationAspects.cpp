// The id administration's work on the tag, kit and loot aspects.
#include "GdIdAdministration.h"

#include <vector>

#include "GdAspect.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdEntity.h"

void CGdIdAdministration::RenameTag(const std::string& oldTag, const std::string& newTag) {
    CGdEntity* entity = GetEntityByTag(oldTag);
    // Without an entity under the old tag nothing is renamed, player kits included.
    if (!entity) return;
    if (entity->HasAspect(CGdAspect::TYPE_NPC_TAG)) {
        // The new tag is made after the old one is off, so the entity does not carry two tag
        // aspects at once.
        entity->RemoveAspect(CGdAspect::TYPE_NPC_TAG);
        new CGdAspectNPCTag(*entity, newTag);
    }
    // A flat copy of the entity pointers, so that kits are not changed while the registry is being
    // walked.
    const std::vector<CGdEntity*> all = [this] {
        std::vector<CGdEntity*> list;
        for (const auto& [category, entries] : m_CategoryRegistry) {
            for (const auto& [id, e] : entries) list.push_back(e);
        }
        return list;
    }();
    for (CGdEntity* e : all) {
        auto* kit = dynamic_cast<CGdAspectPlayerKit*>(e->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
        if (kit && kit->GetPlayerKit() == oldTag) kit->SetPlayerKit(newTag);
    }
}

void CGdIdAdministration::DropEmptyLoot() {
    // Collected first so that RemoveAspect runs outside the walk over the registry.
    std::vector<CGdEntity*> all;
    for (const auto& [category, entries] : m_CategoryRegistry) {
        for (const auto& [id, entity] : entries) all.push_back(entity);
    }
    for (CGdEntity* entity : all) {
        const auto* loot = dynamic_cast<const CGdAspectLoot*>(entity->GetAspect(CGdAspect::TYPE_LOOT));
        if (loot && loot->IsEmpty()) entity->RemoveAspect(CGdAspect::TYPE_LOOT);
    }
}
