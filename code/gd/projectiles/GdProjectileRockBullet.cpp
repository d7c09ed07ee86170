/*
 * Flight, impact and stream code of a rock that flies on an arc whatever its spell. Its one added
 * field, the last straight-line point, starts at the launch position and goes into each arc step,
 * the save and the checksum. Impact branches on the target's category: a ground point is searched
 * for enemies, while a figure or building is hit alone. Both ways subtract armour first and then
 * triple a direct hit.
 */
#include "GdProjectileRockBullet.h"

#include <vector>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdIdAdministration.h"
#include "GdSpellTargetCollector.h"

namespace {
constexpr float kRockArcHeight = 20.0f;
constexpr float kRockArcLength = 50.0f;
constexpr uint32_t kRockHit = 4;
constexpr uint32_t kRockDamage = 1;
constexpr float kRockDirectRadius = 1.0f;

// The amount less the entity's effective armour, not below 0, when it has armour.
double RockAmountAgainst(const CGdProjectileBase& rock, const CGdEntity& entity, double amount) {
    if (!entity.HasAspect(CGdAspect::TYPE_ARMOR_CLASS)) return amount;
    amount -= double(rock.GetEffectiveArmor(entity));
    // Armour above the amount gives 0, not a negative hit: 30 against an armour of 40 does no
    // damage.
    return amount < 0.0 ? 0.0 : amount;
}
}  // namespace

CGdProjectileRockBullet::CGdProjectileRockBullet(uint32_t kind, uint32_t source, uint8_t sourceTeam,
                                                 const CGdTarget& target, float speed, uint32_t spellId,
                                                 float spellPower, uint32_t variant)
    : CGdProjectileSpellBase(kind, source, sourceTeam, target, speed, spellId, spellPower) {
    Launch(variant);
    m_LastLinearPosition = GetStartPosition();
}

CGdProjectileRockBullet::CGdProjectileRockBullet(uint32_t kind, CBaseStreamInput& in, int mode,
                                                 CGdListenerLoadSaveLoad* links)
    : CGdProjectileSpellBase(kind, in, mode, links) {
    if (mode == kMapMode) return;
    uint8_t version = 0;
    in >> version;
    if (version == kRockVersion) ReadPosition(in, m_LastLinearPosition);
}

void CGdProjectileRockBullet::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileSpellBase::Save(out, mode, links);
    if (mode == kMapMode) return;
    // The loading constructor expects the byte before the point, both after the base part.
    out << kRockVersion;
    WritePosition(out, m_LastLinearPosition);
}

void CGdProjectileRockBullet::Crc(CBaseStreamOutput& checksum) const {
    CGdProjectileBase::Crc(checksum);
    WritePosition(checksum, m_LastLinearPosition);
}

void CGdProjectileRockBullet::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHeader(out, "CGdProjectileRockBullet", *this);
    CGdProjectileSpellBase::DebugDump(out);
    DumpPosition(out, "LastLinearPosition", m_LastLinearPosition);
    DumpFooter(out, "CGdProjectileRockBullet");
}

void CGdProjectileRockBullet::Move() {
    MoveArc(m_LastLinearPosition, kRockArcHeight, kRockArcLength, false);
}

void CGdProjectileRockBullet::Impact() {
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const double base = GetParameter(9);
    auto* living = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    // The effect is shown even if the target died in flight, then at the end point of the flight.
    admin.NotifySpellEffectAtPosition(GetSpellID(), living ? living->GetWorldPosition() : GetEndPosition());

    // A category handled by neither branch gets the effect but no damage.
    const uint32_t category = GetTargetRecord().Ref.Category;
    if (category == CATEGORY_WORLD) {
        CCollectorEnemy enemies(GetSourceTeam());
        CGdSpellTargetList found;
        // Asks for one more than parameter 17, so a direct hit does not use up a splash place:
        // with 3, one direct and three splash hits are possible.
        enemies.Collect(Target().GetPosition(false), GetParameter(10),
                        GetWholeParameter(17, GetProjectileSpellPower()) + 1, found,
                        CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings);
        std::vector<std::pair<uint32_t, bool>> hits;
        for (size_t i = 0; i < found.size(); ++i) {
            // Only the first entry can be the direct hit, and a distance of exactly 1.0 already
            // counts as splash. Ids are stored because a hit may remove entities that come later
            // in the list.
            hits.emplace_back(found[i].Entity->GetID(), i == 0 && found[i].Distance < kRockDirectRadius);
        }
        const double splash = GetParameter(2);
        for (const auto& [id, direct] : hits) {
            auto* entity = dynamic_cast<CGdEntityPositioned*>(admin.GetEntity(id));
            if (!entity || !entity->IsAlive()) continue;
            // Armour comes off before the tripling: 50 against an armour of 10 gives 40 and then
            // 120, not 140. Splash damage is reduced by armour too, but not tripled.
            double amount = RockAmountAgainst(*this, *entity, direct ? base : splash);
            if (direct) amount *= 3.0;
            CGdDamageList damage{{kRockDamage, float(amount)}};
            entity->Hit(GetSource(), kRockHit, damage);
        }
    } else if (category == CATEGORY_FIGURE || category == CATEGORY_BUILDING) {
        // The spell checked this at launch, but the target may have died or become unattackable
        // during the flight.
        if (!living || !living->IsAttackableBy(nullptr) || !living->IsAlive()) return;
        CGdDamageList damage{{kRockDamage, float(RockAmountAgainst(*this, *living, base) * 3.0)}};
        living->Hit(GetSource(), kRockHit, damage);
    }
}
