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
    explicit TestEntity(uint32_t category, uint32_t subCategory = 0) : CGdEntity(category, subCategory) {}
    TestEntity(uint32_t category, uint32_t subCategory, CBaseStreamInput& in, int mode,
               CGdListenerLoadSaveLoad* links)
        : CGdEntity(category, subCategory, in, mode, links) {}
    ~TestEntity() override {
        if (log) log->push_back("~" + std::to_string(GetID()));
    }

    int Trigger(uint32_t key) override {
        if (log) log->push_back("trigger " + std::to_string(GetID()) + "/" + std::to_string(key));
        return 0;
    }
    CGdTarget& FillTarget(CGdTarget& target) const override {
        target.Ref = GetRef();
        target.X = x;
        target.Y = y;
        return target;
    }
    bool IsAlive() const override { return alive; }
    uint8_t GetTeam() const override { return team; }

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
inline TestEntity* NewEntity(uint32_t category, uint32_t subCategory = 0) {
    auto* entity = new TestEntity(category, subCategory);
    CGdIdAdministration::GetInstance().AddEntity(entity);
    return entity;
}

// An aspect with a value of its own, saved after the base part in both modes.
class TestAspect : public CGdAspect {
public:
    TestAspect(CGdEntity& owner, int32_t type, uint32_t initial = 0)
        : CGdAspect(owner, type), value(initial) {}
    TestAspect(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdAspect(owner, type, in, mode, links) {
        in >> value;
    }
    int Trigger(uint32_t) override { return 0; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override {
        CGdAspect::Save(out, mode, links);
        out << value;
    }
    uint32_t value = 0;
};

// A pet-type aspect that listens to entities and to the id administration, and announces both listener
// parts as save-game link sinks.
class TestListeningAspect : public TestAspect, public CGdEntityListener, public CGdIdAdministrationListener {
public:
    explicit TestListeningAspect(CGdEntity& owner) : TestAspect(owner, TYPE_PET) {}
    TestListeningAspect(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : TestAspect(owner, TYPE_PET, in, mode, links) {
        if (!links) return;
        links->LoadSinkInfo(static_cast<CGdEntityListener*>(this), "TestListeningAspect::Load/Entity");
        links->LoadSinkInfo(static_cast<CGdIdAdministrationListener*>(this),
                            "TestListeningAspect::Load/Admin");
    }
    ~TestListeningAspect() override {
        CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        while (admin.HasListener(this)) admin.RemoveListener(this);
    }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override {
        TestAspect::Save(out, mode, links);
        if (!links) return;
        links->SaveSinkInfo(static_cast<const CGdEntityListener*>(this), "TestListeningAspect::Save/Entity");
        links->SaveSinkInfo(static_cast<const CGdIdAdministrationListener*>(this),
                            "TestListeningAspect::Save/Admin");
    }
};

class TestAbility : public CGdAbilityBase {
public:
    TestAbility(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {}
    TestAbility(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
        : CGdAbilityBase(owner, type, in, mode) {}
};

class TestEntityFactory : public IGdEntityFactory {
public:
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                bool noSubCategory) override {
        uint32_t category = 0;
        uint32_t subCategory = 0;
        in >> category;
        if (!noSubCategory) in >> subCategory;
        calls.push_back("entity " + std::to_string(category) + (noSubCategory ? " old" : ""));
        auto* entity = new TestEntity(category, subCategory, in, mode, links);
        CGdIdAdministration::GetInstance().AddEntity(entity);
        return entity;
    }
    bool HasClass(uint32_t) const override { return true; }
    TestLog calls;
};

// Spells are test entities of category 16 behind the same record.
class TestSpellFactory : public IGdSpellFactory {
public:
    explicit TestSpellFactory(TestEntityFactory& entities) : m_Entities(entities) {}
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) override {
        m_Entities.calls.push_back("spell");
        return m_Entities.CreateFromStream(in, mode, links, false);
    }

private:
    TestEntityFactory& m_Entities;
};

class TestAspectFactory : public IGdAspectFactory {
public:
    CGdAspect* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                CGdListenerLoadSaveLoad* links) override {
        uint16_t type = 0;
        in >> type;
        if (type == CGdAspect::TYPE_PET) return new TestListeningAspect(owner, in, mode, links);
        return new TestAspect(owner, type, in, mode, links);
    }
};

class TestAbilityFactory : public IGdAbilityFactory {
public:
    CGdAbilityBase* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad*) override {
        uint16_t type = 0;
        in >> type;
        return new TestAbility(owner, type, in, mode);
    }
};

class TestServices : public IGdSpellEntities,
                     public IGdEntityClasses,
                     public IGdResMain {
public:
    void End(CGdEntity& spell) override {
        auto& s = static_cast<TestEntity&>(spell);
        log.push_back("end " + std::to_string(s.GetID()));
        if (!s.endRemovesLink) return;
        if (CGdEntity* target = CGdIdAdministration::GetInstance().GetEntity(s.spellTarget)) {
            target->RemoveSpellLink(s.GetID());
        }
    }
    bool IsActiveLink(const CGdEntity& spell) const override {
        return static_cast<const TestEntity&>(spell).active;
    }
    bool IsFlaggedForDeletion(const CGdEntity& spell) const override {
        return static_cast<const TestEntity&>(spell).flagged;
    }

    std::optional<std::pair<uint32_t, uint32_t>> GetFigureLinks(const CGdEntity& figure) const override {
        return static_cast<const TestEntity&>(figure).figureLinks;
    }
    std::optional<uint8_t> GetHumanPlayerValue(const CGdEntity& player) const override {
        return static_cast<const TestEntity&>(player).humanValue;
    }

    uint32_t SpellGetOrderValue(uint32_t spellType) const override {
        auto it = orders.find(spellType);
        return it == orders.end() ? 0 : it->second;
    }

    std::map<uint32_t, uint32_t> orders;
    TestLog log;
};

// Installs the test factories and services for a test and tears the game data down afterwards.
class TestGameData {
public:
    TestGameData() {
        IGdEntityFactory::Set(&entities);
        IGdSpellFactory::Set(&spells);
        IGdAspectFactory::Set(&aspects);
        IGdAbilityFactory::Set(&abilities);
        IGdSpellEntities::Set(&services);
        IGdEntityClasses::Set(&services);
        IGdResMain::Set(&services);
    }
    ~TestGameData() {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        IGdEntityFactory::Set(nullptr);
        IGdSpellFactory::Set(nullptr);
        IGdAspectFactory::Set(nullptr);
        IGdAbilityFactory::Set(nullptr);
        IGdSpellEntities::Set(nullptr);
        IGdEntityClasses::Set(nullptr);
        IGdResMain::Set(nullptr);
    }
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
inline FmtCnkChunk Chunk(uint16_t id, uint16_t version, std::string payload) {
    FmtCnkChunk chunk;
    chunk.id = id;
    chunk.version = version;
    chunk.payload = std::move(payload);
    return chunk;
}

inline size_t EventCount(const CGdTriggerManager& clock) {
    size_t count = 0;
    for (const auto& [step, events] : clock.GetSchedule()) count += events.size();
    return count;
}

