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
    explicit RecordingJobManager(FigureLog& log);
    bool GetCurrentJob(SCurrentJob& out) const override;
    void StartIdleChain() override;
    bool CanReplaceCurrentChain() const override;
    void SetCriticalHitChain() override;
    void AddDieChain() override;
    void AddIdleChain() override;
    void AddGotoChain(float x, float z) override;
    void AddBuildHouseChain(CGdBuilding&) override;
    void AddGotoEntityChain(uint32_t target, float minDistance, float maxDistance, uint32_t walkMode,
                            uint32_t flag1, uint32_t flag2) override;
    void CancelCurrentJobChain() override;
    void SetIdleChain() override;
    void AddCollectResourceChain(float x, float z, uint32_t kind) override;
    bool IsCurrentJobMovable() const override;
    void Save(CBaseStreamOutput& out, int, CGdListenerLoadSaveSave*) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput&) const override;

    bool running = false;
    SCurrentJob current;
    bool replaceable = true;
    bool movable = true;

private:
    FigureLog& m_Log;
};

class RecordingJobs : public IGdJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure&) override;
    std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure&, CBaseStreamInput& in, int,
                                                  CGdListenerLoadSaveLoad*) override;
    void KillFigure(CGdFigure& figure, uint32_t flag) override;
    // Hands out the idle workers in order, each once, and notes every search.
    CGdFigure* FindNearestWorker(const CMatVector3& position, uint32_t owner, const std::vector<uint32_t>&,
                                 bool idleOnly, float radius) override;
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
FmtBuildingBase RaceBuilding(uint16_t id, uint16_t health);
FmtUnitBase FigureUnitBase(uint32_t number, uint32_t kind);
FmtAttackList MeleeAttack();
std::string RtsUnit(uint32_t number, uint8_t slotWeight, bool armed, const FmtSpellList& spells = {},
                    uint8_t flags = 0);
std::vector<FmtResChunk> FigureTables();

// The database above, the recording path manager and job chains, the system's factories; everything torn
// down afterwards.
class FigureTest : public ResDatabaseTest {
protected:
    // The game data the fixture writes; fixtures of other entity kinds bring their own.
    virtual std::vector<FmtResChunk> Tables();
    void SetUp() override;
    void TearDown() override;

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }

    const CResUnitBase& Unit(uint32_t number, uint32_t kind);
    CGdFigure* NewFigure(uint32_t number, uint32_t kind = 2, uint32_t owner = 0, uint32_t task = 4,
                         uint8_t team = 1);
    // A player read from a map, with its team and kind (2: computer player) set.
    CGdPlayer* NewPlayer(uint8_t team, uint32_t type = 0);
    // Saves the figure and reads it back through the entity factory (the original is deleted first).
    CGdFigure* Reread(CGdFigure* figure, int mode);
    CGdFigure* ReadRecord(const std::string& bytes, int mode);

    // Runs the clock step by step up to `step`.
    void RunTo(uint32_t step);

    RecordingPathManager paths;
    RecordingJobs jobs;
};
