#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "GdCommandsScript.h"
#include "MatVector2.h"
#include "ScriptActionLayouts.h"
#include "ScriptActionsFigure.h"

// World-object and entity actions: buildings changing sides or destroyed, map objects replaced, turned or
// placed, levers, portals, weather, atmosphere sounds, abilities, loot, impostors and levels. Load
// constructors read what follows the type id.

// The living buildings of the tag leave their owner and join the team (team 0 for an unknown name).
class CScriptActionBuildingChangeTeam : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 133;
    CScriptActionBuildingChangeTeam(std::string tag, std::string teamName)
        : CScriptActionTwoTexts(kType, std::move(tag), std::move(teamName)) {}
    explicit CScriptActionBuildingChangeTeam(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override { CGdCommandsScript::DoCmdScriptBuildingChangeTeam(m_First, m_Second); }
};

// The living, attackable buildings of the tag are destroyed.
using CScriptActionKillBuilding = TScriptActionTagCommand<75, &CGdCommandsScript::DoCmdScriptKillBuilding>;
// The portals among the objects of the tag: one disabling less, or one more (they count).
using CScriptActionPortalEnable = TScriptActionTagCommand<85, &CGdCommandsScript::DoCmdScriptPortalEnable>;
using CScriptActionPortalDisable = TScriptActionTagCommand<86, &CGdCommandsScript::DoCmdScriptPortalDisable>;

// The tagged object is deleted (type 0), turned (its own type) or replaced by an object of the type at the
// position, which keeps the tag.
class CScriptActionChangeObject : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 25;

    CScriptActionChangeObject(std::string tag, std::int32_t objectType, float x, float y, float angle);
    explicit CScriptActionChangeObject(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::int32_t m_ObjectType = 0;
    CMatVector2 m_Position;
    float m_Angle = 0.0f;
};

// Creates an object of the type at the position, or at the target tag's entity, whose place then becomes the
// action's position (so that a later save writes it); nothing while the target names nothing.
class CScriptActionPlaceObject : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 28;

    CScriptActionPlaceObject(std::int32_t objectType, float x, float y, float angle, std::string tag);
    CScriptActionPlaceObject(std::int32_t objectType, std::string targetTag, float angle, std::string tag);
    explicit CScriptActionPlaceObject(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const CMatVector2& GetPosition() const { return m_Position; }

private:
    void PutFields(CBaseStreamOutput& out) const;

    std::int32_t m_ObjectType = 0;
    CMatVector2 m_Position;
    float m_Angle = 0.0f;
    std::string m_Tag;
    std::string m_TargetTag;
};

// The tagged entity's lever is enabled (not 0) or disabled.
class CScriptActionLeverEnable
    : public TScriptActionTagSwitch<58, &CGdCommandsScript::DoCmdScriptLeverEnable> {
public:
    using TScriptActionTagSwitch::TScriptActionTagSwitch;
    void WriteDescription(CBaseStreamTextOutput& out) const override;
};

// The tagged entity's lever takes the switch state.
class CScriptActionLeverSwitchState : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 59;
    CScriptActionLeverSwitchState(std::string tag, std::int32_t state)
        : TScriptActionTagValue(kType, std::move(tag), state) {}
    explicit CScriptActionLeverSwitchState(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override { CGdCommandsScript::DoCmdScriptLeverSwitchState(m_Tag, m_Value); }
};

// The weather turns to the file over the transition time (ms); keep (not 0) holds it against the schedule.
class CScriptActionWeatherSet : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 73;
    static constexpr std::uint8_t kVersion = 1;
    // The transition of the short form, and of version 0 records, which carry none.
    static constexpr std::int32_t kDefaultTime = 300;

    CScriptActionWeatherSet(std::string file, std::int32_t keep, std::int32_t time = kDefaultTime)
        : CScriptAction(kType), m_File(std::move(file)), m_Keep(keep), m_Time(time) {}
    explicit CScriptActionWeatherSet(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    std::int32_t GetTime() const { return m_Time; }

private:
    std::string m_File;
    std::int32_t m_Keep = 0;
    std::int32_t m_Time = kDefaultTime;
};

// The tagged atmosphere zone takes the two sound names (day, night). Described by its type name alone.
class CScriptActionAtmoZoneChangeType : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 125;
    CScriptActionAtmoZoneChangeType(std::string tag, std::string firstSound, std::string secondSound)
        : CScriptAction(kType),
          m_Tag(std::move(tag)),
          m_FirstSound(std::move(firstSound)),
          m_SecondSound(std::move(secondSound)) {}
    explicit CScriptActionAtmoZoneChangeType(CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::string m_FirstSound;
    std::string m_SecondSound;
};

