/*
 * Carries out a spell cast by a figure: check the target, walk into range if needed, then run the
 * job that fits the spell. Start listens to a figure or building target and either walks or goes
 * directly to BeginCast, which picks the plain cast job or StartSpecialCast. OnJobEnd moves from
 * walk to cast, from cast to resolve and from the first ranged job to the second; the closing jobs
 * leave through EndCast. Finish takes back what the chain left elsewhere: the listener, the
 * incoming-spell record and the combat switch.
 */
#include "GdJobChainCastSpell.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectCombat.h"
#include "GdBuilding.h"
#include "GdEntityLookup.h"
#include "GdEntityPosition.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJob.h"
#include "GdJobsAttack.h"
#include "GdJobsCast.h"
#include "GdJobsGoto.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathFollowerBase.h"
#include "GdPlayerBase.h"
#include "GdQueries.h"
#include "GdSpellCasting.h"
#include "GdSpellFactory.h"
#include "GdWorld.h"
#include "GtAttack.h"
#include "ResMain.h"
#include "ResSpell.h"

namespace {
constexpr uint32_t kPlayerLeft = 2;
constexpr uint32_t kRangeMinKey = 4;
constexpr uint32_t kRangeMaxKey = 5;
constexpr uint8_t kCastTimeKey = 6;
// These two keys serve two purposes: as upper limits of the bonus in AddBonusDamage, and as the
// damage amounts themselves for a Made blow.
constexpr uint8_t kCapFirstKey = 9;
constexpr uint8_t kCapSecondKey = 23;
constexpr uint8_t kShareKey = 31;
constexpr int32_t kWalkModeForced = 2;
constexpr int32_t kWalkModeKeepCombat = 6;
constexpr uint32_t kDamageKindPlain = 1;
constexpr uint32_t kDamageKindMade = 3;
constexpr uint32_t kShadowFlag = 0x400;

void LeaveCombat(CGdFigure& figure, int32_t reason) {
    if (CGdAspectCombat* combat = figure.GetAspectCombat()) combat->LeaveCombat(reason);
}
}  // namespace

CGdJobChainCastSpell::CGdJobChainCastSpell(CGdFigure& owner, const CGdTarget& target, uint32_t spell,
                                           uint32_t useForceGoto)
    : CGdJobChain(CHAIN_CAST_SPELL, owner), m_Target(target), m_Spell(spell), m_UseForceGoto(useForceGoto) {}

CGdJobChainCastSpell::CGdJobChainCastSpell(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                           CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_CAST_SPELL, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    // Both layouts are readable. Version 1 has no UseForceGoto field, so for it the member keeps
    // its initial value.
    if (version != 1 && version != 2) {
        throw std::runtime_error("CGdJobChainCastSpell::CGdJobChainCastSpell: savefile: wrong version!");
    }
    m_Target.Load(in);
    in >> m_Spell >> m_CombatTriggerSwitchedOff;
    if (version == 2) in >> m_UseForceGoto;
    if (links) {
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdJobChainCastSpell::Load/Figure");
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdJobChainCastSpell::Load/Building");
    }
}

// A world target has no entity and therefore no listener to remove.
CGdJobChainCastSpell::~CGdJobChainCastSpell() {
    // A chain deleted with its manager never finished: the target must not call a gone listener.
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_WORLD) StopListening(GdFindEntity(m_Target.Ref.ID));
}

// The casts must name the same listener bases that Start added. A null entity fails both tests and
// nothing happens.
void CGdJobChainCastSpell::StopListening(CGdEntity* entity) {
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
        figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    } else if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
        building->RemoveListener(static_cast<CGdBuildingListener*>(this));
    }
}

// --- record ---

void CGdJobChainCastSpell::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion;
    m_Target.Save(out);
    out << m_Spell << m_CombatTriggerSwitchedOff << m_UseForceGoto;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdJobChainCastSpell::Save/Figure");
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdJobChainCastSpell::Save/Building");
    }
}

