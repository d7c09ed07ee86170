// The players' commands on loot, merchants, the RPG data and the players themselves.
#include <vector>

#include "GdAspect.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdPlayer.h"
#include "GdPlayerBase.h"
#include "GdPlayerListener.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "ResItemMisc.h"
#include "ResItemSlot.h"
#include "ResMain.h"

namespace {
// Results reported to the listeners through OnLootTaken.
constexpr uint32_t kLootAllTaken = 1;
constexpr uint32_t kLootSomeLeft = 2;
constexpr uint32_t kLootNothing = 3;
constexpr uint32_t kRemovalKiller = 2;
constexpr uint32_t kRemovedState = 2;
// The inventory kind whose slot 0 holds the item on the mouse.
constexpr uint32_t kMouseKind = 1;

// The cast is unchecked, so T must be the class that belongs to the given aspect type.
template <class T>
T* PlayerAspectOf(uint32_t entity, int32_t type) {
    CGdEntity* owner = GdFindEntity(entity);
    return owner ? static_cast<T*>(owner->GetAspect(type)) : nullptr;
}

IGdRPGData* RPGDataOf(uint32_t player) {
    const CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(player);
    return owner ? owner->GetRPGData() : nullptr;
}

// Only human players have the listeners of the loot events.
template <class F>
void TellPlayer(CGdPlayerBase* player, F event) {
    // The cast gives null for a null player as well as for one that is not human, and the event is
    // then dropped.
    if (auto* human = dynamic_cast<CGdPlayer*>(player)) {
        human->GetPlayerListeners().Notify([&](CGdPlayerListener& listener) { event(listener, human); });
    }
}

// Misc items with a flag (quest items) may be neither sold nor thrown away.
bool IsFlaggedMisc(const CResItemSlot& item) {
    // The type is tested first because the item id is looked up among the misc items only.
    return item.GetType() == CResItemSlot::TYPE_MISC && CResMain::GetInstance().ItemMiscGet(item.GetItem()).GetMiscKind() != 0;
}

// Outside game mode 2, or without a random generator to ask for the mode, the looter alone
// receives. In mode 2 the registered players of the looter's team do, the looter among them by the
// same team test.
std::vector<CGdPlayerBase*> LootReceivers(CGdPlayerBase& looter) {
    const CGdRandomGenerator* logic = CGdRandomGenerator::GetInstancePointer();
    if (!logic || logic->GetGameMode() != 2) return {&looter};
    std::vector<CGdPlayerBase*> receivers;
    CGdIdAdministration::EntityMap players;
    for (const auto& [id, entity] : CGdIdAdministration::GetInstance().GetCategoryMap(players, CGdEntity::CATEGORY_PLAYER)) {
        auto* player = dynamic_cast<CGdPlayerBase*>(entity);
        if (player && player->GetTeam() == looter.GetTeam()) receivers.push_back(player);
    }
    return receivers;
}

// Shared by removing and leaving: both take the player's figures and buildings out of the game,
// but only removing deletes the player object too. An unknown player id does nothing.
void RemovePlayer(uint32_t playerId, bool leave) {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(playerId);
    if (!player) return;
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    player->SetState(kRemovedState);
    CGdIdAdministration::EntityMap figures;
    for (const auto& [id, entity] : administration.GetFigureMap(figures)) {
        // A figure's death may already have taken another one with it.
        CGdEntity* current = administration.GetEntity(id);
        auto* figure = current && current->GetCategory() == CGdEntity::CATEGORY_FIGURE ? static_cast<CGdFigure*>(current)
                                                                                        : nullptr;
        if (!figure || figure->GetOwnerID() != playerId) continue;
        CGdFigureToolBox::KillFigure(*figure, kRemovalKiller);
        // Looked up again because the kill may already have removed the figure; deleting null does
        // nothing.
        delete administration.GetEntity(id);
    }
    CGdIdAdministration::EntityMap buildings;
    for (const auto& [id, entity] : administration.GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING)) {
        // Each building is fetched afresh by id, so one that vanished along with an earlier
        // deletion is skipped.
        CGdEntity* building = administration.GetEntity(id);
        if (building && building->GetOwnerID() == playerId) delete building;
    }
    if (!leave) {
        delete player;
        return;
    }
    // A leaving player stays as an object marked game over, which lets the listeners still be
    // given a valid pointer.
    player->SetGameOverFlag(1);
    player->GetPlayerBaseListeners().Notify([player](CGdPlayerBaseListener& listener) { listener.OnPlayerLeft(player); });
}
}  // namespace

