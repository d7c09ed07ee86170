/*
 * Evaluates conditions that ask whether something stands in a circle or rectangle on the ground,
 * plus one that is true at a fixed interval of steps. The range conditions share an Update that
 * evaluates only when the delay is due, so between evaluations a script sees the last result. The
 * circle conditions keep a centre that a target tag may move before each test; they then either
 * walk the entities of a tag or run a spatial query and stop at the first hit. Unit and building
 * conditions share one class for their fields, as do team and player, so the meaning of a shared
 * field depends on the class. Load constructors must read fields in the order in which PutFields
 * writes them, with the version byte first.
 */
#include "ScriptConditionsRange.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdEntityQuery.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdTagIterator.h"
#include "MatScalar.h"
#include "ScriptActionFields.h"

namespace {
// The query takes a set of categories, one bit for each, so the category number serves as the bit
// position.
constexpr std::uint64_t kRangeFigureMask = std::uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
constexpr std::uint64_t kRangeBuildingMask = std::uint64_t(1) << CGdEntity::CATEGORY_BUILDING;
// Figures whose Task is 3 are avatars.
constexpr std::uint32_t kRangeAvatarTask = 3;

// The ground plane is world x and z; the height is dropped, so an entity at (10, 3, 20) stands at
// (10, 20). In the circle and rectangle tests y therefore means world z.
CMatVector2 RangeGroundOf(const CGdEntityPositioned& entity) {
    const CMatVector3& world = entity.GetWorldPosition();
    return CMatVector2(world.x, world.z);
}

CGdEntity* RangeEntityByTag(const std::string& tag) {
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByTag(tag) : nullptr;
}

// Walks the entities of a script tag or group (names that resolve to nothing are skipped).
template <class Visit>
void RangeForEachTagged(const std::string& tag, Visit&& visit) {
    if (!CGdIdAdministration::HasInstance()) return;
    // The visitor returns true to end the walk. If the tag yields no entity it is not called at
    // all, so the caller's result must already be right for that case.
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        if (visit(*entity)) return;
    }
}
}  // namespace

void CScriptRangeCondition::Update() {
    // The delay is tested before the base class updates it, so both steps belong to the same
    // update.
    if (IsDue()) Evaluate();
    CScriptDelayedCondition::Update();
}

