/*
 * Lets level scripts ask the running game about tutorial matters such as selection, open dialogs,
 * avatar skills and texts on screen. CScriptTutorialCondition::Update is the shared path: it
 * fetches the host, calls the subclass's Ask and stores the answer as the condition's value. A
 * subclass holds just the arguments of its question, and Ask hands them to one host method without
 * judging them. The arguments come from the value constructor or from a saved record, and the load
 * constructor must read them in the order and with the types that PutFields writes.
 */
#include "ScriptConditionsTutorial.h"

#include "BaseStreamTextOutput.h"
#include "ScriptActionFields.h"
#include "ScriptMain.h"

// Ask takes the host by reference, so a missing host has to be handled here and the subclasses
// need no check of their own. The answer goes to SetValue as the integer the host returned, not
// reduced to true or false.
void CScriptTutorialCondition::Update() {
    // Must run before SetValue, while the condition still holds the value of the last update;
    // called afterwards it would meet the new answer instead.
    if (m_TracksPrevious) BeginUpdate();
    // Fetched again at each update, so no host pointer is kept from one update to the next.
    CScriptMain* host = CScriptMain::Get();
    // Without a host the value becomes 0 rather than staying at the last answer: a condition at 1
    // drops to 0 on the first update that finds no host.
    SetValue(host ? Ask(*host) : 0);
}

// The tag is taken by value and moved into the member, so a caller that passes a temporary pays
// for no string copy.
CScriptConditionTutorialFigureSelected::CScriptConditionTutorialFigureSelected(std::string tag)
    : CScriptTutorialCondition(kTypeId, true), m_Tag(std::move(tag)) {}

// The base constructor gets the stream before this body runs, so the base's part of a record comes
// before the tag. The same holds for the other load constructors here.
CScriptConditionTutorialFigureSelected::CScriptConditionTutorialFigureSelected(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_Tag;
}

// The tag is passed as text at each update. No figure is looked up or remembered here, so the
// condition holds no entity reference that could go stale.
std::int32_t CScriptConditionTutorialFigureSelected::Ask(CScriptMain& host) const {
    return host.TutorialFigureSelected(m_Tag);
}

// Writes just this class's own field. A field added here must be added at the same place in the
// load constructor, or what follows in the stream is read from the wrong position.
void CScriptConditionTutorialFigureSelected::PutFields(CBaseStreamOutput& out) const {
    out << m_Tag;
}

void CScriptConditionTutorialFigureSelected::WriteDescription(CBaseStreamTextOutput& out) const {
    // The base writes the type name, so it has to come before the arguments.
    CScriptCondition::WriteDescription(out);
    // The quotes are part of the literals around the value: the tag guard gives (Tag = 'guard').
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "')");
}

// Unit and amount are neighbours of the same type, so a call that swaps them still compiles.
CScriptConditionTutorialGroupContainsUnits::CScriptConditionTutorialGroupContainsUnits(std::uint8_t group,
                                                                                       std::int32_t unit,
                                                                                       std::int32_t amount)
    : CScriptTutorialCondition(kTypeId, true), m_Group(group), m_Unit(unit), m_Amount(amount) {}

// The group is taken as a byte, the other two as 32-bit numbers. The member's type picks the
// stream operator, so changing a type can change the record as much as changing the order.
CScriptConditionTutorialGroupContainsUnits::CScriptConditionTutorialGroupContainsUnits(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_Group >> m_Unit >> m_Amount;
}

// The amount is passed on without a comparison; whether it means exactly or at least that many
// units is the host's rule.
std::int32_t CScriptConditionTutorialGroupContainsUnits::Ask(CScriptMain& host) const {
    return host.TutorialGroupContainsUnits(m_Group, m_Unit, m_Amount);
}

void CScriptConditionTutorialGroupContainsUnits::PutFields(CBaseStreamOutput& out) const {
    out << m_Group << m_Unit << m_Amount;
}

