/*
 * Carries out script actions that change a player's quests, experience, coins, goods and spells,
 * end a team's game, drive the visual timer and text, and keep loot for tagged figures. An action
 * is built from values or from a saved record, and Execute then hands its fields to a script
 * command or to the script host; quest actions may do both. Where a class here has its own record,
 * Save writes the base part, a version byte of 0 and the fields, and the load constructor must
 * read them in that same order. The checksum takes the same fields in the same order, without the
 * version byte.
 */
#include "ScriptActionsPlayer.h"

#include "GdCommandsScript.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "ResMain.h"
#include "ScriptMain.h"

// --- quests, experience, coins, goods, spells ---

CScriptActionSetQuestState::CScriptActionSetQuestState(std::string player, std::string quest,
                                                       std::uint8_t state, std::int32_t activateSolved)
    : CScriptAction(kType),
      m_Player(std::move(player)),
      m_Quest(std::move(quest)),
      m_State(state),
      m_ActivateSolved(activateSolved) {}

CScriptActionSetQuestState::CScriptActionSetQuestState(CBaseStreamInput& in) : CScriptAction(kType, in) {
    // The version byte has to be read to reach the fields behind it, but its value selects
    // nothing: one layout is read whatever it says.
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Player, m_Quest, m_State, m_ActivateSolved);
}

void CScriptActionSetQuestState::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The state is a uint8_t, a character type; the cast passes it on as a number, so that state 2
    // is not taken for a character.
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "', Quest = '", m_Quest,
                          "', State = ", unsigned(m_State), ", ActivateSolved = ", m_ActivateSolved, ")");
}

void CScriptActionSetQuestState::Execute() {
    // The cast gives null both for a tag without an entity and for an entity that is not a player,
    // so one test below covers both.
    const auto* player = dynamic_cast<const CGdPlayerBase*>(ScriptEntityOfTag(m_Player));
    // The database's quest look-up treats an unknown name as a critical error: ask first.
    if (player && CResMain::HasInstance() && CResMain::GetInstance().QuestTagExists(m_Quest)) {
        // Starts at 0, which is not kSolved, so a player without RPG data counts as not having
        // solved the quest and the command is still called.
        std::uint32_t current = 0;
        if (const IGdRPGData* data = player->GetRPGData())
            data->FindQuestState(CResMain::GetInstance().QuestGet(m_Quest).GetID(), current);
        // With a current state of 2 and a flag of 0, a request for state 1 is dropped; with a flag
        // of 1 it goes through. With a current state of 1 the flag does not matter.
        if (current != kSolved || m_ActivateSolved != 0)
            CGdCommandsScript::DoCmdScriptSetQuestState(m_Player, m_Quest, m_State);
    }
    // Stands outside the player test on purpose of order: the host is also told when the quest
    // name is unknown or the write was skipped because the quest was already solved. The call
    // passes neither player nor quest.
    if (m_State == kSolved) {
        if (CScriptMain* host = CScriptMain::Get()) host->SetQuestState();
    }
}

void CScriptActionSetQuestState::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_Quest, m_State, m_ActivateSolved);
}

void CScriptActionSetQuestState::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast makes the version a single-byte type, matching the uint8_t the load constructor
    // reads; a bare 0 would be an int.
    ScriptActionPut(out, std::uint8_t(0), m_Player, m_Quest, m_State, m_ActivateSolved);
}

void CScriptActionPlayerValue::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The label brings the quote that closes the tag: tag "pl_Human1", label "', XP = " and value
    // 50 give "(Player = 'pl_Human1', XP = 50)".
    ScriptActionWriteArgs(out, "(Player = '", m_Tag, m_Label, m_Value, ")");
}

void CScriptActionGiveAvatarXP::Execute() {
    CGdCommandsScript::DoCmdScriptGiveAvatarXP(m_Tag, m_Value);
}

void CScriptActionPlayerAddMoney::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerAddMoney(m_Tag, m_Value);
}

void CScriptActionPlayerSubMoney::Execute() {
    // The amount is unsigned, so taking coins has its own command instead of a negative amount,
    // unlike the signed good transfers.
    CGdCommandsScript::DoCmdScriptPlayerSubMoney(m_Tag, m_Value);
}

void CScriptActionPlayerAddCP::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player1 = '", m_Player, "', Player2 = '", m_Tag, ")");
}

void CScriptActionPlayerAddCP::Execute() {
    // The order matters: m_Player is player 1, whose counter rises, and m_Tag is player 2, who is
    // only compared against.
    CGdCommandsScript::DoCmdScriptPlayerAddCP(m_Player, m_Tag);
}

// The label is not part of the record; the derived class supplies it again on loading. Only the
// pointer is kept, so the text must outlive the action, as the string literals passed by the
// derived classes do.
CScriptActionGoodTransfer::CScriptActionGoodTransfer(std::uint32_t typeId, const char* label,
                                                     CBaseStreamInput& in)
    : CScriptAction(typeId, in), m_Label(label) {
    std::uint8_t version = 0;
    // The record holds the amount before the good, while the value constructor takes the good
    // first.
    ScriptActionGet(in, version, m_Tag, m_Amount, m_Good);
}

