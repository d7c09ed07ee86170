/*
 * Strikes the hostile figures around a point with damage, all inside the constructor, which then
 * ends the spell. Divine bolt, area pain and life tap get their victims and an equal share of
 * damage from CollectVictims; extinct and thunder flash choose victims and amounts in their own
 * Strike. An early return from Strike leads back to the constructor, so End is still reached. The
 * ground point helpers at the top also serve the other area spells.
 */
#include "GdSpellAreaDamage.h"

#include <algorithm>
#include <cmath>

#include "BaseAssert.h"
#include "GdAspectAttributes.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobVisuals.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "GdTeamManager.h"
#include "GdWorld.h"

namespace {
constexpr uint32_t kAreaSpellHit = 3;
constexpr uint32_t kAreaHolyDamage = 3;
constexpr uint32_t kAreaBlackDamage = 7;
constexpr int32_t kAreaUntouchable = 442;
constexpr uint32_t kAreaSingleExtinct = 119;
constexpr int32_t kAreaAvatarMode = 1;

// The local player's avatar figure; null without one.
CGdEntityPositioned* AreaLocalAvatar() {
    CGdPlayerBase* player = IGdJobVisuals::Get().GetLocalPlayer();
    if (!player) return nullptr;
    return dynamic_cast<CGdEntityPositioned*>(
        CGdIdAdministration::GetInstance().GetEntity(player->GetAvatar().Figure));
}
}  // namespace

// The y of a ground point holds the world z, which is why the distance below reads a.y and b.y as
// z.
CMatVector2 SpellGroundOf(const CGdEntityPositioned& entity) {
    const CMatVector3& position = entity.GetWorldPosition();
    return CMatVector2(position.x, position.z);
}

float SpellGroundDistance(const CMatVector2& a, const CMatVector2& b) {
    const float dx = a.x - b.x;
    const float dz = a.y - b.y;
    return std::sqrt(dx * dx + dz * dz);
}

bool SpellInsideWorld(const CMatVector2& point) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world && world->IsInsideWorld(point);
}

CGdSpellTargetList SpellNearestFigures(const CMatVector2& centre, float radius, const CMatVector2& from,
                                       const std::function<bool(CGdEntityPositioned&)>& keep) {
    CGdSpellTargetList found;
    const CGdEntityQuery query(centre, radius, CGdSpellTargetCollector::kFigures);
    for (CGdEntityPositioned* figure : query.GetResult()) {
        if (!keep(*figure)) continue;
        found.push_back({figure, SpellGroundDistance(SpellGroundOf(*figure), from)});
    }
    std::stable_sort(found.begin(), found.end(), [](const CGdSpellTarget& a, const CGdSpellTarget& b) {
        return a.Distance < b.Distance;
    });
    return found;
}

// Fills `share` only when it returns true. With P8 at 300, P2 at 50 and four victims, an even
// split of 75 is cut to 50 each; with ten victims each gets 30.
bool CGdSpellAreaDamage::CollectVictims(bool needCaster, CGdSpellTargetList& victims, float& share) {
    const CMatVector2 centre = UpdateTargetPosition();
    if (!SpellInsideWorld(centre)) return false;
    if (needCaster && !CGdIdAdministration::GetInstance().GetEntity(GetSourceID())) return false;
    CCollectorEnemy enemies(GetSourceTeam());
    enemies.Collect(centre, GetParameter(10), GetCountParameter(17), victims,
                    CGdSpellTargetCollector::kFigures);
    // Leaving here keeps a count of 0 out of the division below.
    if (victims.empty()) return false;
    share = SpellDivideCapped(GetParameter(8), uint32_t(victims.size()), GetParameter(2));
    return true;
}

