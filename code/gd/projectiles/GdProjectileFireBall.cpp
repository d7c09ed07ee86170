/*
 * Flight, area damage and stream code of the fireball. Beyond the base it carries the flying flag,
 * which selects the secondary victims, and the last straight-line point, which is handed to the
 * arc movement; both are saved and enter the checksum. Impact orders its victims by distance,
 * works out one equal share, starts the follow-up spell on the main target and deals the damage
 * last.
 */
#include "GdProjectileFireBall.h"

#include <cmath>
#include <map>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdSpellBase.h"
#include "GdSpellTargetCollector.h"

namespace {
constexpr float kFireBallArcHeight = 20.0f;
constexpr float kFireBallArcLength = 50.0f;
constexpr uint32_t kFireDamage = 4;
constexpr uint32_t kFireSpellHit = 3;
constexpr double kFireBallPrimaryRadius = 1.0;
}  // namespace

CGdProjectileFireBall::CGdProjectileFireBall(uint32_t kind, uint32_t source, uint8_t sourceTeam,
                                             const CGdTarget& target, float speed, uint32_t spellId,
                                             float spellPower, uint32_t flyingTarget, uint32_t variant)
    : CGdProjectileSpellBase(kind, source, sourceTeam, target, speed, spellId, spellPower),
      m_FlyingTarget(flyingTarget) {
    Launch(variant);
    // Nothing has been flown yet, so the straight-line track begins at the start position.
    m_LastLinearPosition = GetStartPosition();
}

CGdProjectileFireBall::CGdProjectileFireBall(uint32_t kind, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : CGdProjectileSpellBase(kind, in, mode, links) {
    if (mode == kMapMode) return;
    uint8_t version = 0;
    in >> version;
    // Behind any other version byte the flag keeps its default of 0.
    if (version != kFireBallVersion) return;
    in >> m_FlyingTarget;
    ReadPosition(in, m_LastLinearPosition);
}

void CGdProjectileFireBall::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileSpellBase::Save(out, mode, links);
    if (mode == kMapMode) return;
    // The order of byte, flag and point must match the loading constructor.
    out << kFireBallVersion << m_FlyingTarget;
    WritePosition(out, m_LastLinearPosition);
}

void CGdProjectileFireBall::Crc(CBaseStreamOutput& checksum) const {
    CGdProjectileSpellBase::Crc(checksum);
    checksum << m_FlyingTarget;
    WritePosition(checksum, m_LastLinearPosition);
}

void CGdProjectileFireBall::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHeader(out, "CGdProjectileFireBall", *this);
    CGdProjectileSpellBase::DebugDump(out);
    out << "FlyingTarget: " << unsigned(m_FlyingTarget) << "\n";
    DumpPosition(out, "LastLinearPosition", m_LastLinearPosition);
    DumpFooter(out, "CGdProjectileFireBall");
}

// The spell decides this, not the kind: CGdSpellFireBall gives kind 4 to spell 145 only, so spell
// 147 flies its arc as kind 3.
bool CGdProjectileFireBall::FliesOnArc() const {
    return GetSpellID() == 145 || GetSpellID() == 147;
}

void CGdProjectileFireBall::Move() {
    if (FliesOnArc()) {
        MoveArc(m_LastLinearPosition, kFireBallArcHeight, kFireBallArcLength, false);
    } else {
        MoveStraight();
    }
}

void CGdProjectileFireBall::Impact() {
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    admin.NotifySpellEffectAtPosition(GetSpellID(), GetEndPosition());

    // Nearest first; candidates at the same distance all stay, in the order they were found.
    std::multimap<double, CGdEntityPositioned*> candidates;
    auto* primary = dynamic_cast<CGdEntityPositioned*>(admin.GetEntityByRef(GetTargetRecord().Ref));
    if (primary && !primary->IsAlive()) primary = nullptr;
    // The key 0.0 puts the main target at the front whatever its real distance, so it is the first
    // to be counted against the limit.
    if (primary) candidates.emplace(0.0, primary);

    // Two points are in use: the query searches around the target's point, while distances are
    // measured from the fireball itself.
    const CMatVector3& here = GetWorldPosition();
    const CMatVector2 centre = Target().GetPosition(true);
    CGdEntityQuery query(centre, GetParameter(10), CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings);
    while (CGdEntityPositioned* entity = query.Next()) {
        if (!entity->IsHostileToTeam(GetSourceTeam()) || !entity->IsAttackableBy(nullptr)) continue;
        const CMatVector3& at = entity->GetWorldPosition();
        const double dx = double(at.x) - double(here.x);
        const double dz = double(at.z) - double(here.z);
        const double distance = std::sqrt(dx * dx + dz * dz);
        if (!primary) {
            // Without a living main target, as for a shot at the ground, an entity closer than 1.0
            // takes that role. The flying flag is not checked for it, and it gets the follow-up
            // spell too.
            if (distance >= kFireBallPrimaryRadius) continue;
            primary = entity;
        } else {
            // The main target is already in the list and would otherwise be hit twice.
            if (entity == primary) continue;
            const auto* figure = dynamic_cast<const CGdFigure*>(entity);
            const bool flying = figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
            // The flag holds a raw bit of the figure flags, so it is compared with 0 and not with
            // 1.
            if (m_FlyingTarget != 0 ? !flying : flying) continue;
        }
        if (entity->IsAlive()) candidates.emplace(distance, entity);
    }

    const float total = GetParameter(8);
    const uint32_t limit = GetWholeParameter(17, GetProjectileSpellPower());
    const size_t count = candidates.size();
    float share = 0.0f;
    // With more candidates than the limit, the total is split by the limit and parameter 2 plays
    // no part: 100 with a limit of 4 and 10 candidates gives 25 each. A limit of 0 leaves the
    // share at 0, and the loop below then picks nobody.
    if (count > limit) {
        if (limit != 0) share = float(double(total) / double(limit));
    } else if (count != 0) {
        // A cap of 0 is no cap, as for the other area spells.
        share = SpellDivideCapped(total, uint32_t(count), GetParameter(2));
    }

    // Comes before the damage, since a hit may remove the entity behind this pointer.
    if (primary) {
        CGdTarget record;
        primary->FillTarget(record);
        CastFollowUp(GetWholeParameter(19, 1.0f), record);
    }
    CGdEntity* source = admin.GetEntity(GetSource());
    std::vector<uint32_t> ids;
    for (const auto& [distance, entity] : candidates) {
        // The map runs from the smallest distance up, so stopping at the limit keeps the nearest.
        if (ids.size() >= limit) break;
        ids.push_back(entity->GetID());
    }
    for (const uint32_t id : ids) {
        // A hit may take an entity away (a death); those left are looked up again.
        CGdEntity* entity = admin.GetEntity(id);
        if (!entity) continue;
        DealSpellDamage(entity, kFireSpellHit, CGdDamageList{{kFireDamage, share}}, source);
    }
}
