/*
 * Tests the per-faction lists of unit upgrades and building plans: how entries are filed, stored,
 * fed to the checksum and dumped. Adding looks up the faction through the database that the
 * fixture provides, while the record tests load bytes straight into the lists. Several tests also
 * require that no message box was requested, so a refused entry has to be turned down quietly.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "RPGDatabaseTestKit.h"
#include "RPGRecordTestKit.h"
#include "RPGUnitUpgrade.h"

namespace {
// Gives these tests a suite name of their own on top of the shared database set-up.
class RPGUnitUpgradeTest : public RPGDatabaseTest {};
using Plans = CRPGBuildingPlan::List;
}  // namespace

TEST_F(RPGUnitUpgradeTest, UpgradesAreFiledByTheUpgradedUnitsFaction) {
    CRPGUnitUpgrade upgrades;
    struct Case {
        uint32_t upgrade;
        bool added;
    };
    // The second 12 is refused because it is already listed, and 14 and 99 are refused without
    // reaching a list. The accepted ids end up one per faction, whatever order they were added in.
    const Case cases[] = {{12, true}, {11, true}, {12, false}, {18, true}, {13, true}, {14, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upgrade);
        EXPECT_EQ(upgrades.AddUpgrade(c.upgrade), c.added);
    }
    EXPECT_EQ(upgrades.GetList(RPG_REALM), std::vector<uint32_t>{11});
    EXPECT_EQ(upgrades.GetList(RPG_CLAN), std::vector<uint32_t>{12});
    EXPECT_EQ(upgrades.GetList(RPG_PACT), std::vector<uint32_t>{13});
    EXPECT_EQ(upgrades.GetList(RPG_ZIRAZOD), std::vector<uint32_t>{18});
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(RPGUnitUpgradeTest, PlansAreFiledByTheBuildingsFactionAndStoredAsGiven) {
    CRPGBuildingPlan plans;
    // A plan is a pair of building and upgrade, with 0 for the half that is not given. With only
    // an upgrade, the faction comes from the building it belongs to, yet the pair is kept as {0,
    // 62} and the building is not filled in.
    EXPECT_TRUE(plans.AddPlan(0, 62));  // the upgrade of the Clan building
    EXPECT_TRUE(plans.AddPlan(59, 0));
    EXPECT_TRUE(plans.AddPlan(51, 0));
    EXPECT_FALSE(plans.AddPlan(51, 0));
    EXPECT_TRUE(plans.AddPlan(0, 61));
    EXPECT_EQ(plans.GetList(RPG_CLAN), (Plans{{0, 62}}));
    EXPECT_EQ(plans.GetList(RPG_DEMON), (Plans{{59, 0}}));
    // Within a faction the plans keep the order in which they were added, and the refused repeat
    // of {51, 0} leaves no second entry.
    EXPECT_EQ(plans.GetList(RPG_REALM), (Plans{{51, 0}, {0, 61}}));
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(RPGUnitUpgradeTest, RecordsRoundTripAndOlderPlansHaveThreeLists) {
    FmtBlobWriter upgradeBytes;
    // Version 1 holds four lists in the order Realm, Clan, Pact, Zirazod, each with a 16-bit count
    // in front. Here they contain 11 and 21, nothing, 13, and nothing.
    upgradeBytes.U8(1).U16(2).U32(11).U32(21).U16(0).U16(1).U32(13).U16(0);
    CRPGUnitUpgrade upgrades;
    EXPECT_EQ(RpgLoadBytes(upgrades, upgradeBytes.Data()), 0u);
    EXPECT_EQ(RpgSavedBytes(upgrades), upgradeBytes.Data());

    FmtBlobWriter planBytes;
    // Version 2 of the plans has five lists, with Demon last, and each entry is two 32-bit
    // numbers. Realm, Zirazod and Demon have one plan each.
    planBytes.U8(2).U16(1).U32(51).U32(0).U16(0).U16(0).U16(1).U32(0).U32(68).U16(1).U32(59).U32(0);
    CRPGBuildingPlan plans;
    EXPECT_EQ(RpgLoadBytes(plans, planBytes.Data()), 0u);
    EXPECT_EQ(RpgSavedBytes(plans), planBytes.Data());

    FmtBlobWriter olderBytes;
    // Version 1 ends after Realm, Clan and Pact. Load must stop there, which the zero unread bytes
    // confirm, and leave the two later lists empty.
    olderBytes.U8(1).U16(1).U32(51).U32(0).U16(0).U16(1).U32(0).U32(63);
    CRPGBuildingPlan older;
    EXPECT_EQ(RpgLoadBytes(older, olderBytes.Data()), 0u);
    EXPECT_EQ(older.GetList(RPG_REALM), (Plans{{51, 0}}));
    EXPECT_EQ(older.GetList(RPG_PACT), (Plans{{0, 63}}));
    EXPECT_TRUE(older.GetList(RPG_ZIRAZOD).empty());
    EXPECT_TRUE(older.GetList(RPG_DEMON).empty());
}

// An unknown version stops the load with the record's text instead of leaving the stream out of step.
TEST_F(RPGUnitUpgradeTest, UnknownVersionsThrow) {
    struct Case {
        // Hides the record type behind one signature, so both classes can share the table.
        std::function<void(const std::string&)> load;
        uint8_t version;
        const char* message;
    };
    const Case cases[] = {
        {[](const std::string& b) { CRPGUnitUpgrade r; RpgLoadBytes(r, b); }, 2, "CRPGUnitUpgrade::Load: wrong version!"},
        {[](const std::string& b) { CRPGUnitUpgrade r; RpgLoadBytes(r, b); }, 0, "CRPGUnitUpgrade::Load: wrong version!"},
        {[](const std::string& b) { CRPGBuildingPlan r; RpgLoadBytes(r, b); }, 3, "CRPGBuildingPlan::Load: wrong version!"},
        {[](const std::string& b) { CRPGBuildingPlan r; RpgLoadBytes(r, b); }, 0, "CRPGBuildingPlan::Load: wrong version!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::to_string(c.version));
        // Twenty zero bytes are enough to read as empty lists for either class, so a failure can
        // come only from the version byte.
        const std::string bytes = std::string(1, char(c.version)) + std::string(20, '\0');
        try {
            c.load(bytes);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(RPGUnitUpgradeTest, DumpsListEveryEntryWithItsIndex) {
    CRPGUnitUpgrade upgrades;
    upgrades.AddUpgrade(12);
    upgrades.AddUpgrade(18);
    FmtBlobWriter feed;
    // Each list feeds its size and then its entries: Realm 0, Clan 1 with 12, Pact 0, Zirazod 1
    // with 18. The slot index printed in the dump is not part of the feed.
    feed.U32(0).U32(1).U32(12).U32(0).U32(1).U32(18);
    EXPECT_EQ(RpgCrcOf(upgrades), RpgCrcOfBytes(feed.Data()));
    CBaseStringTextOutput dump;
    upgrades.Dump(dump);
    EXPECT_EQ(dump.GetText(), "# CRPGUnitUpgrade #\nCrc: " + std::to_string(RpgCrcOfBytes(feed.Data())) +
                                  "\nUpgradeSizeRealm: 0\nUpgradeSizeClan: 1\nUpgrade (Slot, Upgrade): 0, 12\n"
                                  "UpgradeSizePact: 0\nUpgradeSizeZirazod: 1\nUpgrade (Slot, Upgrade): 0, 18\n"
                                  "# \\CRPGUnitUpgrade #\n");

    CRPGBuildingPlan plans;
    plans.AddPlan(0, 69);
    FmtBlobWriter planFeed;
    // Four empty lists feed a zero each, then Demon feeds size 1 and the pair 0, 69.
    planFeed.U32(0).U32(0).U32(0).U32(0).U32(1).U32(0).U32(69);
    EXPECT_EQ(RpgCrcOf(plans), RpgCrcOfBytes(planFeed.Data()));
    CBaseStringTextOutput planDump;
    plans.Dump(planDump);
    EXPECT_EQ(planDump.GetText(), "# CRPGBuildingPlan #\nCrc: " + std::to_string(RpgCrcOfBytes(planFeed.Data())) +
                                      "\nPlanSizeRealm: 0\nPlanSizeClan: 0\nPlanSizePact: 0\nPlanSizeZirazod: 0\n"
                                      "PlanSizeDemon: 1\nPlan (Slot, Building, Upgrade): 0, 0, 69\n"
                                      "# \\CRPGBuildingPlan #\n");
}
