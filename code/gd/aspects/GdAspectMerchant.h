#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "GdAspect.h"
#include "ResItemSlot.h"

class CGdPlayerBase;
class IGdRPGData;

// Turns its entity into a trader (aspect type 24): the items it offers, an enabled flag and a price factor
// that multiplies buying prices and divides selling prices. Maps and save games carry all three. While a
// player trades the merchant remembers that player's last purchase (selling it back refunds the buying
// price) and what the player sold (bought back at the selling price); both are forgotten at EndTrade and
// never saved. Coins and items belong to the player's RPG data; a player that does not exist or has no RPG
// data cannot trade. Owned by its entity.
class CGdAspectMerchant : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;
    // The item count is saved as a u16.
    static constexpr size_t kMaxItems = 0xFFFF;
    // The RPG data's mouse inventory, whose position 0 receives what the player buys.
    static constexpr uint32_t kMouseInventory = 1;

    // Enabled, price factor 1.0, nothing offered.
    explicit CGdAspectMerchant(CGdEntity& owner);
    // Both modes: version 1, Enabled, PriceFactor, the items. Throws std::runtime_error
    // "CGdAspectMerchant::CGdAspectMerchant: unhandled version! (Version: N / Current: 1)" on another
    // version, the item reader's and the stream's errors on bad or short data.
    CGdAspectMerchant(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The base part, the type's low byte, Enabled and PriceFactor; the items are not fed.
    void Crc(CBaseStreamOutput& checksum) const override;
    // The same record in both modes.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    void Enable() { m_Enabled = 1; }
    void Disable() { m_Enabled = 0; }
    int32_t GetEnabled() const { return m_Enabled; }
    float GetPriceFactor() const { return m_PriceFactor; }
    void SetPriceFactor(float factor) { m_PriceFactor = factor; }

    // False (nothing added) when 65535 items are offered already.
    bool AddItem(const CResItemSlot& item);
    // Out-of-range indices change nothing.
    void SetItem(uint16_t index, const CResItemSlot& item);
    void RemoveItemAt(uint16_t index);
    const std::vector<CResItemSlot>& GetItemList() const { return m_Items; }
    // fromMerchant: the offered items; otherwise what the player sold during the trade (empty when nothing).
    std::vector<CResItemSlot> GetItems(uint32_t playerId, int fromMerchant) const;

    // Buys `count` pieces: of offered item `index` (the whole entry leaves the list), or back from the
    // player's sold items. Changes nothing for a missing player, an index out of range, a count of 0 or
    // too few coins; tells the player's listeners OnMerchantTrade after a purchase.
    void Trade(uint32_t playerId, uint16_t index, uint16_t count, int fromMerchant);
    // Sells `count` pieces from a place of the player's RPG data: a return of the last purchase refunds
    // its buying price, anything else pays the selling price and can be bought back. Changes nothing for a
    // missing player, a count of 0 or a place holding fewer pieces.
    void SellItem(uint32_t playerId, uint32_t kind, uint16_t position, uint16_t count);
    // Forgets the player's last purchase and sold items.
    void EndTrade(uint32_t playerId);
    // Appends a copy of the item with Count = count to the player's sold items.
    void AddSoldItem(uint32_t playerId, const CResItemSlot& item, uint16_t count);

    // Price of `count` pieces at `unitPrice` each: the u32 product times (buying) or divided by (selling)
    // the price factor, truncated; clamped to the u32 range, 0 when not finite.
    uint32_t BuyingPrice(uint32_t unitPrice, uint16_t count) const;
    uint32_t SellingPrice(uint32_t unitPrice, uint16_t count) const;

private:
    // The player and its RPG data, or null when either is missing.
    static IGdRPGData* TraderData(uint32_t playerId, CGdPlayerBase*& player);
    // Hands `item` to the player's mouse inventory (a picked-up item goes back first) and takes the coins.
    static void HandOver(IGdRPGData& rpg, const CResItemSlot& item, uint32_t price);
    void TellTrade(CGdPlayerBase& player) const;

    int32_t m_Enabled = 1;
    float m_PriceFactor = 1.0f;
    std::vector<CResItemSlot> m_Items;
    std::map<uint32_t, CResItemSlot> m_LastBought;
    std::map<uint32_t, std::vector<CResItemSlot>> m_SoldItems;
};
