/*
 * Hands figures to the caster's owner for a limited time and gives them back afterwards. The
 * single charm takes its one target, the grand master charm takes a group around the target
 * position, and both use the same helpers: PassesCharmTest, then TakeCharmedFigure, and later
 * ReleaseCharmedFigure from End. The previous owner and team must be noted before the takeover,
 * which overwrites them. One timer per spell calls Trigger, which only calls End, so running out
 * of time leads through the same release as any other call of End.
 */
#include "GdSpellCharm.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdPlayerBase.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellSummonEffects.h"
#include "GdSpellTargetCollector.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
constexpr int32_t kCharmedAbility = 91;
constexpr int32_t kUncharmableAbility = 94;
constexpr uint32_t kCharmDamageType = 2;
constexpr uint32_t kCharmDeathDamageType = 3;
constexpr float kCharmDeathDamage = 300000.0f;
constexpr uint32_t kCharmReleaseAttackType = 4;
constexpr uint32_t kGrandCharmRefusedUnits[] = {1689, 1692};

bool IsCharmProtectedTask(const CGdFigure& figure) {
    return figure.GetTask() == CGdFigure::TASK_HERO || figure.GetTask() == CGdFigure::TASK_AVATAR;
}

// The hit test of a charm: true when the figure may be taken over. Otherwise the figure hates the caster as
// the test's result says (the caller shows the resistance).
bool PassesCharmTest(const CGdSpellBase& spell, CGdFigure& figure, CGdEntityPositioned* caster) {
    const auto levelLimit = int32_t(spell.GetParameter(22));
    const int32_t result = spell.TestHit(&figure, 3, {{kCharmDamageType, 0.0f}}, caster, true);
    // A test result of 0 is not enough: the level must be at or under the limit, and the figure
    // must have neither of the two abilities. The first is the mark TakeCharmedFigure sets, so a
    // second charm is refused while the mark is there.
    if (result == 0 && int32_t(figure.GetLevel()) <= levelLimit && !figure.HasAbility(kCharmedAbility) &&
        !figure.HasAbility(kUncharmableAbility)) {
        return true;
    }
    // A figure turned down by level or ability has result 0 and is treated like one that resisted.
    // Results other than 0, 1 and 2 add no hate.
    if (result == 0 || result == 2) {
        spell.AddHateToSource(CGdSpellBase::HATE_RESISTED, &figure);
    } else if (result == 1) {
        spell.AddHateToSource(CGdSpellBase::HATE_IMMUNE, &figure);
    }
    return false;
}

int32_t CharmSteps(const CGdSpellBase& spell) {
    // One step is 100 milliseconds and the fraction is cut off: 1250 gives 12 steps.
    return int32_t(double(spell.GetParameter(21)) * 0.01);
}

// Tags the figure, shows the charm and hands the figure to the caster's owner and team.
void TakeCharmedFigure(CGdSpellBase& spell, CGdFigure& figure, const CGdEntityPositioned& caster) {
    CGdAbilityFactory::GetInstance().Create(&figure, kCharmedAbility);
    spell.ShowHitEffect(&figure);
    spell.ShowBuffEffect(&figure);
    figure.SetOwner(caster.GetOwnerID(), caster.GetTeam());
    // Stopping and idling come after the change of owner here, but before it in
    // ReleaseCharmedFigure.
    CGdFigureToolBox::StopFigure(figure, 1);
    figure.GetJobManager().AddIdleChain();
}

// Gives the figure back: true when it went back to its owner, false when that owner is gone and the
// figure was struck down instead.
bool ReleaseCharmedFigure(const CGdSpellBase& spell, CGdFigure& figure, uint32_t prevOwner, uint8_t prevTeam,
                          bool onlyLivingCaster) {
    // An owner id of 0 is let through without a lookup, and the figure goes back to owner 0. Any
    // other id that no longer exists means there is nobody to return the figure to, and it takes
    // the deadly hit instead.
    if (prevOwner != 0 && !CGdIdAdministration::GetInstance().Exists(prevOwner)) {
        spell.TakeSpellHit(&figure, kCharmDeathDamageType, kCharmDeathDamage);
        return false;
    }
    CGdFigureToolBox::StopFigure(figure, 1);
    figure.GetJobManager().AddIdleChain();
    figure.SetOwner(prevOwner, prevTeam);
    CGdEntityPositioned* caster = spell.GetSource();
    // The released figure is set on its former master. The single charm passes false and does this
    // for a dead caster too, if GetSource still finds it; the grand master charm passes true and
    // needs a living one.
    if (caster && (!onlyLivingCaster || caster->IsAlive())) {
        CGdIdAdministration::GetInstance().AddEntity(
            new CGdSpellAttackThisEffect(spell.GetSourceID(), spell.GetSourceTeam(), spell.GetPower(),
                                         SummonTargetOf(figure), 0, kCharmReleaseAttackType, SummonTargetOf(*caster)));
    }
    return true;
}