void CScriptConditionTutorialGroupContainsUnits::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // One pair of quotes spans all three arguments: it opens before the group and closes after the
    // amount, so unit 7 and amount 2 end the text with ", Unit = 7, Amount = 2')".
    ScriptActionWriteArgs(out, "(Group = '", m_Group, ", Unit = ", m_Unit, ", Amount = ", m_Amount, "')");
}

CScriptConditionTutorialUnitAmountSelected::CScriptConditionTutorialUnitAmountSelected(std::int32_t amount)
    : CScriptTutorialCondition(kTypeId, true), m_Amount(amount) {}

CScriptConditionTutorialUnitAmountSelected::CScriptConditionTutorialUnitAmountSelected(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_Amount;
}

// The selection is not counted here; the host gets the wanted amount and its answer becomes the
// value.
std::int32_t CScriptConditionTutorialUnitAmountSelected::Ask(CScriptMain& host) const {
    return host.TutorialUnitAmountSelected(m_Amount);
}

void CScriptConditionTutorialUnitAmountSelected::PutFields(CBaseStreamOutput& out) const {
    out << m_Amount;
}

void CScriptConditionTutorialUnitAmountSelected::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Amount = '", m_Amount, "')");
}

// The dialog number gets no range check, so the host must cope with a value it does not know.
CScriptConditionTutorialEquipmentDialogVisible::CScriptConditionTutorialEquipmentDialogVisible(
    std::uint8_t dialog)
    : CScriptTutorialCondition(kTypeId, true), m_Dialog(dialog) {}

CScriptConditionTutorialEquipmentDialogVisible::CScriptConditionTutorialEquipmentDialogVisible(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_Dialog;
}

// This class and the questbook one differ in the host method they call. The byte takes its meaning
// from that method, so the same number need not mean the same thing in both.
std::int32_t CScriptConditionTutorialEquipmentDialogVisible::Ask(CScriptMain& host) const {
    return host.TutorialEquipmentDialogVisible(m_Dialog);
}

void CScriptConditionTutorialEquipmentDialogVisible::PutFields(CBaseStreamOutput& out) const {
    out << m_Dialog;
}

void CScriptConditionTutorialEquipmentDialogVisible::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The questbook condition writes the same argument text, so the type name in front is what
    // tells the two descriptions apart.
    ScriptActionWriteArgs(out, "(Dialog = '", m_Dialog, "')");
}

// The field has the same shape as in the equipment condition; the type id given to the base keeps
// the two kinds distinct.
CScriptConditionTutorialQuestbookDialogVisible::CScriptConditionTutorialQuestbookDialogVisible(
    std::uint8_t dialog)
    : CScriptTutorialCondition(kTypeId, true), m_Dialog(dialog) {}

CScriptConditionTutorialQuestbookDialogVisible::CScriptConditionTutorialQuestbookDialogVisible(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_Dialog;
}

std::int32_t CScriptConditionTutorialQuestbookDialogVisible::Ask(CScriptMain& host) const {
    return host.TutorialQuestbookDialogVisible(m_Dialog);
}

void CScriptConditionTutorialQuestbookDialogVisible::PutFields(CBaseStreamOutput& out) const {
    out << m_Dialog;
}

void CScriptConditionTutorialQuestbookDialogVisible::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Dialog = '", m_Dialog, "')");
}

// The level is 16 bits wide, unlike the 32-bit numbers of the avatar conditions below. A larger
// argument wraps at the call: 65537 arrives as 1.
CScriptConditionTutorialAvatarHasMinLevel::CScriptConditionTutorialAvatarHasMinLevel(std::string playerTag,
                                                                                     std::uint16_t level)
    : CScriptTutorialCondition(kTypeId, true), m_PlayerTag(std::move(playerTag)), m_Level(level) {}

CScriptConditionTutorialAvatarHasMinLevel::CScriptConditionTutorialAvatarHasMinLevel(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_PlayerTag >> m_Level;
}

