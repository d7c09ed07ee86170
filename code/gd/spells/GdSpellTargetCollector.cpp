/*
 * Gathers spell targets around a ground point and works out the chance of resisting a spell from
 * two levels. Collect queries a square, applies the shared filters, and asks the concrete
 * collector's IsTarget about what remains; then it sorts by distance and cuts the list. IsTarget
 * may also replace the offset from which the distance is measured, as the arc does. The collectors
 * for enemies, friends and arcs judge sides by the team manager's relation byte.
 */
#include "GdSpellTargetCollector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "GdAspect.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdTeamManager.h"

namespace {
constexpr int32_t kCarrierAbility = 442;

uint8_t CollectorRelation(const CGdEntity& candidate, uint8_t team) {
    return uint8_t(
        CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(candidate.GetTeam(), team));
}
// The relation byte is read as a signed number: 0x80 to 0xFF is hostile, 0x01 to 0x7F is friendly,
// and 0 is neither.
bool CollectorHostile(uint8_t relation) {
    return (relation & 0x80) != 0;
}
bool CollectorFriendly(uint8_t relation) {
    return int8_t(relation) > 0;
}
bool IsFigureOrBuilding(const CGdEntity& entity) {
    return entity.GetCategory() == CGdEntity::CATEGORY_FIGURE ||
           entity.GetCategory() == CGdEntity::CATEGORY_BUILDING;
}
}  // namespace

