#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GdListenerList.h"
#include "GdPlayerServices.h"
#include "GtRandom.h"
#include "RPGDataListener.h"
#include "RPGFigureBase.h"
#include "RPGInventory.h"
#include "RPGQuest.h"
#include "RPGScriptData.h"

class CGdPlayerBase;

// Container kinds: 1 mouse, 2 backpack, 3 avatar's spell book, 4 to 8 the heroes' (positions 0 to 4),
// 11 avatar's equipment, 12 to 18 the heroes' (positions 0 to 6), 19 avatar's spell memory, 20 to 24 the
// heroes'. For character c (0 the avatar, n hero n − 1): equipment 11 + c, book 3 + c, memory 19 + c.
enum ERPGContainer : uint32_t {
    RPG_CONTAINER_MOUSE = 1,
    RPG_CONTAINER_BACKPACK = 2,
    RPG_CONTAINER_AVATAR_BOOK = 3,
    RPG_CONTAINER_AVATAR_EQUIPMENT = 11,
    RPG_CONTAINER_AVATAR_MEMORY = 19,
};

// The travel stones a player has claimed, unique by (map, target map).
// Record: u8 version 2, u16 count, per entry map, target map, UI tag header, UI tag (strings) and u32 claim
// step (version 1 has no step).
class CRPGTravelStoneList {
public:
    struct SStone {
        std::string MapName;
        std::string TargetMap;
        std::string UITagHeader;
        std::string UITag;
        uint32_t ClaimStep = 0;
    };
    using StoneMap = std::map<std::pair<std::string, std::string>, SStone>;

    // False when the stone was claimed before (nothing changes then).
    bool Add(const SStone& stone);
    const StoneMap& GetStones() const { return m_Stones; }

    void Save(CBaseStreamOutput& out) const;
    // Throws std::runtime_error "CRPGTravelStoneList::Load: wrong file version! (Version: N)\n" for a version
    // other than 1 and 2, the stream's error.
    void Load(CBaseStreamInput& in);

private:
    StoneMap m_Stones;
};

// The role-playing state of one player read from a save game: avatar, heroes by position (0 to 6), coins,
// counters, party follow, travel stones, inventory holder, quests, script data and a private generator.
// Every change ends with one event to every listener (copied first, so a listener removed meanwhile still
// gets it).
// Record: u8 version 6, u8 flags, u32 CP, u32 coins, u32 follow-target flag, u32 follow target, u32 Surian
// flag, the avatar, u16 count and the heroes (ascending positions), inventory holder, quests, script data,
// travel stones, the generator's three words. Versions 1 to 5 are read as well.
class CRPGData : public IGdRPGData {
public:
    static constexpr uint16_t kNoHeroPosition = 0xFFFF;
    static constexpr uint16_t kHeroPositions = 7;

    // Throws std::runtime_error "CRPGData::Load: wrong file version! (Version: N)\n" for an unknown version,
    // and the records' errors.
    explicit CRPGData(CBaseStreamInput& in);
    ~CRPGData() override = default;
    CRPGData(const CRPGData&) = delete;
    CRPGData& operator=(const CRPGData&) = delete;

    // --- the stored record ---
    void Save(CBaseStreamOutput& out) const override;
    // Flags, coins, party follow (no longer stored, still fed), avatar, heroes, inventory, quests, script data.
    void Crc(CBaseStreamOutput& out) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override { Dump(out); }
    void Dump(CBaseStreamTextOutput& out) const;

    // --- listeners ---
    void AddListener(CRPGDataListener* listener, const char* name) override;
    void RemoveListener(CRPGDataListener* listener) override;

    // --- fields ---
    uint8_t GetFlags() const { return m_Flags; }
    uint8_t GetPlayerValue() const override { return m_Flags; }
    uint32_t GetCoins() const override { return m_Coins; }
    // Wraps at 2^32.
    void AddCoins(uint32_t n) override { m_Coins += n; }
    // Never below 0.
    void RemoveCoins(uint32_t n) override { m_Coins = n < m_Coins ? m_Coins - n : 0; }
    uint32_t GetCP() const override { return m_CP; }
    void AddCP(uint32_t n) override { m_CP += n; }
    uint32_t GetPartyFollow() const { return m_PartyFollow; }
    uint32_t GetSurianWithAvatar() const { return m_SurianWithAvatar; }
    void SetSurianWithAvatar(uint32_t flag) { m_SurianWithAvatar = flag; }
    void SetSurianWord(uint32_t value) override { SetSurianWithAvatar(value); }
    uint32_t GetSurianWord() const override { return m_SurianWithAvatar; }
    // The target while one is set, else 0.
    uint32_t GetFollowTarget() const override { return m_FollowTargetSet ? m_FollowTarget : 0; }
    void SetPartyFollowMode(uint32_t value) override;
    // Sets the target when none is set and `target` is not 0, else clears it (a two-state switch).
    void SetPartyFollow(uint32_t target) override;
    void SetAvatarAttackMode(uint32_t mode) { m_Avatar.Set3rdPersonAttackMode(mode); }
    void Set3rdPersonAttackMode(uint32_t mode) override { SetAvatarAttackMode(mode); }
    uint32_t Get3rdPersonAttackMode() const override { return m_Avatar.Get3rdPersonAttackMode(); }
    // The mode of a missing hero is not set; the event goes out in every case.
    void SetDefensiveMode(uint8_t character, uint32_t value) override;
    void SetOffensiveMode(uint8_t character, uint32_t value) override;
    uint32_t GetDefensiveMode(uint8_t character) const;
    uint32_t GetOffensiveMode(uint8_t character) const;

