#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ScriptAction.h"
#include "ScriptActionFields.h"

// Actions on script variables, time stamps and a tagged entity's health or mana. A player tag names the
// owner of the script data: empty for the host's global data, else a player or computer clan with RPG data;
// a tag naming anything else makes the action do nothing. Load constructors read what follows the type id.

// The operators of ValueModify and CounterModify.
enum EScriptValueOperator : std::uint8_t {
    kScriptValueAdd = 0,
    kScriptValueSubtract = 1,
    kScriptValueDivide = 2,
    kScriptValueMultiply = 3,
    kScriptValueAssign = 4,
    kScriptValueSwitch = 5,
};

// a op v for the operators 0 to 4, wrapping at 32 bits; false (nothing to store) for another operator, a
// division by 0 and INT_MIN / -1.
bool ScriptValueApply(std::uint8_t op, std::int32_t a, std::int32_t v, std::int32_t& result);

class CScriptActionValueModify : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 0;
    // Records (player, variable) with the host.
    CScriptActionValueModify(std::string player, std::string name, std::int32_t value, std::uint8_t op);
    explicit CScriptActionValueModify(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    // A missing variable is made an integer of 0 first; only the integer value is written, so a string
    // variable keeps its text.
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Player;
    std::string m_Name;
    std::int32_t m_Value = 0;
    std::uint8_t m_Operator = 0;
};

// Variable 1 op variable 2 into variable 1; Switch exchanges the two. A tag that no entity carries (an empty
// one included) names the global data. Neither variable is made: a missing one makes the action do nothing.
class CScriptActionCounterModify : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 1;
    // Records both (player, variable) pairs with the host.
    CScriptActionCounterModify(std::string player1, std::string name1, std::string player2, std::string name2,
                               std::uint8_t op);
    explicit CScriptActionCounterModify(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Name1;
    std::string m_Player1;
    std::string m_Name2;
    std::string m_Player2;
    std::uint8_t m_Operator = 0;
};

// A stamp name and an owner tag, saved in that order behind the class's version byte; records of an older
// version hold the name alone.
class CScriptActionTimeStamp : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    // `feedMark`: the feed has a zero byte before the fields.
    CScriptActionTimeStamp(std::uint32_t typeId, std::uint8_t version, bool feedMark, std::string stamp,
                           std::string player)
        : CScriptAction(typeId),
          m_Stamp(std::move(stamp)),
          m_Player(std::move(player)),
          m_Version(version),
          m_FeedMark(feedMark) {}
    CScriptActionTimeStamp(std::uint32_t typeId, std::uint8_t version, bool feedMark, CBaseStreamInput& in);

    std::string m_Stamp;
    std::string m_Player;

private:
    std::uint8_t m_Version;
    bool m_FeedMark;
};

// Restarts (or makes) the named stamp at the current step.
class CScriptActionTimeStampSet : public CScriptActionTimeStamp {
public:
    static constexpr std::uint32_t kType = 3;
    explicit CScriptActionTimeStampSet(std::string stamp, std::string player = "")
        : CScriptActionTimeStamp(kType, 0, true, std::move(stamp), std::move(player)) {}
    explicit CScriptActionTimeStampSet(CBaseStreamInput& in) : CScriptActionTimeStamp(kType, 0, true, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Disables the named stamp; its step stays. Record version 1.
class CScriptActionTimeStampReset : public CScriptActionTimeStamp {
public:
    static constexpr std::uint32_t kType = 4;
    explicit CScriptActionTimeStampReset(std::string stamp, std::string player = "")
        : CScriptActionTimeStamp(kType, 1, false, std::move(stamp), std::move(player)) {}
    explicit CScriptActionTimeStampReset(CBaseStreamInput& in)
        : CScriptActionTimeStamp(kType, 1, false, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Percent of the maximum assigned (unclamped), added or subtracted (clamped) on a living figure's health or
// mana or a living building's health; a health change tells the hit listeners.
class CScriptActionHealthManaModify : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 6;
    enum EOperator : std::uint8_t { Assign = 0, Add = 1, Subtract = 2 };
    enum EKind : std::uint8_t { Health = 0, Mana = 1 };
    CScriptActionHealthManaModify(std::string tag, std::uint8_t op, std::uint32_t percent, std::uint8_t kind);
    explicit CScriptActionHealthManaModify(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::uint32_t m_Percent = 0;
    std::uint8_t m_Operator = 0;
    std::uint8_t m_Kind = 0;
};

// A draw of the game's generator scaled into minimum .. maximum. The global data's variable must exist (else
// nothing is drawn); a player's is set through its text, made when missing.
class CScriptActionValueRandom : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 7;
    // Records (player, variable) with the host.
    CScriptActionValueRandom(std::string player, std::string name, std::uint32_t minimum,
                             std::uint32_t maximum);
    explicit CScriptActionValueRandom(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    // The value a draw r (0 .. 65535) gives.
    static std::int32_t Scale(std::uint16_t r, std::uint32_t minimum, std::uint32_t maximum);

private:
    std::string m_Player;
    std::string m_Name;
    std::uint32_t m_Minimum = 0;
    std::uint32_t m_Maximum = 0;
};

// The host's SetVariable: the global data for an empty tag, else the tagged human player's.
class CScriptActionStringVariableSet : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 36;
    CScriptActionStringVariableSet(std::string player, std::string name, std::string value);
    CScriptActionStringVariableSet(std::string name, std::string value);
    explicit CScriptActionStringVariableSet(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Name;
    std::string m_Value;
    std::string m_Player;
};