CGdSpellDivineBolt::CGdSpellDivineBolt(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellAreaDamage(source, sourceTeam, power, target, spellId) {
    CGdEntityPositioned* caster = GetSource();
    CGdSpellTargetList victims;
    float share = 0.0f;
    // The bolt passes false and so still strikes when its caster is gone; pain and life tap pass
    // true and do nothing then.
    if (CollectVictims(false, victims, share)) {
        const float flyingBonus = GetParameter(1);
        for (const CGdSpellTarget& victim : victims) {
            // The list was made before the first hit, so life is checked again right before each
            // victim's own.
            if (!victim.Entity || !victim.Entity->IsAlive()) continue;
            const auto* figure = dynamic_cast<const CGdFigure*>(victim.Entity);
            const bool flying =
                figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
            // The bonus comes on top of the capped share, so a flier can take more than P2: a
            // share of 50 and P1 at 20 make 70.
            ApplyDamage(victim.Entity, kAreaSpellHit,
                        {{kAreaHolyDamage, flying ? share + flyingBonus : share}}, caster, true);
        }
    }
    End();
}

CGdSpellAreaPain::CGdSpellAreaPain(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellAreaDamage(source, sourceTeam, power, target, spellId) {
    CGdSpellTargetList victims;
    float share = 0.0f;
    if (CollectVictims(true, victims, share)) {
        CGdEntityPositioned* caster = GetSource();
        for (const CGdSpellTarget& victim : victims) {
            if (victim.Entity && victim.Entity->IsAlive())
                ApplyDamage(victim.Entity, kAreaSpellHit, {{kAreaBlackDamage, share}}, caster, true);
        }
    }
    End();
}

CGdSpellAreaLifeTap::CGdSpellAreaLifeTap(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellAreaDamage(source, sourceTeam, power, target, spellId) {
    CGdSpellTargetList victims;
    float share = 0.0f;
    if (CollectVictims(true, victims, share)) {
        CGdEntityPositioned* caster = GetSource();
        float gained = 0.0f;
        for (const CGdSpellTarget& victim : victims) {
            CGdEntityPositioned* entity = victim.Entity;
            if (!entity || !entity->IsAlive()) {
                ShowResistEffect(entity);
                continue;
            }
            // The heal needs the health each victim lost, so the hit is tested, shown and dealt
            // step by step instead of through ApplyDamage. A result of 0 lets the hit through; 1
            // is booked as immune, others as resisted.
            const int32_t hit = TestHit(entity, kAreaSpellHit, {{kAreaBlackDamage, share}}, caster, true);
            if (hit != 0) {
                AddHateToSource(hit == 1 ? HATE_IMMUNE : HATE_RESISTED, entity);
                ShowResistEffect(entity);
                continue;
            }
            if (entity->HasAbility(kAreaUntouchable)) {
                ShowResistEffect(entity);
                continue;
            }
            ShowHitEffect(entity);
            if (const CGdAspectHealth* health = entity->GetAspectHealth()) {
                // Measured around the hit instead of taken from the share: a victim with 30 health
                // that the hit leaves at 0 adds 30, even if the share was 50.
                const float before = health->GetCurrent();
                CGdDamageList damage{{kAreaBlackDamage, share}};
                const float after = entity->Hit(GetSourceID(), kAreaSpellHit, damage);
                gained += before - after;
            } else {
                gained += share;
            }
        }
        Heal(caster, gained, false);
    }
    End();
}

CGdSpellExtinct::CGdSpellExtinct(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellAreaDamage(source, sourceTeam, power, target, spellId) {
    Strike();
    End();
}

void CGdSpellExtinct::Strike() {
    const bool avatarMode = CGdRandomGenerator::GetInstance().GetGameMode() == kAreaAvatarMode;
    CGdEntityPositioned* avatar = nullptr;
    CMatVector2 centre;
    if (avatarMode) {
        avatar = AreaLocalAvatar();
        // Without a local avatar there is neither a centre nor a source to strike from.
        if (!avatar) {
            AssertFailedMsg("GdSpellExtinct", 102, "", "Invalid source");
            return;
        }
        centre = SpellGroundOf(*avatar);
    } else {
        centre = UpdateTargetPosition();
        if (!SpellInsideWorld(centre)) return;
    }
    const float threshold = GetParameter(9);
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList victims;
    // A limit of 0 means no limit. Spell 119 takes one victim in either mode, and who counts as an
    // enemy depends on the spell's own team even when the avatar strikes.
    enemies.Collect(centre, GetParameter(10), GetSpellID() == kAreaSingleExtinct ? 1 : 0, victims,
                    CGdSpellTargetCollector::kFigures);
    CGdEntityPositioned* caster = avatarMode ? avatar : GetSource();
    for (const CGdSpellTarget& victim : victims) {
        CGdEntityPositioned* entity = victim.Entity;
        if (!entity || !entity->IsAlive()) continue;
        const CGdAspectHealth* health = entity->GetAspectHealth();
        if (!health) continue;
        const float current = health->GetCurrent();
        if (!avatarMode) {
            // The damage is the victim's whole remaining health, and the comparison is strict:
            // with P9 at 50 a victim at 49 takes 49, one at 50 is left alone.
            if (current < threshold)
                ApplyDamage(entity, kAreaSpellHit, {{kAreaBlackDamage, current}}, caster, true);
            continue;
        }
        // The more of its maximum health a victim has lost, the harder the strike.
        const float maximum = health->GetMaximum();
        // With a maximum of 1000, 800 health or more takes 600, 500 up to below 800 takes 800, and
        // less than 500 takes 1500. The false in the top band skips the immunity check, as in the
        // thunder flash.
        if (current >= 0.8f * maximum) {
            ApplyDamage(entity, kAreaSpellHit, {{kAreaHolyDamage, 600.0f}}, caster, false);
        } else if (current >= 0.5f * maximum) {
            ApplyDamage(entity, kAreaSpellHit, {{kAreaHolyDamage, 800.0f}}, caster, true);
        } else {
            ApplyDamage(entity, kAreaSpellHit, {{kAreaHolyDamage, 1500.0f}}, caster, true);
        }
    }
}

CGdSpellThunderFlash::CGdSpellThunderFlash(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellAreaDamage(source, sourceTeam, power, target, spellId) {
    Strike();
    End();
}

void CGdSpellThunderFlash::Strike() {
    CGdEntityPositioned* caster = GetSource();
    // The caster's own position must lie in the world here; CollectVictims tests the target point
    // instead.
    if (!caster || !SpellInsideWorld(SpellGroundOf(*caster))) return;
    const CMatVector2 centre = UpdateTargetPosition();
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    const uint8_t sourceTeam = GetSourceTeam();
    const CGdSpellTargetList hostile =
        SpellNearestFigures(centre, GetParameter(10), centre, [&](CGdEntityPositioned& figure) {
            return figure.IsAlive() &&
                   (uint8_t(teams.GetRelation(figure.GetTeam(), sourceTeam)) & 0x80) != 0 &&
                   figure.IsAttackableBy(nullptr);
        });
    const float damage = GetParameter(2);
    // P2 is dealt to each in full, not shared. The smaller number wins: P17 at 5 with three
    // hostile figures hits three, and P17 at 0 hits none.
    const size_t count = std::min<size_t>(GetCountParameter(17), hostile.size());
    for (size_t i = 0; i < count; ++i)
        ApplyDamage(hostile[i].Entity, kAreaSpellHit, {{kAreaHolyDamage, damage}}, caster, false);
}
