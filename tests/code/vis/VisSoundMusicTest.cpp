/*
 * Checks how the world and location music plug-ins choose, start and stop tracks, without playing
 * any sound. A recorder stands in for the music manager: it writes each play or stop call down as
 * text and answers queries from fields that the test sets. A test typically arranges zones, hour,
 * listener point or battle sides, calls Update or an event method, and compares the calls taken
 * from the recorder. The clock, the frame timer and the random seed are set by hand where a choice
 * depends on them, so the expected tracks are exact.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "GdEntitySoundZones.h"
#include "GdPlayer.h"
#include "GdPlayerTestKit.h"
#include "GdWorld.h"
#include "GdWorldTestKit.h"
#include "SonoMusicManager.h"
#include "VisRegistrationKit.h"
#include "VisSoundMusicPlugins.h"
#include "VisSoundTestKit.h"
#include "VisTime.h"

namespace {

// The music manager as the plug-ins drive it: each call as text, the states the test sets.
class VisMusicRecorder : public ISonoMusicManager {
public:
    // Play and stop calls only leave a text and never change what the queries answer. A test that
    // wants a track to count as playing has to set the matching field itself.
    void PlayJingle(const std::string& path) override { Note("PlayJingle " + path); }
    void StopJingle() override { Note("StopJingle"); }
    void PlayAtmosphere(const CSonoTrackList& list) override { Note("PlayAtmosphere", list); }
    void StopAtmosphere(uint32_t fadeMs) override { Note("StopAtmosphere", fadeMs); }
    bool IsAtmospherePlaying() const override { return false; }
    void PlayBattle(const CSonoTrackList& list) override { Note("PlayBattle", list); }
    void StopBattle(uint32_t fadeMs) override { Note("StopBattle", fadeMs); }
    bool IsBattlePlaying() const override { return battle; }
    void EnterNight() override { Note("EnterNight"); }
    bool IsNight() const override { return false; }
    bool IsNightPlaying() const override { return false; }
    void PlayOpening(const CSonoTrackList& list, uint32_t durationMs) override {
        Note("PlayOpening", list);
        // The list overload of Note has just added the entry, so the duration goes onto the last
        // one: "PlayOpening open.mp3 0".
        calls.back() += " " + std::to_string(durationMs);
    }
    void StopOpening(uint32_t fadeMs) override { Note("StopOpening", fadeMs); }
    bool IsOpeningPlaying() const override { return opening; }
    void PlayUiMenu(const CSonoTrackList& list, bool) override { Note("PlayUiMenu", list); }
    bool IsUiMenuPlaying() const override { return false; }
    void StopUiMenu(uint32_t fadeMs) override { Note("StopUiMenu", fadeMs); }
    void PlayLocation(const CSonoTrackList& list) override { Note("PlayLocation", list); }
    bool IsLocationPlaying() const override { return location; }
    void StopLocation(uint32_t fadeMs) override { Note("StopLocation", fadeMs); }
    void PlayPlatform(const CSonoTrackList& list) override { Note("PlayPlatform", list); }
    bool IsPlatformPlaying() const override { return platform; }
    void StopPlatform(uint32_t fadeMs) override { Note("StopPlatform", fadeMs); }
    bool IsDeathPlaying() const override { return false; }
    void PlayDeath(const CSonoTrackList& list) override { Note("PlayDeath", list); }
    void StopDeath(uint32_t fadeMs) override { Note("StopDeath", fadeMs); }
    int32_t GetLocationRemainingMs() const override { return locationLeft; }
    int32_t GetOpeningRemainingMs() const override { return openingLeft; }
    // Tells the entry apart: last × 100 + next.
    uint32_t Fade(int32_t last, int32_t next) const override { return uint32_t(last * 100 + next); }

    // Hands over the calls and leaves the list empty, so each check sees only what happened since
    // the previous one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    bool battle = false, opening = false, location = false, platform = false;
    // By default a location track is far from its end, so no restart is due, and the opener has
    // nothing left, so it does not hold the location music back.
    int32_t locationLeft = 60000, openingLeft = 0;
    std::vector<std::string> calls;

private:
    void Note(const std::string& text) { calls.push_back(text); }
    void Note(const std::string& what, uint32_t ms) { calls.push_back(what + " " + std::to_string(ms)); }
    // Every list is the default one with one name.
    void Note(const std::string& what, const CSonoTrackList& list) {
        std::string text = what;
        // An id appears only when it differs from the default, so a list with an unexpected id
        // makes the text comparison fail.
        if (list.GetId() != "<default Id>") text += " id=" + list.GetId();
        for (const std::string& track : list.GetTracks()) text += " " + track;
        calls.push_back(text);
    }
};

using VisMusicCalls = std::vector<std::string>;

// A world with its music settings, the visual clock, the frame timer and the visualisation sound on a
// recording root; the two music plug-ins drive the recorder.
class VisSoundMusicTest : public VisSoundKitTest {
protected:
    // The world gets its opener and loop before any plug-in is made, and noon lies inside the day
    // of both the world music and the test zones. The root is built last, when the world, clock
    // and timer settings are in place.
    VisSoundMusicTest() {
        world = &game.NewWorld(128, 128);
        world->SetMusicOpener("open.mp3");
        world->SetMusicLoop("loop.mp3");
        CVisTime::CreateInstance(false);
        SetHour(12.0f);
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        MakeRoot();
    }
    ~VisSoundMusicTest() override {
        // The plug-ins go before the sound, the clock and the timer, so those still exist while
        // the plug-ins are destroyed.
        worldPlugin.reset();
        locationPlugin.reset();
        sound.reset();
        CVisTime::DestroyInstance();
        CBaseTimer::DestroyTheInstance();
    }

    // The clock takes a fraction of the day: 12 becomes 0.5 and 21 becomes 0.875.
    void SetHour(float hour) { CVisTime::GetInstance()->SetTime(hour / 24.0f); }
    void RunTimer(float seconds) {
        // Steps by the fixed delta of the fixture, so 1 second means four updates. A quarter is
        // exact in binary, so the count does not drift.
        for (float t = 0.0f; t < seconds; t += 0.25f) CBaseTimer::GetInstance().Update();
    }
    CVisSoundWorldPlugin& World(CLogCheckBattleAnalyser* analyser = nullptr, CGdPlayerBase* player = nullptr) {
        // A second call replaces the plug-in and leaves references from the first one dangling.
        // The new one is built before the old one is destroyed, so for a moment both exist.
        worldPlugin = std::make_unique<CVisSoundWorldPlugin>(root.get(), nullptr, analyser, player);
        // Set before the test calls the plug-in, so that its music calls reach the recorder.
        worldPlugin->SetMusicManager(&music);
        return *worldPlugin;
    }
    CVisSoundLocationPlugin& Location() {
        locationPlugin = std::make_unique<CVisSoundLocationPlugin>(root.get());
        locationPlugin->SetMusicManager(&music);
        locationPlugin->SetListenerPoint(kListener);
        return *locationPlugin;
    }
    // A registered circle zone east of the listener with two sets named after `name`.
    CGdEntityMusicZone* Zone(float east, float radius, const std::string& name) {
        auto* zone = new CGdEntityMusicZone(radius, {kListener.x + east, 0, kListener.z}, "", "");
        zone->SetMusicSet(0, {name + "_op", name + "_altop", name + "_loop", name + "_altloop"});
        zone->SetMusicSet(1, {name + "2_op", name + "2_altop", name + "2_loop", name + "2_altloop"});
        // A probability of 0 is never above the roll, so the first set is used unless a test
        // raises it. The times below make the zone's day last from 6 to 18 o'clock.
        zone->SetProbability(0.0f);
        zone->SetTime(0.25f, 0.75f);
        game.Admin().AddEntity(zone);
        return zone;
    }
    // Only the second and fourth values matter to these tests; the other two stay 0.
    static SLogCheckBattleSide Side(uint32_t count, uint32_t strength) { return {0, count, 0, strength}; }

    static constexpr CMatVector3 kListener{100.0f, 0.0f, 100.0f};
    WorldGameData game;
    CGdWorld* world = nullptr;
    VisMusicRecorder music;
    std::unique_ptr<CVisSoundWorldPlugin> worldPlugin;
    std::unique_ptr<CVisSoundLocationPlugin> locationPlugin;
};

std::unique_ptr<CGdPlayer> VisMusicPlayer() {
    const std::string record = MapPlayerRecord().substr(8);  // after category and sub-category
    // The stream is given a pointer into the string, so the record is kept in a named variable
    // that lives until the player has been read.
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    return std::make_unique<CGdPlayer>(in, 1, nullptr);
}

}  // namespace

TEST_F(VisSoundMusicTest, TheOpenerPlaysOnceThenTheLoopByDayAndSilenceAtNight) {
    CVisSoundWorldPlugin& plugin = World();
    // With 5000 ms left the opener does not count as done, yet the second update already asks for
    // the loop. At 1999 ms it is done.
    music.openingLeft = 5000;
    plugin.Update();
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayOpening open.mp3 0"}));
    plugin.Update();
    EXPECT_FALSE(plugin.IsOpeningDone());
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayPlatform loop.mp3"}));
    music.openingLeft = 1999;
    plugin.Update();
    EXPECT_TRUE(plugin.IsOpeningDone());
    music.Take();

    const struct {
        float hour;
        bool platform;
        VisMusicCalls calls;
    } cases[] = {
        {4.0f, true, {"StopPlatform 3000"}},   {4.0f, false, {}}, {4.5f, false, {"PlayPlatform loop.mp3"}},
        {20.9f, true, {"PlayPlatform loop.mp3"}}, {21.0f, true, {"StopPlatform 3000"}}, {2.0f, false, {}},
    };
    // The hours close in on the limits: silence at 4.0 and music at 4.5, music at 20.9 and silence
    // at 21.0. By day the loop is requested even while it plays; at night the stop is sent only if
    // something is playing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        SetHour(c.hour);
        music.platform = c.platform;
        plugin.Update();
        EXPECT_EQ(music.Take(), c.calls);
    }
}

TEST_F(VisSoundMusicTest, BothPluginsWaitForTheCutSceneUntilTheSoundReleasesThem) {
    // Has to be set before the sound is made, because the plug-ins already wait right after their
    // creation.
    world->SetMusicWaitForCutScene(1);
    CVisSound& visSound = MakeSound();
    auto* worldMusic = dynamic_cast<CVisSoundWorldPlugin*>(visSound.GetWorldPlugin());
    auto* location = dynamic_cast<CVisSoundLocationPlugin*>(visSound.GetLocationPlugin());
    ASSERT_NE(worldMusic, nullptr);
    ASSERT_NE(location, nullptr);
    worldMusic->SetMusicManager(&music);
    location->SetMusicManager(&music);
    location->SetListenerPoint(kListener);
    // The listener stands in the middle of this zone, so the location plug-in would have something
    // to play and its silence can only come from waiting.
    Zone(0.0f, 10.0f, "here");
    EXPECT_TRUE(worldMusic->IsWaitingForCutScene());
    EXPECT_TRUE(location->IsWaitingForCutScene());
    root->Update();
    EXPECT_TRUE(music.Take().empty());

    visSound.ResetMusicPlugins();
    EXPECT_FALSE(worldMusic->IsWaitingForCutScene());
    EXPECT_FALSE(location->IsWaitingForCutScene());
    // The location music waits for the opener to be nearly over.
    music.openingLeft = 10000;
    worldMusic->Update();
    // The first update starts the opener and the second asks for the loop. The location plug-in
    // adds nothing while 10000 ms of the opener are left, but starts its zone's opening at 100 ms.
    worldMusic->Update();
    location->Update();
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayOpening open.mp3 0", "PlayPlatform loop.mp3"}));
    music.openingLeft = 100;
    worldMusic->Update();
    location->Update();
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayPlatform loop.mp3", "PlayOpening here_op 0"}));
}

TEST_F(VisSoundMusicTest, TheBattleAnalysisChoosesBattleSkirmishOrNothing) {
    const std::vector<std::string> battleTracks = {"base/sound/00_music/kv2_battle_eternal.mp3",
                                                   "base/sound/00_music/kv2_battle_evermore.mp3"};
    const std::vector<std::string> skirmishTracks = {"base/sound/00_music/kv2_combat_unending.mp3",
                                                     "base/sound/00_music/kv2_combat_forever.mp3"};
    const struct {
        uint32_t cA, sA, cB, sB;
        // The order of the sides matters: counts 5 and 3 give a skirmish with strengths 10 and 8,
        // but a battle with 8 and 10. A count of 2 on the second side, or a strength of 0 on
        // either side, gives nothing.
        int kind;  // 0 none, 1 skirmish, 2 battle
    } cases[] = {
        {5, 10, 3, 8, 1},  {10, 1, 8, 9, 2}, {10, 9, 8, 1, 2}, {2, 10, 1, 10, 0}, {5, 10, 2, 8, 0},
        {5, 8, 3, 10, 2},  {5, 0, 3, 8, 0},  {5, 10, 3, 0, 0},
    };
    CVisSoundWorldPlugin& plugin = World();
    EXPECT_FALSE(plugin.HasAddon1Music());
    EXPECT_FALSE(plugin.HasAddon2Music());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cA << " " << c.sA << " " << c.cB << " " << c.sB);
        for (unsigned seed : {1u, 2u, 3u}) {
            // The first draw after seeding shows which of the two tracks will be picked. Seeding
            // again with the same value lets the plug-in make that same draw.
            std::srand(seed);
            const std::size_t pick = std::size_t(std::rand() % 2);
            std::srand(seed);
            plugin.OnBattleAnalysis(Side(c.cA, c.sA), Side(c.cB, c.sB));
            // The recorder keeps saying that no battle music plays, so each fight starts a track
            // afresh and the cases do not affect one another.
            const VisMusicCalls made = music.Take();
            if (c.kind == 0) {
                EXPECT_TRUE(made.empty());
                continue;
            }
            const std::string& track = (c.kind == 2 ? battleTracks : skirmishTracks)[pick];
            EXPECT_EQ(made, VisMusicCalls({"PlayBattle " + track}));
        }
    }
}

TEST_F(VisSoundMusicTest, AddOnFilesWidenTheBattleChoice) {
    // The content is arbitrary, since the presence of the file is enough. A new plug-in is made
    // after each file because the look-up happens during construction.
    dir.WriteFile(CVisSoundWorldPlugin::kAddon1Music, "x");
    CVisSoundWorldPlugin& first = World();
    EXPECT_TRUE(first.HasAddon1Music());
    EXPECT_FALSE(first.HasAddon2Music());
    dir.WriteFile(CVisSoundWorldPlugin::kAddon2Music, "x");
    CVisSoundWorldPlugin& both = World();
    ASSERT_TRUE(both.HasAddon2Music());
    const struct {
        int modulo, roll;
        bool battle;
        // With both add-ons there are five battle tracks and six skirmish tracks to draw from,
        // hence the two moduli; the roll is the position of the expected track.
        const char* track;
    } cases[] = {{5, 3, true, "addon2/sound/addon2/Battle.mp3"},
                 {5, 4, true, "addon2/sound/addon2/Prepare_For_The_Battle.mp3"},
                 {6, 5, false, "addon2/sound/addon2/Fight.mp3"},
                 {6, 2, false, "addon1/sound/00_music/mw_08_combat_the_dark.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        unsigned seed = 1;
        // Tries seeds until the first draw gives the wanted roll, so the test does not depend on
        // the number sequence of one C library. The search used up that draw, so the seed is set
        // once more before the plug-in runs.
        for (;; ++seed) {
            std::srand(seed);
            if (std::rand() % c.modulo == c.roll) break;
        }
        std::srand(seed);
        // The sides repeat two rows of the analysis test: 10, 5 against 8, 5 is a battle, and 5,
        // 10 against 3, 8 is a skirmish.
        both.OnBattleAnalysis(c.battle ? Side(10, 5) : Side(5, 10), c.battle ? Side(8, 5) : Side(3, 8));
        EXPECT_EQ(music.Take(), VisMusicCalls({std::string("PlayBattle ") + c.track}));
    }
}

TEST_F(VisSoundMusicTest, BattleMusicStopsAtTheFirstQuietAnalysisAfterItsEndTime) {
    CVisSoundWorldPlugin& plugin = World();
    CBaseTimer& timer = CBaseTimer::GetInstance();
    // Moves the total time away from zero, so the end time is checked as now plus 15 seconds and
    // not as a bare 15.
    RunTimer(1.0f);
    plugin.OnBattleAnalysis(Side(10, 5), Side(8, 5));
    ASSERT_EQ(music.Take().size(), 1u);
    const float end = plugin.GetBattleEndTime();
    EXPECT_FLOAT_EQ(end, timer.GetTotalTime() + 15.0f);
    // The recorder does not notice that music has started, so the test says so; the stop expected
    // below depends on it.
    music.battle = true;

    RunTimer(5.0f);
    plugin.OnBattleAnalysis(Side(1, 1), Side(1, 1));  // quiet, before the end time
    EXPECT_TRUE(music.Take().empty());
    while (timer.GetTotalTime() <= end) timer.Update();
    plugin.OnBattleAnalysis(Side(10, 5), Side(8, 5));  // a fight after the end time changes nothing
    EXPECT_TRUE(music.Take().empty());
    // The late fight neither prolongs nor restarts the music; it only puts off the stop until an
    // analysis finds no fight.
    EXPECT_EQ(plugin.GetBattleEndTime(), end);
    plugin.OnBattleAnalysis(Side(1, 1), Side(1, 1));
    EXPECT_EQ(music.Take(), VisMusicCalls({"StopBattle 3000"}));
}

TEST_F(VisSoundMusicTest, TheLocalPlayersStateAndRespawnDriveTheGameOverTrack) {
    VisSoundRecordingAnalyser analyser;
    std::unique_ptr<CGdPlayer> player = VisMusicPlayer();
    // State 2 is set before the plug-in exists, so the later call with 2 is no change and state 3
    // is the first one it hears of.
    player->SetState(2);
    CVisSoundWorldPlugin& plugin = World(&analyser, player.get());
    ASSERT_EQ(analyser.listeners.size(), 1u);
    EXPECT_EQ(analyser.listeners[0].second, "CVisSoundWorldPlugin::CVisSoundWorldPlugin()");
    ASSERT_EQ(player->GetPlayerBaseListeners().Size(), 1u);

    player->SetState(2);  // no change
    EXPECT_TRUE(music.Take().empty());
    player->SetState(3);
    EXPECT_FALSE(plugin.IsAlive());
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayDeath addon2/sound/addon2/Lose_(Game_Over).mp3"}));
    plugin.Update();
    plugin.Update();
    // In daylight the second update would normally ask for the loop; the lost state holds that
    // back but not the opener.
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayOpening open.mp3 0"}));  // no day loop while lost
    // The respawn is announced by hand, without a new SetState call, so the event alone has to
    // bring the plug-in back to life and end the game over track.
    player->GetPlayerBaseListeners().Notify(
        [&](CGdPlayerBaseListener& listener) { listener.OnAvatarSpawned(player.get(), nullptr, 0); });
    EXPECT_TRUE(plugin.IsAlive());
    EXPECT_EQ(music.Take(), VisMusicCalls({"StopDeath 0"}));

    // The player goes first: the plug-in lets go of it and ends without touching it.
    player.reset();
    worldPlugin.reset();
    EXPECT_TRUE(analyser.listeners.empty());
}

// The world music listens to the configuration, the local player and the battle analyser before it looks for
// the add-ons' music: a step failing after any of them leaves none behind.
TEST_F(VisSoundMusicTest, TheWorldMusicTakesBackEveryRegistrationWhenALaterStepFails) {
    VisSoundRecordingAnalyser analyser;
    std::unique_ptr<CGdPlayer> player = VisMusicPlayer();
    TestExpectEveryRegistrationTakenBack(
        [&] { CVisSoundWorldPlugin plugin(root.get(), nullptr, &analyser, player.get()); },
        [&] {
            // Gathers the listeners of all three places in one list, so a registration left behind
            // in any of them shows up. One in each makes the three expected below.
            VisRegistryEntries entries;
            VisAddEntries(entries, CConfig::GetInstance());
            VisAddEntries(entries, *player);
            for (const auto& entry : analyser.listeners) entries.push_back(entry.first);
            return entries;
        },
        3);
}

TEST_F(VisSoundMusicTest, TheNearestZoneOpensByDayOrNightAndItsLoopFollows) {
    // The listener is inside the first two zones, at distances 6 and 3, so the smaller distance
    // decides. The third is 40 away with a radius of 5 and must not count.
    Zone(6.0f, 10.0f, "far");
    CGdEntityMusicZone* near = Zone(-3.0f, 10.0f, "near");
    Zone(40.0f, 5.0f, "out");
    CVisSoundLocationPlugin& plugin = Location();
    plugin.Update();
    EXPECT_EQ(plugin.GetCurrentZone(), near);
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayOpening near_op 0"}));
    EXPECT_EQ(plugin.GetDebugText(), "def.opening:near_op,def.loop:near_loop,alt.opening:near_altop,alt.loop:near_altloop");

    // In the current zone: nothing while the opening plays, the loop once it is over, a restart near its end.
    music.opening = true;
    plugin.Update();
    EXPECT_TRUE(music.Take().empty());
    music.opening = false;
    plugin.Update();
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayLocation near_loop"}));
    music.location = true;
    music.platform = true;
    plugin.Update();
    EXPECT_TRUE(music.Take().empty());
    music.locationLeft = 1500;
    plugin.Update();
    // 1500 ms is close enough to the end for a restart. The fade of 707 is the recorder's 7 × 100
    // + 7, a change from location loop to location loop.
    EXPECT_EQ(music.Take(), VisMusicCalls({"StopLocation 707", "PlayLocation near_loop"}));
    // The remaining time is still 1500, so the next update restarts again and this time takes the
    // night loop; 22 o'clock is about 0.92, past the zone's end at 0.75.
    SetHour(22.0f);  // outside the zone's day: the alternative loop
    plugin.Update();
    EXPECT_EQ(music.Take(), VisMusicCalls({"StopLocation 707", "PlayLocation near_altloop"}));

    // The second set when the zone's probability is above the roll; at night the alternative opening.
    CGdEntityMusicZone* other = Zone(0.0f, 2.0f, "other");
    other->SetProbability(0.5f);
    music.opening = true;
    VisSoundSeedForRoll(49);
    plugin.Update();
    EXPECT_EQ(plugin.GetCurrentZone(), other);
    // The fade of 505 is 5 × 100 + 5, from one opening to another; the opening flag set above is
    // what makes the stop necessary.
    EXPECT_EQ(music.Take(), VisMusicCalls({"StopOpening 505", "PlayOpening other2_altop 0"}));
}

TEST_F(VisSoundMusicTest, LeavingAZoneKeepsItWithinTheMarginAndAnEqualNeighbourKeepsTheOld) {
    CGdEntityMusicZone* first = Zone(0.0f, 10.0f, "same");
    CVisSoundLocationPlugin& plugin = Location();
    plugin.Update();
    music.Take();
    // A neighbour with the same first set: the old zone stays and so does the text.
    CGdEntityMusicZone* twin = Zone(30.0f, 10.0f, "same");
    // Only the second sets differ, so the comparison that keeps the old zone rests on the first
    // set alone.
    twin->SetMusicSet(1, {"a", "b", "c", "d"});
    // Now 25 away from the first zone, far outside its radius of 10, and 5 away from the twin.
    // Without the equal set the plug-in would have changed zones.
    plugin.SetListenerPoint({kListener.x + 25.0f, 0, kListener.z});
    plugin.Update();
    EXPECT_EQ(plugin.GetCurrentZone(), first);
    EXPECT_TRUE(music.Take().empty());

    music.location = true;
    const struct {
        float east;
        const CGdEntityMusicZone* current;
        // Both points are west of the first zone, whose radius is 10: 6.5 beyond the edge still
        // keeps it, while 7.5 beyond drops it. The fade of 708 is 7 × 100 + 8, with nothing to
        // follow the location track.
        VisMusicCalls calls;
    } cases[] = {{16.5f, first, {}}, {17.5f, nullptr, {"StopLocation 708"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.east);
        plugin.SetListenerPoint({kListener.x - c.east, 0, kListener.z});
        plugin.Update();
        EXPECT_EQ(plugin.GetCurrentZone(), c.current);
        EXPECT_EQ(music.Take(), c.calls);
    }
}

TEST_F(VisSoundMusicTest, ACurrentZoneDeletedInTheEditorIsForgotten) {
    CGdEntityMusicZone* zone = Zone(0.0f, 10.0f, "gone");
    CVisSoundLocationPlugin& plugin = Location();
    plugin.Update();
    music.Take();
    game.Admin().RemoveEntity(zone);
    delete zone;
    // Checked before the next update: the deletion itself has to clear the current zone, or the
    // update would work with a dangling pointer.
    EXPECT_EQ(plugin.GetCurrentZone(), nullptr);
    plugin.Update();
    EXPECT_TRUE(music.Take().empty());
    // A zone at the same place has to open like any first one. No stop call comes before it,
    // because the recorder reports nothing as playing.
    Zone(0.0f, 10.0f, "new");
    plugin.Update();
    EXPECT_EQ(music.Take(), VisMusicCalls({"PlayOpening new_op 0"}));
}