// A tag and an ability type, held whole and fed whole but saved as its low 16 bits (record version 1).
class CScriptActionEntityAbility : public CScriptAction {
public:
    static constexpr std::uint8_t kVersion = 1;

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const std::string& GetTag() const { return m_Tag; }
    std::int32_t GetAbility() const { return m_Ability; }

protected:
    CScriptActionEntityAbility(std::uint32_t typeId, std::string tag, std::int32_t ability)
        : CScriptAction(typeId), m_Tag(std::move(tag)), m_Ability(ability) {}
    // Version 1 reads a 16-bit type, version 0 a one-byte type; other versions carry neither tag nor type.
    CScriptActionEntityAbility(std::uint32_t typeId, CBaseStreamInput& in);

    std::string m_Tag;
    std::int32_t m_Ability = 0;
};

template <std::uint32_t Type, void (*Command)(const std::string&, std::uint32_t)>
class TScriptActionEntityAbility : public CScriptActionEntityAbility {
public:
    static constexpr std::uint32_t kType = Type;
    TScriptActionEntityAbility(std::string tag, std::int32_t ability)
        : CScriptActionEntityAbility(kType, std::move(tag), ability) {}
    explicit TScriptActionEntityAbility(CBaseStreamInput& in) : CScriptActionEntityAbility(kType, in) {}
    void Execute() override { Command(m_Tag, std::uint32_t(m_Ability)); }
};

// Every entity of the tag without an ability of the type gets one; or loses the one it has.
using CScriptActionEntityAbilityAdd =
    TScriptActionEntityAbility<83, &CGdCommandsScript::DoCmdScriptEntityAbilityAdd>;
using CScriptActionEntityAbilityRemove =
    TScriptActionEntityAbility<84, &CGdCommandsScript::DoCmdScriptEntityAbilityRemove>;

// Adds one loot slot repeat-count times to the tagged entity, rolling its loot each time. Item id 0 stands
// for a random id from 300 to 1128, drawn once per execution from the C library's generator (not the game
// logic's). Described by its type name alone.
class CScriptActionEntityLootAdd : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 126;
    static constexpr std::uint32_t kRandomItemFirst = 300;
    static constexpr std::uint32_t kRandomItemCount = 829;

    CScriptActionEntityLootAdd(std::string tag, std::uint8_t chance, std::int32_t kind, std::int32_t itemId,
                               std::int32_t repeat, std::int32_t level, std::int32_t genericBase);
    explicit CScriptActionEntityLootAdd(CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::uint8_t m_Chance = 0;
    std::int32_t m_Kind = 0;
    std::int32_t m_ItemId = 0;
    std::int32_t m_Repeat = 0;
    // Only the low 16 bits reach the slot.
    std::int32_t m_Level = 0;
    std::int32_t m_GenericBase = 0;
};

// Removes loot of the tagged entity: all of it, the generic loot (kind 2), or that of the item id.
// Described by its type name alone.
class CScriptActionEntityLootRemove : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 139;

    CScriptActionEntityLootRemove(std::string tag, std::int32_t kind, std::int32_t itemId, std::int32_t all)
        : CScriptAction(kType), m_Tag(std::move(tag)), m_Kind(kind), m_ItemId(itemId), m_All(all) {}
    explicit CScriptActionEntityLootRemove(CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::int32_t m_Kind = 0;
    std::int32_t m_ItemId = 0;
    std::int32_t m_All = 0;
};

// The first impostor whose NPC tag is the name becomes active (value not 0) or inactive.
using CScriptActionImpostorModify =
    TScriptActionTagSwitch<145, &CGdCommandsScript::DoCmdScriptImpostorModify>;

// The figures and buildings of the tag take the level's low 16 bits.
class CScriptActionSetLevel : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 141;
    CScriptActionSetLevel(std::string tag, std::int32_t level) : TScriptActionTagValue(kType, std::move(tag), level) {}
    explicit CScriptActionSetLevel(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void Execute() override { CGdCommandsScript::DoCmdScriptSetLevel(m_Tag, std::uint16_t(m_Value)); }
};

// The living NPC figures follow the human avatar's level again. Neither described nor fed.
class CScriptActionIncreaseLevel : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 158;
    CScriptActionIncreaseLevel() : CScriptActionNoFields(kType) {}
    explicit CScriptActionIncreaseLevel(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& /*out*/) const override {}
    void Crc(CBaseStreamOutput& /*out*/) const override {}
    void Execute() override { CGdCommandsScript::DoCmdScriptRefreshFigures(); }
};

// The human player's ("pl_Human") Surian-with-avatar flag. Neither described nor fed; record version 1.
class CScriptActionSetSurianWithAvatar : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 161;
    static constexpr std::uint8_t kVersion = 1;
    explicit CScriptActionSetSurianWithAvatar(std::int32_t value) : CScriptAction(kType), m_Value(value) {}
    // The version byte is not looked at.
    explicit CScriptActionSetSurianWithAvatar(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& /*out*/) const override {}
    void Crc(CBaseStreamOutput& /*out*/) const override {}
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Execute() override { CGdCommandsScript::DoCmdScriptSetSurianWithAvatar(std::uint32_t(m_Value)); }

    std::int32_t GetValue() const { return m_Value; }

private:
    std::int32_t m_Value = 0;
};
