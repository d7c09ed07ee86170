/*
 * Turns corpses into new units and drains one kind of them afterwards. The two corpse spells do
 * all their work while being constructed: they validate the target, remove the corpse, create a
 * figure on its spot and end, whether or not anything was done. Removal cannot be undone, so the
 * checks that may refuse the cast come before it. The damage-over-time spell lives on instead,
 * with each tick booking the next one until its target is lost.
 */
#include "GdSpellAwaken.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdFigure.h"
#include "GdJobManager.h"
#include "GdPlayerBase.h"
#include "GdSpellFactory.h"
#include "GdSpellSummonEffects.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
constexpr uint32_t kCorpseTask = 4;

// The existence test comes first so that an unknown unit number yields null, which lets both
// callers leave the corpse untouched.
const CResUnitRTS* RtsRecord(uint32_t unit) {
    const CResMain& db = CResMain::GetInstance();
    return db.UnitRTSExists(unit) ? &db.UnitGetRTS(unit) : nullptr;
}

// The range test relies on TASK_HERO and TASK_PET enclosing the accepted tasks in the enum; a
// value inserted between them would be accepted too.
bool IsUsableCorpseTask(uint32_t task) {
    return task >= CGdFigure::TASK_HERO && task <= CGdFigure::TASK_PET;
}
}  // namespace

// --- shared ---

CGdFigure* CGdSpellCorpse::UsableCorpse(CGdPlayerBase*& player) const {
    // Both casts give null for a missing entity as well as for one that is no figure. Until the
    // checks have passed, `player` is left as the caller set it, so it may be used only when a
    // corpse is returned.
    const auto* caster = dynamic_cast<const CGdFigure*>(GetSource());
    auto* corpse = dynamic_cast<CGdFigure*>(GetTarget());
    if (!caster || !corpse) return nullptr;
    if (!IsUsableCorpseTask(corpse->GetTask()) || corpse->GetUnitID().GetKind() != RES_UNIT_RTS ||
        corpse->GetOwnerID() != caster->GetOwnerID() || corpse->GetRace() != caster->GetRace() ||
        !corpse->IsCorpse()) {
        return nullptr;
    }
    player = CGdPlayerBase::FindPlayer(caster->GetOwnerID());
    return player ? corpse : nullptr;
}

// Destroys the object behind the reference, so the caller must take whatever it needs from the
// corpse, such as its unit number, beforehand. The position is copied out first for the same
// reason.
CMatVector3 CGdSpellCorpse::RemoveCorpse(CGdFigure& corpse) {
    const CMatVector3 position = corpse.GetWorldPosition();
    corpse.GetJobManager().CancelCurrentJobChain();
    delete &corpse;
    return position;
}

// --- awaken ---

