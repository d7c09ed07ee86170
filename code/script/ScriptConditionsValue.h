#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ScriptCondition.h"

// Conditions on script variables and time stamps, on a player's money, goods, items, buildings and figures,
// on tagged entities' health, spells and levers, on a tag's existence, and the condition that asks a Lua
// function. They evaluate on every update and look their entities up again each time. A player is an entity
// of category 7 or 11; an empty player tag names the host's global script data. Load constructors read what
// follows the type id.

// A variable compared with a constant or with a second variable, whose reading then becomes the constant.
class CScriptConditionValue : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 8;
    enum EComparison : std::uint8_t { More = 0, Less = 1, Equal = 2 };
    CScriptConditionValue(std::string playerTag, std::string name, std::int32_t value,
                          std::uint8_t comparison);
    CScriptConditionValue(std::string playerTag, std::string name, std::string secondPlayerTag,
                          std::string secondName, std::uint8_t comparison);
    explicit CScriptConditionValue(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    // False for a missing variable or a tag naming no player. A second variable that cannot be read keeps the
    // constant.
    void Update() override;
    std::int32_t GetCompareValue() const { return m_CompareValue; }

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::int32_t m_CompareValue = 0;
    std::string m_SecondPlayerTag;
    std::string m_SecondName;
    std::string m_PlayerTag;
    std::string m_Name;
    std::uint8_t m_Comparison = 0;
};

// A time stamp that has been running for at least `steps` steps. The player tag is not saved.
class CScriptConditionTimeElapsed : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 9;
    CScriptConditionTimeElapsed(std::string name, std::uint32_t steps, std::string playerTag = {});
    explicit CScriptConditionTimeElapsed(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::string m_Name;
    std::uint32_t m_Steps = 0;
};

// The health (kind 0) or mana (kind 1) of the tagged entities at `percent` of their maximum or more.
class CScriptConditionHasManaHealth : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 15;
    CScriptConditionHasManaHealth(std::string tag, std::uint8_t percent, std::uint8_t kind);
    explicit CScriptConditionHasManaHealth(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_Tag;
    std::uint8_t m_Percent = 0;
    std::uint8_t m_Kind = 0;
};

// At least `amount` living buildings of the player (counted in 8 bits), only completed ones when asked.
class CScriptConditionPlayerBuildingCount : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 16;
    CScriptConditionPlayerBuildingCount(std::string playerTag, std::uint8_t amount,
                                        std::uint32_t onlyCompleted);
    explicit CScriptConditionPlayerBuildingCount(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint8_t m_Amount = 0;
    std::uint32_t m_OnlyCompleted = 0;
};

// At least `amount` living figures of the player; workers, heroes and the avatar only when their flag says
// so.
class CScriptConditionPlayerFigureCount : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 17;
    CScriptConditionPlayerFigureCount(std::string playerTag, std::uint8_t amount,
                                      std::uint32_t countWorkers = 1, std::uint32_t countAvatar = 1);
    // Versions 0 and 1 lack the flags that came later; a missing flag is 1.
    explicit CScriptConditionPlayerFigureCount(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;
    // Record version 2.
    std::uint8_t GetRecordVersion() const override { return 2; }
    std::uint32_t GetCountWorkers() const { return m_CountWorkers; }
    std::uint32_t GetCountAvatar() const { return m_CountAvatar; }

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::uint32_t m_CountWorkers = 1;
    std::uint32_t m_CountAvatar = 1;
    std::uint8_t m_Amount = 0;
    std::string m_PlayerTag;
};

// At least `amount` living figures of the player with the unit number; true for a tag naming nothing.
class CScriptConditionPlayerUnitExists : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 18;
    CScriptConditionPlayerUnitExists(std::string playerTag, std::uint32_t unitId, std::uint8_t amount);
    explicit CScriptConditionPlayerUnitExists(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint32_t m_UnitId = 0;
    std::uint8_t m_Amount = 0;
};

class CScriptConditionPlayerHasMoney : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 23;
    CScriptConditionPlayerHasMoney(std::string playerTag, std::uint32_t silver);
    explicit CScriptConditionPlayerHasMoney(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint32_t m_Silver = 0;
};

