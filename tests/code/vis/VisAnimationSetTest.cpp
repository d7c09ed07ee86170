/*
 * Writes small animation set files into a temporary directory, reads them with CVisAnimationSet
 * and compares the outcome with values worked out by hand. One part covers reading: keys, variant
 * lists, facial animations, emotes and attachment points. The other covers choosing: a key of job,
 * weapon and attitude is relaxed until a list is found, then a random draw is weighed against that
 * list. Reading a set also loads its variants through the manager, so the manager has to exist
 * before a test builds a set. The draws are scripted, which makes the choices repeatable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FmtSkaFile.h"
#include "FsFileSystem.h"
#include "SkAnimation.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisAnimationSet.h"
#include "VisManager.h"
#include "VisTestRand.h"

namespace {

// Facial elements before the first "animation" are not read; the attachment container sits anywhere before.
const char* const kAnimationSetText = R"(<set>
  <mouthAnimation>early_mouth.ska</mouthAnimation>
  <points>
    <attachment>
      <!-- any element name -->
      <point name="HealthBar"><link bone="Bip01 Head" xOffset="0.5" yOffset="2.25" zOffset="-1"/></point>
      <point name="LeftHand"><inner><link bone="Bip01 L Hand" yOffset="0.125"/></inner></point>
      <point name="LeftHand"><link bone="second left hand"/></point>
      <point name="lefthand"><link bone="wrong case"/></point>
      <point name="Pelvis"/>
      <point name="KneeLeft"><link bone="knee" xOffset="1" yOffset="2" zOffset="3"/></point>
    </attachment>
  </points>
  <animations>
    <animation job="1" weapon="2" spell="12" distance="3.5"><variant weight="50">walk_a.ska</variant><v weight="30">walk_b.ska</v><variant weight="20.9">walk_c.ska</variant></animation>
    <animation job="4" spell="12"><variant>cast.ska</variant></animation>
    <animation job="3" weapon="1"><variant>three_weapon_two.ska</variant></animation>
    <animation job="3" weapon="5"><list><variant weight="100">three_default_weapon.ska</variant></list></animation>
    <animation job="0" weapon="5"><variant>idle.ska</variant></animation>
    <animation job="1" weapon="2"><variant weight="100">walk_d.ska</variant></animation>
    <animation job="7"><x>variant</x></animation>
    <eyeblinkAnimation>blink.ska</eyeblinkAnimation>
    <mouthAnimation>mouth_1.ska</mouthAnimation>
    <mouthAnimation>mouth_2.ska</mouthAnimation>
    <emote name="wave">wave_1.ska</emote>
    <emote name="wave">wave_2.ska</emote>
    <emote name="bow">bow.ska</emote>
    <unknown job="9"><variant>ignored.ska</variant></unknown>
  </animations>
</set>)";

class VisAnimationSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager has to exist before a test constructs a set, since the variants go into its
        // animation cache while the set is read.
        manager = CVisManager::CreateInstance();
        dir.WriteFile("figure.ams", kAnimationSetText);
        // A default FmtSka is enough for the file to load. It is the one variant file of
        // figure.ams written here, which lets a test tell a loaded variant from one whose file is
        // missing.
        dir.WriteFile("walk_a.ska", FmtWriteSka(FmtSka{}));
    }
    // Sets are locals of the test bodies, so they are destroyed before this runs, while the
    // manager still exists. The file system's process state is reset so that the next test does
    // not inherit it.
    void TearDown() override {
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // Gives the full path, which the tests hand to CVisAnimationSet directly; the variants inside
    // a set are named by bare file name.
    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    // Members are built in the order written, and home takes the path of dir, so dir has to stay
    // ahead of it.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CVisManager* manager = nullptr;
};

// Reduces a variant list to its file names, in list order. A null list gives an empty vector, so a
// failed search can be compared in the same way as a successful one.
std::vector<std::string> VariantFiles(const SVisAnimationVariants* variants) {
    std::vector<std::string> files;
    if (variants)
        for (const SVisAnimationVariant& v : *variants) files.push_back(v.fileName);
    return files;
}

TEST_F(VisAnimationSetTest, ReadsKeysVariantsFacialAnimationsAndEmotes) {
    CVisAnimationSet set(PathOf("figure.ams"));
    const auto& animations = set.GetAnimations();
    const struct {
        // The fields are job, extra, weapon and attitude. A weapon attribute is stored plus one:
        // weapon 2 becomes 3 and weapon 5 becomes 6. A spell is stored as it stands, with extra
        // set to 1, so spell 12 of job 4 gives {4, 1, 12, 0}.
        SVisAnimationKey key;
        std::vector<std::string> files;
    } entries[] = {
        // The weapon wins over the spell; a later element of the same key appends to its list.
        {{1, 0, 3, 0}, {"walk_a.ska", "walk_b.ska", "walk_c.ska", "walk_d.ska"}},
        {{4, 1, 12, 0}, {"cast.ska"}},  // the spell alone: extra 1
        {{3, 0, 2, 0}, {"three_weapon_two.ska"}},
        {{3, 0, 6, 0}, {"three_default_weapon.ska"}},
        {{0, 0, 6, 0}, {"idle.ska"}},
    };
    for (const auto& e : entries) {
        const auto it = animations.find(e.key);
        // An ASSERT, because the next line dereferences the iterator.
        ASSERT_NE(it, animations.end()) << e.files[0];
        EXPECT_EQ(VariantFiles(&it->second), e.files);
    }
    // Seven animation elements give five keys: the two of job 1 share one, and job 7 has nothing
    // but an x element without a weight. The weighted v element of job 1 does count as a variant.
    // Job 9 is left out because its element is called unknown.
    EXPECT_EQ(animations.size(), 5u) << "an animation without variant elements makes no entry";

    const SVisAnimationVariants& walk = animations.at({1, 0, 3, 0});
    EXPECT_EQ(walk[0].weight, 50u);
    EXPECT_EQ(walk[2].weight, 20u) << "weights are truncated";
    EXPECT_EQ(walk[3].weight, 100u);
    // The distance belongs to the animation element and goes to that element's own variants.
    // walk_d.ska was appended from a later element without a distance, so it has the default of -1
    // although it shares the list with walk_a.ska at 3.5.
    EXPECT_FLOAT_EQ(walk[0].distance, 3.5f);
    EXPECT_FLOAT_EQ(walk[3].distance, -1.0f);
    // Loaded into the manager's animation cache at once: the one file present loads, the others give none.
    EXPECT_NE(walk[0].animation, nullptr);
    EXPECT_EQ(walk[1].animation, nullptr);
    EXPECT_EQ(manager->GetAnimationCache().GetUseCount("walk_a.ska"), 1);

    // The last mouthAnimation wins, so mouth_2.ska replaces mouth_1.ska.
    EXPECT_EQ(set.GetMouthAnimation(), "mouth_2.ska");
    EXPECT_EQ(set.GetEyeblinkAnimation(), "blink.ska");
    EXPECT_EQ(set.GetEyebrowAnimation(), "");
    // Emotes go the other way round: the first file of a name stays. An unknown name gives an
    // empty string.
    EXPECT_EQ(set.GetEmoteFile("wave"), "wave_1.ska");
    EXPECT_EQ(set.GetEmoteFile("bow"), "bow.ska");
    EXPECT_EQ(set.GetEmoteFile("nod"), "");

    // Facial elements before the first "animation" only: none.
    dir.WriteFile("early.ams", "<a><mouthAnimation>m.ska</mouthAnimation><eyebrowAnimation>b.ska</eyebrowAnimation>"
                               "<animation job=\"0\"><variant>i.ska</variant></animation></a>");
    CVisAnimationSet early(PathOf("early.ams"));
    EXPECT_EQ(early.GetMouthAnimation(), "");
    EXPECT_EQ(early.GetEyebrowAnimation(), "");
    EXPECT_EQ(early.GetAnimations().size(), 1u);
}

TEST_F(VisAnimationSetTest, AttachmentPointsAndPartLookUps) {
    CVisAnimationSet set(PathOf("figure.ams"));
    // Four of the six points remain: HealthBar, LeftHand, Pelvis and KneeLeft. Names are
    // case-sensitive, so lefthand is unknown, while Pelvis counts although it has no link.
    EXPECT_EQ(set.GetAttachments().size(), 4u) << "the unknown name is skipped, the duplicate kept once";
    EXPECT_EQ(set.GetHealthBarBone(), "Bip01 Head");
    const CMatVector3 bar = set.GetHealthBarOffset();
    EXPECT_EQ(bar.x, 0.5f);
    EXPECT_EQ(bar.y, 2.25f);
    EXPECT_EQ(bar.z, -1.0f);
    const struct {
        // A part kind is not an attachment index: LeftHand is kind 7 but index 1. A kind without a
        // point and a point absent from the set both give an empty bone name and a zero offset, so
        // a caller cannot tell them apart by these getters.
        int kind;
        const char* bone;
        CMatVector3 offset;
    } parts[] = {
        {7, "Bip01 L Hand", {0, 0.125f, 0}},  // LeftHand: the first of the two stays
        {27, "", {0, 0, 0}},                   // Pelvis without a link
        {34, "knee", {1, 2, 3}},               // KneeLeft
        {11, "", {0, 0, 0}},                   // a kind without an attachment point
        {8, "", {0, 0, 0}},                    // RightHand: not in the set
    };
    for (const auto& p : parts) {
        EXPECT_EQ(set.GetPartBone(p.kind), p.bone) << p.kind;
        const CMatVector3 offset = set.GetPartOffset(p.kind);
        EXPECT_EQ(offset.x, p.offset.x) << p.kind;
        EXPECT_EQ(offset.y, p.offset.y) << p.kind;
        EXPECT_EQ(offset.z, p.offset.z) << p.kind;
    }
    // Kinds and indices do not run in the same order: 9 gives 4 while 10 gives 3, and 14 gives 6
    // while 15 gives 5. A kind without an attachment point gives -1.
    const std::pair<int, int> kinds[] = {{7, 1},   {8, 2},   {9, 4},   {10, 3},  {14, 6},  {15, 5}, {27, 7},
                                         {35, 15}, {36, 19}, {40, 23}, {55, 29}, {11, -1}, {26, -1}, {41, -1}};
    for (const auto& [kind, index] : kinds) EXPECT_EQ(CVisAnimationSet::GetPartAttachmentIndex(kind), index) << kind;
    EXPECT_EQ(CVisAnimationSet::GetAttachmentIndex("AttachedBody"), 29);
    EXPECT_EQ(CVisAnimationSet::GetAttachmentIndex("SpellCastEye_L"), 27);
    EXPECT_EQ(CVisAnimationSet::GetAttachmentIndex("healthbar"), -1);

    // A missing file and one that does not parse: empty sets.
    dir.WriteFile("broken.ams", "<set><attachment><point name=\"Head\">");
    // A failed read may not leave a half-filled set: broken.ams breaks off after a Head point, yet
    // no attachment is kept. The getters still have to answer, with empty names, zero offsets and
    // null.
    for (const char* file : {"missing.ams", "broken.ams"}) {
        CVisAnimationSet empty(PathOf(file));
        EXPECT_TRUE(empty.GetAttachments().empty()) << file;
        EXPECT_TRUE(empty.GetAnimations().empty()) << file;
        EXPECT_EQ(empty.GetHealthBarBone(), "") << file;
        EXPECT_EQ(empty.GetHealthBarOffset().y, 0.0f) << file;
        EXPECT_EQ(empty.PickAnimation(6, 0, 0, 0), nullptr) << file;
    }
}

// A search makes at most three look-ups. After a miss it clears extra and attitude if either is
// set, otherwise puts in the fallback weapon if that differs, otherwise the fallback job. The key
// is changed in place, so after a hit it names the entry that matched.
TEST_F(VisAnimationSetTest, FindAnimationRelaxesTheKeyAtMostThreeTimes) {
    dir.WriteFile("relax.ams", R"(<s>
      <animation job="3" weapon="1"><variant>exact_weapon.ska</variant></animation>
      <animation job="3" weapon="5"><variant>fallback_weapon.ska</variant></animation>
      <animation job="0" weapon="5"><variant>fallback_job.ska</variant></animation>
      <animation job="5" weapon="2" attitude="1"><variant>attitude.ska</variant></animation>
    </s>)");
    CVisAnimationSet set(PathOf("relax.ams"));
    const struct {
        SVisAnimationKey key;
        std::uint32_t fallbackWeapon;
        const char* found;
        // Compared in the rows that find something; in the null rows just the empty result is
        // checked.
        SVisAnimationKey relaxed;
    } cases[] = {
        {{3, 1, 2, 1}, 6, "exact_weapon.ska", {3, 0, 2, 0}},     // extra and attitude cleared
        {{3, 1, 4, 1}, 6, "fallback_weapon.ska", {3, 0, 6, 0}},  // then the fallback weapon
        {{3, 0, 4, 0}, 6, "fallback_weapon.ska", {3, 0, 6, 0}},
        {{9, 0, 6, 0}, 6, "fallback_job.ska", {0, 0, 6, 0}},     // weapon already the fallback: the job
        {{9, 0, 4, 0}, 6, "fallback_job.ska", {0, 0, 6, 0}},
        {{9, 1, 4, 1}, 6, nullptr, {9, 0, 6, 0}},                // three misses
        {{5, 0, 3, 1}, 6, "attitude.ska", {5, 0, 3, 1}},
        {{5, 0, 3, 2}, 6, nullptr, {0, 0, 6, 0}},
    };
    for (const auto& c : cases) {
        // A copy, because FindAnimation writes the relaxed key back into its argument.
        SVisAnimationKey key = c.key;
        // {9, 1, 4, 1} is tried as it stands, then as {9, 0, 4, 0}, then as {9, 0, 6, 0}, and
        // there the search ends although {0, 0, 6, 0} is in the set. {9, 0, 4, 0} has nothing to
        // clear, so its third look-up already uses the fallback job and succeeds.
        const SVisAnimationVariants* found = set.FindAnimation(key, 0, c.fallbackWeapon);
        const std::string name = c.found ? c.found : "";
        EXPECT_EQ(VariantFiles(found), c.found ? std::vector<std::string>{name} : std::vector<std::string>{})
            << c.key.job << "/" << c.key.weapon;
        if (c.found) {
            EXPECT_EQ(key, c.relaxed) << name;
        }
    }
    // GetVariants falls back to weapon 6.
    EXPECT_EQ(VariantFiles(set.GetVariants(4, 1, 3, 1)), std::vector<std::string>{"fallback_weapon.ska"});
}

TEST_F(VisAnimationSetTest, VariantDrawsFollowTheWeights) {
    CVisAnimationSet set(PathOf("figure.ams"));
    dir.WriteFile("weights.ams", R"(<s><animation job="2"><variant weight="50">one.ska</variant>
      <variant weight="30">two.ska</variant><variant weight="20">three.ska</variant></animation>
      <animation job="8"><variant>only.ska</variant></animation>
      <animation job="9"><variant weight="40">a.ska</variant><variant weight="40">b.ska</variant></animation></s>)");
    CVisAnimationSet weights(PathOf("weights.ams"));
    const std::pair<int, const char*> draws[] = {{0, "one.ska"},    {50, "one.ska"},     {51, "two.ska"},
                                                 {80, "two.ska"},   {81, "three.ska"},   {99, "three.ska"},
                                                 {199, "three.ska"}, {100, "one.ska"}};
    // A draw is taken modulo 100 and compared with the running sums of the weights, here 50, 80
    // and 100; the first sum not below it wins. So 50 still gives one.ska and 51 gives two.ska,
    // while 199 counts as 99 and 100 counts as 0.
    for (const auto& [r, file] : draws) {
        CVisScriptedRand rand({r});
        // The last two arguments are the fallback job and weapon. The elements of this set have no
        // weapon attribute and are found under weapon 6.
        const SVisAnimationVariant* v = weights.PickVariant(6, 0, 2, 0, 0, 6);
        ASSERT_NE(v, nullptr) << r;
        EXPECT_EQ(v->fileName, file) << r;
    }
    for (int r : {0, 57, 99}) {
        CVisScriptedRand rand({r});
        const SVisAnimationVariant* v = weights.PickVariant(6, 0, 8, 0, 0, 6);
        ASSERT_NE(v, nullptr) << r;
        EXPECT_EQ(v->fileName, "only.ska") << "a single default-weight variant is always chosen";
    }
    // Weights summing below 100 leave the top draws without a variant; no entry draws nothing at all.
    CVisScriptedRand rand({95});
    // The weights 40 and 40 end at 80, so 95 lies past the last sum. A caller has to expect null
    // even where an entry exists.
    EXPECT_EQ(weights.PickVariant(6, 0, 9, 0, 0, 6), nullptr);
    CVisScriptedRand::Calls() = 0;
    // Job 77 is passed as its own fallback. With fallback job 0 the search would end at idle.ska
    // and find something.
    EXPECT_EQ(set.PickVariant(6, 0, 77, 0, 77, 6), nullptr);
    EXPECT_EQ(CVisScriptedRand::Calls(), 0u);

    // The animation comes through the manager's cache on first use.
    dir.WriteFile("one.ska", FmtWriteSka(FmtSka{}));
    SVisAnimationVariant& first = weights.GetVariants(6, 0, 2, 0)->front();
    // The file was written after the set had been read. Clearing the pointer makes the next call
    // fetch the animation instead of returning a stored one.
    first.animation = nullptr;
    CSkAnimation* animation = CVisAnimationSet::GetVariantAnimation(first);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(first.animation, animation);
    rand.Set({0});
    // A draw of 0 picks one.ska, the variant just filled in, so the same pointer has to come back.
    EXPECT_EQ(weights.PickAnimation(6, 0, 2, 0), animation);
}

}  // namespace