    // --- records ---
    CRPGAvatar& GetAvatar() { return m_Avatar; }
    const CRPGAvatar& GetAvatar() const { return m_Avatar; }
    const std::map<uint16_t, CRPGHero>& GetHeroes() const { return m_Heroes; }
    CRPGInventory& GetInventory() { return m_Inventory; }
    const CRPGInventory& GetInventory() const { return m_Inventory; }
    // Kind 1 the mouse, any other the backpack.
    CRPGInventoryBase& GetItemInventory(uint32_t kind);
    CRPGQuest& GetQuests() { return m_Quests; }
    const CRPGQuest& GetQuests() const { return m_Quests; }
    CRPGScriptData& GetScriptData() { return m_ScriptData; }
    const CRPGScriptData& GetScriptData() const { return m_ScriptData; }
    const CRPGTravelStoneList& GetTravelStones() const { return m_TravelStones; }
    const CGtRandom& GetRandom() const { return m_Random; }

    // --- heroes ---
    bool HasHero(uint16_t position) const { return m_Heroes.count(position) != 0; }
    // A missing position is reported; the answer is then a stand-in hero that belongs to no one.
    CRPGHero& GetHero(uint16_t position);
    const CRPGHero& GetHero(uint16_t position) const;
    // Kind 11 the avatar's equipment, 12 to 16 a hero's. A hero kind without its hero is reported and answers
    // an empty equipment that nothing saves (no hero is made); any other kind is reported and answers the
    // avatar's equipment.
    CRPGEquipment& GetCharEquipment(uint32_t kind);
    bool HasHeroTag(const std::string& tag) const { return GetHeroPositionByTag(tag) != kNoHeroPosition; }
    CRPGHero& GetHeroByTag(const std::string& tag) { return GetHero(GetHeroPositionByTag(tag)); }
    uint16_t GetHeroPositionByTag(const std::string& tag) const;
    bool HasHeroTemplate(uint32_t unit) const;
    // Inserts a copy under the hero's position unless that is taken; false then.
    bool InsertHero(const CRPGHero& hero);
    void RemoveHero(uint16_t position);

    // --- items and spells ---
    // A copy of the slot of containers 1, 2 and 11 to 18; empty for other kinds.
    CResItemSlot GetInventoryItem(uint32_t kind, uint16_t slot) const override;
    // Spell books 3 to 8 and memories 19 to 24; null for other kinds.
    CRPGSpellBase* GetSpellList(uint32_t kind);
    CRPGSpellBook* GetSpellBook(ERPGContainer kind);
    CRPGSpellMemory* GetSpellMemory(ERPGContainer kind);
    // Adds to the avatar's spell book; the new slot.
    uint16_t AddAvatarSpell(uint32_t spell);
    uint32_t AddSpell(uint32_t spell) override { return AddAvatarSpell(spell); }
    void AddUnitUpgrade(uint32_t upgrade) override { m_Inventory.GetUnitUpgrade().AddUpgrade(upgrade); }
    void AddBuildingPlan(uint32_t building, uint32_t upgrade);
    void AddToBuildList(uint32_t building, uint32_t upgrade) override { AddBuildingPlan(building, upgrade); }
    void AddTravelStone(const std::string& mapName, const std::string& targetMap, const std::string& uiTag,
                        const std::string& uiTagHeader, uint32_t step) override;
    void NotifyItemReceived(uint32_t type, uint32_t item, uint16_t count,
                            const CResGenericItemID& generic) override;
    // The step from which a memorised spell may be cast again (nothing for a spell not memorised).
    void SetAvatarSpell(uint32_t spell, uint32_t recastEnd) override;
    void SetHeroSpell(uint16_t heroPosition, uint32_t spell, uint32_t recastEnd) override;