CGdSpellAwaken::CGdSpellAwaken(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellCorpse(source, sourceTeam, power, target, spellId) {
    // Act may return early at several points; ending here rather than inside it makes sure the
    // spell finishes on each of those paths.
    Act();
    End();
}

void CGdSpellAwaken::Act() {
    CGdPlayerBase* player = nullptr;
    CGdFigure* corpse = UsableCorpse(player);
    if (!corpse) return;
    const CResUnitRTS* unit = RtsRecord(corpse->GetUnitID().GetNumber());
    // Room is checked while the corpse still exists, so a player without free slots keeps it for a
    // later attempt.
    if (!unit || !player->HasFreeUnitSlots(unit->GetSlotWeight())) return;
    const uint16_t level = player->GetUnitLevel();
    const CMatVector3 position = RemoveCorpse(*corpse);
    CGdFigure* figure =
        CGdFigure::CreateAndRegister(position, player->GetID(), *unit, kCorpseTask, player->GetTeam(), 0);
    if (!figure) return;
    figure->SetLevel(level);
    figure->ApplyUnitData();
    // The casts bring both aspects to one pointer type, which the braced list needs. A unit may
    // lack either aspect, hence the null test; with a maximum of 500 the current value becomes
    // 100.
    for (CGdAspectAttributesBase* attribute :
         {static_cast<CGdAspectAttributesBase*>(figure->GetAspectHealth()),
          static_cast<CGdAspectAttributesBase*>(figure->GetAspectMana())}) {
        if (attribute) attribute->SetCurrentPercent(kRevivedPercent);
    }
    ShowHitEffect(figure);
}

// --- soul exchange ---

CGdSpellSoulExchange::CGdSpellSoulExchange(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellCorpse(source, sourceTeam, power, target, spellId) {
    Act();
    End();
}

void CGdSpellSoulExchange::Act() {
    CGdPlayerBase* player = nullptr;
    CGdFigure* corpse = UsableCorpse(player);
    if (!corpse) return;
    // Without the record of the new unit the corpse stays where it is.
    const CResUnitRTS* unit = RtsRecord(uint32_t(int32_t(GetParameter(29))));
    if (!unit) return;
    const uint16_t level = player->GetUnitLevel();
    const CMatVector3 position = RemoveCorpse(*corpse);
    // The figure starts with owner 0 and is handed to the player only after its level and unit
    // data are set. Unlike the awaken spell, no free unit slots are asked for.
    CGdFigure* figure = CGdFigure::CreateAndRegister(position, 0, *unit, kCorpseTask, player->GetTeam(), 0);
    if (!figure) return;
    figure->AddFlags(kExchangedFlags);
    figure->SetLevel(level);
    figure->ApplyUnitData();
    figure->SetOwner(player->GetID(), 0);
    ShowHitEffect(figure);
    // The follow-up spell gets this spell's power, so its own interval and damage parameters scale
    // with this cast.
    CGdSpellFactory::GetInstance().Create(0, 0, GetPower(), GetCountParameter(19), SummonTargetOf(*figure));
}

// --- soul exchange damage over time ---

CGdSpellSoulExchangeDOT::CGdSpellSoulExchangeDOT(uint32_t source, uint8_t sourceTeam, float power,
                                                 const CGdTarget& target, uint32_t spellId)
    : CGdSpellRecorded("CGdSpellSoulExchangeDOT", source, sourceTeam, spellId, power, target) {
    CGdEntity* entity = GetTargetRecord().Ref.GetEntity();
    if (!entity) {
        End();
        return;
    }
    const int32_t steps = GetDurationSteps(12);
    // A duration of 2000 milliseconds gives 20 steps; 50 milliseconds truncates to 0 and is raised
    // to 1.
    m_TriggerSteps = steps > 0 ? uint32_t(steps) : 1;
    m_DamageDOT = GetParameter(13);
    ShowBuffEffect(entity);
    // Interval and damage must be set before this call, since the tick uses both at once.
    Tick();
}

CGdSpellSoulExchangeDOT::CGdSpellSoulExchangeDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                 CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellSoulExchangeDOT", spellId, in, mode, links) {
    if (mode == 1) return;
    in >> m_TriggerSteps >> m_DamageDOT;
}

int CGdSpellSoulExchangeDOT::Trigger(uint32_t) {
    Tick();
    return 1;
}

void CGdSpellSoulExchangeDOT::Tick() {
    // The target is looked up anew on every tick because it can die or vanish in between; a null
    // result ends the spell instead of booking another event.
    auto* target = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!target || !target->IsAttackableBy(nullptr)) {
        End();
        return;
    }
    CGdDamageList damage{{kDamageType, m_DamageDOT}};
    // Source id 0 means the damage is not credited to the caster; 3 is the spell-hit kind.
    target->Hit(0, 3, damage);
    // Each event fires one tick only, so without this booking the drain would stop after the
    // current hit.
    TriggerAddDelayed(int32_t(m_TriggerSteps), kKey);
}

// The loading constructor reads these two in the same order.
void CGdSpellSoulExchangeDOT::WriteFields(CBaseStreamOutput& out) const {
    out << m_TriggerSteps << m_DamageDOT;
}

void CGdSpellSoulExchangeDOT::DumpFields(CBaseStreamTextOutput& out) const {
    out << "TriggerSteps: " << unsigned(m_TriggerSteps) << "\n";
    out << "DamageDOT: " << m_DamageDOT << "\n";
}
