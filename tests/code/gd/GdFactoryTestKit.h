#pragma once

// The game data with this library's own factories, and test classes registered with them for a test.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdAbilityFactory.h"
#include "GdAspectFactory.h"
#include "GdEntityFactory.h"
#include "GdEntityTestKit.h"
#include "GdSpellFactory.h"

// The test kit's services, with the real factories in place of its test factories.
class FactoryGameData : public TestGameData {
public:
    FactoryGameData() {
        IGdEntityFactory::Set(nullptr);
        IGdSpellFactory::Set(nullptr);
        IGdAspectFactory::Set(nullptr);
        IGdAbilityFactory::Set(nullptr);
    }
};

// Registers test classes for a scope: the factories' tables as they stood are put back at its end, so
// neither the test classes nor what a test unregistered leak into other tests.
class ScopedRegistrations {
public:
    ScopedRegistrations()
        : m_Entities(CGdEntityFactory::GetInstance()),
          m_Aspects(CGdAspectFactory::GetInstance()),
          m_Abilities(CGdAbilityFactory::GetInstance()),
          m_Spells(CGdSpellFactory::GetInstance()) {}
    ~ScopedRegistrations() {
        CGdEntityFactory::GetInstance() = m_Entities;
        CGdAspectFactory::GetInstance() = m_Aspects;
        CGdAbilityFactory::GetInstance() = m_Abilities;
        CGdSpellFactory::GetInstance() = m_Spells;
    }
    ScopedRegistrations(const ScopedRegistrations&) = delete;
    ScopedRegistrations& operator=(const ScopedRegistrations&) = delete;

    void Entity(uint32_t category, CGdEntityFactory::FCreate create,
                CGdEntityFactory::FAfterAdd after = nullptr) {
        CGdEntityFactory::GetInstance().Register(category, create, after);
    }
    void Aspect(int32_t type, CGdAspectFactory::FCreate create) {
        CGdAspectFactory::GetInstance().Register(type, create);
    }
    void Ability(const std::string& name, CGdAbilityFactory::FCreate create,
                 CGdAbilityFactory::FCreateFromStream createFromStream) {
        CGdAbilityFactory::GetInstance().Register(name, create, createFromStream);
    }
    void Spell(const std::string& name, CGdSpellFactory::FCreate create,
               CGdSpellFactory::FCreateFromStream createFromStream) {
        CGdSpellFactory::GetInstance().Register(name, create, createFromStream);
    }

private:
    CGdEntityFactory m_Entities;
    CGdAspectFactory m_Aspects;
    CGdAbilityFactory m_Abilities;
    CGdSpellFactory m_Spells;
};

// A test entity of a fixed category, built by the entity factory.
template <uint32_t Category>
CGdEntity* CreateTestEntity(uint32_t subCategory, CBaseStreamInput& in, int mode,
                            CGdListenerLoadSaveLoad* links) {
    return new TestEntity(Category, subCategory, in, mode, links);
}

// The map form of a test entity's own part: version 2, no aspects.
inline std::string EmptyMapEntityPart() {
    return FmtBlobWriter().U8(2).U16(0).Data();
}

// The message of the std::runtime_error `call` throws; empty when it throws none.
template <typename Call>
std::string RuntimeErrorOf(Call&& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// A map holds a save-game-only aspect as its bare type, and the factory reads that type and builds nothing.
inline void ExpectBareMapRecord(const CGdAspect& aspect, CGdEntity& readOwner) {
    CBaseMemoryStreamOutput map;
    aspect.Save(map, 1, nullptr);
    EXPECT_EQ(Bytes(map), FmtBlobWriter().U16(uint16_t(aspect.GetType())).Data());
    auto in = InputOf(Bytes(map));
    EXPECT_EQ(IGdAspectFactory::Get().CreateFromStream(readOwner, in, 1, nullptr), nullptr);
    EXPECT_TRUE(in.IsEof());
}
