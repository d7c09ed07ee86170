/*
 * Drives research on a barracks and checks what it does to the player's gold and warrior limit, to
 * training, to health and to saved data. The fixture supplies a wealthy player, a barracks, its
 * upgrade aspect and a log of the upgrade events. Most tests give a command, move the clock to an
 * absolute step with RunTo, and compare states, stock and events on both sides of the expected
 * moment. The persistence tests write buildings or single aspects to memory streams and build new
 * objects from the bytes, in some cases after altering single bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileOutput.h"
#include "GdAspectAttributes.h"
#include "GdAspectFactory.h"
#include "GdEntityTestKit.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdMapTestKit.h"
#include "GdProductionTestKit.h"

namespace {
// Keeps the callbacks as text in the order they arrive, so comparing one vector checks both which
// events came and their sequence. Started and removed carry the upgrade id; finished and cancelled
// do not.
class UpgradeLog : public CGdAspectBuildingUpgradeListener {
public:
    void OnUpgradeStarted(CGdAspectBuildingUpgrade*, uint32_t id) override {
        events.push_back("started " + std::to_string(id));
    }
    void OnUpgradeFinished(CGdAspectBuildingUpgrade*) override { events.push_back("finished"); }
    void OnUpgradeCancelled(CGdAspectBuildingUpgrade*) override { events.push_back("cancelled"); }
    void OnUpgradeRemoved(CGdAspectBuildingUpgrade*, uint32_t id) override {
        events.push_back("removed " + std::to_string(id));
    }
    std::vector<std::string> events;
};

// These two listeners override nothing. The save game test needs them as objects whose
// registration can be saved and connected again.
class RallyLog : public CGdAspectRallyPointListener {};
class QueueLog : public CGdAspectUnitProductionRTSListener {};

// Turns the state of an aspect into text, so that aspects from before and after a load can be
// compared without reading each field.
std::string Dump(const CGdAspect& aspect) {
    CBaseStringTextOutput out;
    aspect.DebugDump(out);
    return out.GetText();
}

// The cast is unchecked, so the building must have a health aspect built on
// CGdAspectAttributesBase.
float MaxHealth(const CGdBuilding& building) {
    return static_cast<const CGdAspectAttributesBase*>(building.GetAspect(CGdAspect::TYPE_HEALTH))->GetMaximum();
}
}  // namespace

// Common ground for the upgrade tests. The upgrades pointer leads to an aspect of the barracks, so
// once a test deletes or rereads the barracks both pointers are stale and must not be used again.
class UpgradeTest : public ProductionTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the player and the barracks are created with
        // its helpers.
        ProductionTest::SetUp();
        player = RichPlayer();
        barracks = Barracks(player->GetID());
        upgrades = &Upgrades(*barracks);
        upgrades->AddListener(&log, "log");
    }
    // Saves the building, deletes it and creates a new one from the bytes, so the original and its
    // copy never exist side by side. The pointer passed in is dead afterwards and the caller
    // continues with the result, which is null if the stream does not yield a CGdBuilding. The
    // mode must be the same for writing and reading, hence the single parameter.
    CGdBuilding* Reread(CGdBuilding* building, int mode, CGdListenerLoadSaveSave* saver = nullptr) {
        CBaseMemoryStreamOutput out;
        building->Save(out, mode, saver);
        delete building;
        const std::string bytes = BytesOf(out);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        return dynamic_cast<CGdBuilding*>(IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false));
    }

    CGdPlayer* player = nullptr;
    CGdBuilding* barracks = nullptr;
    CGdAspectBuildingUpgrade* upgrades = nullptr;
    UpgradeLog log;
};

// Follows one research from command to completion. A step lasts 100 ms, so 2500 ms take 25 steps
// and a start at step 100 ends at step 125.
TEST_F(UpgradeTest, ResearchRunsForItsStepsPausingProductionThenRaisesTheLimit) {
    RunTo(100);
    // Limit and health are noted before the command, so the checks below measure the gain from the
    // research alone.
    const uint16_t limit = player->GetWarriorLimit();
    const float health = MaxHealth(*barracks);
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(12));  // 2500 ms
    EXPECT_EQ(upgrades->GetStartStep(), 100u);
    EXPECT_EQ(upgrades->GetEndStep(), 125u);
    EXPECT_EQ(upgrades->GetUpgradeState(12), 2);
    EXPECT_EQ(upgrades->GetRunningUpgrader(), 12u);
    // The full price is taken at the start, not at the end.
    EXPECT_EQ(Held(*player, kGold), 10000u - 200);
    EXPECT_EQ(Production(*barracks).GetPaused(), 1);
    // The aspect listens to its own building just while a research runs; the matching check after
    // completion expects the listener to be gone.
    EXPECT_TRUE(barracks->HasListener(upgrades));
    EXPECT_FALSE(upgrades->CanUpgrade(13)) << "one research at a time";

    // One step before the end nothing may have been granted yet. Together with the checks at 125
    // this pins the exact step of completion.
    RunTo(124);
    EXPECT_EQ(upgrades->GetUpgradeState(12), 2);
    EXPECT_EQ(player->GetWarriorLimit(), limit);
    RunTo(125);
    EXPECT_EQ(upgrades->GetUpgradeState(12), 1);
    EXPECT_EQ(upgrades->GetRunningUpgrader(), 0u);
    EXPECT_EQ(player->GetWarriorLimit(), limit + 5);
    EXPECT_TRUE(player->IsBuildingUpgradeDone(12));
    EXPECT_EQ(Production(*barracks).GetPaused(), 0);
    EXPECT_FALSE(barracks->HasListener(upgrades));
    EXPECT_EQ(MaxHealth(*barracks), health + 50.0f) << "level 1 × (200 + 50)";
    EXPECT_EQ(log.events, (std::vector<std::string>{"started 12", "finished"}));
}

// 50 ms is less than one step of 100 ms, so the research completes inside the command itself and
// no RunTo is needed. Both events must still be reported, in the usual order.
TEST_F(UpgradeTest, ResearchUnderOneStepFinishesAtOnce) {
    const uint16_t limit = player->GetWarriorLimit();
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(13));  // 50 ms
    EXPECT_EQ(upgrades->GetUpgradeState(13), 1);
    EXPECT_EQ(upgrades->GetRunningUpgrader(), 0u);
    EXPECT_EQ(player->GetWarriorLimit(), limit + 2);
    EXPECT_EQ(Held(*player, kGold), 10000u - 30);
    EXPECT_EQ(log.events, (std::vector<std::string>{"started 13", "finished"}));
    // A repeated command is refused and must not take the price of 30 a second time.
    EXPECT_FALSE(upgrades->DoCmdBuildingUpgrade(13)) << "already there";
    EXPECT_EQ(Held(*player, kGold), 10000u - 30);
}

// The refund is the price times the share of steps left, cut down to a multiple of ten. Here 6 of
// 25 steps are done, so 200 × 0.76 = 152, a tenth of that is 15.2, truncated to 15, which gives
// back 150.
TEST_F(UpgradeTest, CancellingRefundsTheShareStillToDo) {
    RunTo(100);
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(12));
    RunTo(106);  // 24 % done: trunc(200 × 0.76 × 0.1) × 10
    upgrades->CancelRunningUpgrade();
    EXPECT_EQ(Held(*player, kGold), 10000u - 200 + 150);
    EXPECT_FALSE(upgrades->HasUpgrade(12));
    EXPECT_EQ(Production(*barracks).GetPaused(), 0);
    EXPECT_FALSE(barracks->HasListener(upgrades));
    // The research would have ended at step 125, so running past it shows that no leftover event
    // completes the cancelled upgrade.
    RunTo(130);
    EXPECT_FALSE(upgrades->HasUpgrade(12)) << "the research event went with the cancellation";
    EXPECT_EQ(log.events, (std::vector<std::string>{"started 12", "cancelled"}));

    // RefundRest is called directly from here on, since a running game could hardly reach counter
    // wraps or steps outside the span.
    const CResCostList& costs = Db().BuildingUpgradeGet(12).GetCosts();  // 200 gold
    const struct {
        // In the wrap case unsigned subtraction gives a span of 0x10 - 0xFFFFFFF0 = 32 steps with
        // 16 of them done. Half of 200 is 100, a tenth is 10, so 100 comes back. Comparing start
        // and end directly would take this span for an invalid one.
        uint32_t start, end, step, refund;
        const char* what;
    } cases[] = {
        {100, 125, 106, 150, "a quarter done"},
        {100, 200, 100, 200, "nothing done"},
        {100, 200, 199, 0, "99 % done: trunc(200 × 0.01 × 0.1) = 0"},
        {0xFFFFFFF0u, 0x10u, 0u, 100, "half done across the counter's wrap"},
        {100, 100, 100, 0, "an empty span (damaged save game) refunds nothing"},
        {100, 125, 130, 0, "a step past the end refunds nothing"},
        {100, 125, 90, 0, "a step before the start refunds nothing"},
    };
    for (const auto& c : cases) {
        // Starting each case from zero gold makes the stock afterwards equal to the refund.
        player->SetGood(kGold, 0);
        CGdAspectBuildingUpgrade::RefundRest(*player, costs, c.start, c.end, c.step);
        EXPECT_EQ(Held(*player, kGold), c.refund) << c.what;
    }
}

// The research starts at step 0, so at step 99 one of 100 steps is left. 95 × 0.01 × 0.1 is 0.095,
// which truncates to 0, and the stock stays short by the whole price.
TEST_F(UpgradeTest, NinetyNinePercentOfAResearchRefundsNothing) {
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(14));  // 100 steps, 95 stone
    RunTo(99);
    upgrades->CancelRunningUpgrade();
    EXPECT_EQ(Held(*player, kStone), 10000u - 95);
}

// CanUpgrade must refuse unknown ids, missing prerequisites, upgrades already held and prices the
// player cannot pay. AddFinishedUpgrade puts prerequisites in place without a research, so no step
// has to pass.
TEST_F(UpgradeTest, ChecksOfTheUpgradeIds) {
    EXPECT_FALSE(upgrades->CanUpgrade(99)) << "not an upgrade of the building";
    EXPECT_FALSE(upgrades->CanUpgrade(56)) << "needs 55 finished";
    EXPECT_FALSE(upgrades->CanUpgrade(57)) << "needs 54 finished";
    upgrades->AddFinishedUpgrade(55, *barracks);
    upgrades->AddFinishedUpgrade(54, *barracks);
    EXPECT_TRUE(upgrades->CanUpgrade(56));
    EXPECT_TRUE(upgrades->CanUpgrade(57));
    EXPECT_FALSE(upgrades->CanUpgrade(55)) << "already there";
    EXPECT_TRUE(upgrades->CanUpgrade(64)) << "needs no smithy although its record asks for one";

    // 199 and 200 lie on either side of the price, which shows that having exactly the price is
    // enough.
    player->SetGood(kGold, 199);
    EXPECT_FALSE(upgrades->CanUpgrade(12));
    player->SetGood(kGold, 200);
    EXPECT_TRUE(upgrades->CanUpgrade(12));

    // Upgrade 65 with 61 and 62 finished passes twice in a process, then never again.
    upgrades->AddFinishedUpgrade(61, *barracks);
    upgrades->AddFinishedUpgrade(62, *barracks);
    // The three calls are identical and nothing happens between them, so asking is what uses up
    // the allowance. An extra CanUpgrade(65) before these lines would change the results.
    EXPECT_TRUE(upgrades->CanUpgrade(65));
    EXPECT_TRUE(upgrades->CanUpgrade(65));
    EXPECT_FALSE(upgrades->CanUpgrade(65));
    EXPECT_EQ(CGdAspectBuildingUpgrade::SpecialUpgradeCounter(), 1);
}

// Unit upgrades share the building with building upgrades: while one runs, training is paused and
// CanUpgrade refuses. Upgrades 30 and 31 are partners that replace each other, and the unit type
// which the player's warriors turn into follows the one finished last.
TEST_F(UpgradeTest, UnitUpgradesBlockBuildingUpgradesAndPayLessWithTheirPartner) {
    CGdAspectUnitUpgrade& units = UnitUpgrades(*barracks);
    ASSERT_TRUE(units.DoCmdBuildingUpgrade(30));  // 10 steps, 40 gold
    EXPECT_EQ(Held(*player, kGold), 10000u - 40);
    // A unit upgrade counts as known from its start, but as done only when its steps have passed.
    EXPECT_TRUE(player->IsUnitUpgradeKnown(30));
    EXPECT_EQ(player->GetUnitUpgradeDone(30), 0u);
    EXPECT_EQ(Production(*barracks).GetPaused(), 1);
    EXPECT_FALSE(upgrades->CanUpgrade(13)) << "a unit upgrade runs";
    RunTo(10);
    EXPECT_EQ(player->GetUnitUpgradeDone(30), 1u);
    EXPECT_EQ(player->GetUpgradedUnitType(kWarriorUnit), kNeedsSmithyUnit);
    EXPECT_EQ(units.GetRunningUpgrader(), 0u);
    EXPECT_EQ(Production(*barracks).GetPaused(), 0);
    EXPECT_TRUE(upgrades->CanUpgrade(13));

    // The partner of a known upgrade costs its second price and, taking no time, is done at once.
    ASSERT_TRUE(units.DoCmdBuildingUpgrade(31));
    EXPECT_EQ(Held(*player, kGold), 10000u - 40 - 20);
    // Finishing 31 displaces 30, so the player no longer knows the first of the pair.
    EXPECT_FALSE(player->IsUnitUpgradeKnown(30));
    EXPECT_EQ(player->GetUpgradedUnitType(kWarriorUnit), kNeedsUpgradeUnit);

    // Cancelling half-way forgets the upgrade and refunds half of its price.
    ASSERT_TRUE(units.DoCmdBuildingUpgrade(30));
    EXPECT_EQ(Held(*player, kGold), 10000u - 40 - 20 - 20);
    // The second run of 30 began at step 10 and takes 10 steps, so step 15 is half-way and 10 of
    // the 20 gold come back.
    RunTo(15);
    units.CancelUpgrade();
    EXPECT_FALSE(player->IsUnitUpgradeKnown(30));
    EXPECT_EQ(Held(*player, kGold), 10000u - 40 - 20 - 20 + 10);
    EXPECT_EQ(Production(*barracks).GetPaused(), 0);
    // Step 30 lies beyond the end at step 20. The unit type must still be the one set by 31,
    // because the cancelled upgrade may not take effect later.
    RunTo(30);
    EXPECT_EQ(player->GetUpgradedUnitType(kWarriorUnit), kNeedsUpgradeUnit);
}

// In the editor state the command adds the upgrade at once, takes no gold and leaves the warrior
// limit alone.
TEST_F(UpgradeTest, TheEditorAddsFinishedUpgradesForFree) {
    Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    const uint16_t limit = player->GetWarriorLimit();
    EXPECT_TRUE(upgrades->DoCmdBuildingUpgrade(12));
    // A repeated command succeeds here, unlike in the running game, but adds no second entry and
    // reports no further events.
    EXPECT_TRUE(upgrades->DoCmdBuildingUpgrade(12));
    EXPECT_EQ(upgrades->GetUpgrades(), (std::map<uint32_t, int32_t>{{12, 1}}));
    EXPECT_EQ(Held(*player, kGold), 10000u);
    EXPECT_EQ(player->GetWarriorLimit(), limit);
    EXPECT_EQ(log.events, (std::vector<std::string>{"started 12", "finished"}));
    upgrades->RemoveUpgrade(12);
    // Removing an upgrade that is already gone is silently ignored. The log therefore holds three
    // events: started, finished and one removed.
    upgrades->RemoveUpgrade(12);
    EXPECT_FALSE(upgrades->HasUpgrade(12));
    EXPECT_EQ(log.events.back(), "removed 12");
    EXPECT_EQ(log.events.size(), 3u);
    // The state is put back by hand. The checks above are all EXPECT, which continue after a
    // failure, so a failed check does not skip this line.
    Admin().SetState(CGdIdAdministration::STATE_READY);
}

// The limit of 65 consists of 50 without the barracks, 10 for the barracks and 5 for upgrade 12.
// The last two belong to the building and move with it.
TEST_F(UpgradeTest, AnOwnerChangeMovesTheLimitBonusButNotTheUpgradeList) {
    upgrades->AddFinishedUpgrade(12, *barracks);
    EXPECT_TRUE(player->IsBuildingUpgradeDone(12));
    EXPECT_EQ(player->GetWarriorLimit(), 50 + 10 + 5);
    CGdPlayer* other = RichPlayer();
    RunTo(100);
    // Upgrade 14 takes 100 steps, so it runs from step 100 to 200 and the change of owner falls in
    // between.
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(13 + 1));  // a research still running at the change

    barracks->SetOwner(other->GetID());
    EXPECT_EQ(player->GetWarriorLimit(), 50);
    EXPECT_EQ(other->GetWarriorLimit(), 50 + 10 + 5);
    EXPECT_FALSE(player->IsBuildingUpgradeDone(12));
    // As the game does it: the new owner's list keeps the upgrade only while another of its buildings holds it.
    EXPECT_FALSE(other->IsBuildingUpgradeDone(12));
    // Both upgrade aspects have to follow the new owner, as the running research is credited to
    // the player they name when it ends.
    EXPECT_EQ(upgrades->GetPlayer(), other->GetID());
    EXPECT_EQ(UnitUpgrades(*barracks).GetPlayer(), other->GetID());

    RunTo(200);
    EXPECT_EQ(upgrades->GetUpgradeState(14), 1);
    EXPECT_TRUE(other->IsBuildingUpgradeDone(14)) << "the finished research goes to the new owner";
    EXPECT_FALSE(player->IsBuildingUpgradeDone(14));
}

// The second barracks never gets upgrade 12 itself. It may train the dependent unit because the
// player has the upgrade, and that permission ends with the first barracks.
TEST_F(UpgradeTest, LosingTheLastBuildingWithAnUpgradeCancelsOrdersNeedingIt) {
    upgrades->AddFinishedUpgrade(12, *barracks);
    CGdBuilding* second =
        CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracks, false, 1, player->GetID(), true, 3);
    CGdAspectUnitProductionRTS& production = Production(*second);
    const CResUnitID needsUpgrade(kNeedsUpgradeUnit, 2);
    ASSERT_TRUE(production.ProduceUnit(CResUnitID(kWarriorUnit, 2), 0));
    ASSERT_TRUE(production.ProduceUnit(needsUpgrade, 0));
    // Noted after both orders are paid, so the 10 gold gained below are the refund for the one
    // cancelled order.
    const uint32_t gold = Held(*player, kGold);
    // From here on the fixture's barracks and upgrades pointers are stale; the test continues with
    // the second building.
    delete barracks;
    EXPECT_FALSE(player->IsBuildingUpgradeDone(12));
    EXPECT_EQ(production.GetQueue(), (std::vector<CResUnitID>{CResUnitID(kWarriorUnit, 2)}));
    EXPECT_EQ(Held(*player, kGold), gold + 10);
    EXPECT_FALSE(production.CanProduceUnit(needsUpgrade));
}

// No step passes between the command and the destruction, so the full 200 comes back: 200 × 1 ×
// 0.1 = 20, times ten.
TEST_F(UpgradeTest, DestroyingTheBuildingCancelsItsResearch) {
    RunTo(100);
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(12));
    barracks->NotifyDestruction();
    EXPECT_EQ(upgrades->GetRunningUpgrader(), 0u);
    EXPECT_EQ(Held(*player, kGold), 10000u);
    EXPECT_EQ(log.events.back(), "cancelled");
}

// Mode 1 writes the building as part of a map. The upgrades are added as 13, 12 and must come back
// in ascending order, with the player's list filled again.
TEST_F(UpgradeTest, AMapBuildingReopensWithItsFinishedUpgrades) {
    upgrades->AddFinishedUpgrade(13, *barracks);
    upgrades->AddFinishedUpgrade(12, *barracks);
    upgrades->RemoveListener(&log);
    CGdBuilding* reopened = Reread(barracks, 1);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetUpgradeIds(), (std::vector<uint32_t>{12, 13}));
    EXPECT_EQ(Upgrades(*reopened).GetUpgrades(), (std::map<uint32_t, int32_t>{{12, 1}, {13, 1}}));
    EXPECT_TRUE(player->IsBuildingUpgradeDone(12));
    EXPECT_TRUE(player->IsBuildingUpgradeDone(13));
    // 1 × (200 + 50): the 50 comes from upgrade 12, while 13 adds no health. The load must apply
    // the bonus once, not twice.
    EXPECT_EQ(MaxHealth(*reopened), 250.0f);
    EXPECT_TRUE(reopened->HasAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    EXPECT_TRUE(reopened->HasAspect(CGdAspect::TYPE_RALLY_POINT));
    EXPECT_TRUE(reopened->HasAspect(CGdAspect::TYPE_UNIT_UPGRADE));
}

// Saves a barracks in mode 2 with a paused order, a waiting order, a running research, a rally
// point and outside listeners, then expects the loaded one to match and to carry on at the same
// steps.
TEST_F(UpgradeTest, ASaveGameKeepsQueueResearchRallyAndTheirListeners) {
    upgrades->RemoveListener(&log);
    RunTo(100);
    CGdAspectUnitProductionRTS& production = Production(*barracks);
    ASSERT_TRUE(production.ProduceUnit(CResUnitID(kWarriorUnit, 2), 0));
    ASSERT_TRUE(production.ProduceUnit(CResUnitID(kWorkerUnit, 2), 3));
    RunTo(104);
    // The research starts after 4 steps of training, runs from step 104 to 129 and holds the
    // training at 21 remaining steps.
    ASSERT_TRUE(upgrades->DoCmdBuildingUpgrade(12));
    Rally(*barracks).SetPosition(4.0f, 5.0f);
    UpgradeLog upgradeSink;
    RallyLog rallySink;
    QueueLog queueSink;
    upgrades->AddListener(&upgradeSink, "sink");
    Rally(*barracks).AddListener(&rallySink, "sink");
    production.AddListener(&queueSink, "sink");

    // Dumps and checksum are taken before saving and serve as the reference for the loaded
    // building.
    std::vector<std::string> dumps;
    for (const CGdAspect* aspect : barracks->GetAspects()) dumps.push_back(Dump(*aspect));
    CBaseChecksum32 crc;
    barracks->Crc(crc);

    // The building's own data goes to the first stream. The second receives what the saver has
    // collected about listeners, written when AllEntitiesSaved is called.
    CBaseMemoryStreamOutput record;
    CBaseMemoryStreamOutput file;
    {
        CGdListenerLoadSaveSave saver;
        barracks->Save(record, 2, &saver);
        // All three sinks share one name, so the listener type has to tell them apart. The casts
        // pass the same base pointer that AddListener was given.
        saver.SaveSinkInfo(static_cast<CGdAspectBuildingUpgradeListener*>(&upgradeSink), "sink");
        saver.SaveSinkInfo(static_cast<CGdAspectRallyPointListener*>(&rallySink), "sink");
        saver.SaveSinkInfo(static_cast<CGdAspectUnitProductionRTSListener*>(&queueSink), "sink");
        // Writer and saver end with this block, before the file's bytes are read.
        CCnkFileOutput writer(&file, 0, 0, false);
        saver.AllEntitiesSaved(writer);
    }
    upgrades->RemoveListener(&upgradeSink);
    delete barracks;

    const std::string bytes = BytesOf(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "t");
    CGdListenerLoadSaveLoad loader(reader);
    const std::string saved = BytesOf(record);
    CBaseMemoryStreamInput in(saved.data(), uint32_t(saved.size()), false);
    auto* loaded = dynamic_cast<CGdBuilding*>(IGdEntityFactory::Get().CreateFromStream(in, 2, &loader, false));
    ASSERT_NE(loaded, nullptr);
    // The load must consume the record completely. If the stream cannot tell how much is left,
    // value_or(1) makes the check fail.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    // The old listeners are not reused. New objects are announced under the saved name and must
    // receive the registrations of the old ones.
    UpgradeLog newUpgradeSink;
    RallyLog newRallySink;
    QueueLog newQueueSink;
    loader.LoadSinkInfo(static_cast<CGdAspectBuildingUpgradeListener*>(&newUpgradeSink), "sink");
    loader.LoadSinkInfo(static_cast<CGdAspectRallyPointListener*>(&newRallySink), "sink");
    loader.LoadSinkInfo(static_cast<CGdAspectUnitProductionRTSListener*>(&newQueueSink), "sink");
    // Comes last, once the building is loaded and the new sinks are announced, so that both ends
    // of each saved connection are there.
    loader.AllEntitiesLoaded();

    std::vector<std::string> reloaded;
    for (const CGdAspect* aspect : loaded->GetAspects()) reloaded.push_back(Dump(*aspect));
    EXPECT_EQ(reloaded, dumps);
    CBaseChecksum32 loadedCrc;
    loaded->Crc(loadedCrc);
    EXPECT_EQ(loadedCrc.GetRegister(), crc.GetRegister());
    CGdAspectBuildingUpgrade& research = Upgrades(*loaded);
    EXPECT_TRUE(loaded->HasListener(&research)) << "the research listens to its building again";
    EXPECT_TRUE(Rally(*loaded).GetListeners().Has(&newRallySink));

    // The research ends at step 129 and the paused training goes on where it stood (21 steps to go).
    RunTo(149);
    EXPECT_EQ(research.GetUpgradeState(12), 1);
    // The start was reported before the save to the old sink, so the new one hears just the end.
    EXPECT_EQ(newUpgradeSink.events, (std::vector<std::string>{"finished"}));
    EXPECT_EQ(Production(*loaded).GetRemaining(), 1u);
    // 129 + 21 = 150: the warrior appears on this step and the worker order is left in the queue.
    RunTo(150);
    EXPECT_EQ(CountOf(Figures(), kWarriorUnit), 1u);
    EXPECT_EQ(Production(*loaded).GetQueueLength(), 1u);
}

// Each aspect writes the data of its base class first and then a version byte of its own. The test
// changes that byte to 2 and compares the error text exactly, including the line end where there
// is one.
TEST_F(UpgradeTest, SaveGameVersionsOtherThanOneAreRefused) {
    struct Case {
        const CGdAspect* aspect;
        std::string error;
    };
    const Case cases[] = {
        {&Production(*barracks),
         "CGdAspectUnitProductionRTS::CGdAspectUnitProductionRTS: save, unhandled version! (Version: 2 / Current: 1)"},
        {&Rally(*barracks), "CGdAspectRallyPoint: save-file wrong version!"},
        {upgrades, "CGdAspectBuildingUpgrade::CGdAspectBuildingUpgrade: save, unhandled version! (Version: 2 / "
                   "Current: 1\n"},
        {&UnitUpgrades(*barracks),
         "CGdAspectUnitUpgrade::CGdAspectUnitUpgrade: save, unhandled version! (Version: 2 / Current: 1\n"},
    };
    for (const Case& c : cases) {
        CBaseMemoryStreamOutput base;
        // The qualified call bypasses the override and writes just the base part, whose length is
        // the offset of the version byte in the full record.
        c.aspect->CGdAspect::Save(base, 2, nullptr);
        CBaseMemoryStreamOutput whole;
        c.aspect->Save(whole, 2, nullptr);
        std::string bytes = BytesOf(whole);
        bytes[BytesOf(base).size()] = 2;
        TestEntity owner(CGdEntity::CATEGORY_BUILDING);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        EXPECT_EQ(ErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr); }), c.error);
    }
}

// Saves a map, reopens it twice and saves it each time. Buildings must keep their aspects and
// upgrades, and the second and third files must agree chunk by chunk.
TEST_F(ProductionTest, MapWithTrainingBuildingsReopensToTheSameBytes) {
    std::string first;
    {
        // The block ends this CGdMain before reopen creates the next one.
        CGdMain main(64, 64);
        CGdPlayer* player = RichPlayer();
        CGdBuilding* barracks = Barracks(player->GetID());
        Upgrades(*barracks).AddFinishedUpgrade(13, *barracks);
        Upgrades(*barracks).AddFinishedUpgrade(12, *barracks);
        CreateBuilding(CMatVector3(30.0f, 0.0f, 30.0f), 0.0f, kSmithy, false, 1, player->GetID(), true, 3);
        CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracks, false, 1, 0, true, 3);
        first = SaveMap(main);
    }
    // Opens a map from its bytes, describes each building by type, aspects and upgrades, checks
    // the description and returns the map saved again. The check therefore runs on both passes.
    auto reopen = [&](const std::string& bytes) {
        auto file = OpenMap(bytes, "maps\\training.map");
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        CGdIdAdministration::EntityMap buildings;
        Admin().GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
        std::vector<std::string> seen;
        for (const auto& [id, entity] : buildings) {
            const auto* b = static_cast<const CGdBuilding*>(entity);
            std::string line = std::to_string(b->GetType()) + " aspects";
            for (const CGdAspect* aspect : b->GetAspects()) line += " " + std::to_string(aspect->GetType());
            for (uint32_t upgrade : b->GetUpgradeIds()) line += " upgrade " + std::to_string(upgrade);
            seen.push_back(line);
        }
        // The barracks without an owner has the same aspects in the same order but no upgrades,
        // and the smithy has none of the training aspects.
        EXPECT_EQ(seen, (std::vector<std::string>{"120 aspects 19 18 27 8 10 15 7 4 upgrade 12 upgrade 13",
                                                   "140 aspects 8 10 15 7", "120 aspects 19 18 27 8 10 15 7 4"}));
        return SaveMap(main);
    };
    const std::string second = reopen(first);
    const std::string third = reopen(second);
    // The count makes sure that chunk 1006 was among those compared, so a file without buildings
    // cannot pass.
    EXPECT_TRUE(ExpectSameChunks(FmtCnkReadFile(second), FmtCnkReadFile(third)).count(1006));
    // The first save already lists the aspects in the order the load makes them.
    auto buildings = [](const std::string& bytes) {
        for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(bytes).chunks)
            if (chunk.id == 1006) return chunk.payload;
        return std::string();
    };
    EXPECT_EQ(buildings(first), buildings(second));
}

// Builds a damaged record by hand: a countdown is running although nothing is in the queue. The
// load must reset both counters instead of training without an order.
TEST_F(UpgradeTest, ASavedCountdownWithoutOrdersIsDropped) {
    const CGdAspectUnitProductionRTS& production = Production(*barracks);
    CBaseMemoryStreamOutput base;
    production.CGdAspect::Save(base, 2, nullptr);
    CBaseMemoryStreamOutput whole;
    production.Save(whole, 2, nullptr);
    std::string bytes = BytesOf(whole);
    // After the base part come the version at offset 0, the remaining steps at 1 to 4 and the
    // total from 5 on.
    bytes[BytesOf(base).size() + 1] = 5;  // Remaining 5 over an empty queue
    bytes[BytesOf(base).size() + 5] = 9;  // Total 9
    TestEntity owner(CGdEntity::CATEGORY_BUILDING);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdAspect> loaded(IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr));
    const auto& copy = static_cast<const CGdAspectUnitProductionRTS&>(*loaded);
    EXPECT_EQ(copy.GetRemaining(), 0u);
    EXPECT_EQ(copy.GetTotal(), 0u);
    EXPECT_EQ(copy.GetQueueLength(), 0u);
}
