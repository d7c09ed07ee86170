/*
 * Sends a figure to a target entity and lets it do something there: loot, switch a lever, report a
 * portal or merchant, or talk. In the shared walk-to pattern, Start and Resume call Approach,
 * which makes a path follower and a CGdJobGoto; OnJobEnd then calls the derived Act, or Act runs
 * at once if no walk is needed. The target is kept as an id and looked up anew at each use, since
 * it may vanish on the way. While walking, the chain listens to the target so that its end stops
 * the walk. The talk chain follows the same idea on its own, with a talk job after the walk.
 */
#include "GdJobsInteraction.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "GdAspectDialog.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdEntityIterator.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdGroupRequestChecks.h"
#include "GdIdAdministration.h"
#include "GdJobVisuals.h"
#include "GdJobManager.h"
#include "GdJobsBasic.h"
#include "GdJobsGoto.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdObject.h"
#include "GdPathFollowerBase.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"

namespace {
// These are (min, max) distances to the target: the walk-to chains use the first pair, the talk
// chain the other two.
constexpr float kWalkToRange[2] = {1.0f, 5.0f};
constexpr float kTalkRange[2] = {2.0f, 4.0f};
constexpr float kDistantTalkRange[2] = {12.0f, 13.0f};

// Null once the id administration is gone (chains may outlive it while a world is torn down).
CGdFigure* AsInteractionFigure(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(entity)
                                                                          : nullptr;
}

// Takes null, as AsInteractionFigure does, so the result of a lookup can be passed in unchecked.
CGdObject* AsObject(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_OBJECT ? dynamic_cast<CGdObject*>(entity)
                                                                          : nullptr;
}

// The dialog and loot events go to the user interface of a human player only.
CGdPlayer* AsHuman(CGdPlayerBase* player) {
    return player && player->GetCategory() == CGdEntity::CATEGORY_PLAYER ? dynamic_cast<CGdPlayer*>(player)
                                                                          : nullptr;
}

// A missing entity, a missing aspect and an aspect of another class all come out as null, so
// callers need just one test.
template <typename T>
T* InteractionJobAspectOf(CGdEntity* entity, int32_t type) {
    return entity ? dynamic_cast<T*>(entity->GetAspect(type)) : nullptr;
}

// Without a tag aspect, or without an entity, the result is an empty string.
std::string NPCTagOf(CGdEntity* entity) {
    const auto* tag = InteractionJobAspectOf<CGdAspectNPCTag>(entity, CGdAspect::TYPE_NPC_TAG);
    return tag ? tag->GetNPCTag() : std::string();
}

CGdTarget TargetRecord(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}

void NotifyLootClosed(CGdPlayerBase& player, uint32_t target) {
    if (CGdPlayer* human = AsHuman(&player)) {
        human->GetPlayerListeners().Notify([&](CGdPlayerListener& l) { l.OnLootClosed(human, target); });
    }
}

// Removes whichever of the chain's listeners the entity holds.
void RemoveListeners(CGdEntity* entity, CGdFigureListener* figureListener, CGdObjectListener* objectListener) {
    // The listener is looked for first because this runs both when a walk ends and in the
    // destructors, and the chain may never have been added or may already be removed.
    if (CGdFigure* figure = AsInteractionFigure(entity)) {
        if (figure->HasListener(figureListener)) figure->RemoveListener(figureListener);
    } else if (CGdObject* object = AsObject(entity)) {
        if (object->GetObjectListeners().Has(objectListener)) object->RemoveListener(objectListener);
    }
}

// Must be asked before DeleteCurrentJob, since the type is read from the job itself.
int32_t EndedJobType(const CGdJobChain& chain) {
    return chain.GetCurrentJob() ? chain.GetCurrentJob()->GetType() : 1;
}

uint32_t ReadU32(CBaseStreamInput& in) {
    uint32_t value = 0;
    in >> value;
    return value;
}
}  // namespace

// --- the walk-to pattern ---

CGdJobChainWalkToTarget::CGdJobChainWalkToTarget(uint32_t type, const char* className, CGdFigure& owner,
                                                 uint32_t target)
    : CGdJobChain(type, owner), m_ClassName(className), m_Target(target) {}