void CScriptActionGoodTransfer::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(", m_Label, " = '", m_Tag, "', Good = '", m_Good, ", Amount = ", m_Amount,
                          ")");
}

void CScriptActionGoodTransfer::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Amount, m_Good);
}

void CScriptActionGoodTransfer::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Amount, m_Good);
}

void CScriptActionPlayerTransferGood::Execute() {
    // The command takes the good before the amount, the reverse of the record. Both are 32-bit
    // integers that convert silently, so swapping them would still compile.
    CGdCommandsScript::DoCmdScriptPlayerTransferGood(m_Tag, m_Good, m_Amount);
}

void CScriptActionTeamTransferGood::Execute() {
    // An empty team name stops here, before the command; the player transfer above has no such
    // test and passes its tag on as it is.
    if (!m_Tag.empty()) CGdCommandsScript::DoCmdScriptTeamTransferGood(m_Tag, m_Good, m_Amount);
}

void CScriptActionTeamGameOver::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Team = '", m_Text, "')");
}

void CScriptActionTeamGameOver::Execute() {
    if (!m_Text.empty()) CGdCommandsScript::DoCmdScriptTeamGameOver(m_Text);
}

void CScriptActionAddSpellAvatar::Execute() {
    CGdCommandsScript::DoCmdScriptAddSpellAvatar(m_Tag, m_Value);
}

// --- the visual timer and text ---

void CScriptActionStartVisualTimer::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Seconds = ", m_Value, ")");
}

void CScriptActionStartVisualTimer::Execute() {
    // Without a script host the start is dropped, not kept for later; the other host calls in
    // these actions behave the same way.
    if (CScriptMain* host = CScriptMain::Get()) host->StartVisualTimer(m_Value);
}

void CScriptActionStopVisualTimer::Execute() {
    if (CScriptMain* host = CScriptMain::Get()) host->StopVisualTimer();
}

void CScriptActionDisplayVisualText::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(text = ", m_Text, ")");
}

void CScriptActionDisplayVisualText::Execute() {
    if (CScriptMain* host = CScriptMain::Get()) host->DisplayVisualText(m_Text);
}

// --- loot of script-tagged figures ---

CScriptActionAddLoot::CScriptActionAddLoot(std::string tag, std::uint32_t key1, std::uint8_t kind,
                                           std::uint32_t key2, std::uint32_t count)
    : CScriptAction(kType), m_Tag(std::move(tag)), m_Key1(key1), m_Kind(kind), m_Key2(key2), m_Count(count) {}

CScriptActionAddLoot::CScriptActionAddLoot(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // This order is the record's and differs from the host call in Execute, where the kind comes
    // before the first key.
    ScriptActionGet(in, version, m_Tag, m_Key1, m_Kind, m_Key2, m_Count);
}

void CScriptActionAddLoot::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The brackets stay empty, so two loot actions with different fields read alike in a
    // description; the fields show only in the record and the checksum.
    ScriptActionWriteArgs(out, "()");
}

void CScriptActionAddLoot::Execute() {
    // Kind and first key are both unsigned integers, so exchanging them would compile and cut the
    // key down to 8 bits.
    if (CScriptMain* host = CScriptMain::Get()) host->AddUnitLoot(m_Tag, m_Kind, m_Key1, m_Key2, m_Count);
}

void CScriptActionAddLoot::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Key1, m_Kind, m_Key2, m_Count);
}

void CScriptActionAddLoot::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Key1, m_Kind, m_Key2, m_Count);
}

CScriptActionRemoveLoot::CScriptActionRemoveLoot(std::string tag, std::uint32_t key1, std::uint32_t key2,
                                                 std::uint32_t count)
    : CScriptAction(kType), m_Tag(std::move(tag)), m_Key1(key1), m_Key2(key2), m_Count(count) {}

CScriptActionRemoveLoot::CScriptActionRemoveLoot(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // Unlike the record for adding loot, this one has no kind byte between the two keys, so the
    // two layouts cannot be read for one another.
    ScriptActionGet(in, version, m_Tag, m_Key1, m_Key2, m_Count);
}

void CScriptActionRemoveLoot::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "()");
}

void CScriptActionRemoveLoot::Execute() {
    // Loot to remove is named by its two keys and a count alone; no kind is passed to the host.
    if (CScriptMain* host = CScriptMain::Get()) host->RemoveUnitLoot(m_Tag, m_Key1, m_Key2, m_Count);
}

void CScriptActionRemoveLoot::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Key1, m_Key2, m_Count);
}

void CScriptActionRemoveLoot::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Key1, m_Key2, m_Count);
}

void CScriptActionFigureWeaponsHide::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // Tag and value are left out of the text; loading, saving and the checksum are inherited from
    // the tag-and-value base.
    ScriptActionWriteArgs(out, "()");
}
