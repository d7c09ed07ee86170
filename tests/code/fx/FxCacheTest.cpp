/*
 * Checks the effect cache and the weighted sound variants. The cache tests put a test reader in
 * place of effect files: it counts the reads per path and fills masters from recipes, so a test
 * can tell a cached template from a fresh read. The variant tests write small XML descriptions to
 * a temporary folder, load them and compare weights and names. A fixed random value makes the
 * picks repeatable. Tests that need a display create it before the cache, because it clears the
 * singletons, and cache tests destroy the cache at their end.
 */
#include <gtest/gtest.h>

#include "BaseStreamException.h"
#include "DspView.h"
#include "FsFileSystem.h"
#include "FxCache.h"
#include "FxContext.h"
#include "FxTestKit.h"
#include "FxVariantManager.h"
#include "GeoHeightField.h"
#include "ResRand.h"
#include "TestTempDir.h"

namespace {
// A plain function pointer cannot capture a test's state, so the value goes through this global.
// It keeps its value between tests, so a test that picks must set it first.
int g_CacheTestRandValue = 0;
int CacheTestRand() { return g_CacheTestRandValue; }

// Sound descriptions on disk below a temporary working folder; rand answers what the test sets.
class FxSoundFilesTest : public testing::Test {
protected:
    // Installing the test function returns the previous one, which the destructor puts back so
    // that later tests do not draw from the fixed value.
    FxSoundFilesTest() : m_PreviousRand(ResSetRandFunction(CacheTestRand)) {}
    ~FxSoundFilesTest() override {
        ResSetRandFunction(m_PreviousRand);
        // The destructor body runs before the members are destroyed, so the file system goes while
        // the temporary folder still exists.
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    std::vector<std::pair<uint32_t, std::string>> Variants(const CFxVariantManager& manager) const {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const auto& v : manager.GetVariants()) out.emplace_back(v.weight, v.name);
        return out;
    }

    // Declared before home, which takes its path; destruction runs the other way, so the home ends
    // before the folder does.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};

private:
    ResRandFunction m_PreviousRand;
};

using FxCacheTest = FxSoundFilesTest;
using VariantList = std::vector<std::pair<uint32_t, std::string>>;
}  // namespace