// Reads only the shared part, version and target. A derived constructor reads its own fields next
// and then calls LinkListeners itself: that method asks virtual functions, which would not yet
// reach the derived class from here.
CGdJobChainWalkToTarget::CGdJobChainWalkToTarget(uint32_t type, const char* className, CGdFigure& owner,
                                                 CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links)
    : CGdJobChain(type, owner, in, fileKind, links), m_ClassName(className) {
    if (fileKind != 2) return;
    ReadVersion(in);
    m_Target = ReadU32(in);
}

// The target may outlive the chain and would otherwise keep pointers to a destroyed listener.
CGdJobChainWalkToTarget::~CGdJobChainWalkToTarget() {
    RemoveListeners(GdFindEntity(m_Target), this, this);
}

void CGdJobChainWalkToTarget::ReadVersion(CBaseStreamInput& in) const {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        // The class name appears twice to form the constructor's name, as in
        // "CGdJobChainLoot::CGdJobChainLoot: savefile: wrong version!".
        throw std::runtime_error(std::string(m_ClassName) + "::" + m_ClassName + ": savefile: wrong version!");
    }
}

// Goes through the figure link first and the object link second, in the order in which Save hands
// them over, and asks the same two questions to decide which exist.
void CGdJobChainWalkToTarget::LinkListeners(CGdListenerLoadSaveLoad* links) {
    if (!links) return;
    const std::string name(m_ClassName);
    if (ListensToFigures()) {
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), (name + "::Load/" + FigureLinkLabel()).c_str());
    }
    if (ListensToObjects()) links->LoadSinkInfo(static_cast<CGdObjectListener*>(this), (name + "::Load/Object").c_str());
}

void CGdJobChainWalkToTarget::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    // The loading side depends on this order: version and target for the base constructor, then
    // the fields of the derived class.
    out << kVersion << m_Target;
    SaveFields(out);
    // A record without a links object is complete at this point; only the listener connections are
    // left out.
    if (!links) return;
    const std::string name(m_ClassName);
    if (ListensToFigures()) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), (name + "::Save/" + FigureLinkLabel()).c_str());
    }
    if (ListensToObjects()) {
        links->SaveSinkInfo(static_cast<const CGdObjectListener*>(this), (name + "::Save/Object").c_str());
    }
}

void CGdJobChainWalkToTarget::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_Target;
    // Derived classes add their fields through this hook, so the target always comes before them.
    CrcFields(checksum);
}

void CGdJobChainWalkToTarget::DebugDump(CBaseStreamTextOutput& out) const {
    // The checksum is taken through the virtual CrcFields too, so the dumped value covers the
    // derived fields as well.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# " << m_ClassName << " #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    out << "Target: " << m_Target << "\n";
    DumpFields(out);
    out << "# \\" << m_ClassName << " #\n";
}

// The default choice between air and ground; both kinds work with a range, which suits the pair
// that Approach passes.
uint8_t CGdJobChainWalkToTarget::FlyingOrWalkingKind() const {
    return (GetOwner().GetFigureFlags() & CGdPathFollowerBase::FIGURE_FLYING) != 0
               ? CGdPathFollowerBase::FLYTO_RANGE_OTHER
               : CGdPathFollowerBase::GOTO_RANGE_OTHER;
}

void CGdJobChainWalkToTarget::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    Approach();
}

// Starts the approach from scratch, because the target may have moved or gone during the
// interruption.
void CGdJobChainWalkToTarget::Resume() {
    CGdJobChain::Resume();
    Approach();
}

void CGdJobChainWalkToTarget::Interrupt() {
    CGdJobChain::Interrupt();
    Stop();
}

void CGdJobChainWalkToTarget::Approach() {
    CGdEntity* target = GdFindEntity(m_Target);
    // A target that is already gone ends the chain with 3, before any follower, listener or job
    // exists.
    if (!target) {
        Finish(3);
        return;
    }
    // No follower means that no walk is needed: the action takes place at once and the chain
    // finishes without ever having a job.
    if (!CreatePathFollower(TargetRecord(*target), kWalkToRange, FollowerKind())) {
        Act();
        Finish(1);
        return;
    }
    ListenToTarget();
    // Run mode 1 and walk mode 2: the goto job keeps the owner's combat off for the whole walk and
    // switches it on when it is destroyed.
    SetCurrentJob(std::make_unique<CGdJobGoto>(*this, 1, 2));
}

