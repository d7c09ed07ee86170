/*
 * Leads a figure through an attack as a chain of jobs: walk into range, face the target, strike or
 * shoot, then finish. Start() registers the chain as listener on the target and picks the first
 * job; OnJobEnd() chooses the following one from the type that ended. Melee and rod chains measure
 * again after a walk, while the ranged chain shoots straight away. The target's death or
 * destruction comes in through the listener methods and stops the chain softly or at once.
 * Finish() releases the target and switches combat back on, and since a finished chain may be
 * deleted, callers return right after it.
 */
#include "GdJobsAttackChains.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCombat.h"
#include "GdBuilding.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobsAttack.h"
#include "GdJobsGoto.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathFollowerBase.h"
#include "GdQueries.h"

namespace {
constexpr double kAttackChainPi = 3.1415927;

// Null once the id administration is gone (chains may outlive it while a world is torn down).
CGdEntity* FindEntity(const CGdTarget& target) {
    // A reference of category 0 gives null without a lookup, which is what makes releasing an
    // already emptied target harmless.
    const CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    if (!administration || target.Ref.Category == 0) return nullptr;
    return administration->GetEntityByRef(target.Ref);
}

uint8_t ReadAttackChainVersion(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    return version;
}

// A building's reservations under the figure are all given up (an entry may hold it more than once).
void ReleaseAllAttackPositions(CGdEntityPositionList& list, uint32_t figureId) {
    while (list.ReleaseByKey(figureId)) {
    }
}

// Null for a null entity as well as for another category, so the result can be tested straight in
// an if. The category test comes first and spares most mismatches the cast.
CGdBuilding* AsBuilding(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_BUILDING ? dynamic_cast<CGdBuilding*>(entity)
                                                                            : nullptr;
}

CGdFigure* AsFigure(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(entity)
                                                                          : nullptr;
}

// 0 stands for no current job; the listener methods rely on this when a target dies between two
// jobs.
int32_t CurrentJobType(const CGdJobChain& chain) {
    return chain.GetCurrentJob() ? chain.GetCurrentJob()->GetType() : 0;
}
}  // namespace

// --- shared ---

CGdJobChainAttack::CGdJobChainAttack(uint32_t type, CGdFigure& owner, const CGdTarget& target,
                                     const CGtAttack& attack, int32_t useForceGoto)
    : CGdJobChain(type, owner), m_Target(target), m_Attack(attack), m_UseForceGoto(useForceGoto) {}

// Reads the chain base and nothing more. Target, attack and flags follow the version byte of the
// subclass, so the subclass constructors read them.
CGdJobChainAttack::CGdJobChainAttack(uint32_t type, CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                     CGdListenerLoadSaveLoad* links)
    : CGdJobChain(type, owner, in, fileKind, links) {}

CGdJobChainAttack::~CGdJobChainAttack() = default;

// The chain takes the answer from its current job: a walk or a blow decides for itself, and a
// chain between jobs can be interrupted.
bool CGdJobChainAttack::IsInterruptible() const {
    return GetCurrentJob() ? GetCurrentJob()->IsInterruptible() : true;
}

bool CGdJobChainAttack::IsCancelable() const {
    return GetCurrentJob() ? GetCurrentJob()->IsCancelable() : true;
}

int CGdJobChainAttack::RequestStop() {
    // The flag goes up before the job is asked, because a job past its strike runs on and later
    // ends with reason 1. EndJob() then sees the flag and finishes the chain instead of taking the
    // next step.
    SetCancelJobChain(1);
    // The job's end may delete this chain.
    if (CGdJob* job = GetCurrentJob()) job->RequestStop();
    return 1;
}

// A resumed chain does not pick up its attack again: it finishes with 1. Combat is left first, but
// just when the id administration is ready, so not while a world is still being loaded or torn
// down.
void CGdJobChainAttack::Resume() {
    CGdJobChain::Resume();
    const CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    if (administration && administration->GetState() == CGdIdAdministration::STATE_READY) LeaveCombat(0);
    Finish(1);
}

void CGdJobChainAttack::Finish(int reason) {
    // Dispatches to the subclass, which gives up its listeners and places. It has to run before
    // the base Finish, which may delete this chain.
    ReleaseTarget();
    // Cleared so that an interrupted chain, finished again when resumed, switches combat on only once.
    if (m_CombatTriggerSwitchedOff != 0) {
        if (CGdAspectCombat* combat = GetOwner().GetAspectCombat()) combat->SwitchCombat(1);
        m_CombatTriggerSwitchedOff = 0;
    }
    CGdJobChain::Finish(reason);
}