// Takes one slot, or the whole loot when all is not 0, gives the items to the receivers and
// deletes the entity once its loot is empty. The items leave the loot before anyone receives them,
// so a second command cannot take them again.
void CGdCommands::DoCmdLoot(uint32_t playerId, uint32_t entityId, uint16_t slot, uint32_t all) {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(playerId);
    CGdEntity* entity = GdFindEntity(entityId);
    auto* loot = entity ? static_cast<CGdAspectLoot*>(entity->GetAspect(CGdAspect::TYPE_LOOT)) : nullptr;
    if (!player || !loot) return;

    std::vector<CResItemSlot> items;
    if (all != 0) {
        // The items are copied out before the removal loop, which takes the first slot until none
        // is left.
        for (const auto& [number, item] : loot->GetLootSlots()) items.push_back(item);
        while (!loot->HasNoLootSlots()) loot->RemoveLootSlot(loot->GetLootSlots().begin()->first);
    } else if (loot->HasLootSlot(slot)) {
        items.push_back(loot->GetLootSlot(slot));
        loot->RemoveLootSlot(slot);
    }
    // An unknown slot number, or loot that was already empty, ends up here.
    if (items.empty()) {
        TellPlayer(player, [&](CGdPlayerListener& l, CGdPlayer* p) { l.OnLootTaken(p, entityId, kLootNothing); });
    } else {
        // Each receiver is offered the full list, so items are duplicated for a team and not
        // divided.
        for (CGdPlayerBase* receiver : LootReceivers(*player)) {
            IGdRPGData* rpg = receiver->GetRPGData();
            bool allFit = rpg != nullptr;
            for (const CResItemSlot& item : items) {
                // A failed item does not stop the rest: if the second of three does not fit, the
                // first and third are still added and the result is 2. A receiver without RPG data
                // gets the same result.
                if (!rpg || !rpg->AddItem(item)) allFit = false;
            }
            const uint32_t result = allFit ? kLootAllTaken : kLootSomeLeft;
            TellPlayer(receiver, [&](CGdPlayerListener& l, CGdPlayer* p) { l.OnLootTaken(p, entityId, result); });
        }
    }
    // With slots remaining the entity and the player's loot target stay as they are, ready for the
    // next take. Loot that was empty from the start goes on to be closed and deleted.
    if (!loot->HasNoLootSlots()) return;
    TellPlayer(player, [&](CGdPlayerListener& l, CGdPlayer* p) { l.OnLootClosed(p, entityId); });
    player->SetCurrentLootTarget(0);
    if (entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        // The figure's running chain is cancelled while the figure still exists, ahead of the
        // deletion.
        static_cast<CGdFigure*>(entity)->GetJobManager().CancelCurrentJobChain();
    }
    // Fetched again by id, so an entity that has gone in the meantime gives a harmless delete of
    // null.
    delete GdFindEntity(entityId);
}

void CGdCommands::DoCmdLootCancel(uint32_t playerId, uint32_t entity) {
    auto* loot = PlayerAspectOf<CGdAspectLoot>(entity, CGdAspect::TYPE_LOOT);
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(playerId);
    // Only the current looter can cancel; a late cancel from someone else must not release the
    // loot under the player now using it.
    if (!loot || !player || loot->GetCurrentLooter() != playerId) return;
    loot->SetCurrentLooter(0);
    player->SetCurrentLootTarget(0);
    TellPlayer(player, [&](CGdPlayerListener& l, CGdPlayer* p) { l.OnLootClosed(p, entity); });
}

void CGdCommands::DoCmdMerchantBuy(uint32_t player, uint32_t merchant, uint16_t index, uint16_t count, uint32_t extra) {
    if (auto* aspect = PlayerAspectOf<CGdAspectMerchant>(merchant, CGdAspect::TYPE_MERCHANT)) {
        aspect->Trade(player, index, count, int(extra));
    }
}

void CGdCommands::DoCmdMerchantClose(uint32_t player, uint32_t merchant) {
    if (auto* aspect = PlayerAspectOf<CGdAspectMerchant>(merchant, CGdAspect::TYPE_MERCHANT))
        aspect->EndTrade(player);
}

// The slot's content decides: equipment and generic items sell whenever the slot is filled, misc
// items also need a misc kind of 0, and other types are refused.
bool CGdCommands::CheckCmdMerchantSell(uint32_t player, uint32_t merchant, uint8_t kind, uint16_t slot) {
    const IGdRPGData* rpg = RPGDataOf(player);
    if (!PlayerAspectOf<CGdAspectMerchant>(merchant, CGdAspect::TYPE_MERCHANT) || !rpg) return false;
    const CResItemSlot item = rpg->GetInventoryItem(kind, slot);
    switch (item.GetType()) {
        case CResItemSlot::TYPE_EQUIPMENT:
        case CResItemSlot::TYPE_GENERIC:
            return !item.IsEmpty();
        case CResItemSlot::TYPE_MISC:
            return !item.IsEmpty() && !IsFlaggedMisc(item);
        default:
            return false;
    }
}

void CGdCommands::DoCmdMerchantSell(uint32_t player, uint32_t merchant, uint8_t kind, uint16_t slot, uint16_t count) {
    if (!CheckCmdMerchantSell(player, merchant, kind, slot)) return;
    // The check has just found this aspect, so the result is used without a null test.
    PlayerAspectOf<CGdAspectMerchant>(merchant, CGdAspect::TYPE_MERCHANT)
        ->SellItem(player, kind, slot, count);
}

bool CGdCommands::CheckCmdDiscardMouseItem(uint32_t player) {
    const IGdRPGData* rpg = RPGDataOf(player);
    // A locked mouse refuses the discard whatever item it holds.
    if (!rpg || rpg->IsMouseLocked()) return false;
    const CResItemSlot item = rpg->GetInventoryItem(kMouseKind, 0);
    return !item.IsEmpty() && !IsFlaggedMisc(item);
}

void CGdCommands::DoCmdDiscardMouseItem(uint32_t player) {
    // A passed check also proves that the RPG data exists.
    if (CheckCmdDiscardMouseItem(player)) RPGDataOf(player)->DiscardMouseItem();
}

// The one value set is the third-person attack mode, passed on unchanged.
void CGdCommands::DoCmdSetRPGDataValue(uint32_t player, uint32_t value) {
    if (IGdRPGData* rpg = RPGDataOf(player)) rpg->Set3rdPersonAttackMode(value);
}

void CGdCommands::DoCmdPlayerRemove(uint32_t player) {
    RemovePlayer(player, false);
}

void CGdCommands::DoCmdPlayerLeave(uint32_t player) {
    RemovePlayer(player, true);
}
