/*
 * Checks how the music manager reads its cross-fade and skip-in files, which categories may start
 * while another plays, and how fades, timers and channels behave over time. The fixture writes its
 * tracks first; a test then builds the root, starts music through Music() and reads back tracks,
 * channel effects and the log of backend calls. The tests that play music run Frame(0) after
 * MakeRoot, because the clock's first tick has no delta. Later Frame calls pass milliseconds,
 * which drive the fades and the opening timer.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "SonoChannelEffect.h"
#include "SonoChannelPool.h"
#include "SonoMusicManager.h"
#include "SonoTestKit.h"

namespace {

class SonoMusicManagerTest : public SonoKitTest {
protected:
    SonoMusicManagerTest() {
        // The files hold no audio. They only have to exist, since the recording backend takes a
        // stream's length from the state, here 60000 ms for each of the five.
        for (const char* name : {"music/a.ogg", "music/b.ogg", "music/c.ogg", "music/d.ogg", "music/e.ogg"}) {
            dir.WriteFile(name, "stream");
            state->streamLengthMs[name] = 60000;
        }
    }
    CSonoMusicManager& Music() { return sound->GetMusicManager(); }
    static CSonoTrackList MusicList(const std::string& id, std::initializer_list<const char*> names) {
        CSonoTrackList list(id);
        for (const char* name : names) list.AddTrack(name);
        return list;
    }
    // The track must hold a channel: GetChannel() answers null for a track that plays nothing, and
    // this helper dereferences it.
    static const CSonoChannelEffectState& Effect(const CSonoMusicTrack& track) {
        return track.GetChannel()->GetEffectState();
    }
    // The recording backend's stream of a track, to end it by hand.
    void EndStream(const CSonoMusicTrack& track) {
        // The status is filed under the channel's handle, so call this while the track still has
        // its channel, then run a Frame so that the end is noticed.
        state->streamStatus[track.GetChannel()->GetHandle()] = kAudStatusDone;
    }
};

// A cross-fade file: everything 2000 but the opening's own stop (row 5, column 0) 700.
const char* const kSonoOpeningStopFile =
    "<crossFadeTable default=\"2000\"/>"
    "<kSoundCategoryOpening duration=\"700\"><c>kSoundCategoryNone</c></kSoundCategoryOpening>";

}  // namespace

TEST_F(SonoMusicManagerTest, TheCrossFadeFileSetsRowsByTheElementsCategory) {
    // A missing, broken or tableless file leaves 2000 everywhere. With several top-level elements
    // only battle to location changes, at 1 * 11 + 7 = 18; the unknown child, the unknown element
    // and the element without a duration leave the default of 500. A nested table still gives its
    // default, but its own duration of 40 and its child set nothing.
    struct Case {
        const char* what;
        const char* text;  // null: no file
        // The index is the row times 11 plus the column: the row is the category of the element,
        // the column the category named in its child.
        std::vector<std::pair<int, int32_t>> entries;  // index, value; others `rest`
        int32_t rest;
    } cases[] = {
        {"no file", nullptr, {}, 2000},
        {"not XML", "<crossFadeTable default=\"500\"", {}, 2000},
        {"no table", "<other default=\"500\"/>", {}, 2000},
        {"several top-level elements",
         "<header/><crossFadeTable default=\"500\"/>"
         "<kSoundCategoryBattle duration=\"100\"><a>kSoundCategoryLocation</a><b>nonsense</b></kSoundCategoryBattle>"
         "<nonsense duration=\"300\"><a>kSoundCategoryNone</a></nonsense>"
         "<kSoundCategoryDeath><a>kSoundCategoryNone</a></kSoundCategoryDeath>",
         {{1 * 11 + 7, 100}},
         500},
        {"nested, the table's own duration",
         "<root><x><crossFadeTable default=\"300\" duration=\"40\"><a>kSoundCategoryNone</a></crossFadeTable>"
         "</x></root>",
         {},
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path;
        if (c.text) {
            dir.WriteFile("crossfade.xml", c.text);
            path = "crossfade.xml";
        }
        // The path stays empty for the case without a file.
        const CSonoMusicConfig config(path);
        // The table is 11 x 11 = 121 values, and each one is compared so that a value written to
        // the wrong place shows up as well.
        for (int i = 0; i < 121; ++i) {
            int32_t expected = c.rest;
            for (const auto& [index, value] : c.entries)
                if (index == i) expected = value;
            EXPECT_EQ(config.GetTable()[size_t(i)], expected) << i;
        }
    }
    // at() throws on an unknown key, so this check depends on the exact spelling of the name.
    EXPECT_EQ(CSonoMusicConfig().GetNames().at("kSoundCategoryAtmposhere"), 4);
    // Ten names for eleven rows: at least one index of the table cannot be reached by a name.
    EXPECT_EQ(CSonoMusicConfig().GetNames().size(), 10u);
}

TEST_F(SonoMusicManagerTest, SkipInPointsKeepPositiveValuesAndTheFirstListOfAName) {
    // For music/a.ogg the 0, the -5 and the 700 under another tag are dropped, and its second list
    // is ignored, which leaves 1500 and 2500. The track without a name, the one without values and
    // the misspelt element make no entry. The value x is no number, yet music/d.ogg keeps an entry
    // with an empty list.
    dir.WriteFile("skip.xml",
                  "<other/><trackSkipInPoints>"
                  "<track fn=\"music/a.ogg\"><value>0</value><value>-5</value><value>1500</value>"
                  "<other>700</other><value>2500</value></track>"
                  "<track fn=\"music/a.ogg\"><value>9000</value></track>"
                  "<track><value>100</value></track>"
                  "<track fn=\"music/b.ogg\"/>"
                  "<trak fn=\"music/c.ogg\"><value>100</value></trak>"
                  "<track fn=\"music/d.ogg\"><value>x</value></track>"
                  "</trackSkipInPoints>");
    MakeRoot();
    Music().LoadSkipInPoints("skip.xml");
    // A file that does not exist must leave the points already loaded as they are.
    Music().LoadSkipInPoints("missing.xml");
    const std::map<std::string, std::vector<int32_t>> expected = {{"music/a.ogg", {1500, 2500}},
                                                                  {"music/d.ogg", {}}};
    EXPECT_EQ(Music().GetSkipInPoints(), expected);
    // An empty list and a name without an entry both answer 0.
    EXPECT_EQ(Music().GetSkipInPoint("music/d.ogg"), 0);
    EXPECT_EQ(Music().GetSkipInPoint("music/e.ogg"), 0);
    // One of the two points is picked at random, so either is right.
    const int32_t point = Music().GetSkipInPoint("music/a.ogg");
    EXPECT_TRUE(point == 1500 || point == 2500) << point;
}

TEST_F(SonoMusicManagerTest, TheEditorsTableFadesEverythingOver2000ExceptThePlatformStopAndAtOnceMenus) {
    MakeRoot();
    Frame(0);
    Music().PlayPlatform(MusicList("p", {"music/a.ogg"}));
    EXPECT_EQ(Effect(Music().GetPlatformTrack()).GetDuration(), 2000u);
    // Taken before the battle starts, so that the checks below look at the old channel whatever
    // the stopped track then answers.
    CSonoChannelStream* platform = Music().GetPlatformTrack().GetChannel();
    Music().PlayBattle(MusicList("b", {"music/b.ogg"}));
    // The platform stop of a battle is at once: a fade-out of 0 ms silences it.
    EXPECT_EQ(platform->GetEffectState().GetMode(), CSonoChannelEffectState::kModeConstant);
    EXPECT_EQ(platform->GetEffectState().GetFactor(), 0.0f);
    EXPECT_EQ(Effect(Music().GetBattleTrack()).GetMode(), CSonoChannelEffectState::kModeFadeIn);
    EXPECT_EQ(Effect(Music().GetBattleTrack()).GetDuration(), 2000u);
    CSonoChannelStream* battle = Music().GetBattleTrack().GetChannel();
    // With true the change skips the 2000 ms of the table on both sides: the battle drops to 0
    // without a fade-out and the menu starts at full level without a fade-in.
    Music().PlayUiMenu(MusicList("m", {"music/c.ogg"}), true);
    EXPECT_EQ(battle->GetEffectState().GetFactor(), 0.0f);
    EXPECT_EQ(Effect(Music().GetMenuTrack()).GetMode(), CSonoChannelEffectState::kModeConstant);
    EXPECT_EQ(Effect(Music().GetMenuTrack()).GetFactor(), 1.0f);
    EXPECT_EQ(Music().GetCurrentCategory(), kSoundCategoryUiMenu);
    EXPECT_FALSE(Music().IsBattlePlaying());
    EXPECT_TRUE(Music().IsUiMenuPlaying());
}

TEST_F(SonoMusicManagerTest, CategoriesRefuseWhileOthersPlayAndStopBattleKeepsItsCategory) {
    MakeRoot();
    Frame(0);
    Music().PlayBattle(MusicList("b", {"music/a.ogg"}));
    // The log's length serves as a marker: a refused category must not reach the backend at all,
    // not even to open a stream.
    const auto opened = calls->size();
    Music().PlayLocation(MusicList("l", {"music/b.ogg"}));
    Music().PlayAtmosphere(MusicList("t", {"music/b.ogg"}));
    Music().PlayPlatform(MusicList("p", {"music/b.ogg"}));
    Music().PlayOpening(MusicList("o", {"music/b.ogg"}), 0);
    EXPECT_EQ(calls->size(), opened);
    EXPECT_FALSE(Music().IsLocationPlaying() || Music().IsAtmospherePlaying() || Music().IsPlatformPlaying() ||
                 Music().IsOpeningPlaying());
    Music().StopBattle(2000);
    EXPECT_EQ(Music().GetCurrentCategory(), kSoundCategoryBattle);
    // Stopping the battle left its category set. EnterNight is what clears it here, and it does so
    // without turning the night on.
    Music().EnterNight();
    EXPECT_EQ(Music().GetCurrentCategory(), kSoundCategoryNone);
    EXPECT_FALSE(Music().IsNight());
}

TEST_F(SonoMusicManagerTest, ALocationListPlaysOnceUntilItIsStoppedAndAlternatesBetweenTwoTracks) {
    MakeRoot();
    Frame(0);
    const CSonoTrackList first = MusicList("day", {"music/a.ogg"});
    // The second call with the same list must not restart the track, so only one stream is opened.
    Music().PlayLocation(first);
    Music().PlayLocation(first);
    // rfind with position 0 matches only at the start of the call, which makes it a prefix test.
    auto opens = [&] {
        return std::count_if(calls->begin(), calls->end(),
                             [](const std::string& call) { return call.rfind("OpenStream", 0) == 0; });
    };
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(Music().GetLocationPlayer(), 0);
    // Another list goes to the other of the two players, 0 then 1, so the old track can fade out
    // while the new one fades in.
    Music().PlayLocation(MusicList("night", {"music/b.ogg"}));
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(Music().GetLocationPlayer(), 1);
    EXPECT_EQ(Effect(Music().GetLocationTrack(1)).GetMode(), CSonoChannelEffectState::kModeFadeIn);
    // The new track starts somewhere in its 60 s, the old one fades out.
    const auto seek = std::find_if(calls->rbegin(), calls->rend(), [](const std::string& call) {
        return call.rfind("SetStreamMsPosition", 0) == 0;
    });
    ASSERT_NE(seek, calls->rend());
    // The last word of the logged call is the start position: a seek to 12000 would leave 48000
    // ms.
    EXPECT_EQ(Music().GetLocationRemainingMs(),
              60000 - std::stoi(seek->substr(seek->rfind(' ') + 1)));
    Music().StopLocation(2000);
    EXPECT_EQ(Music().GetLocationPlayer(), -1);
    EXPECT_EQ(Music().GetLocationRemainingMs(), 0);
    // The stop has cleared the player (-1), so the list that was refused as a repeat before may
    // start again and opens a third stream.
    Music().PlayLocation(MusicList("night", {"music/b.ogg"}));
    EXPECT_EQ(opens(), 3);
    EXPECT_TRUE(Music().IsLocationPlaying());
}

TEST_F(SonoMusicManagerTest, TheOpeningTimerRunsDownAndStopsTheOpening) {
    dir.WriteFile("crossfade.xml", kSonoOpeningStopFile);
    state->streamLengthMs["music/short.ogg"] = 1000;
    dir.WriteFile("music/short.ogg", "stream");
    // Without a given duration the timer is the track's length less the 2000 ms fade: 60000 - 2000
    // = 58000. The 1000 ms track would go below zero and gets 0 instead. A timer of 0 means that
    // the opening does not count as playing, though its category is set all the same.
    struct Case {
        const char* what;
        const char* file;
        uint32_t duration;
        uint32_t timer;
    } cases[] = {
        {"60 s track, no duration", "music/a.ogg", 0, 58000},
        {"given duration", "music/a.ogg", 5000, 5000},
        {"track shorter than its fade-in", "music/short.ogg", 0, 0},
        {"no track", "music/missing.ogg", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh root, so that an opening of the case before cannot influence it.
        MakeRoot(CSonoSettings(), CSonoMusicConfig("crossfade.xml"));
        Frame(0);
        Music().PlayOpening(MusicList("o", {c.file}), c.duration);
        EXPECT_EQ(Music().GetOpeningTimer(), c.timer);
        EXPECT_EQ(Music().IsOpeningPlaying(), c.timer != 0);
        EXPECT_EQ(Music().GetCurrentCategory(), kSoundCategoryOpening);
    }
    MakeRoot(CSonoSettings(), CSonoMusicConfig("crossfade.xml"));
    Frame(0);
    Music().PlayOpening(MusicList("o", {"music/a.ogg"}), 100);
    CSonoChannelStream* opening = Music().GetOpeningTrack().GetChannel();
    Frame(60);
    // 100 - 60 = 40 ms are left. The next frame of 60 ms is longer than that, so the unsigned
    // timer must end at 0 and not wrap around.
    EXPECT_EQ(Music().GetOpeningTimer(), 40u);
    // The remaining time comes from the stream and not from the timer. The recorded stream has not
    // advanced, so its full length is still left.
    EXPECT_EQ(Music().GetOpeningRemainingMs(), 60000);
    Frame(60);  // less than a frame was left
    EXPECT_FALSE(Music().IsOpeningPlaying());
    EXPECT_EQ(Music().GetCurrentCategory(), kSoundCategoryNone);
    EXPECT_EQ(opening->GetEffectState().GetMode(), CSonoChannelEffectState::kModeFadeOut);
    // This is the entry from opening to no category, at 5 * 11 + 0 = 55, and not the default of
    // 2000.
    EXPECT_EQ(opening->GetEffectState().GetDuration(), 700u);
    EXPECT_EQ(Music().GetOpeningRemainingMs(), 0);
}

TEST_F(SonoMusicManagerTest, PicksAskTheGeneratorOnlyWithAChoice) {
    MakeRoot();
    Frame(0);
    // The first number after the seed is noted and the seed set again. Had PlayBattle drawn a
    // number, the rand() below would give the second one of the sequence.
    std::srand(11);
    const int first = std::rand();
    std::srand(11);
    Music().PlayBattle(MusicList("b", {"music/a.ogg"}));  // one name, no skip-in points
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(CSonoTrackList().GetId(), "<default Id>");
    EXPECT_EQ(CSonoTrackList().PickTrack(), "");
    // An empty list plays nothing and seeks nowhere; the category is set all the same.
    Music().StopBattle(0);
    calls->clear();
    Music().PlayDeath(CSonoTrackList());
    EXPECT_TRUE(Music().IsDeathPlaying());
    EXPECT_EQ(Music().GetDeathTrack().GetChannel(), nullptr);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SonoMusicManagerTest, AFinishedTrackDoesNotReachTheSoundThatTookItsChannel) {
    MakeRoot();
    Frame(0);
    Music().PlayDeath(MusicList("d", {"music/a.ogg"}));
    // The pointer is kept to watch the channel after the track has lost it.
    CSonoChannelStream* channel = Music().GetDeathTrack().GetChannel();
    EndStream(Music().GetDeathTrack());  // played once, ended by itself; its flag stays until its stop
    Frame(40);
    // The jingle takes the free channel.
    Music().PlayJingle("music/b.ogg");
    // If the jingle had landed on another channel, the checks below would prove nothing, so the
    // test ends here in that case.
    ASSERT_TRUE(channel->IsPlaying());
    EXPECT_TRUE(Music().IsDeathPlaying());
    EXPECT_EQ(Music().GetDeathTrack().GetChannel(), nullptr);
    // A track that still held its old channel would now fade out the jingle. Constant mode at 1
    // shows that the stop did not touch it.
    Music().StopDeath(2000);
    EXPECT_EQ(channel->GetEffectState().GetMode(), CSonoChannelEffectState::kModeConstant);
    EXPECT_EQ(channel->GetEffectState().GetFactor(), 1.0f);
}

TEST_F(SonoMusicManagerTest, AJingleStopsThePreviousOneAndLeavesTheOtherCategoriesPlaying) {
    MakeRoot();
    Frame(0);
    Music().PlayLocation(MusicList("l", {"music/a.ogg"}));
    Music().PlayJingle("music/b.ogg");
    Music().PlayJingle("music/c.ogg");
    EXPECT_TRUE(Music().IsJinglePlaying());
    EXPECT_EQ(Music().GetCurrentCategory(), kSoundCategoryJingle);
    EXPECT_TRUE(Music().IsLocationPlaying());
    int playing = 0;
    // IsPlaying counts as 0 or 1, so the sum is the number of busy stream channels.
    for (const auto& stream : sound->GetChannelPool()->GetStreamChannels()) playing += stream->IsPlaying();
    EXPECT_EQ(playing, 2);  // the location and the second jingle
    // There is no Frame between this and the count, so the jingle must give up its channel at
    // once, without a fade.
    Music().StopJingle();
    EXPECT_FALSE(Music().IsJinglePlaying());
    playing = 0;
    for (const auto& stream : sound->GetChannelPool()->GetStreamChannels()) playing += stream->IsPlaying();
    EXPECT_EQ(playing, 1);
}

TEST_F(SonoMusicManagerTest, ACrossFadeFromLocationToBattleKeepsTheSumOfBothLevels) {
    MakeRoot();
    Frame(0);
    Music().PlayLocation(MusicList("l", {"music/a.ogg"}));
    // The reference follows the channel's own state, so the later reads show the current factor
    // even after the location has been stopped.
    const CSonoChannelEffectState& location = Effect(Music().GetLocationTrack(0));
    // A fresh track starts silent and fades in.
    EXPECT_EQ(location.GetFactor(), 0.0f);
    // The first frame only starts the fade; the 2100 ms of the next one then pass its 2000 ms and
    // bring it to 1.
    Frame(40);
    Frame(2100);
    ASSERT_EQ(location.GetFactor(), 1.0f);
    Music().PlayBattle(MusicList("b", {"music/b.ogg"}));
    const CSonoChannelEffectState& battle = Effect(Music().GetBattleTrack());
    EXPECT_EQ(battle.GetFactor(), 0.0f);
    Frame(40);  // both fades start
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        Frame(250);
        // Each step is 250 of 2000 ms, which is 0.125. After step 3 the battle stands at 0.375 and
        // the location at 0.625, together 1.
        EXPECT_NEAR(battle.GetFactor(), 0.125f * float(step), 0.01f);
        EXPECT_NEAR(location.GetFactor() + battle.GetFactor(), 1.0f, 0.01f);
    }
    // The location has reached 0 after eight steps; with one more frame its channel must be free.
    Frame(40);
    EXPECT_FALSE(location.GetChannel()->IsPlaying());
}
