/*
 * These tests check the visual manager's caches and bookkeeping without creating a display:
 * meshes, animations and animation sets, ring meshes, entity nodes, timed effects, decal textures
 * and script effects. The fixture creates a fresh manager for each test and gives it a temporary
 * game folder. Much of what is checked is ownership: who deletes a node or effect, and what the
 * manager must forget when somebody else has deleted it. Use counts, container sizes and a count
 * of destructor runs make that visible.
 */
#include <gtest/gtest.h>

#include "BaseTimer.h"
#include "DonutMesh.h"
#include "DrwResource.h"
#include "FmtDrsFile.h"
#include "FsFileSystem.h"
#include "GdEntityTestKit.h"
#include "SkAnimation.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"

namespace {

// Outlives a single test, so a test that reads it has to set it to zero first.
int g_EffectsDeleted = 0;

class CCountedEffect : public CVisEffectNode {
public:
    using CVisEffectNode::CVisEffectNode;
    // Runs whoever deletes the effect, the manager or the test, so the counter shows a missing
    // delete as well as an extra one.
    ~CCountedEffect() override { ++g_EffectsDeleted; }
};

class VisManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager = CVisManager::CreateInstance(); }
    void TearDown() override {
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // Returns the full path, which the tests then use both to load the file and as its key in the
    // cache.
    std::string Write(const std::string& name, const std::string& bytes) {
        dir.WriteFile(name, bytes);
        return (dir / name).string();
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // Files of another signature are reported (and then load empty).
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CVisManager* manager = nullptr;
};

TEST_F(VisManagerTest, MeshCacheSharesCountsAndRetriesFailedLoads) {
    EXPECT_EQ(CVisManager::GetInstance(), manager);
    const std::string other = Write("other.drs", "a file of another signature");
    CDrwResource* first = manager->GetMesh(other);
    // A foreign signature still yields an object, which is cached and shared, unlike the loads
    // further down that throw.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->GetMesh(other), first);
    EXPECT_EQ(manager->GetMeshCache().GetUseCount(other), 2);

    // Loads that throw store nothing and are tried again.
    const std::string missing = (dir / "missing.drs").string();
    // Two different failures: a file that does not exist, and one that exists but holds a tree
    // written as version 2.
    const std::string version2 = Write("version2.drs", FmtWriteCnkTree({}, FmtCnkTreeOptions{0xC57CF11Eu, 2}));
    for (const std::string& name : {missing, version2}) {
        EXPECT_EQ(manager->GetMesh(name), nullptr) << name;
        // Had the null result been stored, the request after the file is written could not
        // succeed.
        EXPECT_FALSE(manager->GetMeshCache().Contains(name)) << name;
    }
    Write("missing.drs", "now present");
    EXPECT_NE(manager->GetMesh(missing), nullptr);
    // The two are other.drs and the once missing file; version2.drs never got in.
    EXPECT_EQ(manager->GetMeshCache().GetSize(), 2u);

    // A name that is nothing but the extension falls back to the dummy building mesh, while a full
    // name passes through unchanged.
    EXPECT_EQ(CVisManager::MeshFileName(".drs"), "base/gfx/building_dummy.drs");
    EXPECT_EQ(CVisManager::MeshFileName("house.drs"), "house.drs");
    EXPECT_EQ(CVisManager::MeshFileName(""), "");
}

TEST_F(VisManagerTest, ResetAndPurgeKeepOnlyWhatTheNewRootUses) {
    const std::string kept = Write("kept.drs", "x");
    const std::string dropped = Write("dropped.drs", "y");
    ASSERT_NE(manager->GetMesh(kept), nullptr);
    ASSERT_NE(manager->GetMesh(dropped), nullptr);
    CVisAnimationSet* set = manager->GetAnimationSet("figure.ams");
    ASSERT_NE(set, nullptr);
    const std::string animation = Write("walk.ska", "not an animation");
    // Whether these bytes load is left open; the result is remembered so that the size checks
    // below hold either way.
    const bool animationLoaded = manager->GetAnimation(animation) != nullptr;

    // The reset starts a new round of use without emptying the mesh cache. Only kept.drs is
    // requested again before the purge, so dropped.drs and the animation set go.
    manager->ResetForNewRoot();
    ASSERT_NE(manager->GetMesh(kept), nullptr);
    manager->PurgeUnused();
    EXPECT_TRUE(manager->GetMeshCache().Contains(kept));
    EXPECT_FALSE(manager->GetMeshCache().Contains(dropped));
    EXPECT_EQ(manager->GetAnimationSetCache().GetSize(), 0u);
    // Animations are not purged: this one was not requested after the reset and still stays.
    EXPECT_EQ(manager->GetAnimationCache().GetSize(), animationLoaded ? 1u : 0u);

    // With no request between reset and purge, kept.drs goes as well.
    manager->ResetForNewRoot();
    manager->PurgeUnused();
    EXPECT_EQ(manager->GetMeshCache().GetSize(), 0u);
    EXPECT_EQ(manager->GetAnimationCache().GetSize(), animationLoaded ? 1u : 0u);

    // Animation sets are given back one use at a time.
    CVisAnimationSet* a = manager->GetAnimationSet("a.ams");
    manager->GetAnimationSet("a.ams");
    // Two requests made a use count of 2, so one release leaves 1 and the entry stays until the
    // second.
    manager->GetAnimationSetCache().Release(a);
    EXPECT_EQ(manager->GetAnimationSetCache().GetUseCount("a.ams"), 1);
    // This set lives on the stack and did not come from the cache. Releasing it must neither
    // delete it nor touch the entry for a.ams.
    CVisAnimationSet stranger("b.ams");
    manager->GetAnimationSetCache().Release(&stranger);
    EXPECT_EQ(manager->GetAnimationSetCache().GetSize(), 1u);
    manager->GetAnimationSetCache().Release(a);
    EXPECT_EQ(manager->GetAnimationSetCache().GetSize(), 0u);
}

TEST_F(VisManagerTest, RingMeshesAndEntityNodes) {
    CDonutMesh* ring = manager->GetRingMesh({2.0f, 1.0f, 4u, 4u});
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetVertexCount(), 16u);
    EXPECT_EQ(manager->GetRingMesh({2.0f, 1.0f, 4u, 4u}), ring);
    // Changing just the last value of the description is enough to get a separate mesh.
    EXPECT_NE(manager->GetRingMesh({2.0f, 1.0f, 4u, 8u}), ring);

    // Nodes placed in this map pass to the manager, which deletes them in DeleteAllNodes, so they
    // have to come from new.
    manager->GetEntityNodes()[{1, 2, 3}] = new CVisNode(nullptr, nullptr);
    manager->GetEntityNodes()[{1, 2, 4}] = new CVisNode(nullptr, nullptr);
    EXPECT_EQ(manager->GetEntityNodes().count({1, 2, 3}), 1u);
    manager->DeleteAllNodes();  // the sanitizer sees a leak or a double delete
    EXPECT_TRUE(manager->GetEntityNodes().empty());

    // Without "teamColors.xml": no records, never a null colour data.
    EXPECT_EQ(manager->GetTeamColorCount(), 0);
    EXPECT_NE(manager->GetTeamColorData(1, 0, true), nullptr);
    EXPECT_FLOAT_EQ(manager->GetCrossFadeDuration(1, 2), 0.3f);
}

