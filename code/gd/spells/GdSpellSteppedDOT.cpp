/*
 * Deals damage over time as a chain of delayed triggers: a spell holds a tick count, a gap and a
 * damage amount, and Trigger deals one tick, counts down and either books the next or ends. A
 * starting constructor first gets a usable target from StartTarget, then reads the ticks, and has
 * to finish in ScheduleNextOrEnd or End, since it books no trigger elsewhere. A constant kind for
 * each class supplies the damage type, trigger key, dump label and field order, so the stepping
 * code is shared. The loading constructors read the fields back and book nothing themselves.
 */
#include "GdSpellSteppedDOT.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"

namespace {
constexpr uint32_t kSteppedFire = 4;
constexpr uint32_t kSteppedIce = 5;
constexpr uint32_t kSteppedPlain = 1;

bool IsImmuneToSteppedDamage(const CGdEntity& target, uint32_t damageType) {
    return target.IsImmuneTo(3, {{damageType, 0}});
}
}  // namespace

CGdSpellSteppedDOT::CGdSpellSteppedDOT(const SKind& kind, uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellRecorded(kind.className, source, sourceTeam, spellId, power, target), m_Kind(kind) {}

CGdSpellSteppedDOT::CGdSpellSteppedDOT(const SKind& kind, uint32_t spellId, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded(kind.className, spellId, in, mode, links), m_Kind(kind) {
    if (mode == 1) return;
    in >> m_TriggerCount;
    // The order depends on the kind and must mirror WriteFields, or the damage and the step count
    // would be read from each other's bytes.
    if (kind.damageFirst) {
        in >> m_DamageDOT >> m_DOTSteps;
    } else {
        in >> m_DOTSteps >> m_DamageDOT;
    }
}

int CGdSpellSteppedDOT::Trigger(uint32_t) {
    CGdEntity* target = GetTargetRecord().Ref.GetLivingEntity();
    if (target) {
        NotifySpellTargetEvent(target);
        TakeSpellHit(target, m_Kind.damageType, m_DamageDOT);
        // A record read with no ticks left must not wrap round.
        if (m_TriggerCount != 0) --m_TriggerCount;
    } else {
        // With no living target the remaining ticks are dropped, so the call below ends the spell.
        m_TriggerCount = 0;
    }
    ScheduleNextOrEnd();
    return 1;
}

// A null result means the spell has already been ended, so a caller just returns.
CGdEntity* CGdSpellSteppedDOT::StartTarget() {
    CGdEntity* target = GetTargetRecord().Ref.GetLivingEntity();
    if (!target || !target->IsAttackableBy(nullptr)) {
        End();
        return nullptr;
    }
    return target;
}

void CGdSpellSteppedDOT::ReadTicks() {
    m_TriggerCount = GetCountParameter(11);
    // A negative duration becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    m_DOTSteps = uint32_t(std::max(0, GetDurationSteps(12)));
    m_DamageDOT = GetParameter(13);
}

// The start calls this without counting down, so a count of 3 gives three triggers: 3 to 2, 2 to
// 1, then 1 to 0 and End.
void CGdSpellSteppedDOT::ScheduleNextOrEnd() {
    if (m_TriggerCount != 0) {
        TriggerAddDelayed(int32_t(m_DOTSteps), m_Kind.key);
    } else {
        End();
    }
}

void CGdSpellSteppedDOT::WriteFields(CBaseStreamOutput& out) const {
    out << m_TriggerCount;
    if (m_Kind.damageFirst) {
        out << m_DamageDOT << m_DOTSteps;
    } else {
        out << m_DOTSteps << m_DamageDOT;
    }
}

void CGdSpellSteppedDOT::DumpFields(CBaseStreamTextOutput& out) const {
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
    if (m_Kind.damageFirst) {
        out << m_Kind.damageLabel << ": " << m_DamageDOT << "\n";
        out << "DOTSteps: " << unsigned(m_DOTSteps) << "\n";
    } else {
        out << "DOTSteps: " << unsigned(m_DOTSteps) << "\n";
        out << m_Kind.damageLabel << ": " << m_DamageDOT << "\n";
    }
}

namespace {
// The last flag fixes the field order in records and dumps, so changing it would misread existing
// records of that class.
constexpr CGdSpellSteppedDOT::SKind kFreezeKind{"CGdSpellFreeze", CGdSpellFreeze::kKey, kSteppedIce,
                                                "DamageDOT", true};
constexpr CGdSpellSteppedDOT::SKind kIceCometKind{"CGdSpellIceCometDOT", CGdSpellIceCometDOT::kKey,
                                                  kSteppedIce, "IceDamageDOT", false};
constexpr CGdSpellSteppedDOT::SKind kElementalKind{"CGdSpellElementalProjectileDOT",
                                                   CGdSpellElementalProjectileDOT::kKey, kSteppedFire,
                                                   "FireDamageDOT", false};
}  // namespace

CGdSpellFreeze::CGdSpellFreeze(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellSteppedDOT(kFreezeKind, source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = StartTarget();
    if (!entity) return;
    ReadTicks();
    const auto maximumLevel = uint16_t(int32_t(GetParameter(22)));
    // An entity that is not a CGdEntityPositioned counts as level 0 and so passes the level limit.
    const auto* placed = dynamic_cast<const CGdEntityPositioned*>(entity);
    if ((placed ? placed->GetLevel() : 0) > maximumLevel) {
        ShowResistEffect(entity);
        End();
        return;
    }
    // Tests ice with an amount of 0: only the outcome matters here, as the damage comes from the
    // later ticks.
    const int32_t test = TestHit(entity, 3, {{kSteppedIce, 0.0f}}, GetSource(), true);
    if (test != 0) {
        AddHateToSource(test == 1 ? HATE_IMMUNE : HATE_RESISTED, entity);
        ShowResistEffect(entity);
        End();
        return;
    }
    const int32_t freezeSteps = std::max(0, GetDurationSteps(16));
    ShowBuffEffect(entity);
    BreakHypnosisAndInvisibility(entity, false);
    ShowHitEffect(entity);
    // Other entities are not frozen, but they still take the ice ticks.
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) FreezeFigure(*figure, uint32_t(freezeSteps));
    ScheduleNextOrEnd();
}

CGdSpellFreeze::CGdSpellFreeze(uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CGdSpellSteppedDOT(kFreezeKind, spellId, in, mode, links) {}

CGdSpellIceCometDOT::CGdSpellIceCometDOT(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellSteppedDOT(kIceCometKind, source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = StartTarget();
    if (!entity) return;
    // Immunity alone turns the spell away; there is no hit test as in CGdSpellFreeze.
    if (IsImmuneToSteppedDamage(*entity, kSteppedIce)) {
        AddHateToSource(HATE_IMMUNE, entity);
        ShowResistEffect(entity);
        End();
        return;
    }
    ReadTicks();
    ShowBuffEffect(entity);
    ScheduleNextOrEnd();
}

CGdSpellIceCometDOT::CGdSpellIceCometDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellSteppedDOT(kIceCometKind, spellId, in, mode, links) {}

CGdSpellElementalProjectileDOT::CGdSpellElementalProjectileDOT(uint32_t source, uint8_t sourceTeam,
                                                               float power, const CGdTarget& target,
                                                               uint32_t spellId)
    : CGdSpellSteppedDOT(kElementalKind, source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = StartTarget();
    if (!entity) return;
    // Either immunity cancels the whole spell, although ice is used only by the first hit and fire
    // only by the ticks.
    if (IsImmuneToSteppedDamage(*entity, kSteppedIce) || IsImmuneToSteppedDamage(*entity, kSteppedFire)) {
        AddHateToSource(HATE_IMMUNE, entity);
        ShowResistEffect(entity);
        End();
        return;
    }
    ReadTicks();
    const CGdDamageList first{{kSteppedIce, GetParameter(9)}, {kSteppedPlain, GetParameter(23)}};
    ShowBuffEffect(entity);
    // The first hit may be resisted; the fire ticks follow all the same.
    ApplyDamage(entity, 3, first, GetSource(), false);
    // If the first hit killed the target, the next trigger finds no living entity and ends the
    // spell.
    ScheduleNextOrEnd();
}

CGdSpellElementalProjectileDOT::CGdSpellElementalProjectileDOT(uint32_t spellId, CBaseStreamInput& in,
                                                               int mode, CGdListenerLoadSaveLoad* links)
    : CGdSpellSteppedDOT(kElementalKind, spellId, in, mode, links) {}