class CScriptConditionPlayerHasGood : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 24;
    CScriptConditionPlayerHasGood(std::string playerTag, std::uint32_t good, std::uint32_t amount);
    explicit CScriptConditionPlayerHasGood(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint32_t m_Good = 0;
    std::uint32_t m_Amount = 0;
};

// At least `amount` living buildings of the player of one building type; with an upgrade id, only buildings
// in which that upgrade has state 1.
class CScriptConditionPlayerBuildingExists : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 25;
    CScriptConditionPlayerBuildingExists(std::string playerTag, std::uint32_t type, std::uint32_t buildingId,
                                         std::uint8_t amount, std::uint32_t onlyCompleted);
    CScriptConditionPlayerBuildingExists(std::string playerTag, std::uint32_t type, std::uint32_t buildingId,
                                         std::uint32_t upgradeId, std::uint8_t amount,
                                         std::uint32_t onlyCompleted);
    explicit CScriptConditionPlayerBuildingExists(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    // Kept and saved; nothing reads it.
    std::uint32_t m_Type = 0;
    std::uint32_t m_BuildingId = 0;
    std::uint32_t m_UpgradeId = 0;
    std::uint8_t m_Amount = 0;
    std::uint32_t m_OnlyCompleted = 0;
};

// A tagged figure under a link of the spell.
class CScriptConditionFigureSpellActive : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 26;
    CScriptConditionFigureSpellActive(std::string tag, std::uint32_t spell);
    explicit CScriptConditionFigureSpellActive(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_Tag;
    std::uint32_t m_Spell = 0;
};

// The game's own item check of the player's inventory (and equipment, and heroes, when asked).
class CScriptConditionPlayerHasItem : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 28;
    CScriptConditionPlayerHasItem(std::string playerTag, std::uint32_t itemType, std::uint32_t itemId,
                                  std::uint16_t amount, std::uint32_t searchEquipment,
                                  std::uint32_t searchHeroes);
    explicit CScriptConditionPlayerHasItem(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::uint32_t m_ItemType = 0;
    std::uint32_t m_ItemId = 0;
    std::uint16_t m_Amount = 0;
    std::uint32_t m_SearchEquipment = 0;
    std::uint32_t m_SearchHeroes = 0;
};

// A tagged lever object in the switch state sought.
class CScriptConditionLeverState : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 33;
    CScriptConditionLeverState(std::string tag, std::uint32_t state);
    explicit CScriptConditionLeverState(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_Tag;
    std::uint32_t m_State = 0;
};

// An entity carries the tag. The previous value is never updated, so every true update is an edge.
class CScriptConditionTagExists : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 59;
    explicit CScriptConditionTagExists(std::string tag);
    explicit CScriptConditionTagExists(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_Tag;
};

class CScriptConditionHeroHasItemEquipped : public CScriptFieldCondition {
public:
    static constexpr std::uint32_t kTypeId = 61;
    CScriptConditionHeroHasItemEquipped(std::string playerTag, std::string heroTag, std::uint32_t itemId);
    explicit CScriptConditionHeroHasItemEquipped(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Update() override;

private:
    void PutFields(CBaseStreamOutput& out) const override;
    std::string m_PlayerTag;
    std::string m_HeroTag;
    std::uint32_t m_ItemId = 0;
};

// Asks the host's Lua state. Mode 0 and 3: true; 1: the global function of that name, called with its own
// name, whose numeric result is the value; 2: "ForAllFigures"() and true; 4: "ForEachFigure"(i) for i = 0 ..
// 9999 and true. The previous value is never updated. Its record is empty (not even the base record), so a
// save game carries only the type id: a condition read back is a restored one, which calls nothing and stays
// false.
class CScriptConditionTestLuaFunction : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 62;
    static constexpr std::uint32_t kForEachFigureCalls = 10000;
    CScriptConditionTestLuaFunction(std::string function, std::uint32_t mode);
    // Reads nothing; writes one line to the script log.
    explicit CScriptConditionTestLuaFunction(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    // A Lua error, a missing function or a result that is not a number: value 0, the message written to the
    // script log and taken off the Lua stack.
    void Update() override;
    bool IsRestored() const { return m_Restored; }
    const std::string& GetFunction() const { return m_Function; }
    std::uint32_t GetFunctionMode() const { return m_FunctionMode; }

private:
    std::string m_Function;
    std::uint32_t m_FunctionMode = 1;
    bool m_Restored = false;
};
