/*
 * Tests player commands for rally points, spawning, looting, production, upgrades, trade and the
 * mouse item, and the takeover of a player kit. Commands are addressed by entity id: a CheckCmd
 * function answers whether one is allowed, a DoCmd function carries it out, and the tests then
 * read goods, aspects, entities or the event log. PlayerCommandsTest installs its own RPG data
 * reader before it reads players from save records, so their inventories can be controlled.
 * RallyPointTest needs real path maps and therefore rests on the path world fixture instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectPlayerKit.h"
#include "GdCommands.h"
#include "GdPlayerKit.h"
#include "GdPlayerListener.h"
#include "GdPathWorldTestKit.h"
#include "GdPlayerTestKit.h"
#include "GdProductionTestKit.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"

namespace {
const CResUnitID kWarrior(kWarriorUnit, 2);
constexpr uint32_t kSpawnGood = 5;

// RPG data that takes `room` looted items and keeps them; the mouse can be locked.
class LootRPGData : public TestRPGData {
public:
    using TestRPGData::TestRPGData;
    // With no room left it refuses and records nothing, which lets a test provoke the failed take.
    // Accepted ids stay in order of arrival, so tests can compare the sequence too.
    bool AddItem(const CResItemSlot& item) override {
        if (room == 0) return false;
        --room;
        taken.push_back(item.GetItem());
        return true;
    }
    // A missing entry gives a default slot, which is what the commands see as an empty place.
    CResItemSlot GetInventoryItem(uint32_t kind, uint16_t position) const override {
        auto it = items.find({kind, position});
        return it == items.end() ? CResItemSlot() : it->second;
    }
    bool IsMouseLocked() const override { return mouseLocked; }
    // The mouse item is kept under kind 1, position 0. The lock is not looked at here, so a locked
    // item survives only if the command itself asks IsMouseLocked first.
    void DiscardMouseItem() override { items.erase({1, 0}); }
    uint32_t room = 99;
    std::vector<uint32_t> taken;
    std::map<std::pair<uint32_t, uint16_t>, CResItemSlot> items;
    bool mouseLocked = false;
};

// While this reader is set, players read from a save get LootRPGData, on which the static cast in
// Rpg() relies.
class LootRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<LootRPGData>(in);
    }
};

// Writes the events of all listened players into one log in call order, so a test can check both
// content and sequence. Player 100 taking from chest 7 gives "100 result 7 1", and closing it "100
// closed 7".
class LootEvents : public CGdPlayerListener {
public:
    void OnLootTaken(CGdPlayer* player, uint32_t target, uint32_t result) override {
        log.push_back(std::to_string(player->GetID()) + " result " + std::to_string(target) + " " +
                      std::to_string(result));
    }
    void OnLootClosed(CGdPlayer* player, uint32_t target) override {
        log.push_back(std::to_string(player->GetID()) + " closed " + std::to_string(target));
    }
    std::vector<std::string> log;
};

CResItemSlot Item(uint32_t id) {
    return CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, id, CResGenericItemID(), 1);
}

class PlayerCommandsTest : public ProductionTest {
protected:
    void SetUp() override {
        ProductionTest::SetUp();
        // Must be in place before Human() reads a player, because the RPG data is created during
        // that read.
        IGdRPGDataReader::Set(&reader);
        // The generator is one shared instance and some tests switch its mode, so each test here
        // starts from mode 1.
        CGdRandomGenerator::GetInstance().SetGameMode(1);
    }
    void TearDown() override {
        // The reader is a member of this fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        IGdRPGDataReader::Set(nullptr);
        ProductionTest::TearDown();
    }
    // A save-game human player (with RPG data) of the id and team.
    CGdPlayer* Human(uint32_t id, uint8_t team = 4, TestPlayerRecord record = {}) {
        // The id and team arguments overwrite those of the record; its other fields, such as the
        // avatar state, pass through unchanged.
        record.id = id;
        record.team = team;
        auto* player = dynamic_cast<CGdPlayer*>(ReadSavedPlayer(record));
        player->AddListener(&events, "test");
        return player;
    }
    // Valid for players made by Human(). Those from NewPlayer() have no RPG data, and this would
    // dereference null.
    static LootRPGData& Rpg(const CGdPlayerBase& player) { return *static_cast<LootRPGData*>(player.GetRPGData()); }
    CGdBuilding* Building(uint16_t type, uint32_t owner, bool built = true) {
        return CreateBuilding(CMatVector3(30.0f, 0.0f, 30.0f), 0.0f, type, false, 1, owner, built, 4);
    }
    CGdFigure* Chest(std::vector<CResItemSlot> slots) {
        CGdFigure* chest = NewFigure(kWarriorUnit);
        // The aspect attaches itself to the figure on construction, and LootOf() finds it there
        // later. Slot numbers follow the order of the given items, from 0.
        auto* loot = new CGdAspectLoot(*chest);
        for (size_t i = 0; i < slots.size(); ++i) loot->AddLootSlot(uint16_t(i), slots[i]);
        return chest;
    }
    // Gives null when the entity is gone or has no loot, so tests that go on to use the result
    // need the chest to be still there.
    CGdAspectLoot* LootOf(uint32_t id) {
        CGdEntity* entity = Admin().GetEntity(id);
        return entity ? static_cast<CGdAspectLoot*>(entity->GetAspect(CGdAspect::TYPE_LOOT)) : nullptr;
    }

    LootRPGReader reader;
    LootEvents events;
};
// Barracks in a real world of 32 × 32 tiles.
class RallyPointTest : public PathWorldFigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        Write("barracks.drs", BarracksModel());
        return ProductionTables((dir.Path() / "barracks").string());
    }
    void TearDown() override {
        PathWorldFigureTest::TearDown();
        // The mesh cache is shared between tests. It is dropped after the world is gone, so that
        // the model written for this test is not reused by the next one.
        CResMeshCache::DestroyTheInstance();
    }
    CGdBuilding* Barracks(uint32_t owner, float x) {
        return CreateBuilding(CMatVector3(x, 0.0f, 10.0f), 0.0f, kBarracks, false, 1, owner, true, 3);
    }
    // The building must have a rally point aspect, as nothing is checked here. The position is
    // returned by value, so a copy taken before a command can be compared afterwards.
    static CMatVector3 Rally(const CGdBuilding& building) {
        return static_cast<const CGdAspectRallyPoint*>(building.GetAspect(CGdAspect::TYPE_RALLY_POINT))->GetPosition();
    }
};
}  // namespace

TEST_F(RallyPointTest, TheRallyPointMustLieInTheWorldAndInTheSectorOfTheExit) {
    CGdPlayer* player = NewPlayer(3);
    CGdBuilding* west = Barracks(player->GetID(), 10.0f);
    CGdBuilding* east = Barracks(player->GetID(), 35.0f);
    const uint32_t p = player->GetID();
    // Tile column 16 is a wall: the two halves do not meet.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < kTiles; ++y) wall.push_back({16, y});
    Block(wall);

    const CMatVector2 westPoint(8.0f, 30.0f), eastPoint(38.0f, 30.0f);
    EXPECT_FALSE(CGdCommands::CheckCmdSetRallyPoint(p, west->GetID(), eastPoint, 0)) << "behind the wall";
    // The world is 32 × 1.4 = 44.8 units wide, so 50 lies beyond its edge.
    EXPECT_FALSE(CGdCommands::CheckCmdSetRallyPoint(p, west->GetID(), CMatVector2(8.0f, 50.0f), 0)) << "outside";
    EXPECT_FALSE(CGdCommands::CheckCmdSetRallyPoint(p, NewFigure(kWarriorUnit)->GetID(), westPoint, 0));
    ASSERT_TRUE(CGdCommands::CheckCmdSetRallyPoint(p, west->GetID(), westPoint, 0));

    // With the whole set each building passes on its own.
    const CMatVector3 eastBefore = Rally(*east);
    // Id 0 with a last argument of 1 addresses the player's whole set. The point lies behind the
    // wall for the east barracks, which keeps its position without stopping the west one from
    // taking the new point.
    CGdCommands::DoCmdSetRallyPoint(p, 0, westPoint, 1);
    EXPECT_FLOAT_EQ(Rally(*west).x, 8.0f);
    EXPECT_FLOAT_EQ(Rally(*west).z, 30.0f);
    EXPECT_EQ(Rally(*east).x, eastBefore.x);
    EXPECT_EQ(Rally(*east).z, eastBefore.z);
    CGdCommands::DoCmdSetRallyPoint(p, east->GetID(), eastPoint, 0);
    EXPECT_FLOAT_EQ(Rally(*east).x, 38.0f);
}

TEST_F(PlayerCommandsTest, AvatarSpawnCostsFiveHundredOfGoodFiveAtABuiltSpawnBuilding) {
    CGdPlayer* player = Human(100);
    Rpg(*player).avatarUnit = kAvatarUnit;
    // One short of the price. The Do command run below must refuse as well, leaving no figure and
    // all 499 units in place.
    player->SetGood(kSpawnGood, 499);
    const uint32_t smithy = Building(kSmithy, 100)->GetID();
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnAvatar(smithy));
    CGdCommands::DoCmdSpawnAvatar(smithy);
    EXPECT_EQ(player->GetAvatar().Figure, 0u);
    EXPECT_EQ(player->GetGoodAmount(kSpawnGood), 499u);

    // With the full price in hand, the next three refusals come from the building: unfinished, of
    // the wrong type, or without an owner.
    player->SetGood(kSpawnGood, 500);
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnAvatar(Building(kSmithy, 100, false)->GetID())) << "not built";
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnAvatar(Barracks(100)->GetID())) << "no spawn building";
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnAvatar(Building(kSmithy, 0)->GetID())) << "no owner";
    ASSERT_TRUE(CGdCommands::CheckCmdSpawnAvatar(smithy));
    CGdCommands::DoCmdSpawnAvatar(smithy);
    const auto* avatar = dynamic_cast<CGdFigure*>(Admin().GetEntity(player->GetAvatar().Figure));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->GetTask(), CGdFigure::TASK_AVATAR);
    EXPECT_EQ(player->GetGoodAmount(kSpawnGood), 0u);
    // The spawn used up all 500, so the good is refilled; otherwise the refusal could come from
    // the price instead of the living avatar.
    player->SetGood(kSpawnGood, 500);
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnAvatar(smithy)) << "the avatar is out";
}

TEST_F(PlayerCommandsTest, AvatarDeadForMoreThan1800StepsComesBackOnlyInModesTwoAndThree) {
    TestPlayerRecord record;
    // The second value is the step of death, 1000, from which the steps set in the loop are
    // counted.
    record.avatar = {0, 1000, 0, 0};
    CGdPlayer* player = Human(100, 4, record);
    player->SetGood(kSpawnGood, 500);
    const uint32_t smithy = Building(kSmithy, 100)->GetID();
    struct Case {
        int32_t mode;
        uint32_t dead;
        bool passes;
    };
    // In mode 1 step 2800 (1800 after death) still passes and 2801 does not; modes 2 and 3 pass at
    // both. Only the check runs, so nothing is spent and the 500 units last through all cases.
    for (const Case& c : {Case{1, 1800, true}, Case{1, 1801, false}, Case{2, 1800, true}, Case{2, 1801, true},
                          Case{3, 1800, true}, Case{3, 1801, true}}) {
        CGdRandomGenerator::GetInstance().SetGameMode(c.mode);
        CGdTriggerManager::GetInstance().SetStep(1000 + c.dead);
        EXPECT_EQ(CGdCommands::CheckCmdSpawnAvatar(smithy), c.passes) << "mode " << c.mode << " dead " << c.dead;
    }
}

TEST_F(PlayerCommandsTest, HeroSpawnCostsTwoHundredFiftyAndNeedsTheHeroInTheRPGData) {
    CGdPlayer* player = Human(100);
    player->SetGood(kSpawnGood, 249);
    const uint32_t smithy = Building(kSmithy, 100)->GetID();
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnHero(smithy, 2)) << "no hero in the RPG data";
    Rpg(*player).heroUnit = kHeroUnit;
    // The hero is there now and the good is at 249, so the missing unit alone causes the refusal.
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnHero(smithy, 2));
    CGdCommands::DoCmdSpawnHero(smithy, 2);
    EXPECT_EQ(player->GetHeroFigure(2), 0u);

    player->SetGood(kSpawnGood, 250);
    CGdCommands::DoCmdSpawnHero(smithy, 2);
    ASSERT_NE(player->GetHeroFigure(2), 0u);
    EXPECT_EQ(player->GetGoodAmount(kSpawnGood), 0u);
    // Refilled so that price plays no part: hero 2 is refused because it is out, while hero 3 can
    // still be spawned.
    player->SetGood(kSpawnGood, 250);
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnHero(smithy, 2)) << "already out";
    EXPECT_TRUE(CGdCommands::CheckCmdSpawnHero(smithy, 3));

    CGdPlayer* mapPlayer = NewPlayer(4);
    mapPlayer->SetGood(kSpawnGood, 250);
    EXPECT_FALSE(CGdCommands::CheckCmdSpawnHero(Building(kSmithy, mapPlayer->GetID())->GetID(), 3))
        << "a player without RPG data";
}

TEST_F(PlayerCommandsTest, LootTakesSlotsAndDeletesTheEmptiedEntity) {
    CGdPlayer* player = Human(100);
    // A target other than the chest about to be looted, to show that closing the loot resets it to
    // 0 regardless.
    player->SetCurrentLootTarget(77);
    const uint32_t empty = Chest({})->GetID();
    // The last argument 1 takes everything. An empty chest gives result 3, is closed and then
    // deleted.
    CGdCommands::DoCmdLoot(100, empty, 0, 1);
    EXPECT_EQ(events.log, (std::vector<std::string>{"100 result " + std::to_string(empty) + " 3",
                                                    "100 closed " + std::to_string(empty)}));
    EXPECT_EQ(Admin().GetEntity(empty), nullptr);
    EXPECT_EQ(player->GetCurrentLootTarget(), 0u);

    const uint32_t chest = Chest({Item(11), Item(12)})->GetID();
    const std::string c = std::to_string(chest);
    events.log.clear();
    // Three single takes: slot 0 gives result 1 for a taken item, slot 7 doesn't exist and gives
    // 3, and slot 1 gives 2 because there is no room. Slot 1 still means item 12 after slot 0 is
    // gone, so slots keep their numbers. The refused take also closes and deletes the chest, and
    // item 12 goes to nobody.
    CGdCommands::DoCmdLoot(100, chest, 0, 0);
    CGdCommands::DoCmdLoot(100, chest, 7, 0);
    Rpg(*player).room = 0;
    CGdCommands::DoCmdLoot(100, chest, 1, 0);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"100 result " + c + " 1", "100 result " + c + " 3", "100 result " + c + " 2",
                                        "100 closed " + c}));
    EXPECT_EQ(Rpg(*player).taken, std::vector<uint32_t>{11});
    EXPECT_EQ(Admin().GetEntity(chest), nullptr);
}

TEST_F(PlayerCommandsTest, InGameModeTwoTheWholeTeamGetsACopyOfTheLoot) {
    CGdPlayer* looter = Human(100, 4);
    CGdPlayer* mate = Human(101, 4);
    CGdPlayer* other = Human(102, 5);
    // Replaces the mode 1 of SetUp before any looting; sharing with the team depends on this.
    CGdRandomGenerator::GetInstance().SetGameMode(2);
    const uint32_t chest = Chest({Item(11), Item(12), Item(13)})->GetID();
    CGdCommands::DoCmdLoot(100, chest, 1, 0);
    EXPECT_EQ(Rpg(*looter).taken, std::vector<uint32_t>{12});
    EXPECT_EQ(Rpg(*mate).taken, std::vector<uint32_t>{12});
    EXPECT_TRUE(Rpg(*other).taken.empty());
    ASSERT_NE(LootOf(chest), nullptr);
    EXPECT_EQ(LootOf(chest)->GetLootSlots().size(), 2u);
    // This time the mate loots, taking everything left. The first looter gets copies of 11 and 13
    // in slot order behind the 12 from before, so sharing works in both directions.
    CGdCommands::DoCmdLoot(101, chest, 0, 1);
    EXPECT_EQ(Rpg(*looter).taken, (std::vector<uint32_t>{12, 11, 13}));
    EXPECT_EQ(Admin().GetEntity(chest), nullptr);
}

TEST_F(PlayerCommandsTest, LootCancelOnlyForTheCurrentLooter) {
    CGdPlayer* player = Human(100);
    Human(101);
    const uint32_t chest = Chest({Item(11)})->GetID();
    // The two sides disagree: the player points at the chest, but the chest names 101. The cancel
    // must then leave both untouched and raise no event.
    LootOf(chest)->SetCurrentLooter(101);
    player->SetCurrentLootTarget(chest);
    CGdCommands::DoCmdLootCancel(100, chest);
    EXPECT_EQ(LootOf(chest)->GetCurrentLooter(), 101u);
    EXPECT_EQ(player->GetCurrentLootTarget(), chest);
    EXPECT_TRUE(events.log.empty());

    // Now both sides name each other, so the cancel clears both and reports one closing. The chest
    // itself remains, unlike after its last item is taken.
    LootOf(chest)->SetCurrentLooter(100);
    CGdCommands::DoCmdLootCancel(100, chest);
    EXPECT_EQ(LootOf(chest)->GetCurrentLooter(), 0u);
    EXPECT_EQ(player->GetCurrentLootTarget(), 0u);
    EXPECT_EQ(events.log, std::vector<std::string>{"100 closed " + std::to_string(chest)});
}

TEST_F(PlayerCommandsTest, ProductionCancelAtTheQueueEndChangesNothing) {
    CGdPlayer* player = RichPlayer();
    CGdBuilding* barracks = Barracks(player->GetID());
    ASSERT_TRUE(Production(*barracks).ProduceUnit(kWarrior, 0));
    // Read after the unit was paid for, so the later rise by 100 is exactly the refund.
    const uint32_t gold = Held(*player, kGold);
    // With one unit queued, index 0 is the last valid one and 1 lies just past the end; nothing
    // may be removed or refunded.
    CGdCommands::DoCmdUnitProductionCancel(0, barracks->GetID(), 1);
    EXPECT_EQ(Production(*barracks).GetQueueLength(), 1u);
    EXPECT_EQ(Held(*player, kGold), gold);
    CGdCommands::DoCmdUnitProductionCancel(0, barracks->GetID(), 0);
    EXPECT_EQ(Production(*barracks).GetQueueLength(), 0u);
    EXPECT_EQ(Held(*player, kGold), gold + 100);
}

TEST_F(PlayerCommandsTest, UnitUpgradeCheckPaysTheCheaperPriceOnceThePartnerIsDone) {
    CGdPlayer* player = RichPlayer();
    CGdBuilding* barracks = Barracks(player->GetID());
    const uint32_t id = barracks->GetID();
    EXPECT_FALSE(CGdCommands::CheckCmdUnitUpgrade(id, 99)) << "not in the database";
    // Half the full price of upgrade 31. The same 20 gold is refused until partner 30 is finished,
    // which shows that the lower price applies from then on and that merely adding the partner is
    // not enough.
    player->SetGood(kGold, 20);
    EXPECT_FALSE(CGdCommands::CheckCmdUnitUpgrade(id, 31)) << "full price 40";
    player->AddUnitUpgrade(30);
    EXPECT_FALSE(CGdCommands::CheckCmdUnitUpgrade(id, 31)) << "the partner is known but not done";
    player->FinishUnitUpgrade(30);
    EXPECT_FALSE(CGdCommands::CheckCmdUnitUpgrade(id, 30)) << "done already";
    EXPECT_TRUE(CGdCommands::CheckCmdUnitUpgrade(id, 31));

    // A running building upgrade, then a running unit upgrade, block the building.
    player->SetGood(kGold, 10000);
    ASSERT_TRUE(Upgrades(*barracks).DoCmdBuildingUpgrade(14));
    EXPECT_FALSE(CGdCommands::CheckCmdUnitUpgrade(id, 31));
    CGdCommands::DoCmdBuildingUpgradeCancel(id);
    EXPECT_EQ(Upgrades(*barracks).GetRunningUpgrader(), 0u);
    // Upgrade 30 was finished above and would be refused as done; removing it lets it be started
    // again.
    player->RemoveUnitUpgrade(30);
    CGdCommands::DoCmdUnitUpgrade(id, 30);
    EXPECT_EQ(UnitUpgrades(*barracks).GetRunningUpgrader(), 30u);
    EXPECT_FALSE(CGdCommands::CheckCmdUnitUpgrade(id, 31));
    CGdCommands::DoCmdUnitUpgradeCancel(id);
    EXPECT_EQ(UnitUpgrades(*barracks).GetRunningUpgrader(), 0u);
}

TEST_F(PlayerCommandsTest, SellAndDiscardNeedAnItemAndTheirPlaces) {
    Human(100);
    LootRPGData& rpg = Rpg(*static_cast<CGdPlayerBase*>(Admin().GetEntity(100)));
    CGdFigure* trader = NewFigure(kWarriorUnit);
    new CGdAspectMerchant(*trader);
    const uint32_t merchant = trader->GetID(), stranger = NewFigure(kWarriorUnit)->GetID();
    // Keys are kind and position, so position 6 of the same kind is an empty slot.
    rpg.items[{2, 5}] = Item(11);
    EXPECT_TRUE(CGdCommands::CheckCmdMerchantSell(100, merchant, 2, 5));
    EXPECT_FALSE(CGdCommands::CheckCmdMerchantSell(100, merchant, 2, 6)) << "empty slot";
    EXPECT_FALSE(CGdCommands::CheckCmdMerchantSell(100, stranger, 2, 5)) << "no merchant";
    EXPECT_FALSE(CGdCommands::CheckCmdMerchantSell(NewPlayer(4)->GetID(), merchant, 2, 5)) << "no RPG data";

    EXPECT_FALSE(CGdCommands::CheckCmdDiscardMouseItem(100)) << "empty mouse";
    rpg.items[{1, 0}] = Item(12);
    rpg.mouseLocked = true;
    // The item is there and only the lock stands in the way; the same command succeeds once the
    // lock is lifted.
    CGdCommands::DoCmdDiscardMouseItem(100);
    EXPECT_EQ(rpg.items.count({1, 0}), 1u) << "locked";
    rpg.mouseLocked = false;
    CGdCommands::DoCmdDiscardMouseItem(100);
    EXPECT_EQ(rpg.items.count({1, 0}), 0u);
}

TEST_F(PlayerCommandsTest, KitTakeoverHandsTheKitsLivingBuildingsOverWithTheirListsAndUpgrades) {
    CGdPlayer* previous = Human(100, 3);
    CGdPlayer* taker = Human(101, 6);
    // Builds a barracks for the owner and ties it to the named kit by an aspect that attaches
    // itself to the building.
    auto marked = [&](const char* kit, uint32_t owner) {
        CGdBuilding* building = Building(kBarracks, owner);
        new CGdAspectPlayerKit(*building, kit);
        return building;
    };
    CGdBuilding* kept = marked("kitA", 100);
    CGdBuilding* ownerless = marked("kitA", 0);
    CGdBuilding* ruin = marked("kitA", 100);
    // Zero health makes this one a destroyed building, which the takeover must pass over although
    // kit and owner match.
    ruin->GetAspectHealth()->SetCurrent(0.0f);
    CGdBuilding* stranger = marked("kitB", 100);
    // Makes sure the previous owner's list really holds the building, so that its absence later
    // proves a removal.
    ASSERT_TRUE(previous->HasBuilding(kept->GetID(), kBarracks));
    CGdPlayerKit* kit = CreatePlayerKit("kitA");
    kit->SetActive(0);
    // The id is kept because the takeover deletes the kit, after which the pointer may no longer
    // be used.
    const uint32_t kitId = kit->GetID();

    // The buildings change hands even though the kit is inactive; only the start is withheld.
    // Owner, team, both players' lists and both upgrade aspects have to move together, and the kit
    // aspect goes.
    taker->TakeOverPlayerKit("kitA", 0);
    EXPECT_EQ(taker->GetStarted(), 0u) << "an inactive kit starts nobody";
    for (CGdBuilding* building : {kept, ownerless}) {
        SCOPED_TRACE(building->GetID());
        EXPECT_EQ(building->GetOwnerID(), 101u);
        EXPECT_EQ(building->GetTeam(), 6);
        EXPECT_TRUE(taker->HasBuilding(building->GetID(), kBarracks));
        EXPECT_FALSE(previous->HasBuilding(building->GetID(), kBarracks));
        EXPECT_EQ(Upgrades(*building).GetPlayer(), 101u);
        EXPECT_EQ(UnitUpgrades(*building).GetPlayer(), 101u);
        EXPECT_EQ(building->GetAspect(CGdAspect::TYPE_PLAYER_KIT), nullptr);
    }
    // A destroyed building and another kit's building stay as they were, kit aspect and all.
    for (CGdBuilding* building : {ruin, stranger}) {
        SCOPED_TRACE(building->GetID());
        EXPECT_EQ(building->GetOwnerID(), 100u);
        EXPECT_TRUE(previous->HasBuilding(building->GetID(), kBarracks));
        EXPECT_FALSE(taker->HasBuilding(building->GetID(), kBarracks));
        EXPECT_NE(building->GetAspect(CGdAspect::TYPE_PLAYER_KIT), nullptr);
    }
    // The kit entity is used up by the takeover, inactive or not.
    EXPECT_EQ(Admin().GetEntity(kitId), nullptr);
}
