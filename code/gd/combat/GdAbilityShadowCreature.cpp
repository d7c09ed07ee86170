/*
 * Hides a figure as a shadow creature after a quiet countdown and tracks which teams can see it.
 * Two delayed triggers drive it: the countdown key ends in TryHide, and the reveal key repeats
 * Scan. The hidden state itself lives in the figure's FLAG_SHADOW_CREATURE, while m_RevealMask
 * holds one bit per team. Changes of either are passed to the listeners through NotifyVisibility.
 * Combat state callbacks start or stop the countdown, so Attach has to register the ability with
 * the figure's combat aspect.
 */
#include "GdAbilityShadowCreature.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "BaseStream.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdCombatRules.h"
#include "GdCombatValues.h"
#include "GdEntityQuery.h"
#include "GdGameServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdTriggerManager.h"

namespace rules = GdCombatRules;

namespace {
constexpr uint32_t kHideSpell = 114;
constexpr uint8_t kCountdownParameter = 11;
constexpr uint8_t kIntervalParameter = 12;
constexpr uint64_t kFigures = 1u << CGdEntity::CATEGORY_FIGURE;
constexpr uint64_t kBuildings = 1u << CGdEntity::CATEGORY_BUILDING;
constexpr uint32_t kSenseMask = 44;
constexpr int32_t kAbilitySeesShadows = 102;

// Gives null for a null entity as well as for one without a combat aspect, so callers need a
// single test.
CGdAspectCombat* CombatOf(const CGdEntity* entity) {
    return entity ? dynamic_cast<CGdAspectCombat*>(entity->GetAspect(CGdAspect::TYPE_COMBAT)) : nullptr;
}

// The remainder keeps the shift within 32 bits. Teams 32 apart share a bit: team 33 gives the same
// mask as team 1.
uint32_t TeamBit(uint8_t team) { return 1u << (team % 32); }
}  // namespace

CGdAbilityShadowCreature::CGdAbilityShadowCreature(CGdEntity& owner) : CGdAbilityBase(owner, kType) {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRevealInterval, kRevealKey);
}

CGdAbilityShadowCreature::CGdAbilityShadowCreature(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                   CGdListenerLoadSaveLoad* links)
    : CGdAbilityBase(owner, kType, in, mode) {
    // Only mode 2 carries the fields below, matching Save. They must be read in the order in which
    // Save writes them.
    if (mode != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdAbilityShadowCreature::CGdAbilityShadowCreature: savefile: wrong version!");
    in >> m_HideInterval >> m_HideCountdown >> m_RevealMask;
    if (!links) return;
    links->LoadSourceInfo(&m_Listeners, "CGdAspectCombat::Constructor");
    // The combat aspect's list holds the listener-interface address; the link record must name that one.
    links->LoadSinkInfo(static_cast<CGdAspectCombatStateChangeListener*>(this), "CGdAbilityShadowCreature");
}

CGdAbilityShadowCreature::~CGdAbilityShadowCreature() {
    // The combat aspect holds a plain pointer to this ability, which must be gone before the
    // object is.
    if (CGdAspectCombat* combat = CombatOf(GetOwner())) combat->RemoveStateChangeListener(this);
    m_Listeners.Notify(
        [this](CGdAbilityShadowCreatureListener& listener) { listener.OnShadowCreatureDestroyed(this); });
}

int CGdAbilityShadowCreature::Trigger(uint32_t key) {
    if (key == kCountdownKey) {
        // The old value is compared, so a countdown of 3 takes three ticks: 3 and 2 each schedule
        // another one, and 1 ends in TryHide, leaving 0.
        if (m_HideCountdown-- == 1) {
            if (CGdFigure* figure = rules::AsFigure(GetOwner())) TryHide(*figure);
        } else {
            // Spell data without an interval would tick within the same step for ever.
            CGdTriggerManager::GetInstance().TriggerAddDelayed(this, uint32_t(std::max(m_HideInterval, 1)),
                                                               kCountdownKey);
        }
    } else if (key == kRevealKey) {
        // The next scan is scheduled before this one runs, so the early returns in Scan do not end
        // the cycle.
        CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kRevealInterval, kRevealKey);
        Scan();
    }
    return 1;
}

