#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdEntity.h"
#include "GdEntityQuadTree.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdMain.h"
#include "GdPathLLPGrid.h"
#include "GdPathManager.h"
#include "GdRandomGenerator.h"
#include "GdTriggerBase.h"
#include "GdTriggerManager.h"
#include "GdWaterRegistry.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldAside.h"
#include "PathRect.h"
#include "PathRectIndex.h"
#include "PathRectWorld.h"
#include "PathSectorManager.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {
std::string SaveBytes(CGdMain& main, int mode) {
    CBaseMemoryStreamOutput file;
    {
        // Closed by the end of its scope before the stream is read, so the string also has what
        // the writer's destructor puts out.
        CCnkFileOutput writer(&file, 1, 1, false);
        main.Save(writer, mode);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// The path rectangles of the current world, in index order, as x0, y0, x1, y1 and class.
std::vector<std::array<int, 5>> PathRects() {
    // The rectangles belong to the current world. Their values are copied out, so the result can
    // still be compared once that world is gone.
    std::vector<CPathRect*> rects;
    CGdPathManager::GetInstance().GetRectWorld().GetIndex().CollectAll(rects);
    std::vector<std::array<int, 5>> out;
    for (const CPathRect* r : rects) out.push_back({r->x0, r->y0, r->x1, r->y1, r->GetClass()});
    return out;
}

std::unique_ptr<CCnkFileInput> Open(const std::string& bytes, const std::string& name = "maps\\level.map") {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), name);
}

// Looks at a few of the singletons that a root creates, as a sign that none is current; it holds
// both after a teardown and while a world is held aside.
bool NoGameData() {
    return !CGdIdAdministration::HasInstance() && !CGdTriggerManager::HasInstance() &&
           !CGdRandomGenerator::HasInstance() && CGdWeatherManager::GetInstance() == nullptr;
}

// Records what the root asks of the script host.
class RecordingScripts : public IGdScriptMain {
public:
    // Registers itself as the host for as long as it lives. It must be declared before the root,
    // whose destructor still calls Destroy on it.
    RecordingScripts() { IGdScriptMain::Set(this); }
    ~RecordingScripts() override { IGdScriptMain::Set(nullptr); }
    void CreateNew() override { log.push_back("new"); }
    void CreateFromFile(CCnkFileInput&, CGdListenerLoadSaveLoad*) override { log.push_back("from file"); }
    void Save(CCnkFileOutput&, int mode, CGdListenerLoadSaveSave*) override {
        log.push_back("save " + std::to_string(mode));
    }
    void PostScriptLoad(const std::string& path) override { log.push_back("start " + path); }
    void Destroy() override { log.push_back("destroy"); }
    std::vector<std::string> log;
};

// Logs its wake-ups as "name@step".
class Probe : public CGdTriggerBase {
public:
    Probe(std::string name, std::vector<std::string>& log)
        : CGdTriggerBase(TRIGGER_JOB), m_Name(std::move(name)), m_Log(log) {}
    ~Probe() override {
        // A probe can outlive the clock, and asking for the instance is valid only while there is
        // one. While the clock exists, the probe must leave it, or a later step would call a
        // deleted trigger.
        if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    }
    int Trigger(uint32_t) override {
        // Writes the clock's current step and not the one the event was planned for, so an event
        // that is caught up shows when it really ran.
        m_Log.push_back(m_Name + "@" + std::to_string(CGdTriggerManager::GetInstance().GetStep()));
        return 1;
    }

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

// The floating-point state as a library loaded into the process may leave it: rounding upwards, division by
// zero trapping.
void DisturbFloatingPoint() {
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_DIVBYZERO);
}

// "name ok" when the game data's floating-point state holds (round to nearest, no exception trapping).
std::string FloatingPointSeen(const std::string& name) {
    return name + (std::fegetround() == FE_TONEAREST && fegetexcept() == 0 ? " ok" : " disturbed");
}

// Notes the floating-point state at each call of the root into the script host.
class FloatingPointScripts : public IGdScriptMain {
public:
    FloatingPointScripts() { IGdScriptMain::Set(this); }
    ~FloatingPointScripts() override { IGdScriptMain::Set(nullptr); }
    void CreateNew() override { log.push_back(FloatingPointSeen("new")); }
    void CreateFromFile(CCnkFileInput&, CGdListenerLoadSaveLoad*) override {
        log.push_back(FloatingPointSeen("read"));
    }
    void Save(CCnkFileOutput&, int, CGdListenerLoadSaveSave*) override {
        log.push_back(FloatingPointSeen("save"));
    }
    void PostScriptLoad(const std::string&) override { log.push_back(FloatingPointSeen("start")); }
    void Destroy() override { log.push_back(FloatingPointSeen("destroy")); }
    std::vector<std::string> log;
};