// An entity is either a figure or an object by its category, so at most one listener is added. A
// target of another category is walked to without being watched.
void CGdJobChainWalkToTarget::ListenToTarget() {
    CGdEntity* target = GdFindEntity(m_Target);
    const std::string description = std::string(m_ClassName) + "::Start";
    if (CGdFigure* figure = AsInteractionFigure(target)) {
        if (ListensToFigures()) figure->AddListener(static_cast<CGdFigureListener*>(this), description.c_str());
    } else if (CGdObject* object = AsObject(target)) {
        if (ListensToObjects()) object->AddListener(static_cast<CGdObjectListener*>(this), description.c_str());
    }
}

void CGdJobChainWalkToTarget::StopListening() {
    RemoveListeners(GdFindEntity(m_Target), this, this);
}

void CGdJobChainWalkToTarget::OnJobEnd(int reason) {
    const int32_t ended = EndedJobType(*this);
    DeleteCurrentJob();
    // Only an uncancelled walk with result 1 leads to Act. A result of 3, no way for now, isn't
    // tried again as the goto chain does; it ends this chain with 2.
    if (GetCancelJobChain() == 0 && reason == 1) {
        if (ended == CGdJob::JOB_GOTO) {
            // Listener and follower go before Act, so whatever the action does to the target no
            // longer comes back to this chain as an event.
            StopListening();
            DeletePathFollower();
            Act();
        }
        Finish(1);
        return;
    }
    if (ended == CGdJob::JOB_GOTO) {
        StopListening();
        DeletePathFollower();
    }
    // Gives the derived class its chance to clean up while the chain is still unfinished.
    OnAbnormalEnd();
    Finish(2);
}

// --- loot ---

CGdJobChainLoot::CGdJobChainLoot(CGdFigure& owner, uint32_t target)
    : CGdJobChainWalkToTarget(CHAIN_LOOT, "CGdJobChainLoot", owner, target) {}

CGdJobChainLoot::CGdJobChainLoot(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                 CGdListenerLoadSaveLoad* links)
    : CGdJobChainWalkToTarget(CHAIN_LOOT, "CGdJobChainLoot", owner, in, fileKind, links) {
    if (fileKind != 2) return;
    // Comes straight after the target in the record, where SaveFields puts it, and before the
    // listener links.
    m_SigtnalEvent = ReadU32(in);
    LinkListeners(links);
}

void CGdJobChainLoot::SaveFields(CBaseStreamOutput& out) const {
    out << m_SigtnalEvent;
}

void CGdJobChainLoot::CrcFields(CBaseStreamOutput& checksum) const {
    checksum << m_SigtnalEvent;
}

void CGdJobChainLoot::DumpFields(CBaseStreamTextOutput& out) const {
    out << "SigtnalEvent: " << m_SigtnalEvent << "\n";
}

// Ends the walk when its goal disappears; the destroyed figure itself isn't needed for that.
void CGdJobChainLoot::OnFigureDestroyed(CGdFigure*) {
    Stop();
}

void CGdJobChainLoot::OnObjectDestroyed(CGdObject*) {
    Stop();
}

