/*
 * Runs a merchant's trade with players: an offer shared by everyone, plus two records per player,
 * the last purchase and the items sold to the merchant. Trade sells from the offer or lets a
 * player buy back what was sold, while SellItem takes goods from the inventory and pays for them.
 * Both find the player through TraderData, price with the merchant's factor and notify the
 * player's listeners at the end. EndTrade discards the two player records, which are not saved;
 * the enabled flag, the factor and the offer are.
 */
#include "GdAspectMerchant.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"

namespace {
// Truncates toward zero. A factor of 0, a negative or a huge one must not turn into an undefined
// conversion: prices above the u32 range are clamped, negative or non-finite ones (a division by a zero
// factor) are 0.
uint32_t Truncated(double price) {
    if (!std::isfinite(price) || price <= 0.0) return 0;
    // The limit is 2 to the power of 32, the first value that no longer fits; 4294967295.5 still
    // passes and is cut to the maximum.
    if (price >= 4294967296.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(price);
}
}  // namespace

CGdAspectMerchant::CGdAspectMerchant(CGdEntity& owner) : CGdAspect(owner, TYPE_MERCHANT) {}

CGdAspectMerchant::CGdAspectMerchant(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_MERCHANT, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Maps and save games share this one layout, so the mode plays no part in the check.
    if (version != kVersion) {
        throw std::runtime_error("CGdAspectMerchant::CGdAspectMerchant: unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: 1)");
    }
    uint16_t count = 0;
    in >> m_Enabled >> m_PriceFactor >> count;
    // Items are read one by one: a wrong count fails in the reader instead of reserving for it.
    for (unsigned i = 0; i < count; ++i) m_Items.emplace_back(in);
}

int CGdAspectMerchant::Trigger(uint32_t) {
    return 1;
}

void CGdAspectMerchant::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    // The offered items are not fed, so a difference in them does not show in the checksum.
    checksum << static_cast<uint8_t>(GetType()) << m_Enabled << m_PriceFactor;
}

void CGdAspectMerchant::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // The item count is stored in 16 bits, so kMaxItems must not exceed 65535.
    out << kVersion << m_Enabled << m_PriceFactor << static_cast<uint16_t>(m_Items.size());
    for (const CResItemSlot& item : m_Items) item.Save(out);
}

void CGdAspectMerchant::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectMerchant #\n";
    CBaseChecksum32 crc;
    Crc(crc);
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "Enabled: " << int(m_Enabled) << "\n";
    out << "PriceFactor: " << m_PriceFactor << "\n";
    out << "# \\AspectMerchant #\n";
}

bool CGdAspectMerchant::AddItem(const CResItemSlot& item) {
    if (m_Items.size() >= kMaxItems) return false;
    m_Items.push_back(item);
    return true;
}

void CGdAspectMerchant::SetItem(uint16_t index, const CResItemSlot& item) {
    if (index < m_Items.size()) m_Items[index] = item;
}

void CGdAspectMerchant::RemoveItemAt(uint16_t index) {
    // Later items move down by one, so indexes obtained before the removal no longer fit.
    if (index < m_Items.size()) m_Items.erase(m_Items.begin() + index);
}

std::vector<CResItemSlot> CGdAspectMerchant::GetItems(uint32_t playerId, int fromMerchant) const {
    // Non-zero asks for the shared offer, 0 for what this player has sold. Either way the caller
    // gets a copy, which later trades do not update.
    if (fromMerchant) return m_Items;
    auto it = m_SoldItems.find(playerId);
    return it == m_SoldItems.end() ? std::vector<CResItemSlot>() : it->second;
}

uint32_t CGdAspectMerchant::BuyingPrice(uint32_t unitPrice, uint16_t count) const {
    const uint32_t total = unitPrice * count;
    // The factor is applied to the total and the fraction dropped once: 3 pieces at 5 with factor
    // 1.5 cost 22, where rounding each piece would give 21.
    return Truncated(double(total) * double(m_PriceFactor));
}

uint32_t CGdAspectMerchant::SellingPrice(uint32_t unitPrice, uint16_t count) const {
    const uint32_t total = unitPrice * count;
    // Divides where BuyingPrice multiplies, so a factor above 1 favours the merchant both ways: a
    // total of 15 at factor 1.5 pays 10.
    return Truncated(double(total) / double(m_PriceFactor));
}

IGdRPGData* CGdAspectMerchant::TraderData(uint32_t playerId, CGdPlayerBase*& player) {
    player = dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(playerId));
    // A result that is not null implies that player is set too, so callers need to test only the
    // result. The reverse does not hold, as a player may have no RPG data.
    return player ? player->GetRPGData() : nullptr;
}

void CGdAspectMerchant::HandOver(IGdRPGData& rpg, const CResItemSlot& item, uint32_t price) {
    // The item goes to the mouse slot, so whatever the player holds there is returned first.
    // Callers must have checked the coins already, because nothing here can refuse.
    if (!rpg.GetInventoryItem(kMouseInventory, 0).IsEmpty()) rpg.ReturnMouseItem();
    rpg.PutItem(kMouseInventory, 0, item);
    rpg.ResetInventoryView();
    rpg.RemoveCoins(price);
}

