/*
 * Streams a reference's three words and resolves it through the id administration on each call, so
 * no entity pointer is kept.
 */
#include "GdEntityRef.h"

#include "BaseStream.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"

void CGdEntityRef::Load(CBaseStreamInput& in) {
    in >> Category >> SubCategory >> ID;
}

void CGdEntityRef::Save(CBaseStreamOutput& out) const {
    out << Category << SubCategory << ID;
}

bool CGdEntityRef::IsValid() const {
    if (Category == 0) return false;
    if (Category == CGdEntity::CATEGORY_WORLD) return true;
    return CGdIdAdministration::GetInstance().IsRefValid(*this);
}

CGdEntity* CGdEntityRef::GetEntity() const {
    return CGdIdAdministration::GetInstance().GetEntityByRef(*this);
}

CGdEntity* CGdEntityRef::GetLivingEntity() const {
    CGdEntity* entity = GetEntity();
    // Tests the category stored here, not the found entity's: a category 3 reference returns its
    // entity without asking IsAlive.
    if (entity && (Category == CGdEntity::CATEGORY_FIGURE || Category == CGdEntity::CATEGORY_BUILDING) &&
        !entity->IsAlive()) {
        return nullptr;
    }
    return entity;
}
