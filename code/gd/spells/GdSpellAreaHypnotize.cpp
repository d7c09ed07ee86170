/*
 * Searches the surroundings of the target point for hostile figures up to a level, with
 * CCollectorHypnosis judging each candidate, and gives each one found a hypnosis spell of its own
 * before the spell ends in its constructor.
 */
#include "GdSpellAreaHypnotize.h"

#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdSpellAreaDamage.h"
#include "GdSpellControl.h"
#include "GdTeamManager.h"

bool CCollectorHypnosis::IsTarget(CGdEntityPositioned& candidate, CMatVector2&) const {
    const auto relation =
        uint8_t(CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(candidate.GetTeam(), m_Team));
    // The level limit is inclusive: with a limit of 10 a figure of level 10 is taken, one of level
    // 11 is not.
    return (relation & 0x80) != 0 && candidate.IsAttackableBy(nullptr) &&
           candidate.GetLevel() <= m_MaximumLevel;
}

CGdSpellAreaHypnotize::CGdSpellAreaHypnotize(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    Hypnotize();
    End();
}

void CGdSpellAreaHypnotize::Hypnotize() {
    const CMatVector2 centre = UpdateTargetPosition();
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    if (!SpellInsideWorld(centre) || !admin.GetEntity(GetSourceID())) return;
    CCollectorHypnosis enemies(GetSourceTeam(), GetCountParameter(22));
    CGdSpellTargetList found;
    enemies.Collect(centre, GetParameter(10), GetCountParameter(17), found, CGdSpellTargetCollector::kFigures,
                    true);
    for (const CGdSpellTarget& entry : found) {
        if (!entry.Entity || !entry.Entity->IsAlive()) continue;
        CGdTarget figure;
        entry.Entity->FillTarget(figure);
        // Each hypnosis is handed to the administration as an entity of its own, so it goes on
        // after this spell has ended.
        admin.AddEntity(
            new CGdSpellHypnotize(GetSourceID(), GetSourceTeam(), GetPower(), figure, GetSpellID()));
    }
}