// Notes the floating-point state a step's event runs in.
class FloatingPointProbe : public CGdTriggerBase {
public:
    explicit FloatingPointProbe(std::vector<std::string>& log) : CGdTriggerBase(TRIGGER_JOB), m_Log(log) {}
    ~FloatingPointProbe() override {
        if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    }
    int Trigger(uint32_t) override {
        m_Log.push_back(FloatingPointSeen("step"));
        return 1;
    }

private:
    std::vector<std::string>& m_Log;
};

class GdMainTest : public ::testing::Test {
protected:
    // Runs after the test body, when the roots declared there have been destroyed, and so covers
    // the teardown of each test.
    ~GdMainTest() override { EXPECT_TRUE(NoGameData()); }
    TestMessageBoxRecorder boxes;
};
}  // namespace

TEST_F(GdMainTest, NewMapHoldsTheWorldAndTwoKits) {
    {
        CGdMain main(256, 256);
        CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        ASSERT_NE(admin.GetWorld(), nullptr);
        EXPECT_EQ(admin.GetWorld()->GetWorldSizeX(), 256);
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT), 2u);
        EXPECT_NE(admin.GetEntityByTag("pk_kit1"), nullptr);
        EXPECT_NE(admin.GetEntityByTag("pk_kit2"), nullptr);
        EXPECT_EQ(admin.GetState(), uint32_t(CGdIdAdministration::STATE_READY));
        EXPECT_EQ(CGdTriggerManager::GetInstance().GetStep(), 0u);
        EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 1);
        EXPECT_EQ(main.GetDesyncFlag(), 0);
        main.SetDesyncFlag();
        EXPECT_EQ(main.GetDesyncFlag(), 1);
    }
    EXPECT_EQ(CGdEntityQuadTree::GetInstance(), nullptr);
    // A size the world refuses leaves nothing behind.
    EXPECT_THROW(CGdMain(300, 256), std::invalid_argument);
}

TEST_F(GdMainTest, AiOffFileSwitchesTheComputerPlayersOff) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    // Written before the root is built, since the flag is checked while the root is constructed.
    // The file is empty: that it exists is enough.
    dir.WriteFile("ai.off", "");
    {
        CGdMain main(256, 256);
        EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 0);
    }
    // The teardown sets the flag back, so the switch does not carry over to the next world.
    EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 1);
}

// Steps 2 to 4 are skipped by the jump from 1 to 5. The event planned for step 3 is not run in
// step 5 itself but one step later, and the clock then reads 6, hence "s3@6". The event at step 10
// shows that nothing runs early.
TEST_F(GdMainTest, DoStepCatchesUpSkippedSteps) {
    CGdMain main(256, 256);
    std::vector<std::string> log;
    Probe every("every", log), s1("s1", log), s3("s3", log), s6("s6", log), s10("s10", log);
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    clock.TriggerAddEveryStep(&every, 0);
    clock.TriggerAddAtStep(&s1, 1, 0);
    clock.TriggerAddAtStep(&s3, 3, 0);
    clock.TriggerAddAtStep(&s6, 6, 0);
    clock.TriggerAddAtStep(&s10, 10, 0);

    EXPECT_EQ(main.DoStep(1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"every@1", "s1@1"}));
    log.clear();
    main.DoStep(5);  // a jump: step 3 is caught up in step 6, after step 6's own events
    EXPECT_EQ(log, (std::vector<std::string>{"every@5"}));
    log.clear();
    main.DoStep(6);
    EXPECT_EQ(log, (std::vector<std::string>{"every@6", "s6@6", "s3@6"}));
    log.clear();
    // The same step once more: events bound to a step were used up the first time, and the one for
    // every step runs again.
    main.DoStep(6);
    EXPECT_EQ(log, (std::vector<std::string>{"every@6"}));
}

