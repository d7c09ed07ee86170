// A figure being hit: damage scaling, health, hate, critical hits and death.
#include "GdFigure.h"

#include <algorithm>

#include "GdAbilityBase.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdEntityIterator.h"
#include "GdFigureCounts.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "GdTeamManager.h"

namespace {
constexpr int32_t kNoDamageAbility = 95;
constexpr int32_t kAvatarKeepsOnePointAbility = 90;
constexpr int32_t kNeverBelowTenPercentAbility = 94;

void Scale(CGdDamageList& damage, double factor) {
    for (auto& part : damage) part.amount = float(double(part.amount) * factor);
}

bool IsHostileTeam(uint8_t own, uint8_t other) {
    return (uint8_t(CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(own, other)) & 0x80) != 0;
}

// Figures, buildings and projectiles spread hate when they hit.
bool SpreadsHate(const CGdEntity& entity) {
    const uint32_t category = entity.GetCategory();
    return category == CGdEntity::CATEGORY_FIGURE || category == CGdEntity::CATEGORY_BUILDING ||
           category == CGdEntity::CATEGORY_PROJECTILE;
}

// The game's damage mode (2 leaves damage as it is) against the figure's side and the first human player.
void ScaleByDamageMode(const CGdFigure& figure, CGdDamageList& damage) {
    // Two factors can apply in turn. In mode 1 a hit of 100 on a human player's figure becomes 75,
    // and one on a figure hostile to the first human player becomes 125. In mode 3 a human-owned
    // figure hostile to that player gets both: 100 × 1.15 × 0.9 = 103.5.
    const int32_t mode = CGdRandomGenerator::GetInstance().GetDifficulty();
    if (mode != 1 && mode != 3 && mode != 4) return;
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (const auto* owner = dynamic_cast<const CGdPlayerBase*>(administration.GetEntity(figure.GetOwnerID()))) {
        if (!owner->IsComputerPlayer()) Scale(damage, mode == 1 ? 0.75 : mode == 3 ? 1.15 : 1.25);
    }
    CGdEntityIterator players(CGdEntity::CATEGORY_PLAYER);
    while (CGdEntity* entity = players.Next()) {
        const auto* player = dynamic_cast<const CGdPlayerBase*>(entity);
        if (!player || player->IsComputerPlayer()) continue;
        if (player->GetTeam() != 255 && IsHostileTeam(player->GetTeam(), figure.GetTeam())) {
            Scale(damage, mode == 1 ? 1.25 : mode == 3 ? 0.9 : 0.8);
        }
        // Ends at the first human player the iterator yields, whether or not its team led to a
        // scaling.
        return;
    }
}
}  // namespace

// The order matters: damage is scaled, shown to the listeners and only then summed, and the
// ability rules adjust the result before the figure is judged alive or dead. The hate and
// critical-hit steps use the amount after the one-point rule.
float CGdFigure::Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage) {
    CGdAspectAttributesBase* health = GetAspectHealth();
    if (HasAbility(kNoDamageAbility)) return health ? health->GetCurrent() : 0.0f;

    CGdEntityPositioned::Hit(attackerId, flag, damage);
    // A figure already dead stops here, so the death steps at the end do not run for it again.
    if (!IsAlive()) return 0.0f;

    ScaleByDamageMode(*this, damage);
    NotifyHit(attackerId, flag, damage, 0);

    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    auto* attacker = dynamic_cast<CGdEntityPositioned*>(administration.GetEntity(attackerId));

    // Summed after NotifyHit, which passes the list by non-const reference, so a listener's change
    // to it counts.
    float amount = float(SumFloatPairValues(damage));
    if (health && HasAbility(kAvatarKeepsOnePointAbility) && m_Task == TASK_AVATAR && health->GetCurrent() <= amount) {
        // With 30 health and a hit of 45 the amount becomes 29, which leaves 1.
        amount = float(double(health->GetCurrent()) - 1.0);
    }

    bool critical = false;
    if (health) {
        health->ModifyCurrent(-amount);
        critical = health->IsCriticalHit(amount);
    }

    if (HasAbility(kNeverBelowTenPercentAbility) && health) {
        const double maximum = health->GetMaximum();
        // The percentage is rounded to the nearest whole number: 19 of 200 gives 9.5 and counts as
        // 10, while 18 of 200 gives 9 and is raised. The test for a maximum of 0 comes first to
        // avoid the division.
        if (maximum == 0.0 || int32_t(double(health->GetCurrent()) * 100.0 / maximum + 0.5) < 10) {
            health->SetCurrentPercent(10);
            CGdAspectHate::RemoveEntityFromHateLists(GetRef());
        }
    }

    // The hit as a share of maximum health. For 50 of 200 it is 0.25: this figure's hate then
    // grows by 1.0, the lower bound used there, and the attacker's by 0.25.
    const auto ratio = [&] {
        const double maximum = health ? double(health->GetMaximum()) : 0.0;
        return maximum == 0.0 ? 0.0 : double(amount) / maximum;
    };
    if (attacker) {
        if (!critical && (attacker->HasSpellLink(90) || attacker->HasSpellLink(296))) critical = true;
        if (SpreadsHate(*attacker) && attacker->IsAlive() && attacker != this &&
            attacker->IsHostileToTeam(m_Team)) {
            if (auto* hate = static_cast<CGdAspectHate*>(GetAspect(CGdAspect::TYPE_HATE))) {
                hate->AddHate(attacker->GetRef(), float(std::max(ratio(), 1.0)));
            }
        }
    }

    // A figure without a health aspect skips this block and goes straight to the death steps.
    if (health && health->GetCurrent() != 0.0f) {
        if (critical && m_JobManager->CanReplaceCurrentChain()) m_JobManager->SetCriticalHitChain();
        if (attacker && SpreadsHate(*attacker) && attacker->IsAlive() && attacker->IsHostileTo(*this)) {
            if (auto* hate = static_cast<CGdAspectHate*>(attacker->GetAspect(CGdAspect::TYPE_HATE))) {
                hate->AddHateForTarget(GetRef(), float(std::min(ratio(), 1.0)));
            }
        }
        return health->GetCurrent();
    }

    if (attacker) attacker->OnKilled(this);
    // Index and size are read anew on each turn, so no iterator is held across OnOwnerDeath,
    // should that call change the ability list.
    for (size_t i = 0; i < GetAbilities().size(); ++i) {
        if (GetAbilities()[i]->IsDeathSummoning()) GetAbilities()[i]->OnOwnerDeath(*this);
    }
    // Reads the owner, the task and the live spell links, so it runs before KillFigure, while they
    // are as they were in life.
    RemoveFigureFromPlayerCounts(*this);
    IGdJobs::Get().KillFigure(*this, 1);
    m_JobManager->AddDieChain();
    return 0.0f;
}
