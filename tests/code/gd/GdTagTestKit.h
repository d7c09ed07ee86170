#pragma once

// A game world with the tag aspects and the tagged entities: builds their records from streams, saves
// them and reads them back, and tears the game data down afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectFactory.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdEntity.h"
#include "GdEntityFactory.h"
#include "GdFactoryServices.h"
#include "GdIdAdministration.h"
#include "GdTestErrors.h"
#include "GdTriggerManager.h"
#include "GdTestBytes.h"

// A plain entity to carry aspects.
class TagTestEntity : public CGdEntity {
public:
    explicit TagTestEntity(uint32_t category = CATEGORY_FIGURE);
    int Trigger(uint32_t) override;
    CGdTarget& FillTarget(CGdTarget& target) const override;
};

class TagWorld {
public:
    // The system's own factories, with the classes registered at start-up.
    TagWorld();
    ~TagWorld();
    TagWorld(const TagWorld&) = delete;
    TagWorld& operator=(const TagWorld&) = delete;

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }

    // Registers a new entity, as creators do; the id administration deletes it at the end.
    template <class T>
    T* Add(T* entity) {
        Admin().AddEntity(entity);
        return entity;
    }
    TagTestEntity* NewEntity(uint32_t category = CGdEntity::CATEGORY_FIGURE);

    // Empties the world, so that records read back do not meet their originals.
    void Clear() { Admin().Clear(); }

    // Reads an entity record through the entity factory, which registers the entity; the whole record
    // must be consumed. Throws std::logic_error when the factory built another class.
    template <class T>
    T* Read(const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        CGdEntity* entity = IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
        T* typed = dynamic_cast<T*>(entity);
        if (!typed) throw std::logic_error("the factory built another class");
        EXPECT_EQ(Admin().GetEntity(entity->GetID()), entity);
        return typed;
    }
};


template <class T>
std::string Saved(const T& object, int mode) {
    CBaseMemoryStreamOutput out;
    object.Save(out, mode, nullptr);
    return Bytes(out);
}

// What the entity base writes for this entity (its aspects included).
std::string SavedBase(const CGdEntity& entity, int mode);

template <class T>
std::string Dump(const T& object) {
    CBaseStringTextOutput out;
    object.DebugDump(out);
    return out.GetText();
}
