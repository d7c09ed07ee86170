/*
 * Checks the plug-in that plays a stereo background loop and random one-shot sounds for the place
 * where the listener stands. On an update it takes the sound set of a zone around the listener, or
 * the level's day or night set outside all zones, then keeps or changes the loop and may play a
 * one-shot at a random spot. The tests write the set files, place zones, set the hour and seed the
 * C library's generator so that the plug-in's rolls are known. Sets, running loop and current zone
 * live in the plug-in, so a test that wants an independent choice builds a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GdEntityQuery.h"
#include "GdEntitySoundZones.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"
#include "SonoChannel.h"
#include "SonoChannelEffect.h"
#include "SonoSfxManager.h"
#include "VisSoundAtmospherePlugin.h"
#include "VisSoundTestKit.h"
#include "VisSoundZone.h"
#include "VisTime.h"

namespace {

// A seed after which the C library's rolls pass the test; the generator is seeded with it again.
unsigned VisAtmoSeedWhere(const std::function<bool()>& rolls) {
    // The search ends only when a seed passes, so the condition must be reachable. The rolls have
    // to repeat the number and order of draws of the code under test. Seeding again afterwards
    // rewinds the sequence that the trial used up.
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (rolls()) {
            std::srand(seed);
            return seed;
        }
    }
}

// A world with a level configuration, the visual clock, a root over the recording library and set files
// written to order. The listener stands at (100, 0, 100).
class VisSoundAtmosphereTest : public VisSoundKitTest {
protected:
    // World, clock and root are all in place before a test asks for the plug-in. Index 0 of the
    // level's sounds is the day set and index 2 the night set.
    VisSoundAtmosphereTest() {
        world = &game.NewWorld(128, 128);  // about 180 units each way
        CGdWorld::SLevelConfig config;
        config.Sounds[0] = "level_day.xml";
        config.Sounds[2] = "level_night.xml";
        world->SetLevelConfig(config);
        CVisTime::CreateInstance(false);
        MakeRoot();
        for (const char* set : {"level_day", "level_night", "a", "b", "c"}) WriteAtmoSet(set);
    }
    // The plug-in has to end before the clock. Left to the destruction of the members, it would go
    // after this body and so outlive the clock.
    ~VisSoundAtmosphereTest() override {
        plugin.reset();
        CVisTime::DestroyInstance();
    }

    // "<name>.xml" with the stereo loop "<name>_loop.wav" (a tone) and one variant "<name>_shot.wav".
    void WriteAtmoSet(const std::string& name, const std::string& variants = "") {
        // Only the loop gets a real sound file here; the one-shot is merely named. Text given as
        // variants replaces the default element, so it must hold complete variant elements.
        WriteTone(name + "_loop.wav");
        dir.WriteFile(name + ".xml", "<atmo stereo=\"" + name + "_loop.wav\">" +
                                         (variants.empty() ? "<variant weight=\"100\">" + name + "_shot.wav</variant>"
                                                           : variants) +
                                         "</atmo>");
    }
    // The clock takes a fraction of the day: 12 h is 0.5 and 22 h about 0.917.
    void SetHour(float hour) { CVisTime::GetInstance()->SetTime(hour / 24.0f); }
    // Made at first use, so a test can set the hour, zones and files before. The listener is
    // placed right away, ahead of any update.
    CVisSoundAtmospherePlugin& Plugin() {
        if (!plugin) {
            plugin = std::make_unique<CVisSoundAtmospherePlugin>(root.get());
            plugin->SetListenerPoint(kListener);
        }
        return *plugin;
    }
    // The plug-in anew, updated once; the stereo loop it chose.
    std::string FreshChoice() {
        // A running loop stays with its zone, so a new choice needs a new plug-in.
        plugin.reset();
        Plugin().Update();
        return plugin->GetStereoName();
    }
    // A circle zone at the distance east of the listener whose day and night set is `set`.
    CGdEntityAtmoZone* CircleAt(float east, float radius, const std::string& set) {
        // A negative distance lies west. The fixture owns the zones in the order of the calls,
        // which lets a test name the first one as zones[0].
        CGdEntityAtmoZone* zone = CreateAtmoZone(CGeoSphere(radius, {kListener.x + east, 0, kListener.z}), set);
        zones.emplace_back(zone);
        return zone;
    }
    // The 3D plays since the last look, as their distances and positions.
    std::vector<std::vector<float>> AtmoPlays() {
        std::vector<std::vector<float>> plays;
        // The prefix also matches other 3D calls, so only the position calls are kept. The text
        // after the second space holds x, y and z.
        for (const std::string& call : TakeCalls("SetSample3D")) {
            if (call.rfind("SetSample3DPosition", 0) != 0) continue;
            std::istringstream in(call.substr(call.find(' ', call.find(' ') + 1)));
            std::vector<float> xyz(3);
            in >> xyz[0] >> xyz[1] >> xyz[2];
            plays.push_back(xyz);
        }
        return plays;
    }

    static constexpr CMatVector3 kListener{100.0f, 0.0f, 100.0f};
    WorldGameData game;
    CGdWorld* world = nullptr;
    // Declared after the game data, so the zones are destroyed before the world they were created
    // in.
    std::vector<std::unique_ptr<CGdEntityAtmoZone>> zones;
    std::unique_ptr<CVisSoundAtmospherePlugin> plugin;
};

}  // namespace

TEST(VisSoundZoneTest, CirclesAndTurnedBoxesHoldTheirPointsWithTheMargin) {
    WorldGameData game;
    game.NewWorld(64, 64);
    std::unique_ptr<CGdEntityAtmoZone> circle(CreateAtmoZone(CGeoSphere(5.0f, {50, 3, 50}), "x.xml"));
    std::unique_ptr<CGdEntityAtmoZone> box(CreateAtmoZone({50, 0, 50}, CGeoAABox(-10, -1, -1, 10, 1, 1), "x.xml"));
    box->SetAngle(3.14159265f / 2.0f);  // the box's x extent now lies along z
    // After the turn the box reaches 10 along z and 1 along x: z = 59 is inside, x = 59 is not.
    // The margin widens the shape, so with margin 1 the circle of radius 5 holds a point 5.5 away
    // but not one 6.5 away. The circle's centre height of 3 plays no part, as only x and z are
    // passed.
    const struct {
        const CGdEntityZone* zone;
        float x, z, margin;
        bool inside;
    } cases[] = {
        {circle.get(), 54.9f, 50, 0, true},   {circle.get(), 55.1f, 50, 0, false},
        {circle.get(), 50, 55.5f, 1, true},   {circle.get(), 50, 56.5f, 1, false},
        {box.get(), 50, 59, 0, true},         {box.get(), 50, 41, 0, true},
        {box.get(), 59, 50, 0, false},        {box.get(), 50, 60.5f, 1, true},
        {box.get(), 50, 61.5f, 1, false},     {box.get(), 50.5f, 50, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisSoundIsInZone(*c.zone, c.x, c.z, c.margin), c.inside)
            << (c.zone == circle.get() ? "circle " : "box ") << c.x << "," << c.z << " margin " << c.margin;
}

TEST_F(VisSoundAtmosphereTest, OutsideEveryZoneTheLevelNamesItsDayOrNightSet) {
    // The hours close in on the changes: night turns to day between 6.5 and 7.5, and day to night
    // between 20.5 and 22.
    const struct {
        float hour;
        const char* stereo;
    } cases[] = {{12.0f, "level_day_loop.wav"},  {22.0f, "level_night_loop.wav"}, {7.5f, "level_day_loop.wav"},
                 {20.5f, "level_day_loop.wav"}, {6.5f, "level_night_loop.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        SetHour(c.hour);
        EXPECT_EQ(FreshChoice(), c.stereo);
        EXPECT_EQ(plugin->GetDebugText(), "atmoZones hit: 0");
        EXPECT_EQ(plugin->GetStereoZone(), nullptr);
    }
}

TEST_F(VisSoundAtmosphereTest, SeveralZonesAreWeightedByTheirTruncatedDistance) {
    SetHour(12.0f);
    CircleAt(10.7f, 15.0f, "a.xml");  // weight 10
    CircleAt(30.2f, 35.0f, "b.xml");  // weight 30
    CircleAt(-60.0f, 5.0f, "c.xml");  // does not hold the listener
    // The hits are walked in the order of the world's index.
    std::vector<std::pair<int, std::string>> hits;  // weight, stereo loop
    // The index order is not the order of creation, so the expected ranges are built from the
    // query itself. The c zone is 60 away with a radius of 5 and is left out.
    CGdEntityQuery query(std::uint64_t(1) << 17);
    for (CGdEntityPositioned* entity : query.GetResult()) {
        const std::string set = static_cast<CGdEntityAtmoZone*>(entity)->GetDaySound();
        if (set != "c.xml") hits.emplace_back(set == "a.xml" ? 10 : 30, set.substr(0, 1) + "_loop.wav");
    }
    ASSERT_EQ(hits.size(), 2u);
    // The roll runs from 0 to 39, the weights' sum being 40. The first hit takes every roll up to
    // and including its weight. With a first that is 0 to 10, and b has 11 to 39; with b first it
    // is 0 to 30, and a has 31 to 39.
    const struct {
        int roll;
        const std::string& stereo;
    } cases[] = {{0, hits[0].second},
                 {hits[0].first, hits[0].second},
                 {hits[0].first + 1, hits[1].second},
                 {39, hits[1].second}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        // The zone roll is the first draw of the update, so the seed is set directly before the
        // new plug-in.
        VisAtmoSeedWhere([&] { return std::rand() % 40 == c.roll; });
        EXPECT_EQ(FreshChoice(), c.stereo);
        EXPECT_EQ(plugin->GetDebugText(), "atmoZones hit: 2");
        // Holds for every roll: even when b's loop is chosen, the zone remembered is a, at 10.7
        // the nearer one.
        EXPECT_EQ(plugin->GetStereoZone(), zones[0].get()) << "the nearest zone is the update's zone";
    }
}

TEST_F(VisSoundAtmosphereTest, ZonesAllAtDistanceZeroGiveTheFirstHit) {
    SetHour(12.0f);
    CircleAt(0.0f, 5.0f, "a.xml");
    CircleAt(0.0f, 6.0f, "b.xml");
    CircleAt(0.0f, 7.0f, "c.xml");
    CGdEntityQuery query(std::uint64_t(1) << 17);
    // Makes sure of the count before the first element is read.
    ASSERT_EQ(query.GetResult().size(), 3u);
    const std::string first = static_cast<CGdEntityAtmoZone*>(query.GetResult()[0])->GetDaySound();
    // All weights are 0 and so is their sum, which leaves nothing to roll over; the choice is
    // fixed and no seed is needed.
    EXPECT_EQ(FreshChoice(), first.substr(0, 1) + "_loop.wav");
    EXPECT_EQ(plugin->GetDebugText(), "atmoZones hit: 3");
}

TEST_F(VisSoundAtmosphereTest, AZoneGivesItsDaySetWithinItsWindowOfTheDay) {
    // The listener stands in the centre, so the zone is hit in each case and only the hour decides
    // between the two sets.
    CGdEntityAtmoZone* zone = CircleAt(0.0f, 5.0f, "a.xml");
    zone->SetSoundNames("a.xml", "b.xml");
    // The window is kept as fractions of the day.
    const struct {
        // 0.25 to 0.75 is 6 h to 18 h, so 20 h and 5 h give the night set. The window 0 to 1
        // covers the whole day: the zone gives its day set even at 22 h, when the level would give
        // its night set.
        float start, end, hour;
        const char* stereo;
    } cases[] = {{0.0f, 1.0f, 22.0f, "a_loop.wav"},
                 {0.0f, 1.0f, 3.0f, "a_loop.wav"},
                 {0.25f, 0.75f, 12.0f, "a_loop.wav"},
                 {0.25f, 0.75f, 20.0f, "b_loop.wav"},
                 {0.25f, 0.75f, 5.0f, "b_loop.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        zone->SetDaytime(c.start, c.end);
        SetHour(c.hour);
        EXPECT_EQ(FreshChoice(), c.stereo);
    }
}

TEST_F(VisSoundAtmosphereTest, TheStereoLoopStaysWithItsZoneAndWhenASetCannotBeRead) {
    CGdEntityAtmoZone* zone = CircleAt(0.0f, 5.0f, "a.xml");
    zone->SetSoundNames("a.xml", "b.xml");
    SetHour(12.0f);
    Plugin().Update();
    // Id and channel are kept from the first update, so later checks can tell the same loop going
    // on from a new one with the same name.
    const std::int32_t id = plugin->GetStereoId();
    CSonoChannel* loop = root->GetSfxManager().GetChannel(id);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(plugin->GetStereoName(), "a_loop.wav");

    // Night: the zone's set changes, the loop does not.
    SetHour(22.0f);
    plugin->Update();
    EXPECT_EQ(plugin->GetStereoName(), "a_loop.wav");
    EXPECT_EQ(plugin->GetStereoId(), id);

    // Out of the zone at night the level's set cannot be read: nothing is picked and the loop goes on.
    CGdWorld::SLevelConfig config;
    // Only the night entry is needed, as the clock still stands at 22 h.
    config.Sounds[2] = "missing.xml";
    world->SetLevelConfig(config);
    // About 85 units from the zone's centre, far beyond its radius of 5.
    plugin->SetListenerPoint({160.0f, 0.0f, 160.0f});
    calls->clear();
    // Many updates, because a one-shot comes with a chance of 1 % each: if a set had been picked,
    // 300 updates would stay silent only about one time in twenty.
    for (int frame = 0; frame < 300; ++frame) plugin->Update();
    EXPECT_TRUE(AtmoPlays().empty()) << "no one-shot";
    EXPECT_EQ(plugin->GetStereoId(), id);
    EXPECT_EQ(loop->GetEffectState().GetMode(), CSonoChannelEffectState::kModeConstant);
    // A failed read leaves no entry behind, so the file can be tried again.
    EXPECT_EQ(plugin->GetSets().count("missing.xml"), 0u);

    // A readable level set outside the zone takes over: the old loop fades out over a second.
    config.Sounds[2] = "c.xml";
    world->SetLevelConfig(config);
    plugin->Update();
    EXPECT_EQ(plugin->GetStereoName(), "c_loop.wav");
    // The pointer still refers to the old channel, which goes on sounding beside the new loop
    // while it fades.
    EXPECT_EQ(loop->GetEffectState().GetMode(), CSonoChannelEffectState::kModeFadeOut);
    EXPECT_EQ(loop->GetEffectState().GetDuration(), 1000u);

    // The plug-in's end fades its loop out over a second as well.
    CSonoChannel* last = root->GetSfxManager().GetChannel(plugin->GetStereoId());
    ASSERT_NE(last, nullptr);
    plugin.reset();
    EXPECT_EQ(last->GetEffectState().GetMode(), CSonoChannelEffectState::kModeFadeOut);
    EXPECT_EQ(last->GetEffectState().GetDuration(), 1000u);
}

TEST_F(VisSoundAtmosphereTest, ASetFileGivesItsLoopAndWeightedVariants) {
    dir.WriteFile("set.xml",
                  "<atmo volume=\"0.5\" stereoVolume=\"0.3\" stereo=\"s.wav\">"
                  "<variant>plain.wav</variant><note weight=\"50\">ignored.wav</note>"
                  "<variant weight=\"300\" volume=\"2\" falloffMin=\"4\" falloffMax=\"40\">heavy.wav</variant>"
                  "<variant weight=\"56\">rest.wav</variant></atmo>");
    dir.WriteFile("silent.xml", "<atmo stereo=\"s.wav\"><note>x.wav</note></atmo>");
    CVisSoundAtmospherePlugin& p = Plugin();
    SVisSoundAtmosphereVariant variant;
    std::string stereo;
    float stereoVolume = 0.0f;
    EXPECT_FALSE(p.PickSound("", variant, stereo, stereoVolume));
    EXPECT_FALSE(p.PickSound("silent.xml", variant, stereo, stereoVolume));
    EXPECT_FALSE(p.PickSound("nowhere.xml", variant, stereo, stereoVolume));
    EXPECT_TRUE(p.GetSets().empty()) << "sets without variants are read again next time";

    // The set is read and kept by this first pick, which the look into the sets below depends on.
    VisSoundSeedForRoll(0);
    ASSERT_TRUE(p.PickSound("set.xml", variant, stereo, stereoVolume));
    EXPECT_EQ(stereo, "s.wav");
    EXPECT_FLOAT_EQ(stereoVolume, 0.3f);
    const CVisSoundAtmosphereSet& set = *p.GetSets().at("set.xml");
    ASSERT_EQ(set.variants.size(), 3u);
    const SVisSoundAtmosphereVariant& plain = set.variants[0];
    const SVisSoundAtmosphereVariant& heavy = set.variants[1];
    // Without attributes of its own the variant has weight 0, takes the set's volume of 0.5 and
    // gets the distances 2 and 80. The note element is skipped although it has a weight, so there
    // are three variants.
    EXPECT_EQ(plain.weight, 0);
    EXPECT_FLOAT_EQ(plain.volume, 0.5f);
    EXPECT_FLOAT_EQ(plain.minDistance, 2.0f);
    EXPECT_FLOAT_EQ(plain.maxDistance, 80.0f);
    // 300 - 256 = 44.
    EXPECT_EQ(heavy.weight, 44) << "8 bits of 300";
    // The variant's volume multiplies the set's: 2 × 0.5 = 1.
    EXPECT_FLOAT_EQ(heavy.volume, 1.0f);
    EXPECT_FLOAT_EQ(heavy.minDistance, 4.0f);
    EXPECT_FLOAT_EQ(heavy.maxDistance, 40.0f);
    EXPECT_EQ(heavy.file, "heavy.wav");

    // Weights 0, 44, 56: the weightless variant takes only a roll of 0.
    const struct {
        int roll;
        const char* file;
    } cases[] = {{0, "plain.wav"}, {1, "heavy.wav"}, {44, "heavy.wav"}, {45, "rest.wav"}, {99, "rest.wav"}};
    for (const auto& c : cases) {
        VisSoundSeedForRoll(c.roll);
        EXPECT_TRUE(p.PickSound("set.xml", variant, stereo, stereoVolume)) << c.roll;
        EXPECT_EQ(variant.file, c.file) << c.roll;
    }
}

TEST_F(VisSoundAtmosphereTest, AOneShotPlaysOnTheGroundAroundTheListener) {
    // Terrain rising eastwards: the height is the column in grid units.
    auto& ground = const_cast<CGeoHeightField&>(world->GetHeightField());
    // The slope makes the height depend on the place, so a sound put at the listener's height
    // would be noticed.
    for (std::uint32_t row = 0; row < ground.GetRows(); ++row)
        for (std::uint32_t column = 0; column < ground.GetColumns(); ++column)
            ground.SetSample(column, row, float(column));
    // Called once all the samples are written, before a height is asked for.
    ground.UpdateLevels();
    // WriteAtmoSet writes a tone for the loop only, so the one-shot files are made here.
    WriteTone("far.wav");
    WriteTone("near.wav");
    const struct {
        const char* variant;
        int reach;  // 0: below one unit
    } cases[] = {{"<variant weight=\"100\" falloffMax=\"50\">far.wav</variant>", 50},
                 {"<variant weight=\"100\" falloffMax=\"0.5\">near.wav</variant>", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reach);
        WriteAtmoSet("level_day", c.variant);
        SetHour(12.0f);
        // The plug-in keeps the sets it has read, so the rewritten level_day.xml takes effect only
        // in a new one.
        plugin.reset();
        // Rolls: the variant, the one-shot's 1 %, then the distance (with a reach of one unit or more) and the angle.
        const unsigned seed = VisAtmoSeedWhere([&] {
            std::rand();
            if (std::rand() % 100 != 0) return false;
            // Far enough, and well off the north-south line, to tell the ground there from the listener's.
            return c.reach == 0 ||
                   (std::rand() % c.reach > 10 && std::fabs(std::cos(float(std::rand() % 360) * 3.14159265f / 180.0f)) > 0.5f);
        });
        // Replays the plug-in's draws: two are thrown away, the next are distance and angle. A
        // falloffMax of 0.5 truncates to a reach of 0, for which no distance is drawn, so the
        // angle is then the third draw.
        std::srand(seed);
        std::rand();
        std::rand();
        const float distance = c.reach ? float(std::rand() % c.reach) : 0.0f;
        const float angle = float(std::rand() % 360) * 3.14159265f / 180.0f;
        // Rewinds once more, so that the update draws the very numbers just read.
        std::srand(seed);
        calls->clear();
        Plugin().Update();
        const std::vector<std::vector<float>> plays = AtmoPlays();
        // Guards the element access below and shows that one update places a single one-shot.
        ASSERT_EQ(plays.size(), 1u);
        const float x = kListener.x + std::cos(angle) * distance;
        const float z = kListener.z + std::sin(angle) * distance;
        EXPECT_NEAR(plays[0][0], x, 1e-3f);
        EXPECT_NEAR(plays[0][2], z, 1e-3f);
        // The height field is asked in grid units, hence the inverse cell sizes. In the second
        // case the distance is 0, and the expected height is the one at the listener.
        EXPECT_NEAR(plays[0][1], ground.GetHeight(x * ground.GetInvCellSizeX(), z * ground.GetInvCellSizeZ()), 1e-3f)
            << "the ground under the sound";
    }
}
