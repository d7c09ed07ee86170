/*
 * Runs a chain of heals that renews itself: the constructor works out tick count and share, then
 * Tick heals, counts down and either ends the spell or schedules the next Trigger, which calls
 * Tick again. The record stores the remaining count but not the share, which is worked out from
 * the parameters on loading.
 */
#include "GdSpellReserve.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"

namespace {
constexpr uint32_t kReserveTicks = 11;
constexpr uint32_t kReserveShare = 31;
constexpr uint32_t kReserveInterval = 12;
}  // namespace

uint32_t CGdSpellReserve::TickCount(const CGdSpellBase& spell) {
    const float ticks = spell.GetParameter(kReserveTicks);
    // The fraction is cut before the extra tick is added, so 4 and 4.9 both give 5 ticks.
    return ticks <= 0.0f ? 1 : uint32_t(int32_t(ticks)) + 1;
}

float CGdSpellReserve::TickShare(const CGdSpellBase& spell) {
    // Divided by 0 the share would be infinite.
    const float ticks = spell.GetParameter(kReserveTicks);
    // The 0.01 turns per cent into a fraction: parameter 31 at 20 over parameter 11 at 4 gives
    // 0.05.
    return spell.GetParameter(kReserveShare) / (ticks <= 0.0f ? 1.0f : ticks) * 0.01f;
}

CGdSpellReserve::CGdSpellReserve(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntity* figure = target.Ref.GetLivingEntity();
    if (!figure) {
        End();
        return;
    }
    m_TriggerCount = TickCount(*this);
    m_HealPercent = TickShare(*this);
    ShowBuffEffect(figure);
    // Needs the count set first: from 0 the decrement in Tick would wrap to a huge number. A count
    // of 1 ends the spell right here.
    Tick();
}

CGdSpellReserve::CGdSpellReserve(uint32_t spellId, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellReserve::CGdSpellReserve: savefile: wrong version!");
    in >> m_TriggerCount;
    m_HealPercent = TickShare(*this);
}

int CGdSpellReserve::Trigger(uint32_t) {
    Tick();
    return 1;
}

void CGdSpellReserve::Tick() {
    CGdEntity* figure = GetTargetRecord().Ref.GetLivingEntity();
    CGdAspectHealth* health = figure ? figure->GetAspectHealth() : nullptr;
    if (health) {
        if (Heal(figure, health->GetMaximum() * m_HealPercent, false)) NotifySpellTargetEvent(figure);
        // Counted whether or not Heal reports success, so the chain keeps its length while the
        // target lives.
        --m_TriggerCount;
    } else {
        // A dead or vanished target cancels the remaining ticks.
        m_TriggerCount = 0;
    }
    if (m_TriggerCount == 0) {
        End();
    } else {
        TriggerAddDelayed(GetDurationSteps(kReserveInterval), kTickKey);
    }
}

void CGdSpellReserve::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_TriggerCount;
}

void CGdSpellReserve::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_TriggerCount << m_HealPercent;
}

void CGdSpellReserve::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellReserve");
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
    out << "HealPercent: " << m_HealPercent << "\n";
    DumpClassFooter(out, "CGdSpellReserve");
}