// The avatar is reached through its player's tag, and the host does the comparison with the level.
std::int32_t CScriptConditionTutorialAvatarHasMinLevel::Ask(CScriptMain& host) const {
    return host.TutorialAvatarHasMinLevel(m_PlayerTag, m_Level);
}

void CScriptConditionTutorialAvatarHasMinLevel::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Level;
}

void CScriptConditionTutorialAvatarHasMinLevel::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The level is widened to unsigned for the text alone; PutFields streams the member as it is.
    // Player pl_Human with level 12 gives (Player = 'pl_Human, Level = 12'), one pair of quotes
    // around both values.
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, ", Level = ", unsigned(m_Level), "')");
}

CScriptConditionTutorialAvatarHasSkill::CScriptConditionTutorialAvatarHasSkill(std::string playerTag,
                                                                               std::int32_t skill)
    : CScriptTutorialCondition(kTypeId, true), m_PlayerTag(std::move(playerTag)), m_Skill(skill) {}

CScriptConditionTutorialAvatarHasSkill::CScriptConditionTutorialAvatarHasSkill(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_PlayerTag >> m_Skill;
}

// Asked afresh at each update, with no latch in this class, so a later answer of 0 replaces an
// earlier 1.
std::int32_t CScriptConditionTutorialAvatarHasSkill::Ask(CScriptMain& host) const {
    return host.TutorialAvatarHasSkill(m_PlayerTag, m_Skill);
}

// Tag first, then the number; the item and spell conditions below keep the same order in their
// records.
void CScriptConditionTutorialAvatarHasSkill::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Skill;
}

void CScriptConditionTutorialAvatarHasSkill::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The skill appears as its stored number, not as a name: skill 4 ends the text with ", Skill =
    // 4')".
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, ", Skill = ", m_Skill, "')");
}

CScriptConditionTutorialAvatarHasItemEquipped::CScriptConditionTutorialAvatarHasItemEquipped(
    std::string playerTag, std::int32_t item)
    : CScriptTutorialCondition(kTypeId, true), m_PlayerTag(std::move(playerTag)), m_Item(item) {}

CScriptConditionTutorialAvatarHasItemEquipped::CScriptConditionTutorialAvatarHasItemEquipped(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_PlayerTag >> m_Item;
}

// Tag and item number go to the host together; which equipment slots count is not decided here.
std::int32_t CScriptConditionTutorialAvatarHasItemEquipped::Ask(CScriptMain& host) const {
    return host.TutorialAvatarHasItemEquipped(m_PlayerTag, m_Item);
}

void CScriptConditionTutorialAvatarHasItemEquipped::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Item;
}

void CScriptConditionTutorialAvatarHasItemEquipped::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, ", Item = ", m_Item, "')");
}

CScriptConditionTutorialAvatarIsCastingSpell::CScriptConditionTutorialAvatarIsCastingSpell(
    std::string playerTag, std::int32_t spell)
    : CScriptTutorialCondition(kTypeId, true), m_PlayerTag(std::move(playerTag)), m_Spell(spell) {}

CScriptConditionTutorialAvatarIsCastingSpell::CScriptConditionTutorialAvatarIsCastingSpell(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_PlayerTag >> m_Spell;
}

// The class keeps no record of earlier casts: the value reflects what the host reports at the
// moment of this update.
std::int32_t CScriptConditionTutorialAvatarIsCastingSpell::Ask(CScriptMain& host) const {
    return host.TutorialAvatarIsCastingSpell(m_PlayerTag, m_Spell);
}

void CScriptConditionTutorialAvatarIsCastingSpell::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Spell;
}

void CScriptConditionTutorialAvatarIsCastingSpell::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, ", Spell = ", m_Spell, "')");
}

