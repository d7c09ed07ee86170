/*
 * Spells that bring figures into the world at once and then end: one calls a demon to attack a
 * target, two turn corpses into figures for the caster. The work is done inside the constructors,
 * which end the spell whether or not anything was summoned. The shared base finds the unit and
 * creates the figure; level, unit data, flags and ownership are then set in a fixed order. The
 * limited lifetime is a separate effect placed on each new figure, since the summoning spell does
 * not last.
 */
#include "GdSpellSummon.h"

#include <algorithm>

#include "DbgLogger.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdFigureCounts.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdPathManager.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellSummonEffects.h"
#include "GdSpellTargetCollector.h"
#include "GdWorld.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
// The raised figures' 0x28 contains the demon's 0x8 as well, so both kinds of summoned figure
// carry the uncounted flag.
constexpr uint32_t kDemonUncountedFlag = 0x8;
constexpr uint32_t kRaisedFlags = 0x28;
}  // namespace

// --- shared ---

CGdSpellSummonBase::CGdSpellSummonBase(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                       uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {}

const CResUnitBase* CGdSpellSummonBase::GetSummonUnit() const {
    // P29 holds the unit id as a float. It goes through a signed integer first because converting
    // a negative float straight to unsigned is undefined. An id the database does not know gives
    // null, and the callers then summon nothing.
    const auto unit = uint32_t(int32_t(GetParameter(29)));
    const CResMain& db = CResMain::GetInstance();
    return db.UnitRTSExists(unit) ? &db.UnitGetRTS(unit) : nullptr;
}

CGdFigure* CGdSpellSummonBase::CreateSummonedFigure(const CMatVector3& position, uint32_t owner,
                                                   const CResUnitBase& unit, uint8_t team) {
    return CGdFigure::CreateAndRegister(position, owner, unit, kSummonTask, team, 0);
}

// --- demonic assistance ---

CGdSpellDemonicAssistance::CGdSpellDemonicAssistance(uint32_t source, uint8_t sourceTeam, float power,
                                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellSummonBase(source, sourceTeam, power, target, spellId) {
    Summon();
    End();
}

void CGdSpellDemonicAssistance::Summon() {
    CGdEntityPositioned* caster = GetSource();
    auto* target = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!caster || !target) return;
    const auto* targetFigure = dynamic_cast<const CGdFigure*>(target);
    // A target figure with this flag resists: it gets the resist effect and its hypnosis and
    // invisibility are broken, but no demon comes.
    if (targetFigure && (targetFigure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0) {
        ShowResistEffect(target);
        BreakHypnosisAndInvisibility(target, false);
        return;
    }
    const CResUnitBase* unit = GetSummonUnit();
    if (!unit) return;
    const CMatVector3& at = target->GetWorldPosition();
    // The search works on the ground plane, so x and z of the world become x and y here. The spot
    // found is turned back the same way below, with height 0.
    const CMatVector2 point(at.x, at.z);
    const CMatVector2 offset(0.0f, 10.0f);
    CMatVector2 spot;
    bool found = false;
    // Without a path manager no search is made, and the spell gives up just as when no spot is
    // free.
    if (CGdPathManager::HasInstance()) {
        const auto* casterFigure = dynamic_cast<const CGdFigure*>(caster);
        // A figure as caster is passed to the search itself; for any other caster the unit's size
        // class and radius describe the space needed.
        found = casterFigure
                    ? CGdCommands::FindFreePositionForFigure(*casterFigure, unit->GetRadius(), point, offset, spot, true)
                    : CGdCommands::FindFreePosition(point, nullptr, offset, unit->GetSizeClass(), unit->GetRadius(),
                                                    0, spot, true);
    }
    if (!found) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_INFO, "GD",
            "[%i] CGdSpellDemonicAssistance::SummonUnit: Couldn't find free pos to summon unit (Caster: %u)",
            int(GetNow()), unsigned(caster->GetID()));
        return;
    }
    CGdFigure* demon =
        CreateSummonedFigure(CMatVector3(spot.x, 0.0f, spot.y), caster->GetOwnerID(), *unit, caster->GetTeam());
    if (!demon) return;
    // The level must be in place before the unit data is applied; raised corpses keep the same
    // order.
    demon->SetLevel(caster->GetLevel());
    demon->ApplyUnitData();
    // It was counted for its owner when it was made; an uncounted figure is never taken off again.
    RemoveFigureFromPlayerCounts(*demon);
    // Set only after the removal from the counts: with the flag already on, the removal would
    // leave the demon counted.
    demon->AddFlags(kDemonUncountedFlag);
    demon->LookAt(UpdateTargetPosition());
    ShowHitEffect(demon);
    AddToUnitCountLimit(*demon);
    const uint32_t now = GetNow();
    // The demon is the target of this effect, and the spell's own target is what it is told to
    // attack. Attack and lifetime are both measured from the same step.
    CGdIdAdministration::GetInstance().AddEntity(new CGdSpellAttackThisEffect(
        GetSourceID(), GetSourceTeam(), GetPower(), SummonTargetOf(*demon), now + kAttackSteps, kAttackType,
        GetTargetRecord()));
    CGdSpellLimitLifetimeEffect::Place(GetSourceID(), GetSourceTeam(), GetPower(), *demon, now + kLifetimeSteps);
}

