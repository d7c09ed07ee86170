/*
 * Runs the static script commands of CGdCommandsScript against a small live world and checks what
 * they change. A test creates tagged figures, objects or buildings through the fixture, often
 * joins their tags into a named group, issues a command by tag or group name, and then reads the
 * result from the entities, their aspects, the job log or the error log. Groups deliberately mix
 * fitting and unfitting members, so one call shows both who is affected and who is skipped. Some
 * commands replace an entity, so tests save IDs beforehand and look the tag up again afterwards.
 * Teams, tags and several switches live in singletons, which is why the fixture's set-up and
 * tear-down order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include <memory>
#include <string>
#include <vector>

#include "DbgLogger.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectDialog.h"
#include "GdAspectFollower.h"
#include "GdAspectHate.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPortal.h"
#include "GdAspectRoam.h"
#include "GdBitGrid.h"
#include "GdBuilding.h"
#include "GdCommandsScript.h"
#include "GdEntityImpostor.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdJobsFreeze.h"
#include "GdJobsGoto.h"
#include "GdJobsInteraction.h"
#include "GdLogLines.h"
#include "GdMain.h"
#include "GdObject.h"
#include "GdObjectTestKit.h"
#include "GdPathManager.h"
#include "GdPathManagerService.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerTestKit.h"
#include "GdRandomGenerator.h"
#include "GdScriptGroup.h"
#include "GdSpellFactory.h"
#include "GdTeamManager.h"
#include "GdTriggerManager.h"

namespace {
// kCrate and kGate are object types and kKeep is a building type. Tables() registers records under
// the same numbers, so the two places must stay in step.
constexpr uint16_t kCrate = 20;
constexpr uint16_t kGate = 21;
constexpr uint16_t kKeep = 131;
// Serves both as the id of a saved player record and as the owner given to figures and buildings.
// The two must be equal for a command to find the player behind an entity.
constexpr uint32_t kPlayerId = 100;

// Collects the IDs of teleported figures in the order the notifications arrive, so a test can
// compare the whole list and thereby also catch a notification too many.
class TeleportListener : public CGdPlayerBaseListener {
public:
    void OnFigureTeleported(CGdPlayerBase*, CGdEntity* figure) override { moved.push_back(figure->GetID()); }
    std::vector<uint32_t> moved;
};

// RPG data that knows its heroes by name.
class HeroRPGData : public TestRPGData {
public:
    using TestRPGData::TestRPGData;
    // A name that is not in the map yields 0xFFFF, which stands for "no such hero". With {"Mira",
    // 2} the name "Mira" gives 2, the same number that is later passed to GetHeroFigure, while
    // "Nobody" gives 0xFFFF and must spawn nothing.
    uint16_t GetHeroPosition(const std::string& name) const override {
        auto it = heroes.find(name);
        return it == heroes.end() ? 0xFFFF : it->second;
    }
    std::map<std::string, uint16_t> heroes;
};

// Makes the RPG data of players read during a test a HeroRPGData. The static_cast in the spawning
// test relies on this reader being installed.
class HeroRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<HeroRPGData>(in);
    }
};

// Figures, objects and a building on a free 64 × 64-tile world with the real path manager; the job chains
// are the recording double, so a stop and a new idle chain show as "add idle".
class ScriptCommandTest : public FigureTest {
protected:
    // Tiles along one side, used for the main object, the path manager and its blocking grid
    // alike, so that all three cover the same area.
    static constexpr uint16_t kTiles = 64;

    // Extends the figure tables with records for the crate, the gate and the keep, so that
    // Object() and Building() find data for the types they create.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        for (FmtResChunk& chunk : CrateGateAndOreTables(kCrate, kGate, 40)) tables.push_back(chunk);
        tables.push_back(ResChunk(9008, 4, {FmtBlob(RaceBuilding(kKeep, 100), FmtBuildingRTSPart{})}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        // The override is cleared first so that the real path manager created a few lines below is
        // the one in use. Its blocking grid is passed in without a single blocked tile, which
        // leaves the whole world free.
        IGdPathManager::Set(nullptr);
        IGdRPGDataReader::Set(&reader);
        main = std::make_unique<CGdMain>(kTiles, kTiles);
        CGdPathManager::Create(kTiles, kTiles, CGdBitGrid(kTiles, kTiles)).ApplyPendingBlocking(0);
        // The first number in the braces is the team number that tests read back through
        // GetTeam(), here 7. Tests name this team "RED", "Red" and "red" and expect 7 for each
        // spelling, so the lookup must ignore case.
        Admin().GetTeamManager().AddTeam("RED", {7, 0, 0});
        // Leaves the log empty, so a test can compare the complete list of error lines with what
        // its own command wrote.
        CDbgLogger::GetInstance().ClearConsole();
    }
    // Undoes SetUp with the base fixture last. The reader is a member of the fixture while the
    // global setting merely points to it, so that pointer has to be reset before the fixture is
    // destroyed.
    void TearDown() override {
        main.reset();
        CGdPathManager::Destroy();
        IGdRPGDataReader::Set(nullptr);
        FigureTest::TearDown();
    }
    // Creates a figure without an owner, the 0 after the position. An empty tag leaves out the tag
    // aspect, for a figure that no command should reach by name. The bare new is enough because an
    // aspect attaches itself to the entity passed to its constructor.
    CGdFigure* Figure(const std::string& tag, float x = 20.0f, float z = 20.0f, uint32_t unit = kWarriorUnit,
                      uint32_t kind = 2, uint32_t task = 4) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), 0, Unit(unit, kind), task, 1, 0);
        if (!tag.empty()) new CGdAspectNPCTag(*figure, tag);
        return figure;
    }
    // Places a keep at a fixed spot. The owner is set on the building alone; a test that needs the
    // player to list the building as well must call AddBuilding on that player.
    CGdBuilding* Building(const std::string& tag, uint32_t owner = 0) {
        CGdBuilding* building = CreateBuilding(CMatVector3(60.0f, 0.0f, 60.0f), 0.0f, kKeep, false, 1, owner, true, 1);
        if (!tag.empty()) new CGdAspectNPCTag(*building, tag);
        return building;
    }
    // Every object starts at 40, 40. Tests depend on this place, for example to show that a crate
    // was not moved or that a hero rises near his grave.
    CGdObject* Object(const std::string& tag, uint16_t type) {
        CGdObject* object = CreateObject(type, CMatVector3(40.0f, 0.0f, 40.0f), 0.5f);
        if (!tag.empty()) new CGdAspectNPCTag(*object, tag);
        return object;
    }
    // Members are given as tags, not as entities, so a group may name a tag that nothing carries,
    // such as "nobody" in the vanish test. The group is handed to the administration and is
    // afterwards reached by its name just like a single tag.
    void Group(const std::string& name, const std::vector<std::string>& members) {
        auto* group = new CGdScriptGroup(name);
        Admin().AddEntity(group);
        for (const std::string& member : members) group->AddMember(member);
    }
    bool Exists(uint32_t id) { return Admin().GetEntity(id) != nullptr; }
    // Share of the maximum in whole percent, rounded to the nearest: 33 of 130 is 25.38, plus 0.5
    // is 25.88, cut to 25. Rounding absorbs the small error that arises when a share is applied to
    // a different maximum. The entity must carry an attribute aspect of the given type.
    static int Percent(const CGdEntity* entity, int32_t type) {
        const auto* attribute = dynamic_cast<const CGdAspectAttributesBase*>(entity->GetAspect(type));
        return int(attribute->GetCurrent() * 100.0f / attribute->GetMaximum() + 0.5f);
    }
    // Compares whole lines, so "add idle" does not match a longer entry containing it. The log
    // keeps growing during a test; counts are running totals unless the test clears it.
    size_t Count(const std::string& line) const { return size_t(std::count(jobs.log.begin(), jobs.log.end(), line)); }

    std::unique_ptr<CGdMain> main;
    HeroRPGReader reader;
};

TEST_F(ScriptCommandTest, VanishRemovesTheFiguresOfTheSetAndReportsEveryOtherEntity) {
    // The IDs are taken now because the figure no longer exists after the command, and a pointer
    // to it could not be used.
    const uint32_t figure = Figure("wolf")->GetID();
    const uint32_t building = Building("tower")->GetID();
    Group("pack", {"wolf", "tower", "nobody"});
    // The step becomes the "[42]" at the front of the expected log line.
    CGdTriggerManager::GetInstance().SetStep(42);

    CGdCommandsScript::DoCmdScriptFigureVanish("pack");

    EXPECT_FALSE(Exists(figure));
    EXPECT_TRUE(Exists(building));
    // The tag must go together with the figure, or a later command would still resolve "wolf". The
    // single error line below also shows that the unknown member "nobody" is passed over silently,
    // and that the message quotes the tag given to the command, "pack", rather than the member's
    // own tag.
    EXPECT_EQ(Admin().GetEntityByTag("wolf"), nullptr);
    // The space flag of "% u" does nothing to an unsigned number.
    EXPECT_EQ(GdLogLines("ERROR"), std::vector<std::string>{"[42] CGdCommandsScript::DoCmdScriptFigureVanish: "
                                                            "entity not a figure! (Tag: pack / ID: " +
                                                            std::to_string(building) + " / Category: 2)"});
}

TEST_F(ScriptCommandTest, ChangeUnitKeepsPlaceSideTagAndHealthAndManaShares) {
    CGdFigure* old = Figure("hero");
    old->SetTeam(7);
    // Health and mana get different shares, 50 and 25, so that a mix-up of the two during the
    // change would be noticed.
    dynamic_cast<CGdAspectAttributesBase*>(old->GetAspect(CGdAspect::TYPE_HEALTH))->SetCurrentPercent(50);
    dynamic_cast<CGdAspectAttributesBase*>(old->GetAspect(CGdAspect::TYPE_MANA))->SetCurrentPercent(25);
    const uint32_t oldId = old->GetID();

    // 0x70000 is 458752 as a whole number, yet the new figure is expected at level 1, the level of
    // the old one. The level is therefore taken from the low bits, and zero there means "keep".
    CGdCommandsScript::DoCmdScriptFigureChangeUnit("hero", kTitanUnit, 0x70000);  // low bits 0: own level

    EXPECT_FALSE(Exists(oldId));
    auto* changed = dynamic_cast<CGdFigure*>(Admin().GetEntityByTag("hero"));
    ASSERT_NE(changed, nullptr);
    // The unit number is replaced while the kind, 2, is carried over from the old figure.
    EXPECT_EQ(changed->GetUnitID(), CResUnitID(kTitanUnit, 2));
    EXPECT_EQ(changed->GetTeam(), 7);
    EXPECT_EQ(changed->GetTask(), 4u);
    EXPECT_EQ(changed->GetLevel(), 1);
    EXPECT_EQ(Percent(changed, CGdAspect::TYPE_HEALTH), 50);
    EXPECT_EQ(Percent(changed, CGdAspect::TYPE_MANA), 25);
    const CMatVector3& at = changed->GetWorldPosition();
    // The tolerance of 20 accepts any value from 0 to 40, so these two checks only rule out a
    // figure that ends up far from its old place.
    EXPECT_NEAR(at.x, 20.0f, 20.0f);
    EXPECT_NEAR(at.z, 20.0f, 20.0f);

    // A given level wins; a unit without a record leaves the figure as it is.
    CGdCommandsScript::DoCmdScriptFigureChangeUnit("hero", kWarriorUnit, 5);
    // The command creates a new figure under the same tag, so the pointer from the previous change
    // is stale and must be fetched again.
    changed = dynamic_cast<CGdFigure*>(Admin().GetEntityByTag("hero"));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->GetLevel(), 5);
    const uint32_t kept = changed->GetID();
    CGdCommandsScript::DoCmdScriptFigureChangeUnit("hero", 999, 0);
    EXPECT_TRUE(Exists(kept));
}

// The type passed in decides what happens: the object's own type merely turns it, another type
// replaces it, and 0 deletes it.
TEST_F(ScriptCommandTest, ChangeObjectTurnsReplacesOrDeletesTheTaggedObject) {
    CGdObject* crate = Object("box", kCrate);
    const uint32_t id = crate->GetID();

    CGdCommandsScript::DoCmdScriptChangeObject("box", kCrate, CMatVector2(10.0f, 10.0f), 2.0f);
    // Comparing the pointer proves that the crate itself was kept, not swapped for an equal one.
    ASSERT_EQ(Admin().GetEntityByTag("box"), crate);
    EXPECT_FLOAT_EQ(crate->GetAngle().y, 2.0f);
    EXPECT_NEAR(crate->GetWorldPosition().x, 40.0f, 1e-4);  // not moved

    // On a replacement the position and angle of the call count, unlike above, and the new object
    // takes over the tag. The second component of the 2D position becomes the world's z, so 10, 12
    // is read back as x 10 and z 12.
    CGdCommandsScript::DoCmdScriptChangeObject("box", kGate, CMatVector2(10.0f, 12.0f), 1.0f);
    EXPECT_FALSE(Exists(id));
    auto* gate = dynamic_cast<CGdObject*>(Admin().GetEntityByTag("box"));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetObjectType(), kGate);
    EXPECT_NEAR(gate->GetWorldPosition().x, 10.0f, 1e-4);
    EXPECT_NEAR(gate->GetWorldPosition().z, 12.0f, 1e-4);
    EXPECT_FLOAT_EQ(gate->GetAngle().y, 1.0f);

    const uint32_t gateId = gate->GetID();
    CGdCommandsScript::DoCmdScriptChangeObject("box", 0, CMatVector2(), 0.0f);
    EXPECT_FALSE(Exists(gateId));
    EXPECT_EQ(Admin().GetEntityByTag("box"), nullptr);

    // A figure is no object; placing without a tag adds an untagged object.
    CGdFigure* figure = Figure("wolf");
    // Type 0 would delete an object, so the figure's survival shows that the command checks the
    // kind of entity and not just the tag.
    CGdCommandsScript::DoCmdScriptChangeObject("wolf", 0, CMatVector2(), 0.0f);
    EXPECT_TRUE(Exists(figure->GetID()));
    const uint32_t objects = Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT);
    CGdCommandsScript::DoCmdScriptPlaceObject(kCrate, CMatVector2(30.0f, 30.0f), 0.0f, "");
    // Type 0 places nothing, so the two calls together raise the object count by one.
    CGdCommandsScript::DoCmdScriptPlaceObject(0, CMatVector2(30.0f, 30.0f), 0.0f, "none");
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT), objects + 1);
}

TEST_F(ScriptCommandTest, SwitchesLeversPortalsImpostorsAndDialogs) {
    CGdCommandsScript::DoCmdScriptCombatTurnOffAll(3);
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 3u);
    // The setting is held globally and would carry over into later tests, so it is put back to 0.
    CGdCommandsScript::DoCmdScriptCombatTurnOffAll(0);
    // The platform, shadow and dragon switches are all read back from this one singleton.
    CGdRandomGenerator& logic = CGdRandomGenerator::GetInstance();
    CGdCommandsScript::DoCmdScriptPlatformTravelEnable(0);
    CGdCommandsScript::DoCmdScriptShadowRenderEnable(false);
    CGdCommandsScript::DoCmdScriptDragonCall(true);
    EXPECT_EQ(logic.GetPlatformTravelEnabled(), 0);
    EXPECT_EQ(logic.GetScriptShadowRender(), 0);
    EXPECT_EQ(logic.GetDragonCall(), 1);

    CGdCommandsScript::DoCmdScriptTeamSetCommonSight("red", 1);
    CGdCommandsScript::DoCmdScriptTeamSetCommonSight("blue", 1);  // unknown: nothing
    EXPECT_EQ(Admin().GetTeamManager().GetCommonSight(7), 1u);

    // A gate carries a lever and a portal; the portal counts its disablings.
    CGdObject* gate = Object("gate", kGate);
    Object("crate", kCrate);
    // The crate, which has no portal, comes first in the group; the gate must still be reached
    // after it.
    Group("doors", {"crate", "gate"});
    auto* lever = dynamic_cast<CGdAspectLever*>(gate->GetAspect(CGdAspect::TYPE_LEVER));
    auto* portal = dynamic_cast<CGdAspectPortal*>(gate->GetAspect(CGdAspect::TYPE_PORTAL));
    ASSERT_TRUE(lever && portal);
    CGdCommandsScript::DoCmdScriptLeverEnable("gate", false);
    EXPECT_EQ(lever->GetEnabled(), 0);
    CGdCommandsScript::DoCmdScriptLeverEnable("gate", true);
    EXPECT_EQ(lever->GetEnabled(), 1);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptLeverSwitchState("gate", 1), 1);
    EXPECT_EQ(lever->GetSwitchState(), 1);
    // The return value tells whether a lever was switched: 1 for the gate above, 0 for a crate
    // without one.
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptLeverSwitchState("crate", 1), 0);
    CGdCommandsScript::DoCmdScriptPortalDisable("doors");
    CGdCommandsScript::DoCmdScriptPortalDisable("gate");
    CGdCommandsScript::DoCmdScriptPortalEnable("doors");
    // Disabling through "doors" and then through "gate" brings the counter to 2, and one enabling
    // takes it back to 1. The portal thus stays disabled until every disabling has been matched.
    EXPECT_EQ(portal->GetDisableCounter(), 1u);

    CGdEntityImpostorDesc desc;
    // Two active impostors, of which the second alone is tagged, show that the command touches
    // just the tagged one.
    auto* first = new CGdEntityImpostor(desc);
    auto* second = new CGdEntityImpostor(desc);
    Admin().AddEntity(first);
    Admin().AddEntity(second);
    new CGdAspectNPCTag(*second, "hills");
    first->SetActive(true);
    second->SetActive(true);
    CGdCommandsScript::DoCmdScriptImpostorModify("hills", false);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());

    CGdFigure* figure = Figure("smith");
    // The figure is given no dialog by the test. Even switching the dialog off creates the aspect,
    // with type 2 as the value it starts from.
    CGdCommandsScript::DoCmdScriptDialogEnable("smith", false);
    auto* dialog = dynamic_cast<CGdAspectDialog*>(figure->GetAspect(CGdAspect::TYPE_DIALOG));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetType(), 2u);
    EXPECT_EQ(dialog->GetEnabled(), 0);
    // The type is changed on the existing aspect, which is why the pointer fetched before the call
    // can still be read. For "baker" below the same command has to create the aspect first.
    CGdCommandsScript::DoCmdScriptSetDialog("smith", 9);
    EXPECT_EQ(dialog->GetType(), 9u);
    CGdFigure* other = Figure("baker");
    CGdCommandsScript::DoCmdScriptSetDialog("baker", 11);
    dialog = dynamic_cast<CGdAspectDialog*>(other->GetAspect(CGdAspect::TYPE_DIALOG));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetType(), 11u);
}

TEST_F(ScriptCommandTest, FigureFlagsKillsAndTeamsActOnTheLivingFiguresOfTheSet) {
    CGdFigure* a = Figure("a", 20.0f, 20.0f);
    CGdFigure* b = Figure("b", 24.0f, 20.0f);
    CGdFigure* dead = Figure("dead", 28.0f, 20.0f);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    CGdBuilding* keep = Building("keep");
    Group("all", {"a", "b", "dead", "keep"});

    CGdCommandsScript::DoCmdScriptFigureSetUnswappable("all", true);
    CGdCommandsScript::DoCmdScriptFigureSetCorpseRot("all", true);
    // 0x18000 combines two flags, 0x8000 for unswappable and 0x10000 for corpse rot. Taking
    // unswappable off figure a further down therefore leaves 0x10000, which shows that the two are
    // handled independently.
    EXPECT_EQ(a->GetFigureFlags() & 0x18000u, 0x18000u);
    EXPECT_EQ(b->GetFigureFlags() & 0x18000u, 0x18000u);
    EXPECT_EQ(dead->GetFigureFlags() & 0x18000u, 0u);
    CGdCommandsScript::DoCmdScriptFigureSetUnswappable("a", false);
    EXPECT_EQ(a->GetFigureFlags() & 0x18000u, 0x10000u);

    CGdCommandsScript::DoCmdScriptFigureChangeTeam("all", "Red");
    EXPECT_EQ(a->GetTeam(), 7);
    EXPECT_EQ(keep->GetTeam(), 1);  // buildings have their own command
    // A team name that is not known leaves the figures in the team they have, here still 7.
    CGdCommandsScript::DoCmdScriptFigureChangeTeam("all", "nobody");
    EXPECT_EQ(a->GetTeam(), 7);
    CGdCommandsScript::DoCmdScriptBuildingChangeTeam("all", "red");
    EXPECT_EQ(keep->GetTeam(), 7);

    CGdCommandsScript::DoCmdScriptFigureKill("a");
    EXPECT_FALSE(a->IsAlive());
    EXPECT_TRUE(b->IsAlive());
    EXPECT_TRUE(keep->IsAlive());
    // The group also contains the living figure b, so its survival shows that this command is
    // limited to buildings.
    CGdCommandsScript::DoCmdScriptKillBuilding("all");
    EXPECT_FALSE(keep->IsAlive());
    EXPECT_TRUE(b->IsAlive());
}

TEST_F(ScriptCommandTest, StopHoldAndTeleportHandOverToAnIdleChain) {
    CGdFigure* walker = Figure("walker");
    CGdFigure* pet = Figure("pet", 30.0f, 30.0f, kWarriorUnit, 2, 5);
    Group("both", {"walker", "pet"});

    // The group has two figures, but one idle chain is expected, the walker's. The next command
    // adds one more for a total of 2, since the log is not cleared in between.
    CGdCommandsScript::DoCmdScriptFigureStopJob("both");  // a pet takes no orders
    EXPECT_EQ(Count("add idle"), 1u);
    CGdCommandsScript::DoCmdScriptHoldPosition("both");
    EXPECT_EQ(Count("add idle"), 2u);
    EXPECT_EQ(walker->GetFigureFlags() & 0x2u, 0x2u);
    EXPECT_EQ(pet->GetFigureFlags() & 0x2u, 0u);

    // The avatar's owner hears of the move; other figures move quietly.
    TestPlayerRecord record;
    // The record's id equals the owner of the avatar created below; this link is what lets the
    // teleport reach the player's listener.
    record.id = kPlayerId;
    CGdPlayerBase* player = ReadSavedPlayer(record);
    TeleportListener listener;
    player->AddListener(&listener, "test");
    CGdFigure* avatar = CGdFigure::CreateAndRegister(CMatVector3(5.0f, 0.0f, 5.0f), kPlayerId,
                                                     Unit(kAvatarUnit, 4), CGdFigure::TASK_AVATAR, 1, 0);
    new CGdAspectNPCTag(*avatar, "me");
    Group("travellers", {"walker", "me"});
    // Starts the count from zero, so the 2 expected after the teleport stands for the walker and
    // the avatar alone.
    jobs.log.clear();
    CGdCommandsScript::DoCmdScriptTeleport("travellers", CMatVector2(70.0f, 70.0f), true);
    EXPECT_EQ(Count("add idle"), 2u);
    for (const CGdFigure* figure : {walker, avatar}) {
        const CMatVector3& at = figure->GetWorldPosition();
        // Both figures are sent to the same point and cannot both stand exactly on it, so the
        // distance to the target is bounded instead of being compared exactly.
        EXPECT_LE(std::hypot(at.x - 70.0f, at.z - 70.0f), 10.5f);
    }
    EXPECT_EQ(listener.moved, std::vector<uint32_t>{avatar->GetID()});
    // The listener is a local variable, so the player must let go of it before the test returns.
    player->RemoveListener(&listener);
}

// Follows one loot aspect from creation to removal: it appears when an entry yields something,
// survives while entries remain, and goes with the last one.
TEST_F(ScriptCommandTest, LootAddKeepsARolledAspectAndLootRemoveDropsAnEmptyOne) {
    CGdFigure* figure = Figure("chest");
    CGdCommandsScript::DoCmdScriptEntityLootAdd("chest", CGdLootEntry{});
    EXPECT_EQ(figure->GetAspect(CGdAspect::TYPE_LOOT), nullptr);  // an empty entry yields nothing

    CGdLootEntry sure;
    sure.ItemType = CResItemSlot::TYPE_EQUIPMENT;
    sure.DropChance = 100;
    sure.ItemID = 0x10007;
    CGdCommandsScript::DoCmdScriptEntityLootAdd("chest", sure);
    sure.ItemID = 5;
    CGdCommandsScript::DoCmdScriptEntityLootAdd("chest", sure);
    auto* loot = dynamic_cast<CGdAspectLoot*>(figure->GetAspect(CGdAspect::TYPE_LOOT));
    ASSERT_NE(loot, nullptr);
    ASSERT_EQ(loot->GetLootSlots().size(), 2u);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptFigureLootableDirectly("chest"), 1);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptFigureLootableDirectly("nobody"), 0);

    // Removal goes by item id, not by rolled number; the rest is numbered afresh.
    CGdCommandsScript::DoCmdScriptEntityLootRemove("chest", 1, 1, false);  // no item 1: stays
    EXPECT_EQ(loot->GetLootSlots().size(), 2u);
    CGdCommandsScript::DoCmdScriptEntityLootRemove("chest", 1, 0x10007, false);
    // The same aspect object must remain after a partial removal. The remaining item 5, added
    // second, is now found in slot 0 because the slots are rebuilt from the shortened list.
    ASSERT_EQ(figure->GetAspect(CGdAspect::TYPE_LOOT), loot);
    ASSERT_EQ(loot->GetLootList().size(), 1u);
    EXPECT_EQ(loot->GetLootList()[0].ItemID, 5u);
    ASSERT_EQ(loot->GetLootSlots().size(), 1u);
    ASSERT_TRUE(loot->HasLootSlot(0));
    EXPECT_EQ(loot->GetLootSlot(0).GetItem(), 5u);
    // Removing the last entry takes the aspect off the figure, so the loot pointer must not be
    // used after this call.
    CGdCommandsScript::DoCmdScriptEntityLootRemove("chest", 1, 5, false);
    EXPECT_EQ(figure->GetAspect(CGdAspect::TYPE_LOOT), nullptr);
}

TEST_F(ScriptCommandTest, RoamingAndLevelsFollowTheFlag) {
    CGdFigure* figure = Figure("guard");
    CGdCommandsScript::DoCmdScriptFigureRoamingEnable("guard", true);
    const CGdAspect* roam = figure->GetAspect(CGdAspect::TYPE_ROAM);
    ASSERT_NE(roam, nullptr);
    CGdCommandsScript::DoCmdScriptFigureRoamingEnable("guard", true);
    EXPECT_EQ(figure->GetAspect(CGdAspect::TYPE_ROAM), roam);  // kept, not doubled
    CGdCommandsScript::DoCmdScriptFigureRoamingEnable("guard", false);
    EXPECT_EQ(figure->GetAspect(CGdAspect::TYPE_ROAM), nullptr);

    CGdBuilding* keep = Building("keep");
    Group("all", {"guard", "keep"});
    // Unlike the team commands, which are split by kind, this one sets the level of figures and
    // buildings alike.
    CGdCommandsScript::DoCmdScriptSetLevel("all", 4);
    EXPECT_EQ(figure->GetLevel(), 4);
    EXPECT_EQ(keep->GetLevel(), 4);
}
}  // namespace

namespace {
// Returns the figure's hate aspect and creates it if there is none. Checks can thus ask any figure
// for its hate without a null test, but the call itself changes the figure by adding the aspect.
CGdAspectHate& HateOf(CGdFigure* figure) {
    if (!figure->GetAspect(CGdAspect::TYPE_HATE)) new CGdAspectHate(*figure);
    return *dynamic_cast<CGdAspectHate*>(figure->GetAspect(CGdAspect::TYPE_HATE));
}

TEST_F(ScriptCommandTest, FollowChangePlayerAndHateReachOnlyTheFiguresTheRowNames) {
    // Number 1 is the team the fixture's figures start in, so BLUE gives leader, friend, pet and
    // npc a registered side. The enemy is moved to GREEN, number 9.
    Admin().GetTeamManager().AddTeam("BLUE", {1, 0, 0});
    Admin().GetTeamManager().AddTeam("GREEN", {9, 0, 0});  // hostile to both
    CGdFigure* leader = Figure("leader", 20.0f, 20.0f);
    CGdFigure* friendly = Figure("friend", 24.0f, 20.0f);
    CGdFigure* enemy = Figure("enemy", 28.0f, 20.0f);
    enemy->SetTeam(9);
    CGdFigure* pet = Figure("pet", 32.0f, 20.0f, kWarriorUnit, 2, CGdFigure::TASK_PET);
    CGdFigure* npc = Figure("npc", 36.0f, 20.0f, kNpcUnit, 1);
    Group("band", {"friend", "enemy", "pet", "npc"});

    // An unknown leader must leave the whole group alone. With a real leader, friend and npc get a
    // follower aspect, while the enemy is left out for its team and the pet for its task.
    CGdCommandsScript::DoCmdScriptFigureFollow("band", "nobody");
    EXPECT_EQ(friendly->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);
    CGdCommandsScript::DoCmdScriptFigureFollow("band", "leader");
    const auto* follower = dynamic_cast<const CGdAspectFollower*>(friendly->GetAspect(CGdAspect::TYPE_FOLLOWER));
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->GetMaster(), leader->GetID());
    EXPECT_NE(npc->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);
    EXPECT_EQ(enemy->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);
    EXPECT_EQ(pet->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);

    // Only NPC figures change sides, and only to a player.
    CGdPlayer* player = NewPlayer(9);
    // Players are found by tag too, so the new player's ID is registered under a name. "leader" in
    // the next call is a valid tag as well, but belongs to a figure, and so changes nothing.
    Admin().AddTag("pl_green", player->GetID());
    CGdCommandsScript::DoCmdScriptFigureChangePlayer("band", "leader");
    EXPECT_EQ(npc->GetOwnerID(), 0u);
    CGdCommandsScript::DoCmdScriptFigureChangePlayer("band", "pl_green");
    EXPECT_EQ(npc->GetOwnerID(), player->GetID());
    // The npc takes both owner and team from the player, who was created in team 9.
    EXPECT_EQ(npc->GetTeam(), 9);
    EXPECT_EQ(friendly->GetOwnerID(), 0u);

    // The named figure forgets its hate and is forgotten by the others.
    HateOf(enemy).AddHateHigh(leader->GetRef());
    HateOf(leader).AddHateHigh(enemy->GetRef());
    HateOf(friendly).AddHateHigh(enemy->GetRef());
    // The friend's hate of the pet has nothing to do with the enemy and serves as the
    // counter-check: it must outlast the command that wipes the other three entries.
    HateOf(friendly).AddHateHigh(pet->GetRef());
    CGdCommandsScript::DoCmdScriptClearAllHate("enemy");
    EXPECT_FALSE(HateOf(enemy).HasHate());
    EXPECT_EQ(HateOf(leader).GetHate(enemy->GetRef()), 0.0f);
    EXPECT_EQ(HateOf(friendly).GetHate(enemy->GetRef()), 0.0f);
    EXPECT_GT(HateOf(friendly).GetHate(pet->GetRef()), 0.0f);
}
}  // namespace

namespace {
// Gives the figure's chain if there is exactly one and it has type T, otherwise null. One null
// check in a test therefore covers a missing chain, a surplus chain and a chain of the wrong type.
// The chain still belongs to the figure's job manager.
template <class T>
T* OnlyChain(CGdFigure* figure) {
    const CGdJobManager& jobs = figure->GetJobManager();
    return jobs.GetJobChainCount() == 1 ? dynamic_cast<T*>(jobs.GetJobChain(0)) : nullptr;
}

TEST_F(ScriptCommandTest, TalksAreHandedOverWithoutAStopAndGotoWalksToFreePointsNearTheWaypoints) {
    CGdFigure* avatar = CGdFigure::CreateAndRegister(CMatVector3(5.0f, 0.0f, 5.0f), kPlayerId,
                                                     Unit(kAvatarUnit, 4), CGdFigure::TASK_AVATAR, 1, 0);
    TestPlayerRecord record;
    record.id = kPlayerId;
    // The record must carry the avatar's ID, so the avatar has to be created before the player is
    // read.
    record.avatar = {avatar->GetID(), 0, 0, 0};
    Admin().AddTag("pl_Human", ReadSavedPlayer(record)->GetID());
    CGdFigure* smith = Figure("smith");
    CGdFigure* corpse = Figure("corpse", 30.0f, 30.0f);
    corpse->AddFlags(CGdFigure::FLAG_DEAD);
    for (CGdFigure* figure : {avatar, smith}) figure->AddFlags(0x2);  // held position: a stop would end it

    EXPECT_EQ(CGdCommandsScript::DoCmdScriptRequestDialogBegin("pl_Human", "nobody"), 0);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptRequestDialogBegin("smith", "smith"), 0);  // no player
    EXPECT_EQ(avatar->GetJobManager().GetJobChainCount(), 0u);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptRequestDialogBegin("pl_Human", "smith"), 1);
    const auto* talk = OnlyChain<CGdJobChainTalk>(avatar);
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->GetTarget(), smith->GetID());
    EXPECT_EQ(talk->GetWalkToTarget(), 0u);
    EXPECT_EQ(talk->GetSignalEvent(), 1u);
    // The 0x2 flag set above would be lost if the command had stopped the figure first, so finding
    // it still set shows that the talk was added without a stop.
    EXPECT_EQ(avatar->GetFigureFlags() & 0x2u, 0x2u);

    Group("talkers", {"smith", "corpse"});
    CGdCommandsScript::DoCmdScriptFigureJobTalk("talkers", 77);
    const auto* scriptTalk = OnlyChain<CGdJobChainScriptTalk>(smith);
    ASSERT_NE(scriptTalk, nullptr);
    EXPECT_EQ(scriptTalk->GetHideWeapon(), 77u);
    EXPECT_EQ(smith->GetFigureFlags() & 0x2u, 0x2u);
    // The corpse is in the group but gets no job.
    EXPECT_EQ(corpse->GetJobManager().GetJobChainCount(), 0u);

    // A waypoint off the world is dropped, the rest become free points within the step; the figure stops.
    CGdFigure* walker = Figure("walker");
    walker->AddFlags(0x2);
    Figure("stayer", 10.0f, 10.0f);
    // 500, 500 lies outside the world, so one of two waypoints remains. The 3.0 is the step: the
    // remaining point may be shifted by up to that distance from 40, 30. A point's y is the
    // world's z.
    CGdCommandsScript::DoCmdScriptCommandGoto("walker", {CMatVector2(500.0f, 500.0f), CMatVector2(40.0f, 30.0f)}, 3.0f,
                                              2, 1, 0);
    const auto* walk = OnlyChain<CGdJobChainGoto>(walker);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetWalkMode(), 2);
    const std::vector<CMatVector2>& points = walk->GetWayPoints().GetPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_LE(std::hypot(points[0].x - 40.0f, points[0].y - 30.0f), 3.0f);
    EXPECT_EQ(walker->GetFigureFlags() & 0x2u, 0u);
    // Here the only waypoint is off the world, so nothing is left to walk to and no chain is
    // started.
    CGdCommandsScript::DoCmdScriptCommandGoto("stayer", {CMatVector2(500.0f, 500.0f)}, 3.0f, 2, 1, 0);
    // The category is checked before the static_cast in the next statement, which would not notice
    // an entity of another kind.
    EXPECT_EQ(Admin().GetEntityByTag("stayer")->GetCategory(), CGdEntity::CATEGORY_FIGURE);
    EXPECT_EQ(static_cast<CGdFigure*>(Admin().GetEntityByTag("stayer"))->GetJobManager().GetJobChainCount(), 0u);
}

TEST_F(ScriptCommandTest, AttackAndLookAtReachTheTargetOnlyWhenItIsThere) {
    CGdFigure* knight = Figure("knight");
    CGdFigure* foe = Figure("foe", 24.0f, 20.0f);
    foe->SetTeam(7);
    CGdFigure* dead = Figure("dead", 26.0f, 20.0f);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    knight->AddFlags(0x2);

    CGdCommandsScript::DoCmdScriptAttack("knight", "dead", 3);  // cannot be attacked: nothing at all
    // Neither the forced attack nor the held position (0x2) may change for a dead target. With a
    // living one the 3 is stored as given and the hold ends.
    EXPECT_EQ(knight->GetAspectCombat()->GetUserForceAttack(), 0);
    EXPECT_EQ(knight->GetFigureFlags() & 0x2u, 0x2u);
    CGdCommandsScript::DoCmdScriptAttack("knight", "foe", 3);
    EXPECT_EQ(knight->GetAspectCombat()->GetUserForceAttack(), 3);
    EXPECT_EQ(knight->GetFigureFlags() & 0x2u, 0u);

    // An empty target tag turns to the heading, a named one towards the entity, an unknown one not at all.
    CGdFigure* reference = Figure("", 20.0f, 20.0f);
    reference->LookAt(CMatVector2(24.0f, 20.0f));
    CGdCommandsScript::DoCmdScriptFigureLookAt("knight", "", 1.25f);
    EXPECT_FLOAT_EQ(knight->GetAngle().y, 1.25f);
    CGdCommandsScript::DoCmdScriptFigureLookAt("knight", "nobody", 0.5f);
    EXPECT_FLOAT_EQ(knight->GetAngle().y, 1.25f);
    CGdCommandsScript::DoCmdScriptFigureLookAt("knight", "foe", 0.5f);
    EXPECT_FLOAT_EQ(knight->GetAngle().y, reference->GetAngle().y);
    // Makes sure the expected angle differs from 1.25, the knight's heading before the last call;
    // otherwise the preceding check would pass even if he had not turned.
    EXPECT_NE(reference->GetAngle().y, 1.25f);
    CGdCommandsScript::DoCmdScriptFigureLookAt("dead", "", 2.0f);
    EXPECT_NE(dead->GetAngle().y, 2.0f);
}

TEST_F(ScriptCommandTest, SpawnedLootIsRolledAndDroppedWhenItYieldsNothing) {
    CGdLootEntry sure;
    sure.ItemType = CResItemSlot::TYPE_EQUIPMENT;
    // DropChance is left at its default here, and the filled slot expected below shows that this
    // suffices for the entry to yield. The entry for "poor" is default throughout and names no
    // item, so its loot aspect must not remain.
    sure.ItemID = 5;
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kWarriorUnit, 2), "RED", CMatVector2(20.0f, 20.0f), "rich", "",
                                            1, {sure}, 0);
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kWarriorUnit, 2), "RED", CMatVector2(40.0f, 40.0f), "poor", "",
                                            1, {CGdLootEntry{}}, 0);
    const CGdEntity* rich = Admin().GetEntityByTag("rich");
    const CGdEntity* poor = Admin().GetEntityByTag("poor");
    ASSERT_NE(rich, nullptr);
    ASSERT_NE(poor, nullptr);
    EXPECT_EQ(rich->GetTeam(), 7);
    const auto* loot = dynamic_cast<const CGdAspectLoot*>(rich->GetAspect(CGdAspect::TYPE_LOOT));
    ASSERT_NE(loot, nullptr);
    EXPECT_TRUE(loot->HasLootSlot(0));
    EXPECT_EQ(poor->GetAspect(CGdAspect::TYPE_LOOT), nullptr);
}
}  // namespace

namespace {
TEST_F(ScriptCommandTest, SpawnsAndResurrectionPlaceAvatarAndHeroesTurnedAsTold) {
    TestPlayerRecord record;
    record.id = kPlayerId;
    CGdPlayerBase* player = ReadSavedPlayer(record);
    Admin().AddTag("pl_Human", player->GetID());
    // The cast holds because the fixture's reader creates the RPG data as HeroRPGData. Units and
    // hero positions have to be filled in before the first spawn command.
    auto& rpg = *static_cast<HeroRPGData*>(player->GetRPGData());
    rpg.avatarUnit = kAvatarUnit;
    rpg.heroUnit = kHeroUnit;
    rpg.heroes = {{"Mira", 2}, {"Kai", 4}, {"Lia", 5}};

    CGdCommandsScript::DoCmdScriptSpawnAvatar("pl_Human", CMatVector2(30.0f, 30.0f), 1.5f, 0);
    auto* avatar = dynamic_cast<CGdFigure*>(Admin().GetEntity(player->GetAvatar().Figure));
    ASSERT_NE(avatar, nullptr);
    EXPECT_FLOAT_EQ(avatar->GetAngle().y, 1.5f);
    // A second spawn for the same player must neither create another avatar nor turn the first
    // one, so ID and angle are both compared.
    CGdCommandsScript::DoCmdScriptSpawnAvatar("pl_Human", CMatVector2(50.0f, 50.0f), 0.5f, 0);  // has one
    EXPECT_EQ(player->GetAvatar().Figure, avatar->GetID());
    EXPECT_FLOAT_EQ(avatar->GetAngle().y, 1.5f);

    CGdCommandsScript::DoCmdScriptSpawnHero("pl_Human", "Nobody", CMatVector2(20.0f, 20.0f), 0.75f, 0);
    CGdCommandsScript::DoCmdScriptSpawnHero("pl_Human", "Mira", CMatVector2(20.0f, 20.0f), 0.75f, 0);
    const auto* mira = dynamic_cast<const CGdFigure*>(Admin().GetEntity(player->GetHeroFigure(2)));
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(mira->GetTask(), CGdFigure::TASK_HERO);
    EXPECT_FLOAT_EQ(mira->GetAngle().y, 0.75f);

    // Kai rises at the grave; Lia has none but her dialog comes back all the same, and so does the dialog
    // of a name that is no hero of the player, or of a player that does not exist.
    Object("pl_HumanKai_DEAD", kCrate);
    CGdFigure* lia = Figure("Lia", 10.0f, 50.0f);
    CGdFigure* ghost = Figure("Ghost", 12.0f, 50.0f);
    CGdFigure* stray = Figure("Stray", 14.0f, 50.0f);
    CGdCommandsScript::DoCmdScriptResurrect("pl_Human", "Kai");
    const auto* kai = dynamic_cast<const CGdFigure*>(Admin().GetEntity(player->GetHeroFigure(4)));
    ASSERT_NE(kai, nullptr);
    const CMatVector3& at = kai->GetWorldPosition();
    EXPECT_LE(std::hypot(at.x - 40.0f, at.z - 40.0f), 10.5f);
    CGdCommandsScript::DoCmdScriptResurrect("pl_Human", "Lia");
    CGdCommandsScript::DoCmdScriptResurrect("pl_Human", "Ghost");
    CGdCommandsScript::DoCmdScriptResurrect("pl_Nobody", "Stray");
    // Position 5 is Lia's. Without a grave she must not be spawned, although the dialog of the
    // figure tagged "Lia" is still switched on.
    EXPECT_EQ(player->GetHeroFigure(5), 0u);
    for (const CGdFigure* figure : {lia, ghost, stray}) {
        const auto* dialog = dynamic_cast<const CGdAspectDialog*>(figure->GetAspect(CGdAspect::TYPE_DIALOG));
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dialog->GetEnabled(), 0);
    }
}

TEST_F(ScriptCommandTest, VanishRTSFreesTheOwnedBuildingsForTheTeamAndDropsThemFromHate) {
    TestPlayerRecord record;
    record.id = kPlayerId;
    CGdPlayerBase* player = ReadSavedPlayer(record);
    Admin().AddTag("pl_Red", player->GetID());
    CGdBuilding* keep = Building("keep", kPlayerId);
    // The building already names its owner; this call makes the player list it too, so the test
    // can see both ends of the link being cut.
    player->AddBuilding(keep->GetID(), keep->GetType());
    new CGdAspectHate(*keep);
    CGdFigure* hater = Figure("hater");
    HateOf(hater).AddHateHigh(keep->GetRef());
    // Hate is set up in both directions, since the command must remove the building from others'
    // hate and also empty the building's own.
    dynamic_cast<CGdAspectHate*>(keep->GetAspect(CGdAspect::TYPE_HATE))->AddHateHigh(hater->GetRef());

    CGdCommandsScript::DoCmdScriptPlayerVanishRTS("pl_Red", "RED");

    // Despite the command's name the building stays standing; it loses its owner and joins the
    // named team.
    EXPECT_TRUE(keep->IsAlive());
    EXPECT_EQ(keep->GetOwnerID(), 0u);
    EXPECT_EQ(keep->GetTeam(), 7);
    std::set<uint32_t> owned;
    player->GetBuildingsOfType(owned, keep->GetType());
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(HateOf(hater).GetHate(keep->GetRef()), 0.0f);
    EXPECT_FALSE(dynamic_cast<CGdAspectHate*>(keep->GetAspect(CGdAspect::TYPE_HATE))->HasHate());
}

TEST_F(ScriptCommandTest, BuildingChangeTeamFreesOwnedBuildingsAndAnUnknownTeamChangesNothing) {
    TestPlayerRecord record;
    record.id = kPlayerId;
    CGdPlayerBase* player = ReadSavedPlayer(record);
    CGdBuilding* keep = Building("keep", kPlayerId);
    player->AddBuilding(keep->GetID(), keep->GetType());
    const uint8_t team = keep->GetTeam();
    // Asks the player afresh on each call, with a new set every time, so the same check works
    // before and after the command.
    const auto owned = [&] {
        std::set<uint32_t> ids;
        player->GetBuildingsOfType(ids, keep->GetType());
        return ids;
    };

    // The unknown team has to be noticed before the building is taken from its player. Otherwise
    // it would end up without an owner but still in its old team.
    CGdCommandsScript::DoCmdScriptBuildingChangeTeam("keep", "nobody");
    EXPECT_EQ(keep->GetOwnerID(), kPlayerId);
    EXPECT_EQ(owned(), std::set<uint32_t>{keep->GetID()});
    EXPECT_EQ(keep->GetTeam(), team);

    CGdCommandsScript::DoCmdScriptBuildingChangeTeam("keep", "red");
    EXPECT_EQ(keep->GetOwnerID(), 0u);
    EXPECT_TRUE(owned().empty());
    EXPECT_EQ(keep->GetTeam(), 7);
}
}  // namespace

namespace {
// One recorded cast. The defaulted comparison lets the test compare the whole list at once,
// including order and number of casts; the floats are compared exactly, which works because they
// are passed through without arithmetic.
struct SScriptCast {
    uint32_t source;
    uint8_t team;
    float power;
    uint32_t target;
    float x, z;
    bool operator==(const SScriptCast&) const = default;
};
// Global because the callback registered with the factory captures nothing and has no other place
// to write to. It outlives a test, so it is cleared before use.
std::vector<SScriptCast> g_ScriptCasts;

TEST_F(ScriptCommandTest, ScriptCastsNeedAValidTargetAndTeamCastsAKnownTeam) {
    uint32_t spell = 0;
    // Searches for the first id whose cast class matches and which is not aimed at a position, so
    // the test does not depend on a fixed spell number. The loop ends as soon as spell is no
    // longer 0, and a remaining 0 means that none was found.
    for (uint32_t id = 2; id <= 453 && spell == 0; ++id) {
        const char* name = CGdSpellFactory::CastClass(id);
        if (name && std::string(name) == "CGdSpellSimpleDamage" && !CGdSpellFactory::IsAimedAtPosition(id)) spell = id;
    }
    ASSERT_NE(spell, 0u);
    CGdSpellFactory::GetInstance().Register(
        "CGdSpellSimpleDamage",
        [](uint32_t source, uint8_t team, float power, const CGdTarget& at, uint32_t, uint32_t) -> CGdEntity* {
            g_ScriptCasts.push_back({source, team, power, at.Ref.ID, at.X, at.Y});
            return new TestEntity(CGdEntity::CATEGORY_SPELL);
        },
        [](CBaseStreamInput&, int, CGdListenerLoadSaveLoad*, uint32_t) -> CGdEntity* { return nullptr; });
    g_ScriptCasts.clear();
    const uint32_t mage = Figure("mage")->GetID();
    const uint32_t foe = Figure("foe", 30.0f, 20.0f)->GetID();

    // Four casts that must not happen: unknown team, unknown target, unknown caster and again
    // unknown target. The position 5, 5 given with "nobody" must not be used as a substitute for
    // the target that was not found.
    CGdCommandsScript::DoCmdScriptTeamCastSpell(2.0f, spell, "NOWHERE", "foe", CMatVector2());
    CGdCommandsScript::DoCmdScriptTeamCastSpell(2.0f, spell, "RED", "nobody", CMatVector2(5.0f, 5.0f));
    CGdCommandsScript::DoCmdScriptFigureCastSpell("nobody", spell, 1.0f, "foe", CMatVector2());
    CGdCommandsScript::DoCmdScriptFigureCastSpell("mage", spell, 1.0f, "nobody", CMatVector2(5.0f, 5.0f));
    EXPECT_TRUE(g_ScriptCasts.empty());

    CGdCommandsScript::DoCmdScriptTeamCastSpell(2.0f, spell, "RED", "foe", CMatVector2(5.0f, 5.0f));
    CGdCommandsScript::DoCmdScriptTeamCastSpell(2.0f, spell, "RED", "", CMatVector2(12.0f, 14.0f));
    CGdCommandsScript::DoCmdScriptFigureCastSpell("mage", spell, 1.0f, "foe", CMatVector2(5.0f, 5.0f));
    // With a named target the given 5, 5 is dropped and 0, 0 recorded; with an empty target tag
    // the target is 0 and the position 12, 14 counts. Team casts have source 0 and the team's
    // number 7, while the figure's cast carries the mage's ID and team 1.
    EXPECT_EQ(g_ScriptCasts, (std::vector<SScriptCast>{{0, 7, 2.0f, foe, 0.0f, 0.0f},
                                                         {0, 7, 2.0f, 0, 12.0f, 14.0f},
                                                         {mage, 1, 1.0f, foe, 0.0f, 0.0f}}));
    // The factory is shared by the whole program, so the recording callback must be taken out
    // again or later tests would go on casting into this list.
    CGdSpellFactory::GetInstance().Unregister("CGdSpellSimpleDamage");
}
}  // namespace