void CGdJobChainCastSpell::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    m_Target.Crc(checksum);
    checksum << m_Spell << m_CombatTriggerSwitchedOff << m_UseForceGoto;
}

void CGdJobChainCastSpell::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainCastSpell #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    m_Target.DebugDump(out);
    out << "Spell: " << m_Spell << "\n";
    out << "CombatTriggerSwitchedOff: " << m_CombatTriggerSwitchedOff << "\n";
    out << "UseForceGoto: " << m_UseForceGoto << "\n";
    out << "# \\CGdJobChainCastSpell #\n";
}

// --- stopping ---

bool CGdJobChainCastSpell::IsInterruptible() const {
    const CGdJob* job = GetCurrentJob();
    // Between jobs there is nothing to protect, so the chain agrees; otherwise the running job
    // decides.
    return !job || job->IsInterruptible();
}

bool CGdJobChainCastSpell::IsCancelable() const {
    const CGdJob* job = GetCurrentJob();
    return !job || job->IsCancelable();
}

// Differs from the base: without a job only the cancel mark is set and OnJobEnd is not called. The
// chain then ends with reason 2 at the next job end.
int CGdJobChainCastSpell::RequestStop() {
    SetCancelJobChain(1);
    CGdJob* job = GetCurrentJob();
    if (!job) return 0;
    // The job's end may delete this chain: nothing of it is touched afterwards.
    job->RequestStop();
    return 1;
}

void CGdJobChainCastSpell::Interrupt() {
    CGdJobChain::Interrupt();
    // This is the base's hard stop, which does call OnJobEnd when there is no job.
    Stop();
}

// An interrupted cast is not taken up again; the chain leaves combat and reports itself completed.
void CGdJobChainCastSpell::Resume() {
    CGdJobChain::Resume();
    LeaveCombat(GetOwner(), 0);
    Finish(1);
}

// The base call stands last because the manager may delete the chain in it. Clearing the target
// and restoring combat need the chain alive.
void CGdJobChainCastSpell::Finish(int reason) {
    ClearTarget();
    // Combat is switched on again only if this chain switched it off. The mark is saved, so a
    // loaded chain restores it too.
    if (m_CombatTriggerSwitchedOff) {
        if (CGdAspectCombat* combat = GetOwner().GetAspectCombat()) combat->SwitchCombat(1);
        m_CombatTriggerSwitchedOff = 0;
    }
    CGdJobChain::Finish(reason);
}

// --- target ---

bool CGdJobChainCastSpell::IsTargetValid() const {
    if (!m_Target.Ref.IsValid()) return false;
    switch (m_Target.Ref.Category) {
        case CGdEntity::CATEGORY_FIGURE:
        case CGdEntity::CATEGORY_BUILDING: {
            CGdEntity* entity = GdFindEntity(m_Target.Ref.ID);
            // Existence is enough: a dead figure whose object is still known counts as a valid
            // target.
            return dynamic_cast<CGdFigure*>(entity) || dynamic_cast<CGdBuilding*>(entity);
        }
        case CGdEntity::CATEGORY_WORLD: {
            const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
            const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
            // The target's Y holds the world's z coordinate, as BeginCast also writes it.
            return world && world->IsInsideWorld(CMatVector2(m_Target.X, m_Target.Y));
        }
        default:
            return false;
    }
}

void CGdJobChainCastSpell::RemoveIncomingSpell() {
    // Start adds the record only for figure targets. It can be removed at a job's end and again in
    // ClearTarget.
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_FIGURE) return;
    if (auto* figure = dynamic_cast<CGdFigure*>(GdFindEntity(m_Target.Ref.ID))) {
        figure->RemoveIncomingSpell(GetOwner().GetID(), m_Spell);
    }
}

void CGdJobChainCastSpell::ClearTarget() {
    // The listener has to go while the reference still names the entity; the reset at the end
    // forgets it.
    if (m_Target.Ref.IsValid()) StopListening(m_Target.Ref.GetEntity());
    // Every end passes here; the record added in Start would otherwise outlive a cast that ended directly.
    RemoveIncomingSpell();
    m_Target = CGdTarget();
}

