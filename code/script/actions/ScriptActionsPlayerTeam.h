#pragma once

#include <cstdint>
#include <string>

#include "ResGenericItemID.h"
#include "ScriptActionLayouts.h"

// Player and team actions: what a player (or computer clan) owns or is, through the script commands, which
// ignore a tag that names no player or clan. Load constructors read what follows the type id; every record
// is of version 0 unless the class says otherwise.

// A player and a number (a building type, a building upgrade, a unit upgrade).
class CScriptActionPlayerAddBuilding : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 62;
    CScriptActionPlayerAddBuilding(std::string playerTag, std::int32_t buildingType)
        : TScriptActionTagValue(kType, std::move(playerTag), buildingType) {}
    explicit CScriptActionPlayerAddBuilding(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

class CScriptActionPlayerAddBuildingUpgrade : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 63;
    CScriptActionPlayerAddBuildingUpgrade(std::string playerTag, std::int32_t upgrade)
        : TScriptActionTagValue(kType, std::move(playerTag), upgrade) {}
    explicit CScriptActionPlayerAddBuildingUpgrade(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Described by its type name, which id 144 lacks: the description is empty.
class CScriptActionPlayerUnitUpgradeAdd : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 144;
    CScriptActionPlayerUnitUpgradeAdd(std::string playerTag, std::int32_t upgrade)
        : TScriptActionTagValue(kType, std::move(playerTag), upgrade) {}
    explicit CScriptActionPlayerUnitUpgradeAdd(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void Execute() override;
};

// Claims the unclaimed travel stones of the stone tag for the player. The record holds the stone tag first,
// the reverse of the Lua order.
class CScriptActionPlayerAddTravelStone : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 103;
    CScriptActionPlayerAddTravelStone(std::string playerTag, std::string stoneTag)
        : CScriptActionPlayerTag(kType, std::move(stoneTag), std::move(playerTag)) {}
    explicit CScriptActionPlayerAddTravelStone(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    const std::string& GetPlayerTag() const { return m_Tag; }
    const std::string& GetStoneTag() const { return m_Player; }
};

// Sets the player's fraction, only to a playable race (1, 2, 3, 8 or 9) and only for a non-empty tag. Its
// record is of version 1 (an older one reads the same fields); it feeds nothing and describes nothing, not
// even its type.
class CScriptActionPlayerChangeFraction : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 159;
    static constexpr std::uint8_t kVersion = 1;
    CScriptActionPlayerChangeFraction(std::string playerTag, std::int32_t fraction)
        : TScriptActionTagValue(kType, std::move(playerTag), fraction) {}
    explicit CScriptActionPlayerChangeFraction(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput&) const override {}
    void Execute() override;
    void Crc(CBaseStreamOutput&) const override {}
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    static bool IsPlayableFraction(std::int32_t fraction);
};

// The player, its figures and its buildings move into the named team; an unknown team changes nothing.
class CScriptActionPlayerChangeTeam : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 57;
    CScriptActionPlayerChangeTeam(std::string playerTag, std::string teamName)
        : CScriptActionPlayerTag(kType, std::move(playerTag), std::move(teamName)) {}
    explicit CScriptActionPlayerChangeTeam(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// A player's tag and two texts for the player's listeners.
class CScriptActionPlayerTexts : public CScriptAction {
public:
    const std::string& GetPlayerTag() const { return m_Player; }
    const std::string& GetFirstText() const { return m_First; }
    const std::string& GetSecondText() const { return m_Second; }

protected:
    CScriptActionPlayerTexts(std::uint32_t typeId, std::string playerTag, std::string first,
                             std::string second)
        : CScriptAction(typeId),
          m_Player(std::move(playerTag)),
          m_First(std::move(first)),
          m_Second(std::move(second)) {}
    // The base part only; the class reads its version and texts.
    CScriptActionPlayerTexts(std::uint32_t typeId, CBaseStreamInput& in) : CScriptAction(typeId, in) {}
    void SaveTexts(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links, std::uint8_t version) const;

    std::string m_Player;
    std::string m_First;
    std::string m_Second;
};

// A player not yet over is declared game over with the two texts. Record version 2; version 1 lacks the
// second text, version 0 both, any other version carries no text. The second text is not fed.
class CScriptActionPlayerGameOver : public CScriptActionPlayerTexts {
public:
    static constexpr std::uint32_t kType = 74;
    static constexpr std::uint8_t kVersion = 2;
    explicit CScriptActionPlayerGameOver(std::string playerTag)
        : CScriptActionPlayerTexts(kType, std::move(playerTag), "", "") {}
    CScriptActionPlayerGameOver(std::string playerTag, std::string first, std::string second)
        : CScriptActionPlayerTexts(kType, std::move(playerTag), std::move(first), std::move(second)) {}
    explicit CScriptActionPlayerGameOver(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
};

// The player's listeners are asked to switch to the platform the texts name; then the living NPC figures
// follow the avatar's level again. Described by its type name alone.
class CScriptActionPlayerSwitchPlatform : public CScriptActionPlayerTexts {
public:
    static constexpr std::uint32_t kType = 129;
    CScriptActionPlayerSwitchPlatform(std::string playerTag, std::string first, std::string second)
        : CScriptActionPlayerTexts(kType, std::move(playerTag), std::move(first), std::move(second)) {}
    explicit CScriptActionPlayerSwitchPlatform(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
};

// A player, an item type and id and an amount (the low 16 bits of what the script gives).
class CScriptActionPlayerItem : public CScriptAction {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::string& GetPlayerTag() const { return m_Player; }
    std::int32_t GetItemType() const { return m_ItemType; }
    std::int32_t GetItemId() const { return m_ItemId; }
    std::uint16_t GetAmount() const { return m_Amount; }

protected:
    CScriptActionPlayerItem(std::uint32_t typeId, std::string playerTag, std::int32_t itemType,
                            std::int32_t itemId, std::uint16_t amount)
        : CScriptAction(typeId),
          m_Player(std::move(playerTag)),
          m_ItemType(itemType),
          m_ItemId(itemId),
          m_Amount(amount) {}
    CScriptActionPlayerItem(std::uint32_t typeId, CBaseStreamInput& in);

    std::string m_Player;
    std::int32_t m_ItemType = 0;
    std::int32_t m_ItemId = 0;
    std::uint16_t m_Amount = 0;
};

// The items go into the inventory for the item types 1 to 3; the player's listeners hear of the gift
// whatever the type.
class CScriptActionPlayerGiveItem : public CScriptActionPlayerItem {
public:
    static constexpr std::uint32_t kType = 34;
    // Item types as scripts name them.
    enum EItemType : std::int32_t { Equipment = 1, Generic = 2, Misc = 3 };
    CScriptActionPlayerGiveItem(std::string playerTag, std::int32_t itemType, std::int32_t itemId,
                                std::uint16_t amount)
        : CScriptActionPlayerItem(kType, std::move(playerTag), itemType, itemId, amount) {}
    explicit CScriptActionPlayerGiveItem(CBaseStreamInput& in) : CScriptActionPlayerItem(kType, in) {}
    void Execute() override;
};

// Up to the amount is taken from the slots holding the item, in inventory order.
class CScriptActionPlayerTakeItem : public CScriptActionPlayerItem {
public:
    static constexpr std::uint32_t kType = 35;
    CScriptActionPlayerTakeItem(std::string playerTag, std::int32_t itemType, std::int32_t itemId,
                                std::uint16_t amount)
        : CScriptActionPlayerItem(kType, std::move(playerTag), itemType, itemId, amount) {}
    explicit CScriptActionPlayerTakeItem(CBaseStreamInput& in) : CScriptActionPlayerItem(kType, in) {}
    void Execute() override;
};

// A generic item (item id, prefix, suffix, level) given to the player. Record version 1: player, prefix,
// suffix, level, amount, item id; version 0 lacks the item id, any other version carries nothing (the
// numbers stay 0). Described by its type name alone.
class CScriptActionPlayerGiveItemGeneric : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 123;
    static constexpr std::uint8_t kVersion = 1;
    // Lua gives the prefix before the item id.
    CScriptActionPlayerGiveItemGeneric(std::string playerTag, std::int32_t prefix, std::int32_t itemId,
                                       std::int32_t suffix, std::uint16_t level, std::uint16_t amount);
    explicit CScriptActionPlayerGiveItemGeneric(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::string& GetPlayerTag() const { return m_Player; }
    const CResGenericItemID& GetItem() const { return m_Item; }
    std::uint16_t GetAmount() const { return m_Amount; }

private:
    std::string m_Player;
    CResGenericItemID m_Item;
    std::uint16_t m_Amount = 0;
};

// As the generic item, with prefix, item id, suffix and level read from the script variables of those names
// when it executes (their integer values; the level's low 16 bits); nothing when one of them is missing.
// Described by its type name alone.
class CScriptActionPlayerGiveVariableItemGeneric : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 136;
    CScriptActionPlayerGiveVariableItemGeneric(std::string playerTag, std::string prefixVariable,
                                               std::string itemVariable, std::string suffixVariable,
                                               std::string levelVariable, std::uint16_t amount);
    explicit CScriptActionPlayerGiveVariableItemGeneric(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Player;
    std::string m_PrefixVariable;
    std::string m_ItemVariable;
    std::string m_SuffixVariable;
    std::string m_LevelVariable;
    std::uint16_t m_Amount = 0;
};

// A hero of the template joins the player unless it has one.
class CScriptActionPlayerHeroAdd : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 76;
    CScriptActionPlayerHeroAdd(std::string playerTag, std::string heroTemplate)
        : CScriptActionPlayerTag(kType, std::move(playerTag), std::move(heroTemplate)) {}
    explicit CScriptActionPlayerHeroAdd(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// The named hero leaves the player; its figure, when it has one, is killed and removed.
class CScriptActionPlayerHeroRemove : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 91;
    CScriptActionPlayerHeroRemove(std::string playerTag, std::string heroName)
        : CScriptActionPlayerTag(kType, std::move(playerTag), std::move(heroName)) {}
    explicit CScriptActionPlayerHeroRemove(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// One kill of the unit (id and category) for every player or clan carrying the tag. Described by its type
// name alone.
class CScriptActionPlayerKillCountInc : public CScriptActionTagTwoNumbers {
public:
    static constexpr std::uint32_t kType = 109;
    CScriptActionPlayerKillCountInc(std::string playerTag, std::int32_t unitId, std::int32_t unitCategory)
        : CScriptActionTagTwoNumbers(kType, std::move(playerTag), unitId, unitCategory) {}
    explicit CScriptActionPlayerKillCountInc(CBaseStreamInput& in) : CScriptActionTagTwoNumbers(kType, in) {}
    void Execute() override;
};

// A player kit entity of the name, unless an entity carries that tag already.
class CScriptActionPlayerKitCreate : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 137;
    explicit CScriptActionPlayerKitCreate(std::string kitName)
        : CScriptActionOneText(kType, std::move(kitName)) {}
    explicit CScriptActionPlayerKitCreate(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// The player's ordinary figures vanish; with a known team its buildings become ownerless members of that
// team. The record holds the team name first, the reverse of the Lua order. Described by its type name
// alone.
class CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 127;
    CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam(std::string playerTag, std::string teamName)
        : CScriptActionPlayerTag(kType, std::move(teamName), std::move(playerTag)) {}
    explicit CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam(CBaseStreamInput& in)
        : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override { CScriptAction::WriteDescription(out); }
    void Execute() override;
    const std::string& GetPlayerTag() const { return m_Tag; }
    const std::string& GetTeamName() const { return m_Player; }
};

// The player takes over the buildings, figures and goods of the player kit, which ends.
class CScriptActionTransferPlayerkit : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 19;
    CScriptActionTransferPlayerkit(std::string playerTag, std::string kitTag)
        : CScriptActionPlayerTag(kType, std::move(playerTag), std::move(kitTag)) {}
    explicit CScriptActionTransferPlayerkit(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// The named team's common sight; nothing for an unknown team. Described by its type name alone.
class CScriptActionTeamSetCommonSight : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 119;
    CScriptActionTeamSetCommonSight(std::string teamName, std::int32_t value)
        : TScriptActionTagValue(kType, std::move(teamName), value) {}
    explicit CScriptActionTeamSetCommonSight(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void Execute() override;
};

// The game's platform-travel switch. Described by its type name alone.
class CScriptActionPlatformTravelEnable : public TScriptActionValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 104;
    explicit CScriptActionPlatformTravelEnable(std::int32_t value) : TScriptActionValue(kType, value) {}
    explicit CScriptActionPlatformTravelEnable(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void Execute() override;
};