// The version is kept in a member, because derived constructors read on from here and some of
// their fields exist only from version 1.
CScriptCircleCondition::CScriptCircleCondition(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptRangeCondition(typeId, in) {
    in >> m_RecordVersion >> m_Range >> m_Centre.x >> m_Centre.y;
}

// An empty tag means a fixed centre and counts as success. Otherwise the new position overwrites
// m_Centre, which Save and Crc then write, so a saved circle holds the last position followed.
// False means that the tag gave no position.
bool CScriptCircleCondition::FollowTarget() {
    if (m_TargetTag.empty()) return true;
    return ScriptActionGroundPositionOfTag(m_TargetTag, m_Centre);
}

// Leaves out the version byte, because Crc uses this too and does not feed one; each Save writes
// its own before the circle.
void CScriptCircleCondition::PutCircle(CBaseStreamOutput& out) const {
    out << m_Range << m_Centre.x << m_Centre.y;
}

template <class Test>
bool CScriptCircleCondition::AnyInCircle(std::uint64_t mask, Test&& test) const {
    if (!CGdIdAdministration::HasInstance()) return false;
    // The query selects by circle and category only; owner, race and life are left to the test.
    // The walk ends at the first entity the test accepts.
    CGdEntityQuery query(m_Centre, m_Range, mask);
    while (CGdEntityPositioned* entity = query.Next()) {
        if (test(*entity)) return true;
    }
    return false;
}

// --- script tag in a circle ---

CScriptConditionScriptTagInCircleRange::CScriptConditionScriptTagInCircleRange(std::string tag, std::string zoneTag)
    : CScriptCircleCondition(kTypeId, 0.0f, CMatVector2(0.0f, 0.0f), std::move(zoneTag)), m_Tag(std::move(tag)) {
    // Range and centre are zero until the zone is found. If its tag is not registered yet,
    // Evaluate tries again.
    m_ZonePending = !ResolveZone();
}

// The follow flag has no effect here: the target tag is empty, so FollowTarget returns at once and
// the given centre stays.
CScriptConditionScriptTagInCircleRange::CScriptConditionScriptTagInCircleRange(std::string tag, float range, float x,
                                                                               float y)
    : CScriptCircleCondition(kTypeId, range, CMatVector2(x, y), std::string()), m_FollowTarget(1),
      m_Tag(std::move(tag)) {}

CScriptConditionScriptTagInCircleRange::CScriptConditionScriptTagInCircleRange(std::string tag, std::string targetTag,
                                                                               float range)
    : CScriptCircleCondition(kTypeId, range, CMatVector2(0.0f, 0.0f), std::move(targetTag)), m_FollowTarget(1),
      m_Tag(std::move(tag)) {}

CScriptConditionScriptTagInCircleRange::CScriptConditionScriptTagInCircleRange(CBaseStreamInput& in)
    : CScriptCircleCondition(kTypeId, in) {
    in >> m_Tag >> m_TargetTag;
    // A version 0 record ends before this flag, and reading it would take bytes from whatever
    // follows.
    if (m_RecordVersion != 0) in >> m_FollowTarget;
    // The pending state is not stored, so it is recognised by the zeros an unresolved zone is
    // saved with. A zone already resolved to centre (120, 80) and radius 15 is not looked up again
    // and keeps the stored circle.
    m_ZonePending = m_FollowTarget == 0 && !m_TargetTag.empty() && m_Range == 0.0f && m_Centre.x == 0.0f &&
                    m_Centre.y == 0.0f;
}

// Copies the place of the tagged entity once; a zone that moves later is not followed through this
// method. False means that there is no such entity or that it has no position.
bool CScriptConditionScriptTagInCircleRange::ResolveZone() {
    CGdEntity* entity = RangeEntityByTag(m_TargetTag);
    const auto* placed = dynamic_cast<const CGdEntityPositioned*>(entity);
    if (!placed) return false;
    m_Centre = RangeGroundOf(*placed);
    // Another positioned entity supplies only the centre, so the range stays as it was, which is 0
    // for a condition made from a zone tag.
    if (const auto* zone = dynamic_cast<const CGdEntityZone*>(placed)) m_Range = zone->GetRadius();
    return true;
}

void CScriptConditionScriptTagInCircleRange::Evaluate() {
    BeginScan();
    if (m_ZonePending) {
        // Nothing is tested until the zone exists; the next due evaluation tries again.
        if (!ResolveZone()) return;
        m_ZonePending = false;
    }
    if (m_FollowTarget != 0 && !FollowTarget()) return;
    // The walk goes on while the result is 0, so one entity in the circle is enough and those
    // after it cannot undo the hit.
    RangeForEachTagged(m_Tag, [this](CGdEntity& entity) {
        const auto* placed = dynamic_cast<const CGdEntityPositioned*>(&entity);
        // Entities that are dead or have no position are passed over without setting a result.
        if (!placed || !entity.IsAlive()) return false;
        const CMatVector2 at = RangeGroundOf(*placed);
        const float dx = at.x - m_Centre.x;
        const float dy = at.y - m_Centre.y;
        // The edge counts as inside. With centre (10, 10) and range 5, an entity at (13, 14) gives
        // dx 3 and dy 4, so the distance is 5 and the result 1.
        return SetResult(std::sqrt(dx * dx + dy * dy) <= m_Range ? 1 : 0) != 0;
    });
}

void CScriptConditionScriptTagInCircleRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // With a target tag the centre is left out, since the tag determines it, and the range is
    // printed as a whole number.
    if (!m_TargetTag.empty()) {
        ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', TargetTag = '", m_TargetTag,
                              "', Range = ", std::int32_t(MatTruncToInt(m_Range)), ")");
    } else {
        ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', X = ", m_Centre.x, ", Y = ", m_Centre.y,
                              ", Range = ", m_Range, ")");
    }
}

// The follow flag must stay last: version 0 records lack it, and the load constructor reads it
// after both tags.
void CScriptConditionScriptTagInCircleRange::PutFields(CBaseStreamOutput& out) const {
    PutCircle(out);
    out << m_Tag << m_TargetTag << m_FollowTarget;
}