void CGdJobChainCastSpell::OnDied(CGdFigure*, uint32_t) {
    // A death stops the chain only before the cast has begun, while it walks or has no job. A cast
    // in progress runs on.
    const CGdJob* job = GetCurrentJob();
    if (!job || job->GetType() == CGdJob::JOB_GOTO) RequestStop();
}

void CGdJobChainCastSpell::OnTargetGone(CGdEntity& entity, bool stopDuringWalk) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdJob* job = GetCurrentJob();
    // The chain stops hard if the game is being torn down, if a figure vanishes while the caster
    // walks towards it, or if the owning player is in state kPlayerLeft. In other cases it only
    // stops listening and lets the cast run out.
    bool stop = (ids && ids->GetState() == CGdIdAdministration::STATE_TEARDOWN) ||
                (stopDuringWalk && job && job->GetType() == CGdJob::JOB_GOTO);
    if (!stop) {
        const CGdPlayerBase* player = CGdPlayerBase::FindPlayer(entity.GetOwnerID());
        stop = player && player->GetState() == kPlayerLeft;
    }
    if (stop) {
        Stop();
    } else {
        StopListening(&entity);
    }
}

void CGdJobChainCastSpell::OnFigureDestroyed(CGdFigure* figure) {
    if (figure) OnTargetGone(*figure, true);
}

void CGdJobChainCastSpell::OnDestruction(CGdBuilding*, uint32_t) {
    RequestStop();
}

void CGdJobChainCastSpell::OnBuildingDestroyed(CGdBuilding* building) {
    // Buildings pass false because OnDestruction answers their end in play with a soft stop.
    if (building) OnTargetGone(*building, false);
}

// --- the cast ---

float CGdJobChainCastSpell::Power() const {
    return GetOwner().GetSpellPower(m_Spell);
}

float CGdJobChainCastSpell::Parameter(uint8_t key, float level, uint16_t argument) const {
    return IGdResMain::Get().SpellGetParameterValue(m_Spell, key, level, argument);
}

// Builds the follower from the spell's range at the caster's current power. False means no walk is
// needed, and the callers then cast from where the figure stands.
bool CGdJobChainCastSpell::CreateSpellFollower(const CGdTarget& target) {
    const float power = Power();
    const float range[2] = {Parameter(kRangeMinKey, power), Parameter(kRangeMaxKey, power)};
    // A spell whose minimum and maximum range are both 0 is treated as melee. A range of 0 to 20
    // selects the range kind.
    const bool melee = range[0] == 0.0f && range[1] == 0.0f;
    const bool flying = (GetOwner().GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
    uint8_t kind = 0;
    if (flying) {
        kind = melee ? CGdPathFollowerBase::FLYTO_RANGE_MELEE : CGdPathFollowerBase::FLYTO_RANGE_RANGE;
    } else {
        kind = melee ? CGdPathFollowerBase::GOTO_RANGE_MELEE : CGdPathFollowerBase::GOTO_RANGE_RANGE;
    }
    return CreatePathFollower(target, range, kind);
}

void CGdJobChainCastSpell::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    if (!IsTargetValid()) {
        ClearTarget();
        Finish(3);
        return;
    }
    const CResSpell& record = CResMain::GetInstance().SpellGet(m_Spell);
    CGdFigure& owner = GetOwner();
    CGdEntity* entity = m_Target.Ref.Category == CGdEntity::CATEGORY_WORLD ? nullptr : GdFindEntity(m_Target.Ref.ID);
    bool walk = false;
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
        // Recorded before the walk starts, so the target carries it during the approach;
        // ClearTarget removes it however the chain ends.
        figure->AddIncomingSpell(owner.GetID(), m_Spell);
        figure->AddListener(static_cast<CGdFigureListener*>(this), "CGdJobChainCastSpell::Start");
        // With kCastInPlace set, the test ends early and no follower is made, so the cast begins
        // at once at any distance.
        walk = (record.GetFlags2() & kCastInPlace) == 0 && CreateSpellFollower(m_Target);
    } else if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
        building->AddListener(static_cast<CGdBuildingListener*>(this), "CGdJobChainCastSpell::Start");
        // The walk leads to the place the building offers this caster, not to the building's own
        // position. A zero vector means there is none; Finish then also removes the listener just
        // added.
        const CMatVector3 place = building->GetRangedPositionList().GetPosition(owner).t;
        if (IsZeroVector3(place)) {
            Finish(3);
            return;
        }
        walk = CreateSpellFollower(CGdTarget(CMatVector2(place.x, place.z)));
    } else {
        walk = CreateSpellFollower(m_Target);
    }
    if (!walk) {
        BeginCast();
        return;
    }
    SetCurrentJob(std::make_unique<CGdJobGoto>(*this, 1, m_UseForceGoto ? kWalkModeForced : kWalkModeKeepCombat));
}