    // --- item and spell transfers (refused ones change nothing and send nothing) ---
    // A click on a container slot (kinds 2 to 8, 11 to 16, 19 to 24) with whatever the mouse holds: picks up,
    // drops, stacks, swaps, equips (worn items in the way go to the backpack) or memorises. A hero kind whose
    // hero is missing is refused.
    void ClickContainerSlot(uint32_t kind, uint16_t slot, uint16_t amount, uint32_t takeFromStack);
    // Wears one item from the mouse (kind 1) or the backpack (kind 2) on character 0 to 5; equipment slot 4
    // or 0xFFFF lets the equipment choose. Other sources, and a missing hero, are refused.
    void EquipFromContainer(uint8_t character, uint16_t equipSlot, uint32_t sourceKind, uint16_t sourceSlot);
    // Puts what the mouse holds back where it came from (an item the source slot cannot take goes to the
    // backpack) and clears the mouse.
    void ReturnMouseItem() override;
    // Items of types 1 to 3 only; false for others.
    bool AddItemToBackpack(const CResItemSlot& item);
    // The mouse (kind 1) and the backpack (kind 2) only.
    void RemoveItemCount(uint32_t kind, uint16_t slot, uint16_t n);
    void SetItem(uint32_t kind, uint16_t slot, const CResItemSlot& item);
    void ClearMouse();
    void SortBackpack();
    // Clears a spell-memory slot (kinds 19 to 24); other kinds only send the slot's event.
    void ClearSpellSlot(uint32_t kind, uint16_t slot);

    void MouseExchange(uint8_t container, uint16_t slot, uint16_t amount, uint32_t amountFlag) override {
        ClickContainerSlot(container, slot, amount, amountFlag);
    }
    void EquipItem(uint8_t character, uint16_t equipmentSlot, uint8_t container, uint16_t slot) override {
        EquipFromContainer(character, equipmentSlot, container, slot);
    }
    void DiscardMouseItem() override { ClearMouse(); }
    void SortInventory() override { SortBackpack(); }
    void PutItem(uint32_t kind, uint16_t position, const CResItemSlot& item) override {
        SetItem(kind, position, item);
    }
    void RemoveItems(uint32_t kind, uint16_t position, uint16_t count) override {
        RemoveItemCount(kind, position, count);
    }
    bool AddItem(const CResItemSlot& item) override { return AddItemToBackpack(item); }
    // Memories 19 to 24 of existing characters only.
    void RemoveSpellFromMemory(uint8_t memory, uint16_t slot) override;
    void ResetInventoryView() override { m_InventoryView[0] = m_InventoryView[1] = 0; }
    // Nothing here locks the mouse.
    bool IsMouseLocked() const override { return false; }
    // The inventory of the avatar is the backpack, of a hero its equipment (a hero carries nothing else).
    bool HoldsItem(uint8_t character, uint32_t place, uint32_t kind, uint32_t id,
                   uint32_t count) const override;
    // The first equipment slot of the character holding the equipment item.
    uint16_t FindInventoryItem(uint8_t character, uint32_t itemId) const override;
    std::vector<uint16_t> FindInventoryItems(uint32_t kind, uint32_t id) const override;

    // --- experience, skills, heroes and quests ---
    // Experience for the avatar (never past one below the last level's), with its level-ups; the heroes rise
    // to the hero level of each new avatar level.
    void HeroAddXP(uint32_t amount) override;
    // A missing hero learns nothing (a player's command may name one).
    void LearnSkill(uint8_t character, uint32_t skill) override;
    void AutoSkill(uint16_t position);
    void AutoSpellMemory(uint16_t position);
    // A missing hero is reported.
    void SetAutoSkill(uint8_t character, uint32_t flag);
    void SetAutoSpellMemory(uint8_t character, uint32_t flag);
    // The commands' form: heroes 1 to 5 that exist; character 0 only sends the event.
    void SetHeroAutoSkill(uint8_t hero, uint32_t flag) override;
    void SetHeroAutoSpellMemory(uint8_t hero, uint32_t flag) override;
    // Recruits the hero unit at the position (kNoHeroPosition: the first free one of its range); false when
    // nothing was added.
    bool AddHero(uint16_t position, uint32_t heroUnit);
    // The hero unit whose NPC tag is `tag`; 1 when it was added.
    uint32_t HeroAdd(uint16_t position, const std::string& tag) override;
    bool CanEquip(uint8_t character, const CResItemSlot& item) const;
    bool IsSlotAllowedForHero(uint16_t slot, uint8_t character, const CResItemSlot& item) const;
    bool CanUseSecondWeapon(uint8_t character) const;
    uint32_t GetStanceFlag(uint8_t character) const;
    bool IsPositionFlagged(uint8_t position) const override { return GetStanceFlag(position) != 0; }
    // Completing a quest (state 2 from another) hands out its rewards. The previous state.
    uint32_t SetQuestState(uint32_t quest, uint32_t state, uint8_t level) override;
    bool FindQuestState(uint32_t quest, uint32_t& state) const override;
    // One more of the unit for every active quest that counts it, up to the required count.
    void CountQuestObjective(const CResUnitID& key);
    void IncKillCount(const CResUnitID& unit) override { CountQuestObjective(unit); }
    // Nothing in the record makes the avatar's death end the game.
    bool EndsGameOnAvatarDeath() const override { return false; }
    // The hero level that goes with an avatar level.
    static uint16_t HeroLevelFor(uint16_t avatarLevel);