TEST_F(VisManagerTest, TimedEffectsEndByTimeOrWhenDeletedElsewhere) {
    CVisTestClock clock;
    // The timer is shared by the whole process; dropping it first makes the total time start
    // afresh.
    CBaseTimer::DestroyTheInstance();
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.25f);
    g_EffectsDeleted = 0;

    // The last argument is the lifetime: none, 0.1, 100 and 0.1 again.
    auto* untimed = new CCountedEffect(nullptr, 0.0, 0.0);
    auto* early = new CCountedEffect(nullptr, 0.0, 0.1);
    auto* late = new CCountedEffect(nullptr, 0.0, 100.0);
    auto* elsewhere = new CCountedEffect(nullptr, 0.0, 0.1);
    for (CVisEffectNode* node : {static_cast<CVisEffectNode*>(untimed), static_cast<CVisEffectNode*>(early),
                                 static_cast<CVisEffectNode*>(late), static_cast<CVisEffectNode*>(elsewhere)})
        manager->RegisterTimedEffect(node);
    EXPECT_EQ(manager->GetTimedEffects().size(), 3u);  // no lifetime: not entered
    // The manager holds plain pointers, so an effect that is deleted elsewhere has to be flagged
    // before the delete.
    manager->FlagEffectDestroyed(elsewhere);
    delete elsewhere;
    EXPECT_EQ(g_EffectsDeleted, 1);

    // Two steps of 0.25 take the total past 0.1 but nowhere near 100, so early has run out and
    // late has not.
    timer.Update();
    timer.Update();
    ASSERT_GT(timer.GetTotalTime(), 0.1f);
    manager->UpdateTimedEffects();
    EXPECT_EQ(g_EffectsDeleted, 2);  // early only; the flagged one is not deleted again
    ASSERT_EQ(manager->GetTimedEffects().size(), 1u);
    EXPECT_EQ(manager->GetTimedEffects().begin()->first, late);

    manager->ResetForNewRoot();  // forgets without deleting
    EXPECT_TRUE(manager->GetTimedEffects().empty());
    EXPECT_EQ(g_EffectsDeleted, 2);
    // The reset left late alive, so it can be entered again; clearing then does delete it and the
    // count goes from 2 to 3.
    manager->RegisterTimedEffect(late);
    manager->ClearTimedEffects(false);
    EXPECT_EQ(g_EffectsDeleted, 3);
    // Never entered with the manager, so the test still owns it.
    delete untimed;

    // Keeps the fixed step from reaching later tests.
    CBaseTimer::DestroyTheInstance();
}