void CGdSpellTargetCollector::Collect(const CMatVector2& centre, float radius, uint32_t maxCount,
                                      CGdSpellTargetList& list, uint64_t categoryMask, bool skipCarriers,
                                      uint32_t excludedId, bool skipFlying, bool skipWalking) {
    m_Centre = centre;
    // Remembered before anything is appended, since the list may grow and the sort may move the
    // first entry.
    const CGdEntityPositioned* first = list.empty() ? nullptr : list.front().Entity;
    const CGdEntityQuery query(
        SGdRect2D{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius}, categoryMask);
    const std::vector<CGdEntityPositioned*>& candidates = query.GetResult();
    list.reserve(list.size() + candidates.size());
    for (CGdEntityPositioned* candidate : candidates) {
        if (skipCarriers && candidate->HasAbility(kCarrierAbility)) continue;
        if (candidate->GetID() == excludedId) continue;
        if (const auto* figure = candidate->GetCategory() == CGdEntity::CATEGORY_FIGURE
                                     ? dynamic_cast<const CGdFigure*>(candidate)
                                     : nullptr) {
            const bool flying = (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
            // Setting both flags leaves out every figure, while candidates of other categories
            // still pass.
            if ((skipFlying && flying) || (skipWalking && !flying)) continue;
        }
        const CMatVector3& position = candidate->GetWorldPosition();
        CMatVector2 offset(centre.x - position.x, centre.y - position.z);
        if (!IsTarget(*candidate, offset)) continue;
        // With centre (50, 50) and radius 10, a candidate at (59, 59) lies inside the square; its
        // offset is (-9, -9) and it is kept at a distance of about 12.7.
        const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        if (first && candidate == first) continue;
        list.push_back({candidate, distance});
    }
    std::stable_sort(list.begin(), list.end(), [](const CGdSpellTarget& a, const CGdSpellTarget& b) {
        return a.Distance < b.Distance;
    });
    // A pre-filled entry has no privilege here: at distance 12, beside finds at 3 and 5, it is the
    // one dropped by a limit of 2.
    if (maxCount != 0 && list.size() > maxCount) list.resize(maxCount);
}

bool CCollectorEnemy::IsTarget(CGdEntityPositioned& candidate, CMatVector2&) const {
    return candidate.IsAlive() && CollectorHostile(CollectorRelation(candidate, uint8_t(m_Team))) &&
           candidate.IsAttackableBy(nullptr);
}

bool CCollectorFriend::IsTarget(CGdEntityPositioned& candidate, CMatVector2&) const {
    // The reference's team is read at each test, so the reference must outlive the collection.
    return candidate.IsAlive() && CollectorFriendly(CollectorRelation(candidate, m_Reference->GetTeam())) &&
           candidate.HasAspect(CGdAspect::TYPE_HEALTH);
}

CCollectorOwn::CCollectorOwn(const CGdEntity& reference) : m_Reference(&reference) {
    // The owner is copied once, so a later change of the reference's owner does not reach this
    // collector.
    if (IsFigureOrBuilding(reference)) m_Owner = reference.GetOwnerID();
}

bool CCollectorOwn::IsTarget(CGdEntityPositioned& candidate, CMatVector2&) const {
    return candidate.IsAlive() && IsFigureOrBuilding(candidate) && candidate.GetOwnerID() == m_Owner;
}

bool CCollectorCorpse::IsTarget(CGdEntityPositioned& candidate, CMatVector2&) const {
    if (!candidate.IsCorpse()) return false;
    if (const auto* figure = dynamic_cast<const CGdFigure*>(&candidate)) {
        // Heroes and avatars are told apart by their task and refused even when no reference is
        // set.
        if (figure->GetTask() == CGdFigure::TASK_HERO || figure->GetTask() == CGdFigure::TASK_AVATAR)
            return false;
    }
    // Without a reference the friendly flag has no effect.
    if (!m_Reference) return true;
    return m_Friendly ? candidate.IsFriendlyTo(*m_Reference) : candidate.IsHostileTo(*m_Reference);
}

// The direction is an angle in the x/z plane and the half angle is turned into radians, so 45
// degrees becomes about 0.785. An aim equal to the origin gives direction 0, along positive x.
CCollectorArc::CCollectorArc(uint8_t team, const CMatVector2& origin, const CMatVector2& aim,
                             float halfAngleDegrees, bool friendly)
    : m_Team(team),
      m_Friendly(friendly),
      m_Origin(origin),
      m_Direction(std::atan2(aim.y - origin.y, aim.x - origin.x)),
      m_HalfAngle(halfAngleDegrees * 0.017453292f) {}

bool CCollectorArc::IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const {
    if (!candidate.IsAlive()) return false;
    const uint8_t relation = CollectorRelation(candidate, uint8_t(m_Team));
    if (m_Friendly) {
        if (!CollectorFriendly(relation)) return false;
    } else if (!CollectorHostile(relation) || !candidate.IsAttackableBy(nullptr)) {
        return false;
    }
    const CMatVector3& position = candidate.GetWorldPosition();
    // The offset now starts at the arc's origin, but the candidates still come from the square
    // around Collect's centre, which therefore has to cover the sector.
    offset = CMatVector2(position.x - m_Origin.x, position.z - m_Origin.y);
    // Folded, so that an arc aimed across the ±π seam still sees what lies straight ahead.
    float angle = std::atan2(offset.y, offset.x) - m_Direction;
    // Both angles lie within ±π, so one fold is enough. With a direction of 170 degrees and a
    // candidate at -175, the difference of -345 becomes 15, which a half angle of 20 accepts.
    if (angle > std::numbers::pi_v<float>) angle -= 2.0f * std::numbers::pi_v<float>;
    if (angle < -std::numbers::pi_v<float>) angle += 2.0f * std::numbers::pi_v<float>;
    return -m_HalfAngle <= angle && angle <= m_HalfAngle;
}

namespace {
float ResistLevel(const CGdEntityPositioned& entity) {
    return IsFigureOrBuilding(entity) ? float(entity.GetLevel()) : 0.0f;
}
}  // namespace

uint8_t GetSpellResistChance(const CGdEntityPositioned* caster, const CGdEntityPositioned* target) {
    if (!caster || !target) return 0;
    const float c = ResistLevel(*caster);
    const float t = ResistLevel(*target);
    static constexpr struct {
        float factor;
        uint8_t chance;
    } kSteps[] = {{0.5f, 0},  {0.75f, 3},  {1.0f, 10}, {1.25f, 20},
                  {1.5f, 35}, {1.75f, 50}, {2.0f, 70}, {2.25f, 85}};
    // The first step that fits wins, so the factors must stay in rising order. For a caster of
    // level 10, a target of level 5 gives 0, 10 gives 10, 11 gives 20, and 23 exceeds the last
    // bound of 22.5 and gives 100. A caster of level 0 gives 0 against level 0 and 100 against
    // anything higher.
    for (const auto& step : kSteps) {
        if (t <= step.factor * c) return step.chance;
    }
    return 100;
}
