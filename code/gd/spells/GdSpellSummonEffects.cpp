/*
 * Manages what a summoning spell leaves behind: how many figures a caster may still have, how long
 * a figure lives, and which caster falls with its target. AddToUnitCountLimit finds or creates the
 * counting effect on the caster and hands it the new figure. From then on the figure's listener
 * calls give its place back, and each change of the count goes on to the caster's spell memory.
 * The lifetime effect waits for a scheduled step and strikes then, while the bound caster is
 * struck from the effect's own End. Both strikes are hits of 64000 damage, not direct removals.
 */
#include "GdSpellSummonEffects.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectSpellMemory.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"

namespace {
constexpr uint32_t kSummonDeathDamageType = 3;

// An entity that is not a figure gives null, as does a lookup that finds nothing, so stored ids
// may be passed here without a check.
CGdFigure* SummonedFigureOf(uint32_t id) {
    return dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
}
}  // namespace

CGdTarget SummonTargetOf(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}

// --- the unit-count limit of a summoning spell ---

void CGdSpellBase::AddToUnitCountLimit(CGdFigure& figure) {
    CGdEntityPositioned* caster = GetSource();
    // Without a source entity there is nobody to hold the count, so the figure stays uncounted.
    if (!caster) return;
    std::vector<uint32_t> links;
    CGdSpellLimitUnitCountEffect* limit = nullptr;
    if (caster->CollectSpellLinks(CGdSpellLimitUnitCountEffect::kSpellId, links)) {
        for (uint32_t id : links) {
            auto* effect =
                dynamic_cast<CGdSpellLimitUnitCountEffect*>(CGdIdAdministration::GetInstance().GetEntity(id));
            if (effect && effect->GetTrackedSpell() == GetSpellID()) {
                limit = effect;
                break;
            }
        }
    } else {
        // The new effect has the caster as both source and target and takes its allowance from
        // parameter 46. The figure that caused it is counted by the AddUnit call below, just like
        // later ones.
        limit = new CGdSpellLimitUnitCountEffect(GetSourceID(), GetSourceTeam(), GetPower(),
                                                 SummonTargetOf(*caster), int32_t(GetParameter(46)),
                                                 GetSpellID());
        CGdIdAdministration::GetInstance().AddEntity(limit);
    }
    if (limit) limit->AddUnit(figure);
}

// With a count of 2 the allowance starts at 3: three AddUnit calls take it to 2, 1 and 0, and at 0
// the spell is blocked.
CGdSpellLimitUnitCountEffect::CGdSpellLimitUnitCountEffect(uint32_t source, uint8_t sourceTeam, float power,
                                                           const CGdTarget& target, int32_t count,
                                                           uint32_t trackedSpell)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, false),
      m_TrackedSpell(trackedSpell),
      m_PossibleUnits(count + 1) {
    if (!GetTargetRecord().Ref.GetLivingEntity()) End();
}

CGdSpellLimitUnitCountEffect::CGdSpellLimitUnitCountEffect(uint32_t, CBaseStreamInput& in, int mode,
                                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(kSpellId, in, mode, links) {
    // In mode 1 Save writes nothing after the base record, so reading on would take bytes that
    // belong to something else.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error(
            "CGdSpellLimitUnitCountEffect::CGdSpellLimitUnitCountEffect: savefile: wrong version!");
    }
    uint32_t possible = 0;
    uint32_t count = 0;
    in >> m_TrackedSpell >> possible >> count;
    m_PossibleUnits = int32_t(possible);
    // One id at a time: a count larger than the record stops at the stream's end.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in >> id;
        m_Units.push_back(id);
    }
    // AddListener is not called for the loaded ids; the link to the figures comes back through the
    // sink record that Save wrote after them.
    if (links) links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdSpellLimitUnitCountEffect::Load/Figure");
    UpdateBlocked();
}

CGdSpellLimitUnitCountEffect::~CGdSpellLimitUnitCountEffect() {
    // End returns early on an effect that has already ended, so the figures are left once more
    // here. After a normal End the list is empty and the second call does nothing.
    End();
    LeaveUnits();
}

void CGdSpellLimitUnitCountEffect::End() {
    if (IsEnded()) return;
    // The figures are left first, so that none of them calls back into an effect that has ended.
    LeaveUnits();
    CGdSpellBase::End();
}

void CGdSpellLimitUnitCountEffect::LeaveUnits() {
    for (uint32_t id : m_Units) {
        // Each id is looked up anew because the figure may have gone meanwhile; one that no longer
        // resolves is skipped.
        if (CGdFigure* figure = SummonedFigureOf(id)) figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    }
    m_Units.clear();
}

void CGdSpellLimitUnitCountEffect::AddUnit(CGdFigure& figure) {
    // An ended effect is deleted after the step: it must not stay a listener.
    if (IsEnded()) return;
    figure.AddListener(static_cast<CGdFigureListener*>(this), "CGdSpellLimitUnitCountEffect");
    --m_PossibleUnits;
    m_Units.push_back(figure.GetID());
    UpdateBlocked();
}

void CGdSpellLimitUnitCountEffect::OnFigureDestroyed(CGdFigure* figure) {
    if (figure) ReleaseUnit(*figure);
}