// Null for an invalid reference, for an entity that no longer exists and for a dead one, so
// callers need a single test before they go on.
CGdEntity* CGdJobChainAttack::LivingTarget() const {
    if (!m_Target.Ref.IsValid()) return nullptr;
    CGdEntity* entity = FindEntity(m_Target);
    return entity && entity->IsAlive() ? entity : nullptr;
}

bool CGdJobChainAttack::IsFlying() const {
    return (GetOwner().GetFigureFlags() & CGdPathFollowerBase::FIGURE_FLYING) != 0;
}

// Called right after CreatePathFollower() returned true. The follower belongs to this walk and is
// deleted when the goto job ends, in EndJob() on a stop and in OnJobEnd() otherwise.
void CGdJobChainAttack::Walk() {
    SetCurrentJob(std::make_unique<CGdJobGoto>(*this, 1, m_UseForceGoto ? 2 : 6));
}

void CGdJobChainAttack::SwitchCombatOff() {
    // Held once per chain: Finish switches it on once.
    if (m_CombatTriggerSwitchedOff != 0) return;
    if (CGdAspectCombat* combat = GetOwner().GetAspectCombat()) combat->SwitchCombat(0);
    m_CombatTriggerSwitchedOff = 1;
}

void CGdJobChainAttack::LeaveCombat(int32_t reason) {
    if (CGdAspectCombat* combat = GetOwner().GetAspectCombat()) combat->LeaveCombat(reason);
}

// Closes the current job and tells OnJobEnd() how to go on. 0 means that the chain has been
// finished here and the caller must return at once without touching it; otherwise the result is
// the type of the job that ended.
int32_t CGdJobChainAttack::EndJob(int reason) {
    // Read before the job is deleted; without a job the type counts as 1.
    const int32_t ended = GetCurrentJob() ? GetCurrentJob()->GetType() : 1;
    DeleteCurrentJob();
    // A walk ending with reason 4 loses its path follower, leaves combat with 4 and finishes the
    // chain with 2. A job stopped with reason 2 finishes the chain without leaving combat. Reason
    // 1 gets past this block unless a stop was requested.
    if (GetCancelJobChain() != 0 || reason != 1) {
        if (ended == CGdJob::JOB_GOTO) DeletePathFollower();
        if (reason >= 3 && reason <= 5) LeaveCombat(reason);
        Finish(2);
        return 0;
    }
    return ended;
}

CMatVector2 CGdJobChainAttack::TargetPosition() {
    return m_Target.GetPosition(true);
}

// --- melee ---

CGdJobChainAttackMelee::CGdJobChainAttackMelee(CGdFigure& owner, const CGdTarget& target, const CGtAttack& attack,
                                               int32_t useForceGoto)
    : CGdJobChainAttack(CHAIN_ATTACK_MELEE, owner, target, attack, useForceGoto) {}

CGdJobChainAttackMelee::CGdJobChainAttackMelee(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                               CGdListenerLoadSaveLoad* links)
    : CGdJobChainAttack(CHAIN_ATTACK_MELEE, owner, in, fileKind, links) {
    // Other file kinds hold the base part alone, so reading on would run into foreign data.
    if (fileKind != 2) return;
    const uint8_t version = ReadAttackChainVersion(in);
    if (version != kVersion && version != 1) {
        throw std::runtime_error("CGdJobChainAttackMelee::CGdJobChainAttackMelee: savefile: wrong version!");
    }
    m_Target.Load(in);
    m_Attack.Load(in);
    in >> m_BuildingAttackPositionIndex >> m_CombatTriggerSwitchedOff >> m_RangeWalk;
    // Version 1 ends before this flag, which then keeps its initial value.
    if (version == kVersion) in >> m_UseForceGoto;
    // Start() is not run for a loaded chain, so its listener links have to come from the file.
    // Figure comes before building here and in Save().
    if (links) {
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdJobChainAttackMelee::Load/Figure");
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdJobChainAttackMelee::Load/Building");
    }
}

CGdJobChainAttackMelee::~CGdJobChainAttackMelee() {
    // Covers a chain deleted without Finish(). After Finish() the target is empty and this does
    // nothing. The qualified name says openly that a destructor call does not reach an override of
    // a further subclass.
    CGdJobChainAttackMelee::ReleaseTarget();
}