TEST_F(GdMainTest, EveryEntrySetsTheFloatingPointStateFirst) {
    // Declared first and so destroyed last, also when the test ends early. Without it, later tests
    // in the same process would go on rounding upwards and trapping on division by zero.
    struct SDefaultAfterwards {
        ~SDefaultAfterwards() { std::fesetenv(FE_DFL_ENV); }
    } restore;
    FloatingPointScripts scripts;
    std::string map;
    {
        // The state is spoiled anew ahead of each entry into the root: constructor, step, save and
        // destructor. Once at the start would not do, as the first entry would already have put it
        // right for the others.
        DisturbFloatingPoint();
        CGdMain main(256, 256);
        FloatingPointProbe probe(scripts.log);
        CGdTriggerManager::GetInstance().TriggerAddAtStep(&probe, 1, 0);
        DisturbFloatingPoint();
        main.DoStep(1);
        DisturbFloatingPoint();
        map = SaveBytes(main, 1);
        // The root's destructor at the end of this scope is the entry meant here; it shows in the
        // log as "destroy".
        DisturbFloatingPoint();
    }
    {
        DisturbFloatingPoint();
        auto file = Open(map);
        CGdMain main(*file, 1, 0, nullptr, 0xF0F0);
        DisturbFloatingPoint();
    }
    // The first four entries come from the new map and the last three from the reopened one.
    // Loading a map asks the host for a new script and not for one read from the file, so "read"
    // does not appear.
    EXPECT_EQ(scripts.log, (std::vector<std::string>{"new ok", "step ok", "save ok", "destroy ok", "new ok",
                                                     "start ok", "destroy ok"}));
}

TEST_F(GdMainTest, LoadReseedsTheGeneratorAndStartsTheScript) {
    RecordingScripts scripts;
    std::string saveGame, map;
    {
        CGdMain main(256, 256);
        // Moves the generator on before saving, so that its saved state differs from a freshly
        // seeded one.
        CGdRandomGenerator::GetInstance().GetRandom().Next(100);
        saveGame = SaveBytes(main, 2);
        map = SaveBytes(main, 1);
    }
    // Seeded with the value passed to the load below. If the three numbers match, the load has
    // used that seed and has not gone on from the state in the save game.
    const CGtRandom expected(0x5151);
    {
        auto file = Open(saveGame);
        CGdMain main(*file, 2, 0, nullptr, 0x5151);
        const CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
        EXPECT_EQ(random.GetRandom1(), expected.GetRandom1());
        EXPECT_EQ(random.GetRandom2(), expected.GetRandom2());
        EXPECT_EQ(random.GetRandom3(), expected.GetRandom3());
    }
    // Drops what the new map and the save game have logged, so that the two map loads are compared
    // alone.
    scripts.log.clear();
    {
        auto file = Open(map);
        CGdMain main(*file, 1, 0, nullptr, 0xF0F0);
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetMapFile(), "maps\\level.map");
    }
    {
        auto file = Open(map);
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
    }
    // With 0 as the third argument the script is started, with the map's path less its extension;
    // with 1 it is created but not started.
    EXPECT_EQ(scripts.log, (std::vector<std::string>{"new", "start maps\\level", "destroy", "new", "destroy"}));
}

TEST_F(GdMainTest, FailedLoadTearsTheWorldDown) {
    std::string map;
    {
        CGdMain main(256, 256);
        map = SaveBytes(main, 1);
    }
    // Takes the valid map apart and puts it together again with one chunk damaged, so the load
    // gets as far as the world's record before it fails.
    FmtCnkFile parsed = FmtCnkReadFile(map);
    std::vector<FmtCnkChunk> chunks;
    for (const auto& read : parsed.chunks) {
        FmtCnkChunk chunk;
        chunk.id = read.id;
        chunk.version = read.version;
        chunk.payload = read.payload;
        // The world's record cut short.
        if (read.id == 1000) chunk.payload.resize(chunk.payload.size() / 2);
        chunks.push_back(chunk);
    }
    auto file = Open(FmtCnkWriteFile(parsed.header, chunks));
    // An object whose constructor throws is never destroyed, so the constructor itself has to
    // remove what it had created up to then.
    EXPECT_ANY_THROW(CGdMain(*file, 1, 1, nullptr, 0xF0F0));
    EXPECT_TRUE(NoGameData());
}

