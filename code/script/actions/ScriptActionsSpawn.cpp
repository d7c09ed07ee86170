/*
 * Builds, loads, saves and runs the script actions that put units, heroes, avatars and
 * headquarters into the world. The unit actions share one path: a constructor or the stream fills
 * m_UnitInformation, the derived Execute may adjust its level or team, and Spawn then settles
 * position and team name and issues the command. Hero, avatar and headquarters actions stand apart
 * and call their own commands directly. Saved unit records are nested, the shared part first and
 * then a version byte and fields of the derived class, so each load constructor must read in the
 * order its Save writes. The Crc methods feed fields in orders of their own, which need not match
 * Save.
 */
#include "ScriptActionsSpawn.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "DbgLogger.h"
#include "GdAspectLoot.h"
#include "GdCommandsScript.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "ScriptActionFields.h"

namespace {

// The host keeps loot slots in the fields of its record; the spawn command takes them as loot entries.
std::vector<CGdLootEntry> ScriptSpawnLootEntries(const std::vector<CScriptMain::SUnitLoot>& slots) {
    std::vector<CGdLootEntry> entries;
    entries.reserve(slots.size());
    // Slot order carries over, and no slots give an empty list. The cast on Key1 is spelled out
    // because brace initialisation rejects an implicit narrowing conversion.
    for (const CScriptMain::SUnitLoot& slot : slots)
        entries.push_back(CGdLootEntry{slot.Kind, std::int32_t(slot.Key1), slot.Key2, slot.Count, slot.Last});
    return entries;
}

}  // namespace

// --- shared spawn ---

CScriptActionSpawn::CScriptActionSpawn(std::uint32_t typeId, std::string tag, std::string targetTag,
                                       const CMatVector2& position, std::string teamName, std::uint32_t level,
                                       const CResUnitID& unit, std::string playerKit)
    : CScriptAction(typeId),
      m_Tag(std::move(tag)),
      m_TargetTag(std::move(targetTag)),
      m_TeamName(std::move(teamName)),
      m_Position(position) {
    m_UnitInformation.Level = level;
    m_UnitInformation.Unit = unit;
    m_UnitInformation.PlayerKit = std::move(playerKit);
}

// The type id is kept as given, and Spawn later reads it to tell a respawn from a plain spawn.
// Derived load constructors run this one first, which leaves the stream at their own version byte.
CScriptActionSpawn::CScriptActionSpawn(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_TargetTag, m_Position);
    // The tests follow stream order, not version order: the effect came with version 4 but sits
    // before the team name of version 3. A version 3 record therefore reads team name and unit
    // information, and keeps the effect at its default of 1.
    if (version >= 2) {
        if (version >= 4) in >> m_SpawnEffect;
        if (version >= 3) in >> m_TeamName;
        m_UnitInformation.Load(in, 1);
        return;
    }
    // The older inline form names the team; the action's own team name stays empty.
    std::uint32_t number = 0;
    std::uint8_t kind = 0;
    std::string teamName;
    // These fields must be read in exactly this order. Number and kind go through locals because
    // the unit id is built from both of them further down.
    ScriptActionGet(in, number, kind, teamName, m_UnitInformation.PlayerKit, m_UnitInformation.Level);
    // The angle exists in version 1 alone among the inline records. A version 0 record keeps the
    // default angle, so Spawn does not turn the unit.
    if (version == 1) in >> m_UnitInformation.Angle;
    m_UnitInformation.Unit = CResUnitID(number, kind);
    // The name can be turned into an id just while the id administration exists. Without it the
    // name read here is dropped and Player keeps its default.
    if (CGdIdAdministration::HasInstance())
        m_UnitInformation.Player = CGdIdAdministration::GetInstance().GetTeamManager().FindTeam(teamName).id;
}

// X and Y are the stored coordinates. For an action built with a target tag they show that
// entity's place after Spawn has resolved the tag, not before.
void CScriptActionSpawn::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', X = ", m_Position.x, ", Y = ", m_Position.y,
                          ", TargetTag = '", m_TargetTag, "')");
}

