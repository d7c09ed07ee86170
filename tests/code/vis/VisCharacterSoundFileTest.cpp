/*
 * Checks how a character sound set in XML becomes records per animation, and how a player turns
 * animation time into 3D sounds. Each test writes its XML into a temporary folder and opens it by
 * name as a CVisCharacterSoundFile. The player borrows that file, picks a record through
 * SetAnimation and, on Update, moves a cursor over the record's keyframe times. What it plays
 * lands in a VisSoundRecording3d, where the test compares it as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "TestTempDir.h"
#include "VisCharacterSoundFile.h"
#include "VisSoundTestKit.h"

namespace {

// Covers several readings at once: a keyframe without a time counts as 0, an animation without
// attributes takes the defaults 1, 1, 2 and 80, the second walk.ska must not replace the first,
// and an element not named animation gives no record.
const char* const kCharacterSoundWalk = R"(<characterSoundSet version="2">
  <animation fn="walk.ska" volume="0.5" pitch="1.25" minFalloff="3" maxFalloff="40">
    <keyframe time="0.2"><variant weight="100">step_a.wav</variant></keyframe>
    <keyframe time="1.0"><variant>step_b.wav</variant></keyframe>
  </animation>
  <animation fn="idle.ska"><keyframe><variant/></keyframe><keyframe time="0.5"><wrapper><variant weight="10">x.wav</variant></wrapper><variant>y.wav</variant></keyframe></animation>
  <animation fn="walk.ska"><keyframe time="0.7"><variant>late.wav</variant></keyframe></animation>
  <other fn="run.ska"/>
</characterSoundSet>)";

class VisCharacterSoundFileTest : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the singletons go while the temporary
    // folder and home still exist.
    ~VisCharacterSoundFileTest() override { CBaseSingleton::DestroyAll(); }
    TestTempDir dir;
    // Needs dir to be built first, so the order of these two members matters.
    TestScopedHome home{dir.Path()};
};

}  // namespace

TEST_F(VisCharacterSoundFileTest, RecordsHoldKeyframesVariantsAndPlayValues) {
    dir.WriteFile("walk.xml", kCharacterSoundWalk);
    const CVisCharacterSoundFile file("walk.xml");
    ASSERT_EQ(file.GetRecords().size(), 2u);
    const CVisCharacterSoundFile::SRecord* walk = file.Find("walk.ska");
    ASSERT_NE(walk, nullptr);
    // The first record of a name stays.
    EXPECT_EQ(walk->times, (std::vector<float>{0.2f, 1.0f}));
    EXPECT_EQ(walk->volume, 0.5f);
    EXPECT_EQ(walk->pitch, 1.25f);
    EXPECT_EQ(walk->minDistance, 3.0f);
    EXPECT_EQ(walk->maxDistance, 40.0f);
    ASSERT_EQ(walk->variants.size(), 2u);
    // Variants are keyed by keyframe index, so 1 means the keyframe at 1.0.
    EXPECT_EQ(walk->variants.at(1).front().file, "step_b.wav");

    const CVisCharacterSoundFile::SRecord* idle = file.Find("idle.ska");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->times, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(idle->volume, 1.0f);
    EXPECT_EQ(idle->pitch, 1.0f);
    EXPECT_EQ(idle->minDistance, 2.0f);
    EXPECT_EQ(idle->maxDistance, 80.0f);
    // No file under the first keyframe; the second's first variant is found in depth, then its siblings.
    ASSERT_EQ(idle->variants.size(), 1u);
    // The key is still 1 although keyframe 0 has no entry: indices are not closed up. y.wav is a
    // sibling of the wrapper, not of x.wav, and so stays out of the list.
    const TVisSoundVariants& variants = idle->variants.at(1);
    ASSERT_EQ(variants.size(), 1u);
    EXPECT_EQ(variants[0].file, "x.wav");
    EXPECT_EQ(file.Find("run.ska"), nullptr);
}

TEST_F(VisCharacterSoundFileTest, OnlyVersionTwoInTheLowByteIsRead) {
    const struct {
        const char* version;
        // 258 is 1 × 256 + 2, so its low byte is 2 and it is read like version 2.
        std::size_t records;
    } cases[] = {{"2", 1}, {"258", 1}, {"3", 0}, {"1", 0}, {"", 0}};
    for (const auto& c : cases) {
        // The empty case leaves the attribute out altogether.
        const std::string version = *c.version ? std::string(" version=\"") + c.version + "\"" : "";
        dir.WriteFile("v.xml", "<characterSoundSet" + version + R"(><animation fn="a.ska"/></characterSoundSet>)");
        EXPECT_EQ(CVisCharacterSoundFile("v.xml").GetRecords().size(), c.records) << c.version;
    }
    EXPECT_THROW(CVisCharacterSoundFile("missing.xml"), std::runtime_error);
}

TEST_F(VisCharacterSoundFileTest, KeyframesPlayOnceWhenPassedInTimeAndAgainAfterALoop) {
    dir.WriteFile("walk.xml", kCharacterSoundWalk);
    const CVisCharacterSoundFile file("walk.xml");
    VisSoundRecording3d sounds;
    CVisCharacterSoundPlayer player(&file);
    const CMatVector3 at(1.0f, 2.0f, 3.0f);
    player.Update(0.3f, at);  // no animation chosen yet
    player.SetAnimation("walk.ska");
    // After the file name come, among other values, the falloff distances 40 and 3, volume 0.5 and
    // pitch 1.25; the last three numbers are the position.
    const char* const first = "step_a.wav 616e696d 40 3 1 0.5 1.25 2 1 2 3";
    const char* const second = "step_b.wav 616e696d 40 3 1 0.5 1.25 2 1 2 3";
    // The steps share one player, so each depends on the cursor left by the one before. A key
    // passed by 0.2 still sounds (1.2 against 1.0), while one passed by 0.6 does not.
    const struct {
        float time;
        std::vector<std::string> plays;
    } steps[] = {
        {0.1f, {}},
        {0.3f, {first}},
        {0.35f, {}},
        {1.6f, {}},  // 0.6 late: skipped without sound
        {0.1f, {}},  // the animation started over
        {0.3f, {first}},
        {1.2f, {second}},
    };
    for (const auto& step : steps) {
        sounds.plays.clear();
        player.Update(step.time, at);
        EXPECT_EQ(sounds.plays, step.plays) << step.time;
    }
    // With the cursor back at the start, a single Update steps over both keys: the one at 0.2 is
    // 1.0 late and stays silent, the one at 1.0 is 0.2 late and plays.
    player.ResetCursor();
    sounds.plays.clear();
    player.Update(1.2f, at);
    EXPECT_EQ(sounds.plays, std::vector<std::string>{second});

    player.SetAnimation("unknown.ska");
    EXPECT_EQ(player.GetRecord(), nullptr);
    // A player without a file accepts the same calls and stays silent.
    CVisCharacterSoundPlayer withoutFile(nullptr);
    withoutFile.SetAnimation("walk.ska");
    sounds.plays.clear();
    withoutFile.Update(0.3f, at);
    EXPECT_TRUE(sounds.plays.empty());
}
