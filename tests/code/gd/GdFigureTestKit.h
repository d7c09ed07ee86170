#pragma once

// Figures from a small test database: RTS, NPC and avatar units written field by field, the job chains of
// subsystem 12 as a recording double, the recording path manager, and the game data torn down afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "GdEntityFactory.h"
#include "GdEntityQuadTree.h"
#include "GdFactoryServices.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPlayer.h"
#include "GdRandomGenerator.h"
#include "GdTestErrors.h"
#include "GdTriggerManager.h"
#include "GdWorldTestKit.h"
#include "TestResDatabaseFixture.h"

using FigureLog = std::vector<std::string>;

// Job chains as far as the figure drives them, logged; the save-game block is one marker byte.
class RecordingJobManager : public CGdJobManager {
public:
    static constexpr uint8_t kMarker = 0x5A;
    explicit RecordingJobManager(FigureLog& log) : CGdJobManager(nullptr), m_Log(log) {}
    bool GetCurrentJob(SCurrentJob& out) const override {
        if (!running) return false;
        out = current;
        return true;
    }
    void StartIdleChain() override { m_Log.push_back("idle"); }
    bool CanReplaceCurrentChain() const override { return replaceable; }
    void SetCriticalHitChain() override { m_Log.push_back("critical"); }
    void AddDieChain() override { m_Log.push_back("die"); }
    void AddIdleChain() override { m_Log.push_back("add idle"); }
    void AddGotoChain(float x, float z) override {
        m_Log.push_back("goto " + std::to_string(x) + " " + std::to_string(z));
    }
    void AddBuildHouseChain(CGdBuilding&) override { m_Log.push_back("build house"); }
    void AddGotoEntityChain(uint32_t target, float minDistance, float maxDistance, uint32_t walkMode, uint32_t flag1,
                            uint32_t flag2) override {
        char text[96];
        std::snprintf(text, sizeof text, "goto entity %u %.1f %.1f %u %u %u", target, minDistance, maxDistance,
                      walkMode, flag1, flag2);
        m_Log.push_back(text);
    }
    void CancelCurrentJobChain() override { m_Log.push_back("cancel"); }
    void SetIdleChain() override { m_Log.push_back("set idle"); }
    void AddCollectResourceChain(float x, float z, uint32_t kind) override {
        m_Log.push_back("collect " + std::to_string(kind) + " at " + std::to_string(int(x)) + " " +
                        std::to_string(int(z)));
    }
    bool IsCurrentJobMovable() const override { return movable; }
    void Save(CBaseStreamOutput& out, int, CGdListenerLoadSaveSave*) const override { out << kMarker; }
    void Crc(CBaseStreamOutput& checksum) const override { checksum << kMarker; }
    void DebugDump(CBaseStreamTextOutput&) const override {}

    bool running = false;
    SCurrentJob current;
    bool replaceable = true;
    bool movable = true;

private:
    FigureLog& m_Log;
};

class RecordingJobs : public IGdJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure&) override {
        return std::make_unique<RecordingJobManager>(log);
    }
    std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure&, CBaseStreamInput& in, int,
                                                  CGdListenerLoadSaveLoad*) override {
        uint8_t marker = 0;
        in >> marker;
        if (marker != RecordingJobManager::kMarker) throw std::runtime_error("job block out of step");
        log.push_back("load");
        return std::make_unique<RecordingJobManager>(log);
    }
    void KillFigure(CGdFigure& figure, uint32_t flag) override {
        log.push_back("kill");
        if (!figure.IsAlive()) return;
        figure.AddFlags(CGdFigure::FLAG_DEAD);
        figure.NotifyDied(flag);
    }
    // Hands out the idle workers in order, each once, and notes every search.
    CGdFigure* FindNearestWorker(const CMatVector3& position, uint32_t owner, const std::vector<uint32_t>&,
                                 bool idleOnly, float radius) override {
        log.push_back("find worker of " + std::to_string(owner) + " within " + std::to_string(int(radius)) +
                      " of " + std::to_string(int(position.x)) + " " + std::to_string(int(position.z)) +
                      (idleOnly ? " idle" : ""));
        if (idleWorkers.empty()) return nullptr;
        CGdFigure* worker = idleWorkers.front();
        idleWorkers.erase(idleWorkers.begin());
        return worker;
    }
    FigureLog log;
    std::vector<CGdFigure*> idleWorkers;
};

// Unit numbers of the test database.
enum : uint32_t {
    kWorkerUnit = 69,     // RTS worker, one warrior slot
    kWarriorUnit = 100,   // RTS warrior with a melee attack, two warrior slots
    kTitanUnit = 80,      // RTS titan
    kSpecialUnit = 193,   // RTS special unit
    kEmptyManaUnit = 167, // RTS unit that starts without mana
    kCasterUnit = 101,    // RTS unit with a spell and no attack
    kPetUnit = 102,       // RTS unit whose record flags it as fighting for its pet master (0x10, 0x20)
    kNpcUnit = 500,       // NPC creature
    kAvatarUnit = 7,      // avatar of level 20
    kHeroUnit = 8,        // hero
    kRace = 3,
};

// A building record of the kit's race with `health` and armour 1.
inline FmtBuildingBase RaceBuilding(uint16_t id, uint16_t health) {
    FmtBuildingBase base;
    base.id = id;
    base.health = health;
    base.armour = 1;
    base.entityByte = kRace;
    return base;
}