void CGdJobChainAttackMelee::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainAttackMelee #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    m_Target.DebugDump(out);
    m_Attack.DebugDump(out);
    out << "BuildingAttackPositionIndex: " << unsigned(m_BuildingAttackPositionIndex) << "\n";
    out << "CombatTriggerSwitchedOff: " << int(m_CombatTriggerSwitchedOff) << "\n";
    out << "RangeWalk: " << int(m_RangeWalk) << "\n";
    out << "UseForceGoto: " << int(m_UseForceGoto) << "\n";
    out << "# \\CGdJobChainAttackMelee #\n";
}

// Feeds the same fields in the same order as Save(), without the version byte. A new field that
// affects play belongs in both, and in the loading constructor.
void CGdJobChainAttackMelee::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    m_Target.Crc(checksum);
    m_Attack.Crc(checksum);
    checksum << m_BuildingAttackPositionIndex << m_CombatTriggerSwitchedOff << m_RangeWalk << m_UseForceGoto;
}

void CGdJobChainAttackMelee::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion;
    m_Target.Save(out);
    m_Attack.Save(out);
    out << m_BuildingAttackPositionIndex << m_CombatTriggerSwitchedOff << m_RangeWalk << m_UseForceGoto;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdJobChainAttackMelee::Save/Figure");
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdJobChainAttackMelee::Save/Building");
    }
}

void CGdJobChainAttackMelee::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    // The listener is registered before the first step, so a target that dies during the walk is
    // noticed. NextStep() comes last because it may finish the chain.
    InitTarget();
    NextStep(false);
}

// A target that is neither building nor figure gets no listener; NextStep() then finishes the
// chain with 3.
void CGdJobChainAttackMelee::InitTarget() {
    CGdEntity* entity = FindEntity(m_Target);
    if (CGdBuilding* building = AsBuilding(entity)) {
        building->AddListener(static_cast<CGdBuildingListener*>(this), "CGdJobChainAttackMelee::InitTarget");
    } else if (CGdFigure* figure = AsFigure(entity)) {
        figure->AddListener(static_cast<CGdFigureListener*>(this), "CGdJobChainAttackMelee::InitTarget");
    }
}

// Can be called repeatedly: Interrupt(), Finish() and the destructor may each get here for one
// chain. The listener test, the index reset and the emptied target make the later calls do
// nothing.
void CGdJobChainAttackMelee::ReleaseTarget() {
    CGdEntity* entity = FindEntity(m_Target);
    if (CGdBuilding* building = AsBuilding(entity)) {
        if (building->HasListener(static_cast<CGdBuildingListener*>(this)))
            building->RemoveListener(static_cast<CGdBuildingListener*>(this));
        // An index other than kNoPosition means that this chain raised the incoming count of that
        // place once, so it is lowered once. The reservations are released by figure id, whichever
        // place they are on.
        if (m_BuildingAttackPositionIndex != kNoPosition) {
            CGdEntityPositionList& list = building->GetPositionList();
            list.DecIncomingEnemy(m_BuildingAttackPositionIndex);
            ReleaseAllAttackPositions(list, GetOwner().GetID());
            m_BuildingAttackPositionIndex = kNoPosition;
        }
    } else if (CGdFigure* figure = AsFigure(entity)) {
        if (figure->HasListener(static_cast<CGdFigureListener*>(this)))
            figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    }
    m_Target = CGdTarget();
}

void CGdJobChainAttackMelee::Interrupt() {
    // The target goes first, so that whatever the stopped job sets off finds no place or listener
    // left to release. The job is stopped last, since its end may delete this chain.
    ReleaseTarget();
    CGdJobChain::Interrupt();
    if (CGdJob* job = GetCurrentJob()) job->Stop();
}

void CGdJobChainAttackMelee::Strike() {
    SetCurrentJob(std::make_unique<CGdJobHitTargetMelee>(*this, m_Target, m_Attack, CGdJob::JOB_HIT_TARGET_MELEE, 0u));
}

