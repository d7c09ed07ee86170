#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ScriptAction.h"
#include "ScriptActionFields.h"
#include "ScriptActionLayouts.h"

// Actions on players and teams (quests, experience, coins, CP, goods, avatar spells, game over), on the
// host's visual timer and text, and on the loot the host keeps for script-tagged figures. The players'
// changes go through the script commands, which look the tag up themselves and ignore other categories. Load
// constructors read what follows the type id.

// The quest's state is written unless the player has solved it (2) and the flag is 0; state 2 tells the
// host's listeners even when nobody carries the player tag.
class CScriptActionSetQuestState : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 15;
    static constexpr std::uint8_t kSolved = 2;
    CScriptActionSetQuestState(std::string player, std::string quest, std::uint8_t state,
                               std::int32_t activateSolved);
    explicit CScriptActionSetQuestState(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Player;
    std::string m_Quest;
    std::uint8_t m_State = 0;
    std::int32_t m_ActivateSolved = 0;
};

// A player tag and a u32 handed to a script command (record version 0); described as
// "(Player = '<tag>" <label> <value> ")".
class CScriptActionPlayerValue : public TScriptActionTagValue<std::uint32_t> {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;

protected:
    CScriptActionPlayerValue(std::uint32_t typeId, const char* label, std::string player, std::uint32_t value)
        : TScriptActionTagValue(typeId, std::move(player), value), m_Label(label) {}
    CScriptActionPlayerValue(std::uint32_t typeId, const char* label, CBaseStreamInput& in)
        : TScriptActionTagValue(typeId, in), m_Label(label) {}

private:
    const char* m_Label;
};

class CScriptActionGiveAvatarXP : public CScriptActionPlayerValue {
public:
    static constexpr std::uint32_t kType = 17;
    CScriptActionGiveAvatarXP(std::string player, std::uint32_t experience)
        : CScriptActionPlayerValue(kType, "', XP = ", std::move(player), experience) {}
    explicit CScriptActionGiveAvatarXP(CBaseStreamInput& in)
        : CScriptActionPlayerValue(kType, "', XP = ", in) {}
    void Execute() override;
};

class CScriptActionPlayerAddMoney : public CScriptActionPlayerValue {
public:
    static constexpr std::uint32_t kType = 29;
    CScriptActionPlayerAddMoney(std::string player, std::uint32_t amount)
        : CScriptActionPlayerValue(kType, "', Silver = '", std::move(player), amount) {}
    explicit CScriptActionPlayerAddMoney(CBaseStreamInput& in)
        : CScriptActionPlayerValue(kType, "', Silver = '", in) {}
    void Execute() override;
};

class CScriptActionPlayerSubMoney : public CScriptActionPlayerValue {
public:
    static constexpr std::uint32_t kType = 30;
    CScriptActionPlayerSubMoney(std::string player, std::uint32_t amount)
        : CScriptActionPlayerValue(kType, "', Silver = '", std::move(player), amount) {}
    explicit CScriptActionPlayerSubMoney(CBaseStreamInput& in)
        : CScriptActionPlayerValue(kType, "', Silver = '", in) {}
    void Execute() override;
};

