/*
 * Carries out script actions on tagged figures, such as turning, teleporting, casting and changing
 * owner or unit, and saves and reloads their parameters. The Execute methods here hand the stored
 * values to the script commands, except for freezing and copying equipment, which go to the host's
 * listeners. Two actions work as a pair: the teleport stores the figure's position with the script
 * host under its tag before moving it, and the return teleport later takes that position back by
 * the same tag. Records begin with a version byte, and each loader must read fields in the order
 * in which Save put them.
 */
#include "ScriptActionsFigure.h"

#include "GdCommandsScript.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "ScriptActionFields.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"

// --- shared layouts ---

void CScriptActionFigureTagged::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Text, "')");
}

// The version passed in is the one Save will write for the derived class. The byte read from the
// stream is consumed to reach the texts, and its value does not change how they are read.
CScriptActionTwoTexts::CScriptActionTwoTexts(std::uint32_t typeId, CBaseStreamInput& in, std::uint8_t version)
    : CScriptAction(typeId, in), m_Version(version) {
    std::uint8_t loaded = 0;
    ScriptActionGet(in, loaded, m_First, m_Second);
}

void CScriptActionTwoTexts::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_First, m_Second);
}

void CScriptActionTwoTexts::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Uses the member instead of a constant because the derived classes share this method and each
    // supplies its own record version.
    ScriptActionPut(out, m_Version, m_First, m_Second);
}

// --- look at ---

CScriptActionFigureLookAt::CScriptActionFigureLookAt(std::string tag, std::string targetTag)
    : CScriptAction(kType), m_Tag(std::move(tag)), m_TargetTag(std::move(targetTag)) {}

// Leaves the target tag empty, while the tag form above leaves the angle at its default. The
// action does not note which form was used.
CScriptActionFigureLookAt::CScriptActionFigureLookAt(std::string tag, float angle)
    : CScriptAction(kType), m_Tag(std::move(tag)), m_Angle(angle) {}

CScriptActionFigureLookAt::CScriptActionFigureLookAt(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // One layout serves both forms: target tag and angle are both in the record, whichever was
    // set.
    ScriptActionGet(in, version, m_Tag, m_TargetTag, m_Angle);
}

void CScriptActionFigureLookAt::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', TargetTag = '", m_TargetTag, "', Angle = ", m_Angle,
                          ")");
}

void CScriptActionFigureLookAt::Execute() {
    // Both the target tag and the angle are handed over, so choosing between them is left to the
    // command.
    CGdCommandsScript::DoCmdScriptFigureLookAt(m_Tag, m_TargetTag, m_Angle);
}

void CScriptActionFigureLookAt::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_TargetTag, m_Angle);
}

void CScriptActionFigureLookAt::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_TargetTag, m_Angle);
}

// --- one tag ---

void CScriptActionHealthCompare::Execute() {
    CGdCommandsScript::DoCmdScriptHealthCompare(m_Text);
}

void CScriptActionFigureJobTalk::Execute() {
    CGdCommandsScript::DoCmdScriptFigureJobTalk(m_Text, 1);
}

void CScriptActionFigureFreeze::Execute() {
    // Freezing is announced to the listeners; no script command is called for it.
    ScriptActionSend([this](CScriptMainListener& listener) { listener.FigureFreeze(m_Text); });
}

void CScriptActionFigureLootableDirectly::Execute() {
    CGdCommandsScript::DoCmdScriptFigureLootableDirectly(m_Text);
}

void CScriptActionTeleport2StoredPosition::Execute() {
    CScriptMain* host = CScriptMain::Get();
    CMatVector2 position;
    // Without a host, or without a position stored for this tag, nothing moves. Going on would
    // teleport the figure to a position that was never filled in.
    if (!host || !host->TakeStoredPosition(m_Text, position)) return;
    // The last argument is fixed to true here, where the ordinary teleport passes its own blocking
    // flag. This way back also stores no position of its own, so it does not set up another
    // return.
    CGdCommandsScript::DoCmdScriptTeleport(m_Text, position, true);
}

// --- two texts ---

CScriptActionAvatarKill::CScriptActionAvatarKill(const std::string& /*ignored*/, std::string otherPlayerTag)
    : CScriptActionTwoTexts(kType, kHumanPlayer, std::move(otherPlayerTag)) {}

void CScriptActionAvatarKill::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // Shows the first text alone; the other player's tag is not described.
    ScriptActionWriteArgs(out, "(Tag = '", m_First, "')");
}

void CScriptActionAvatarKill::Execute() {
    // Passes kHumanPlayer and not m_First, so a loaded record with another first text still acts
    // on the human player. The constructor likewise drops its first argument.
    CGdCommandsScript::DoCmdScriptAvatarKill(kHumanPlayer, m_Second);
}

void CScriptActionFigureChangePlayer::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_First, "', Player = '", m_Second, "')");
}