void CGdJobChainCastSpell::BeginCast() {
    CGdFigure& owner = GetOwner();
    if (CGdAspectCombat* combat = owner.GetAspectCombat()) {
        // Combat stays off during the cast; the mark makes Finish switch it on again.
        combat->SwitchCombat(0);
        m_CombatTriggerSwitchedOff = 1;
    }
    // The aim is moved to the caster's own place at the building. It is done here and not in
    // Start, so that it uses the place valid after the walk. Without a locator for the caster's
    // radius type the old coordinates stay.
    if (m_Target.Ref.Category == CGdEntity::CATEGORY_BUILDING) {
        if (auto* building = dynamic_cast<CGdBuilding*>(GdFindEntity(m_Target.Ref.ID))) {
            const CGdEntityPosition place(building->GetRangedPositionList().GetPosition(owner), 0, 0.0f, 0);
            const uint8_t kind = owner.GetRadiusType();
            if (place.HasLocatorOfKind(kind)) {
                const CMatVector3 at = place.GetLocatorOfKind(kind).t;
                m_Target.X = at.x;
                m_Target.Y = at.z;
            }
        }
    }
    // A nonzero word in the spell record selects the special handling by spell id; other spells
    // take the plain cast job.
    if (CResMain::GetInstance().SpellGet(m_Spell).GetWord2() != 0) {
        StartSpecialCast();
        return;
    }
    SetCurrentJob(std::make_unique<CGdJobCast>(*this, m_Target, m_Spell));
}

// Sorts the spells by id into their jobs. Ids that are not listed reach the end, where the cast
// time decides between an instant and a plain cast.
void CGdJobChainCastSpell::StartSpecialCast() {
    CGdFigure& owner = GetOwner();
    if (CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer()) ids->NotifySpellEvent19(&owner, m_Spell);
    switch (m_Spell) {
        case 96:
        case 127:
        case 164:
        case 279:
        case 280:
        case 383:
            SetCurrentJob(std::make_unique<CGdJobSpecialAbilityCast>(*this, m_Target, m_Spell));
            return;
        case 46:
        case 255:
            SetCurrentJob(std::make_unique<CGdJobWarCry>(*this));
            return;
        case 125:
            // This job is preceded by the charge alone; no CastSpellAtTarget is made for it here.
            ChargeSpellCast(owner.GetID(), m_Spell, Power());
            SetCurrentJob(std::make_unique<CGdJobEvisceration>(*this, m_Target));
            return;
        case 68: {
            // The blow cannot reach a living flyer.
            const auto* figure = dynamic_cast<const CGdFigure*>(m_Target.Ref.GetEntity());
            if (figure && figure->IsAlive() && (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD)) {
                EndCast();
                return;
            }
            StartMeleeBlow(EBlow::Bonus, ECastAt::Charge);
            return;
        }
        case 347:
            StartMeleeBlow(EBlow::Bonus, ECastAt::Caster);
            return;
        case 129:
        case 291:
            StartMeleeBlow(EBlow::Maximum, ECastAt::Caster);
            return;
        case 67:
        case 71:
        case 128:
        case 130:
        case 259:
        case 281:
        case 294:
            StartMeleeBlow(EBlow::Unchanged, ECastAt::Caster);
            return;
        case 355:
            StartMeleeBlow(EBlow::Unchanged, ECastAt::Target);
            return;
        case 115:
        case 116:
        case 117:
        case 232:
        case 233: {
            const auto* shadow = dynamic_cast<const CGdAbilityShadowCreature*>(
                owner.GetAbility(CGdAbilityShadowCreature::kType));
            // Both the ability and the figure flag are required; without either the chain ends
            // before anything is cast.
            if (!shadow || (owner.GetFigureFlags() & kShadowFlag) == 0) {
                EndCast();
                return;
            }
            StartMeleeBlow(EBlow::Made, ECastAt::Caster);
            return;
        }
        case 136:
        case 298:
            StartSalvo();
            return;
        default:
            break;
    }
    // With a cast time of 0 the spell takes effect immediately, and the instant job that follows
    // only leads to the closing branch of OnJobEnd.
    if (Parameter(kCastTimeKey, 1.0f, 1) == 0.0f) {
        CastSpellAtTarget(owner.GetID(), m_Spell, Power(), m_Target, 1);
        SetCurrentJob(std::make_unique<CGdJobInstantCast>(*this));
        return;
    }
    SetCurrentJob(std::make_unique<CGdJobCast>(*this, m_Target, m_Spell));
}