// Rebuilds the team mask from what is sensed around the owner now. A bit that RevealToTeam added
// earlier is lost here unless this scan finds that team again.
void CGdAbilityShadowCreature::Scan() {
    auto* owner = dynamic_cast<CGdEntityPositioned*>(GetOwner());
    CGdAspectCombat* combat = CombatOf(owner);
    if (!owner || !combat || !owner->IsAlive()) return;
    const CGdCombatValues& values = CGdCombatValues::Get();
    const float sight = values.GetVisrangeUnit();
    uint32_t mask = 0;
    for (const CGdEntityRef& ref : combat->CollectAround(sight)) {
        auto* candidate = dynamic_cast<CGdEntityPositioned*>(ref.GetEntity());
        if (!candidate) continue;
        if (candidate->HasAbility(kType)) {
            if (!combat->CanSense(*owner, *candidate, sight, values.GetHearrange(), kSenseMask, 0)) continue;
            // Detection works both ways: the other creature learns of the owner's team at once,
            // without waiting for its own scan.
            if (auto* other = dynamic_cast<CGdAbilityShadowCreature*>(candidate->GetAbility(kType)))
                other->RevealToTeam(owner->GetTeam());
            mask |= TeamBit(candidate->GetTeam());
        } else if (candidate->HasAbility(kAbilitySeesShadows)) {
            if (combat->CanSense(*owner, *candidate, sight, values.GetHearrange(), kSenseMask, 0))
                mask |= TeamBit(candidate->GetTeam());
        }
    }
    // Listeners hear about a scan only when the mask differs from the last one.
    if (mask == m_RevealMask) return;
    m_RevealMask = mask;
    NotifyVisibility(IsHidden());
}

// The first attempt comes before the registration. If it fails because of a fight or a near enemy,
// TryHide has already started the countdown.
void CGdAbilityShadowCreature::Attach(CGdFigure& figure) {
    TryHide(figure);
    if (CGdAspectCombat* combat = CombatOf(&figure)) combat->AddStateChangeListener(this, "CGdAbilityShadowCreature");
}

// Hides the figure unless it is fighting or a living enemy building or figure is within
// kHideRadius. In both of those cases the countdown starts again, so the attempt is repeated
// later.
void CGdAbilityShadowCreature::TryHide(CGdFigure& figure) {
    if (figure.GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE) return;
    if (const CGdAspectCombat* combat = CombatOf(&figure);
        combat && rules::InFightState(combat->GetState())) {
        RestartHideCountdown();
        return;
    }
    const CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    CGdEntityQuery near(figure.GetWorldPosition(), kHideRadius, kFigures | kBuildings);
    for (const CGdEntityPositioned* other : near.GetResult()) {
        // Bit 0x80 is the sign of a relation held in a byte: -1 becomes 255 and has it, 1 does
        // not.
        if (other->IsAlive() && (uint8_t(teams.GetRelation(other->GetTeam(), figure.GetTeam())) & 0x80)) {
            RestartHideCountdown();
            return;
        }
    }

    // The flag is set before the others forget the figure, so code that runs during the clean-up
    // already finds it hidden.
    figure.AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
    const CGdEntityRef hidden = figure.GetRef();
    // Without this, combat aspects that already know the figure could keep it as a target although
    // it is hidden now.
    for (const uint64_t mask : {kBuildings, kFigures}) {
        CGdEntityQuery all(mask);
        for (CGdEntityPositioned* other : all.GetResult()) {
            if (!other->IsAlive()) continue;
            if (CGdAspectCombat* combat = CombatOf(other)) combat->ForgetEntity(hidden);
        }
    }
    CGdAspectHate::RemoveEntityFromHateLists(hidden);
    // The hate is removed in both directions: above, the others' hate for the figure, and here the
    // figure's own.
    if (auto* hate = dynamic_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE))) hate->ClearHate();
    NotifyVisibility(true);
}