// Decides between walking and striking, at the start and again after each walk. A figure may have
// moved meanwhile, so the chain can walk several times before it strikes.
void CGdJobChainAttackMelee::NextStep(bool walked) {
    CGdEntity* entity = LivingTarget();
    if (!entity) {
        Finish(3);
        return;
    }
    CGdFigure& owner = GetOwner();
    if (CGdFigure* figure = AsFigure(entity)) {
        // Walkers and flyers use 0 to 0 here and leave the reach to the range kind. For the one
        // special unit a walker stops between 6.0 and 6.5 away; a flyer keeps 0 to 0.
        float range[2] = {0.0f, 0.0f};
        uint8_t kind = CGdPathFollowerBase::FLYTO_RANGE_MELEE;
        if (!IsFlying()) {
            kind = CGdPathFollowerBase::GOTO_RANGE_MELEE;
            // This unit is only fought from a distance.
            if (figure->GetUnitID().GetNumber() == kRangedApproachUnit) {
                range[0] = 6.0f;
                range[1] = 6.5f;
            }
        }
        // True means that there is a way to go; false is taken as being in range already, and the
        // blow follows at once.
        if (CreatePathFollower(m_Target, range, kind)) {
            Walk();
            return;
        }
        // From here until Finish() the figure's combat aspect stays switched off, so the chain's
        // blow runs without it.
        SwitchCombatOff();
        const CMatVector3& at = figure->GetWorldPosition();
        owner.LookAt(CMatVector2(at.x, at.z));
        Strike();
        return;
    }
    if (CGdBuilding* building = AsBuilding(entity)) {
        AttackBuilding(*building, walked);
        return;
    }
    // Nothing to walk to or strike: waiting would hold the figure for good.
    Finish(3);
}

// Runs once per stage of the approach. Started far away, the first call walks near and sets
// m_RangeWalk to 1; the second reserves the place, walks onto it and sets it back to 0; the third,
// with `walked` true, turns the figure and strikes. Started near the building, the chain skips the
// first stage.
void CGdJobChainAttackMelee::AttackBuilding(CGdBuilding& building, bool walked) {
    CGdFigure& owner = GetOwner();
    const uint8_t radiusType = owner.GetRadiusType();
    CGdEntityPositionList& list = building.GetPositionList();
    // The place from the previous stage is handed back before the new search, otherwise this
    // figure would be counted twice and its own reservation would stand in the list it searches.
    if (m_BuildingAttackPositionIndex != kNoPosition) {
        list.DecIncomingEnemy(m_BuildingAttackPositionIndex);
        ReleaseAllAttackPositions(list, owner.GetID());
    }
    m_BuildingAttackPositionIndex = list.FindPositionFor(owner, false, false).second;
    // The index test has to stand first, because kNoPosition must not be used to fetch a place. A
    // place without a locator for this figure's radius type is of no use either.
    if (m_BuildingAttackPositionIndex == kNoPosition ||
        !list.GetPosition(m_BuildingAttackPositionIndex).HasLocatorOfKind(radiusType)) {
        // Its count was not raised yet: nothing for the release to lower.
        m_BuildingAttackPositionIndex = kNoPosition;
        Finish(3);
        return;
    }
    // From now on the index and the count belong together: whoever changes the index lowers the
    // count of the old place first. Finish() and ReleaseTarget() rely on it.
    list.IncIncomingEnemy(m_BuildingAttackPositionIndex);
    CMatMatrix43 locator = list.GetPosition(m_BuildingAttackPositionIndex).GetLocatorOfKind(radiusType);
    CMatVector2 point(locator.t.x, locator.t.z);

    const CMatVector3& at = owner.GetWorldPosition();
    const float dx = at.x - point.x;
    // The point is on the ground plane, so its y member holds the world z; height plays no part in
    // the distance.
    const float dz = at.z - point.y;
    // Exactly kNearPosition away already counts as near, which agrees with the upper end of the
    // range given to the walk. Without a path the chain gives up with 3.
    if (std::sqrt(dx * dx + dz * dz) > kNearPosition) {
        const float range[2] = {0.0f, kNearPosition};
        const uint8_t kind =
            IsFlying() ? CGdPathFollowerBase::FLYTO_RANGE_OTHER : CGdPathFollowerBase::GOTO_RANGE_OTHER;
        if (!CreatePathFollower(CGdTarget(point), range, kind)) {
            Finish(3);
            return;
        }
        Walk();
        m_RangeWalk = 1;
        return;
    }

    // Near the building: another attacker may have taken the place meanwhile.
    const uint32_t occupant = list.GetPosition(m_BuildingAttackPositionIndex).Entity;
    // 0 is a free place and the owner's own id is no obstacle. For a foreign occupant the count
    // moves along with the index: lowered on the old place, raised on the new one if the second
    // search finds any.
    if (occupant != 0 && occupant != owner.GetID()) {
        list.DecIncomingEnemy(m_BuildingAttackPositionIndex);
        m_BuildingAttackPositionIndex = list.FindPositionFor(owner, true, true).second;
        if (m_BuildingAttackPositionIndex != kNoPosition) list.IncIncomingEnemy(m_BuildingAttackPositionIndex);
    }
    // No count is held at this point, so the release inside Finish() leaves the list alone. The
    // chain ends with 1 here, while a failed first search ends with 3.
    if (m_BuildingAttackPositionIndex == kNoPosition) {
        Finish(1);
        return;
    }
    // Fetched again because the index may have changed above. A zero position is treated as no
    // usable place, and Finish() then lowers the count that is still held.
    locator = list.GetPosition(m_BuildingAttackPositionIndex).GetLocatorOfKind(radiusType);
    if (IsZeroVector3(locator.t)) {
        Finish(1);
        return;
    }
    point = CMatVector2(locator.t.x, locator.t.z);
    // Reserved before the last steps, so other attackers reaching this building find the place
    // occupied.
    list.ReservePosition(m_BuildingAttackPositionIndex, owner);

    // The last steps are due after a mere approach, or when the chain has not walked at all. If no
    // path results, the figure is taken to stand on the place and falls through to the blow.
    if (m_RangeWalk != 0 || !walked) {
        static const float kOnto[2] = {0.0f, 0.0f};
        const uint8_t kind = IsFlying() ? CGdPathFollowerBase::FLYTO : CGdPathFollowerBase::GOTO;
        if (CreatePathFollower(CGdTarget(point), kOnto, kind)) {
            Walk();
            m_RangeWalk = 0;
            return;
        }
    }
    // The place's locator faces the building.
    const double dx2 = locator.m[2][0];
    const double dz2 = locator.m[2][2];
    // A facing of (0, 1) in x and z gives an angle of pi, (1, 0) gives half of pi and (0, -1)
    // gives about 0. Results therefore lie between 0 and about two pi.
    owner.SetAngle(float(kAttackChainPi - std::atan2(dx2, dz2)));
    SwitchCombatOff();
    Strike();
}