TEST_F(VisManagerTest, SelectionDecalTexturesByKey) {
    CDspStdTexture* avatar = manager->GetSelectionDecalTexture(true);
    // No image file is written here, yet each key still gets a texture object that later requests
    // share.
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(manager->GetSelectionDecalTexture(true), avatar);
    CDspStdTexture* hero = manager->GetSelectionDecalTexture(false);
    EXPECT_NE(hero, avatar);
    EXPECT_EQ(manager->GetSizeDecalTexture(9999), hero);  // the same key
    EXPECT_NE(manager->GetSizeDecalTexture(2), hero);
    // 999 and 9999 stand for the avatar and hero decals; a plain size such as 2 goes into the file
    // name.
    EXPECT_EQ(CVisManager::DecalTextureFile(999), "base\\gfx\\selection\\selection_decal_avatar.dds");
    EXPECT_EQ(CVisManager::DecalTextureFile(9999), "base\\gfx\\selection\\selection_decal_hero.dds");
    EXPECT_EQ(CVisManager::DecalTextureFile(2), "base\\gfx\\selection\\selection_decal_size2.dds");
}

TEST_F(VisManagerTest, ScriptEffectsKeptByTagAndStoppedWhileTheEntityLives) {
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    TestEntity* hero = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* ghost = NewEntity(CGdEntity::CATEGORY_FIGURE);
    admin.AddTag("hero", hero->GetID());
    admin.AddTag("nobody", NewEntity(CGdEntity::CATEGORY_FIGURE)->GetID());  // carries no visual
    admin.AddTag("gone", ghost->GetID());
    auto* visual = new CVisNode(nullptr, hero);
    manager->GetEntityNodes()[{hero->GetCategory(), hero->GetSubCategory(), hero->GetID()}] = visual;
    // Lives on the stack, so it must leave the node map before the manager can delete the map's
    // nodes; the erase below sees to that.
    CVisNode ghostVisual(nullptr, ghost);
    manager->GetEntityNodes()[{ghost->GetCategory(), ghost->GetSubCategory(), ghost->GetID()}] = &ghostVisual;
    VisTestEffectFiles files;

    manager->AddScriptEffect("hero", "timed.xml");  // has a lifetime: not kept
    manager->AddScriptEffect("hero", "fire.xml");
    manager->AddScriptEffect("hero", "smoke.xml");
    manager->AddScriptEffect("nobody", "fire.xml");  // no node results
    manager->AddScriptEffect("gone", "glow.xml");
    manager->GetEntityNodes().erase({ghost->GetCategory(), ghost->GetSubCategory(), ghost->GetID()});
    // One entry for "hero" and one for "gone"; "nobody" gets none because its entity has no node.
    ASSERT_EQ(manager->GetScriptEffects().size(), 2u);
    EXPECT_EQ(manager->GetScriptEffects().at("hero").size(), 2u);
    EXPECT_EQ(manager->GetScriptEffects().at("hero")[1].first, "smoke.xml");
    // The timed effect is attached as well, though not kept: timed, fire and smoke make three.
    EXPECT_EQ(visual->GetChildren().size(), 3u);

    manager->RemoveScriptEffects("never");  // nothing
    manager->RemoveScriptEffects("hero");
    // Fire and smoke are deleted; the timed effect is not the store's to stop and remains.
    EXPECT_EQ(visual->GetChildren().size(), 1u);
    // No entity carries "gone" any more: only the entry goes, its effect stays with that visual.
    admin.RemoveTag("gone");
    manager->RemoveScriptEffects("gone");
    EXPECT_EQ(ghostVisual.GetChildren().size(), 1u);
    EXPECT_TRUE(manager->GetScriptEffects().empty());
}

// The store forgets an effect that died with its visual: stopping it later deletes nothing twice (the
// sanitizer sees a second delete).
TEST_F(VisManagerTest, ScriptEffectsThatDiedWithTheirVisualAreNotDeletedAgain) {
    TestGameData game;
    TestEntity* hero = NewEntity(CGdEntity::CATEGORY_FIGURE);
    game.Admin().AddTag("hero", hero->GetID());
    const CVisManager::SEntityKey key{hero->GetCategory(), hero->GetSubCategory(), hero->GetID()};
    VisTestEffectFiles files;
    // The second round shows that the tag takes new effects on a new visual after the first ones
    // died.
    for (int round = 0; round < 2; ++round) {
        auto* visual = new CVisNode(nullptr, hero);
        manager->GetEntityNodes()[key] = visual;
        manager->AddScriptEffect("hero", "fire.xml");
        manager->AddScriptEffect("hero", "smoke.xml");
        ASSERT_EQ(manager->GetScriptEffects().at("hero").size(), 2u);
        // Taken out of the map first, so that the manager is not left with a pointer to a deleted
        // node.
        manager->GetEntityNodes().erase(key);
        delete visual;  // the entity still carries the tag
        // The dying effects empty the list, but the tag's entry stays until RemoveScriptEffects
        // takes it away.
        EXPECT_TRUE(manager->GetScriptEffects().at("hero").empty());
        manager->RemoveScriptEffects("hero");
        EXPECT_TRUE(manager->GetScriptEffects().empty());
    }
}

}  // namespace
