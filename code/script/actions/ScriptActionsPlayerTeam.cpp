/*
 * Turns stored script actions into calls on CGdCommandsScript. An action gets its fields from
 * script arguments or from a saved record, keeps them unchanged, and passes them on when Execute
 * runs, so nearly all game rules sit behind the commands. Where a class reads or writes its own
 * record here, the base part comes first, then a version byte, then the fields in a fixed order
 * that the load constructor and Save must share. Crc feeds fields without the version byte. The
 * one action that looks beyond its own fields is the variable generic item, which resolves script
 * variables at execution.
 */
#include "ScriptActionsPlayerTeam.h"

#include "GdCommandsScript.h"
#include "RPGScriptData.h"
#include "ResUnitID.h"
#include "ScriptActionFields.h"
#include "ScriptMain.h"

// --- building plans and upgrades ---

void CScriptActionPlayerAddBuilding::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Tag, "', Building = ", m_Value, ")");
}

void CScriptActionPlayerAddBuilding::Execute() {
    // The value is stored signed but the command takes it unsigned, so a negative number wraps
    // instead of being refused: -1 arrives as 4294967295. The other casts to std::uint32_t in
    // these actions behave the same way.
    CGdCommandsScript::DoCmdScriptPlayerAddBuilding(m_Tag, std::uint32_t(m_Value));
}

void CScriptActionPlayerAddBuildingUpgrade::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Tag, "', BuildingUpgrade = ", m_Value, ")");
}

void CScriptActionPlayerAddBuildingUpgrade::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerAddBuildingUpgrade(m_Tag, std::uint32_t(m_Value));
}

void CScriptActionPlayerUnitUpgradeAdd::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerUnitUpgradeAdd(m_Tag, std::uint32_t(m_Value));
}

// --- travel stones, fraction, team ---

void CScriptActionPlayerAddTravelStone::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The getters matter here: the inherited m_Player holds the stone tag and m_Tag the player
    // tag, so using the fields directly would swap the two in the text.
    ScriptActionWriteArgs(out, "(Player = '", GetPlayerTag(), "', ", "Tag = '", GetStoneTag(), "')");
}

void CScriptActionPlayerAddTravelStone::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerAddTravelStone(GetPlayerTag(), GetStoneTag());
}

// Accepts exactly the listed values, so the range has a gap: 3 and 8 pass, while 4 to 7, 0 and any
// negative number fail.
bool CScriptActionPlayerChangeFraction::IsPlayableFraction(std::int32_t fraction) {
    switch (fraction) {
        case 1:
        case 2:
        case 3:
        case 8:
        case 9:
            return true;
        default:
            return false;
    }
}

void CScriptActionPlayerChangeFraction::Execute() {
    // The check is made at execution, not at construction or loading. An action holding fraction 5
    // can therefore exist and be saved with that value; it just does nothing when run.
    if (m_Tag.empty() || !IsPlayableFraction(m_Value)) return;
    CGdCommandsScript::DoCmdScriptPlayerChangeFraction(m_Tag, std::uint32_t(m_Value));
}

void CScriptActionPlayerChangeFraction::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Overrides the inherited Save to write kVersion as the version byte; tag and value follow in
    // that order.
    ScriptActionPut(out, kVersion, m_Tag, m_Value);
}

void CScriptActionPlayerChangeTeam::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "'", ", Team = '", m_Tag, "')");
}

void CScriptActionPlayerChangeTeam::Execute() {
    // Here the inherited names fit their content: m_Player is the player tag and m_Tag the team
    // name, in the order the command expects.
    CGdCommandsScript::DoCmdScriptPlayerChangeTeam(m_Player, m_Tag);
}

// --- game over and platforms ---

void CScriptActionPlayerTexts::SaveTexts(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links,
                                         std::uint8_t version) const {
    // The base part has to go out first, because the load constructors hand the stream to
    // CScriptAction before they read the version byte. The version is a parameter since the two
    // derived classes write different ones, 2 for game over and 0 for the platform switch.
    CScriptAction::Save(out, links);
    ScriptActionPut(out, version, m_Player, m_First, m_Second);
}

CScriptActionPlayerGameOver::CScriptActionPlayerGameOver(CBaseStreamInput& in)
    : CScriptActionPlayerTexts(kType, in) {
    std::uint8_t version = 0;
    in >> version;
    // Each older version holds a shorter prefix of the same field list, so a case reads only what
    // its record contains. Fields not read keep their empty strings: a version 1 record with
    // player and first text leaves m_Second empty.
    switch (version) {
        case 2:
            ScriptActionGet(in, m_Player, m_First, m_Second);
            break;
        case 1:
            ScriptActionGet(in, m_Player, m_First);
            break;
        case 0:
            in >> m_Player;
            break;
        // Nothing after the version byte is read, so the player tag stays empty as well as the
        // texts.
        default:
            break;
    }
}

