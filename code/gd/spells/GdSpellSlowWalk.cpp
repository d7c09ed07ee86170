/*
 * Lowers a figure's walk speed modifier by a stored amount and books one trigger to end the spell.
 * The starting constructor takes the speed off first and tests level and resistance afterwards; a
 * failed test simply calls End, which adds the same amount back. End is thus the one place where
 * the change is undone, and the stored amount must stay as it was when applied.
 */
#include "GdSpellSlowWalk.h"

#include "BaseAssert.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdSpellTargetCollector.h"

namespace {
CGdFigure* SlowedFigure(const CGdEntityRef& ref) {
    CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(ref);
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(entity)
                                                                         : nullptr;
}
}  // namespace

CGdSpellSlowWalk::CGdSpellSlowWalk(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellRecorded("CGdSpellSlowWalk", source, sourceTeam, spellId, power, target) {
    CGdFigure* figure = SlowedFigure(target.Ref);
    CGdEntityPositioned* caster = GetSource();
    // Nothing would ever wake it: it ends before it took anything.
    if (!figure || !CGdIdAdministration::GetInstance().GetEntity(GetSourceID())) {
        CGdSpellBase::End();
        return;
    }
    // P31 is a percentage: at 60 this gives 0.4, taken off the modifier now and added back by End.
    m_WalkSpeedModifier = (100.0f - GetParameter(31)) * 0.01f;
    figure->AddWalkSpeedModifier(-m_WalkSpeedModifier);
    const auto maximumLevel = uint16_t(int64_t(GetParameter(22)));
    // A figure above level P22 fails before the random draw, so no number is used up for it.
    if (figure->GetLevel() <= maximumLevel &&
        CGdRandomGenerator::GetInstance().GetRandom().Next(100) >= GetSpellResistChance(caster, figure)) {
        TriggerAddDelayed(GetDurationSteps(21), kEndKey);
        ShowBuffEffect(figure);
        AddHateToSource(HATE_AFFECTED, figure);
        return;
    }
    ShowResistEffect(figure);
    AddHateToSource(HATE_RESISTED, figure);
    End();
}

CGdSpellSlowWalk::CGdSpellSlowWalk(uint32_t spellId, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellSlowWalk", spellId, in, mode, links) {
    if (mode == 1) return;
    in >> m_WalkSpeedModifier;
}

int CGdSpellSlowWalk::Trigger(uint32_t key) {
    if (key != kEndKey) {
        AssertFailedMsg("GdSpellSlowWalk", 117, "",
                        "CGdSpellSlowWalk::Trigger: illegal TriggerReason (Reason: %u)", unsigned(key));
    }
    End();
    return 1;
}

void CGdSpellSlowWalk::End() {
    // A second call would add the modifier back twice, so an ended spell returns at once.
    if (IsEnded()) return;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // During teardown the figure is left alone, but the base End still runs.
    if (admin.GetState() != CGdIdAdministration::STATE_TEARDOWN) {
        if (CGdFigure* figure = SlowedFigure(GetTargetRecord().Ref))
            figure->AddWalkSpeedModifier(m_WalkSpeedModifier);
    }
    CGdSpellBase::End();
}

void CGdSpellSlowWalk::WriteFields(CBaseStreamOutput& out) const {
    out << m_WalkSpeedModifier;
}

void CGdSpellSlowWalk::DumpFields(CBaseStreamTextOutput& out) const {
    out << "WalkSpeedModifier: " << m_WalkSpeedModifier << "\n";
}
