/*
 * Implements the command actions, most of which hand their stored fields to CGdCommandsScript; the
 * RTS kill instead finds and hits the figures itself. Tags are stored as text and looked up at
 * execution, so an action can be created or loaded before its entities exist. The walk order and
 * the RTS kill also change their own fields when they execute, and so what they save afterwards.
 * For the walk order, the attack and the RTS kill, the load constructor must read in exactly the
 * order that Save writes, starting with a version byte that Crc leaves out.
 */
#include "ScriptActionsCommand.h"

#include "BaseStream.h"
#include "GdCommandsScript.h"
#include "GdDamageList.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "ScriptActionFields.h"
#include "ScriptStateMachine.h"

namespace {
// The kill of the script commands: one hit without a source.
constexpr std::uint32_t kKillDamageKind = 3;
// The figure is not removed directly: this amount goes through its own Hit(), which decides what
// becomes of it.
constexpr float kKillDamage = 32000.0f;
}  // namespace

// --- go to ---

CScriptActionCommandGoto::CScriptActionCommandGoto(std::string tag, std::uint8_t walkMode,
                                                   std::int32_t runMode, float x, float y,
                                                   std::int32_t simplePath)
    : CScriptAction(kType),
      m_Tag(std::move(tag)),
      m_WayPoints{SWayPoint{"", CMatVector2(x, y)}},
      m_WalkMode(walkMode),
      m_RunMode(std::uint32_t(runMode)),
      m_SimplePath(std::uint32_t(simplePath)) {}

// Starts with an empty list, so a save made before the first execution or added way point writes a
// count of 0.
CScriptActionCommandGoto::CScriptActionCommandGoto(std::string tag, std::string targetTag,
                                                   std::uint8_t walkMode, std::int32_t runMode,
                                                   std::int32_t simplePath)
    : CScriptAction(kType),
      m_Tag(std::move(tag)),
      m_TargetTag(std::move(targetTag)),
      m_WalkMode(walkMode),
      m_RunMode(std::uint32_t(runMode)),
      m_SimplePath(std::uint32_t(simplePath)) {}

CScriptActionCommandGoto::CScriptActionCommandGoto(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // The version and both tags open the record in each layout; only the way points that follow
    // differ.
    ScriptActionGet(in, version, m_Tag, m_TargetTag);
    if (version == 0) {
        // A version 0 record has no count, so the one slot is made by hand for the position to be
        // read into.
        m_WayPoints.resize(1);
        in >> m_WayPoints[0].Position;
    } else {
        // The smallest way point: a position, and from version 2 an empty tag's count.
        const std::uint32_t count = BaseReadCount(in, version >= 2 ? 12 : 8);
        // By these minimum sizes five way points take at least 60 bytes in version 2 and 40 in
        // version 1. The slots are made first and then filled in place.
        m_WayPoints.resize(count);
        for (SWayPoint& point : m_WayPoints) {
            // The tag comes ahead of the position, as PutFields writes it. In a version 1 record
            // it stays empty, which makes ResolveWayPoints take the position as it is.
            if (version >= 2) in >> point.Tag;
            in >> point.Position;
        }
    }
    ScriptActionGet(in, m_WalkMode, m_RunMode, m_SimplePath);
}

// The empty tag marks a fixed point. Neither this nor AddGotoEntity charges the script's memory
// cap; Execute does so before it adds one.
void CScriptActionCommandGoto::AddGotoPoint(float x, float y) {
    m_WayPoints.push_back({"", CMatVector2(x, y)});
}

// The stored position is only a placeholder, since ResolveWayPoints looks the tag up each time.
// With an empty tag the entry would count as a fixed point at that default position.
void CScriptActionCommandGoto::AddGotoEntity(const std::string& tag) {
    m_WayPoints.push_back({tag, CMatVector2()});
}

std::vector<CMatVector2> CScriptActionCommandGoto::ResolveWayPoints() const {
    std::vector<CMatVector2> points;
    points.reserve(m_WayPoints.size());
    for (const SWayPoint& point : m_WayPoints) {
        // A copy, so that the lookup writes the entity's current place here and not into the
        // stored way point, which is saved and fed to the CRC.
        CMatVector2 position = point.Position;
        // The result can be shorter than the list: a fixed point, a tag that is not found and a
        // tag that is found give two points, in their old order.
        if (!point.Tag.empty() && !ScriptActionGroundPositionOfTag(point.Tag, position)) continue;
        points.push_back(position);
    }
    return points;
}