void CScriptConditionScriptTagInCircleRange::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    PutFields(out);
}

void CScriptConditionScriptTagInCircleRange::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    // Version 1 tells the load constructor that the follow flag is present.
    out << std::uint8_t(1);
    PutFields(out);
}

// --- script tag in a rectangle ---

CScriptConditionScriptTagInRectRange::CScriptConditionScriptTagInRectRange(std::string tag, float x1, float y1,
                                                                           float x2, float y2)
    : CScriptRangeCondition(kTypeId), m_Left(std::min(x1, x2)), m_Top(std::min(y1, y2)), m_Right(std::max(x1, x2)),
      m_Bottom(std::max(y1, y2)), m_Tag(std::move(tag)) {}

// Takes the edges as stored. Only the other constructor sorts its corners: x1 = 40 and x2 = 10
// give left 10 and right 40.
CScriptConditionScriptTagInRectRange::CScriptConditionScriptTagInRectRange(CBaseStreamInput& in)
    : CScriptRangeCondition(kTypeId, in), m_Left(0.0f), m_Top(0.0f), m_Right(0.0f), m_Bottom(0.0f) {
    std::uint8_t version = 0;
    in >> version >> m_Left >> m_Top >> m_Right >> m_Bottom >> m_Tag;
}

void CScriptConditionScriptTagInRectRange::Evaluate() {
    BeginScan();
    RangeForEachTagged(m_Tag, [this](CGdEntity& entity) {
        const std::uint32_t category = entity.GetCategory();
        const bool living = category == CGdEntity::CATEGORY_FIGURE || category == CGdEntity::CATEGORY_BUILDING;
        // Figures, buildings and objects count; a tagged entity of another category is passed
        // over.
        if (!living && category != CGdEntity::CATEGORY_OBJECT) return false;
        const auto* placed = dynamic_cast<const CGdEntityPositioned*>(&entity);
        // Only figures and buildings have to be alive; an object counts wherever it is placed.
        if (!placed || (living && !entity.IsAlive())) return false;
        const CMatVector2 at = RangeGroundOf(*placed);
        // All four edges belong to the rectangle. The test needs left <= right and top <= bottom,
        // otherwise no position can pass. With left 10 and right 40, both x = 10 and x = 40 are
        // inside.
        const bool inside = m_Left <= at.x && at.x <= m_Right && m_Top <= at.y && at.y <= m_Bottom;
        // A hit ends the walk, as in the circle condition, so one tagged entity inside is enough.
        return SetResult(inside ? 1 : 0) != 0;
    });
}

void CScriptConditionScriptTagInRectRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Left = ", m_Left, ", Top = ", m_Top, ", Right = ", m_Right,
                          ", Bottom = ", m_Bottom, ")");
}

void CScriptConditionScriptTagInRectRange::PutFields(CBaseStreamOutput& out) const {
    out << m_Left << m_Top << m_Right << m_Bottom << m_Tag;
}

void CScriptConditionScriptTagInRectRange::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    PutFields(out);
}

void CScriptConditionScriptTagInRectRange::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    out << std::uint8_t(0);
    PutFields(out);
}

// --- any figure ---

CScriptConditionAnyFigureInCircleRange::CScriptConditionAnyFigureInCircleRange(float range, float x, float y)
    : CScriptCircleCondition(kTypeId, range, CMatVector2(x, y), std::string()) {}

// The record ends with the circle, so there is nothing more to read.
CScriptConditionAnyFigureInCircleRange::CScriptConditionAnyFigureInCircleRange(CBaseStreamInput& in)
    : CScriptCircleCondition(kTypeId, in) {}

void CScriptConditionAnyFigureInCircleRange::Evaluate() {
    BeginUpdate();
    // Accepts whatever figure the query returns; unlike the race, team and unit conditions, it
    // does not ask IsAlive.
    SetValue(AnyInCircle(kRangeFigureMask, [](const CGdEntityPositioned&) { return true; }) ? 1 : 0);
}

void CScriptConditionAnyFigureInCircleRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(X = ", m_Centre.x, ", Y = ", m_Centre.y, ", Range = ", m_Range, ")");
}

void CScriptConditionAnyFigureInCircleRange::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    PutCircle(out);
}

