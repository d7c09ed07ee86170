/*
 * Implements the inert test entity and the set-up and teardown of the world around the shared
 * administrations.
 */
#include "GdTagTestKit.h"

TagTestEntity::TagTestEntity(uint32_t category) : CGdEntity(category, 0) {}

int TagTestEntity::Trigger(uint32_t) {
    return 0;
}

CGdTarget& TagTestEntity::FillTarget(CGdTarget& target) const {
    return target;
}

TagWorld::TagWorld() {
    IGdEntityFactory::Set(nullptr);
    IGdAspectFactory::Set(nullptr);
}

TagWorld::~TagWorld() {
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
}

TagTestEntity* TagWorld::NewEntity(uint32_t category) {
    return Add(new TagTestEntity(category));
}

std::string SavedBase(const CGdEntity& entity, int mode) {
    CBaseMemoryStreamOutput out;
    // The qualified call bypasses the override of the derived class, so its own fields stay out of
    // the bytes.
    entity.CGdEntity::Save(out, mode, nullptr);
    return Bytes(out);
}