void CScriptActionCommandGoto::Execute() {
    // Every execution appends the target, paid for like the way points the script added itself; past the
    // script's memory cap the list stops growing.
    if (!m_TargetTag.empty()) {
        // The room is claimed before the way point is added: a target tag of 6 bytes costs 64 + 6
        // = 70. The claim is tried again at each execution, even after one has failed.
        if (KeptForScripts().TryAdd(kWayPointBytes + m_TargetTag.size())) {
            // Earlier entries for the target stay. After three executions the list holds three of
            // them, and all resolve to where the target stands now, not to where it stood each
            // time.
            AddGotoEntity(m_TargetTag);
        } else if (!m_WayPointsFull) {
            // Limits the log to one line per action object. The flag is not saved, so a loaded
            // action may log once more.
            m_WayPointsFull = true;
            ScriptLogWriteLine("CScriptActionCommandGoto '" + m_Tag +
                               "': no room for another way point to '" + m_TargetTag +
                               "'; the walk keeps its " + std::to_string(m_WayPoints.size()));
        }
    }
    // Resolved after the append, so that a way point just added for the target is part of this
    // walk. The run mode is stored unsigned and cast back here: -1 is held as 4294967295 and goes
    // out as -1 again.
    CGdCommandsScript::DoCmdScriptCommandGoto(m_Tag, ResolveWayPoints(), kStep, m_WalkMode,
                                              std::int32_t(m_RunMode), m_SimplePath);
}

// Writes the version 2 layout for both Save and Crc. A change here needs a new kVersion and a
// matching branch in the load constructor, and it changes the CRC as well.
void CScriptActionCommandGoto::PutFields(CBaseStreamOutput& out) const {
    ScriptActionPut(out, m_Tag, m_TargetTag, std::uint32_t(m_WayPoints.size()));
    for (const SWayPoint& point : m_WayPoints) ScriptActionPut(out, point.Tag, point.Position);
    ScriptActionPut(out, m_WalkMode, m_RunMode, m_SimplePath);
}

void CScriptActionCommandGoto::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    PutFields(out);
}

void CScriptActionCommandGoto::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    out << kVersion;
    PutFields(out);
}

// --- hold, hate, switches ---

void CScriptActionClearAllHate::Execute() {
    CGdCommandsScript::DoCmdScriptClearAllHate(m_Text);
}

void CScriptActionCombatSwitch::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(ScriptTag = '", m_Tag, ", On = '", m_Value, "')");
}

void CScriptActionCombatSwitch::Execute() {
    if (!CGdIdAdministration::HasInstance()) return;
    const CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByTag(m_Tag);
    if (!entity) return;
    // The id is taken before the stop command, so the entity pointer is not used after that call.
    // The stop goes by tag, the switch by this one id.
    const std::uint32_t id = entity->GetID();
    if (m_Value == 0) CGdCommandsScript::DoCmdScriptFigureStopJob(m_Tag);
    CGdCommandsScript::DoCmdScriptCombatSwitch(id, m_Value);
}

void CScriptActionCombatTurnOffAll::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(On = '", m_Value, "')");
}

void CScriptActionCombatTurnOffAll::Execute() {
    // The cast keeps zero and non-zero apart: 0 stays 0, while -1 becomes 4294967295.
    CGdCommandsScript::DoCmdScriptCombatTurnOffAll(std::uint32_t(m_Value));
}

void CScriptActionDragonCall::Execute() {
    CGdCommandsScript::DoCmdScriptDragonCall(m_Value != 0);
}

// --- attack ---

CScriptActionAttack::CScriptActionAttack(std::string sourceTag, std::string targetTag,
                                         std::int32_t forceAttack)
    : CScriptAction(kType),
      m_ForceAttack(std::uint32_t(forceAttack)),
      m_SourceTag(std::move(sourceTag)),
      m_TargetTag(std::move(targetTag)) {}

CScriptActionAttack::CScriptActionAttack(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // There is a single layout, so the version is read just to step past its byte. The force flag
    // comes last in the record although it is the first member.
    ScriptActionGet(in, version, m_SourceTag, m_TargetTag, m_ForceAttack);
}

void CScriptActionAttack::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Source = '", m_SourceTag, ", Target = ", m_TargetTag,
                          ", ForceAttack = ", m_ForceAttack, "')");
}