// Works on the members themselves: a respawn replaces m_UnitInformation and a resolved target tag
// replaces m_Position. A Save or Crc made after execution therefore carries the resolved values,
// and a further call starts from them.
void CScriptActionSpawn::Spawn() {
    const std::uint32_t type = GetTypeId();
    // Both ids must be tested, since CScriptActionSpawnNPC hides the inherited constant with its
    // own: the plain name means 50 here and the qualified one 56.
    if (type == kTypeRespawn || type == CScriptActionSpawnNPC::kTypeRespawn) {
        CScriptMain* host = CScriptMain::Get();
        const CScriptMain::SUnitInformation* stored = host ? host->GetUnitInformation(m_Tag) : nullptr;
        if (!stored) return;
        // The copy replaces the whole record, including a level or team that a derived Execute has
        // just set. m_TeamName lies outside the record, so a name given to the action still
        // overrides the stored team.
        m_UnitInformation = *stored;
    }
    // An empty target tag skips the lookup and uses the stored position as it is.
    if (!m_TargetTag.empty() && !ScriptActionGroundPositionOfTag(m_TargetTag, m_Position)) return;
    if (!CGdIdAdministration::HasInstance()) return;

    // The command takes a team by name, so an explicit name wins and otherwise the id in Player is
    // translated. With m_TeamName empty and Player 3, the unit gets the name of team 3.
    const std::string teamName = !m_TeamName.empty()
                                     ? m_TeamName
                                     : CGdIdAdministration::GetInstance().GetTeamManager().GetTeamName(
                                           std::uint8_t(m_UnitInformation.Player));
    CGdCommandsScript::DoCmdScriptSpawnUnit(m_UnitInformation.Unit, teamName, m_Position, m_Tag,
                                            m_UnitInformation.PlayerKit,
                                            std::uint16_t(m_UnitInformation.Level),
                                            ScriptSpawnLootEntries(m_UnitInformation.Loot), m_SpawnEffect);
    // Turning comes after the spawn because the look-at command finds the new unit by its tag. An
    // angle of exactly 0 counts as no turn requested and sends no command.
    if (m_UnitInformation.Angle != 0.0f)
        CGdCommandsScript::DoCmdScriptFigureLookAt(m_Tag, "", m_UnitInformation.Angle);
}

// Changes the id in the unit information and not m_TeamName, so it has an effect in Spawn just
// when the action carries no team name. When no player is found, the earlier team stays.
void CScriptActionSpawn::TakeTeamOfPlayer(const std::string& playerTag) {
    if (const CGdPlayerBase* player = CGdCommandsScript::FindScriptPlayer(playerTag, false))
        m_UnitInformation.Player = player->GetTeam();
}

// Team name goes before spawn effect here, the reverse of Save. Reordering these values would
// change the checksum without touching the file format.
void CScriptActionSpawn::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_TargetTag, m_Position, m_TeamName, m_SpawnEffect);
    m_UnitInformation.Crc(out);
}

void CScriptActionSpawn::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The effect precedes the team name because the load constructor reads them that way. A new
    // field needs a higher kVersion and a matching test there, or existing records would be read
    // out of step.
    ScriptActionPut(out, kVersion, m_Tag, m_TargetTag, m_Position, m_SpawnEffect, m_TeamName);
    m_UnitInformation.Save(out);
}

// --- NPC units ---

CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::string tag, std::int32_t level, std::int32_t unit, float x,
                                             float y, std::string teamName)
    : CScriptActionSpawn(kType, std::move(tag), "", CMatVector2(x, y), std::move(teamName),
                         std::uint32_t(level), CResUnitID(std::uint32_t(unit), NPC), "") {}

// Level comes before unit here, while most CScriptActionSpawnRTS constructors take unit first;
// both are plain integers, so a swap compiles unnoticed. The default position is a placeholder
// that Spawn fills from the target tag.
CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::string tag, std::int32_t level, std::int32_t unit,
                                             std::string targetTag, std::string teamName)
    : CScriptActionSpawn(kType, std::move(tag), std::move(targetTag), CMatVector2(), std::move(teamName),
                         std::uint32_t(level), CResUnitID(std::uint32_t(unit), NPC), "") {}