TEST_F(FxCacheTest, KeysByUpperCasePathAndKeepsTheLatestRequest) {
    FxTestClock clock;
    FxTestEffectReader reader;
    CFxCache& cache = CFxCache::GetInstance();
    CDrwNode source(nullptr), destination(nullptr);
    CGeoHeightField first(4, 4), second(4, 4);
    FxTestTranslator translator;

    CFxNodeMaster* fire = cache.GetMaster("fx/Fire.xml", &first, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    // The key ignores case, so this returns the first template without a read. The nodes and the
    // translator were null and are now filled in, while the height field set by the first request
    // stays.
    CFxNodeMaster* again =
        cache.GetMaster("FX/FIRE.XML", &second, &source, &destination, nullptr, nullptr, &translator, false);
    EXPECT_EQ(again, fire);
    EXPECT_EQ(reader.reads["fx/Fire.xml"], 1);
    EXPECT_EQ(reader.reads["FX/FIRE.XML"], 0);
    EXPECT_EQ(fire->GetOwnContext().sourceNode, &source);
    EXPECT_EQ(fire->GetOwnContext().destinationNode, &destination);
    EXPECT_EQ(fire->GetOwnContext().heightField, &first);  // kept
    EXPECT_EQ(fire->GetTranslator(), &translator);
    EXPECT_FALSE(fire->GetOwnsTranslator());

    // Only case is folded, not separators: the doubled slash makes another key, hence a second
    // read and a second template.
    EXPECT_NE(cache.GetMaster("fx//fire.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false), fire);
    EXPECT_EQ(reader.reads["fx//fire.xml"], 1);
    EXPECT_EQ(cache.GetTemplateCount(), 2u);
    CFxCache::DestroyTheInstance();
}

TEST_F(FxCacheTest, ReloadReplacesTheTemplateWhileInstancesKeepTheirCopies) {
    FxTestView testView;  // first: the display clears every singleton
    CDspView& view = testView;
    FxTestClock clock;
    FxTestEffectReader reader;
    // The recipe runs at each read of this path, so a reload builds the one element again.
    reader.recipes["fx/Fire.xml"] = [](CFxNodeMaster& m) {
        FxTestSetWindow(m, 4.0f);
        FxTestAddElement(m);
    };
    CFxCache& cache = CFxCache::GetInstance();
    CDrwNode scene(nullptr);
    auto* translator = new FxTestTranslator;
    CFxNodeMaster* older = cache.CreateEffect("fx/Fire.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              translator, std::make_unique<CDrwNodeLinkDefault>(&scene, CMatVector3()));
    ASSERT_EQ(scene.GetChildren().size(), 1u);
    EXPECT_EQ(scene.GetChildren()[0], older);
    EXPECT_TRUE(older->GetOwnsTranslator());  // the instance deletes it with itself

    // The last argument forces a new read. One child, not two, shows that the recipe did not add
    // to the old template's content.
    CFxNodeMaster* reloaded =
        cache.GetMaster("fx/Fire.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(reader.reads["fx/Fire.xml"], 2);
    EXPECT_EQ(reloaded->GetChildren().size(), 1u);
    clock.AdvanceTo(3.0f);
    // The older instance still updates and keeps its element, so it does not depend on the
    // template that was replaced.
    EXPECT_TRUE(older->Update(view));
    EXPECT_EQ(older->GetChildren().size(), 1u);
    EXPECT_EQ(older->GetOwnContext().currentTime, 3.0f);

    // Clearing detaches every template from any parent and deletes it.
    CDrwNode holder(nullptr);
    reloaded->SetLink(std::make_unique<CDrwNodeLinkDefault>(&holder, CMatVector3()));
    cache.Clear();
    EXPECT_EQ(cache.GetTemplateCount(), 0u);
    EXPECT_TRUE(holder.GetChildren().empty());
    CFxCache::DestroyTheInstance();
}

// A nested effect of a cached template translates its elements' slots with the helper of the latest request:
// the first request's helper went with its instance.
TEST_F(FxCacheTest, NestedTemplatesTakeTheHelperOfTheLatestRequest) {
    FxTestView testView;  // first: the display clears every singleton
    FxTestClock clock;
    FxTestEffectReader reader;
    reader.recipes["fx/Outer.xml"] = [](CFxNodeMaster& m) {
        FxTestSetWindow(m, 4.0f);
        auto* nested = new CFxNodeMaster(m.GetContext(), m.GetScene(),
                                         std::make_unique<CFxNodeLink>(&m, "", 0, "", "", "", ""),
                                         m.GetTranslator(), 0);
        // The nested effect shares the outer effect's translator. Only the outer instance may
        // delete it; two owners would delete it twice.
        nested->SetOwnsHelper(false);
        FxTestAddElement(*nested, "hand");
    };
    CFxCache& cache = CFxCache::GetInstance();
    CDrwNode scene(nullptr);
    auto create = [&](CFxNodeMasterHelper* helper) {
        return cache.CreateEffect("fx/Outer.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, helper,
                                  std::make_unique<CDrwNodeLinkDefault>(&scene, CMatVector3()));
    };
    bool firstDeleted = false;
    CFxNodeMaster* first = create(new FxTestTranslator(&firstDeleted));
    // The link goes before the delete so that the scene does not keep a pointer to the deleted
    // effect.
    first->SetLink(nullptr);
    delete first;
    ASSERT_TRUE(firstDeleted);

    auto* helper = new FxTestTranslator;
    CFxNodeMaster* second = create(helper);
    ASSERT_EQ(second->GetChildren().size(), 1u);
    // The instance has its own copy of the nested effect, and that copy must point to the second
    // helper, since the first is already deleted.
    auto* nested = dynamic_cast<CFxNodeMaster*>(second->GetChildren()[0]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetTranslator(), helper);
    ASSERT_EQ(nested->GetChildren().size(), 1u);
    const auto* link = dynamic_cast<const CFxNodeLink*>(nested->GetChildren()[0]->GetLink());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetSlot(), "hand@source");
    second->SetLink(nullptr);
    delete second;
    CFxCache::DestroyTheInstance();
}

TEST_F(FxSoundFilesTest, VariantsPickByWeightFromRand) {
    struct Case {
        const char* what;
        VariantList variants;
        int rand;
        const char* expected;
    };
    // A draw r is rand mod 100, and the first variant whose running weight sum reaches r wins.
    // With 50/50, 251 gives r 51, which passes 50 and lands on b. With 30/30, 99 exceeds the sum
    // of 60, so the name is empty.
    const Case cases[] = {
        {"r 50 takes the first of 50/50", {{50, "a"}, {50, "b"}}, 50, "a"},
        {"r 51 passes to the second", {{50, "a"}, {50, "b"}}, 51, "b"},
        {"r is rand mod 100", {{50, "a"}, {50, "b"}}, 251, "b"},
        {"weights below 100 can give nothing", {{30, "a"}, {30, "b"}}, 99, ""},
        {"weight 300 keeps 44", {{300, "a"}, {100, "b"}}, 45, "b"},
        {"no variants", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFxVariantManager manager;
        for (const auto& [weight, name] : c.variants) manager.AddVariant(name, weight);
        g_CacheTestRandValue = c.rand;
        EXPECT_EQ(manager.PickVariant(), c.expected);
    }
    CFxVariantManager heavy;
    heavy.AddVariant("x", 300);
    // A weight keeps only its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(heavy.GetVariants()[0].weight, 44u);
}

TEST_F(FxSoundFilesTest, DescriptionsLoadVariantsWithInheritedWeights) {
    // A variant with a missing or empty weight takes the last one given, so b and c get 30. The
    // variant without text adds no entry, yet its 300, kept as 44, passes on to d. The variant
    // after the set is not read.
    dir.WriteFile("fx/set.xml",
                  "<root><other/><fxSoundSet><variant weight=\"30\">a.wav</variant><variant>b.wav</variant>"
                  "<variant weight=\"\">c.wav</variant><!-- c --><variant weight=\"300\"/><variant>d.wav</variant>"
                  "</fxSoundSet><variant weight=\"5\">outside.wav</variant></root>");
    dir.WriteFile("fx/plain.xml", "<fxSoundSet>fire.wav</fxSoundSet>");
    dir.WriteFile("fx/bare.xml", "<root><variant>x.wav</variant><variant weight=\"7\">y.wav</variant></root>");
    dir.WriteFile("fx/broken.xml", "<fxSoundSet><variant>x.wav</variant>");

    CFxVariantManager manager;
    manager.Load("fx/set.xml");
    EXPECT_EQ(Variants(manager), (VariantList{{30, "a.wav"}, {30, "b.wav"}, {30, "c.wav"}, {44, "d.wav"}}));
    manager.Load("fx/bare.xml");  // no set: from the first variant found
    // Loading appends: the four variants from the first file stay and two more follow.
    EXPECT_EQ(Variants(manager).size(), 6u);
    EXPECT_EQ(Variants(manager)[5], (std::pair<uint32_t, std::string>{7, "y.wav"}));

    // A set holding text but no variant gives that text as its one variant.
    CFxVariantManager plain;
    plain.Load("fx/plain.xml");
    EXPECT_EQ(Variants(plain), (VariantList{{100, "fire.wav"}}));

    CFxVariantManager broken;
    // The set is never closed. Such a file yields nothing, not even its complete first variant,
    // and does not throw, whereas a missing file does.
    broken.Load("fx/broken.xml");
    EXPECT_TRUE(broken.GetVariants().empty());
    EXPECT_THROW(broken.Load("fx/missing.xml"), CFsException);

    // Through the master: a missing file is swallowed; the same description twice doubles the list.
    FxTestClock clock;
    CFxNodeMaster master(nullptr, nullptr, nullptr, nullptr, 0);
    master.SetSoundFile("fx/missing.xml");
    // The name is stored even though the file could not be loaded.
    EXPECT_EQ(master.GetOwnContext().soundFile, "fx/missing.xml");
    master.SetSoundFile("fx/plain.xml");
    master.SetSoundFile("fx/plain.xml");
    EXPECT_EQ(Variants(master.GetOwnContext().soundVariants), (VariantList{{100, "fire.wav"}, {100, "fire.wav"}}));
    // Instances copy the variants with the context.
    const CFxNodeMaster instance(master, nullptr, nullptr);
    EXPECT_EQ(instance.GetOwnContext().soundVariants.GetVariants().size(), 2u);
}