void CGdJobChainAttackMelee::OnJobEnd(int reason) {
    const int32_t ended = EndJob(reason);
    // The chain was finished inside EndJob() and may be gone, so no member is read past this
    // point.
    if (ended == 0) return;
    if (ended == CGdJob::JOB_GOTO) {
        // The old follower has to go before NextStep(), which may create a new one for another
        // walk.
        DeletePathFollower();
        if (LivingTarget()) {
            NextStep(true);
        } else {
            // The target died or vanished during the walk: combat is left and the chain ends as
            // normal, without a blow.
            LeaveCombat(1);
            Finish(1);
        }
        return;
    }
    if (ended == CGdJob::JOB_HIT_TARGET_MELEE) LeaveCombat(1);
    Finish(1);
}

void CGdJobChainAttackMelee::OnDestruction(CGdBuilding*, uint32_t) {
    // A blow already begun is played to its end even though the building falls; a walk towards it
    // is stopped softly.
    if (CurrentJobType(*this) != CGdJob::JOB_HIT_TARGET_MELEE) RequestStop();
}

void CGdJobChainAttackMelee::OnBuildingDestroyed(CGdBuilding*) {
    // The entity itself is going away, so the chain stops at once, whatever job is running.
    Stop();
}

void CGdJobChainAttackMelee::OnFigureDestroyed(CGdFigure*) {
    Stop();
}

void CGdJobChainAttackMelee::OnDied(CGdFigure*, uint32_t) {
    // Same rule as for buildings: the target's death during the blow, which this very blow may
    // have caused, does not cut it short.
    if (CurrentJobType(*this) != CGdJob::JOB_HIT_TARGET_MELEE) RequestStop();
}

// --- ranged ---

CGdJobChainAttackRanged::CGdJobChainAttackRanged(CGdFigure& owner, const CGdTarget& target,
                                                 const CGtAttack& attack, int32_t useForceGoto)
    : CGdJobChainAttack(CHAIN_ATTACK_RANGED, owner, target, attack, useForceGoto) {}