void CScriptConditionAnyFigureInCircleRange::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    out << std::uint8_t(0);
    PutCircle(out);
}

// --- race ---

CScriptConditionRaceInCircleRange::CScriptConditionRaceInCircleRange(std::uint8_t race, float range, float x,
                                                                     float y)
    : CScriptCircleCondition(kTypeId, range, CMatVector2(x, y), std::string()), m_Race(race) {}

CScriptConditionRaceInCircleRange::CScriptConditionRaceInCircleRange(std::uint8_t race, float range,
                                                                     std::string targetTag)
    : CScriptCircleCondition(kTypeId, range, CMatVector2(0.0f, 0.0f), std::move(targetTag)), m_Race(race) {}

// The target tag is read whatever the version says, so the race and the tag must both be in the
// record.
CScriptConditionRaceInCircleRange::CScriptConditionRaceInCircleRange(CBaseStreamInput& in)
    : CScriptCircleCondition(kTypeId, in), m_Race(0) {
    in >> m_Race >> m_TargetTag;
}

void CScriptConditionRaceInCircleRange::Evaluate() {
    BeginUpdate();
    // A target that cannot be found makes the condition false, instead of testing around the last
    // known centre.
    if (!FollowTarget()) {
        SetValue(0);
        return;
    }
    SetValue(AnyInCircle(kRangeFigureMask, [this](const CGdEntityPositioned& entity) {
                 const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
                 // The cast result is tested first, because the query returns positioned entities
                 // and not figures.
                 return figure && figure->GetRace() == m_Race && figure->IsAlive();
             })
                 ? 1
                 : 0);
}

void CScriptConditionRaceInCircleRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Race = ", m_Race, ", X = ", m_Centre.x, ", Y = ", m_Centre.y, ", Range = ",
                          m_Range, ")");
}

void CScriptConditionRaceInCircleRange::PutFields(CBaseStreamOutput& out) const {
    PutCircle(out);
    out << m_Race << m_TargetTag;
}

void CScriptConditionRaceInCircleRange::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    PutFields(out);
}

void CScriptConditionRaceInCircleRange::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    out << std::uint8_t(1);
    PutFields(out);
}

// --- team and player ---

CScriptConditionTeamInCircleRange::CScriptConditionTeamInCircleRange(std::string team, float range, float x, float y,
                                                                     std::int32_t excludeAvatar)
    : CScriptConditionTeamInCircleRange(kTypeId, std::move(team), range, CMatVector2(x, y), std::string(),
                                        excludeAvatar) {}

CScriptConditionTeamInCircleRange::CScriptConditionTeamInCircleRange(std::string team, float range,
                                                                     std::string targetTag,
                                                                     std::int32_t excludeAvatar)
    : CScriptConditionTeamInCircleRange(kTypeId, std::move(team), range, CMatVector2(0.0f, 0.0f),
                                        std::move(targetTag), excludeAvatar) {}

// True makes the shared constructor read the target tag from records of any version.
CScriptConditionTeamInCircleRange::CScriptConditionTeamInCircleRange(CBaseStreamInput& in)
    : CScriptConditionTeamInCircleRange(kTypeId, in, true) {}

// Shared with the player condition, which passes its own type id. The name is a team name in one
// class and the player's tag in the other.
CScriptConditionTeamInCircleRange::CScriptConditionTeamInCircleRange(std::uint32_t typeId, std::string name,
                                                                     float range, const CMatVector2& centre,
                                                                     std::string targetTag,
                                                                     std::int32_t excludeAvatar)
    : CScriptCircleCondition(typeId, range, centre, std::move(targetTag)), m_Name(std::move(name)),
      m_ExcludeAvatar(excludeAvatar) {}

CScriptConditionTeamInCircleRange::CScriptConditionTeamInCircleRange(std::uint32_t typeId, CBaseStreamInput& in,
                                                                     bool targetTagAlways)
    : CScriptCircleCondition(typeId, in), m_ExcludeAvatar(0) {
    in >> m_Name >> m_ExcludeAvatar;
    // A player record of version 0 ends before the target tag. The tag then stays empty, and
    // FollowTarget keeps the stored centre.
    if (targetTagAlways || m_RecordVersion != 0) in >> m_TargetTag;
}

