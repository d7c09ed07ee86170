/*
 * Runs a counted series of healing ticks on one living entity while an armour buff is in place.
 * The starting constructor works out the ticks, applies the buff, switches combat off and sets the
 * figure idle, then calls Tick directly. Tick heals, counts down and either books the next trigger
 * or calls End, which takes the buff off and switches combat on again. The stored armour bonus
 * doubles as the mark that there is something to undo.
 */
#include "GdSpellSteadfast.h"

#include <memory>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdFigure.h"
#include "GdJobChainIdle.h"
#include "GdJobManager.h"
#include "GdSpellReserve.h"

namespace {
constexpr uint32_t kSteadfastArmor = 32;
constexpr uint32_t kSteadfastInterval = 12;
constexpr uint32_t kSteadfastCombatState = 2;
constexpr uint32_t kSteadfastTalkJob = 13;
}  // namespace

CGdSpellSteadfast::CGdSpellSteadfast(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntity* entity = target.Ref.GetLivingEntity();
    if (!entity) {
        End();
        return;
    }
    m_TriggerCount = CGdSpellReserve::TickCount(*this);
    m_Percent = CGdSpellReserve::TickShare(*this);
    ShowBuffEffect(entity);
    m_ArmorBonus = GetParameter(kSteadfastArmor);
    if (CGdAspectAttributesBase* armor = GetArmor(entity)) armor->ModifyBuff(m_ArmorBonus);
    if (CGdAspectCombat* combat = entity->GetAspectCombat()) {
        combat->SetState(kSteadfastCombatState);
        combat->SwitchCombat(0);
    }
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
        CGdJobManager& jobs = figure->GetJobManager();
        CGdJobManager::SCurrentJob current;
        // A current job of type 13 is left running; otherwise the idle chain replaces what the
        // figure was doing.
        if (!(jobs.GetCurrentJob(current) && current.HasJob && current.JobType == kSteadfastTalkJob)) {
            jobs.SetJobChain(std::make_unique<CGdJobChainIdle>(*figure));
        }
    }
    // The first tick comes at once: with a count of 4, one is done here and three follow, each an
    // interval after the one before.
    Tick();
}

CGdSpellSteadfast::CGdSpellSteadfast(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellSteadfast::CGdSpellSteadfast: savefile: wrong version!");
    in >> m_TriggerCount >> m_ArmorBonus;
    // The share is not in the record, so it is worked out again after loading.
    m_Percent = CGdSpellReserve::TickShare(*this);
}

int CGdSpellSteadfast::Trigger(uint32_t) {
    Tick();
    return 1;
}

void CGdSpellSteadfast::Tick() {
    CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity();
    CGdAspectHealth* health = entity ? entity->GetAspectHealth() : nullptr;
    CGdAspectMana* mana = entity ? entity->GetAspectMana() : nullptr;
    // Both aspects are needed; lacking either, or with no living target, the count drops to 0 and
    // the spell ends.
    if (health && mana) {
        Heal(entity, health->GetMaximum() * m_Percent, false);
        mana->ModifyCurrent(mana->GetMaximum() * m_Percent);
        NotifySpellTargetEvent(entity);
        --m_TriggerCount;
    } else {
        m_TriggerCount = 0;
    }
    if (m_TriggerCount == 0) {
        End();
    } else {
        TriggerAddDelayed(GetDurationSteps(kSteadfastInterval), kTickKey);
    }
}

void CGdSpellSteadfast::End() {
    if (!IsEnded() && m_ArmorBonus != 0.0f) {
        if (CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity()) {
            if (CGdAspectAttributesBase* armor = GetArmor(entity)) armor->ModifyBuff(-m_ArmorBonus);
            // Clearing the bonus after the undo keeps a repeated call from taking the armour off
            // twice.
            m_ArmorBonus = 0.0f;
            if (CGdAspectCombat* combat = entity->GetAspectCombat()) {
                combat->SwitchCombat(1);
                combat->SetState(kSteadfastCombatState);
            }
        }
    }
    CGdSpellBase::End();
}

void CGdSpellSteadfast::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The order must match the reads in the loading constructor; mode 1 stores none of these
    // fields.
    out << kVersion << m_TriggerCount << m_ArmorBonus;
}

void CGdSpellSteadfast::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_TriggerCount << m_Percent << m_ArmorBonus;
}

void CGdSpellSteadfast::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellSteadfast");
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
    out << "Percent: " << m_Percent << "\n";
    DumpClassFooter(out, "CGdSpellSteadfast");
}
