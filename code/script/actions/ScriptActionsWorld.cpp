/*
 * Loads, saves, describes, checksums and runs script actions on buildings, levers, map objects,
 * weather, atmosphere zones, abilities and loot, plus one flag of the human player. Execute hands
 * the stored fields to a static command of CGdCommandsScript, after any narrowing, tag lookup or
 * random draw. Save writes the base part, a version byte and then the fields; the load constructor
 * takes them back in that order, so a change to one needs the same change in the other. The Crc
 * methods here feed the base part and the fields but leave the version byte out.
 */
#include "ScriptActionsWorld.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectLoot.h"
#include "ResRand.h"
#include "ScriptActionFields.h"

// --- buildings, levers ---

void CScriptActionBuildingChangeTeam::WriteDescription(CBaseStreamTextOutput& out) const {
    // The base class writes first, so the arguments in parentheses follow whatever it puts out.
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_First, "', Team = '", m_Second, "')");
}

void CScriptActionLeverEnable::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Enable = ", m_Value, ")");
}

void CScriptActionLeverSwitchState::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The label says Enabled, but the number is the switch state that Execute passes on.
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Enabled = ", m_Value, ")");
}

// --- objects ---

CScriptActionChangeObject::CScriptActionChangeObject(std::string tag, std::int32_t objectType, float x, float y,
                                                     float angle)
    : CScriptAction(kType), m_Tag(std::move(tag)), m_ObjectType(objectType), m_Position(x, y), m_Angle(angle) {}

CScriptActionChangeObject::CScriptActionChangeObject(CBaseStreamInput& in) : CScriptAction(kType, in) {
    // The byte is read to get past it and is not tested: the fields are taken in the one layout
    // that Save writes.
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_ObjectType, m_Position, m_Angle);
}

void CScriptActionChangeObject::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', X = ", m_Position.x, ", Y = ", m_Position.y,
                          ", Angle = ", m_Angle, ", ID = ", m_ObjectType, ")");
}

// Only the low 16 bits of the type reach the command, so a stored 65541 arrives as 5, while Crc
// and Save put out the whole value.
void CScriptActionChangeObject::Execute() {
    CGdCommandsScript::DoCmdScriptChangeObject(m_Tag, std::uint16_t(m_ObjectType), m_Position, m_Angle);
}

void CScriptActionChangeObject::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_ObjectType, m_Position, m_Angle);
}

void CScriptActionChangeObject::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_ObjectType, m_Position, m_Angle);
}

CScriptActionPlaceObject::CScriptActionPlaceObject(std::int32_t objectType, float x, float y, float angle,
                                                   std::string tag)
    : CScriptAction(kType), m_ObjectType(objectType), m_Position(x, y), m_Angle(angle), m_Tag(std::move(tag)) {}

// This form has no position of its own yet: it stays at 0, 0 until Execute finds the target and
// fills it in. A description, checksum or save made before that shows the zeros.
CScriptActionPlaceObject::CScriptActionPlaceObject(std::int32_t objectType, std::string targetTag, float angle,
                                                   std::string tag)
    : CScriptAction(kType),
      m_ObjectType(objectType),
      m_Position(0.0f, 0.0f),
      m_Angle(angle),
      m_Tag(std::move(tag)),
      m_TargetTag(std::move(targetTag)) {}

CScriptActionPlaceObject::CScriptActionPlaceObject(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_ObjectType, m_Position, m_Angle, m_Tag, m_TargetTag);
}

void CScriptActionPlaceObject::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', X = ", m_Position.x, ", Y = ", m_Position.y,
                          ", Angle = ", m_Angle, ", ID = ", m_ObjectType, ", TargetTag = '", m_TargetTag, "')");
}

void CScriptActionPlaceObject::Execute() {
    // An empty target tag skips the lookup and uses the stored position. Otherwise the helper
    // writes the entity's place straight into m_Position, so each run looks the target up afresh,
    // and Crc, Save and GetPosition give the new place from then on. When the lookup fails,
    // nothing is placed.
    if (!m_TargetTag.empty() && !ScriptActionGroundPositionOfTag(m_TargetTag, m_Position)) return;
    CGdCommandsScript::DoCmdScriptPlaceObject(std::uint16_t(m_ObjectType), m_Position, m_Angle, m_Tag);
}

// Crc and Save share this list, which keeps their field order equal. The load constructor has its
// own copy of the order and must be changed along with it.
void CScriptActionPlaceObject::PutFields(CBaseStreamOutput& out) const {
    ScriptActionPut(out, m_ObjectType, m_Position, m_Angle, m_Tag, m_TargetTag);
}

void CScriptActionPlaceObject::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    PutFields(out);
}

void CScriptActionPlaceObject::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The version byte is written here and not in PutFields, because Crc uses that too and feeds
    // no version.
    out << std::uint8_t(0);
    PutFields(out);
}

// --- weather, atmosphere ---

CScriptActionWeatherSet::CScriptActionWeatherSet(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_File, m_Keep);
    // A version 0 record ends after the keep value, so reading a time there would eat into the
    // data that follows. m_Time then keeps its member default of 300.
    if (version != 0) in >> m_Time;
}

void CScriptActionWeatherSet::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(File = '", m_File, "', Keep = ", m_Keep, ")");
}

