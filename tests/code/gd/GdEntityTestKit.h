#pragma once

// Test classes standing in for the entity, aspect, ability and spell classes of later subsystems, and the
// services that tie them to the entity base and the id administration.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "FmtChunkFile.h"
#include "GdAbilityBase.h"
#include "GdAspect.h"
#include "GdEntity.h"
#include "GdFactoryServices.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdTarget.h"
#include "GdTestBytes.h"
#include "GdTriggerManager.h"

using TestLog = std::vector<std::string>;

// An entity with a position, team and alive flag; as a spell (category 16) it also knows whom it acts on.
class TestEntity : public CGdEntity {
public:
    explicit TestEntity(uint32_t category, uint32_t subCategory = 0);
    TestEntity(uint32_t category, uint32_t subCategory, CBaseStreamInput& in, int mode,
               CGdListenerLoadSaveLoad* links);
    ~TestEntity() override;

    int Trigger(uint32_t key) override;
    CGdTarget& FillTarget(CGdTarget& target) const override;
    bool IsAlive() const override;
    uint8_t GetTeam() const override;

    float x = 0.0f;
    float y = 0.0f;
    bool alive = true;
    uint8_t team = 255;
    TestLog* log = nullptr;
    // Spells.
    uint32_t spellTarget = 0;
    bool endRemovesLink = true;
    bool active = false;
    bool flagged = false;
    // Figures and players.
    std::optional<std::pair<uint32_t, uint32_t>> figureLinks;
    std::optional<uint8_t> humanValue;
};

// Creates and registers a test entity, as the creators of real entities do.
TestEntity* NewEntity(uint32_t category, uint32_t subCategory = 0);

// An aspect with a value of its own, saved after the base part in both modes.
class TestAspect : public CGdAspect {
public:
    TestAspect(CGdEntity& owner, int32_t type, uint32_t initial = 0);
    TestAspect(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
               CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    uint32_t value = 0;
};

// A pet-type aspect that listens to entities and to the id administration, and announces both listener
// parts as save-game link sinks.
class TestListeningAspect : public TestAspect, public CGdEntityListener, public CGdIdAdministrationListener {
public:
    explicit TestListeningAspect(CGdEntity& owner);
    TestListeningAspect(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~TestListeningAspect() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
};

class TestAbility : public CGdAbilityBase {
public:
    TestAbility(CGdEntity& owner, int32_t type);
    TestAbility(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode);
};

class TestEntityFactory : public IGdEntityFactory {
public:
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                bool noSubCategory) override;
    bool HasClass(uint32_t) const override;
    TestLog calls;
};

// Spells are test entities of category 16 behind the same record.
class TestSpellFactory : public IGdSpellFactory {
public:
    explicit TestSpellFactory(TestEntityFactory& entities);
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) override;

private:
    TestEntityFactory& m_Entities;
};

class TestAspectFactory : public IGdAspectFactory {
public:
    CGdAspect* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                CGdListenerLoadSaveLoad* links) override;
};

class TestAbilityFactory : public IGdAbilityFactory {
public:
    CGdAbilityBase* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad*) override;
};

class TestServices : public IGdSpellEntities,
                     public IGdEntityClasses,
                     public IGdResMain {
public:
    void End(CGdEntity& spell) override;
    bool IsActiveLink(const CGdEntity& spell) const override;
    bool IsFlaggedForDeletion(const CGdEntity& spell) const override;

    std::optional<std::pair<uint32_t, uint32_t>> GetFigureLinks(const CGdEntity& figure) const override;
    std::optional<uint8_t> GetHumanPlayerValue(const CGdEntity& player) const override;

    uint32_t SpellGetOrderValue(uint32_t spellType) const override;

    std::map<uint32_t, uint32_t> orders;
    TestLog log;
};

// Installs the test factories and services for a test and tears the game data down afterwards.
class TestGameData {
public:
    TestGameData();
    ~TestGameData();
    TestGameData(const TestGameData&) = delete;
    TestGameData& operator=(const TestGameData&) = delete;

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }
    CGdTriggerManager& Clock() { return CGdTriggerManager::GetInstance(); }

    TestEntityFactory entities;
    TestSpellFactory spells{entities};
    TestAspectFactory aspects;
    TestAbilityFactory abilities;
    TestServices services;
};

// A chunk of a test chunk file with its payload.
FmtCnkChunk Chunk(uint16_t id, uint16_t version, std::string payload);

size_t EventCount(const CGdTriggerManager& clock);