void CScriptActionFigureChangePlayer::Execute() {
    CGdCommandsScript::DoCmdScriptFigureChangePlayer(m_First, m_Second);
}

void CScriptActionFigureChangeTeam::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_First, "', Team = '", m_Second, "')");
}

void CScriptActionFigureChangeTeam::Execute() {
    CGdCommandsScript::DoCmdScriptFigureChangeTeam(m_First, m_Second);
}

void CScriptActionFigureFollow::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Source = '", m_First, ", Target = ", m_Second, "')");
}

void CScriptActionFigureFollow::Execute() {
    CGdCommandsScript::DoCmdScriptFigureFollow(m_First, m_Second);
}

void CScriptActionFigureCopyEquipment::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // Writes two separate argument lists, one for the source and one for the destination.
    ScriptActionWriteArgs(out, "(Source Tag = '", m_First, "')");
    ScriptActionWriteArgs(out, "(Destination Tag = '", m_Second, "')");
}

void CScriptActionFigureCopyEquipment::Execute() {
    // Copying equipment goes to the listeners, unlike the other two-text actions here, which use
    // the script commands.
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.FigureCopyEquipment(m_First, m_Second); });
}

void CScriptActionResurrect::Execute() {
    // Both texts are required: if either is empty the command is not called.
    if (m_First.empty() || m_Second.empty()) return;
    CGdCommandsScript::DoCmdScriptResurrect(m_First, m_Second);
}

// --- teleport ---

CScriptActionFigureTeleport::CScriptActionFigureTeleport(std::string tag, float x, float y,
                                                         std::int32_t atTargetFiguresBlocking)
    : CScriptAction(kType),
      m_AtTargetFiguresBlocking(std::uint32_t(atTargetFiguresBlocking)),
      m_Tag(std::move(tag)),
      m_Position(x, y) {}

// The position keeps its default here; Execute replaces it once the target tag resolves to a
// figure or an object.
CScriptActionFigureTeleport::CScriptActionFigureTeleport(std::string tag, std::string targetTag,
                                                         std::int32_t atTargetFiguresBlocking)
    : CScriptAction(kType),
      m_AtTargetFiguresBlocking(std::uint32_t(atTargetFiguresBlocking)),
      m_Tag(std::move(tag)),
      m_TargetTag(std::move(targetTag)) {}

CScriptActionFigureTeleport::CScriptActionFigureTeleport(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_TargetTag, m_Position);
    // A version 0 record ends after the position, so the blocking flag then keeps its member
    // default.
    if (version >= 1) in >> m_AtTargetFiguresBlocking;
}

void CScriptActionFigureTeleport::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // Shows the position and not the target tag. For a teleport to a target, the coordinates are
    // therefore those last resolved by Execute.
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', X = ", m_Position.x, ", Y = ", m_Position.y,
                          " , AtTargetFiguresBlocking = ", m_AtTargetFiguresBlocking, ")");
}

void CScriptActionFigureTeleport::Execute() {
    // Tags cannot be resolved without the id administration, so neither the storing nor the
    // teleport takes place.
    if (!CGdIdAdministration::HasInstance()) return;
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // A target tag overrides the coordinates. If it finds nothing suitable the action still goes
    // on with the position it already holds, either the initial one or that of an earlier run.
    if (!m_TargetTag.empty()) {
        // The cast yields null both for an unknown tag and for an entity that has no position, so
        // the one test below covers both.
        const auto* target = dynamic_cast<const CGdEntityPositioned*>(admin.GetEntityByTag(m_TargetTag));
        if (target && (target->GetCategory() == CGdEntity::CATEGORY_FIGURE ||
                       target->GetCategory() == CGdEntity::CATEGORY_OBJECT)) {
            // Ground positions are made of world x and z, with the world y left out: a target at
            // (12, 3, 40) gives (12, 40). The result stays in the action and so enters later saves
            // and checksums.
            m_Position = CMatVector2(target->GetWorldPosition().x, target->GetWorldPosition().z);
        }
    }
    // The figure is looked up before the move because its present position is what has to be
    // stored. After the command it would be the destination, and the way back would lead nowhere
    // new.
    const auto* figure = dynamic_cast<const CGdEntityPositioned*>(admin.GetEntityByTag(m_Tag));
    CScriptMain* host = CScriptMain::Get();
    // Storing needs a host and an entity of the figure category. This test guards the storing
    // alone; the teleport command below is called in either case.
    if (host && figure && figure->GetCategory() == CGdEntity::CATEGORY_FIGURE)
        host->StorePosition(m_Tag, CMatVector2(figure->GetWorldPosition().x, figure->GetWorldPosition().z));
    CGdCommandsScript::DoCmdScriptTeleport(m_Tag, m_Position, m_AtTargetFiguresBlocking != 0);
}