CGdJobChainAttackRanged::CGdJobChainAttackRanged(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                                 CGdListenerLoadSaveLoad* links)
    : CGdJobChainAttack(CHAIN_ATTACK_RANGED, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    const uint8_t version = ReadAttackChainVersion(in);
    if (version != kVersion && version != 1) {
        throw std::runtime_error("CGdJobChainAttackRanged::CGdJobChainAttackRanged: savefile: wrong version!");
    }
    m_Target.Load(in);
    m_Attack.Load(in);
    in >> m_CombatTriggerSwitchedOff >> m_AttackPositionBuilding;
    // Version 1 lacks this flag. The combat flag and the place index before it are in both
    // versions.
    if (version == kVersion) in >> m_UseForceGoto;
    if (links) {
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdJobChainAttackRanged::Load/Figure");
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdJobChainAttackRanged::Load/Building");
    }
}

CGdJobChainAttackRanged::~CGdJobChainAttackRanged() {
    CGdJobChainAttackRanged::ReleaseTarget();
}

void CGdJobChainAttackRanged::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainAttackRanged #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    m_Target.DebugDump(out);
    m_Attack.DebugDump(out);
    out << "CombatTriggerSwitchedOff: " << int(m_CombatTriggerSwitchedOff) << "\n";
    out << "AttackPositionBuilding: " << char(m_AttackPositionBuilding) << "\n";
    out << "UseForceGoto: " << int(m_UseForceGoto) << "\n";
    out << "# \\CGdJobChainAttackRanged #\n";
}

void CGdJobChainAttackRanged::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    m_Target.Crc(checksum);
    m_Attack.Crc(checksum);
    checksum << m_CombatTriggerSwitchedOff << m_AttackPositionBuilding << m_UseForceGoto;
}

// The order differs from the melee chain: the combat flag comes before the place index, and there
// is no range-walk flag. The loading constructor reads in this order.
void CGdJobChainAttackRanged::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion;
    m_Target.Save(out);
    m_Attack.Save(out);
    out << m_CombatTriggerSwitchedOff << m_AttackPositionBuilding << m_UseForceGoto;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdJobChainAttackRanged::Save/Figure");
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this),
                            "CGdJobChainAttackRanged::Save/Building");
    }
}

// Measures the range a single time. If a walk is needed, OnJobEnd() shoots when it is over without
// testing the distance again.
void CGdJobChainAttackRanged::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    CGdEntity* entity = LivingTarget();
    CGdFigure* figure = AsFigure(entity);
    CGdBuilding* building = AsBuilding(entity);
    if (!figure && !building) {
        // No listener has been registered yet, so emptying the target leaves Finish() nothing to
        // release.
        m_Target = CGdTarget();
        Finish(3);
        return;
    }
    // The range comes from the attack itself, where the melee chain uses fixed values.
    const float range[2] = {m_Attack.GetRange(0), m_Attack.GetRange(1)};
    const uint8_t kind = IsFlying() ? CGdPathFollowerBase::FLYTO_RANGE_RANGE : CGdPathFollowerBase::GOTO_RANGE_RANGE;
    bool walking = false;
    if (figure) {
        figure->AddListener(static_cast<CGdFigureListener*>(this), "CGdJobChainAttackRanged::Start");
        // A figure is followed as a target, since it can move; for a building below, the walk goes
        // to a fixed point chosen from its ranged places.
        walking = CreatePathFollower(m_Target, range, kind);
    } else {
        building->AddListener(static_cast<CGdBuildingListener*>(this), "CGdJobChainAttackRanged::Start");
        const auto [aim, index] = building->GetRangedPositionList().FindPosition(GetOwner());
        // A zero position means that no place was found. The listener added just above is removed
        // again by Finish().
        if (IsZeroVector3(aim.t)) {
            Finish(3);
            return;
        }
        // The index is just remembered. Unlike in the melee chain no count is raised and nothing
        // is reserved, so releasing it is a plain reset.
        m_AttackPositionBuilding = index;
        walking = CreatePathFollower(CGdTarget(CMatVector2(aim.t.x, aim.t.z)), range, kind);
    }
    if (walking) {
        Walk();
    } else {
        Shoot();
    }
}

// Starts the first half of the shot. The figure turns before the job begins, and combat stays off
// through both halves until Finish().
void CGdJobChainAttackRanged::Shoot() {
    SwitchCombatOff();
    GetOwner().LookAt(TargetPosition());
    SetCurrentJob(std::make_unique<CGdJobHitTargetRanged1>(*this, m_Target, m_Attack));
}