void CGdSpellLimitUnitCountEffect::OnDied(CGdFigure* figure, uint32_t) {
    if (figure) ReleaseUnit(*figure);
}

// Death and destruction both lead here. Whichever comes first drops the listener, so a figure that
// dies and is destroyed later gives back one place, not two.
void CGdSpellLimitUnitCountEffect::ReleaseUnit(CGdFigure& figure) {
    figure.RemoveListener(static_cast<CGdFigureListener*>(this));
    const auto entry = std::find(m_Units.begin(), m_Units.end(), figure.GetID());
    if (entry != m_Units.end()) m_Units.erase(entry);
    ++m_PossibleUnits;
    UpdateBlocked();
}

void CGdSpellLimitUnitCountEffect::UpdateBlocked() const {
    CGdEntity* caster = GetTargetRecord().Ref.GetLivingEntity();
    auto* memory = caster ? dynamic_cast<CGdAspectSpellMemory*>(caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY))
                          : nullptr;
    // Runs after each change of the count: a fall to 0 sets the block, and a return from 0 to 1
    // lifts it. A caster that is not living or has no spell memory is left alone.
    if (memory) memory->SetSpellBlocked(m_TrackedSpell, m_PossibleUnits == 0);
}

void CGdSpellLimitUnitCountEffect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The loading constructor reads these fields in the same order; the number of ids must stand
    // before the ids, as it says how many to read.
    out << kVersion << m_TrackedSpell << uint32_t(m_PossibleUnits) << uint32_t(m_Units.size());
    for (uint32_t id : m_Units) out << id;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdSpellLimitUnitCountEffect::Save/Figure");
    }
}

void CGdSpellLimitUnitCountEffect::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_TrackedSpell << uint32_t(m_PossibleUnits);
    for (uint32_t id : m_Units) checksum << id;
}

void CGdSpellLimitUnitCountEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellLimitUnitCountEffect");
    out << "TrackedSpell: " << unsigned(m_TrackedSpell) << "\n";
    out << "PossibleUnits: " << unsigned(m_PossibleUnits) << "\n";
    DumpClassFooter(out, "CGdSpellLimitUnitCountEffect");
}

// --- the lifetime of a summoned figure ---

CGdSpellLimitLifetimeEffect::CGdSpellLimitLifetimeEffect(uint32_t source, uint8_t sourceTeam, float power,
                                                         const CGdTarget& target, uint32_t endStep)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, false) {
    // A dead figure that still exists passes this test; only a missing one ends the effect before
    // a wake-up is set.
    if (!GetTargetRecord().Ref.GetEntity()) {
        End();
        return;
    }
    // An end step that is not in the future would never come.
    const uint32_t now = GetNow();
    // At step 1000 an end step of 1600 is kept, while 1000 or 900 becomes 1001.
    TriggerAddAtStep(endStep > now ? endStep : now + 1, kKey);
}

CGdSpellLimitLifetimeEffect::CGdSpellLimitLifetimeEffect(uint32_t, CBaseStreamInput& in, int mode,
                                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(kSpellId, in, mode, links) {}

CGdSpellLimitLifetimeEffect* CGdSpellLimitLifetimeEffect::Place(uint32_t source, uint8_t sourceTeam, float power,
                                                                const CGdEntity& figure, uint32_t endStep) {
    // An effect that ended in its constructor is registered and returned all the same, so callers
    // do not get null for a missing figure.
    auto* effect = new CGdSpellLimitLifetimeEffect(source, sourceTeam, power, SummonTargetOf(figure), endStep);
    CGdIdAdministration::GetInstance().AddEntity(effect);
    return effect;
}

int CGdSpellLimitLifetimeEffect::Trigger(uint32_t) {
    CGdEntity* figure = GetTargetRecord().Ref.GetEntity();
    // The figure may have died before its time and still resolve as an entity; it is not struck
    // again then.
    if (figure && figure->IsAlive()) TakeSpellHit(figure, kSummonDeathDamageType, kDamage);
    return 1;
}

// --- the caster bound to its target ---

CGdSpellDieTooEffect::CGdSpellDieTooEffect(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, false) {
    // A target that still exists but is no longer living makes this End strike the caster at once
    // if the game is running.
    if (!GetTargetRecord().Ref.GetLivingEntity()) End();
}

CGdSpellDieTooEffect::CGdSpellDieTooEffect(uint32_t, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(kSpellId, in, mode, links) {}

void CGdSpellDieTooEffect::End() {
    if (IsEnded()) return;
    // Not while the world is edited or torn down: there the target's destructor ends the spell, and the
    // caster's death would run through a world that is half gone.
    CGdEntityPositioned* caster = GetSource();
    const bool running = CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_READY;
    // If the target no longer resolves, the spell ends quietly and the caster lives on.
    if (running && GetTargetRecord().Ref.GetEntity() && caster && caster->IsAlive()) {
        CGdDamageList damage{{kSummonDeathDamageType, kDamage}};
        caster->Hit(caster->GetID(), 3, damage);
    }
    CGdSpellBase::End();
}