TEST_F(GdMainTest, AWorldHeldAsideOutlastsAnotherWorldAndAFailedLoad) {
    std::string map;
    {
        CGdMain main(256, 256);
        map = SaveBytes(main, 1);
    }
    // The same map with its own AI chunk, and with its world's record cut short.
    auto changed = [&map](uint16_t id, auto change) {
        FmtCnkFile parsed = FmtCnkReadFile(map);
        std::vector<FmtCnkChunk> chunks;
        for (const auto& read : parsed.chunks) {
            FmtCnkChunk chunk;
            chunk.id = read.id;
            chunk.version = read.version;
            chunk.payload = read.payload;
            if (read.id == id) change(chunk);
            chunks.push_back(chunk);
        }
        return FmtCnkWriteFile(parsed.header, chunks);
    };
    // One clan "kept" with parameter 0 = 9, in the older layout.
    const std::string kept = changed(3000, [](FmtCnkChunk& chunk) {
        chunk.version = 3000;
        chunk.payload = FmtBlobWriter().U32(1).Str("kept").U32(1).I32(0).I32(9).U32(0).U32(0).Data();
    });
    const std::string broken = changed(1000, [](FmtCnkChunk& chunk) { chunk.payload.resize(chunk.payload.size() / 2); });

    auto first = std::make_unique<CGdMain>(*Open(kept), 1, 1, nullptr, 0xF0F0);
    // This value and the flag after it differ from those of an empty process, 0 and 1. The first
    // swap can thus be seen to reset them and the second to bring them back.
    CGdWaterRegistry::SetLastWaterId(17);
    IGdAiDataStore::Get().SetActiveFlag(0);
    // Kept to check that the swap returns the very same object and not one rebuilt from data.
    CGdIdAdministration* administration = &CGdIdAdministration::GetInstance();
    const std::vector<std::array<int, 5>> rects = PathRects();

    CGdWorldAside aside;
    // Exchanges the current world with the one held aside. Nothing is held yet, so the first world
    // goes aside and the process is left without one.
    aside.Swap();
    EXPECT_TRUE(NoGameData());
    EXPECT_EQ(CGdEntityQuadTree::GetInstance(), nullptr);
    EXPECT_FALSE(CGdPathManager::HasInstance());
    EXPECT_EQ(CGdWaterRegistry::GetLastWaterId(), 0);
    EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 1);
    // The cleanup after this failure must be confined to the current, half-built world; the checks
    // after the second swap would show damage to the one held aside.
    EXPECT_ANY_THROW(CGdMain(*Open(broken), 1, 1, nullptr, 0xF0F0));
    EXPECT_TRUE(NoGameData());
    auto second = std::make_unique<CGdMain>(512, 256);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetWorldSizeX(), 512);

    // The first world comes back whole; its root tears it down while it is current.
    aside.Swap();
    EXPECT_EQ(&CGdIdAdministration::GetInstance(), administration);
    EXPECT_EQ(administration->GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT), 2u);
    EXPECT_EQ(administration->GetWorld()->GetWorldSizeX(), 256);
    EXPECT_NE(CGdEntityQuadTree::GetInstance(), nullptr);
    EXPECT_EQ(PathRects(), rects);
    EXPECT_EQ(CGdWaterRegistry::GetLastWaterId(), 17);
    EXPECT_EQ(IGdAiDataStore::Get().GetActiveFlag(), 0);
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("kept", 0), 9);
    // A root tears down whatever world is current, so its own has to be swapped in first. The
    // second world is aside at this moment and is not touched.
    first.reset();
    EXPECT_TRUE(NoGameData());

    // Now that the first world is gone, the second comes back and nothing remains aside.
    aside.Swap();
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetWorldSizeX(), 512);
    EXPECT_TRUE(CGdPathManager::HasInstance());
    // The last chunk has version 1 and not the 3000 that the first world was loaded with, so that
    // layout has not passed over to the second world.
    EXPECT_EQ(FmtCnkReadFile(SaveBytes(*second, 1)).chunks.back().version, 1);
    second.reset();
}

TEST_F(GdMainTest, ANewMapAndItsReopenedFileHaveTheSamePathRectangles) {
    std::string map;
    std::vector<std::array<int, 5>> created;
    {
        CGdMain main(256, 256);
        created = PathRects();
        // The path grid has two cells for each unit of the world's width: 256 gives 512.
        EXPECT_EQ(CGdPathManager::GetInstance().GetGrid().GetWidth(), 512u);
        EXPECT_EQ(CGdPathManager::GetInstance().GetRectWorld().GetSectorManager().GetSectors().size(), 1u);
        map = SaveBytes(main, 1);
    }
    EXPECT_FALSE(CGdPathManager::HasInstance());
    // Two empty lists would also be equal, so the comparison below means something only if there
    // are rectangles.
    ASSERT_FALSE(created.empty());
    {
        auto file = Open(map);
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        EXPECT_EQ(PathRects(), created);
    }
    EXPECT_FALSE(CGdPathManager::HasInstance());
}
