/*
 * Checks how a building's visual node follows its game building: flames, sounds, night lights,
 * fading parts, the construction site, upgrades, colour, the unit spawned on deletion and the
 * release of registrations. The fixture writes small model files, builds records that point at
 * them and starts the manager and the clock; Visual() then makes a building, sets its health and
 * puts a visual on it. Time stands still until Frame() moves timer and clock by 0.25 s, which is
 * 2.5 steps, and a node shows the change at its next Update. The game's step counter runs apart
 * from that clock, so the two tests that run an upgrade first line them up with
 * StepsWithTheClock().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DspTestDoubles.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtResRecords.h"
#include "FmtSkaFile.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBitGrid.h"
#include "GdBuilding.h"
#include "GdFigureTestKit.h"
#include "GdIdAdministration.h"
#include "GdMain.h"
#include "GdPathManager.h"
#include "GdPathManagerService.h"
#include "GdPlayer.h"
#include "GtHit.h"
#include "TestBuildingModel.h"
#include "TestDrwScene.h"
#include "TestMessageBox.h"
#include "VisBuilding.h"
#include "VisBuildingSpawn.h"
#include "VisBuildingUpgrade.h"
#include "VisDonutDecal.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisRegistrationKit.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"
#include "VisTestRand.h"
#include "VisTime.h"

namespace {

// Tables() registers one record under each of these ids, and the tests pick a building's setup by
// passing the id to CreateBuilding or Visual(). A new id needs a record there as well.
enum : uint16_t {
    kVisBuildingFive = 301,     // five flame locators, anchor at (0, 6, 0)
    kVisBuildingTen = 302,      // ten flame locators
    kVisBuildingNoFlames = 303, // no flame locator at all
    kVisBuildingNight = 304,    // two night-light locators and a night-light effect; a construction site
    kVisBuildingUpgradable = 305, // parts in slots 1 and 2; upgrade 61 replaces slot 2 by three parts
    kVisBuildingColoured = 306,   // an animated part of kind 44 on two locators
    kVisBuildingSpawner = 210,
};

// Upgrade 61 needs no other building; its research takes 20 steps.
constexpr uint16_t kVisBuildingUpgrade = 61;

// The flames stand one unit apart along x at height 2, so a count of 5 gives x = 0 to 4. The 8 is
// the locator kind the flame tests count.
std::vector<FmtLocator> VisBuildingFlameLocators(int count) {
    std::vector<FmtLocator> locators;
    for (int i = 0; i < count; ++i) locators.push_back(ModelLocator(8, float(i), 2, 0));
    return locators;
}

// An upgrade without research time, parts or costs.
FmtBuildingUpgrade VisBuildingUpgradeRecord(uint16_t id) {
    FmtBuildingUpgrade upgrade;
    upgrade.id = id;
    return upgrade;
}

// A real world of 32 × 32 tiles on the real path manager for the scope, so that free places can be searched.
class VisBuildingPathWorld {
public:
    // The old path manager is unset before the world is made, and the real one is created last,
    // over the blocking grid. That grid is a member, so it is already constructed when this body
    // runs.
    VisBuildingPathWorld() {
        IGdPathManager::Set(nullptr);
        m_Main = std::make_unique<CGdMain>(kTiles, kTiles);
        CGdPathManager::Create(kTiles, kTiles, m_Block).ApplyPendingBlocking(0);
    }
    // The world goes first, while the path manager still exists. The grid is a member and outlives
    // this body, so the manager can still read it until Destroy() has run.
    ~VisBuildingPathWorld() {
        m_Main.reset();
        CGdPathManager::Destroy();
    }

private:
    static constexpr uint16_t kTiles = 32;
    std::unique_ptr<CGdMain> m_Main;
    CGdBitGrid m_Block{kTiles, kTiles};  // the path manager reads it
};

// Records what a deletion would spawn.
class VisBuildingSpawnRecorder : public IVisBuildingSpawn {
public:
    // The recorder is the spawn service for as long as it lives. The destructor sets null instead
    // of restoring an earlier service, so two recorders must not overlap in one scope.
    VisBuildingSpawnRecorder() { IVisBuildingSpawn::Set(this); }
    ~VisBuildingSpawnRecorder() override { IVisBuildingSpawn::Set(nullptr); }
    // Keeps the type number and not the building, because the building is on its way out and a
    // stored pointer would dangle by the time the test looks.
    void SpawnOnDeletion(CGdBuilding& building) override { types.push_back(building.GetType()); }
    std::vector<uint16_t> types;
};

// The 2D and 3D sounds the building starts.
class VisBuildingSoundRecorder : public VisTestEffectSound {
public:
    // The call is flattened into one line of text, file, group and "x" count, so that a test can
    // compare a whole series of sounds with a list of strings.
    void Play2d(const std::string& file, std::uint32_t group, int count) override {
        sounds.push_back(file + " " + std::to_string(group) + " x" + std::to_string(count));
    }
    // The text holds the largest distance before the smallest, both cut to whole numbers: 80 and 4
    // become "80/4". The position is left out, so no test can check it here.
    void Play3d(const std::string& file, std::uint32_t group, const CMatVector3&, const SVisSound3d& how) override {
        sounds.push_back(file + " " + std::to_string(group) + " " + std::to_string(int(how.maxDistance)) + "/" +
                         std::to_string(int(how.minDistance)) + " mode " + std::to_string(how.mode));
    }
    bool IsInHearingRange(const CMatVector3&) const override { return hearing; }
    void PlayWeaponSound(const CMatVector3&, std::uint8_t set, std::uint32_t action) override {
        sounds.push_back("weapon set " + std::to_string(set) + " action " + std::to_string(action));
    }
    // Calls land here in the order they are made. Sounds started by flame effects are read from
    // the base class's own list, plays, so the two must not be mixed up in assertions.
    std::vector<std::string> sounds;
    // False by default, so a test about weapon sounds has to set it to true before the first hit.
    bool hearing = false;
};

}  // namespace

// Building records over model files in the test folder, the manager and a real-time clock stepping by
// 0.25 s frames, the real effect cache over recorded files.
class VisBuildingTest : public FigureTest {
protected:
    // Writes the model files first and then builds the records that name them. The figure tables
    // of the base are kept and extended, so figures and units work beside the buildings.
    std::vector<FmtResChunk> Tables() override {
        // The list is built in a lambda called on the spot, because the anchor locator of kind 10
        // has to be added to the five flame locators before the model is written.
        Write("five.drs", BuildingModelDrs([] {
                  std::vector<FmtLocator> l = VisBuildingFlameLocators(5);
                  l.push_back(ModelLocator(10, 0, 6, 0));
                  return l;
              }()));
        Write("ten.drs", BuildingModelDrs(VisBuildingFlameLocators(10)));
        Write("bare.drs", BuildingModelDrs({ModelLocator(4, 0, 0, -3), ModelLocator(7, 0, 5, 0)}));
        Write("night.drs", BuildingModelDrs({ModelLocator(17, 1, 4, 0), ModelLocator(17, -1, 4, 0)}));
        // The site needs a mesh with a real height: the box is 2 units high, and the test of the
        // sinking site asserts more than 1 before it measures how far the site has slid.
        FmtMeshFile siteMesh;
        siteMesh.box = {-2, 0, -2, 2, 2, 2};
        Write("site.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(siteMesh), 0, {}}}));
        Write("coloured.drs", BuildingModelDrs({ModelLocator(9, 1, 0, 0), ModelLocator(9, -1, 0, 0)}));
        // One joint and one record named root are enough for a model that can be animated. The
        // parts that use "rigged" take their motion from sway.ska.
        FmtSkeleton skeleton;
        skeleton.joints = {FmtSkeletonJoint{}};
        skeleton.records = {{"root", 0, {}}};
        Write("rigged.drs", FmtWriteTaggedDrs({{"leks", FmtSkeletonBlob(skeleton)}}));
        FmtSka sway;
        // The length of 2 s is what the upgrade test divides by: it expects the leaf's parameter
        // to be the clock's seconds over 2.
        sway.duration = 2.0f;
        sway.addressMode = 0;
        Write("sway.ska", FmtWriteSka(sway));
        std::vector<FmtResChunk> tables = FigureTables();
        // The spawned unit needs a finished building of the five-flame type.
        FmtUnitRTSPart spawned;
        spawned.slotWeight = 1;
        spawned.requirements.buildings = {kVisBuildingFive};
        // The unit is added to the existing table 9006 and not to a new one, so it is found beside
        // the base's units. If that chunk were not there, the unit would silently be missing.
        for (FmtResChunk& chunk : tables)
            if (chunk.id == 9006) chunk.entries.push_back(FmtBlob(FigureUnitBase(CVisBuilding::kSpawnUnit, 2), spawned));
        // Builds one building record from an id and a main model. The optional lists add further
        // parts and upgrades; everything else is the same for all the types, so differences in the
        // tests come from those arguments.
        const auto record = [&](uint16_t id, const std::string& model, std::vector<FmtModelEntry> more = {},
                                std::vector<FmtBuildingUpgrade> upgrades = {}) {
            FmtBuildingBase base;
            base.id = id;
            base.health = 100;
            base.armour = 1;
            base.entityByte = kRace;
            // The main model is the first entry and the extra ones follow. The tests rely on this
            // order when they take part 0 as the main model and part 1 as the one in slot 2.
            base.models = {{1, 1, 0, (dir.Path() / model).string(), ""}};
            for (FmtModelEntry& entry : more) base.models.push_back(entry);
            FmtBuildingRTSPart part;
            part.buildTotal = 100;
            // The list was passed by value, so it can be moved out here without touching the
            // caller's argument.
            part.upgrades = std::move(upgrades);
            return FmtBlob(base, part);
        };
        tables.push_back(ResChunk(
            9008, 4,
            {record(kVisBuildingFive, "five"), record(kVisBuildingTen, "ten"), record(kVisBuildingNoFlames, "bare"),
             record(kVisBuildingNight, "night",
                    {{0, 42, 0, "fx\\night_light.xml", ""}, {0, 3, 0, (dir.Path() / "site").string(), ""}}),
             record(kVisBuildingSpawner, "bare", {}, {VisBuildingUpgradeRecord(CVisBuilding::kSpawnUpgrade)}),
             record(kVisBuildingUpgradable, "five",
                    {{2, 5, 0, Path("site"), ""}, {0, 3, 0, Path("site"), ""}},
                    {[&] {
                        FmtBuildingUpgrade upgrade = VisBuildingUpgradeRecord(kVisBuildingUpgrade);
                        // At this value the research spans 20 steps, which the upgrade test
                        // asserts as end = start + 20. With 10 steps a second that is 2 s, or 8
                        // frames.
                        upgrade.word1 = 2000;
                        // The first number is the slot, so the new parts take slots 3, 4 and 5.
                        // The third is the fade mode: the part in slot 4 has 1 and fades by
                        // opacity. The part in slot 5 is the animated one.
                        upgrade.models = {{3, 5, 0, Path("site"), ""},
                                          {4, 5, 1, Path("site"), ""},
                                          {5, 5, 0, Path("rigged"), Path("sway")}};
                        // Names slot 2, whose part fades out while the upgrade runs and is gone at
                        // its end.
                        upgrade.workModels = {{2, 0, 0, "", ""}};
                        return upgrade;
                    }()}),
             record(kVisBuildingColoured, "coloured", {{0, 44, 0, Path("rigged"), Path("sway")}})}));
        // The file's directory is searched in id order.
        std::sort(tables.begin(), tables.end(), [](const FmtResChunk& a, const FmtResChunk& b) { return a.id < b.id; });
        return tables;
    }
    std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }
    // The timer is made anew so that no time from an earlier test remains, and it is stepped
    // before the base's set-up. The manager and the clock must exist before Frame() and before any
    // visual is created.
    void SetUp() override {
        CBaseTimer::DestroyTheInstance();
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        for (int i = 0; i < 3; ++i) CBaseTimer::GetInstance().Update();
        FigureTest::SetUp();
        CVisManager::CreateInstance();
        CVisTime::CreateInstance(true);
        // Effects stay cached between uses for the length of the test. TearDown() switches this
        // off again, because the setting is static and would otherwise reach later tests.
        CVisEffectNode::SetKeepEffectsCached(true);
        Frame();  // the clock runs before anything is built
        // Stops the test at once if the records did not load; otherwise the failures would show up
        // far away, as missing flames or parts.
        ASSERT_EQ(Db().BuildingGetRTS(kVisBuildingFive).GetID(), kVisBuildingFive);
    }
    // The visuals go first, while the manager, the clock and the game's entities they are tied to
    // still exist. The base's tear-down comes last for the same reason.
    void TearDown() override {
        visuals.clear();
        CVisManager::DestroyInstance();
        CVisTime::DestroyInstance();
        CVisEffectNode::SetKeepEffectsCached(false);
        FigureTest::TearDown();
    }
    // An RTS building of the type at (10, 0, 20), its health at the percentage, with its visual.
    CVisBuilding& Visual(uint16_t type, uint8_t health = 100, bool built = true) {
        CGdBuilding* building = CreateBuilding(CMatVector3(10, 0, 20), 0.0f, type, false, 1, 0, built, 1);
        // The health is set before the visual is constructed, so the constructor already sees the
        // damage and lights its flames. Setting it afterwards would need a call of UpdateFlames().
        Health(*building, health);
        visuals.push_back(std::make_unique<CVisBuilding>(&scene, building, nullptr));
        // The reference stays valid when more visuals are added, since the vector holds pointers
        // and moves only those when it grows.
        return *visuals.back();
    }
    // The game's step as far as the clock's step time, as a game keeps them.
    void StepsWithTheClock() { RunTo(uint32_t(CVisTime::GetInstance()->GetStepTime())); }
    // One frame in which every model part takes its update, as the scene's tree gives it.
    void FrameWithParts(CVisBuilding& visual) {
        // The loop runs over a copy of the list, because a part that has faded out is deleted in
        // its own update and leaves the visual's list while the loop is still running.
        Frame();
        for (CVisBuildingUpgradeBase* part : std::vector<CVisBuildingUpgradeBase*>(visual.GetModelParts()))
            part->GetNode().Update(*view);
    }
    // The stand-alone effects in the scene (they hold themselves).
    std::vector<CVisPositionedFXNode*> ScenePositionedEffects() {
        // The search box reaches from -100 to 900 or more on each axis, which covers the building
        // at (10, 0, 20). An effect placed outside it would not be found.
        std::vector<CDrwNode*> found;
        scene.tree.QueryBox(CGeoAABox(-100.0f, -100.0f, -100.0f, 1000.0f, 1000.0f, 1000.0f), 0x7, 0, found);
        std::vector<CVisPositionedFXNode*> placed;
        for (CDrwNode* node : found)
            if (auto* effect = dynamic_cast<CVisPositionedFXNode*>(node)) placed.push_back(effect);
        return placed;
    }
    // Changes the attribute and nothing else; the tests call UpdateFlames() themselves when they
    // want the flames to follow.
    static void Health(CGdBuilding& building, uint8_t percent) {
        static_cast<CGdAspectAttributesBase*>(building.GetAspect(CGdAspect::TYPE_HEALTH))->SetCurrentPercent(percent);
    }
    // One 0.25 s frame of the frame timer and the clock (10 steps a second).
    void Frame() {
        // The timer has to move first, as the clock is then fed with the current time. Four calls
        // make one second or 10 steps, which is the sum behind most expected fade values here.
        CBaseTimer::GetInstance().Update();
        CVisTime::GetInstance()->Update(CVisEffectNode::Now(), 0, 0.0, 10.0f);
    }

    CTestNullView viewObject;  // buildings and their parts neither draw into nor read the view
    CDspView* view = &viewObject;
    CVisTestClock clock;
    VisTestEffectFiles effects;
    VisBuildingSoundRecorder sound;
    CTestDrwScene scene;
    // Declared after the scene, so that even without TearDown() the visuals would be destroyed
    // before the scene they stand in.
    std::vector<std::unique_ptr<CVisBuilding>> visuals;
};

TEST_F(VisBuildingTest, FlamesFollowTheDamage) {
    struct SCase {
        const char* what;
        uint16_t type;
        uint8_t before;  // health at construction
        uint8_t after;   // health at the next UpdateFlames
        size_t flames;
        uint32_t locators;
    };
    // The expected counts match damage times locators, cut to a whole number, with at least one
    // flame. Half of five is 2.5 and gives 2; 3 % of five is 0.15 and still gives 1. Full health
    // is the exception: the two flames lit at 50 % stay, while 99 % clears them.
    const SCase cases[] = {
        {"100 % keeps what burns", kVisBuildingFive, 50, 100, 2, 5},
        {"99 % puts every flame out", kVisBuildingFive, 50, 99, 0, 5},
        {"3 % damage lights one of five", kVisBuildingFive, 100, 97, 1, 5},
        {"half of five: two", kVisBuildingFive, 100, 50, 2, 5},
        {"no more than eight locators", kVisBuildingTen, 100, 0, 8, 8},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVisBuilding& visual = Visual(c.type, c.before);
        Health(*visual.GetBuilding(), c.after);
        visual.UpdateFlames(visual.GetBuilding());
        EXPECT_EQ(visual.GetActiveFlames().size(), c.flames);
        EXPECT_EQ(visual.GetFlameLocatorCount(), c.locators);
        // A locator is either burning or free, so both lists together must always make up the
        // locator count. A flame that went out without giving its locator back would show here.
        EXPECT_EQ(visual.GetFreeFlameLocators().size() + visual.GetActiveFlames().size(), c.locators);
    }
}

TEST_F(VisBuildingTest, FlameStrengthHasAFloorAndTheSoundingFlameGoesLast) {
    // The script is in place before the visual is built, because the first flame is lit, and its
    // locator drawn, during construction.
    CVisScriptedRand draws({0});
    CVisBuilding& visual = Visual(kVisBuildingFive, 90);  // d = 0.1: one flame at strength 0.25
    ASSERT_EQ(visual.GetActiveFlames().size(), 1u);
    const CVisEffectNode* first = visual.GetActiveFlames()[0].effect;
    // The damage is only 0.1, but strength does not fall below 0.25. At a damage of 0.8, further
    // down, the new flame takes the damage itself as its strength.
    EXPECT_FLOAT_EQ(first->GetOwnContext().size, 0.25f);
    EXPECT_FLOAT_EQ(first->GetOwnContext().power, 0.25f);
    ASSERT_EQ(sound.plays.size(), 1u) << "only the first flame starts a sound";
    EXPECT_EQ(sound.plays[0].effect, first);

    Health(*visual.GetBuilding(), 20);  // d = 0.8: four flames
    visual.UpdateFlames(visual.GetBuilding());
    ASSERT_EQ(visual.GetActiveFlames().size(), 4u);
    EXPECT_FLOAT_EQ(visual.GetActiveFlames()[3].effect->GetOwnContext().size, 0.8f);
    EXPECT_EQ(sound.plays.size(), 1u);
    // By the same count these steps call for three, two and one flames. Since the first one
    // carries the sound, it must survive each reduction, or the fire would fall silent while still
    // burning.
    for (uint8_t health : {40, 60, 80}) {
        Health(*visual.GetBuilding(), health);
        visual.UpdateFlames(visual.GetBuilding());
        EXPECT_EQ(visual.GetActiveFlames()[0].effect, first) << int(health);
    }
    Health(*visual.GetBuilding(), 99);
    visual.UpdateFlames(visual.GetBuilding());
    EXPECT_TRUE(visual.GetActiveFlames().empty());
    EXPECT_EQ(visual.GetFreeFlameLocators().size(), 5u);
}

// The weapon sound set travels from the striking attack through the building's hit to its visual; a hit of
// another kind (a spell's) plays none.
TEST_F(VisBuildingTest, HitsFromTwoWeaponsPlayTheirTwoSoundSets) {
    // Without this the recorder reports the building as out of hearing range.
    sound.hearing = true;
    CVisBuilding& visual = Visual(kVisBuildingNoFlames);
    // The pairs are a sound set and a kind of hit. Kinds 1 and 2 play sets 14 and 9; kind 3 stands
    // for the spell, so its set 5 must not appear in the list below.
    for (const auto& [set, kind] : {std::pair<uint8_t, uint32_t>{14, 1}, {9, 2}, {5, 3}}) {
        CGtAttack attack;
        attack.SetWeaponType(1);
        attack.SetSubType(set);
        // The damage is small so that the building outlives all three hits, which is asserted
        // afterwards. A destroyed building would add sounds of its own.
        attack.GetDamage().push_back({1, 1.0f, 1.0f});
        CGtHit hit(attack, 0.0f);
        visual.GetBuilding()->Hit(0, kind, hit.Damage);
    }
    EXPECT_TRUE(visual.GetBuilding()->IsAlive());
    EXPECT_EQ(sound.sounds, (std::vector<std::string>{"weapon set 14 action 0", "weapon set 9 action 0"}));
}

TEST_F(VisBuildingTest, ARecordWithoutFlameLocatorsBuildsWithoutAnyBox) {
    // At 10 % health the damage calls for flames, so this also covers the case where there is
    // damage but no place for a flame.
    CVisBuilding& visual = Visual(kVisBuildingNoFlames, 10);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(visual.GetFlameLocatorCount(), 0u);
    EXPECT_TRUE(visual.GetActiveFlames().empty());
    EXPECT_EQ(visual.GetModelParts().size(), 1u) << "the main model";
}

TEST_F(VisBuildingTest, DeletingTheSpawningBuildingSpawnsOnlyOutsideTheEditor) {
    VisBuildingSpawnRecorder spawns;
    CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    // The state belongs to a shared instance, so it is kept here and put back at the end;
    // otherwise later tests would run in the last mode of the loop.
    const uint32_t state = ids.GetState();
    for (uint32_t mode : {uint32_t(CGdIdAdministration::STATE_EDITOR), uint32_t(CGdIdAdministration::STATE_READY)}) {
        ids.SetState(mode);
        CGdBuilding* building = CreateBuilding(CMatVector3(10, 0, 20), 0.0f, kVisBuildingSpawner, false, 1, 0, true, 1);
        // Kept by the manager like the factory's nodes; it leaves the map and goes with the building.
        auto* visual = new CVisBuilding(&scene, building, nullptr);
        // From here the node belongs to the manager's map and must not be deleted by the test.
        // Deleting the building has to take the node out again, which the empty map shows.
        CVisManager::GetInstance()->GetEntityNodes().emplace(
            CVisManager::SEntityKey{2, building->GetSubCategory(), building->GetID()}, visual);
        Admin().RemoveEntity(building);
        delete building;
        EXPECT_TRUE(CVisManager::GetInstance()->GetEntityNodes().empty());
    }
    ids.SetState(state);
    EXPECT_EQ(spawns.types, std::vector<uint16_t>{kVisBuildingSpawner}) << "the editor's deletion spawns nothing";
}

TEST_F(VisBuildingTest, RisingWhileBuiltAndSinkingWhenDestroyed) {
    CVisBuilding& visual = Visual(kVisBuildingNight, 100, false);
    CGdBuilding& building = *visual.GetBuilding();
    // A height of 10 makes the sums simple: at 50 of 100 build points half the building is still
    // below ground, which is 5 units.
    building.SetBoundingBox(CGeoAABox(-2, 0, -2, 2, 10, 2));
    auto* build = dynamic_cast<CGdAspectBuildingBuild*>(building.GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->GetTotal(), 100u);
    build->Build(50);
    ASSERT_NE(visual.GetConstructionSite(), nullptr);
    visual.SetDonut(1);
    ASSERT_NE(visual.GetOverlays()->donut, nullptr);
    Frame();
    visual.Update(*view);
    EXPECT_FLOAT_EQ(visual.GetLocalTransform().t.y, building.GetWorldPosition().y - 5.0f);
    // The site is a child of the sunken node, so its local height of +5 cancels the building's -5
    // and keeps it at ground level. The ring below is handled in the same way.
    EXPECT_FLOAT_EQ(visual.GetConstructionSite()->GetNode().GetLocalTransform().t.y, 5.0f) << "the site stays down";
    EXPECT_FLOAT_EQ(visual.GetOverlays()->donut->GetLocalTransform().t.y, 5.0f) << "so does the ring";

    visual.OnConstructionComplete(&building);
    // The collapse takes 20 steps, or 2 s. After four frames, 10 steps, the building is 5 units
    // down.
    visual.OnDestruction(&building, 20);
    ASSERT_EQ(sound.sounds.size(), 1u);
    EXPECT_EQ(sound.sounds[0], std::string(CVisBuilding::kDestroyedSound) + " 1719166584 80/4 mode 2");
    for (int i = 0; i < 4; ++i) Frame();  // 1 s of the 2 s collapse
    visual.Update(*view);
    EXPECT_NEAR(visual.GetLocalTransform().t.y, building.GetWorldPosition().y - 5.0f, 1e-4f);
    // Now 30 steps have passed since the collapse began, more than its 20. The building must stop
    // at its full height of 10 below ground and not sink on.
    for (int i = 0; i < 8; ++i) Frame();
    visual.Update(*view);
    EXPECT_NEAR(visual.GetLocalTransform().t.y, building.GetWorldPosition().y - 10.0f, 1e-4f);
    EXPECT_EQ(sound.sounds.size(), 1u);
    // The dust cloud at the building lasts as long as the collapse and then goes by itself.
    const std::vector<CVisPositionedFXNode*> dust = ScenePositionedEffects();
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_EQ(dust[0]->GetWorldTransform().t.x, 10.0f);
    // An update that returns false tells the caller that the node is finished. The collapse is
    // over by now, so the dust has to report this.
    EXPECT_FALSE(dust[0]->Update(*view));
}

// Hidden by the editor, a building stays undrawn whatever its frames decide, and is drawn again once shown.
TEST_F(VisBuildingTest, AHiddenBuildingStaysUndrawnOverFramesUntilShown) {
    CVisBuilding& visual = Visual(kVisBuildingFive);
    visual.SetHidden(true);
    for (int i = 0; i < 2; ++i) {
        Frame();
        visual.Update(*view);
        EXPECT_FALSE(visual.IsVisible()) << i;
    }
    // Hiding outranks visibility: the call must not bring the building back while it is hidden.
    // Once it is shown, visibility is checked after a further frame and update.
    visual.SetVisible(true);  // as the fog rule does when the building is seen
    EXPECT_FALSE(visual.IsVisible());
    visual.SetHidden(false);
    Frame();
    visual.Update(*view);
    EXPECT_TRUE(visual.IsVisible());
    EXPECT_FALSE(visual.IsHidden());
}

TEST_F(VisBuildingTest, NightLightsSwitchAtNightOnTheOneInTwoHundredDraw) {
    // A draw of 1 is a miss and 0 is the hit, so the script decides in which frame the lights come
    // on. It must be set before the frame that is to use it.
    CVisScriptedRand draws({1});
    CVisBuilding& visual = Visual(kVisBuildingNight);
    // The time is a fraction of the day, so 21/24 is nine in the evening and 0.5 is noon.
    CVisTime::GetInstance()->SetTime(21.0f / 24.0f);
    Frame();
    visual.Update(*view);
    EXPECT_TRUE(visual.GetNightLights().empty()) << "the draw missed";
    draws.Set({0});
    Frame();
    visual.Update(*view);
    EXPECT_EQ(visual.GetNightLights().size(), 2u);
    // The script still gives 0, the hit, so it is the hour and not a missed draw that puts the
    // lights out.
    CVisTime::GetInstance()->SetTime(0.5f);
    Frame();
    visual.Update(*view);
    EXPECT_TRUE(visual.GetNightLights().empty());
}

TEST_F(VisBuildingTest, PartTransitions) {
    CVisBuilding& visual = Visual(kVisBuildingFive);
    ASSERT_EQ(visual.GetModelParts().size(), 1u);
    CVisBuildingUpgradeBase* main = visual.GetModelParts()[0];
    // A window 0 … 0 is complete at once.
    main->GetNode().Update(*view);
    EXPECT_EQ(main->GetValue(), 1.0f);
    EXPECT_TRUE(main->IsFinished());

    // Reversed halfway through a window, the part keeps the window's end and finishes there.
    Frame();
    main->GetNode().Update(*view);
    const uint32_t now = uint32_t(CVisTime::GetInstance()->GetStepTime());
    main->FadeOut();
    // A window of 10 steps from now. Two frames cover 5 of them, so the part is half faded when it
    // is turned round.
    main->SetTimeWindow(now, now + 10, 0);
    for (int i = 0; i < 2; ++i) {
        Frame();
        main->GetNode().Update(*view);
    }
    EXPECT_NEAR(main->GetValue(), 0.5f, 1e-4f);
    main->FadeIn();
    // Restarting towards 1 must leave the end at now + 10. Two more frames cover the remaining 5
    // steps, and the part is then fully back; a new full window would leave it unfinished here.
    main->RestartFade(1.0f, 0);
    EXPECT_EQ(main->GetWindowEnd(), now + 10);
    for (int i = 0; i < 2; ++i) {
        Frame();
        main->GetNode().Update(*view);
    }
    EXPECT_TRUE(main->IsFinished());
    EXPECT_EQ(main->GetValue(), 1.0f);

}

TEST_F(VisBuildingTest, TheConstructionSiteFadesInByOpacityAndKeepsIt) {
    CVisBuilding& visual = Visual(kVisBuildingNight, 100, false);
    CVisBuildingUpgradeBase* site = visual.GetConstructionSite();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetMode(), 1);
    Frame();
    site->GetNode().Update(*view);
    // One frame out of a fade of one second gives 0.25. The six frames after it run past the end,
    // to show that the opacity stays at 1.
    EXPECT_FLOAT_EQ(site->GetNode().GetOpacity(), 0.25f);
    for (int i = 0; i < 6; ++i) {
        Frame();
        site->GetNode().Update(*view);
    }
    EXPECT_TRUE(site->IsFinished());
    EXPECT_EQ(site->GetNode().GetOpacity(), 1.0f);

    // Fading out over one second it slides into the ground and is deleted in the frame its value reaches 0.
    visual.OnConstructionComplete(visual.GetBuilding());
    // The same part changes from fading by opacity, mode 1, to sliding, mode 0, when it goes away.
    EXPECT_EQ(site->GetMode(), 0);
    for (int i = 0; i < 3; ++i) {
        Frame();
        // The node must survive these three frames. They leave the value at 1 - 0.75 = 0.25, so
        // the slide has covered three quarters of the height.
        ASSERT_TRUE(site->GetNode().Update(*view));
    }
    EXPECT_NEAR(site->GetValue(), 0.25f, 1e-4f);
    const CGeoAABox& box = site->GetNode().GetVolumes().GetBBox(CDrwVolumes::Draw);
    ASSERT_GT(box.max.y - box.min.y, 1.0f);
    EXPECT_NEAR(site->GetNode().GetLocalTransform().t.y, -0.75f * (box.max.y - box.min.y), 1e-4f)
        << "three quarters of its height down";
    Frame();
    // This update deletes the site, so neither the site pointer nor the box reference may be used
    // after it. The visual has to drop its own pointer as well.
    EXPECT_FALSE(site->GetNode().Update(*view));
    EXPECT_EQ(visual.GetConstructionSite(), nullptr);
}

TEST_F(VisBuildingTest, TheGameSpawnsTheUnitWhenItsBuildingGoesOnlyWhenEveryConditionHolds) {
    // Declared before the player and the buildings, so the map and the path manager are there when
    // the spawn looks for a free place.
    VisBuildingPathWorld world;
    CGdPlayer* owner = NewPlayer(1);
    struct SCase {
        const char* what;
        bool owned, upgraded, required, living;
        size_t figures;
    };
    // Each of the first four rows breaks one condition and leaves the others true, so a failure
    // points at that condition. In the fourth row the one figure found is the one the test made
    // itself.
    const SCase cases[] = {
        {"no owner", false, true, true, false, 0},
        {"upgrade not finished", true, false, true, false, 0},
        {"the unit's required building missing", true, true, false, false, 0},
        {"a living figure of the unit exists", true, true, true, true, 1},
        {"every condition holds", true, true, true, false, 1},
    };
    // Finds the figures by walking all entities of the category, so it also sees those the spawn
    // created without handing them to the test.
    const auto spawned = [&] {
        std::vector<CGdFigure*> figures;
        CGdIdAdministration::EntityMap all;
        for (const auto& [id, entity] : Admin().GetCategoryMap(all, CGdEntity::CATEGORY_FIGURE)) {
            auto* figure = dynamic_cast<CGdFigure*>(entity);
            if (figure && figure->GetUnitID().GetNumber() == CVisBuilding::kSpawnUnit) figures.push_back(figure);
        }
        return figures;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t ownerId = c.owned ? owner->GetID() : 0;
        std::vector<CGdEntity*> made;
        // The required building belongs to the player even in the row where the spawning building
        // has no owner, so that row fails for the missing owner alone.
        if (c.required)
            made.push_back(CreateBuilding(CMatVector3(35, 0, 35), 0.0f, kVisBuildingFive, false, 1, owner->GetID(), true, 1));
        if (c.living) made.push_back(NewFigure(CVisBuilding::kSpawnUnit, 2, owner->GetID()));
        CGdBuilding* building = CreateBuilding(CMatVector3(10, 0, 20), 0.0f, kVisBuildingSpawner, false, 1, ownerId, true, 1);
        made.push_back(building);
        if (c.upgraded) {
            auto* upgrades =
                dynamic_cast<CGdAspectBuildingUpgrade*>(building->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
            ASSERT_NE(upgrades, nullptr);
            // Marks the upgrade as finished directly, without running its research.
            upgrades->AddFinishedUpgrade(CVisBuilding::kSpawnUpgrade, *building);
        }
        // The counter runs on across the cases, so only the difference counts. It also tells a
        // spawned figure from the living one the test placed.
        const int count = IVisBuildingSpawn::GetSpawnCount();
        IVisBuildingSpawn::Get().SpawnOnDeletion(*building);
        const std::vector<CGdFigure*> figures = spawned();
        EXPECT_EQ(figures.size(), c.figures);
        EXPECT_EQ(IVisBuildingSpawn::GetSpawnCount() - count, c.living ? 0 : int(c.figures));
        if (!c.living && !figures.empty()) {
            EXPECT_EQ(figures[0]->GetOwnerID(), owner->GetID());
            const CMatVector3& at = figures[0]->GetWorldPosition();
            EXPECT_LE(std::hypot(at.x - 10.0f, at.z - 20.0f), 20.5f) << "near the building";
        }
        // A spawned figure joins the list for the clean-up. The living figure is already in it,
        // and the search keeps it from being deleted twice.
        for (CGdFigure* figure : figures)
            if (std::find(made.begin(), made.end(), figure) == made.end()) made.push_back(figure);
        // Everything is removed before the next case; a figure or required building left over
        // would change its conditions.
        for (CGdEntity* entity : made) {
            Admin().RemoveEntity(entity);
            delete entity;
        }
    }
}

TEST_F(VisBuildingTest, AnUpgradeFadesItsPartsInOverItsStepsAndTheReplacedOnesOut) {
    CVisBuilding& visual = Visual(kVisBuildingUpgradable);
    CGdBuilding& building = *visual.GetBuilding();
    auto* aspect = dynamic_cast<CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
    ASSERT_NE(aspect, nullptr);
    ASSERT_EQ(visual.GetModelParts().size(), 2u);
    CVisBuildingUpgradeBase* replaced = visual.GetModelParts()[1];
    ASSERT_EQ(replaced->GetSlotId(), 2);
    EXPECT_EQ(visual.GetConstructionSite(), nullptr);
    // Lets the first parts finish their opening transition, so that the fades seen later come from
    // the upgrade.
    FrameWithParts(visual);

    // The fade window is given in game steps but played by the clock. Without this, the window
    // could lie before or after the clock's time and the fades would jump or wait.
    StepsWithTheClock();
    ASSERT_TRUE(aspect->DoCmdBuildingUpgrade(kVisBuildingUpgrade));
    ASSERT_EQ(aspect->GetUpgradeState(kVisBuildingUpgrade), CGdAspectBuildingUpgrade::STATUS_RUNNING);
    const uint32_t end = aspect->GetEndStep();
    ASSERT_EQ(end, aspect->GetStartStep() + 20);
    ASSERT_NE(visual.GetConstructionSite(), nullptr) << "a running upgrade raises the site";
    EXPECT_EQ(replaced->GetState(), CVisFadeNode::StateFadingOut);
    // The two old parts stay at the front and the three new ones follow, so indices 2 to 4 hold
    // slots 3 to 5. The replaced part remains listed until its fade ends.
    ASSERT_EQ(visual.GetModelParts().size(), 5u);
    for (size_t i = 2; i < 5; ++i) {
        const CVisBuildingUpgradeBase* added = visual.GetModelParts()[i];
        EXPECT_EQ(added->GetSlotId(), int32_t(i + 1));
        EXPECT_EQ(added->GetState(), CVisFadeNode::StateFadingIn);
        EXPECT_EQ(added->GetWindowStart(), aspect->GetStartStep());
        EXPECT_EQ(added->GetWindowEnd(), end);
    }
    auto* animated = dynamic_cast<CVisAnimatedBuildingUpgrade*>(visual.GetModelParts()[4]);
    ASSERT_NE(animated, nullptr);
    CVisBuildingUpgradeBase* seeThrough = visual.GetModelParts()[3];
    EXPECT_EQ(seeThrough->GetMode(), 1);

    // The research ends: the site fades out by sliding, no ready sound without a local player.
    RunTo(end);
    ASSERT_EQ(aspect->GetUpgradeState(kVisBuildingUpgrade), CGdAspectBuildingUpgrade::STATUS_FINISHED);
    ASSERT_NE(visual.GetConstructionSite(), nullptr);
    EXPECT_EQ(visual.GetConstructionSite()->GetState(), CVisFadeNode::StateFadingOut);
    EXPECT_EQ(visual.GetConstructionSite()->GetMode(), 0);
    EXPECT_TRUE(sound.sounds.empty());

    // Frames up to the window's end: the animated part keeps its start pose while its transition runs.
    while (CVisTime::GetInstance()->GetStepTime() < float(end)) {
        FrameWithParts(visual);
        EXPECT_EQ(animated->GetLeaf().parameter, 0.0f);
    }
    // The window has ended: the replaced part has gone, the others stand finished at their targets.
    FrameWithParts(visual);
    ASSERT_EQ(visual.GetModelParts().size(), 4u) << "the replaced part has gone";
    // The pointer is compared but not followed, because the part it named has been deleted.
    EXPECT_EQ(std::count(visual.GetModelParts().begin(), visual.GetModelParts().end(), replaced), 0);
    for (const CVisBuildingUpgradeBase* part : visual.GetModelParts()) {
        EXPECT_TRUE(part->IsFinished());
        EXPECT_EQ(part->GetValue(), 1.0f);
    }
    EXPECT_TRUE(seeThrough->GetNode().GetFlags() & CDrwNode::FlagFactorsChanged) << "kept once finished";
    EXPECT_EQ(seeThrough->GetNode().GetOpacity(), 1.0f);
    // The pose comes from the clock's total seconds and not from the time since the part was
    // finished, so it need not start at 0.
    EXPECT_FLOAT_EQ(animated->GetLeaf().parameter, CVisTime::GetInstance()->GetSeconds() / 2.0f) << "animates now";

    // Removing the upgrade from the map takes one of its parts per call, as the game does.
    aspect->RemoveUpgrade(kVisBuildingUpgrade);
    ASSERT_EQ(visual.GetModelParts().size(), 3u);
    EXPECT_EQ(visual.GetModelParts()[1]->GetSlotId(), 4) << "the part of the first added slot went";
}

TEST_F(VisBuildingTest, AnAbortedUpgradeTurnsEveryTransitionBack) {
    CVisBuilding& visual = Visual(kVisBuildingUpgradable);
    CGdBuilding& building = *visual.GetBuilding();
    auto* aspect = dynamic_cast<CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
    FrameWithParts(visual);
    StepsWithTheClock();
    ASSERT_TRUE(aspect->DoCmdBuildingUpgrade(kVisBuildingUpgrade));
    // Two frames are 5 of the 20 steps, so the parts are stopped in the middle of their fades. The
    // checks below make sure that they are neither at 0 nor at 1.
    for (int i = 0; i < 2; ++i) FrameWithParts(visual);
    ASSERT_EQ(visual.GetModelParts().size(), 5u);
    std::vector<float> before;
    for (const CVisBuildingUpgradeBase* part : visual.GetModelParts()) before.push_back(part->GetValue());
    ASSERT_GT(before[2], 0.0f);
    ASSERT_LT(before[2], 1.0f);

    aspect->CancelRunningUpgrade();
    const std::vector<CVisBuildingUpgradeBase*>& parts = visual.GetModelParts();
    EXPECT_EQ(parts[1]->GetState(), CVisFadeNode::StateFadingIn) << "the replaced part comes back";
    // The way back lasts as long as the distance left: a part returning from 0.75 has 0.25 to go,
    // and a new part that has reached 0.25 also needs 0.25 to vanish.
    EXPECT_NEAR(parts[1]->GetDuration(), 1.0f - before[1], 1e-5f);
    for (size_t i = 2; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i]->GetState(), CVisFadeNode::StateFadingOut) << i;
        EXPECT_NEAR(parts[i]->GetDuration(), before[i], 1e-5f) << i;
        // Cancelling must not delete the new parts at once; they stay in the list and fade out
        // from where they are.
        EXPECT_FALSE(parts[i]->IsFinished()) << i;
    }
    ASSERT_NE(visual.GetConstructionSite(), nullptr);
    EXPECT_EQ(visual.GetConstructionSite()->GetState(), CVisFadeNode::StateFadingOut);
}

TEST_F(VisBuildingTest, TheColourComesFromTheOwnerElseFromTheTeamOfThePlayerNumber) {
    Write("base/data/teamColors.xml",
          "<colors><playerColors num=\"3\">"
          "<color colorRTS=\"0xFF0000\"/><color colorRTS=\"0x00FF00\"/><color colorRTS=\"0x0000FF\"/>"
          "</playerColors></colors>");
    CVisManager& manager = *CVisManager::GetInstance();
    manager.GetTables().LoadTeamColors();
    ASSERT_EQ(manager.GetTeamColorCount(), 3);
    CGdTeamManager& teams = Admin().GetTeamManager();
    // The owner has colour 0 and the team of number 1 leads to colour 2, so the result shows which
    // of the two sources was used.
    teams.AddTeam("Grey", {0, 1, 0});
    teams.AddTeam("Blue", {1, 2, 0});  // hostile to number 0, that of the missing local player
    CGdPlayer* owner = NewPlayer(1);
    ASSERT_EQ(owner->GetColor(), 0);

    struct SCase {
        const char* what;
        uint32_t owner;
        uint8_t team;
        const CMtlDiffuseSpecularMaskedColorRuntimeData* colour;
        size_t animatedParts;
    };
    const SCase cases[] = {
        {"the owner's colour", owner->GetID(), 1, manager.GetTeamColorData(0, -1, true), 2},
        {"the team's colour", 0, 1, manager.GetTeamColorData(2, -1, true), 2},
        {"neither: no colour, no animated parts", 0, 0, nullptr, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdBuilding* building =
            CreateBuilding(CMatVector3(10, 0, 20), 0.0f, kVisBuildingColoured, false, 1, c.owner, true, c.team);
        // Built here and not through Visual(), because owner and team change from case to case.
        visuals.push_back(std::make_unique<CVisBuilding>(&scene, building, nullptr));
        const CVisBuilding& visual = *visuals.back();
        EXPECT_EQ(visual.GetPlayerColor(), c.colour);
        EXPECT_EQ(visual.GetAnimatedParts().size(), c.animatedParts);
    }
}

// A building visual listens to its building and its upgrade aspect and enters the scene's tree while it
// builds its parts, effects, site and decals: a step failing after any of them leaves none behind.
TEST_F(VisBuildingTest, ABuildingVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    // An unfinished building also sets up its construction site, so both ways through the
    // constructor are covered.
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built);
        CGdBuilding* building =
            CreateBuilding(CMatVector3(10, 0, 20), 0.0f, kVisBuildingUpgradable, false, 1, 0, built, 1);
        auto* upgrades =
            dynamic_cast<CGdAspectBuildingUpgrade*>(building->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
        ASSERT_NE(upgrades, nullptr);
        TestExpectEveryRegistrationTakenBack(
            [&] { std::unique_ptr<CVisBuilding> node(new CVisBuilding(&scene, building, nullptr)); },
            [&] {
                VisRegistryEntries entries;
                VisAddEntries(entries, *building);
                for (const auto& entry : upgrades->GetListeners().GetEntries())
                    entries.push_back(entry.listener);
                VisAddEntries(entries, scene.GetDAQ());
                return entries;
            },
            3);
        delete building;
    }
}