// Called last in a trade, so listeners see the coins, the inventory and the merchant's lists in
// their final state.
void CGdAspectMerchant::TellTrade(CGdPlayerBase& player) const {
    const uint32_t merchant = GetOwner()->GetID();
    player.GetPlayerBaseListeners().Notify(
        [&player, merchant](CGdPlayerBaseListener& listener) { listener.OnMerchantTrade(&player, merchant); });
}

void CGdAspectMerchant::Trade(uint32_t playerId, uint16_t index, uint16_t count, int fromMerchant) {
    CGdPlayerBase* player = nullptr;
    IGdRPGData* rpg = TraderData(playerId, player);
    // A purchase of nothing would still take the whole offered entry.
    if (!rpg || count == 0) return;

    if (fromMerchant) {
        if (index >= m_Items.size()) return;
        const uint32_t price = BuyingPrice(m_Items[index].GetBuyPrice(), count);
        if (rpg->GetCoins() < price) return;
        // A copy, because RemoveItemAt below destroys the element while the purchase is still
        // needed for m_LastBought.
        CResItemSlot bought = m_Items[index];
        bought.SetCount(count);
        HandOver(*rpg, bought, price);
        RemoveItemAt(index);
        // Only the latest purchase from the offer is remembered per player; an earlier one is
        // overwritten and then sells at the normal price.
        m_LastBought[playerId] = bought;
        TellTrade(*player);
        return;
    }

    // Buying back leaves the merchant's own offer at that index alone.
    auto sold = m_SoldItems.find(playerId);
    if (sold == m_SoldItems.end() || index >= sold->second.size()) return;
    CResItemSlot& entry = sold->second[index];
    // A request beyond the entry is cut down: 8 wanted out of 5 buys 5, and the price is worked
    // out for 5.
    const uint16_t n = std::min(entry.GetCount(), count);
    // Uses the same formula by which SellItem paid the player, not the higher buying price.
    const uint32_t price = SellingPrice(entry.GetSellPrice(), n);
    if (rpg->GetCoins() < price) return;
    CResItemSlot bought = entry;
    bought.SetCount(n);
    HandOver(*rpg, bought, price);
    entry.SetCount(uint16_t(entry.GetCount() - n));
    // The reference entry is dead after the erase, so this must stay its last use.
    if (entry.GetCount() == 0) sold->second.erase(sold->second.begin() + index);
    TellTrade(*player);
}

void CGdAspectMerchant::SellItem(uint32_t playerId, uint32_t kind, uint16_t position, uint16_t count) {
    CGdPlayerBase* player = nullptr;
    IGdRPGData* rpg = TraderData(playerId, player);
    if (!rpg || count == 0) return;
    // A copy, since the stack is reduced by RemoveItems before the price is worked out.
    const CResItemSlot item = rpg->GetInventoryItem(kind, position);
    // Selling more than the stack holds is refused outright, not cut down as in a buy-back.
    if (item.GetType() == CResItemSlot::TYPE_EMPTY || item.GetCount() == 0 || item.GetCount() < count) return;
    rpg->RemoveItems(kind, position, count);

    uint32_t price = 0;
    // Creates a blank record for a player who has bought nothing yet.
    CResItemSlot& last = m_LastBought[playerId];
    if (last == item) {
        // A return of the last purchase: refunded at what it cost.
        const uint16_t bought = last.GetCount();
        if (count <= bought) {
            price = BuyingPrice(item.GetBuyPrice(), count);
            // After buying 5 and returning 2, the record keeps 3 that can still be refunded.
            if (count < bought) last.SetCount(uint16_t(bought - count));
        } else {
            price = BuyingPrice(item.GetBuyPrice(), bought) +
                    BuyingPrice(item.GetBuyPrice(), uint16_t(count - bought));
            last.Clear();
        }
    } else {
        price = SellingPrice(item.GetSellPrice(), count);
        // Only ordinary sales go on the buy-back list; a refunded purchase does not.
        AddSoldItem(playerId, item, count);
    }
    rpg->AddCoins(price);
    TellTrade(*player);
}

void CGdAspectMerchant::EndTrade(uint32_t playerId) {
    // From here on the player's sold items cannot be bought back, and goods bought earlier count
    // as ordinary sales.
    m_LastBought.erase(playerId);
    m_SoldItems.erase(playerId);
}

void CGdAspectMerchant::AddSoldItem(uint32_t playerId, const CResItemSlot& item, uint16_t count) {
    CResItemSlot sold = item;
    // The slot copied from the inventory carries the whole stack's count, so it is set to the
    // number sold. Each sale becomes its own entry, even for the same item.
    sold.SetCount(count);
    m_SoldItems[playerId].push_back(sold);
}