// The follower comes before the target here, in the record and in the host call. Both are strings,
// so swapped arguments compile and ask the reverse question.
CScriptConditionTutorialFigureIsFollowing::CScriptConditionTutorialFigureIsFollowing(std::string followerTag,
                                                                                     std::string targetTag)
    : CScriptTutorialCondition(kTypeId, true),
      m_FollowerTag(std::move(followerTag)),
      m_TargetTag(std::move(targetTag)) {}

CScriptConditionTutorialFigureIsFollowing::CScriptConditionTutorialFigureIsFollowing(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_FollowerTag >> m_TargetTag;
}

std::int32_t CScriptConditionTutorialFigureIsFollowing::Ask(CScriptMain& host) const {
    return host.TutorialFigureIsFollowing(m_FollowerTag, m_TargetTag);
}

// Both fields have the same type, so writing them the other way round would still load without an
// error, with follower and target exchanged.
void CScriptConditionTutorialFigureIsFollowing::PutFields(CBaseStreamOutput& out) const {
    out << m_FollowerTag << m_TargetTag;
}

void CScriptConditionTutorialFigureIsFollowing::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The tags wolf and hero give (Follower = 'wolf, Target = hero').
    ScriptActionWriteArgs(out, "(Follower = '", m_FollowerTag, ", Target = ", m_TargetTag, "')");
}

// The coordinates arrive as three floats and are packed into one position. The range is a fourth
// float right behind them, so a misplaced argument compiles unnoticed.
CScriptConditionTutorialRallyPointInRange::CScriptConditionTutorialRallyPointInRange(
    std::string playerTag, std::uint8_t buildingType, float x, float y, float z, float range)
    : CScriptTutorialCondition(kTypeId, true),
      m_PlayerTag(std::move(playerTag)),
      m_BuildingType(buildingType),
      m_Position(x, y, z),
      m_Range(range) {}

// The position is read as one value between the building type and the range, not as three separate
// floats; PutFields writes it the same way.
CScriptConditionTutorialRallyPointInRange::CScriptConditionTutorialRallyPointInRange(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_PlayerTag >> m_BuildingType >> m_Position >> m_Range;
}

// No distance is worked out here, so whether a rally point exactly at the range counts is for the
// host to say.
std::int32_t CScriptConditionTutorialRallyPointInRange::Ask(CScriptMain& host) const {
    return host.TutorialRallyPointInRange(m_PlayerTag, m_BuildingType, m_Position, m_Range);
}

void CScriptConditionTutorialRallyPointInRange::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_BuildingType << m_Position << m_Range;
}

// The position is left out of the text, so two conditions that differ just in their point have the
// same description. Compare their records to tell them apart.
void CScriptConditionTutorialRallyPointInRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, ", BuildingType = ", m_BuildingType,
                          ", Range = ", m_Range, "')");
}

CScriptConditionTutorialIsTextOnScreen::CScriptConditionTutorialIsTextOnScreen(std::int32_t textId)
    : CScriptTutorialCondition(kTypeId, true), m_TextId(textId) {}

CScriptConditionTutorialIsTextOnScreen::CScriptConditionTutorialIsTextOnScreen(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_TextId;
}

// Being on screen and being finished are separate questions about the same kind of id, each with
// its own host method, so an answer of 0 here does not mean that the text has finished.
std::int32_t CScriptConditionTutorialIsTextOnScreen::Ask(CScriptMain& host) const {
    return host.TutorialIsTextOnScreen(m_TextId);
}

void CScriptConditionTutorialIsTextOnScreen::PutFields(CBaseStreamOutput& out) const {
    out << m_TextId;
}

void CScriptConditionTutorialIsTextOnScreen::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Id = '", m_TextId, "')");
}

CScriptConditionTutorialIsTextFinished::CScriptConditionTutorialIsTextFinished(std::int32_t textId)
    : CScriptTutorialCondition(kTypeId, true), m_TextId(textId) {}