void CScriptActionAttack::Execute() {
    CGdCommandsScript::DoCmdScriptAttack(m_SourceTag, m_TargetTag, std::int32_t(m_ForceAttack));
}

void CScriptActionAttack::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_SourceTag, m_TargetTag, m_ForceAttack);
}

void CScriptActionAttack::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast gives the version the one-byte type that the load constructor reads; a plain 0
    // would be an int.
    ScriptActionPut(out, std::uint8_t(0), m_SourceTag, m_TargetTag, m_ForceAttack);
}

// --- kill all RTS units ---

CScriptActionKillAllRTSUnits::CScriptActionKillAllRTSUnits(std::string playerTag, float x, float y,
                                                           float range)
    : CScriptAction(kType), m_PlayerTag(std::move(playerTag)), m_Position(x, y), m_Range(range) {}

// Leaves the position at its default until Execute finds the target.
CScriptActionKillAllRTSUnits::CScriptActionKillAllRTSUnits(std::string playerTag, std::string targetTag,
                                                           float range)
    : CScriptAction(kType),
      m_PlayerTag(std::move(playerTag)),
      m_TargetTag(std::move(targetTag)),
      m_Range(range) {}

CScriptActionKillAllRTSUnits::CScriptActionKillAllRTSUnits(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_PlayerTag, m_Position, m_Range, m_TargetTag);
}

void CScriptActionKillAllRTSUnits::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The target tag is not written. For an action with a target the coordinates are those stored
    // by its last execution that found the target's place.
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, " Coord = ", m_Position.x, "/", m_Position.y,
                          " Range = ", m_Range, "')");
}

void CScriptActionKillAllRTSUnits::Execute() {
    if (!CGdIdAdministration::HasInstance()) return;
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    if (!m_TargetTag.empty()) {
        const CGdEntity* target = admin.GetEntityByTag(m_TargetTag);
        // When the target is missing, is a script group or has no place in the world, m_Position
        // stays as it was and the kill runs around that point.
        if (target && target->GetCategory() != CGdEntity::CATEGORY_SCRIPT_GROUP) {
            // The ground plane is x and z, so the height is dropped: a target at (12, 3, 40) gives
            // the position (12, 40). This happens before the owner check, so the position is
            // updated even when the player tag names nothing.
            if (const auto* placed = dynamic_cast<const CGdEntityPositioned*>(target))
                m_Position = CMatVector2(placed->GetWorldPosition().x, placed->GetWorldPosition().z);
        }
    }
    const CGdEntity* owner = admin.GetEntityByTag(m_PlayerTag);
    if (!owner) return;
    const std::uint32_t ownerId = owner->GetID();
    // Ids first: a kill may take other entities of the snapshot out of the world.
    std::vector<std::uint32_t> victims;
    // The mask has one bit per category, here that of figures alone. The 1 is widened before the
    // shift so that categories from 32 up would fit too.
    CGdEntityQuery query(m_Position, m_Range, std::uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
    while (const CGdEntityPositioned* candidate = query.Next()) {
        const auto* figure = dynamic_cast<const CGdFigure*>(candidate);
        if (figure && figure->GetOwnerID() == ownerId) victims.push_back(figure->GetID());
    }
    for (const std::uint32_t id : victims) {
        auto* figure = dynamic_cast<CGdFigure*>(admin.GetEntity(id));
        // The checks are made at the moment of the hit, since earlier hits may have changed the
        // figure. If the hit on the first victim removes the second, the second lookup gives no
        // figure and the loop goes on.
        if (!figure || figure->GetOwnerID() != ownerId || !figure->IsAlive() ||
            figure->GetUnitID().GetKind() != RES_UNIT_RTS || !figure->IsAttackableBy(nullptr))
            continue;
        // Built anew for each figure, so that nothing Hit() does to the list carries over to the
        // next one.
        CGdDamageList damage{{kKillDamageKind, kKillDamage}};
        figure->Hit(0, 0, damage);
    }
}

void CScriptActionKillAllRTSUnits::PutFields(CBaseStreamOutput& out) const {
    ScriptActionPut(out, m_PlayerTag, m_Position, m_Range, m_TargetTag);
}

void CScriptActionKillAllRTSUnits::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    PutFields(out);
}

void CScriptActionKillAllRTSUnits::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    out << std::uint8_t(0);
    PutFields(out);
}