void CGdJobChainCastSpell::AddBonusDamage(CGtAttack& attack, float share, float capFirst, float capSecond) {
    for (CGtAttack::SDamage& damage : attack.GetDamage()) {
        if (damage.type != kDamageKindPlain) continue;
        damage.amount1 += std::min(share * damage.amount1, capFirst);
        damage.amount2 += std::min(share * damage.amount2, capSecond);
    }
}

void CGdJobChainCastSpell::SetMaximumDamage(CGtAttack& attack) {
    for (CGtAttack::SDamage& damage : attack.GetDamage()) {
        // Amounts of 10 and 30 become 30 and 30, so the blow no longer varies between them.
        if (damage.type == kDamageKindPlain) damage.amount1 = damage.amount2;
    }
}

// Prepares the attack values, casts or charges the spell, then installs the blow. The attack is
// read before the spell is cast, so what the spell does to the caster does not enter this blow.
void CGdJobChainCastSpell::StartMeleeBlow(EBlow blow, ECastAt castAt) {
    CGdFigure& owner = GetOwner();
    const float power = Power();
    CGtAttack attack;
    // A Made blow takes its damage from the spell's parameters and needs no melee attack. The
    // other kinds start from the caster's own and end the cast, uncharged, if it has none.
    if (blow == EBlow::Made) {
        attack.SetFightDuration(uint32_t(std::trunc(Parameter(kCastTimeKey, 1.0f))));
        attack.GetDamage().push_back({kDamageKindMade, Parameter(kCapFirstKey, power), Parameter(kCapSecondKey, power)});
    } else if (!owner.GetAttackManager().GetMeleeAttack(attack, false)) {
        EndCast();
        return;
    }
    if (blow == EBlow::Bonus) {
        // The parameter is a percentage: 50 becomes a share of 0.5.
        AddBonusDamage(attack, Parameter(kShareKey, power) * 0.01f, Parameter(kCapFirstKey, power),
                       Parameter(kCapSecondKey, power));
    } else if (blow == EBlow::Maximum) {
        SetMaximumDamage(attack);
    }
    const uint32_t ownerId = owner.GetID();
    const uint32_t spell = m_Spell;
    switch (castAt) {
        case ECastAt::Charge:
            ChargeSpellCast(ownerId, spell, power);
            break;
        case ECastAt::Caster: {
            // The spell is placed on the caster itself, while the blow below still goes to
            // m_Target.
            CGdTarget self;
            owner.FillTarget(self);
            CastSpellAtTarget(ownerId, spell, power, self, 1);
            break;
        }
        case ECastAt::Target:
            CastSpellAtTarget(ownerId, spell, power, m_Target, 1);
            break;
    }
    auto job = std::make_unique<CGdJobHitTargetMelee>(*this, m_Target, attack, CGdJob::JOB_HIT_TARGET_MELEE_SPELL, 1);
    // Spell 68 only charges: there is no spell entity to end with the blow.
    if (spell != 68) job->SetCancelSpellToo(spell);
    SetCurrentJob(std::move(job));
}