// The offset is also passed as the level, but merely as a placeholder: with a reference player
// named, Execute computes the real level before spawning. An offset of -2 would sit there as
// 4294967294 until then.
CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::string tag, std::string referencePlayer,
                                             std::int32_t levelOffset, std::int32_t unit, float x, float y,
                                             std::string teamName)
    : CScriptActionSpawn(kType, std::move(tag), "", CMatVector2(x, y), std::move(teamName),
                         std::uint32_t(levelOffset), CResUnitID(std::uint32_t(unit), NPC), ""),
      m_ReferencePlayer(std::move(referencePlayer)),
      m_LevelOffset(levelOffset) {}

CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::string tag, std::string referencePlayer,
                                             std::int32_t levelOffset, std::int32_t unit,
                                             std::string targetTag, std::string teamName)
    : CScriptActionSpawn(kType, std::move(tag), std::move(targetTag), CMatVector2(), std::move(teamName),
                         std::uint32_t(levelOffset), CResUnitID(std::uint32_t(unit), NPC), ""),
      m_ReferencePlayer(std::move(referencePlayer)),
      m_LevelOffset(levelOffset) {}

// Level 1 and unit number 0 are placeholders, since Spawn takes the whole unit information from
// the script host by tag. The empty team name lets the stored team decide.
CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::string tag, float x, float y)
    : CScriptActionSpawn(kTypeRespawn, std::move(tag), "", CMatVector2(x, y), "", 1, CResUnitID(0, NPC), "") {
}

CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::string tag, std::string targetTag)
    : CScriptActionSpawn(kTypeRespawn, std::move(tag), std::move(targetTag), CMatVector2(), "", 1,
                         CResUnitID(0, NPC), "") {}

// The version byte read here belongs to the NPC part and is separate from the one in the shared
// record. Version 0 has no further fields, which leaves the reference player empty and the level
// as loaded.
CScriptActionSpawnNPC::CScriptActionSpawnNPC(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptActionSpawn(typeId, in) {
    std::uint8_t version = 0;
    in >> version;
    if (version != 0) ScriptActionGet(in, m_ReferencePlayer, m_LevelOffset);
}

void CScriptActionSpawnNPC::Execute() {
    if (!m_ReferencePlayer.empty()) {
        // Starting at 1 covers a reference player that cannot be found as well as one without RPG
        // data. Avatar level 10 with offset -2 gives 8, and level 3 with offset -5 gives -2, which
        // is raised to 1. The 64-bit sum keeps a negative offset from wrapping before the
        // comparison.
        std::int64_t level = 1;
        if (const CGdPlayerBase* player = CGdCommandsScript::FindScriptPlayer(m_ReferencePlayer, false)) {
            // A player read from a map has no RPG data and so no avatar level to start from.
            if (const IGdRPGData* rpg = player->GetRPGData())
                level = std::max<std::int64_t>(1, std::int64_t(rpg->GetAvatarLevel()) + m_LevelOffset);
        }
        // Must happen before Spawn, which reads the level from the unit information. It is worked
        // out anew at each execution, so it follows the avatar's current level.
        m_UnitInformation.Level = std::uint32_t(level);
    }
    Spawn();
}

void CScriptActionSpawnNPC::Crc(CBaseStreamOutput& out) const {
    // Calls CScriptAction directly and passes over CScriptActionSpawn::Crc. Tag, unit, level and
    // reference player thus stay out of the checksum, and calling the nearer base instead would
    // change its value.
    CScriptAction::Crc(out);
}

void CScriptActionSpawnNPC::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptActionSpawn::Save(out, links);
    // The cast fixes the version at one byte, the width the load constructor reads. A plain 1
    // would be an int.
    ScriptActionPut(out, std::uint8_t(1), m_ReferencePlayer, m_LevelOffset);
}

// --- RTS units ---

