/*
 * Sets the length of a peace from the enemies near the caster and keeps it up with a check that
 * schedules itself again. The constructor fixes the end step and runs the first check; later ones
 * arrive through Trigger. A check either ends the spell or places a CGdSpellPeaceEffect on the
 * figures the collector lets through, handing them the shared end step.
 */
#include "GdSpellPeace.h"

#include <algorithm>
#include <cmath>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdSpellAreaDamage.h"
#include "GdSpellPeaceEffect.h"

// The link test keeps repeated checks from stacking effects: a figure still holding one from an
// earlier check is passed over.
bool CGdSpellPeace::CCollectorPeace::IsTarget(CGdEntityPositioned& candidate, CMatVector2&) const {
    return candidate.IsAlive() && !candidate.HasSpellLink(CGdSpellPeaceEffect::kSpellId);
}

CGdSpellPeace::CGdSpellPeace(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellRecorded("CGdSpellPeace", source, sourceTeam, spellId, power, target) {
    CGdEntityPositioned* caster = GetSource();
    // Nothing would ever wake a peace without its caster.
    if (!caster) {
        End();
        return;
    }
    m_CheckSteps = GetCountParameter(26);
    m_Range = GetParameter(10);
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(SpellGroundOf(*caster), m_Range, 0, found, CGdSpellTargetCollector::kFigures);
    float levels = 0.0f;
    for (const CGdSpellTarget& enemy : found) levels += float(enemy.Entity->GetLevel());
    // DurationFor never returns 0, so the first Check places effects instead of ending the spell.
    const uint32_t duration = DurationFor(uint32_t(found.size()), levels);
    m_EndTime = GetNow() + duration;
    Check();
    if (auto* figure = dynamic_cast<CGdFigure*>(caster)) FreezeFigure(*figure, duration);
}

CGdSpellPeace::CGdSpellPeace(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellPeace", spellId, in, mode, links) {
    if (mode == 1) return;
    in >> m_EndTime >> m_CheckSteps >> m_Range;
}

// With P21 at 1000, P25 at 20.7 and two enemies of 20 levels in all, the average is 10 and the
// factor 20, which makes 20 steps. Negative, tiny and NaN results fail the comparison with 1 and
// become one step.
uint32_t CGdSpellPeace::DurationFor(uint32_t count, float levelSum) const {
    if (count == 0) return kWithoutEnemies;
    const float average = levelSum / float(count);
    if (average == 0.0f) return kLongest;
    const float factor = std::trunc(GetParameter(25));
    const float steps = GetParameter(21) * (factor / average) * 10.0f * 0.001f;
    // Compared before the conversion: a value beyond the integers would not convert.
    if (!(steps >= 1.0f)) return 1;
    return steps >= float(kLongest) ? kLongest : uint32_t(steps);
}

int CGdSpellPeace::Trigger(uint32_t) {
    Check();
    return 1;
}

void CGdSpellPeace::Check() {
    const uint32_t remaining = m_EndTime - GetNow();
    if (remaining == 0) {
        End();
        return;
    }
    // Capping the delay at the remaining steps lands the last check exactly on m_EndTime, which
    // the test for 0 relies on: 50 steps checked every 20 give checks after 20, 40 and 50. It is
    // scheduled before the caster is looked up, so the spell still reaches its end when the caster
    // is gone.
    TriggerAddDelayed(int32_t(std::min<uint32_t>({remaining, m_CheckSteps, 0x7FFFFFFFu})), kCheckKey);
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    CCollectorPeace peaceful;
    CGdSpellTargetList found;
    peaceful.Collect(SpellGroundOf(*caster), m_Range, 0, found, CGdSpellTargetCollector::kFigures);
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned* figure = entry.Entity;
        if (!figure || !figure->IsAlive()) continue;
        CGdTarget target;
        figure->FillTarget(target);
        admin.AddEntity(
            new CGdSpellPeaceEffect(GetSourceID(), GetSourceTeam(), GetPower(), target, m_EndTime));
        admin.NotifySpellEffect(caster, figure, GetSpellID());
    }
}

void CGdSpellPeace::WriteFields(CBaseStreamOutput& out) const {
    // The loading constructor reads the fields in this same order.
    out << m_EndTime << m_CheckSteps << m_Range;
}

void CGdSpellPeace::DumpFields(CBaseStreamTextOutput& out) const {
    out << "EndTime: " << unsigned(m_EndTime) << "\n";
    out << "CheckSteps: " << unsigned(m_CheckSteps) << "\n";
    out << "Range: " << m_Range << "\n";
}