// Opens the loot for the player only if the request still holds on arrival, the player has no
// other loot open, and nobody else is looting the target. Failing any of these leaves player and
// target as they were.
void CGdJobChainLoot::Loot() {
    CGdFigure& looter = GetOwner();
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(looter.GetOwnerID());
    // Without a player the request is still checked, with player id 0, so that a refusal gets
    // logged.
    const uint32_t playerId = player ? player->GetID() : 0;
    if (CheckCmdGroupLootRequest(playerId, {looter.GetID()}, m_Target) != GROUP_REQUEST_ACT_NOW) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_INFO, "GD",
            "[%i] CGdJobChainLoot::Loot: CheckCmdGroupLootRequest() failed! (Looter: %u / LootTarget: %u)",
            int(CGdTriggerManager::GetInstance().GetStep()), looter.GetID(), m_Target);
        return;
    }
    if (!player || player->GetCurrentLootTarget() != 0) return;
    auto* loot = InteractionJobAspectOf<CGdAspectLoot>(GdFindEntity(m_Target), CGdAspect::TYPE_LOOT);
    if (!loot || loot->GetCurrentLooter() != 0 || m_SigtnalEvent == 0) return;
    // The looter is stored as the owning player's id, not the figure's. It forms a pair with the
    // player's loot target below: ReleaseLoot finds the open loot through the one and clears both.
    loot->SetCurrentLooter(looter.GetOwnerID());
    player->SetCurrentLootTarget(m_Target);
    if (CGdPlayer* human = AsHuman(player)) {
        const uint32_t target = m_Target;
        human->GetPlayerListeners().Notify([&](CGdPlayerListener& l) { l.OnLootOpened(human, target); });
    }
    // The player's other looters of this target keep quiet from now on.
    CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        // The figure that opened the loot must keep its own signal, and figures of other players
        // are none of this player's business.
        if (entity == &looter || entity->GetOwnerID() != looter.GetOwnerID()) continue;
        auto* chain = dynamic_cast<CGdJobChainLoot*>(static_cast<CGdFigure*>(entity)->GetJobManager().GetCurrentJobChain());
        // Example: three figures of one player are sent to the same target. The first to arrive
        // opens the loot, and the two still walking there are silenced; one walking to a different
        // target isn't touched.
        if (chain && chain->GetType() == CHAIN_LOOT && chain->GetTarget() == m_Target) chain->StopSignalEvent();
    }
}

// Closes what Loot opened. The test for target 0 matters because 0 also means that the player has
// no loot open, so the comparison alone would match.
void CGdJobChainLoot::ReleaseLoot() {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(GetOwner().GetOwnerID());
    // Only the loot of this target is closed: another open loot keeps its looter and window.
    if (!player || player->GetCurrentLootTarget() != m_Target || m_Target == 0 || m_SigtnalEvent == 0) return;
    // The target may have vanished meanwhile; the player's side is then still reset and the
    // closing still reported.
    if (auto* loot = InteractionJobAspectOf<CGdAspectLoot>(GdFindEntity(m_Target), CGdAspect::TYPE_LOOT)) {
        if (loot->GetCurrentLooter() != 0) loot->SetCurrentLooter(0);
    }
    // Reset before the event, so a listener that asks the player finds no loot open any more.
    player->SetCurrentLootTarget(0);
    NotifyLootClosed(*player, m_Target);
}

// --- lever ---

CGdJobChainSwitchLever::CGdJobChainSwitchLever(CGdFigure& owner, uint32_t target)
    : CGdJobChainWalkToTarget(CHAIN_SWITCH_LEVER, "CGdJobChainSwitchLever", owner, target) {}

CGdJobChainSwitchLever::CGdJobChainSwitchLever(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                               CGdListenerLoadSaveLoad* links)
    : CGdJobChainWalkToTarget(CHAIN_SWITCH_LEVER, "CGdJobChainSwitchLever", owner, in, fileKind, links) {
    // There are no fields of its own to read, but the links must still be made here, where the
    // virtual functions already answer for this class.
    if (fileKind == 2) LinkListeners(links);
}

void CGdJobChainSwitchLever::OnObjectDestroyed(CGdObject*) {
    Stop();
}

// The request is checked again on arrival, since things may have changed during the walk. A
// refusal leaves the lever alone, yet the chain still finishes with 1, because the caller does not
// learn of it.
void CGdJobChainSwitchLever::Act() {
    CGdFigure& figure = GetOwner();
    if (CheckCmdGroupSwitchLeverRequest(figure.GetOwnerID(), {figure.GetID()}, m_Target) != GROUP_REQUEST_ACT_NOW) {
        return;
    }
    if (auto* lever = InteractionJobAspectOf<CGdAspectLever>(GdFindEntity(m_Target), CGdAspect::TYPE_LEVER))
        lever->ToggleSwitchState();
}