CScriptActionSpawnRTS::CScriptActionSpawnRTS(std::string tag, std::int32_t unit, std::int32_t level,
                                             std::string playerTag, float x, float y)
    : CScriptActionSpawn(kType, std::move(tag), "", CMatVector2(x, y), "", std::uint32_t(level),
                         CResUnitID(std::uint32_t(unit), RTS), ""),
      m_PlayerTag(std::move(playerTag)) {}

CScriptActionSpawnRTS::CScriptActionSpawnRTS(std::string tag, std::int32_t unit, std::int32_t level,
                                             std::string playerTag, std::string targetTag)
    : CScriptActionSpawn(kType, std::move(tag), std::move(targetTag), CMatVector2(), "", std::uint32_t(level),
                         CResUnitID(std::uint32_t(unit), RTS), ""),
      m_PlayerTag(std::move(playerTag)) {}

// Without a player tag, m_PlayerTag stays empty; the player kit is what this form passes on to the
// spawn command.
CScriptActionSpawnRTS::CScriptActionSpawnRTS(std::string tag, std::int32_t unit, std::int32_t level, float x,
                                             float y, std::string playerKit)
    : CScriptActionSpawn(kType, std::move(tag), "", CMatVector2(x, y), "", std::uint32_t(level),
                         CResUnitID(std::uint32_t(unit), RTS), std::move(playerKit)) {}

// Level and unit trade places compared with the other constructors, with the target tag between
// them. That order keeps this overload distinct from the one taking a player tag and a target tag,
// so callers must check which integer goes where.
CScriptActionSpawnRTS::CScriptActionSpawnRTS(std::string tag, std::int32_t level, std::string targetTag,
                                             std::int32_t unit, std::string playerKit)
    : CScriptActionSpawn(kType, std::move(tag), std::move(targetTag), CMatVector2(), "", std::uint32_t(level),
                         CResUnitID(std::uint32_t(unit), RTS), std::move(playerKit)) {}

CScriptActionSpawnRTS::CScriptActionSpawnRTS(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptActionSpawn(typeId, in) {
    std::uint8_t version = 0;
    in >> version;
    // A version 0 part ends after its version byte, so the player tag stays empty.
    if (version != 0) in >> m_PlayerTag;
}

void CScriptActionSpawnRTS::Execute() {
    // The team has to be set first, because Spawn turns the id into the team name it sends.
    TakeTeamOfPlayer(m_PlayerTag);
    Spawn();
}

void CScriptActionSpawnRTS::Crc(CBaseStreamOutput& out) const {
    CScriptActionSpawn::Crc(out);
    out << m_PlayerTag;
}

void CScriptActionSpawnRTS::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptActionSpawn::Save(out, links);
    ScriptActionPut(out, std::uint8_t(1), m_PlayerTag);
}

// --- RTS units handed to a player ---

CScriptActionSpawnRTSToPlayer::CScriptActionSpawnRTSToPlayer(std::int32_t unit, std::string playerTag,
                                                             float x, float y, std::int32_t count)
    : CScriptActionSpawn(kType, "", "", CMatVector2(x, y), "", 1, CResUnitID(std::uint32_t(unit), RTS),
                         kDummyKit),
      m_PlayerTag(std::move(playerTag)),
      m_Count(std::uint32_t(count)) {}

CScriptActionSpawnRTSToPlayer::CScriptActionSpawnRTSToPlayer(std::int32_t unit, std::string playerTag,
                                                             std::string targetTag, std::int32_t count)
    : CScriptActionSpawn(kType, "", std::move(targetTag), CMatVector2(), "", 1,
                         CResUnitID(std::uint32_t(unit), RTS), kDummyKit),
      m_PlayerTag(std::move(playerTag)),
      m_Count(std::uint32_t(count)) {}