void CScriptActionWeatherSet::Execute() {
    CGdCommandsScript::DoCmdScriptWeatherSet(m_File, std::uint32_t(m_Keep), std::uint32_t(m_Time));
}

void CScriptActionWeatherSet::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_File, m_Keep, m_Time);
}

void CScriptActionWeatherSet::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The current version is written whatever was loaded: a version 0 record comes back out as
    // version 1 with the time 300 spelled out.
    ScriptActionPut(out, kVersion, m_File, m_Keep, m_Time);
}

CScriptActionAtmoZoneChangeType::CScriptActionAtmoZoneChangeType(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_FirstSound, m_SecondSound);
}

void CScriptActionAtmoZoneChangeType::Execute() {
    CGdCommandsScript::DoCmdScriptAtmoZoneChangeType(m_Tag, m_FirstSound, m_SecondSound);
}

void CScriptActionAtmoZoneChangeType::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_FirstSound, m_SecondSound);
}

void CScriptActionAtmoZoneChangeType::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_FirstSound, m_SecondSound);
}

// --- abilities ---

CScriptActionEntityAbility::CScriptActionEntityAbility(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    // The version is read alone, because it decides how wide the ability that follows is. With a
    // version other than 0 or 1 nothing more is read, and the tag stays empty and the ability 0.
    std::uint8_t version = 0;
    in >> version;
    if (version == 1) {
        // The local variable sets the width taken from the stream; reading into the 32-bit
        // m_Ability directly would not match the record.
        std::uint16_t ability = 0;
        ScriptActionGet(in, m_Tag, ability);
        m_Ability = ability;
    } else if (version == 0) {
        std::uint8_t ability = 0;
        ScriptActionGet(in, m_Tag, ability);
        m_Ability = ability;
    }
}

void CScriptActionEntityAbility::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "',", " Ability = ", "'", m_Ability, "')");
}

void CScriptActionEntityAbility::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // The whole ability is fed here, unlike in Save: 70000 is fed as 70000 but saved as 4464, the
    // value a reload then holds.
    ScriptActionPut(out, m_Tag, m_Ability);
}

void CScriptActionEntityAbility::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast makes the field 16 bits wide, as the version 1 branch of the load constructor
    // expects.
    ScriptActionPut(out, kVersion, m_Tag, std::uint16_t(m_Ability));
}

// --- loot ---

CScriptActionEntityLootAdd::CScriptActionEntityLootAdd(std::string tag, std::uint8_t chance, std::int32_t kind,
                                                       std::int32_t itemId, std::int32_t repeat,
                                                       std::int32_t level, std::int32_t genericBase)
    : CScriptAction(kType),
      m_Tag(std::move(tag)),
      m_Chance(chance),
      m_Kind(kind),
      m_ItemId(itemId),
      m_Repeat(repeat),
      m_Level(level),
      m_GenericBase(genericBase) {}

CScriptActionEntityLootAdd::CScriptActionEntityLootAdd(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_Chance, m_Kind, m_ItemId, m_Repeat, m_Level, m_GenericBase);
}

// Fills a local slot and leaves the members alone, so an item id of 0 stays 0 in Crc and Save and
// is drawn again on the next run. The draw is made unsigned before the remainder, which keeps it
// from 0 to 828: a draw of 1000 leaves 171 and gives item 471.
void CScriptActionEntityLootAdd::Execute() {
    CGdLootEntry slot;
    slot.DropChance = m_Chance;
    slot.ItemType = m_Kind;
    slot.ItemID = std::uint32_t(m_ItemId);
    slot.Level = std::uint16_t(m_Level);
    slot.Skill = std::uint32_t(m_GenericBase);
    // Drawn once, so every repetition adds the same item.
    if (slot.ItemID == 0) slot.ItemID = kRandomItemFirst + std::uint32_t(ResRand()) % kRandomItemCount;
    // A repeat count of 0 or less adds nothing, though an item id of 0 has used up a random draw
    // by then.
    for (std::int32_t i = 0; i < m_Repeat; ++i) CGdCommandsScript::DoCmdScriptEntityLootAdd(m_Tag, slot);
}

void CScriptActionEntityLootAdd::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Chance, m_Kind, m_ItemId, m_Repeat, m_Level, m_GenericBase);
}

void CScriptActionEntityLootAdd::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Chance, m_Kind, m_ItemId, m_Repeat, m_Level, m_GenericBase);
}

CScriptActionEntityLootRemove::CScriptActionEntityLootRemove(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_Kind, m_ItemId, m_All);
}

void CScriptActionEntityLootRemove::Execute() {
    // Kind and item id are passed even when all loot is to go; the choice between them is left to
    // the command. Any non-zero m_All counts as true.
    CGdCommandsScript::DoCmdScriptEntityLootRemove(m_Tag, std::uint32_t(m_Kind), std::uint32_t(m_ItemId),
                                                   m_All != 0);
}

void CScriptActionEntityLootRemove::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Kind, m_ItemId, m_All);
}

void CScriptActionEntityLootRemove::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Kind, m_ItemId, m_All);
}

// --- the human player's flag ---

CScriptActionSetSurianWithAvatar::CScriptActionSetSurianWithAvatar(CBaseStreamInput& in)
    : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Value);
}

void CScriptActionSetSurianWithAvatar::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Version 1 is written, but the load constructor reads the value the same way for any version
    // byte.
    ScriptActionPut(out, kVersion, m_Value);
}
