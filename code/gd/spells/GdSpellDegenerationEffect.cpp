/*
 * Runs two lasting curses on a figure, one tied to its health and one to its mana. The health
 * curse also deals damage in delayed ticks until its tick count or its damage budget is used up,
 * while the mana curse waits for a single wake-up. Both change the pool's regeneration setting
 * when they start and again in End, which the destructors call as well. The helpers above the
 * classes find the figure and its pool afresh each time, so no pointer is kept between ticks.
 */
#include "GdSpellDegenerationEffect.h"

#include <algorithm>
#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdFigure.h"

namespace {
constexpr uint32_t kDegenerationDamage = 8;

// Null when the target is not a figure or no longer resolves to one, so callers must check.
CGdFigure* CursedFigure(const CGdSpellBase& spell) {
    const CGdEntityRef& ref = spell.GetTargetRecord().Ref;
    return ref.Category == CGdEntity::CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(ref.GetEntity()) : nullptr;
}

// The pool a curse blocks: the figure's health or mana; null without either.
CGdAspectAttributesBase* CursedPool(const CGdSpellBase& spell, bool health) {
    CGdFigure* figure = CursedFigure(spell);
    if (!figure) return nullptr;
    return health ? static_cast<CGdAspectAttributesBase*>(figure->GetAspectHealth())
                  : figure->GetAspectMana();
}

// The curse ends: the pool regenerates again unless another curse still blocks it.
void ReleaseCursedPool(const CGdSpellBase& spell, bool health) {
    // End may run more than once, for example from Trigger and then from the destructor. Only the
    // first pass may touch the pool, which another curse could be using by then.
    if (spell.IsEnded()) return;
    if (CGdAspectAttributesBase* pool = CursedPool(spell, health)) pool->SetRegenerationBlocked(true);
}

void ReadCurseVersion(CBaseStreamInput& in, const char* text) {
    uint8_t version = 0;
    in >> version;
    // Both curses are checked against this one constant, so the mana freeze's own kVersion must
    // have the same value for its saves to load.
    if (version != CGdSpellDegenerationEffect::kVersion) throw std::runtime_error(text);
}
}  // namespace

CGdSpellDegenerationEffect::CGdSpellDegenerationEffect(uint32_t source, uint8_t sourceTeam, float power,
                                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdFigure* figure = CursedFigure(*this);
    if (!figure) {
        // Nothing would ever tick or end it.
        End();
        return;
    }
    m_DOTCount = GetCountParameter(11);
    // At least one step between ticks, so a duration of zero still moves the next tick forward.
    m_DOTSteps = uint32_t(std::max(1, GetDurationSteps(12)));
    TriggerAddDelayed(int32_t(m_DOTSteps), kKey);
    ShowBuffEffect(figure);
    if (CGdAspectAttributesBase* health = CursedPool(*this, true)) health->SetRegenerationBlocked(false);
}

CGdSpellDegenerationEffect::CGdSpellDegenerationEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    ReadCurseVersion(in, "CGdSpellDegenerationEffect::CGdSpellDegenerationEffect: savefile: wrong version!");
    in >> m_DOTCount >> m_DOTSteps >> m_MaxDamage;
}

CGdSpellDegenerationEffect::~CGdSpellDegenerationEffect() {
    // A base destructor can no longer reach this override, so the pool has to be released here.
    CGdSpellDegenerationEffect::End();
}

int CGdSpellDegenerationEffect::Trigger(uint32_t) {
    if (CGdFigure* figure = CursedFigure(*this)) {
        // Each tick takes twice the figure's level, but no more than the budget left. At level 12
        // with a budget of 50 the ticks deal 24, 24 and 2.
        const float damage = float(std::min(2.0 * figure->GetLevel(), double(m_MaxDamage)));
        m_MaxDamage = float(double(m_MaxDamage) - damage);
        TakeSpellHit(figure, kDegenerationDamage, damage);
        // Comparing with exactly zero works because the last tick subtracts the remaining budget
        // itself, leaving no rounding residue.
        if (m_MaxDamage == 0.0f) End();
    }
    // A record read with no ticks left must not wrap round.
    if (m_DOTCount != 0) --m_DOTCount;
    // Ticks are counted even when the figure is gone, so the spell still runs out. With a count of
    // 3 and 5 steps it wakes after 5, 10 and 15 steps and ends on the third.
    if (m_DOTCount == 0 || IsEnded()) {
        End();
    } else {
        TriggerAddDelayed(int32_t(m_DOTSteps), kKey);
    }
    return 1;
}

void CGdSpellDegenerationEffect::End() {
    // Must precede the base call, because the release does nothing once the spell counts as ended.
    ReleaseCursedPool(*this, true);
    CGdSpellBase::End();
}

void CGdSpellDegenerationEffect::Save(CBaseStreamOutput& out, int mode,
                                      CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_DOTCount << m_DOTSteps << m_MaxDamage;
}

void CGdSpellDegenerationEffect::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DOTCount << m_DOTSteps << m_MaxDamage;
}

void CGdSpellDegenerationEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellDegenerationEffect");
    out << "DOTCount: " << unsigned(m_DOTCount) << "\n";
    out << "DOTSteps: " << unsigned(m_DOTSteps) << "\n";
    out << "MaxDamage: " << m_MaxDamage << "\n";
    DumpClassFooter(out, "CGdSpellDegenerationEffect");
}

CGdSpellManaFreezeEffect::CGdSpellManaFreezeEffect(uint32_t source, uint8_t sourceTeam, float power,
                                                   const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdFigure* figure = CursedFigure(*this);
    if (!figure) {
        // Nothing would ever end it.
        End();
        return;
    }
    // One wake-up after P21 covers the whole duration, and Trigger ends the spell whatever the
    // key.
    TriggerAddDelayed(GetDurationSteps(21), kKey);
    ShowBuffEffect(figure);
    if (CGdAspectAttributesBase* mana = CursedPool(*this, false)) mana->SetRegenerationBlocked(false);
}

CGdSpellManaFreezeEffect::CGdSpellManaFreezeEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    ReadCurseVersion(in, "CGdSpellManaFreezeEffect::CGdSpellManaFreezeEffect: savefile: wrong version!");
}

CGdSpellManaFreezeEffect::~CGdSpellManaFreezeEffect() {
    CGdSpellManaFreezeEffect::End();
}

int CGdSpellManaFreezeEffect::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellManaFreezeEffect::End() {
    ReleaseCursedPool(*this, false);
    CGdSpellBase::End();
}

void CGdSpellManaFreezeEffect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The curse has no fields of its own, so the version is all that follows the base record.
    out << kVersion;
}

void CGdSpellManaFreezeEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellManaFreezeEffect");
    DumpClassFooter(out, "CGdSpellManaFreezeEffect");
}