// --- portal ---

CGdJobChainWalkToPortal::CGdJobChainWalkToPortal(CGdFigure& owner, uint32_t target)
    : CGdJobChainWalkToTarget(CHAIN_WALK_TO_PORTAL, "CGdJobChainWalkToPortal", owner, target) {}

CGdJobChainWalkToPortal::CGdJobChainWalkToPortal(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                                 CGdListenerLoadSaveLoad* links)
    : CGdJobChainWalkToTarget(CHAIN_WALK_TO_PORTAL, "CGdJobChainWalkToPortal", owner, in, fileKind, links) {
    if (fileKind == 2) LinkListeners(links);
}

// Always the ground kind, even for a flying figure, unlike FlyingOrWalkingKind.
uint8_t CGdJobChainWalkToPortal::FollowerKind() const {
    return CGdPathFollowerBase::GOTO_RANGE_OTHER;
}

void CGdJobChainWalkToPortal::OnObjectDestroyed(CGdObject*) {
    Stop();
}

// Nothing happens to the portal here: arrival is only reported, and to the listeners of any kind
// of player, not just a human one. portal is null if the entity has gone by now.
void CGdJobChainWalkToPortal::Act() {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(GetOwner().GetOwnerID());
    CGdEntity* portal = GdFindEntity(m_Target);
    if (player) player->GetPlayerBaseListeners().Notify([&](CGdPlayerBaseListener& l) { l.OnPortalReached(player, portal); });
}

// --- merchant ---

CGdJobChainWalkToMerchant::CGdJobChainWalkToMerchant(CGdFigure& owner, uint32_t target)
    : CGdJobChainWalkToTarget(CHAIN_WALK_TO_MERCHANT, "CGdJobChainWalkToMerchant", owner, target) {}

CGdJobChainWalkToMerchant::CGdJobChainWalkToMerchant(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                                     CGdListenerLoadSaveLoad* links)
    : CGdJobChainWalkToTarget(CHAIN_WALK_TO_MERCHANT, "CGdJobChainWalkToMerchant", owner, in, fileKind, links) {
    if (fileKind == 2) LinkListeners(links);
}

// As with the portal, a flying figure also gets the ground kind.
uint8_t CGdJobChainWalkToMerchant::FollowerKind() const {
    return CGdPathFollowerBase::GOTO_RANGE_OTHER;
}

void CGdJobChainWalkToMerchant::OnFigureDestroyed(CGdFigure*) {
    Stop();
}

// Death counts like destruction: there is no point in walking on to a dead merchant.
void CGdJobChainWalkToMerchant::OnDied(CGdFigure*, uint32_t) {
    Stop();
}

// Reports the arrival only; what follows from it is up to the listeners, which must be ready for a
// null merchant.
void CGdJobChainWalkToMerchant::Act() {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(GetOwner().GetOwnerID());
    CGdEntity* merchant = GdFindEntity(m_Target);
    if (player) {
        player->GetPlayerBaseListeners().Notify(
            [&](CGdPlayerBaseListener& l) { l.OnMerchantReached(player, merchant); });
    }
}

// --- talk ---

CGdJobChainTalk::CGdJobChainTalk(CGdFigure& owner, uint32_t target, uint32_t walkToTarget, uint32_t signalEvent)
    : CGdJobChain(CHAIN_TALK, owner), m_Target(target), m_WalkToTarget(walkToTarget), m_SignalEvent(signalEvent) {}

CGdJobChainTalk::CGdJobChainTalk(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                 CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_TALK, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    // The version is checked before anything else of this record is read, so a foreign layout
    // never fills the fields.
    if (version != kVersion) throw std::runtime_error("CGdJobChainTalk::CGdJobChainTalk: savefile: wrong version!");
    in >> m_Target >> m_WalkToTarget >> m_SignalEvent;
    // Both links are always loaded, figure first, whatever the target is, because Save always
    // writes both.
    if (links) {
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdJobChainTalk::Load/Figure");
        links->LoadSinkInfo(static_cast<CGdObjectListener*>(this), "CGdJobChainTalk::Load/Object");
    }
}

