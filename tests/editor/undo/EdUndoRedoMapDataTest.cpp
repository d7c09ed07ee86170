/*
 * Checks the undo entries for AI clans, team setups, weather and the level configuration against a
 * map supplied by the fixture. They share one pattern: the entry copies the state before an edit,
 * and each Apply then exchanges that copy with the current state, so the same call serves undo and
 * redo. They differ in which copy counts when the state is stored twice: clans and team setups
 * keep the first, weather keeps the last.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "EdUndoRedoAiConfig.h"
#include "EdUndoRedoLevelConfig.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTeamSetup.h"
#include "EdUndoRedoTestKit.h"
#include "EdUndoRedoWeather.h"
#include "GdGameDataServices.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"

namespace {

// A store that keeps clans in memory, installed for the test's scope.
class CTestAiStore : public IGdAiDataStore {
public:
    // Installing and removing the store is tied to this object's lifetime, so a test only has to
    // declare one as a local before it uses clans.
    CTestAiStore() { IGdAiDataStore::Set(this); }
    ~CTestAiStore() override { IGdAiDataStore::Set(nullptr); }
    void Load(CCnkFileInput&, int, CGdListenerLoadSaveLoad*) override {}
    void Save(CCnkFileOutput&, int, CGdListenerLoadSaveSave*) override {}
    void SetActiveFlag(int32_t) override {}
    int32_t GetActiveFlag() const override { return 1; }
    void Destroy() override {}
    // Gives null for an unknown clan, otherwise a pointer into `clans` that is valid until that
    // clan is erased. Writing through it changes the store directly.
    CAiClanConfig* GetClanParameters(const std::string& clan) override {
        auto found = clans.find(clan);
        return found == clans.end() ? nullptr : &found->second;
    }
    void SetClanConfig(const std::string& clan, const CAiClanConfig& config) override { clans[clan] = config; }
    std::map<std::string, CAiClanConfig> clans;
};

// The map fixture is a base class, so it is set up before `list` is fetched and taken down after
// the members are gone.
class EdUndoRedoMapDataTest : public ::testing::Test, public EdUndoRedoMapFixture {
protected:
    CEdUndoRedoManager& list = CEdUndoRedoManager::GetInstance();
    CLogTeamSetupList& Setups() { return logic->GetTeamSetups(); }
    std::vector<std::string> SetupNames() {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < Setups().GetCount(); ++i) names.push_back(Setups().GetSetup(uint8_t(i)).GetName());
        return names;
    }
};

TEST_F(EdUndoRedoMapDataTest, ClanCopiesKeepTheFirstAndUnknownClansRecordNothing) {
    CTestAiStore store;
    CAiClanConfig first;
    first.Parameters = {{0, 3}, {4, 2}};
    first.Enemies = {"orcs"};
    first.TechTree = {{131, 0}, {131, 1}};
    first.UnitUpgradeTechTree = {7};
    first.MilitaryOnlyUnits = {12, 15};
    store.clans["cl_east"] = first;

    auto* entry = new CEdUndoRedoAiConfig("Undo AI modifications");
    entry->AddClan("");
    // Neither this name nor the one before is in the store, so there is nothing to copy and the
    // entry still has no changes.
    entry->AddClan("cl_nobody");
    EXPECT_FALSE(entry->HasChanges());
    entry->AddClan("cl_east");
    store.clans["cl_east"].Parameters[0] = 9;
    // Parameter 0 was 3 when the clan was first added and is 9 now. Taking a second copy would
    // make the undo stop at 9.
    entry->AddClan("cl_east");  // the copy from before the first change stays
    store.clans["cl_east"].Enemies.push_back("elves");
    ASSERT_EQ(entry->GetClans().size(), 1u);
    // A copy of its own, because the undo overwrites the record in the store.
    const CAiClanConfig changed = store.clans["cl_east"];
    list.Push(entry);

    list.Undo();
    EXPECT_EQ(store.clans["cl_east"], first);
    list.Redo();
    EXPECT_EQ(store.clans["cl_east"], changed);

    // A clan the store dropped meanwhile is read as the default record, which the next undo brings back.
    list.Undo();
    // After the undo the entry holds `changed` and the store holds `first`. Erasing the clan
    // leaves the redo no record to exchange, so it writes `changed` and keeps a default record in
    // return.
    store.clans.erase("cl_east");
    list.Redo();
    EXPECT_EQ(store.clans["cl_east"], changed);
    list.Undo();
    CAiClanConfig fresh;
    // The default record is expected to have the ids 0 to 10 present with value 0, so they are
    // filled in before the comparison.
    for (int32_t id = 0; id <= 10; ++id) fresh.Parameters[id] = 0;
    EXPECT_EQ(store.clans["cl_east"], fresh);
}

TEST_F(EdUndoRedoMapDataTest, TheStandInStoreHasNoClansSoNothingIsRecorded) {
    auto* entry = new CEdUndoRedoAiConfig("Undo AI modifications");
    entry->AddClan("cl_east");
    EXPECT_FALSE(entry->HasChanges());
    listChanges = 0;
    // Push deletes an entry without changes, so `entry` must not be used from here on.
    list.Push(entry);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(listChanges, 0);
}

TEST_F(EdUndoRedoMapDataTest, TeamSetupsKeepTheFirstSnapshotAndTheirOrder) {
    CLogTeamSetup extra("second");
    Setups().AddSetup(extra);
    auto* entry = new CEdUndoRedoTeamSetup("Undo team setup modifications", logic.get());
    entry->StoreState();
    Setups().AddSetup(CLogTeamSetup("third"));
    entry->StoreState();  // the snapshot from before the first change stays
    // This edit comes after both StoreState calls and still returns with the redo, because the
    // undo takes the current setups in exchange: three setups, the first with 6 teams.
    Setups().GetSetup(0).AddTeam("middle", 5);
    ASSERT_EQ(entry->GetSetups().size(), 2u);
    list.Push(entry);

    list.Undo();
    EXPECT_EQ(SetupNames(), (std::vector<std::string>{"setup", "second"}));
    EXPECT_EQ(Setups().GetSetup(0).GetTeamCount(), 5u);  // the three built-in teams, left and right
    list.Redo();
    EXPECT_EQ(SetupNames(), (std::vector<std::string>{"setup", "second", "third"}));
    EXPECT_EQ(Setups().GetSetup(0).GetTeamCount(), 6u);
}

TEST_F(EdUndoRedoMapDataTest, WeatherKeepsTheLastSnapshotAndAnnouncesEveryApplyOnce) {
    CGdWeatherManager& weather = *CGdWeatherManager::GetInstance();
    weather.AddWeather({"base/data/weather/rain.xml", 20});
    CEdUndoRedoWeather entry("Undo modifying weather");
    entry.StoreState();
    weather.AddWeather({"base/data/weather/snow.xml", 100});
    // The copy now holds rain and snow, so the undo returns to those two and not to rain alone.
    entry.StoreState();  // replaces the first copy
    weather.ClearSchedule();
    weather.AddWeather({"base/data/weather/fog.xml", 5});

    entry.Apply();
    EXPECT_EQ(weather.GetSchedule(), (std::vector<CGdWeatherManager::SWeatherEntry>{
                                         {"base/data/weather/rain.xml", 20}, {"base/data/weather/snow.xml", 100}}));
    // The counter was not reset after the edits above, so 1 also shows that changing the schedule
    // directly did not count as an announcement.
    EXPECT_EQ(weatherChanges, 1);
    entry.Apply();
    EXPECT_EQ(weather.GetSchedule(), (std::vector<CGdWeatherManager::SWeatherEntry>{{"base/data/weather/fog.xml", 5}}));
    EXPECT_EQ(weatherChanges, 2);
    // Two applies swap the first word twice, which brings the label back to "Undo".
    EXPECT_EQ(entry.GetLabel(), "Undo modifying weather");
}

TEST_F(EdUndoRedoMapDataTest, LevelConfigurationRoundTripRestoresEveryField) {
    // Reads the current configuration through a throwaway entry. The lambda returns the state by
    // value, so it outlives the probe.
    const auto read = [this] {
        CEdUndoRedoLevelConfig probe("probe", logic.get());
        probe.StoreState();
        return probe.GetState();
    };
    CEdUndoRedoLevelConfig unset("Undo modifying level config", logic.get());
    EXPECT_FALSE(unset.HasChanges());

    const CEdUndoRedoLevelConfig::SState before = read();
    auto* entry = new CEdUndoRedoLevelConfig("Undo modifying level config", logic.get());
    entry->StoreState();
    // The entry can be pushed before the edits are made: it needs only the old state now and picks
    // up the new one when the undo exchanges them.
    list.Push(entry);

    CGdWorld::SLevelConfig names;
    names.Sounds[0] = "day";
    names.Sounds[3] = "night";
    World().SetLevelConfig(names);
    World().SetMusicWaitForCutScene(1);
    World().SetMusicOpener("opener");
    World().SetMusicLoop("loop");
    CLogMapInfo& info = logic->GetMapInfo();
    info.SetMapType(CLogMapInfo::MAP_CAMPAIGN);
    info.SetSaveGameName("name");
    info.SetInGameName("description");
    info.SetLoadingText("third");
    info.SetLevelRange(4, 12);
    const CEdUndoRedoLevelConfig::SState after = read();
    // Without a real difference the round trip below would pass even if undo and redo did nothing.
    ASSERT_NE(after, before);

    list.Undo();
    EXPECT_EQ(read(), before);
    list.Redo();
    EXPECT_EQ(read(), after);
    // Compares with the values written above, since two reads could agree with each other and
    // still both miss a field.
    EXPECT_EQ(after.levelConfig, names);
    EXPECT_EQ(after.levelMax, 12);
}

}  // namespace
