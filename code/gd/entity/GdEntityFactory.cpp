#include "GdEntityFactory.h"

#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "GdEntity.h"
#include "GdFactoryRegistration.h"
#include "GdIdAdministration.h"

namespace {
std::string EntityFactoryError(const char* what, const char* label, uint32_t value) {
    return std::string("CGdEntityFactory::CreateFromStream: ") + what + " (" + label + ": " +
           std::to_string(value) + ")\n";
}

bool IsProjectileKind(uint32_t kind) {
    return kind == 1 || (kind >= 3 && kind <= 10);
}
}  // namespace

CGdEntityFactory& CGdEntityFactory::GetInstance() {
    static CGdEntityFactory factory;
    static const bool registered = (GdRegisterEntityClasses(factory), true);
    (void)registered;
    return factory;
}

bool CGdEntityFactory::IsClassCategory(uint32_t category) {
    switch (category) {
        case CGdEntity::CATEGORY_FIGURE:
        case CGdEntity::CATEGORY_BUILDING:
        case CGdEntity::CATEGORY_OBJECT:
        case CGdEntity::CATEGORY_SCRIPT_GROUP:
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
        case CGdEntity::CATEGORY_IMPOSTOR:
        case CGdEntity::CATEGORY_PLAYER:
        case CGdEntity::CATEGORY_WORLD:
        case CGdEntity::CATEGORY_PLAYER_KIT:
        case CGdEntity::CATEGORY_CLAN:
        case CGdEntity::CATEGORY_WATER:
        case CGdEntity::CATEGORY_AI_GROUP:
        case CGdEntity::CATEGORY_ATMO_ZONE:
        case CGdEntity::CATEGORY_MUSIC_ZONE:
        case CGdEntity::CATEGORY_PORTAL_POINT:
        case CGdEntity::CATEGORY_DEFENSE_AREA:
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
        case CGdEntity::CATEGORY_SCRIPT_ZONE:
            return true;
        default:
            return false;
    }
}

void CGdEntityFactory::Register(uint32_t category, FCreate create, FAfterAdd afterAdd) {
    if (!IsClassCategory(category) || !create) {
        throw std::invalid_argument("CGdEntityFactory::Register: no entity class of category " +
                                    std::to_string(category));
    }
    m_Classes[category] = SEntry{create, afterAdd};
}

void CGdEntityFactory::Unregister(uint32_t category) {
    m_Classes.erase(category);
}

bool CGdEntityFactory::HasClass(uint32_t category) const {
    return category == CGdEntity::CATEGORY_PROJECTILE || m_Classes.count(category) != 0;
}

CGdEntity* CGdEntityFactory::CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                              bool noSubCategory) {
    uint32_t category = 0;
    uint32_t subCategory = 0;
    in >> category;
    if (!noSubCategory) in >> subCategory;

    if (category == CGdEntity::CATEGORY_PROJECTILE) {
        // The record carries no length: a kind without a class cannot be passed over.
        if (!IsProjectileKind(subCategory))
            throw std::runtime_error(EntityFactoryError("unhandled projectile kind", "Kind", subCategory));
        return IGdProjectileFactory::Get().CreateFromStream(subCategory, in, mode, links);
    }
    if (!IsClassCategory(category)) {
        AssertFailedMsg(".\\GdEntityFactory.cpp", 171, "CGdEntityFactory::CreateFromStream",
                        "CGdEntityFactory::CreateFromStream: unhandled category (Category: %u)", category);
        // Going on would read the rest of the record as the next one.
        throw std::runtime_error(EntityFactoryError("unhandled category", "Category", category));
    }
    auto it = m_Classes.find(category);
    if (it == m_Classes.end()) {
        throw std::runtime_error(EntityFactoryError("no class is built for category", "Category", category));
    }
    const SEntry entry = it->second;
    CGdEntity* entity = entry.create(subCategory, in, mode, links);
    // The owner's own aspects are made after the record's count was read: the map record it would save must
    // still list them all, or the map written would not open again.
    if (const size_t aspects = mode == 1 ? entity->GetMapAspectCount() : 0;
        aspects > CGdEntity::kMaxMapAspects) {
        const std::string error = entity->MapAspectCountError(aspects);
        delete entity;
        throw std::runtime_error(error);
    }
    // A record with the id of an entity already there would take its place in the registry and leave that one
    // owned by nobody: the file is refused instead.
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (category != CGdEntity::CATEGORY_WORLD && administration.GetEntity(entity->GetID())) {
        const uint32_t id = entity->GetID();
        delete entity;
        throw std::runtime_error(EntityFactoryError("the id is taken by another entity", "ID", id));
    }
    administration.AddEntity(entity);
    if (entry.afterAdd) entry.afterAdd(*entity);
    return entity;
}
