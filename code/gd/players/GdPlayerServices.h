#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GtAttack.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdEntity;
class CRPGDataListener;
class CResGenericItemID;
class CResItemSlot;
class CResUnitID;

// What the players need of others: a player's RPG data (implemented above the game world, by the RPG data
// library) and the computer players' rules, which the computer-player library installs, and the buildings'
// own aspects, which answer from the buildings' floor. Each service is reached through Get(); Set(service)
// installs another (not owned), Set(nullptr) the default again.

// What the RPG data's character at one position (0 the avatar, n hero n − 1) gives its figure.
struct SGdCharacterStats {
    uint16_t Level = 1;
    uint16_t HealthBase = 0;
    uint16_t HealthEquip = 0;
    uint16_t ArmorBase = 0;
    uint16_t ArmorEquip = 0;
    uint16_t ManaBase = 0;
    uint16_t ManaEquip = 0;
    std::vector<CGtAttack> Attacks;
    std::vector<uint32_t> Abilities;
};

// A player's RPG data (heroes, avatar, inventories, spell books, quests). Owned by the player that read it
// from a save game; a player read from a map has none.
class IGdRPGData {
public:
    virtual ~IGdRPGData() = default;
    // The record as the player embeds it, its own version byte first.
    virtual void Save(CBaseStreamOutput& out) const = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const = 0;
    virtual void DebugDump(CBaseStreamTextOutput& out) const = 0;
    // Listeners are not owned.
    virtual void AddListener(CRPGDataListener* listener, const char* name) = 0;
    virtual void RemoveListener(CRPGDataListener* listener) = 0;
    // The avatar's level.
    virtual uint16_t GetAvatarLevel() const = 0;
    // The record's first byte: the player value of loot rolls.
    virtual uint8_t GetPlayerValue() const = 0;
    // Records in the spell set of the avatar, or of the hero at `heroPosition`, when the spell's recast ends.
    virtual void SetAvatarSpell(uint32_t /*spellId*/, uint32_t /*recastEnd*/) {}
    virtual void SetHeroSpell(uint16_t /*heroPosition*/, uint32_t /*spellId*/, uint32_t /*recastEnd*/) {}
    // Adds a claimed travel stone to the player's list of known stones.
    virtual void AddTravelStone(const std::string& /*worldMap*/, const std::string& /*stoneName*/,
                                const std::string& /*uiTag*/, const std::string& /*uiTagHeader*/,
                                uint32_t /*step*/) {}

    // --- characters (position 0 the avatar, n hero n − 1; heroes by their 0-based hero position) ---
    // Fills the stat record of the character at the position; false when there is none.
    virtual bool GetCharacterStats(uint8_t /*position*/, SGdCharacterStats& /*out*/) const { return false; }
    // `CRPGData::IsPositionFlagged`: the figure of the position shows flag 0x80.
    virtual bool IsPositionFlagged(uint8_t /*position*/) const { return false; }
    // The spells of the character's spell book.
    virtual std::vector<uint32_t> GetSpellBook(uint8_t /*position*/) const { return {}; }
    // The avatar's unit number (`CResMain::UnitGetAvatar`) and whether the avatar is female.
    virtual uint32_t GetAvatarUnit() const { return 0; }
    virtual bool IsAvatarFemale() const { return false; }
    // `CRPGData::GetHero`: the hero's unit number (`CResMain::UnitGetHero`), its name and its skills.
    virtual uint32_t GetHeroUnit(uint16_t /*heroPosition*/) const { return 0; }
    virtual std::string GetHeroName(uint16_t /*heroPosition*/) const { return {}; }
    virtual std::vector<uint32_t> GetHeroSkills(uint16_t /*heroPosition*/) const { return {}; }
    // The head record (`CResMain::HeadGet`) and the female flag of the character at a position (0 the
    // avatar, n hero n − 1); 0 and false for a missing character.
    virtual uint16_t GetCharacterHead(uint8_t /*position*/) const { return 0; }
    virtual bool IsCharacterFemale(uint8_t position) const { return position == 0 && IsAvatarFemale(); }
    // The party's follow target (the item the avatar rides) while one is set, else 0.
    virtual uint32_t GetFollowTarget() const { return 0; }
    // What the avatar's visual last showed it riding (0: nothing) and the visualisation frame of its last
    // mount change; written by the visual, never stored.
    virtual void SetAvatarMount(uint32_t /*itemId*/) {}
    virtual uint64_t GetMountChangeFrame() const { return 0; }
    virtual void SetMountChangeFrame(uint64_t /*frame*/) {}
    // The avatar's learned skills.
    virtual std::vector<uint32_t> GetAvatarSkills() const { return {}; }