    // --- what the game world reads of the characters ---
    uint16_t GetAvatarLevel() const override { return m_Avatar.GetLevel(); }
    bool GetCharacterStats(uint8_t position, SGdCharacterStats& out) const override;
    std::vector<uint32_t> GetSpellBook(uint8_t position) const override;
    uint32_t GetAvatarUnit() const override { return m_Avatar.GetTemplate(); }
    bool IsAvatarFemale() const override { return m_Avatar.GetFemale() != 0; }
    uint32_t GetHeroUnit(uint16_t heroPosition) const override;
    std::string GetHeroName(uint16_t heroPosition) const override;
    std::vector<uint32_t> GetHeroSkills(uint16_t heroPosition) const override;
    uint16_t GetCharacterHead(uint8_t position) const override;
    bool IsCharacterFemale(uint8_t position) const override;
    uint32_t GetAvatarMount() const { return m_AvatarMount; }
    void SetAvatarMount(uint32_t itemId) override { m_AvatarMount = itemId; }
    uint64_t GetMountChangeFrame() const override { return m_MountChangeFrame; }
    void SetMountChangeFrame(uint64_t frame) override { m_MountChangeFrame = frame; }
    std::vector<uint32_t> GetAvatarSkills() const override;
    uint16_t GetHeroPosition(const std::string& tag) const override { return GetHeroPositionByTag(tag); }
    uint32_t HeroExists(const std::string& tag) const override { return HasHeroTag(tag) ? 1 : 0; }
    uint32_t HeroRemove(const std::string& tag) override;

private:
    void Load(CBaseStreamInput& in);
    // The character (or the mouse and backpack) that a container kind belongs to exists.
    bool HasContainerOwner(uint32_t kind) const;
    void ClickBackpack(uint16_t slot, uint16_t amount, uint32_t takeFromStack);
    void ClickEquipment(uint32_t kind, uint16_t slot);
    void ClickSpellBook(uint32_t kind, uint16_t slot);
    void ClickSpellMemory(uint32_t kind, uint16_t slot);
    // Worn items that make room go to the backpack, in slot order.
    void MoveDisplacedToBackpack(uint32_t kind, const CRPGInventoryBase::SlotMap& displaced);
    void ReturnMouseItemToSource(const CRPGInventoryMouse& mouse);
    void NotifySlot(uint32_t kind, uint16_t slot);
    // Event 4 for the avatar's equipment, 5 for a hero's.
    void NotifyEquipment(uint32_t kind, uint16_t slot);
    void NotifySpellMemory(uint8_t character, uint32_t removed, uint32_t added);
    // The record of a character (0 the avatar, n hero n − 1); null for a missing hero.
    const CRPGFigureBase* FindCharacter(uint8_t character) const;
    CRPGFigureBase* FindCharacter(uint8_t character);
    template <class Event>
    void Notify(Event&& event) {
        m_Listeners.Notify(event);
    }

    uint8_t m_Flags = 1;
    uint32_t m_Coins = 0;
    uint32_t m_CP = 0;
    uint32_t m_PartyFollow = 0;
    uint32_t m_FollowTargetSet = 0;
    uint32_t m_SurianWithAvatar = 0;
    uint32_t m_FollowTarget = 0;
    CRPGAvatar m_Avatar;
    std::map<uint16_t, CRPGHero> m_Heroes;
    CRPGInventory m_Inventory;
    CRPGQuest m_Quests;
    CRPGScriptData m_ScriptData;
    CRPGTravelStoneList m_TravelStones;
    CGtRandom m_Random;
    // Set back to 0 after a purchase; never stored.
    uint32_t m_InventoryView[2] = {0, 0};
    CGdListenerList<CRPGDataListener> m_Listeners;
    // What GetHero answers for a missing position: never stored.
    CRPGHero m_NoHero;
    // The avatar visual's: never stored.
    uint32_t m_AvatarMount = 0;
    uint64_t m_MountChangeFrame = 0;
};

// Installs the reader that builds a save-game player's RPG data from its stream. The editor's start-up and
// every program or test that reads save-game players call it.
void RpgInstallServices();
// The player's RPG data as this library's class; null for a player without one (or with another kind).
CRPGData* RpgGetData(const CGdPlayerBase& player);