void CScriptActionPlayerGameOver::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "')");
}

void CScriptActionPlayerGameOver::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerGameOver(m_Player, m_First, m_Second);
}

void CScriptActionPlayerGameOver::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // Two actions that differ only in m_Second feed identical data, although Save keeps that text.
    ScriptActionPut(out, m_Player, m_First);
}

void CScriptActionPlayerGameOver::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    SaveTexts(out, links, kVersion);
}

CScriptActionPlayerSwitchPlatform::CScriptActionPlayerSwitchPlatform(CBaseStreamInput& in)
    : CScriptActionPlayerTexts(kType, in) {
    // Read only to move the stream past the version byte. Its value is not tested, so all three
    // strings are expected whatever it says.
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Player, m_First, m_Second);
}

void CScriptActionPlayerSwitchPlatform::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerSwitchPlatform(m_Player, m_First, m_Second);
    // Runs after the switch has been requested, and unconditionally, whether or not the first
    // command found a player.
    CGdCommandsScript::DoCmdScriptRefreshFigures();
}

void CScriptActionPlayerSwitchPlatform::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_First, m_Second);
}

void CScriptActionPlayerSwitchPlatform::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    SaveTexts(out, links, 0);
}

// --- items ---

CScriptActionPlayerItem::CScriptActionPlayerItem(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    // The version is consumed but not tested; the four fields are read for any value.
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Player, m_ItemType, m_ItemId, m_Amount);
}

void CScriptActionPlayerItem::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The text shows the id before the type, while the record and the commands take the type
    // first. Don't take the field order from here.
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "', ID = ", m_ItemId, ", Type = ", m_ItemType,
                          ", Amount = ", m_Amount, ")");
}

void CScriptActionPlayerItem::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_ItemType, m_ItemId, m_Amount);
}

void CScriptActionPlayerItem::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast keeps the version a std::uint8_t, the type the load constructor reads; a bare 0
    // would be an int.
    ScriptActionPut(out, std::uint8_t(0), m_Player, m_ItemType, m_ItemId, m_Amount);
}

void CScriptActionPlayerGiveItem::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerGiveItem(m_Player, std::uint32_t(m_ItemType), std::uint32_t(m_ItemId),
                                                 m_Amount);
}

void CScriptActionPlayerTakeItem::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerTakeItem(m_Player, std::uint32_t(m_ItemType), std::uint32_t(m_ItemId),
                                                 m_Amount);
}

// The script order is prefix, item id, suffix, but CResGenericItemID takes the item id first.
// Prefix 5, item 7 and suffix 2 thus become m_Item(7, 5, 2, level).
CScriptActionPlayerGiveItemGeneric::CScriptActionPlayerGiveItemGeneric(
    std::string playerTag, std::int32_t prefix, std::int32_t itemId, std::int32_t suffix, std::uint16_t level,
    std::uint16_t amount)
    : CScriptAction(kType),
      m_Player(std::move(playerTag)),
      m_Item(std::uint32_t(itemId), std::uint32_t(prefix), std::uint32_t(suffix), level),
      m_Amount(amount) {}

CScriptActionPlayerGiveItemGeneric::CScriptActionPlayerGiveItemGeneric(CBaseStreamInput& in)
    : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    in >> version;
    // A newer version leaves the action with an empty player tag, a default item and amount 0.
    if (version > kVersion) return;
    // The parts are gathered in locals because the item id comes last in the record, and m_Item is
    // built in one step once all are known.
    std::uint32_t prefix = 0, suffix = 0, itemId = 0;
    std::uint16_t level = 0;
    ScriptActionGet(in, m_Player, prefix, suffix, level, m_Amount);
    // Versions 0 and 1 share their layout up to the amount; only version 1 has the item id after
    // it. A version 0 record therefore yields item id 0 with its prefix, suffix and level intact.
    if (version == kVersion) in >> itemId;
    m_Item = CResGenericItemID(itemId, prefix, suffix, level);
}

void CScriptActionPlayerGiveItemGeneric::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerGiveItemGeneric(m_Player, m_Item, m_Amount);
}

void CScriptActionPlayerGiveItemGeneric::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_Item.GetPrefix(), m_Item.GetSuffix(), m_Item.GetLevel(), m_Amount,
                    m_Item.GetID());
}

void CScriptActionPlayerGiveItemGeneric::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Must mirror the load constructor in order and width: prefix, suffix and item id are read
    // back as 32-bit values, level and amount as 16-bit ones. The item id stays behind the amount.
    ScriptActionPut(out, kVersion, m_Player, m_Item.GetPrefix(), m_Item.GetSuffix(), m_Item.GetLevel(),
                    m_Amount, m_Item.GetID());
}