// Adds the tests that team and player have in common, so the caller's test sees living figures
// only, without avatars if these are excluded.
template <class Test>
bool CScriptConditionTeamInCircleRange::AnyMemberInCircle(Test&& test) const {
    return AnyInCircle(kRangeFigureMask, [this, &test](const CGdEntityPositioned& entity) {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        if (!figure || !figure->IsAlive()) return false;
        if (m_ExcludeAvatar != 0 && figure->GetTask() == kRangeAvatarTask) return false;
        return test(*figure);
    });
}

void CScriptConditionTeamInCircleRange::Evaluate() {
    BeginUpdate();
    // The administration is tested here because the team lookup below uses its instance directly.
    // FollowTarget does not guarantee one when the target tag is empty.
    if (!FollowTarget() || !CGdIdAdministration::HasInstance()) {
        SetValue(0);
        return;
    }
    // A name no team has would stand for team 0 and watch its figures: such a condition is false.
    std::string upper = m_Name;
    // The team is looked up by its upper-case name, so "Red" and "RED" find the same entry. The
    // parameter is unsigned char because toupper is undefined for negative values, which a plain
    // char above 127 can have.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    const auto found = teams.GetTeams().find(upper);
    if (found == teams.GetTeams().end()) {
        SetValue(0);
        return;
    }
    // The numeric id is fetched once, so the test for each figure is a comparison of numbers and
    // not of names.
    const std::uint8_t team = found->second.id;
    SetValue(AnyMemberInCircle([team](const CGdFigure& figure) { return figure.GetTeam() == team; }) ? 1 : 0);
}

void CScriptConditionTeamInCircleRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Team = '", m_Name, "', X = ", m_Centre.x, ", Y = ", m_Centre.y, ", Range = ",
                          m_Range, ", ExcludeAvatar = ", m_ExcludeAvatar, ")");
}

void CScriptConditionTeamInCircleRange::PutFields(CBaseStreamOutput& out) const {
    PutCircle(out);
    out << m_Name << m_ExcludeAvatar << m_TargetTag;
}

void CScriptConditionTeamInCircleRange::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    PutFields(out);
}

// Also saves the player condition, which inherits it. Version 1 makes that class's load
// constructor read the target tag.
void CScriptConditionTeamInCircleRange::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    out << std::uint8_t(1);
    PutFields(out);
}

CScriptConditionPlayerInCircleRange::CScriptConditionPlayerInCircleRange(std::string player, float range, float x,
                                                                         float y, std::int32_t excludeAvatar)
    : CScriptConditionTeamInCircleRange(kTypeId, std::move(player), range, CMatVector2(x, y), std::string(),
                                        excludeAvatar) {}

CScriptConditionPlayerInCircleRange::CScriptConditionPlayerInCircleRange(std::string player, float range,
                                                                         std::string targetTag,
                                                                         std::int32_t excludeAvatar)
    : CScriptConditionTeamInCircleRange(kTypeId, std::move(player), range, CMatVector2(0.0f, 0.0f),
                                        std::move(targetTag), excludeAvatar) {}

CScriptConditionPlayerInCircleRange::CScriptConditionPlayerInCircleRange(CBaseStreamInput& in)
    : CScriptConditionTeamInCircleRange(kTypeId, in, false) {}

void CScriptConditionPlayerInCircleRange::Evaluate() {
    BeginUpdate();
    // An unknown target leaves the centre where it was.
    FollowTarget();
    // A centre of exactly (0, 0) counts as not placed, since the constructor with a target tag
    // starts there. The condition is then false without a search, also when (0, 0) was given as
    // the fixed centre.
    const CGdEntity* player = m_Centre.x == 0.0f && m_Centre.y == 0.0f ? nullptr : RangeEntityByTag(m_Name);
    if (!player) {
        SetValue(0);
        return;
    }
    const std::uint32_t owner = player->GetID();
    // Membership goes by the owner id of the figure, not by its team as in the base class.
    SetValue(AnyMemberInCircle([owner](const CGdFigure& figure) { return figure.GetOwnerID() == owner; }) ? 1 : 0);
}

void CScriptConditionPlayerInCircleRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Name, "', X = ", m_Centre.x, ", Y = ", m_Centre.y, ", Range = ",
                          m_Range, ")");
}