    // --- trade ---
    virtual uint32_t GetCoins() const { return 0; }
    virtual void AddCoins(uint32_t /*n*/) {}
    // Never below 0.
    virtual void RemoveCoins(uint32_t /*n*/) {}
    // A copy of the item at a place: container kind 1 is the mouse inventory (position 0 holds the picked-up
    // item), other kinds the backpack and the equipment. The result is empty where nothing lies.
    virtual CResItemSlot GetInventoryItem(uint32_t kind, uint16_t position) const;
    // Where the character's inventory (position 0 the avatar, n hero n − 1) holds an item of the id;
    // 0xFFFF when it holds none.
    virtual uint16_t FindInventoryItem(uint8_t /*position*/, uint32_t /*itemId*/) const { return 0xFFFF; }
    // Puts the item at the place and tells the RPG data's listeners.
    virtual void PutItem(uint32_t /*kind*/, uint16_t /*position*/, const CResItemSlot& /*item*/) {}
    // Returns the picked-up item to the place it was taken from and empties mouse position 0.
    virtual void ReturnMouseItem() {}
    // Removes pieces from a place.
    virtual void RemoveItems(uint32_t /*kind*/, uint16_t /*position*/, uint16_t /*count*/) {}
    // Sets the inventory's two view values back to 0 (done after a purchase).
    virtual void ResetInventoryView() {}
    // Puts a looted item into the inventory and tells the listeners; false when it did not fit.
    virtual bool AddItem(const CResItemSlot& /*item*/) { return false; }
    // The mouse inventory refuses to let its item go (while an exchange is under way).
    virtual bool IsMouseLocked() const { return false; }

    // --- the players' commands (values out of range change nothing; none reports a failure) ---
    // The mouse takes, places, merges or swaps with the slot of the container (2 to 24).
    virtual void MouseExchange(uint8_t /*container*/, uint16_t /*slot*/, uint16_t /*amount*/, uint32_t /*amountFlag*/) {}
    // Empties the mouse; its item is gone.
    virtual void DiscardMouseItem() {}
    virtual void SortInventory() {}
    // Character 0 the avatar, 1 to 5 the heroes; equipment slot 4 or 0xFFFF lets the equipment choose.
    virtual void EquipItem(uint8_t /*character*/, uint16_t /*equipmentSlot*/, uint8_t /*container*/, uint16_t /*slot*/) {}
    virtual void LearnSkill(uint8_t /*character*/, uint32_t /*skill*/) {}
    // Memory 19 the avatar's, 20 to 24 the heroes'.
    virtual void RemoveSpellFromMemory(uint8_t /*memory*/, uint16_t /*slot*/) {}
    virtual void SetDefensiveMode(uint8_t /*character*/, uint32_t /*value*/) {}
    virtual void SetOffensiveMode(uint8_t /*character*/, uint32_t /*value*/) {}
    virtual void SetHeroAutoSkill(uint8_t /*hero*/, uint32_t /*flag*/) {}
    virtual void SetHeroAutoSpellMemory(uint8_t /*hero*/, uint32_t /*flag*/) {}
    virtual void SetPartyFollowMode(uint32_t /*value*/) {}
    virtual void Set3rdPersonAttackMode(uint32_t /*value*/) {}
    // The avatar's third-person attack mode as last set (0 until set).
    virtual uint32_t Get3rdPersonAttackMode() const { return 0; }
    // Sets the party's follow target when none is set and `target` is not 0; clears it otherwise.
    virtual void SetPartyFollow(uint32_t /*target*/) {}
    // The avatar's death ends the player's game (game over instead of the avatar-died event); false until
    // the RPG data says so.
    virtual bool EndsGameOnAvatarDeath() const { return false; }
    virtual void HeroAddXP(uint32_t /*amount*/) {}