CScriptActionSpawnRTSToPlayer::CScriptActionSpawnRTSToPlayer(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptActionSpawn(typeId, in) {
    std::uint8_t version = 0;
    in >> version;
    if (version != 0) ScriptActionGet(in, m_PlayerTag, m_Count);
}

// The count is stored unsigned, so the sign test casts it back: -1 is held as 4294967295 and
// yields 0, while 5000 yields 1000 and 20 stays 20.
std::uint32_t CScriptActionSpawnRTSToPlayer::SpawnedCount() const {
    if (std::int32_t(m_Count) < 0) return 0;
    return std::min(m_Count, kMaxSpawned);
}

void CScriptActionSpawnRTSToPlayer::Execute() {
    TakeTeamOfPlayer(m_PlayerTag);
    // The kit is created before the loop because the spawns refer to it by name, and it is
    // transferred after the loop so that the units are already in it. Both commands are also sent
    // when the count yields no units.
    CGdCommandsScript::DoCmdScriptPlayerKitCreate(kDummyKit);
    const std::uint32_t spawned = SpawnedCount();
    // Warns about counts above the limit alone. A negative count also spawns fewer than m_Count,
    // but the signed test keeps it out of the log.
    if (spawned < m_Count && std::int32_t(m_Count) > 0) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_WARN, "SCRIPT",
            "CScriptActionSpawnRTSToPlayer::Execute: count bounded to %u! (Player: %s / Count: %u)",
            unsigned(kMaxSpawned), m_PlayerTag.c_str(), unsigned(m_Count));
    }
    // Every pass resolves the target tag again and ends early if it names nothing, so in that case
    // the loop spawns no unit for that pass.
    for (std::uint32_t i = 0; i < spawned; ++i) Spawn();
    CGdCommandsScript::DoCmdScriptTransferPlayerKit(m_PlayerTag, kDummyKit);
}

void CScriptActionSpawnRTSToPlayer::Crc(CBaseStreamOutput& out) const {
    CScriptActionSpawn::Crc(out);
    ScriptActionPut(out, m_PlayerTag, m_Count);
}

void CScriptActionSpawnRTSToPlayer::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptActionSpawn::Save(out, links);
    ScriptActionPut(out, std::uint8_t(1), m_PlayerTag, m_Count);
}

// --- heroes ---

CScriptActionSpawnHero::CScriptActionSpawnHero(std::string playerTag, std::string heroName, float x, float y,
                                               float angle)
    : CScriptAction(kType),
      m_PlayerTag(std::move(playerTag)),
      m_HeroName(std::move(heroName)),
      m_Position(x, y),
      m_Angle(angle) {}

// m_Position is left at its default until Execute resolves the target tag.
CScriptActionSpawnHero::CScriptActionSpawnHero(std::string playerTag, std::string heroName,
                                               std::string targetTag, float angle)
    : CScriptAction(kType),
      m_PlayerTag(std::move(playerTag)),
      m_HeroName(std::move(heroName)),
      m_TargetTag(std::move(targetTag)),
      m_Angle(angle) {}

CScriptActionSpawnHero::CScriptActionSpawnHero(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_PlayerTag, m_HeroName, m_Position, m_Angle);
    // The target tag arrived before the spawn effect here, the other way round from the avatar
    // record, so the two version ladders cannot be shared.
    if (version >= 1) in >> m_TargetTag;
    if (version >= 2) in >> m_SpawnEffect;
}

// The target tag is not printed, so the coordinates shown may be ones that Execute will replace.
void CScriptActionSpawnHero::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, " Hero = ", m_HeroName, " Coord = ", m_Position.x,
                          "/", m_Position.y, " Angle = ", m_Angle, "')");
}

void CScriptActionSpawnHero::Execute() {
    // Unlike the unit spawns, a target that names nothing leaves the saved position in use.
    if (!m_TargetTag.empty()) ScriptActionGroundPositionOfTag(m_TargetTag, m_Position);
    CGdCommandsScript::DoCmdScriptSpawnHero(m_PlayerTag, m_HeroName, m_Position, m_Angle, m_SpawnEffect);
}

void CScriptActionSpawnHero::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_PlayerTag, m_HeroName, m_Position, m_Angle, m_TargetTag, m_SpawnEffect);
}

void CScriptActionSpawnHero::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Later additions go at the end, which lets the load constructor read the common fields first
    // and stop at the record's version.
    ScriptActionPut(out, std::uint8_t(2), m_PlayerTag, m_HeroName, m_Position, m_Angle, m_TargetTag,
                    m_SpawnEffect);
}

