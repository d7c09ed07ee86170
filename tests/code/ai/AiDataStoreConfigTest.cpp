/*
 * Exercises the store's clan configurations through its calls alone, without loading a chunk.
 * Clans come into being when something is first set or added for them, and asking about or
 * removing from an unknown clan leaves it unknown. The tests also fix which lists keep duplicates
 * and which keep their order. The last one covers the shared instance, which is made on demand and
 * runs registered clean-ups when destroyed.
 */
#include <gtest/gtest.h>

#include "AiStoreTestKit.h"

using AiDataStoreConfigTest = AiStoreTest;

TEST_F(AiDataStoreConfigTest, ParametersAndTheirMissingCases) {
    CAiDataStore store;
    // -1 is the answer for a missing clan as well as for a missing id, so a caller cannot tell the
    // two apart by it; GetClanParameters can, as it gives null for a missing clan.
    EXPECT_EQ(store.GetClanParameter("clan", CAiDataStore::Level), -1);
    EXPECT_EQ(store.GetClanParameters("clan"), nullptr);
    store.SetClanParameter("clan", CAiDataStore::Level, 3);
    store.SetClanParameter("clan", CAiDataStore::Level, 4);
    EXPECT_EQ(store.GetClanParameter("clan", CAiDataStore::Level), 4);
    // A configured clan without the id answers as a clan without configuration.
    EXPECT_EQ(store.GetClanParameter("clan", CAiDataStore::ResourceMod), -1);
    // Names are compared exactly.
    EXPECT_EQ(store.GetClanParameter("Clan", CAiDataStore::Level), -1);
    EXPECT_EQ(store.GetClanParameter("clan ", CAiDataStore::Level), -1);
    // The record is handed out changeable.
    store.GetClanParameters("clan")->Parameters[CAiDataStore::AiType] = 1;
    EXPECT_EQ(store.GetClanParameter("clan", CAiDataStore::AiType), 1);

    CAiClanConfig copy;
    copy.Enemies = {"x"};
    // Replaces the whole record and merges nothing: the copy has no parameters, so the Level and
    // AiType set above are gone.
    store.SetClanConfig("clan", copy);
    EXPECT_EQ(*store.GetClanParameters("clan"), copy);
}

TEST_F(AiDataStoreConfigTest, ListsKeepOrAvoidDuplicatesAsEachListDoes) {
    CAiDataStore store;
    store.AddEnemy("c", "foe");
    store.AddEnemy("c", "other");
    store.AddEnemy("c", "foe");
    store.RemoveEnemy("c", "foe");  // the first match only
    // Before the removal the list is foe, other, foe. The order that remains shows that the first
    // match went and not the last.
    EXPECT_EQ(store.GetClanParameters("c")->Enemies, (std::vector<std::string>{"other", "foe"}));

    store.AddTechTreeEntry("t", 5, 0);
    store.AddTechTreeEntry("t", 5, 0);
    store.AddTechTreeEntry("t", 5, 1);
    // Both numbers of a pair count for equality: the second {5, 0} is dropped, while {5, 1} is
    // kept as a new entry.
    EXPECT_EQ(*store.GetTechTreeEntries("t"), (CAiDataStore::TechTreeList{{5, 0}, {5, 1}}));
    EXPECT_EQ(store.HasTechTreeEntry("t", 5, 1), 1);
    store.RemoveTechTreeEntry("t", 5, 0);
    EXPECT_EQ(store.HasTechTreeEntry("t", 5, 0), 0);
    EXPECT_EQ(store.HasTechTreeEntry("nobody", 5, 1), 0);
    EXPECT_EQ(store.GetTechTreeEntries("nobody"), nullptr);

    store.AddUnitUpgradeTechTreeEntry("u", 12);
    store.AddUnitUpgradeTechTreeEntry("u", 12);
    store.AddUnitUpgradeTechTreeEntry("u", 3);
    // Duplicates are dropped but the order of adding stays, 12 before 3, unlike the military-only
    // units, which are a sorted set.
    EXPECT_EQ(store.GetClanParameters("u")->UnitUpgradeTechTree, (std::vector<int32_t>{12, 3}));
    store.RemoveUnitUpgradeTechTreeEntry("u", 12);
    EXPECT_EQ(store.HasUnitUpgradeTechTreeEntry("u", 12), 0);
    EXPECT_EQ(store.HasUnitUpgradeTechTreeEntry("u", 3), 1);

    store.AddMilitaryOnlyUnit("m", 83);
    store.AddMilitaryOnlyUnit("m", 69);
    store.AddMilitaryOnlyUnit("m", 83);
    store.RemoveMilitaryOnlyUnit("m", 69);
    EXPECT_EQ(store.GetClanParameters("m")->MilitaryOnlyUnits, (std::set<int32_t>{83}));

    // Removing from a clan without configuration creates none.
    store.RemoveEnemy("none", "foe");
    store.RemoveTechTreeEntry("none", 1, 0);
    store.RemoveUnitUpgradeTechTreeEntry("none", 1);
    store.RemoveMilitaryOnlyUnit("none", 1);
    EXPECT_EQ(store.GetClanParameters("none"), nullptr);
}

TEST_F(AiDataStoreConfigTest, InstanceLivesUntilDestroyedAndRunsTheCleanUps) {
    // Static, because a lambda without captures can use a local variable only if it has static
    // storage.
    static int cleanUps = 0;
    CAiDataStore::AddCleanUp([] { ++cleanUps; });
    cleanUps = 0;
    CAiDataStore& store = CAiDataStore::Instance();
    EXPECT_EQ(&CAiDataStore::Instance(), &store);
    EXPECT_EQ(store.ActiveFlag(), 1);
    // Kinds 1, 4 and 5 are also the ones for which AiResourceBuildingType names buildings.
    EXPECT_TRUE(store.IsTrackedResourceKind(1));
    EXPECT_TRUE(store.IsTrackedResourceKind(4));
    EXPECT_TRUE(store.IsTrackedResourceKind(5));
    EXPECT_FALSE(store.IsTrackedResourceKind(2));
    store.SetClanParameter("c", 0, 1);
    CAiDataStore::DestroyInstance();
    EXPECT_EQ(cleanUps, 1);
    // Must be asked before the next call of Instance(), which makes a new store. From
    // DestroyInstance on, the reference `store` dangles and must not be used.
    EXPECT_FALSE(CAiDataStore::HasInstance());
    EXPECT_EQ(CAiDataStore::Instance().GetClanParameters("c"), nullptr);
}
