/*
 * Checks how player kits are created, listed, looked up by name and given goods through the shared
 * access object. Kits are created through it, and the outcome is read both from its getters and
 * from the kit's own goods list, whose order counts. The fixture tears down three singletons after
 * a test, so ids, names and goods from one test can't reach the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdPlayerKitAccess.h"
#include "GdIdAdministration.h"
#include "GdPlayerKit.h"
#include "GdTriggerManager.h"

namespace {

using Goods = std::vector<CGdPlayerKit::SGood>;
using Names = std::vector<std::string>;

// The kits live in the id administration; each test starts with an empty one.
class EdPlayerKitAccessTest : public ::testing::Test {
protected:
    // The access member is a reference to the singleton destroyed last here, so nothing may use it
    // after this body.
    ~EdPlayerKitAccessTest() override {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CEdPlayerKitAccess::DestroyTheInstance();
    }
    CEdPlayerKitAccess& access = CEdPlayerKitAccess::GetInstance();
};

TEST_F(EdPlayerKitAccessTest, KitsAreListedByIdAndFoundByExactName) {
    CGdPlayerKit* first = access.PlayerKitCreate("pk_Twin");
    CGdPlayerKit* other = access.PlayerKitCreate("pk_Other");
    CGdPlayerKit* second = access.PlayerKitCreate("pk_Twin");
    ASSERT_LT(first->GetID(), second->GetID());

    // The null entry put in beforehand must be gone afterwards: the call replaces the vector's
    // content, so the result holds three entries and not four.
    std::vector<CGdPlayerKit*> kits{nullptr};
    EXPECT_EQ(access.PlayerKitGetAll(kits), 3u);
    EXPECT_EQ(kits, (std::vector<CGdPlayerKit*>{first, other, second}));
    Names names{"stale"};
    EXPECT_EQ(access.PlayerKitGetNames(names), 3u);
    EXPECT_EQ(names, (Names{"pk_Twin", "pk_Other", "pk_Twin"}));
    EXPECT_EQ(access.PlayerKitGetName(other), "pk_Other");
    EXPECT_EQ(access.PlayerKitGetName(nullptr), "");

    CGdPlayerKit* found = nullptr;
    EXPECT_TRUE(access.PlayerKitGet("pk_Twin", found));
    EXPECT_EQ(found, first);
    // Another case, a missing last letter, a trailing blank and an empty name all miss, and a miss
    // leaves the caller's pointer as it was.
    for (const char* miss : {"pk_twin", "PK_TWIN", "pk_Twi", "pk_Twin ", ""}) {
        SCOPED_TRACE(miss);
        CGdPlayerKit* untouched = other;
        EXPECT_FALSE(access.PlayerKitGet(miss, untouched));
        EXPECT_EQ(untouched, other);
    }
}

TEST_F(EdPlayerKitAccessTest, SettingAnAmountReplacesTheEntryAtTheEndAndZeroRemovesIt) {
    CGdPlayerKit* kit = access.PlayerKitCreate("pk_Start");
    access.GoodSetAmount(kit, 1, 100);
    access.GoodSetAmount(kit, 4, 50);
    access.GoodSetAmount(kit, 7, 5);
    EXPECT_EQ(kit->GetGoods(), (Goods{{1, 100}, {4, 50}, {7, 5}}));

    // Kind 1 loses its old entry and is appended again, so the order 1, 4, 7 becomes 4, 7, 1.
    access.GoodSetAmount(kit, 1, 120);
    EXPECT_EQ(kit->GetGoods(), (Goods{{4, 50}, {7, 5}, {1, 120}}));
    EXPECT_EQ(access.GoodGetAmount(kit, 1), 120);

    access.GoodSetAmount(kit, 4, 0);
    EXPECT_EQ(kit->GetGoods(), (Goods{{7, 5}, {1, 120}}));
    EXPECT_EQ(access.GoodGetAmount(kit, 4), 0);
    access.GoodSetAmount(kit, 9, 0);  // nothing to remove, nothing added
    EXPECT_EQ(kit->GetGoods(), (Goods{{7, 5}, {1, 120}}));

    // Amounts are signed 16-bit both ways.
    access.GoodSetAmount(kit, 2, -5);
    EXPECT_EQ(access.GoodGetAmount(kit, 2), -5);
    // A kind the saved record cannot hold is not stored.
    access.GoodSetAmount(kit, 256, 3);
    EXPECT_EQ(access.GoodGetAmount(kit, 256), 0);
    // The three entries are kinds 7, 1 and 2.
    EXPECT_EQ(kit->GetGoods().size(), 3u);
}

TEST_F(EdPlayerKitAccessTest, ANullKitHasNoNameNoGoodsAndIsNotChanged) {
    EXPECT_EQ(access.GoodGetAmount(nullptr, 1), 0);
    // Nothing can be read back from a null kit; the call only has to return.
    access.GoodSetAmount(nullptr, 1, 10);
    EXPECT_EQ(access.PlayerKitGetName(nullptr), "");
    std::vector<CGdPlayerKit*> kits{nullptr};
    EXPECT_EQ(access.PlayerKitGetAll(kits), 0u);
    EXPECT_TRUE(kits.empty());
}

}  // namespace
