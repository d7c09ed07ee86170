/*
 * Checks the visualisation sound on a root whose library calls are recorded: the weapon table and
 * its weighted pick, the listener, the plug-ins and debug page, the options and the character
 * sound files. The usual order is to write the files, then MakeRoot, then MakeSound, because the
 * sound reads the weapon file and the options while it is constructed and keeps working on the
 * root it was given. Without MakeRoot it gets a null root and must stay quiet.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Config.h"
#include "DspTestDoubles.h"
#include "MatMatrix43.h"
#include "SonoListener.h"
#include "SonoVolumeMixer.h"
#include "TestVisCamera.h"
#include "VisCharacterSoundSet.h"
#include "VisDebugOverlay.h"
#include "VisRegistrationKit.h"
#include "VisSoundTestKit.h"

namespace {

// Keeps the pages registered with it and the texts drawn.
class VisSoundRecordingOverlay : public IVisDebugOverlay {
public:
    // Installs itself as the global overlay, so it has to exist before the sound is made, which
    // registers its page at construction.
    VisSoundRecordingOverlay() { IVisDebugOverlay::Set(this); }
    ~VisSoundRecordingOverlay() override { IVisDebugOverlay::Set(nullptr); }
    int RegisterPage(FPage page) override {
        pages.push_back(std::move(page));
        // A fixed id that the test recognises again when the page is unregistered.
        return 7;
    }
    void UnregisterPage(int id) override { unregistered.push_back(id); }
    // Coordinates are cut to whole numbers, and a trailing + marks a text drawn with the offset.
    void DrawText(CDspView&, const std::string& text, float x, float y, bool offset) override {
        texts.push_back(text + " @" + std::to_string(int(x)) + "," + std::to_string(int(y)) + (offset ? "+" : ""));
    }
    void AddLabel(const std::string&, const CMatVector3&) override {}
    std::vector<FPage> pages;
    std::vector<int> unregistered;
    std::vector<std::string> texts;
};

// Each odd element feeds a case of the table test: <s/> has no file and is dropped, hand_b.wav has
// no weight and takes the 50 before it, axe_parry.wav has none before it and gets 100, and
// late.wav comes in a second list for a key already filled.
const char* const kVisSoundWeapons = R"(<sounds><weaponSoundSet volume="3" min="1" max="50" pitchRandom="0.5">
  <kWeaponMaterialTypeSpearAxe action="hit"><s weight="30">axe_a.wav</s><s weight="30">axe_b.wav</s><s weight="40">axe_c.wav</s></kWeaponMaterialTypeSpearAxe>
  <kWeaponMaterialTypeHand><s weight="50">hand_a.wav</s><s/><s>hand_b.wav</s></kWeaponMaterialTypeHand>
  <kWeaponMaterialTypeSpearAxe action="hit"><s>late.wav</s></kWeaponMaterialTypeSpearAxe>
  <kWeaponMaterialTypeSpearAxe action="parry"><s>axe_parry.wav</s></kWeaponMaterialTypeSpearAxe>
  <somethingElse action="hit"><s weight="10">other.wav</s></somethingElse>
  <kWeaponMaterialTypeNone><s></s></kWeaponMaterialTypeNone>
</weaponSoundSet></sounds>)";

class VisSoundTest : public VisSoundKitTest {
protected:
    VisSoundTest() { dir.WriteFile("base/sound/weapons.xml", kVisSoundWeapons); }
};

}  // namespace

TEST_F(VisSoundTest, TheWeaponFileFillsTheTableByMaterialAndAction) {
    MakeRoot();
    const CVisSound& s = MakeSound();
    EXPECT_EQ(s.GetWeaponVolume(), 3.0f);
    EXPECT_EQ(s.GetWeaponMinDistance(), 1.0f);
    EXPECT_EQ(s.GetWeaponMaxDistance(), 50.0f);
    EXPECT_EQ(s.GetPitchRandom(), 0.5f);
    std::vector<std::string> table;
    // The map runs in key order, material first and then action, which is why the expected lines
    // start with 9/1. The hand list shows that a missing action attribute lands on action 1, the
    // same as "parry"; "hit" is 0.
    for (const auto& [key, variants] : s.GetWeaponSounds()) {
        std::string line = std::to_string(key.first) + "/" + std::to_string(key.second) + ":";
        for (const SVisSoundVariant& v : variants) line += " " + v.file + "=" + std::to_string(v.weight);
        table.push_back(line);
    }
    // The second list of a key is ignored, an unknown name is material 18, a list without files is not kept,
    // a missing weight is the one before.
    EXPECT_EQ(table, (std::vector<std::string>{"9/1: hand_a.wav=50 hand_b.wav=50",
                                               "14/0: axe_a.wav=30 axe_b.wav=30 axe_c.wav=40",
                                               "14/1: axe_parry.wav=100", "18/0: other.wav=10"}));
    // Names are matched with their case: one small j turns material 17 into 18, the value for
    // unknown names.
    EXPECT_EQ(CVisSound::GetWeaponMaterial("kWeaponMaterialTypeSpearJaw"), 17);
    EXPECT_EQ(CVisSound::GetWeaponMaterial("kWeaponMaterialTypeSpearjaw"), 18);
}

// The visualisation's sound hands its four plug-ins to the sound system and listens to the configuration
// before it reads the weapon sounds and the options: a step failing after any of them leaves the sound system
// no freed plug-in.
TEST_F(VisSoundTest, TheSoundTakesItsPlugInsBackWhenALaterStepFails) {
    CSonoSoundSystem& system = MakeRoot();
    TestExpectEveryRegistrationTakenBack(
        [&] { auto made = std::make_unique<CVisSound>(&system, nullptr, nullptr, nullptr, nullptr); },
        [&] {
            // Joins the system's plug-ins with the configuration's entries, so that something left
            // behind in either one shows up in the comparison.
            VisRegistryEntries entries(system.GetPlugins().begin(), system.GetPlugins().end());
            VisAddEntries(entries, CConfig::GetInstance());
            return entries;
        },
        5);
    // Reaches whatever plug-ins are still registered, so one left behind by a failed construction
    // would be used after it was freed.
    system.Update();
}

TEST_F(VisSoundTest, TheRollPicksTheFirstEntryItsWeightCovers) {
    MakeRoot();
    const CVisSound& s = MakeSound();
    // An entry covers a roll up to and including the running sum of the weights. For 14/0 the sums
    // are 30, 60 and 100, so 30 still gives axe_a.wav, 31 gives axe_b.wav and 61 gives axe_c.wav.
    // For 18/0 the sum ends at 10, so 11 picks nothing, and 3/0 is not in the table.
    const struct {
        CVisSound::SWeaponKey key;
        int roll;
        const char* file;  // "" when nothing is picked
    } cases[] = {
        {{14, 0}, 0, "axe_a.wav"},  {{14, 0}, 30, "axe_a.wav"}, {{14, 0}, 31, "axe_b.wav"},
        {{14, 0}, 60, "axe_b.wav"}, {{14, 0}, 61, "axe_c.wav"}, {{14, 0}, 99, "axe_c.wav"},
        {{18, 0}, 10, "other.wav"}, {{18, 0}, 11, ""},          {{3, 0}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key.first) + " roll " + std::to_string(c.roll));
        VisSoundSeedForRoll(c.roll);
        // A failed pick must leave the caller's string as it was, not empty it.
        std::string file = "unchanged";
        EXPECT_EQ(s.PickWeaponSound(c.key, file), *c.file != '\0');
        EXPECT_EQ(file, *c.file ? c.file : "unchanged");
    }
}

TEST_F(VisSoundTest, AWeaponSoundPlaysInThreeDimensionsWithTheFileValuesOnce) {
    WriteTone("axe_a.wav");
    // The group volume 0.5 times the file's volume 3 gives the channel volume 1.5 checked below,
    // while the volume call to the library carries 1.
    MakeRoot().GetVolumeMixer().SetVolume(SonoFourCC("weap"), 0.5f);
    CVisSound& s = MakeSound();
    calls->clear();
    // A roll of 5 falls within the first weight of 30, so axe_a.wav is picked, the one weapon file
    // written for this test.
    VisSoundSeedForRoll(5);
    s.PlayWeaponSound({1.0f, 2.0f, 3.0f}, 14, 0);
    std::vector<std::string> placed;
    for (const std::string& call : TakeCalls("SetSample3D")) {
        // Without the channel's handle.
        const std::size_t first = call.find(' '), second = call.find(' ', first + 1);
        placed.push_back(call.substr(0, first) + call.substr(second));
    }
    EXPECT_EQ(placed, (std::vector<std::string>{"SetSample3DDistances 50 1", "SetSample3DPosition 1 2 3",
                                                "SetSample3DVolume 1"}));
    CSonoChannel* channel = root->GetSfxManager().GetChannel(root->GetSfxManager().GetCounter());
    ASSERT_NE(channel, nullptr);
    EXPECT_FLOAT_EQ(channel->GetVolume(), 1.5f);
    // Mode 2: the file that still plays does not start again.
    VisSoundSeedForRoll(5);
    // Seeded again because the first play used up the roll. Another pick would name a file that
    // does not exist, and the missing start would then prove nothing.
    s.PlayWeaponSound({1.0f, 2.0f, 3.0f}, 14, 0);
    EXPECT_TRUE(TakeCalls("StartSample").empty());
}

TEST_F(VisSoundTest, TheListenerHearsHalfwayFromTheEyeToTheLookAtPoint) {
    MakeRoot();
    CVisSound& s = MakeSound();
    const TestVisCamera camera({4.0f, 20.0f, 6.0f}, {4.0f, 10.0f, 6.0f});
    s.UpdateListener(camera);
    EXPECT_NEAR(s.GetHearingPoint().y, 15.0f, 1e-5f);
    EXPECT_EQ(s.GetHearingPoint().x, 4.0f);
    EXPECT_EQ(s.GetHearingPoint().z, 6.0f);
    // The listener keeps the camera's orientation; just its position moves to the hearing point.
    CMatMatrix43 expected = camera.GetTransform();
    expected.t = s.GetHearingPoint();
    EXPECT_EQ(root->GetListener()->GetTransform(), expected);

    // The hearing point is (4, 15, 6) and the limit is 80, itself excluded: z 85.9 is 79.9 away
    // and heard, z 86 is exactly 80 away and not. The last point lies 79.9 below, so height counts
    // in this distance.
    const struct {
        CMatVector3 point;
        bool inRange;
    } cases[] = {{{4.0f, 15.0f, 85.9f}, true}, {{4.0f, 15.0f, 86.0f}, false}, {{4.0f, -64.9f, 6.0f}, true}};
    for (const auto& c : cases) EXPECT_EQ(s.IsInHearingRange(c.point), c.inRange) << c.point.z << " " << c.point.y;
}

TEST_F(VisSoundTest, TheRootGetsThePluginsAndThePageWhileTheSoundLives) {
    VisSoundRecordingOverlay overlay;
    MakeRoot();
    MakeSound();
    ASSERT_EQ(root->GetPlugins().size(), 4u);
    // The order is part of the check: location, world, atmosphere, effect.
    EXPECT_NE(dynamic_cast<IVisSoundLocationPlugin*>(root->GetPlugins()[0]), nullptr);
    EXPECT_NE(dynamic_cast<IVisSoundWorldPlugin*>(root->GetPlugins()[1]), nullptr);
    EXPECT_NE(dynamic_cast<IVisSoundAtmospherePlugin*>(root->GetPlugins()[2]), nullptr);
    EXPECT_NE(dynamic_cast<IVisSoundEffectPlugin*>(root->GetPlugins()[3]), nullptr);
    EXPECT_FALSE(sound->IsOpeningDone());
    EXPECT_EQ(sound->GetDebugPageId(), 7);
    ASSERT_EQ(overlay.pages.size(), 1u);

    const std::string text = sound->GetDebugText();
    // rfind with position 0 tests for a prefix. It pins the start of the channel report, which the
    // next check then takes from GetChannelReport as a whole.
    EXPECT_EQ(text.rfind("SOUND DEBUG\ncurrent Track: kSoundCategoryNone\n\n\nNumber Of 2d Channels: ", 0), 0u) << text;
    EXPECT_EQ(text, "SOUND DEBUG\ncurrent Track: kSoundCategoryNone\n\n\n" + sound->GetChannelReport());
    CTestNullView view;
    overlay.pages[0](view);
    EXPECT_EQ(overlay.texts, std::vector<std::string>{text + " @0,0"});
    // No opener plays: the world music counts the opening as done at its first update.
    root->Update();
    EXPECT_TRUE(sound->IsOpeningDone());

    // Destroyed while the root and the overlay still live, so that both can show what the sound
    // took back.
    sound.reset();
    EXPECT_TRUE(root->GetPlugins().empty());
    EXPECT_EQ(overlay.unregistered, std::vector<int>{7});
}

TEST_F(VisSoundTest, DeathAndTheJingleHaveNoNameOnThePage) {
    // The last two categories give an empty string, not null, which EXPECT_STREQ tells apart.
    const std::pair<int, const char*> cases[] = {{0, "kSoundCategoryNone"},     {1, "kSoundCategoryBattle"},
                                                 {4, "kSoundCategoryAtmposhere"}, {8, "kSoundCategoryPlatform"},
                                                 {9, ""},                       {10, ""}};
    for (const auto& [category, name] : cases) EXPECT_STREQ(CVisSound::GetDebugCategoryName(category), name) << category;
}

TEST_F(VisSoundTest, WithoutARootNothingIsReadMadeOrPlayed) {
    VisSoundRecordingOverlay overlay;
    // The files are there on purpose, so that the empty results come from the missing root and not
    // from a missing file.
    WriteTone("axe_a.wav");
    dir.WriteFile("base/sound/figure_human_worker.xml", R"(<characterSoundSet version="2"/>)");
    CVisSound& s = MakeSound();
    EXPECT_TRUE(s.GetWeaponSounds().empty());
    EXPECT_TRUE(overlay.pages.empty());
    EXPECT_EQ(s.GetDebugPageId(), 0);
    EXPECT_TRUE(s.IsOpeningDone());
    EXPECT_EQ(s.GetDebugText(), "");
    EXPECT_EQ(s.GetChannelReport(), "");
    const TestVisCamera camera({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    s.UpdateListener(camera);
    // Halfway between eye and look-at point would be (0, 5, 0), so the zero vector shows that the
    // listener was not updated.
    EXPECT_EQ(s.GetHearingPoint(), CMatVector3());
    // These three calls have no result to check; they just have to return without touching the
    // null root.
    s.PlayWeaponSound({}, 14, 0);
    s.Play2d("axe_a.wav", SonoFourCC("uiui"), 1);
    s.Play3d("axe_a.wav", SonoFourCC("weap"), {}, SVisSound3d{});
    EXPECT_EQ(s.GetCharacterSoundSet(""), nullptr);
}

TEST_F(VisSoundTest, TheOptionsAreReadOnceAtConstruction) {
    MakeRoot();
    EXPECT_FALSE(MakeSound().IsSoundEnabled());
    EXPECT_FALSE(sound->AreAcknowledgementsOff());
    CConfig::GetInstance().SetBool("VisSound", "OptionSoundEnable", true);
    CConfig::GetInstance().SetBool("VisSound", "OptionAckEnable", false);
    // The sound made before the two writes keeps its old values. The next MakeSound replaces it,
    // so `sound` then means the new object, and a false OptionAckEnable reads as acknowledgements
    // off.
    EXPECT_FALSE(sound->IsSoundEnabled());
    EXPECT_TRUE(MakeSound().IsSoundEnabled());
    EXPECT_TRUE(sound->AreAcknowledgementsOff());
}

TEST_F(VisSoundTest, CharacterFilesAreCachedByNameAndAFailedLoadStoresNothing) {
    MakeRoot();
    CVisSound& s = MakeSound();
    // An empty name stands for figure_human_worker.xml, which is not written yet. The null result
    // must not be cached, or the lookup after the file appears would fail too.
    EXPECT_EQ(s.GetCharacterSoundSet(""), nullptr);
    dir.WriteFile("base/sound/figure_human_worker.xml",
                  R"(<characterSoundSet version="2"><animation fn="walk.ska"/></characterSoundSet>)");
    const CVisCharacterSoundFile* worker = s.GetCharacterSoundSet("");
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetRecords().size(), 1u);
    // The full path and the empty name share one cache entry, hence the same pointer.
    EXPECT_EQ(s.GetCharacterSoundSet("base/sound/figure_human_worker.xml"), worker);
    EXPECT_EQ(s.GetCharacterSoundSet(""), worker);
}

TEST_F(VisSoundTest, WhileItLivesTheSoundServesTheVisualsAndMakesTheirSets) {
    dir.WriteFile("knight.xml",
                  R"(<characterSoundSet version="2"><animation fn="walk.ska"><keyframe time="0.2"><variant>step.wav</variant></keyframe></animation></characterSoundSet>)");
    MakeRoot();
    MakeSound();
    EXPECT_EQ(&IVisSound::Get(), sound.get());
    // The factory makes a real player because the sound is alive; once it is gone, the same call
    // gives something that is not a player.
    const std::unique_ptr<CVisCharacterSoundSet> set = VisMakeCharacterSoundSet("knight.xml");
    const auto* player = dynamic_cast<const CVisCharacterSoundPlayer*>(set.get());
    ASSERT_NE(player, nullptr);
    set->SetAnimation("walk.ska");
    ASSERT_NE(player->GetRecord(), nullptr);
    EXPECT_EQ(player->GetRecord()->times, std::vector<float>{0.2f});

    sound.reset();
    EXPECT_NE(dynamic_cast<CVisSoundSilent*>(&IVisSound::Get()), nullptr);
    EXPECT_EQ(dynamic_cast<CVisCharacterSoundPlayer*>(VisMakeCharacterSoundSet("knight.xml").get()), nullptr);
}