inline FmtUnitBase FigureUnitBase(uint32_t number, uint32_t kind) {
    FmtUnitBase base;
    base.number = number;
    base.kind = kind;
    base.health = 100;
    base.mana = 40;
    base.armour = 3;
    base.scale = 1.5f;
    base.race = kRace;
    base.height = 3;
    base.sizeClass = 2;
    base.angle = 90;
    return base;
}

inline FmtAttackList MeleeAttack() {
    FmtAttack attack;
    attack.weaponType = 1;
    attack.range1 = 2.0f;
    attack.damage = {{1, 10.0f, 12.0f}};
    FmtAttackList list;
    list.attacks = {attack};
    return list;
}

inline std::string RtsUnit(uint32_t number, uint8_t slotWeight, bool armed, const FmtSpellList& spells = {},
                           uint8_t flags = 0) {
    FmtUnitBase base = FigureUnitBase(number, 2);
    base.spells = spells;
    base.flags = flags;
    FmtUnitRTSPart part;
    part.slotWeight = slotWeight;
    if (armed) part.attacks = MeleeAttack();
    return FmtBlob(base, part);
}

inline std::vector<FmtResChunk> FigureTables() {
    FmtRace race;
    race.id = kRace;
    FmtUnitBase npc = FigureUnitBase(kNpcUnit, 1);
    npc.sizeClass = 1;
    FmtUnitNPCPart npcPart;
    npcPart.attacks = MeleeAttack();
    FmtUnitBase avatar = FigureUnitBase(kAvatarUnit, 4);
    FmtUnitAvatarPart avatarPart;
    avatarPart.avatarWord = 20;
    FmtSpellList casterSpells;
    casterSpells.entries = {{33, 0x3F800000u, 0}};
    return {
        ResChunk(9004, 1, {FmtBlob(race)}),
        ResChunk(9006, 1,
                 {RtsUnit(kWorkerUnit, 1, false), RtsUnit(kWarriorUnit, 2, true), RtsUnit(kTitanUnit, 5, true),
                  RtsUnit(kSpecialUnit, 1, true), RtsUnit(kEmptyManaUnit, 1, true),
                  RtsUnit(kCasterUnit, 1, false, casterSpells), RtsUnit(kPetUnit, 1, true, {}, 0x30)}),
        ResChunk(9005, 1, {FmtBlob(npc, npcPart)}),
        ResChunk(9028, 2, {FmtBlob(avatar, avatarPart)}),
        ResChunk(9049, 1, {FmtBlob(FigureUnitBase(kHeroUnit, 3), FmtUnitHeroPart{})}),
    };
}

// The database above, the recording path manager and job chains, the system's factories; everything torn
// down afterwards.
class FigureTest : public ResDatabaseTest {
protected:
    // The game data the fixture writes; fixtures of other entity kinds bring their own.
    virtual std::vector<FmtResChunk> Tables() { return FigureTables(); }
    void SetUp() override {
        ResDatabaseTest::SetUp();
        GameData("base", Tables());
        Db();
        IGdPathManager::Set(&paths);
        IGdJobs::Set(&jobs);
        IGdEntityFactory::Set(nullptr);
        IGdAspectFactory::Set(nullptr);
    }
    void TearDown() override {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        IGdPathManager::Set(nullptr);
        IGdJobs::Set(nullptr);
        IGdSpellEntities::Set(nullptr);
        ResDatabaseTest::TearDown();
    }

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }

    const CResUnitBase& Unit(uint32_t number, uint32_t kind) {
        switch (kind) {
            case 1: return Db().UnitGetNPC(number);
            case 3: return Db().UnitGetHero(number);
            case 4: return Db().UnitGetAvatar(number);
            default: return Db().UnitGetRTS(number);
        }
    }
    CGdFigure* NewFigure(uint32_t number, uint32_t kind = 2, uint32_t owner = 0, uint32_t task = 4,
                         uint8_t team = 1) {
        return CGdFigure::CreateAndRegister(CMatVector3(10.0f, 5.0f, 20.0f), owner, Unit(number, kind), task, team, 0);
    }
    // A player read from a map, with its team and kind (2: computer player) set.
    CGdPlayer* NewPlayer(uint8_t team, uint32_t type = 0) {
        FmtBlobWriter w;
        w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U16(0);
        const std::string bytes = w.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
        player->SetTeam(team);
        player->SetType(type);
        return player;
    }
    // Saves the figure and reads it back through the entity factory (the original is deleted first).
    CGdFigure* Reread(CGdFigure* figure, int mode) {
        CBaseMemoryStreamOutput out;
        figure->Save(out, mode, nullptr);
        delete figure;
        return ReadRecord(BytesOf(out), mode);
    }
    CGdFigure* ReadRecord(const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* figure = dynamic_cast<CGdFigure*>(IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false));
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
        return figure;
    }

    // Runs the clock step by step up to `step`.
    void RunTo(uint32_t step) {
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        while (clock.GetStep() < step) {
            clock.SetStep(clock.GetStep() + 1);
            clock.TriggerRun();
        }
    }

    RecordingPathManager paths;
    RecordingJobs jobs;
};