bool IsRegisteredSpell(const CGdSpellBase& spell) {
    // Both End methods give figures back only when this holds. A refused single charm calls End in
    // its constructor while m_PrevOwner is still 0, and a release at that point would move an
    // untouched figure to owner 0.
    return CGdIdAdministration::GetInstance().GetEntity(spell.GetID()) == &spell;
}

// The population a grand master charm takes from (or gives back to) the previous owner: a worker counts 1
// worker, an RTS unit its warrior size.
void ShiftCharmedPopulation(const CGdFigure& figure, uint32_t prevOwner, bool giveBack) {
    auto* owner = dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(prevOwner));
    if (!owner) return;
    if (figure.GetTask() == CGdFigure::TASK_WORKER) {
        giveBack ? owner->AddWorkerCount(1) : owner->DecWorkerCount(1);
        return;
    }
    const CResUnitID& unit = figure.GetUnitID();
    if (unit.GetKind() != RES_UNIT_RTS || !CResMain::GetInstance().UnitRTSExists(unit.GetNumber())) return;
    // A unit of weight 3 lowers the old owner's warrior count by 3 when taken and raises it by 3
    // when given back.
    const uint8_t size = CResMain::GetInstance().UnitGetRTS(unit.GetNumber()).GetSlotWeight();
    giveBack ? owner->AddWarriorCount(size) : owner->DecWarriorCount(size);
}

bool IsGrandCharmRefused(const CGdFigure& figure) {
    if (IsCharmProtectedTask(figure) || figure.GetTask() == CGdFigure::TASK_WORKER || figure.IsUnitInList())
        return true;
    for (uint32_t unit : kGrandCharmRefusedUnits) {
        if (figure.GetUnitID().GetNumber() == unit) return true;
    }
    return false;
}
}  // namespace

// --- CGdSpellCharm ---

CGdSpellCharm::CGdSpellCharm(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity();
    auto* figure = dynamic_cast<CGdFigure*>(entity);
    if (!figure || !figure->IsAttackableBy(nullptr)) {
        End();
        return;
    }
    CGdEntityPositioned* caster = GetSource();
    if (!caster) {
        End();
        return;
    }
    // Hero and avatar figures are refused before the hit test runs, so they show the resistance
    // but no hate is added for them here.
    if (IsCharmProtectedTask(*figure) || !PassesCharmTest(*this, *figure, caster)) {
        ShowResistEffect(figure);
        End();
        return;
    }
    m_PrevOwner = figure->GetOwnerID();
    m_PrevTeam = figure->GetTeam();
    TriggerAddDelayed(CharmSteps(*this), kEndKey);
    TakeCharmedFigure(*this, *figure, *caster);
}

CGdSpellCharm::CGdSpellCharm(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) throw std::runtime_error("CGdSpellCharm::CGdSpellCharm: savefile: wrong version!");
    in >> m_PrevOwner >> m_PrevTeam;
}

int CGdSpellCharm::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellCharm::End() {
    if (IsEnded()) return;
    if (IsRegisteredSpell(*this)) {
        if (auto* figure = dynamic_cast<CGdFigure*>(GetTargetRecord().Ref.GetLivingEntity())) {
            // The mark comes off first, as the figure may be dead after the release.
            figure->DeleteAbility(kCharmedAbility);
            ReleaseCharmedFigure(*this, *figure, m_PrevOwner, m_PrevTeam, false);
        }
    }
    CGdSpellBase::End();
}

uint32_t CGdSpellCharm::GetSourcePlayer() const {
    const CGdEntityPositioned* caster = GetSource();
    return caster ? caster->GetOwnerID() : 0;
}

void CGdSpellCharm::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_PrevOwner << m_PrevTeam;
}

void CGdSpellCharm::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_PrevOwner << m_PrevTeam;
}

void CGdSpellCharm::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellCharm");
    out << "PrevOwner: " << unsigned(m_PrevOwner) << "\n";
    out << "PrevTeam: " << char(m_PrevTeam) << "\n";
    DumpClassFooter(out, "CGdSpellCharm");
}

// --- CGdSpellGrandMasterCharm ---