// --- avatars ---

CScriptActionSpawnAvatar::CScriptActionSpawnAvatar(std::string playerTag, float x, float y, float angle)
    : CScriptAction(kType), m_PlayerTag(std::move(playerTag)), m_Position(x, y), m_Angle(angle) {}

CScriptActionSpawnAvatar::CScriptActionSpawnAvatar(std::string playerTag, std::string targetTag, float angle)
    : CScriptAction(kType),
      m_PlayerTag(std::move(playerTag)),
      m_TargetTag(std::move(targetTag)),
      m_Angle(angle) {}

CScriptActionSpawnAvatar::CScriptActionSpawnAvatar(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_PlayerTag, m_Position, m_Angle);
    // A version 1 record holds the effect but no target tag. Execute then skips the lookup and
    // uses the saved position.
    if (version >= 1) in >> m_SpawnEffect;
    if (version >= 2) in >> m_TargetTag;
}

void CScriptActionSpawnAvatar::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, " Coord = ", m_Position.x, "/", m_Position.y,
                          " Angle = ", m_Angle, "')");
}

void CScriptActionSpawnAvatar::Execute() {
    // The result is ignored as for heroes: a tag that names nothing still leads to the spawn
    // command, with the position held so far.
    if (!m_TargetTag.empty()) ScriptActionGroundPositionOfTag(m_TargetTag, m_Position);
    CGdCommandsScript::DoCmdScriptSpawnAvatar(m_PlayerTag, m_Position, m_Angle, m_SpawnEffect);
}

void CScriptActionSpawnAvatar::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_PlayerTag, m_Position, m_Angle, m_SpawnEffect, m_TargetTag);
}

void CScriptActionSpawnAvatar::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(2), m_PlayerTag, m_Position, m_Angle, m_SpawnEffect, m_TargetTag);
}

// --- headquarters ---

CScriptActionSpawnHQ::CScriptActionSpawnHQ(std::int32_t spare, float x, float y, std::string teamName,
                                           std::string playerKit, std::string playerTag,
                                           std::int32_t fraction)
    : CScriptAction(kType),
      m_TeamName(std::move(teamName)),
      m_PlayerTag(std::move(playerTag)),
      m_PlayerKit(std::move(playerKit)),
      m_Fraction(std::uint32_t(fraction)),
      m_Spare(std::uint32_t(spare)),
      m_Position(x, y) {}

CScriptActionSpawnHQ::CScriptActionSpawnHQ(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // The version is read to move the stream past its byte, and the same fields follow whatever
    // its value. Adding a field means raising the number in Save and testing it here.
    ScriptActionGet(in, version, m_Position, m_TeamName, m_PlayerKit, m_PlayerTag, m_Fraction, m_Spare);
}

void CScriptActionSpawnHQ::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Team = '", m_TeamName, "', X = ", m_Position.x, ", Y = ", m_Position.y,
                          ", PlayerKit = '", m_PlayerKit, "')", ", Player = '", m_PlayerTag, ", Fraction = '",
                          m_Fraction);
}

void CScriptActionSpawnHQ::Execute() {
    // Both values are cut to their low 16 bits on the way to the command, while the members keep
    // all 32 for Save and Crc. A fraction given as -1 is stored as 0xFFFFFFFF and sent as 65535.
    CGdCommandsScript::DoCmdScriptSpawnHQ(m_TeamName, m_Position, m_PlayerKit, m_Spare & 0xFFFFu, m_PlayerTag,
                                          m_Fraction & 0xFFFFu);
}

void CScriptActionSpawnHQ::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // The spare value is fed second here but saved last, so this order cannot be used as a guide
    // to the record layout.
    ScriptActionPut(out, m_Position, m_Spare, m_TeamName, m_PlayerKit, m_PlayerTag, m_Fraction);
}

void CScriptActionSpawnHQ::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Position, m_TeamName, m_PlayerKit, m_PlayerTag, m_Fraction,
                    m_Spare);
}