CGdJobChainTalk::~CGdJobChainTalk() {
    // Needed for a chain destroyed in mid-walk; after a finished walk the listener is already gone
    // and this does nothing.
    StopListening();
}

void CGdJobChainTalk::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainTalk #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    out << "Target: " << m_Target << "\n";
    out << "WalkToTarget: " << m_WalkToTarget << "\n";
    out << "SignalEvent: " << m_SignalEvent << "\n";
    out << "# \\CGdJobChainTalk #\n";
}

void CGdJobChainTalk::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_Target << m_WalkToTarget << m_SignalEvent;
}

// The running job decides; between jobs nothing stands against cancelling.
bool CGdJobChainTalk::IsCancelable() const {
    return GetCurrentJob() ? GetCurrentJob()->IsCancelable() : true;
}

void CGdJobChainTalk::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion << m_Target << m_WalkToTarget << m_SignalEvent;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdJobChainTalk::Save/Figure");
        links->SaveSinkInfo(static_cast<const CGdObjectListener*>(this), "CGdJobChainTalk::Save/Object");
    }
}

void CGdJobChainTalk::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    CGdEntity* target = GdFindEntity(m_Target);
    if (!target) {
        Finish(3);
        return;
    }
    // The case of the chain that SignalPartner gives to the other side: it talks from where it
    // stands.
    if (m_WalkToTarget == 0) {
        BeginTalk();
        return;
    }
    const CGdFigure* figure = AsInteractionFigure(target);
    // For this one unit a walk to a distance of 12 to 13 is tried first; if that makes no
    // follower, the usual 2 to 4 below gets its turn.
    if (figure && figure->GetUnitID() == CResUnitID(kDistantTalkUnit, 1) &&
        WalkWithin(*target, kDistantTalkRange[0], kDistantTalkRange[1])) {
        return;
    }
    if (WalkWithin(*target, kTalkRange[0], kTalkRange[1])) return;
    BeginTalk();
}

// Returns false if no follower was made; in that case no listener and no job were set either, and
// the caller can simply go on to its next choice.
bool CGdJobChainTalk::WalkWithin(CGdEntity& target, float min, float max) {
    const float range[2] = {min, max};
    if (!CreatePathFollower(TargetRecord(target), range, CGdPathFollowerBase::GOTO_RANGE_OTHER)) return false;
    if (CGdFigure* figure = AsInteractionFigure(&target)) {
        figure->AddListener(static_cast<CGdFigureListener*>(this), "CGdJobChainTalk::Start");
    } else if (CGdObject* object = AsObject(&target)) {
        object->AddListener(static_cast<CGdObjectListener*>(this), "CGdJobChainTalk::Start");
    }
    SetCurrentJob(std::make_unique<CGdJobGoto>(*this, 1, 2));
    return true;
}

// Reached from Start when no walk is needed and from OnJobEnd after a walk. The talk job is set
// before the partner is signalled, so this side is already talking when the other one gets its
// chain.
void CGdJobChainTalk::BeginTalk() {
    // This concerns the local player, whoever owns the talking figure; without a local player or
    // its RPG data it is skipped.
    if (CGdPlayerBase* local = IGdJobVisuals::Get().GetLocalPlayer()) {
        if (IGdRPGData* rpg = local->GetRPGData()) rpg->SetPartyFollow(0);
    }
    SetCurrentJob(std::make_unique<CGdJobTalk>(*this, m_Target, 1u));
    SignalDialog(true);
    if (auto* target = dynamic_cast<CGdEntityPositioned*>(GdFindEntity(m_Target))) {
        const CMatVector3& at = target->GetWorldPosition();
        // The figure turns on the ground plane, so x and z are passed on and the height is
        // dropped.
        GetOwner().LookAt(CMatVector2(at.x, at.z));
    }
    SignalPartner();
}

