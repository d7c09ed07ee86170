/*
 * Checks the merchant aspect, which sells its own item list, buys items from players and keeps,
 * per player, what can be bought back or refunded until the trade ends. Trade moves items to the
 * player and SellItem takes them away. Both go through the player's RPG data, which is replaced
 * here by a version that logs each call, and successful ones notify the player's listeners. Prices
 * come from the game database and are scaled by the merchant's price factor. The record, checksum
 * and dump are checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "FmtResTableRecords.h"
#include "GdAspectFactory.h"
#include "GdAspectMerchant.h"
#include "GdPlayerTestKit.h"
#include "TestResDatabaseFixture.h"

namespace {
constexpr uint32_t kSword = 7;   // equipment: sells at 4, buys at 7
constexpr uint32_t kPotion = 8;  // misc: sells at 9, buys at 12

CResItemSlot Sword(uint16_t count) {
    return CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, kSword, CResGenericItemID(), count);
}
CResItemSlot Potion(uint16_t count) {
    return CResItemSlot(CResItemSlot::TYPE_MISC, kPotion, CResGenericItemID(), count);
}

// RPG data with coins and item places, logging what the merchant asks of it.
class TradeRPG : public TestRPGData {
public:
    explicit TradeRPG(CBaseStreamInput& in) : TestRPGData(in) {}
    uint32_t GetCoins() const override { return coins; }
    void AddCoins(uint32_t n) override {
        coins += n;
        log.push_back("add " + std::to_string(n));
    }
    // Coins stop at 0 instead of wrapping, so the logged amount and not the balance shows what the
    // merchant really charged.
    void RemoveCoins(uint32_t n) override {
        coins = n < coins ? coins - n : 0;
        log.push_back("pay " + std::to_string(n));
    }
    // A place never filled reads as an empty item, which is how the merchant sees that there is
    // nothing to sell.
    CResItemSlot GetInventoryItem(uint32_t kind, uint16_t position) const override {
        auto it = places.find({kind, position});
        return it == places.end() ? CResItemSlot() : it->second;
    }
    void PutItem(uint32_t kind, uint16_t position, const CResItemSlot& item) override {
        places[{kind, position}] = item;
        log.push_back("put " + std::to_string(kind) + "/" + std::to_string(position) + " item " +
                      std::to_string(item.GetItem()) + " x" + std::to_string(item.GetCount()));
    }
    // Kind 1, position 0 is the mouse, the place where bought items are put.
    void ReturnMouseItem() override {
        places.erase({1, 0});
        log.push_back("return");
    }
    // The count must not exceed what the place holds, because the 16-bit subtraction would wrap.
    // The merchant has to check this before calling. A place emptied this way stays in the map
    // with a count of 0.
    void RemoveItems(uint32_t kind, uint16_t position, uint16_t count) override {
        CResItemSlot& slot = places[{kind, position}];
        slot.SetCount(uint16_t(slot.GetCount() - count));
        log.push_back("take " + std::to_string(kind) + "/" + std::to_string(position) + " x" + std::to_string(count));
    }
    void ResetInventoryView() override { log.push_back("view"); }

    uint32_t coins = 0;
    std::map<std::pair<uint32_t, uint16_t>, CResItemSlot> places;
    std::vector<std::string> log;
};

// Makes the player loader create TradeRPG objects, which is what allows the static_cast in SetUp.
class TradeRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<TradeRPG>(in);
    }
};

struct TradeListener : CGdPlayerBaseListener {
    void OnMerchantTrade(CGdPlayerBase* player, uint32_t merchant) override {
        told.push_back(std::to_string(player->GetID()) + " traded with " + std::to_string(merchant));
    }
    std::vector<std::string> told;
};

// A merchant on a registered entity, a save-game player with trade RPG data, a sword and a potion in the
// game database.
class MerchantTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        FmtItemEquipment sword;
        sword.id = kSword;
        // The first value becomes the selling price per piece and the second the buying price,
        // both seen from the player.
        sword.value1 = 4;
        sword.value2 = 7;
        FmtItemMisc potion;
        potion.id = kPotion;
        potion.value1 = 9;
        potion.value2 = 12;
        GameData("base", {ResChunk(9001, 4, {FmtBlob(sword)}), ResChunk(9034, 1, {FmtBlob(potion)})});
        Db();
        // The reader has to be set before the player is read, since the RPG data is created during
        // that read.
        IGdRPGDataReader::Set(&reader);
        TestPlayerRecord record;
        record.id = 100;
        player = world.ReadPlayer(record);
        player->AddListener(&listener, "trade");
        rpg = static_cast<TradeRPG*>(player->GetRPGData());
        owner = world.NewEntity();
        // The entity in the world holds the aspect, so the fixture keeps a bare pointer and does
        // not delete it.
        merchant = new CGdAspectMerchant(*owner);
    }
    void TearDown() override {
        // The listener is removed while the player still exists, so this must come before the
        // world is cleared.
        player->RemoveListener(&listener);
        world.Clear();
        ResDatabaseTest::TearDown();
    }
    std::string Told() const { return std::to_string(player->GetID()) + " traded with " + std::to_string(owner->GetID()); }

    PlayerWorld world;
    TradeRPGReader reader;
    TradeListener listener;
    CGdPlayer* player = nullptr;
    TradeRPG* rpg = nullptr;
    TagTestEntity* owner = nullptr;
    CGdAspectMerchant* merchant = nullptr;
};
}  // namespace

// Buying is unit × count × factor and selling is unit × count / factor, and the fraction is cut
// off at the end. Cutting per piece would differ: 7 × 1.5 gives 10, and three of those are 30
// instead of 31.
TEST_F(MerchantTest, PricesTruncateTheScaledProduct) {
    struct Case {
        float factor;
        uint32_t unit;
        uint16_t count;
        uint32_t buying, selling;
    };
    for (const Case& c : std::vector<Case>{
             {1.5f, 7, 3, 31, 14},                              // 31.5 and 14.0
             {0.5f, 9, 3, 13, 54},                              // 13.5 and 54
             {0.0f, 9, 3, 0, 0},                                // a division by zero pays nothing
             {1e30f, 1, 1, 0xFFFFFFFFu, 0},                     // clamped, not converted out of range
             {std::nanf(""), 5, 2, 0, 0},
         }) {
        merchant->SetPriceFactor(c.factor);
        // The count is multiplied in before the cut, and results that do not fit are handled
        // before the conversion to an integer: too large becomes the maximum, not-a-number becomes
        // 0.
        EXPECT_EQ(merchant->BuyingPrice(c.unit, c.count), c.buying) << c.factor;
        EXPECT_EQ(merchant->SellingPrice(c.unit, c.count), c.selling) << c.factor;
    }
    EXPECT_EQ(Sword(1).GetBuyPrice(), 7u);
    EXPECT_EQ(Sword(1).GetSellPrice(), 4u);
    EXPECT_EQ(Potion(1).GetBuyPrice(), 12u);
    EXPECT_EQ(CResItemSlot().GetBuyPrice(), 0u);
}

TEST_F(MerchantTest, BuyingTakesTheWholeEntryAndSellingItBackRefundsTheBuyingPrice) {
    merchant->SetPriceFactor(1.5f);
    merchant->AddItem(Sword(5));
    merchant->AddItem(Potion(2));
    rpg->places[{1, 0}] = Potion(1);  // something already on the mouse goes back first

    // Too few coins, an index past the list, a count of 0 or no such player change nothing.
    rpg->coins = 30;
    // Trade takes the player, an index, a count and the list to buy from: 1 is the merchant's own
    // offer, 0 what this player has sold. Three swords cost 31, one coin more than the 30
    // available.
    merchant->Trade(player->GetID(), 0, 3, 1);
    rpg->coins = 100;
    merchant->Trade(player->GetID(), 2, 1, 1);
    merchant->Trade(player->GetID(), 0, 0, 1);
    merchant->Trade(999, 0, 3, 1);
    // The empty log proves that the checks come before the first change: even the item on the
    // mouse has not been moved.
    EXPECT_TRUE(rpg->log.empty());
    EXPECT_EQ(merchant->GetItemList().size(), 2u);

    merchant->Trade(player->GetID(), 0, 3, 1);
    // The mouse is cleared before the new item is put there, since putting would overwrite it.
    // Payment comes last.
    EXPECT_EQ(rpg->log, (std::vector<std::string>{"return", "put 1/0 item 7 x3", "view", "pay 31"}));
    EXPECT_EQ(rpg->coins, 69u);
    // The entry offered five swords and three were bought, yet it is gone completely.
    EXPECT_EQ(merchant->GetItemList(), (std::vector<CResItemSlot>{Potion(2)}));
    EXPECT_EQ(listener.told, (std::vector<std::string>{Told()}));

    // One piece back refunds one piece and leaves two refundable, the other two refund the rest.
    rpg->log.clear();
    // SellItem takes the player, the kind and position of the place, and a count. One sword
    // refunds 7 × 1.5 = 10.5, cut to 10. The other two refund 21, so the total matches the 31
    // paid.
    merchant->SellItem(player->GetID(), 1, 0, 1);
    EXPECT_EQ(rpg->log, (std::vector<std::string>{"take 1/0 x1", "add 10"}));
    merchant->SellItem(player->GetID(), 1, 0, 2);
    EXPECT_EQ(rpg->coins, 100u);
    // Refunded pieces do not turn into items to buy back.
    EXPECT_TRUE(merchant->GetItems(player->GetID(), 0).empty());
    EXPECT_EQ(listener.told.size(), 3u);

    // More pieces than the place holds, or an empty place: nothing.
    rpg->log.clear();
    rpg->places[{2, 4}] = Sword(2);
    merchant->SellItem(player->GetID(), 2, 4, 3);
    merchant->SellItem(player->GetID(), 2, 9, 1);
    EXPECT_TRUE(rpg->log.empty());

    // After the trade ends the potions just bought are an ordinary sale at the selling price.
    merchant->Trade(player->GetID(), 0, 2, 1);
    // Two potions cost 12 × 2 × 1.5 = 36, which leaves 64 of 100.
    EXPECT_EQ(rpg->coins, 64u);
    merchant->EndTrade(player->GetID());
    rpg->log.clear();
    merchant->SellItem(player->GetID(), 1, 0, 2);
    // Without the refund record the price is 9 × 2 / 1.5 = 12, a third of what was just paid.
    EXPECT_EQ(rpg->log, (std::vector<std::string>{"take 1/0 x2", "add 12"}));
}

TEST_F(MerchantTest, SoldItemsAreBoughtBackAtTheSellingPriceUntilTheTradeEnds) {
    merchant->SetPriceFactor(1.5f);
    merchant->AddItem(Sword(1));
    rpg->places[{2, 5}] = Potion(4);
    merchant->SellItem(player->GetID(), 2, 5, 4);
    EXPECT_EQ(rpg->coins, 24u);  // 9 × 4 / 1.5
    EXPECT_EQ(merchant->GetItems(player->GetID(), 0), (std::vector<CResItemSlot>{Potion(4)}));
    // What a player has sold is visible to that player alone, while list 1 is the same for
    // everyone.
    EXPECT_TRUE(merchant->GetItems(101, 0).empty());
    EXPECT_EQ(merchant->GetItems(101, 1), (std::vector<CResItemSlot>{Sword(1)}));

    rpg->log.clear();
    merchant->Trade(player->GetID(), 0, 1, 0);
    // One potion costs 9 / 1.5 = 6, the amount received for it, and not the buying price of 18. No
    // return is logged because the mouse was empty.
    EXPECT_EQ(rpg->log, (std::vector<std::string>{"put 1/0 item 8 x1", "view", "pay 6"}));
    EXPECT_EQ(merchant->GetItems(player->GetID(), 0), (std::vector<CResItemSlot>{Potion(3)}));
    // Asking for more than is left buys the rest; the merchant's own offer at that index stays.
    merchant->Trade(player->GetID(), 0, 9, 0);
    // Nine were asked for and three were left, so the count is reduced to 3 and the price is 9 × 3
    // / 1.5 = 18. Unlike the merchant's own entries, a sold stack is used up piece by piece.
    EXPECT_EQ(rpg->log.back(), "pay 18");
    EXPECT_EQ(rpg->coins, 0u);
    EXPECT_TRUE(merchant->GetItems(player->GetID(), 0).empty());
    EXPECT_EQ(merchant->GetItemList(), (std::vector<CResItemSlot>{Sword(1)}));
    EXPECT_EQ(listener.told.size(), 3u);

    // The separate count decides how many are entered, not the count inside the item.
    merchant->AddSoldItem(player->GetID(), Sword(9), 2);
    EXPECT_EQ(merchant->GetItems(player->GetID(), 0), (std::vector<CResItemSlot>{Sword(2)}));
    merchant->EndTrade(player->GetID());
    EXPECT_TRUE(merchant->GetItems(player->GetID(), 0).empty());
    merchant->Trade(player->GetID(), 0, 1, 0);
    // The list was dropped with the trade, so the last attempt finds nothing at index 0 and the
    // listener is not told.
    EXPECT_EQ(listener.told.size(), 3u);
}

TEST_F(MerchantTest, ItemListEdits) {
    merchant->AddItem(Sword(1));
    merchant->AddItem(Sword(2));
    merchant->AddItem(Sword(3));
    merchant->SetItem(1, Potion(5));
    // SetItem replaces existing entries only. Index 3 is one past the end and does not append, and
    // removing index 7 is ignored in the same way.
    merchant->SetItem(3, Potion(6));
    merchant->RemoveItemAt(0);
    merchant->RemoveItemAt(7);
    EXPECT_EQ(merchant->GetItemList(), (std::vector<CResItemSlot>{Potion(5), Sword(3)}));
    merchant->Disable();
    EXPECT_EQ(merchant->GetEnabled(), 0);
    merchant->Enable();
    EXPECT_EQ(merchant->GetEnabled(), 1);

    // The count is saved as a u16: the 65536th item is refused instead of wrapping the count.
    while (merchant->GetItemList().size() < CGdAspectMerchant::kMaxItems) ASSERT_TRUE(merchant->AddItem(Sword(1)));
    EXPECT_FALSE(merchant->AddItem(Potion(1)));
    EXPECT_EQ(merchant->GetItemList().back(), Sword(1));
}

TEST_F(MerchantTest, RecordIsTheSameInBothModesAndTheChecksumIgnoresTheItems) {
    // A new merchant saves factor 1.0.
    CBaseMemoryStreamOutput fresh;
    merchant->Save(fresh, 1, nullptr);
    // After the type come version 1, the enabled state as 32 bits, the factor and a 16-bit item
    // count.
    EXPECT_EQ(Bytes(fresh), FmtBlobWriter().U16(24).U8(1).U32(1).F32(1.0f).U16(0).Data());

    merchant->SetPriceFactor(1.25f);
    merchant->Disable();
    merchant->AddItem(Sword(5));
    merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_GENERIC, 0, CResGenericItemID(1, 2, 3, 4), 1));
    CBaseMemoryStreamOutput map;
    merchant->Save(map, 1, nullptr);
    // Each item is written in full with all fields of the generic ID, so an equipment item carries
    // zeros there and both kinds have the same length.
    const std::string items = FmtBlobWriter()
                                  .U16(2)
                                  .U8(1).U8(1).U32(kSword).U32(0).U32(0).U32(0).U16(0).U16(5)
                                  .U8(1).U8(2).U32(0).U32(1).U32(2).U32(3).U16(4).U16(1)
                                  .Data();
    EXPECT_EQ(Bytes(map), FmtBlobWriter().U16(24).U8(1).U32(0).F32(1.25f).Data() + items);

    CBaseMemoryStreamOutput save, basePart;
    merchant->Save(save, 2, nullptr);
    merchant->CGdAspect::Save(basePart, 2, nullptr);
    // The save game form differs just in the base part in front. The map form has only the type
    // there.
    EXPECT_EQ(Bytes(save), Bytes(basePart) + FmtBlobWriter().U8(1).U32(0).F32(1.25f).Data() + items);

    // Both records go through the factory, each onto a fresh entity, and must give the same
    // merchant.
    for (const auto& [mode, bytes] : {std::pair{1, Bytes(map)}, std::pair{2, Bytes(save)}}) {
        TagTestEntity* other = world.NewEntity();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* loaded = dynamic_cast<CGdAspectMerchant*>(IGdAspectFactory::Get().CreateFromStream(*other, in, mode, nullptr));
        ASSERT_NE(loaded, nullptr) << mode;
        // A stream that cannot tell how much is left yields 1 here, so the check fails instead of
        // passing unnoticed.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << mode;
        EXPECT_EQ(loaded->GetEnabled(), 0);
        EXPECT_EQ(loaded->GetPriceFactor(), 1.25f);
        EXPECT_EQ(loaded->GetItemList(), merchant->GetItemList());
    }

    TagTestEntity* other = world.NewEntity();
    const std::string wrong = FmtBlobWriter().U8(2).U32(1).F32(1.0f).U16(0).Data();
    CBaseMemoryStreamInput wrongIn(wrong.data(), uint32_t(wrong.size()), false);
    EXPECT_EQ(ErrorOf([&] { CGdAspectMerchant(*other, wrongIn, 1, nullptr); }),
              "CGdAspectMerchant::CGdAspectMerchant: unhandled version! (Version: 2 / Current: 1)");

    // 2 + 12 base bytes, the type byte, Enabled, the factor: the items are not fed.
    CBaseChecksum32 withItems, expected;
    merchant->Crc(withItems);
    merchant->CGdAspect::Crc(expected);
    // The type is fed again as a single byte after the base part, then the enabled state and the
    // factor.
    expected << uint8_t(24) << int32_t(0) << 1.25f;
    EXPECT_EQ(withItems.GetRegister(), expected.GetRegister());
    // Crc also accepts a memory stream, which makes the fed bytes countable: 14 + 1 + 4 + 4 = 23.
    // Two items are in the list at this point and add nothing.
    CBaseMemoryStreamOutput fed;
    merchant->Crc(fed);
    EXPECT_EQ(fed.GetSize(), 23u);

    CBaseStringTextOutput base, dump;
    merchant->CGdAspect::DebugDump(base);
    merchant->DebugDump(dump);
    // The Crc line shows the merchant's complete checksum, so it changes with the enabled state
    // and the factor. The items appear neither there nor in the rest of the dump.
    EXPECT_EQ(dump.GetText(), "# AspectMerchant #\nCrc: " + std::to_string(withItems.GetRegister()) + "\n" +
                                  base.GetText() + "Enabled: 0\nPriceFactor: 1.25\n# \\AspectMerchant #\n");
}