// --- unit and player building ---

CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(std::uint32_t unitType, std::uint32_t unitId,
                                                                     float range, float x, float y)
    : CScriptConditionUnitInCircleRange(kTypeId, std::string(), unitType, unitId, range, CMatVector2(x, y),
                                        std::string()) {}

CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(std::string player, std::uint32_t unitType,
                                                                     std::uint32_t unitId, float range, float x,
                                                                     float y)
    : CScriptConditionUnitInCircleRange(kTypeId, std::move(player), unitType, unitId, range, CMatVector2(x, y),
                                        std::string()) {}

CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(std::uint32_t unitType, std::uint32_t unitId,
                                                                     float range, std::string targetTag)
    : CScriptConditionUnitInCircleRange(kTypeId, std::string(), unitType, unitId, range, CMatVector2(0.0f, 0.0f),
                                        std::move(targetTag)) {}

CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(std::string player, std::uint32_t unitType,
                                                                     std::uint32_t unitId, float range,
                                                                     std::string targetTag)
    : CScriptConditionUnitInCircleRange(kTypeId, std::move(player), unitType, unitId, range, CMatVector2(0.0f, 0.0f),
                                        std::move(targetTag)) {}

CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(CBaseStreamInput& in)
    : CScriptConditionUnitInCircleRange(kTypeId, in) {}

// The two numbers have neutral names because the building condition uses them too. For units the
// first is the unit type and the second the unit id; for buildings they are the state and the
// building type.
CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(std::uint32_t typeId, std::string player,
                                                                     std::uint32_t first, std::uint32_t second,
                                                                     float range, const CMatVector2& centre,
                                                                     std::string targetTag)
    : CScriptCircleCondition(typeId, range, centre, std::move(targetTag)), m_Player(std::move(player)),
      m_First(first), m_Second(second) {}

CScriptConditionUnitInCircleRange::CScriptConditionUnitInCircleRange(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptCircleCondition(typeId, in), m_First(0), m_Second(0) {
    in >> m_Player >> m_TargetTag >> m_First >> m_Second;
}

void CScriptConditionUnitInCircleRange::Evaluate() {
    BeginUpdate();
    if (!FollowTarget()) {
        SetValue(0);
        return;
    }
    // A player name that names nothing has no figures.
    std::uint32_t owner = 0;
    // An empty name means figures of any owner; the id stays 0 and is not compared.
    if (!m_Player.empty()) {
        const CGdEntity* player = RangeEntityByTag(m_Player);
        if (!player) {
            SetValue(0);
            return;
        }
        owner = player->GetID();
    }
    SetValue(AnyInCircle(kRangeFigureMask, [this, owner](const CGdEntityPositioned& entity) {
                 const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
                 if (!figure || !figure->IsAlive()) return false;
                 const CResUnitID& unit = figure->GetUnitID();
                 // A second number of 0 accepts each unit of the type. With type 5 and id 0 any
                 // living unit of kind 5 counts, while with id 12 only number 12 of that kind
                 // does.
                 if (m_Second != 0 && unit.GetNumber() != m_Second) return false;
                 if (unit.GetKind() != m_First) return false;
                 // The name decides whether the owner matters, not the id, so 0 needs no special
                 // meaning as an owner.
                 return m_Player.empty() || figure->GetOwnerID() == owner;
             })
                 ? 1
                 : 0);
}

void CScriptConditionUnitInCircleRange::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(UnitID = ", m_Second, ", UnitType = ", m_First, ", X = ", m_Centre.x, ", Y = ",
                          m_Centre.y, ", Range = ", m_Range, ")");
}

// The tags come before the numbers here, unlike in the team record, and the load constructor reads
// them in that order.
void CScriptConditionUnitInCircleRange::PutFields(CBaseStreamOutput& out) const {
    PutCircle(out);
    out << m_Player << m_TargetTag << m_First << m_Second;
}

void CScriptConditionUnitInCircleRange::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    PutFields(out);
}

// Also saves the building condition, whose state and type go into the same two fields.
void CScriptConditionUnitInCircleRange::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    out << std::uint8_t(0);
    PutFields(out);
}