// Tells a human player's listeners about the dialog and keeps the target's list of partners in
// step with it. The tag of the own side comes from the player, while the partner entered in the
// dialog is the talking figure.
void CGdJobChainTalk::SignalDialog(bool started) {
    if (m_SignalEvent == 0) return;
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(GetOwner().GetOwnerID());
    if (!player) return;
    CGdEntity* target = GdFindEntity(m_Target);
    const std::string own = NPCTagOf(player);
    const std::string other = NPCTagOf(target);
    // Without a target there is neither an event nor a partner entry.
    if (!target) return;
    auto* dialog = InteractionJobAspectOf<CGdAspectDialog>(target, CGdAspect::TYPE_DIALOG);
    CGdPlayer* human = AsHuman(player);
    if (started) {
        if (human) human->GetPlayerListeners().Notify([&](CGdPlayerListener& l) { l.OnDialogStarted(human, own, other); });
        if (dialog) dialog->AddPartner(GetOwner().GetID());
    } else {
        if (human) human->GetPlayerListeners().Notify([&](CGdPlayerListener& l) { l.OnDialogStopped(human, own, other); });
        // Must use the same figure id as AddPartner above, or the entry would stay behind.
        if (dialog) dialog->RemovePartner(GetOwner().GetID());
    }
}

// Makes the target talk back. A target that isn't a figure has no jobs to give, and one already in
// a talk job is left in it.
void CGdJobChainTalk::SignalPartner() {
    if (m_SignalEvent == 0) return;
    CGdFigure* partner = AsInteractionFigure(GdFindEntity(m_Target));
    if (!partner) return;
    const CGdJobChain* running = partner->GetJobManager().GetCurrentJobChain();
    const CGdJob* job = running ? running->GetCurrentJob() : nullptr;
    if (job && job->GetType() == CGdJob::JOB_TALK) return;
    // Walk and signal are both 0. If A talks to B, B gets a chain aimed at A that starts talking
    // on the spot; its own SignalPartner returns at the first line, so the two don't go on
    // signalling each other.
    partner->GetJobManager().AddJobChain(std::make_unique<CGdJobChainTalk>(*partner, GetOwner().GetID(), 0, 0), 0);
}

void CGdJobChainTalk::TargetGone() {
    SignalDialog(false);
    CGdFigure* figure = AsInteractionFigure(GdFindEntity(m_Target));
    if (!figure) return;
    CGdJobChain* running = figure->GetJobManager().GetCurrentJobChain();
    // Another activity of the target is asked to stop, but a talk chain is left to end by itself.
    if (running && running->GetType() != CHAIN_TALK) {
        if (CGdJob* job = running->GetCurrentJob()) job->RequestStop();
    }
}

void CGdJobChainTalk::StopListening() {
    RemoveListeners(GdFindEntity(m_Target), this, this);
}

void CGdJobChainTalk::Interrupt() {
    CGdJobChain::Interrupt();
    Stop();
}

void CGdJobChainTalk::OnJobEnd(int reason) {
    const int32_t ended = EndedJobType(*this);
    DeleteCurrentJob();
    const bool normal = GetCancelJobChain() == 0 && reason == 1;
    // The end of the walk. Listener and follower belong to it alone and go whether it arrived or
    // not.
    if (ended == CGdJob::JOB_GOTO) {
        StopListening();
        DeletePathFollower();
        if (normal) {
            // The walk is done, so a record saved during the talk no longer asks for one.
            m_WalkToTarget = 0;
            BeginTalk();
        } else {
            Finish(2);
        }
        return;
    }
    if (normal) return;
    // Only a talk that had begun is reported as stopped, before the chain finishes.
    if (ended == CGdJob::JOB_TALK) SignalDialog(false);
    Finish(2);
}

// An interrupted talk isn't taken up again: unlike the walk-to chains, this one finishes with 1 as
// soon as it would resume.
void CGdJobChainTalk::Resume() {
    CGdJobChain::Resume();
    Finish(1);
}

// TargetGone deals with the dialog and the target's own job first, then the chain itself is
// stopped.
void CGdJobChainTalk::OnDied(CGdFigure*, uint32_t) {
    TargetGone();
    Stop();
}

void CGdJobChainTalk::OnObjectDestroyed(CGdObject*) {
    TargetGone();
    Stop();
}