void CScriptActionFigureTeleport::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // The position fed here can change from one run to the next, as Execute rewrites it when a
    // target is found.
    ScriptActionPut(out, m_Tag, m_TargetTag, m_Position, m_AtTargetFiguresBlocking);
}

void CScriptActionFigureTeleport::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The flag is always put, so kVersion has to be at least 1 for the loader to read it back.
    ScriptActionPut(out, kVersion, m_Tag, m_TargetTag, m_Position, m_AtTargetFiguresBlocking);
}

// --- cast spell ---

CScriptActionFigureCastSpell::CScriptActionFigureCastSpell(std::string tag, std::int32_t spell, float power,
                                                           std::string targetTag, float x, float y)
    : CScriptAction(kType),
      m_Position(x, y),
      m_Power(power),
      m_Tag(std::move(tag)),
      m_TargetTag(std::move(targetTag)),
      m_Spell(std::uint32_t(spell)) {}

// This form names a team and leaves the figure tag empty, which is how Execute tells the two forms
// apart.
CScriptActionFigureCastSpell::CScriptActionFigureCastSpell(std::int32_t spell, float power,
                                                           std::string teamName, std::string targetTag,
                                                           float x, float y)
    : CScriptAction(kType),
      m_Position(x, y),
      m_Power(power),
      m_TargetTag(std::move(targetTag)),
      m_TeamName(std::move(teamName)),
      m_Spell(std::uint32_t(spell)) {}

CScriptActionFigureCastSpell::CScriptActionFigureCastSpell(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // Reads in the order of PutFields, which differs from both constructors: position and power
    // come first and the team name last. A change to one needs the same change to the other.
    ScriptActionGet(in, version, m_Position, m_Power, m_Tag, m_TargetTag, m_Spell, m_TeamName);
}

void CScriptActionFigureCastSpell::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', TargetTag = '", m_TargetTag, "', Power = ", m_Power,
                          ", Spell = ", m_Spell, ", Team = ", m_TeamName, ", X = ", m_Position.x,
                          ", Y = ", m_Position.y, ")");
}

void CScriptActionFigureCastSpell::Execute() {
    // The figure tag decides and takes precedence: with both a tag and a team name present, the
    // figure casts and the team name is not used.
    if (!m_Tag.empty()) {
        CGdCommandsScript::DoCmdScriptFigureCastSpell(m_Tag, m_Spell, m_Power, m_TargetTag, m_Position);
    } else {
        // The team command takes the power before the spell, the reverse of the figure command
        // above, so the arguments cannot be copied from one call to the other.
        CGdCommandsScript::DoCmdScriptTeamCastSpell(m_Power, m_Spell, m_TeamName, m_TargetTag, m_Position);
    }
}

// Shared by Crc and Save so that both cover the same fields in the same order.
void CScriptActionFigureCastSpell::PutFields(CBaseStreamOutput& out) const {
    ScriptActionPut(out, m_Position, m_Power, m_Tag, m_TargetTag, m_Spell, m_TeamName);
}

void CScriptActionFigureCastSpell::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    PutFields(out);
}

void CScriptActionFigureCastSpell::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The version belongs to the record alone, so it is written here, ahead of the shared fields,
    // and stays out of the checksum.
    out << std::uint8_t(0);
    PutFields(out);
}

// --- change unit ---

CScriptActionFigureChangeUnit::CScriptActionFigureChangeUnit(std::string tag, std::int32_t unit,
                                                             std::uint8_t level)
    : CScriptAction(kType), m_Level(level), m_Unit(std::uint32_t(unit)), m_Tag(std::move(tag)) {}

CScriptActionFigureChangeUnit::CScriptActionFigureChangeUnit(CBaseStreamInput& in)
    : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_Unit);
    // A version 0 record ends after the unit, and the level then keeps its member default.
    if (version >= 1) in >> m_Level;
}

void CScriptActionFigureChangeUnit::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, " Unit = ", m_Unit, " Level = ", char(m_Level), "')");
}

void CScriptActionFigureChangeUnit::Execute() {
    CGdCommandsScript::DoCmdScriptFigureChangeUnit(m_Tag, m_Unit, m_Level);
}

void CScriptActionFigureChangeUnit::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Unit, m_Level);
}

void CScriptActionFigureChangeUnit::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The level is written every time, so kVersion must be at least 1; otherwise the loader would
    // stop before it and leave its byte in the stream.
    ScriptActionPut(out, kVersion, m_Tag, m_Unit, m_Level);
}

// --- tag and number ---

void CScriptActionFigureSetCorpseRot::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Enable = ", m_Value, ")");
}

void CScriptActionFigureModifyMana::Execute() {
    // The value goes to the command as stored, with no range check at this point.
    CGdCommandsScript::DoCmdScriptFigureModifyMana(m_Tag, m_Value);
}