CScriptConditionTutorialIsTextFinished::CScriptConditionTutorialIsTextFinished(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, true, in) {
    in >> m_TextId;
}

// The class does not remember having seen the text on screen; it relies on the host to know that
// the text has ended.
std::int32_t CScriptConditionTutorialIsTextFinished::Ask(CScriptMain& host) const {
    return host.TutorialIsTextFinished(m_TextId);
}

void CScriptConditionTutorialIsTextFinished::PutFields(CBaseStreamOutput& out) const {
    out << m_TextId;
}

void CScriptConditionTutorialIsTextFinished::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Id = '", m_TextId, "')");
}

// There are no arguments, so this constructor reads nothing beyond what the base takes. From here
// on the classes pass false to the base constructor, where those above pass true.
CScriptConditionTutorialIsLootDialogVisible::CScriptConditionTutorialIsLootDialogVisible(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {}

std::int32_t CScriptConditionTutorialIsLootDialogVisible::Ask(CScriptMain& host) const {
    return host.TutorialIsLootDialogVisible();
}

// Left empty to match the load constructor, which reads no field of its own; a value written here
// would stay unread and shift whatever follows it.
void CScriptConditionTutorialIsLootDialogVisible::PutFields(CBaseStreamOutput& /*out*/) const {}

CScriptConditionTutorialIsCameraActive::CScriptConditionTutorialIsCameraActive(std::int32_t cameraId)
    : CScriptTutorialCondition(kTypeId, false), m_CameraId(cameraId) {}

CScriptConditionTutorialIsCameraActive::CScriptConditionTutorialIsCameraActive(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_CameraId;
}

// The camera is known by its id alone, with no player tag, so the question is about the host's
// view as a whole.
std::int32_t CScriptConditionTutorialIsCameraActive::Ask(CScriptMain& host) const {
    return host.TutorialIsCameraActive(m_CameraId);
}

void CScriptConditionTutorialIsCameraActive::PutFields(CBaseStreamOutput& out) const {
    out << m_CameraId;
}

CScriptConditionTutorialInventoryPageSelected::CScriptConditionTutorialInventoryPageSelected(
    std::uint8_t page)
    : CScriptTutorialCondition(kTypeId, false), m_Page(page) {}

CScriptConditionTutorialInventoryPageSelected::CScriptConditionTutorialInventoryPageSelected(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_Page;
}

// The page byte goes to the host unchanged, without a check that such a page exists.
std::int32_t CScriptConditionTutorialInventoryPageSelected::Ask(CScriptMain& host) const {
    return host.TutorialInventoryPageSelected(m_Page);
}

void CScriptConditionTutorialInventoryPageSelected::PutFields(CBaseStreamOutput& out) const {
    out << m_Page;
}

// The parameters start with the player tag, but in the record the tag stands between the two
// bytes. Do not take the stream order from this signature.
CScriptConditionTutorialSpellMemorized::CScriptConditionTutorialSpellMemorized(std::string playerTag,
                                                                               std::uint8_t first,
                                                                               std::uint8_t second)
    : CScriptTutorialCondition(kTypeId, false),
      m_PlayerTag(std::move(playerTag)),
      m_First(first),
      m_Second(second) {}

// Reads first, tag, second. Moving the tag to the front to match the other constructor would take
// the first byte as part of the string and break existing records.
CScriptConditionTutorialSpellMemorized::CScriptConditionTutorialSpellMemorized(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_First >> m_PlayerTag >> m_Second;
}

// The call order, tag before both bytes, is independent of the record order and can differ from it
// without harm.
std::int32_t CScriptConditionTutorialSpellMemorized::Ask(CScriptMain& host) const {
    return host.TutorialSpellMemorized(m_PlayerTag, m_First, m_Second);
}

void CScriptConditionTutorialSpellMemorized::PutFields(CBaseStreamOutput& out) const {
    // Both bytes have the same type, so exchanging them would load without an error and ask the
    // host about the wrong pair.
    out << m_First << m_PlayerTag << m_Second;
}

// Here too the signature and the record differ: the tag leads in the call, the selector leads in
// the stream.
CScriptConditionTutorialGetSkillPointsLeft::CScriptConditionTutorialGetSkillPointsLeft(std::string playerTag,
                                                                                       std::uint8_t selector,
                                                                                       std::uint32_t minimum)
    : CScriptTutorialCondition(kTypeId, false),
      m_PlayerTag(std::move(playerTag)),
      m_Selector(selector),
      m_Minimum(minimum) {}

CScriptConditionTutorialGetSkillPointsLeft::CScriptConditionTutorialGetSkillPointsLeft(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_Selector >> m_PlayerTag >> m_Minimum;
}

// The minimum is handed over rather than compared here, and the host's result is returned as it
// is.
std::int32_t CScriptConditionTutorialGetSkillPointsLeft::Ask(CScriptMain& host) const {
    return host.TutorialGetSkillPointsLeft(m_PlayerTag, m_Selector, m_Minimum);
}

void CScriptConditionTutorialGetSkillPointsLeft::PutFields(CBaseStreamOutput& out) const {
    // The selector must stay ahead of the tag, because the load constructor reads that byte first.
    out << m_Selector << m_PlayerTag << m_Minimum;
}

// The building type is 16 bits wide here but a single byte in the rally point condition, so the
// two fields cannot be exchanged in a record.
CScriptConditionTutorialGetBuildingTypeSelected::CScriptConditionTutorialGetBuildingTypeSelected(
    std::uint16_t buildingType)
    : CScriptTutorialCondition(kTypeId, false), m_BuildingType(buildingType) {}

CScriptConditionTutorialGetBuildingTypeSelected::CScriptConditionTutorialGetBuildingTypeSelected(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_BuildingType;
}

std::int32_t CScriptConditionTutorialGetBuildingTypeSelected::Ask(CScriptMain& host) const {
    return host.TutorialGetBuildingTypeSelected(m_BuildingType);
}

void CScriptConditionTutorialGetBuildingTypeSelected::PutFields(CBaseStreamOutput& out) const {
    out << m_BuildingType;
}

CScriptConditionTutorialGetBuildHouseMouseToolActive::CScriptConditionTutorialGetBuildHouseMouseToolActive(
    std::uint16_t toolValue)
    : CScriptTutorialCondition(kTypeId, false), m_ToolValue(toolValue) {}

CScriptConditionTutorialGetBuildHouseMouseToolActive::CScriptConditionTutorialGetBuildHouseMouseToolActive(
    CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_ToolValue;
}

// The tool value is forwarded without being interpreted; its meaning lies with the host method.
std::int32_t CScriptConditionTutorialGetBuildHouseMouseToolActive::Ask(CScriptMain& host) const {
    return host.TutorialGetBuildHouseMouseToolActive(m_ToolValue);
}

void CScriptConditionTutorialGetBuildHouseMouseToolActive::PutFields(CBaseStreamOutput& out) const {
    out << m_ToolValue;
}

CScriptConditionTutorialStateSet::CScriptConditionTutorialStateSet(std::string stateName)
    : CScriptTutorialCondition(kTypeId, false), m_StateName(std::move(stateName)) {}

CScriptConditionTutorialStateSet::CScriptConditionTutorialStateSet(CBaseStreamInput& in)
    : CScriptTutorialCondition(kTypeId, false, in) {
    in >> m_StateName;
}

// The name is passed without trimming or case folding, so it has to be spelt as the host knows it.
std::int32_t CScriptConditionTutorialStateSet::Ask(CScriptMain& host) const {
    return host.TutorialStateSet(m_StateName);
}

// Just the name is written, not whether the state is set; after a load the next update asks the
// host again.
void CScriptConditionTutorialStateSet::PutFields(CBaseStreamOutput& out) const {
    out << m_StateName;
}