CGdSpellGrandMasterCharm::CGdSpellGrandMasterCharm(uint32_t source, uint8_t sourceTeam, float power,
                                                   const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(UpdateTargetPosition(), kRadius, GetCountParameter(17), found,
                    CGdSpellTargetCollector::kFigures);
    // A figure that cannot be charmed is passed over: ending here would release those already charmed.
    for (const CGdSpellTarget& entry : found) {
        auto* figure = dynamic_cast<CGdFigure*>(entry.Entity);
        CGdEntityPositioned* caster = GetSource();
        if (!figure || !figure->IsAttackableBy(nullptr) || !caster) continue;
        if (IsGrandCharmRefused(*figure) || !PassesCharmTest(*this, *figure, caster)) {
            ShowResistEffect(figure);
            continue;
        }
        const SCharmed charmed{figure->GetID(), figure->GetOwnerID(), figure->GetTeam()};
        // The timer starts with the first figure taken, so the whole group shares one end time,
        // and a cast that takes nobody sets no timer and ends below.
        if (m_Charmed.empty()) TriggerAddDelayed(CharmSteps(*this), kEndKey);
        m_Charmed.push_back(charmed);
        TakeCharmedFigure(*this, *figure, *caster);
        figure->SetConverted(1);
        // The id comes from the record, since the figure itself already names the caster's owner.
        ShiftCharmedPopulation(*figure, charmed.PrevOwner, false);
    }
    if (m_Charmed.empty()) End();
}

CGdSpellGrandMasterCharm::CGdSpellGrandMasterCharm(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    // The two values of a version 1 record are read though unused, so that the stream stands
    // behind this spell for whatever is read next. The list stays empty and End has nobody to give
    // back.
    if (version == 1) {
        // One owner and team that name no figure: nothing to release.
        uint32_t owner = 0;
        uint8_t team = 0;
        in >> owner >> team;
        return;
    }
    if (version != kVersion) {
        throw std::runtime_error("CGdSpellGrandMasterCharm::CGdSpellGrandMasterCharm: savefile: wrong version!");
    }
    uint16_t count = 0;
    in >> count;
    for (uint16_t i = 0; i < count; ++i) {
        SCharmed charmed;
        in >> charmed.Figure >> charmed.PrevOwner >> charmed.PrevTeam;
        m_Charmed.push_back(charmed);
    }
}

int CGdSpellGrandMasterCharm::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellGrandMasterCharm::End() {
    if (IsEnded()) return;
    if (IsRegisteredSpell(*this)) {
        // Moving the list to a local first means that a nested End, should a release cause one,
        // finds no figure to release a second time.
        const std::vector<SCharmed> charmed = std::move(m_Charmed);
        m_Charmed.clear();
        for (const SCharmed& entry : charmed) {
            auto* figure = dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(entry.Figure));
            // Figures that died or vanished meanwhile are passed over, and the old owner's count
            // is not raised for them.
            if (!figure || !figure->IsAlive()) continue;
            if (figure->HasAbility(kCharmedAbility)) figure->DeleteAbility(kCharmedAbility);
            // False means that the owner is gone and the figure was struck down, so there is no
            // count to restore.
            if (!ReleaseCharmedFigure(*this, *figure, entry.PrevOwner, entry.PrevTeam, true)) continue;
            // Counted again, as the charm's population shift is undone.
            figure->SetConverted(0);
            ShiftCharmedPopulation(*figure, entry.PrevOwner, true);
        }
    }
    CGdSpellBase::End();
}

void CGdSpellGrandMasterCharm::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // Entries beyond what the count can say are left out, so that the record stays readable.
    const auto count = uint16_t(m_Charmed.size() > 0xFFFF ? 0xFFFF : m_Charmed.size());
    out << kVersion << count;
    // The loading constructor reads the three values in this order; a change here needs a new
    // kVersion and a branch for the old layout, like the one for version 1.
    for (uint16_t i = 0; i < count; ++i) out << m_Charmed[i].Figure << m_Charmed[i].PrevOwner << m_Charmed[i].PrevTeam;
}

void CGdSpellGrandMasterCharm::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    // The entries go in by the order of charming, so two runs agree only if they took the figures
    // in the same order.
    for (const SCharmed& entry : m_Charmed) checksum << entry.Figure << entry.PrevOwner << entry.PrevTeam;
}

void CGdSpellGrandMasterCharm::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellGrandMasterCharm");
    out << "Charmed: " << unsigned(m_Charmed.size()) << "\n";
    for (const SCharmed& entry : m_Charmed) {
        out << "Figure: " << unsigned(entry.Figure) << "\n";
        out << "PrevOwner: " << unsigned(entry.PrevOwner) << "\n";
        out << "PrevTeam: " << char(entry.PrevTeam) << "\n";
    }
    DumpClassFooter(out, "CGdSpellGrandMasterCharm");
}