CScriptConditionPlayerBuildingInCircleRange::CScriptConditionPlayerBuildingInCircleRange(
    std::string player, std::uint32_t state, std::uint32_t type, float range, float x, float y)
    : CScriptConditionUnitInCircleRange(kTypeId, std::move(player), state, type, range, CMatVector2(x, y),
                                        std::string()) {}

CScriptConditionPlayerBuildingInCircleRange::CScriptConditionPlayerBuildingInCircleRange(
    std::string player, std::uint32_t state, std::uint32_t type, float range, std::string targetTag)
    : CScriptConditionUnitInCircleRange(kTypeId, std::move(player), state, type, range, CMatVector2(0.0f, 0.0f),
                                        std::move(targetTag)) {}

CScriptConditionPlayerBuildingInCircleRange::CScriptConditionPlayerBuildingInCircleRange(CBaseStreamInput& in)
    : CScriptConditionUnitInCircleRange(kTypeId, in) {}

// Works in two steps: it finds one building of the player and type in the circle, then compares
// that building's RTS flag with the wanted state.
void CScriptConditionPlayerBuildingInCircleRange::Evaluate() {
    BeginUpdate();
    if (!FollowTarget()) {
        SetValue(0);
        return;
    }
    // Without the player the value stays what it was.
    const CGdEntity* player = RangeEntityByTag(m_Player);
    // The update has already begun here, and no new value is set.
    if (!player) return;
    const std::uint32_t owner = player->GetID();
    const CGdBuilding* first = nullptr;
    AnyInCircle(kRangeBuildingMask, [this, owner, &first](const CGdEntityPositioned& entity) {
        const auto* building = dynamic_cast<const CGdBuilding*>(&entity);
        // A type of 0 accepts any building of the owner. The state is not tested here, so a
        // building in the wrong state still ends the search.
        if (!building || (m_Second != 0 && building->GetType() != m_Second) || building->GetOwnerID() != owner)
            return false;
        // The captured pointer carries the result out, so the return value of AnyInCircle is not
        // used. It serves within this call only and is not stored.
        first = building;
        return true;
    });
    if (!first) {
        SetValue(0);
        return;
    }
    const bool flagged = (first->GetFlags() & CGdBuilding::FLAG_RTS) != 0;
    // State 2 asks for a building with the flag; any other state asks for one without it. Only the
    // first building found decides: if it has the flag and the state is 1, the value is 0, even if
    // a second one without the flag stands nearby.
    SetValue((m_First == 2 ? flagged : !flagged) ? 1 : 0);
}

// --- update interval ---

CScriptConditionUpdateInterval::CScriptConditionUpdateInterval(std::uint32_t steps)
    : CScriptDelayedCondition(kTypeId), m_Steps(steps == 0 ? 1 : steps) {
    // An interval of 0 steps was raised to 1 before, so the base class gets at least 1.
    SetUpdateInterval(m_Steps);
}

CScriptConditionUpdateInterval::CScriptConditionUpdateInterval(CBaseStreamInput& in)
    : CScriptDelayedCondition(kTypeId, in), m_Steps(0) {
    std::uint8_t version = 0;
    in >> version >> m_Steps;
}

void CScriptConditionUpdateInterval::Update() {
    BeginUpdate();
    // The value is taken before the base class updates the delay, in the same order as in
    // CScriptRangeCondition::Update.
    SetValue(IsDue());
    CScriptDelayedCondition::Update();
}

int CScriptConditionUpdateInterval::HasBecomeTrue() {
    // A condition that holds at every step never changes from false to true, so an interval of 1
    // reports 1 directly instead of asking the base class for a change.
    return m_Steps == 1 ? 1 : CScriptDelayedCondition::HasBecomeTrue();
}

void CScriptConditionUpdateInterval::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Steps = ", m_Steps, ")");
}

void CScriptConditionUpdateInterval::Crc(CBaseStreamOutput& out) const {
    CScriptDelayedCondition::Crc(out);
    out << m_Steps;
}

void CScriptConditionUpdateInterval::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptDelayedCondition::Save(out, links);
    // The version byte comes straight before the steps, as the load constructor expects; Crc feeds
    // the steps without it.
    out << std::uint8_t(0) << m_Steps;
}