// Drops a pending tick first, since two running at once would use up the countdown twice as fast.
void CGdAbilityShadowCreature::RestartHideCountdown() {
    StopCountdown();
    const IGdResMain& spells = IGdResMain::Get();
    // Turns the parameter into trigger steps: 1000 gives 10. A value of 50 gives 0.5 and is cut to
    // 0, which the max below raises to one step.
    m_HideInterval = int32_t(std::trunc(
        double(spells.SpellGetParameterValue(kHideSpell, kIntervalParameter, 1.0f, 1)) * 10.0 * 0.001));
    m_HideCountdown = int32_t(std::trunc(spells.SpellGetParameterValue(kHideSpell, kCountdownParameter, 1.0f, 1)));
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, uint32_t(std::max(m_HideInterval, 1)), kCountdownKey);
}

void CGdAbilityShadowCreature::StopCountdown() {
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemove(this, kCountdownKey);
    m_HideCountdown = 0;
}

// Does nothing for a figure that is already visible. Otherwise the listeners are told first, and
// then the countdown to the next hiding begins.
void CGdAbilityShadowCreature::Unhide() {
    CGdFigure* figure = rules::AsFigure(GetOwner());
    if (!figure || !(figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE)) return;
    figure->ClearFlags(CGdFigure::FLAG_SHADOW_CREATURE);
    NotifyVisibility(false);
    RestartHideCountdown();
}

void CGdAbilityShadowCreature::RevealToTeam(uint8_t team) {
    const uint32_t bit = TeamBit(team);
    if (m_RevealMask & bit) return;
    m_RevealMask |= bit;
    NotifyVisibility(IsHidden());
}

bool CGdAbilityShadowCreature::IsHidden() const {
    const CGdFigure* figure = rules::AsFigure(GetOwner());
    return figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE) != 0;
}

// The mask is copied first, so listeners called in one round get the same value even if one of
// them changes m_RevealMask.
void CGdAbilityShadowCreature::NotifyVisibility(bool hidden) {
    const uint32_t mask = m_RevealMask;
    m_Listeners.Notify(
        [hidden, mask](CGdAbilityShadowCreatureListener& listener) { listener.OnShadowVisibilityChanged(hidden, mask); });
}

void CGdAbilityShadowCreature::AddListener(CGdAbilityShadowCreatureListener* listener, const char* description) {
    m_Listeners.Add(listener, description);
}

void CGdAbilityShadowCreature::RemoveListener(CGdAbilityShadowCreatureListener* listener) {
    m_Listeners.Remove(listener);
}

// Idle is the start signal for a visible figure: the quiet time is counted from here.
void CGdAbilityShadowCreature::OnCombatStateIdle(CGdAspectCombat*) {
    if (!IsHidden()) RestartHideCountdown();
}

// A visible figure's countdown keeps running. If it ends during a fight, TryHide sees the state
// and starts it again.
void CGdAbilityShadowCreature::OnCombatStateAlert(CGdAspectCombat*) {
    if (IsHidden()) StopCountdown();
}

void CGdAbilityShadowCreature::OnCombatStateFight(CGdAspectCombat*) {
    if (IsHidden()) StopCountdown();
}

void CGdAbilityShadowCreature::OnCombatAspectDestroyed(CGdAspectCombat*) {
    StopCountdown();
}

void CGdAbilityShadowCreature::Crc(CBaseStreamOutput& checksum) const {
    CGdAbilityBase::Crc(checksum);
    checksum << m_HideInterval << m_HideCountdown << m_RevealMask;
}

// The base part comes first, and kVersion leads the ability's own fields because the loading
// constructor checks it before reading on.
void CGdAbilityShadowCreature::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAbilityBase::Save(out, mode, links);
    if (mode != 2) return;
    out << kVersion << m_HideInterval << m_HideCountdown << m_RevealMask;
    if (!links) return;
    m_Listeners.SaveLinks(*links, "CGdAbilityShadowCreature::Save");
    links->SaveSinkInfo(static_cast<const CGdAspectCombatStateChangeListener*>(this), "CGdAbilityShadowCreature");
}