    // --- what map scripts change (nothing without the RPG data) ---
    // Where items lie for HoldsItem: character 0 the avatar, n hero n − 1.
    enum EItemPlace : uint32_t { ITEMS_INVENTORY = 0, ITEMS_MOUSE = 1, ITEMS_EQUIPMENT = 2 };
    // The container kind of the avatar's backpack for GetInventoryItem and RemoveItems.
    static constexpr uint32_t kAvatarInventory = 2;
    // The place holds at least `count` of the item (kind as CResItemSlot's types, id).
    virtual bool HoldsItem(uint8_t /*character*/, uint32_t /*place*/, uint32_t /*kind*/, uint32_t /*id*/,
                           uint32_t /*count*/) const {
        return false;
    }
    // The positions of the avatar's backpack holding the item, in order.
    virtual std::vector<uint16_t> FindInventoryItems(uint32_t /*kind*/, uint32_t /*id*/) const { return {}; }
    // Tells the listeners the player received the item; `generic` is the generic item (empty for others).
    virtual void NotifyItemReceived(uint32_t /*kind*/, uint32_t /*id*/, uint16_t /*count*/,
                                    const CResGenericItemID& /*generic*/) {}
    virtual uint32_t GetCP() const { return 0; }
    virtual void AddCP(uint32_t /*amount*/) {}
    virtual uint32_t AddSpell(uint32_t /*spell*/) { return 0; }
    // A building type or a building upgrade (the other 0) becomes buildable.
    virtual void AddToBuildList(uint32_t /*buildingType*/, uint32_t /*upgrade*/) {}
    virtual void AddUnitUpgrade(uint32_t /*upgrade*/) {}
    // The hero's position index; 0xFFFF when the RPG data has no hero of that name.
    virtual uint16_t GetHeroPosition(const std::string& /*name*/) const { return 0xFFFF; }
    virtual uint32_t HeroExists(const std::string& /*name*/) const { return 0; }
    virtual uint32_t HeroAdd(uint16_t /*position*/, const std::string& /*name*/) { return 0; }
    virtual uint32_t HeroRemove(const std::string& /*name*/) { return 0; }
    // One more kill of the unit for every active quest that counts it.
    virtual void IncKillCount(const CResUnitID& /*unit*/) {}
    virtual uint32_t SetQuestState(uint32_t /*quest*/, uint32_t /*state*/, uint8_t /*playerValue*/) { return 0; }
    // The quest's state in the quest book; false for a quest the player never met.
    virtual bool FindQuestState(uint32_t /*quest*/, uint32_t& /*state*/) const { return false; }
    virtual void SetSurianWord(uint32_t /*value*/) {}
    virtual uint32_t GetSurianWord() const { return 0; }
};

// Reads the RPG data record that follows a player's save-game record. The RPG data library installs the
// reader (RpgInstallServices); Set(nullptr) uninstalls it, and Get() with none installed throws
// std::logic_error "no RPG data service is installed".
class IGdRPGDataReader {
public:
    virtual ~IGdRPGDataReader() = default;
    // Throws what the record's reader throws.
    virtual std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) = 0;
    static IGdRPGDataReader& Get();
    static void Set(IGdRPGDataReader* service);
};

// The computer players' fixed rules about races and buildings, answered from the AI's race tables
// (AiInstallServices makes them the default). Get() with none installed throws std::logic_error "no AI rules
// are installed". Test doubles override what they need; the rest answers as a race without buildings.
class IGdAiRules {
public:
    virtual ~IGdAiRules() = default;
    // `AiRaceMainBuildingType`: the building type of the race's main building; 0 for none.
    virtual uint16_t AiRaceMainBuildingType(uint32_t race) const = 0;
    // `AiRaceStoneBuildingType`, `AiRaceSilverBuildingType`, `AiRaceLenyaBuildingType`: the race's
    // resource buildings for goods 1, 4 and 5; 0 for none.
    virtual uint16_t AiRaceStoneBuildingType(uint32_t /*race*/) const { return 0; }
    virtual uint16_t AiRaceSilverBuildingType(uint32_t /*race*/) const { return 0; }
    virtual uint16_t AiRaceLenyaBuildingType(uint32_t /*race*/) const { return 0; }
    // `AiResourceBuildingType`: the race's building that takes in goods of `resourceKind`; 0 for none.
    virtual uint16_t AiResourceBuildingType(uint32_t /*resourceKind*/, uint32_t /*race*/) const { return 0; }
    // `AiResourceKindOfBuilding`: the good the race's resource building of that type yields; 0 for none.
    virtual uint32_t AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) const = 0;
    // `CAiClan::IsClanInactive` of the computer player's clan; a player without a clan is never inactive.
    virtual bool IsClanInactive(uint32_t /*playerId*/) const { return false; }
    static IGdAiRules& Get();
    static void Set(IGdAiRules* service);
    // Installs `service` and makes it the one Set(nullptr) returns to.
    static void SetDefault(IGdAiRules* service);
};

// What a player asks of its buildings. The default answers from the buildings themselves, their building
// upgrade aspects (type 18) and their unit production aspects (type 4), on the buildings' floor
// (GdPlayerBuildings.cpp); tests install doubles.
class IGdPlayerBuildings {
public:
    enum EFlags : uint32_t {
        BUILDING_FINISHED = 1,
        BUILDING_RTS = 2,
    };
    virtual ~IGdPlayerBuildings() = default;
    // The building's flag bits (EFlags); 0 for an entity that is no building.
    virtual uint32_t GetBuildingFlags(const CGdEntity& building) const = 0;
    // The building's upgrade aspect (type 18) reports the building upgrade.
    virtual bool ProvidesBuildingUpgrade(const CGdEntity& building, uint32_t upgradeId) const = 0;
    // When the building carries a unit production aspect (type 4): cancels its orders that need a
    // building of the type, or the building upgrade.
    virtual void CancelOrdersNeedingBuilding(CGdEntity& building, uint16_t buildingType) = 0;
    virtual void CancelOrdersNeedingUpgrade(CGdEntity& building, uint32_t upgradeId) = 0;
    static IGdPlayerBuildings& Get();
    static void Set(IGdPlayerBuildings* service);
};
