/*
 * Deals damage to one target in repeated ticks. A derived constructor runs the first tick, and
 * each tick that does not finish the spell queues one delayed trigger, which leads back to the
 * virtual Tick. The tick count is the shared state: it marks the first tick, decides when to stop
 * and is the only field saved here, so a loaded spell carries on where it was. Whatever a tick
 * does, it must raise the count before it calls ScheduleNextOrEnd.
 */
#include "GdSpellCountedDOT.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"

namespace {
constexpr uint32_t kCountedFireDamage = 4;
constexpr uint32_t kHallowDamage = 3;
constexpr int32_t kHallowUndeadAbility = 54;
}  // namespace

// Does not tick, because a virtual call from here would reach the base Tick even for hallow. Each
// derived constructor makes that call itself. The class name is kept as a bare pointer, so it must
// outlive the spell; the callers pass string literals.
CGdSpellCountedDOT::CGdSpellCountedDOT(const char* className, uint32_t key, uint32_t source,
                                       uint8_t sourceTeam, float power, const CGdTarget& target,
                                       uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true), m_ClassName(className), m_Key(key) {}

// Restores the state without running a tick. In mode 1 the stream holds nothing of this class and
// the count stays 0.
CGdSpellCountedDOT::CGdSpellCountedDOT(const char* className, uint32_t key, uint32_t spellId,
                                       CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links), m_ClassName(className), m_Key(key) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    // The name appears twice to form the constructor's name, as in
    // "CGdSpellHallow::CGdSpellHallow: savefile: wrong version!".
    if (version != kVersion)
        throw std::runtime_error(std::string(className) + "::" + className + ": savefile: wrong version!");
    in >> m_TriggerCount;
}

int CGdSpellCountedDOT::Trigger(uint32_t) {
    Tick();
    return 1;
}

void CGdSpellCountedDOT::Tick() {
    CGdEntity* target = GetTargetRecord().Ref.GetLivingEntity();
    // A lost target ends the spell without counting this tick.
    if (!target || !target->IsAttackableBy(nullptr)) {
        End();
        return;
    }
    const float damage = GetParameter(13);
    // Must come before the count is raised. A spell loaded with a count above 0 does not show the
    // effect again.
    if (m_TriggerCount == 0) ShowBuffEffect(target);
    // If this hit kills the target, a further tick may still be queued; that one finds no living
    // target and ends the spell.
    TakeSpellHit(target, kCountedFireDamage, damage);
    ++m_TriggerCount;
    ScheduleNextOrEnd();
}

// Expects the current tick to be counted already. With P11 at 3, counts 1 and 2 queue another tick
// and count 3 ends the spell. With P11 at 0 the first tick has still done its damage, since the
// test comes after it.
void CGdSpellCountedDOT::ScheduleNextOrEnd() {
    if (m_TriggerCount >= GetCountParameter(11)) {
        End();
    } else {
        TriggerAddDelayed(GetDurationSteps(12), m_Key);
    }
}

// Must mirror the loading constructor: the base part, then, except in mode 1, the version byte
// followed by the count.
void CGdSpellCountedDOT::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_TriggerCount;
}

// Covers the count but not the version, which is a constant.
void CGdSpellCountedDOT::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_TriggerCount;
}

void CGdSpellCountedDOT::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, m_ClassName);
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
    DumpClassFooter(out, m_ClassName);
}

CGdSpellFireBallDOT::CGdSpellFireBallDOT(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellCountedDOT("CGdSpellFireBallDOT", kKey, source, sourceTeam, power, target, spellId) {
    Tick();
}

CGdSpellFireBallDOT::CGdSpellFireBallDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellCountedDOT("CGdSpellFireBallDOT", kKey, spellId, in, mode, links) {}

CGdSpellFireStormDOT::CGdSpellFireStormDOT(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellCountedDOT("CGdSpellFireStormDOT", kKey, source, sourceTeam, power, target, spellId) {
    Tick();
}

CGdSpellFireStormDOT::CGdSpellFireStormDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellCountedDOT("CGdSpellFireStormDOT", kKey, spellId, in, mode, links) {}

CGdSpellHallow::CGdSpellHallow(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellCountedDOT("CGdSpellHallow", kKey, source, sourceTeam, power, target, spellId) {
    // At this point the object is already a hallow, so this call reaches the override below and
    // not the fire tick.
    Tick();
}

CGdSpellHallow::CGdSpellHallow(uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CGdSpellCountedDOT("CGdSpellHallow", kKey, spellId, in, mode, links) {}

// Counts at the start, not after the damage as the fire tick does, so the first tick sees 1 here.
// ScheduleNextOrEnd still gets the same numbers, and both kinds run equally many ticks for the
// same P11.
void CGdSpellHallow::Tick() {
    ++m_TriggerCount;
    CGdEntity* target = CGdIdAdministration::GetInstance().GetEntityByRef(GetTargetRecord().Ref);
    if (!target || !target->IsAlive() || !target->IsAttackableBy(nullptr)) {
        End();
        return;
    }
    // Later ticks skip the test, so a target that passed once takes the remaining ticks untested.
    // A refused target sees no hit effect and no further tick is queued.
    if (m_TriggerCount == 1) {
        switch (TestHit(target, 3, {{kHallowDamage, 0.0f}}, GetSource(), true)) {
            case 1:
                AddHateToSource(HATE_IMMUNE, target);
                End();
                return;
            case 2:
                AddHateToSource(HATE_RESISTED, target);
                End();
                return;
            default:
                break;
        }
    }
    float damage = GetParameter(13);
    // With P13 at 20 and P48 at 15, a target with ability 54 takes 35 a tick and others take 20.
    // The ability is looked up afresh at every tick.
    if (target->HasAbility(kHallowUndeadAbility)) damage = float(double(damage) + GetParameter(48));
    ShowHitEffect(target);
    TakeSpellHit(target, kHallowDamage, damage);
    ScheduleNextOrEnd();
}