void CGdJobChainCastSpell::StartSalvo() {
    CGdFigure& owner = GetOwner();
    CGtAttack attack;
    // Checked before charging, so a caster without a ranged attack does not pay for the salvo.
    if (!owner.GetAttackManager().GetRangedAttack(attack)) {
        EndCast();
        return;
    }
    const float power = Power();
    ChargeSpellCast(owner.GetID(), m_Spell, power);
    CGdTarget self;
    owner.FillTarget(self);
    // Spell 298 brings in effect 299; 136, the other spell that leads here, brings in 139.
    CGdSpellFactory::GetInstance().CreateOfClass("CGdSpellSalvoEffect", owner.GetID(), owner.GetTeam(), power, self,
                                                 m_Spell == 298 ? 299u : 139u);
    // The effect spell may change the caster's attacks.
    if (!owner.GetAttackManager().GetRangedAttack(attack)) {
        EndCast();
        return;
    }
    SetCurrentJob(std::make_unique<CGdJobHitTargetRanged1>(*this, m_Target, attack));
}

void CGdJobChainCastSpell::CastAtTarget() {
    // The target may have vanished during the cast. Then nothing is cast, but the resolve job
    // still runs and ends the chain normally.
    if (m_Spell != 0 && IsTargetValid()) CastSpellAtTarget(GetOwner().GetID(), m_Spell, Power(), m_Target, 1);
}

void CGdJobChainCastSpell::EndCast() {
    // Combat is left first, because Finish may delete this chain.
    LeaveCombat(GetOwner(), 0);
    Finish(1);
}

void CGdJobChainCastSpell::OnJobEnd(int reason) {
    int32_t ended = 1;
    if (const CGdJob* job = GetCurrentJob()) {
        ended = job->GetType();
        DeleteCurrentJob();
    }
    if (ended == CGdJob::JOB_GOTO) DeletePathFollower();
    if (GetCancelJobChain() == 0 && reason == 1) {
        switch (ended) {
            case CGdJob::JOB_GOTO:
                // A target lost on the way ends the chain as completed, without a cast.
                if (!IsTargetValid()) {
                    EndCast();
                    return;
                }
                GetOwner().LookAt(m_Target.GetPosition(true));
                BeginCast();
                return;
            case CGdJob::JOB_CAST:
                RemoveIncomingSpell();
                // The resolve job is installed before the spell takes effect. If the spell kills
                // the target at once, OnDied finds this job and does nothing; with no job it would
                // mark the chain as cancelled.
                SetCurrentJob(std::make_unique<CGdJobCastResolve>(*this, m_Target, m_Spell));
                CastAtTarget();
                return;
            case CGdJob::JOB_HIT_TARGET_RANGED1:
                // The shot has two parts: the first job carries the attack values, the second only
                // needs the target.
                SetCurrentJob(std::make_unique<CGdJobHitTargetRanged2>(*this, m_Target));
                return;
            case CGdJob::JOB_HIT_TARGET_RANGED2:
            case CGdJob::JOB_CAST_RESOLVE:
            case CGdJob::JOB_WAR_CRY:
            case CGdJob::JOB_EVISCERATION:
            case CGdJob::JOB_HIT_TARGET_MELEE_SPELL:
            case CGdJob::JOB_SPECIAL_ABILITY_CAST:
            case CGdJob::JOB_INSTANT_CAST:
                RemoveIncomingSpell();
                EndCast();
                return;
            default:
                Finish(1);
                return;
        }
    }
    RemoveIncomingSpell();
    // Reasons 3 to 5 are passed on to the combat aspect; an ordinary stop with reason 2 leaves
    // combat as it is. In both cases the manager is told 2.
    if (reason >= 3 && reason <= 5) LeaveCombat(GetOwner(), reason);
    Finish(2);
}