// Raises player 1's CP counter by what the gap to player 2's gives. Its type id has no name.
class CScriptActionPlayerAddCP : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 31;
    CScriptActionPlayerAddCP(std::string player1, std::string player2)
        : CScriptActionPlayerTag(kType, std::move(player1), std::move(player2)) {}
    explicit CScriptActionPlayerAddCP(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// A tag (player or team), a signed amount and a good id: record version 0.
class CScriptActionGoodTransfer : public CScriptAction {
public:
    enum EGood : std::uint32_t { Stone = 1, Silver = 4, Lenya = 5 };
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    // `label` names the tag in the description.
    CScriptActionGoodTransfer(std::uint32_t typeId, const char* label, std::string tag, std::uint32_t good,
                              std::int32_t amount)
        : CScriptAction(typeId), m_Label(label), m_Tag(std::move(tag)), m_Amount(amount), m_Good(good) {}
    CScriptActionGoodTransfer(std::uint32_t typeId, const char* label, CBaseStreamInput& in);

    const char* m_Label;
    std::string m_Tag;
    std::int32_t m_Amount = 0;
    std::uint32_t m_Good = 0;
};

// A positive or zero amount adds to the player's count of the good, a negative one removes (not below 0).
class CScriptActionPlayerTransferGood : public CScriptActionGoodTransfer {
public:
    static constexpr std::uint32_t kType = 32;
    CScriptActionPlayerTransferGood(std::string player, std::uint32_t good, std::int32_t amount)
        : CScriptActionGoodTransfer(kType, "Player", std::move(player), good, amount) {}
    explicit CScriptActionPlayerTransferGood(CBaseStreamInput& in)
        : CScriptActionGoodTransfer(kType, "Player", in) {}
    void Execute() override;
};

// As PlayerTransferGood for every player of the team; nothing for an empty team name. No type name.
class CScriptActionTeamTransferGood : public CScriptActionGoodTransfer {
public:
    static constexpr std::uint32_t kType = 162;
    CScriptActionTeamTransferGood(std::string team, std::uint32_t good, std::int32_t amount)
        : CScriptActionGoodTransfer(kType, "Team", std::move(team), good, amount) {}
    explicit CScriptActionTeamTransferGood(CBaseStreamInput& in)
        : CScriptActionGoodTransfer(kType, "Team", in) {}
    void Execute() override;
};

// Ends the game for every player of the team; nothing for an empty team name. No type name.
class CScriptActionTeamGameOver : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 163;
    explicit CScriptActionTeamGameOver(std::string team) : CScriptActionOneText(kType, std::move(team)) {}
    explicit CScriptActionTeamGameOver(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

class CScriptActionAddSpellAvatar : public CScriptActionPlayerValue {
public:
    static constexpr std::uint32_t kType = 151;
    CScriptActionAddSpellAvatar(std::string player, std::uint32_t spell)
        : CScriptActionPlayerValue(kType, "', Spell = ", std::move(player), spell) {}
    explicit CScriptActionAddSpellAvatar(CBaseStreamInput& in)
        : CScriptActionPlayerValue(kType, "', Spell = ", in) {}
    void Execute() override;
};

// The host's countdown, ignored by the host while one runs.
class CScriptActionStartVisualTimer : public TScriptActionValue<std::uint32_t> {
public:
    static constexpr std::uint32_t kType = 42;
    explicit CScriptActionStartVisualTimer(std::uint32_t seconds) : TScriptActionValue(kType, seconds) {}
    explicit CScriptActionStartVisualTimer(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

class CScriptActionStopVisualTimer : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 43;
    CScriptActionStopVisualTimer() : CScriptActionNoFields(kType) {}
    explicit CScriptActionStopVisualTimer(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void Execute() override;
};

class CScriptActionDisplayVisualText : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 146;
    explicit CScriptActionDisplayVisualText(std::string text)
        : CScriptActionOneText(kType, std::move(text)) {}
    explicit CScriptActionDisplayVisualText(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Loot remembered for a script-tagged figure, so that its respawn carries it. Only saved data makes these.
class CScriptActionAddLoot : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 120;
    CScriptActionAddLoot(std::string tag, std::uint32_t key1, std::uint8_t kind, std::uint32_t key2,
                         std::uint32_t count);
    explicit CScriptActionAddLoot(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::uint32_t m_Key1 = 0;
    std::uint8_t m_Kind = 0;
    std::uint32_t m_Key2 = 0;
    std::uint32_t m_Count = 0;
};

class CScriptActionRemoveLoot : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 121;
    CScriptActionRemoveLoot(std::string tag, std::uint32_t key1, std::uint32_t key2, std::uint32_t count);
    explicit CScriptActionRemoveLoot(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::uint32_t m_Key1 = 0;
    std::uint32_t m_Key2 = 0;
    std::uint32_t m_Count = 0;
};

// Does nothing when executed; its value is kept and saved, and nothing reads it.
class CScriptActionFigureWeaponsHide : public TScriptActionTagValue<std::uint32_t> {
public:
    static constexpr std::uint32_t kType = 128;
    CScriptActionFigureWeaponsHide(std::string tag, std::uint32_t value)
        : TScriptActionTagValue(kType, std::move(tag), value) {}
    explicit CScriptActionFigureWeaponsHide(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
};