// Stores the names of the variables, not their values; only the amount is fixed at construction.
CScriptActionPlayerGiveVariableItemGeneric::CScriptActionPlayerGiveVariableItemGeneric(
    std::string playerTag, std::string prefixVariable, std::string itemVariable, std::string suffixVariable,
    std::string levelVariable, std::uint16_t amount)
    : CScriptAction(kType),
      m_Player(std::move(playerTag)),
      m_PrefixVariable(std::move(prefixVariable)),
      m_ItemVariable(std::move(itemVariable)),
      m_SuffixVariable(std::move(suffixVariable)),
      m_LevelVariable(std::move(levelVariable)),
      m_Amount(amount) {}

CScriptActionPlayerGiveVariableItemGeneric::CScriptActionPlayerGiveVariableItemGeneric(CBaseStreamInput& in)
    : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Player, m_PrefixVariable, m_ItemVariable, m_SuffixVariable,
                    m_LevelVariable, m_Amount);
}

void CScriptActionPlayerGiveVariableItemGeneric::Execute() {
    CScriptMain* host = CScriptMain::Get();
    // Without a script host there are no variables to look up, so no item is given.
    if (!host) return;
    const CRPGScriptData& variables = host->GetScriptData();
    const CRPGScriptVariable* prefix = variables.GetVariable(m_PrefixVariable);
    const CRPGScriptVariable* item = variables.GetVariable(m_ItemVariable);
    const CRPGScriptVariable* suffix = variables.GetVariable(m_SuffixVariable);
    const CRPGScriptVariable* level = variables.GetVariable(m_LevelVariable);
    // All four variables must exist, or nothing is given. Only existence is tested: a variable
    // whose integer value is 0 passes and its 0 is used.
    if (!prefix || !item || !suffix || !level) return;
    // Item id goes first, as the constructor of CResGenericItemID requires. The level is cut to 16
    // bits, so a variable holding 65537 gives level 1.
    const CResGenericItemID generic(
        std::uint32_t(item->GetIntegerValue()), std::uint32_t(prefix->GetIntegerValue()),
        std::uint32_t(suffix->GetIntegerValue()), std::uint16_t(level->GetIntegerValue()));
    CGdCommandsScript::DoCmdScriptPlayerGiveItemGeneric(m_Player, generic, m_Amount);
}

void CScriptActionPlayerGiveVariableItemGeneric::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // Feeds the variable names, so a change in a variable's value does not alter what this action
    // contributes.
    ScriptActionPut(out, m_Player, m_PrefixVariable, m_ItemVariable, m_SuffixVariable, m_LevelVariable,
                    m_Amount);
}

void CScriptActionPlayerGiveVariableItemGeneric::Save(CBaseStreamOutput& out,
                                                      CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Saving names rather than values means a reloaded action still picks up whatever the
    // variables hold when it runs.
    ScriptActionPut(out, std::uint8_t(0), m_Player, m_PrefixVariable, m_ItemVariable, m_SuffixVariable,
                    m_LevelVariable, m_Amount);
}

// --- heroes, kills, kits ---

void CScriptActionPlayerHeroAdd::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "', Template = ", m_Tag, ")");
}

void CScriptActionPlayerHeroAdd::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerHeroAdd(m_Player, m_Tag);
}

void CScriptActionPlayerHeroRemove::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "',", " Hero = ", "'", m_Tag, "')");
}

void CScriptActionPlayerHeroRemove::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerHeroRemove(m_Player, m_Tag);
}

void CScriptActionPlayerKillCountInc::Execute() {
    // m_First is the unit id and m_Second its category; CResUnitID takes them in that order.
    CGdCommandsScript::DoCmdScriptPlayerKillCountInc(
        m_Tag, CResUnitID(std::uint32_t(m_First), std::uint32_t(m_Second)));
}

void CScriptActionPlayerKitCreate::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(PlayerKit = '", m_Text, "')");
}

void CScriptActionPlayerKitCreate::Execute() {
    CGdCommandsScript::DoCmdScriptPlayerKitCreate(m_Text);
}

void CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam::Execute() {
    // The record keeps the team name in m_Player and the player tag in m_Tag, so the getters put
    // them back into the order the command takes.
    CGdCommandsScript::DoCmdScriptPlayerVanishRTS(GetPlayerTag(), GetTeamName());
}

void CScriptActionTransferPlayerkit::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "', PlayerKit = '", m_Tag, "')");
}

void CScriptActionTransferPlayerkit::Execute() {
    CGdCommandsScript::DoCmdScriptTransferPlayerKit(m_Player, m_Tag);
}

// --- teams and travel ---

void CScriptActionTeamSetCommonSight::Execute() {
    // m_Tag holds a team name here, not a player tag.
    CGdCommandsScript::DoCmdScriptTeamSetCommonSight(m_Tag, std::uint32_t(m_Value));
}

void CScriptActionPlatformTravelEnable::Execute() {
    // The value is forwarded as a number, not reduced to true or false here.
    CGdCommandsScript::DoCmdScriptPlatformTravelEnable(std::uint32_t(m_Value));
}