// The target is looked up before it is emptied, because the listener can be removed only through
// the entity. A building or figure that no longer exists needs no removal.
void CGdJobChainAttackRanged::ReleaseTarget() {
    CGdEntity* entity = FindEntity(m_Target);
    if (CGdBuilding* building = AsBuilding(entity)) {
        if (building->HasListener(static_cast<CGdBuildingListener*>(this)))
            building->RemoveListener(static_cast<CGdBuildingListener*>(this));
        m_AttackPositionBuilding = kNoPosition;
    } else if (CGdFigure* figure = AsFigure(entity)) {
        if (figure->HasListener(static_cast<CGdFigureListener*>(this)))
            figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    }
    m_Target = CGdTarget();
}

void CGdJobChainAttackRanged::Interrupt() {
    CGdJobChain::Interrupt();
    Stop();
}

// The normal course is walk, first half, second half, finish. A chain that starts in range skips
// the walk, and a stop at any stage is handled by EndJob() before the switch.
void CGdJobChainAttackRanged::OnJobEnd(int reason) {
    const int32_t ended = EndJob(reason);
    if (ended == 0) return;
    switch (ended) {
    case CGdJob::JOB_GOTO: {
        DeletePathFollower();
        CGdEntity* entity = LivingTarget();
        // Being alive is enough here; the target may have moved during the walk and is still shot
        // at.
        if (AsFigure(entity) || AsBuilding(entity)) {
            Shoot();
        } else {
            LeaveCombat(1);
            Finish(1);
        }
        return;
    }
    case CGdJob::JOB_HIT_TARGET_RANGED1:
        // The second half starts without a look at the target, so a target killed by the shot does
        // not break off the attack's remaining time.
        SetCurrentJob(std::make_unique<CGdJobHitTargetRanged2>(*this, m_Target));
        return;
    case CGdJob::JOB_HIT_TARGET_RANGED2:
        LeaveCombat(1);
        Finish(1);
        return;
    default:
        Finish(1);
    }
}

void CGdJobChainAttackRanged::OnDestruction(CGdBuilding*, uint32_t) {
    const int32_t job = CurrentJobType(*this);
    // During either half of the shot the building's fall is ignored; a walk, or a chain without a
    // job, gets the soft stop.
    if (job != CGdJob::JOB_HIT_TARGET_RANGED1 && job != CGdJob::JOB_HIT_TARGET_RANGED2) RequestStop();
}

void CGdJobChainAttackRanged::OnBuildingDestroyed(CGdBuilding*) {
    Stop();
}

void CGdJobChainAttackRanged::OnFigureDestroyed(CGdFigure*) {
    Stop();
}

void CGdJobChainAttackRanged::OnDied(CGdFigure*, uint32_t) {
    const int32_t job = CurrentJobType(*this);
    // Written the other way round than for buildings, but for a walk, both halves and no job the
    // outcome is the same.
    if (job == 0 || job == CGdJob::JOB_GOTO) RequestStop();
}

// --- rod ---

CGdJobChainRod::CGdJobChainRod(CGdFigure& owner, const CGdTarget& target, const CGtAttack& attack,
                               int32_t useForceGoto)
    : CGdJobChainAttack(CHAIN_ROD, owner, target, attack, useForceGoto) {}

CGdJobChainRod::CGdJobChainRod(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links)
    : CGdJobChainAttack(CHAIN_ROD, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    const uint8_t version = ReadAttackChainVersion(in);
    if (version != kVersion && version != 1) {
        throw std::runtime_error("CGdJobChainRod::CGdJobChainRod: savefile: wrong version!");
    }
    m_Target.Load(in);
    m_Attack.Load(in);
    in >> m_CombatTriggerSwitchedOff;
    if (version == kVersion) in >> m_UseForceGoto;
    // This chain listens to figures alone, so a single link is stored and there is no building
    // entry to read.
    if (links) links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdJobChainRod::Load/Figure");
}

CGdJobChainRod::~CGdJobChainRod() {
    CGdJobChainRod::ReleaseTarget();
}

void CGdJobChainRod::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainRod #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    m_Target.DebugDump(out);
    m_Attack.DebugDump(out);
    out << "CombatTriggerSwitchedOff: " << int(m_CombatTriggerSwitchedOff) << "\n";
    out << "UseForceGoto: " << int(m_UseForceGoto) << "\n";
    out << "# \\CGdJobChainRod #\n";
}

void CGdJobChainRod::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    m_Target.Crc(checksum);
    m_Attack.Crc(checksum);
    checksum << m_CombatTriggerSwitchedOff << m_UseForceGoto;
}