// --- raising corpses ---

CGdSpellRaiseCorpses::CGdSpellRaiseCorpses(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellSummonBase(source, sourceTeam, power, target, spellId) {}

void CGdSpellRaiseCorpses::Raise(CGdSpellTargetCollector& corpses) {
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    const CMatVector2 centre = UpdateTargetPosition();
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world || !world->IsInsideWorld(centre)) return;
    // Without the unit to raise, the corpses stay.
    const CResUnitBase* unit = GetSummonUnit();
    if (!unit) return;
    const float radius = GetParameter(10);
    const uint32_t maxCount = GetCountParameter(17);
    // A negative cap becomes 0, since the cast to 16 bits below would turn -1 into level 65535.
    const int32_t levelCap = std::max(int32_t(GetParameter(22)), 0);
    // P30 is multiplied by ten before the fraction is cut: 12.5 gives 125 steps, so a spell cast
    // at step 1000 sets the end at 1125. All figures of one cast share this end.
    const uint32_t endStep = GetNow() + uint32_t(int32_t(GetParameter(30) * 10.0f));
    CGdSpellTargetList found;
    corpses.Collect(centre, radius, maxCount, found, CGdSpellTargetCollector::kFigures, true);
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned* corpse = entry.Entity;
        // The corpse's level is kept up to the cap: with a cap of 10, a corpse of level 14 rises
        // at 10 and one of level 6 stays at 6.
        const auto level = uint16_t(std::min<int32_t>(corpse->GetLevel(), levelCap));
        // Level and position are copied because the corpse is deleted before the new figure is
        // made; the list entry must not be used after that.
        const CMatVector3 position = corpse->GetWorldPosition();
        if (auto* figure = dynamic_cast<CGdFigure*>(corpse)) figure->GetJobManager().CancelCurrentJobChain();
        delete corpse;
        // Made with owner 0 and handed to the caster's owner only after the flags are on. The
        // demon gets its owner at creation and so has to be taken off the counts instead.
        CGdFigure* raised = CreateSummonedFigure(position, 0, *unit, GetSourceTeam());
        if (!raised) continue;
        raised->SetLevel(level);
        raised->ApplyUnitData();
        raised->AddFlags(kRaisedFlags);
        raised->SetOwner(caster->GetOwnerID(), caster->GetTeam());
        ShowHitEffect(raised);
        CGdSpellLimitLifetimeEffect::Place(GetSourceID(), GetSourceTeam(), GetPower(), *raised, endStep);
    }
}

CGdSpellRaiseDead::CGdSpellRaiseDead(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                     uint32_t spellId)
    : CGdSpellRaiseCorpses(source, sourceTeam, power, target, spellId) {
    // The two raising spells differ only in the collector they lend to Raise: this one names no
    // caster, while resurrect passes its source and true.
    CCollectorCorpse corpses(nullptr, false);
    Raise(corpses);
    End();
}

CGdSpellResurrect::CGdSpellResurrect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                     uint32_t spellId)
    : CGdSpellRaiseCorpses(source, sourceTeam, power, target, spellId) {
    CCollectorCorpse corpses(GetSource(), true);
    Raise(corpses);
    End();
}