void CGdJobChainRod::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion;
    m_Target.Save(out);
    m_Attack.Save(out);
    out << m_CombatTriggerSwitchedOff << m_UseForceGoto;
    if (links) links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdJobChainRod::Save/Figure");
}

void CGdJobChainRod::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    // The figure is told of the coming spell under the owner's id and the spell. ReleaseTarget()
    // takes the entry back with the same pair, so neither may change while the chain runs. A
    // target that is no figure is skipped here and makes NextStep() finish with 3.
    if (m_Target.Ref.IsValid()) {
        if (CGdFigure* figure = AsFigure(FindEntity(m_Target))) {
            figure->AddListener(static_cast<CGdFigureListener*>(this), "CGdJobChainRod::InitTarget");
            figure->AddIncomingSpell(GetOwner().GetID(), m_Attack.GetRodSpell());
        }
    }
    NextStep();
}

// Wider than LivingTarget(): a corpse is accepted as well, so a rod spell can be aimed at a dead
// figure as long as its corpse remains.
CGdFigure* CGdJobChainRod::UsableTarget() const {
    if (!m_Target.Ref.IsValid()) return nullptr;
    CGdFigure* figure = AsFigure(FindEntity(m_Target));
    return figure && (figure->IsAlive() || figure->IsCorpse()) ? figure : nullptr;
}

void CGdJobChainRod::NextStep() {
    CGdFigure* figure = UsableTarget();
    if (!figure) {
        Finish(3);
        return;
    }
    const IGdResMain& res = IGdResMain::Get();
    // The two ends of the range are spell parameters 4 and 5 at the rod's power, so a stronger rod
    // can have another reach. They are read anew after each walk.
    const float range[2] = {res.SpellGetParameterValue(m_Attack.GetRodSpell(), 4, m_Attack.GetRodSpellPower(), 0),
                            res.SpellGetParameterValue(m_Attack.GetRodSpell(), 5, m_Attack.GetRodSpellPower(), 0)};
    const uint8_t kind = IsFlying() ? CGdPathFollowerBase::FLYTO_RANGE_RANGE : CGdPathFollowerBase::GOTO_RANGE_RANGE;
    // As in the melee chain, false is taken as being in range. After a walk this test runs again,
    // and a target that moved off is followed once more.
    if (CreatePathFollower(m_Target, range, kind)) {
        Walk();
        return;
    }
    SwitchCombatOff();
    const CMatVector3& at = figure->GetWorldPosition();
    GetOwner().LookAt(CMatVector2(at.x, at.z));
    SetCurrentJob(std::make_unique<CGdJobRod>(*this, m_Target, m_Attack));
}

void CGdJobChainRod::ReleaseTarget() {
    if (CGdFigure* figure = AsFigure(FindEntity(m_Target))) {
        if (figure->HasListener(static_cast<CGdFigureListener*>(this)))
            figure->RemoveListener(static_cast<CGdFigureListener*>(this));
        // Removed without a test for its presence; the emptied target keeps a second call from
        // getting here.
        figure->RemoveIncomingSpell(GetOwner().GetID(), m_Attack.GetRodSpell());
    }
    m_Target = CGdTarget();
}

void CGdJobChainRod::Interrupt() {
    // Released before the stop, so the figure loses its incoming spell entry even if the chain
    // waits to be resumed.
    ReleaseTarget();
    CGdJobChain::Interrupt();
    if (CGdJob* job = GetCurrentJob()) job->Stop();
}

void CGdJobChainRod::OnJobEnd(int reason) {
    const int32_t ended = EndJob(reason);
    if (ended == 0) return;
    if (ended == CGdJob::JOB_GOTO) {
        DeletePathFollower();
        // The target may have died on the way: a corpse still lets the chain go on, a vanished
        // figure ends it with 1.
        if (UsableTarget()) {
            NextStep();
        } else {
            LeaveCombat(1);
            Finish(1);
        }
        return;
    }
    if (ended == CGdJob::JOB_ROD) LeaveCombat(1);
    Finish(1);
}

void CGdJobChainRod::OnFigureDestroyed(CGdFigure*) {
    // With the figure its corpse is gone too, so there is nothing left to aim at and the chain
    // stops at once.
    Stop();
}

void CGdJobChainRod::OnDied(CGdFigure*, uint32_t) {
    // A death during the walk requests a stop, although a corpse would pass UsableTarget(); that
    // test matters for a figure already dead when the chain starts. A strike job in progress runs
    // to its end.
    if (CurrentJobType(*this) != CGdJob::JOB_ROD) RequestStop();
}
