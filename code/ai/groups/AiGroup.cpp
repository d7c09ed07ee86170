/*
 * Runs a clan's group of figures as an entity that ticks itself. A delayed trigger starts each
 * tick, and Trigger then either books the next one or deletes the group. Figures enter through
 * AddFigure, which also subscribes the group to them, so deaths and owner changes come back
 * through the listener slots and shrink the list. The radius and flying flags are derived from the
 * listed figures and are updated when members come or go. Several methods end in "delete this", so
 * a caller must not touch the group after them unless it knows that the group survived.
 */
#include "AiGroup.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "AiActivityFactory.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectClanMember.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "GdPlayerServices.h"
#include "GdReadReplacements.h"
#include "GdRandomGenerator.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"

namespace {
constexpr const char* kAiGroupSaveSink = "CAiGroup::Save/Entity";
constexpr const char* kAiGroupLoadSink = "CAiGroup::Load/Entity";
constexpr const char* kAiGroupListenerSource = "CAiGroup::Constructor";

// The cast gives null both for an unknown id and for an id that belongs to another kind of entity,
// so callers need only one check. The instance test covers calls made while no id administration
// exists, which the destructor also allows for.
CGdFigure* AiGroupFigure(uint32_t id) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

// Two figures count as standing together when this yields the same pointer for both; y plays no
// part.
CPathRect* AiGroupRectOf(const CGdFigure& figure) {
    const CMatVector3& at = figure.GetWorldPosition();
    return IGdPathManager::Get().GetPathRect(at.x, at.z);
}

// Group Types 1 (pool) and 3 (construction) keep their activity and outlive it.
bool IsAiGroupLockedType(int32_t groupType) {
    return groupType == CAiGroup::TYPE_POOL || groupType == CAiGroup::TYPE_CONSTRUCTION;
}
}  // namespace

// The first tick is booked here, so figures should be added before it comes: a group that is
// neither the pool nor persistent and is still empty at that tick deletes itself.
CAiGroup::CAiGroup(std::unique_ptr<CAiActivity> activity, const CGdEntityRef& clan, int32_t groupType,
                   uint32_t sizeGroup)
    : CGdEntity(CATEGORY_AI_GROUP, 0), m_Activity(std::move(activity)), m_Clan(clan), m_SizeGroup(sizeGroup) {
    TakeGroupType(groupType);
    if (m_Activity) m_Activity->SetGroupData(&m_BiggestRadiusType);
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kTickSteps, kTriggerKey);
}

// Reads the fields in exactly the order in which Save writes them; a change to one side needs the
// same change to the other and a new version number.
CAiGroup::CAiGroup(uint32_t subCategory, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(CATEGORY_AI_GROUP, subCategory, in, mode, links) {
    // Groups live only at run time; neither record below carries a length to pass it over.
    if (mode != 2) throw std::runtime_error("CAiGroup::CAiGroup: mapfile: a map holds no groups!\n");
    uint8_t version = 0;
    in >> version;
    if (version != kVersion && version != kOldVersion) {
        throw std::runtime_error("CAiGroup::CAiGroup: savegame: wrong version! (Version: " +
                                 std::to_string(unsigned(version)) + ")\n");
    }
    m_Clan.Load(in);
    uint32_t activityType = 0;
    in >> m_SizeGroup >> activityType;
    // The factory gets a pointer to this copy and can change it. A difference afterwards means
    // that the record held another type than the one announced, and the replacement is reported
    // instead of failing the load.
    int32_t typeRead = int32_t(activityType);
    m_Activity = CAiActivityFactory::Instance().Create(int32_t(activityType), in, &typeRead);
    if (m_Activity && typeRead != int32_t(activityType)) {
        CGdReadReplacements replaced;
        replaced.Note("Type: " + std::to_string(typeRead) + ", now " + std::to_string(activityType));
        replaced.Report(".\\AiGroup.cpp", __LINE__, "CAiGroup::CAiGroup", "impossible activity type",
                        "ID: " + std::to_string(GetID()));
    }
    uint32_t count = 0;
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in >> id;
        m_Figures.push_back(id);
    }
    in >> m_GroupType >> m_Persistent >> m_LockChange >> m_BiggestRadiusType;
    // Version 1 records end before the flying flag, so it is worked out from the figures just
    // read.
    if (version == kVersion) {
        in >> m_HasOnlyFlying;
    } else {
        m_HasOnlyFlying = OnlyFlyersRemain() ? 1 : 0;
    }
    // The activity gets the address of the radius field, not its value, and later changes of the
    // radius do not repeat the call. Every place that installs an activity therefore has to make
    // it.
    if (m_Activity) m_Activity->SetGroupData(&m_BiggestRadiusType);
    if (links) {
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), kAiGroupLoadSink);
        links->LoadSourceInfo(&m_GroupListeners, kAiGroupListenerSource);
    }
}

// Listeners are told first, while the figures and the activity are still in place for them to
// read.
CAiGroup::~CAiGroup() {
    m_GroupListeners.Notify([this](CAiGroupListener& listener) { listener.OnGroupRemoved(this); });
    // The list is emptied before any figure is released, because clearing a figure's group id can
    // call back into the clan's factory. Whoever looks at this group during such a callback finds
    // it without members.
    const std::vector<uint32_t> figures = m_Figures;
    m_Figures.clear();
    for (uint32_t id : figures) {
        CGdFigure* figure = AiGroupFigure(id);
        if (!figure) continue;
        figure->RemoveListener(static_cast<CGdFigureListener*>(this));
        IdleFigure(id);
        if (m_GroupType != TYPE_POOL) MarkMember(*figure, 0, 0);
    }
    // The blackboard is reached through the clan entity, so this lookup is left out once the
    // administration is tearing its entities down.
    if (CGdIdAdministration::HasInstance() &&
        CGdIdAdministration::GetInstance().GetState() != CGdIdAdministration::STATE_TEARDOWN)
        ForgetInBlackboard();
    m_Activity.reset();
    m_GroupListeners = CGdListenerList<CAiGroupListener>();
}

// The returned pointer is only good until the group deletes itself, which a tick or a lost figure
// can cause. Keep GetRef() for longer use, as the group factory does with its pool.
CAiGroup* AiCreateGroup(std::unique_ptr<CAiActivity> activity, const CGdEntityRef& clan, int32_t groupType,
                        uint32_t sizeGroup) {
    auto* group = new CAiGroup(std::move(activity), clan, groupType, sizeGroup);
    CGdIdAdministration::GetInstance().AddEntity(group);
    return group;
}

// Overwrites both flags on each change of type: type 3 sets them to 1, type 2 sets them to 0.
// Values given earlier through SetPersistent or SetLockChange are lost.
void CAiGroup::TakeGroupType(int32_t groupType) {
    m_GroupType = groupType;
    m_Persistent = IsAiGroupLockedType(groupType) ? 1 : 0;
    m_LockChange = m_Persistent;
}

CAiClan* CAiGroup::GetClan() const {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CAiClan*>(CGdIdAdministration::GetInstance().GetEntityByRef(m_Clan));
}

// Runs when the group dies and when its activity changes, so that no resource building still
// counts the group among those assigned to it.
void CAiGroup::ForgetInBlackboard() const {
    const CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return;
    for (auto& [building, record] : board->ResourceBuildings)
        record.Groups.erase(std::remove(record.Groups.begin(), record.Groups.end(), GetID()), record.Groups.end());
}

void CAiGroup::Reschedule() {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kTickSteps, kTriggerKey);
}

// A group id of 0 means "in no group", which the clan's factory answers by taking the figure into
// the pool. Figures without the aspect are passed over.
void CAiGroup::MarkMember(CGdFigure& figure, uint32_t groupId, uint8_t activity) const {
    auto* member = static_cast<CGdAspectClanMember*>(figure.GetAspect(CGdAspect::TYPE_CLAN_MEMBER));
    if (!member) return;
    member->SetGroupID(groupId);
    member->SetActivity(activity);
}

void CAiGroup::IdleFigure(uint32_t figureId) const {
    IGdJobs::Get().DoCmdIdle(m_Clan.ID, figureId);
}

// --- members ---

bool CAiGroup::HasFigure(uint32_t figureId) const {
    return std::find(m_Figures.begin(), m_Figures.end(), figureId) != m_Figures.end();
}

// Flyers are tested before the path rectangles and skip those checks. A ground figure must stand
// in the base's rectangle when the clan has one, even if the group is still empty.
bool CAiGroup::Accepts(uint32_t figureId) const {
    const CGdFigure* figure = AiGroupFigure(figureId);
    if (!figure || !figure->IsAlive() || HasFigure(figureId)) return false;
    if (CAiActivity::IsFlying(*figure) || m_GroupType == TYPE_POOL) return true;
    CPathRect* rect = AiGroupRectOf(*figure);
    if (const CAiClan* clan = GetClan()) {
        const CPathRect* base = clan->HasBase();
        if (base && rect != base) return false;
    }
    // An empty or purely flying group has no ground position to match, so the base check above was
    // the only limit.
    if (m_Figures.empty() || m_HasOnlyFlying != 0) return true;
    const CGdFigure* first = AiGroupFigure(m_Figures.front());
    const CPathRect* firstRect = first ? AiGroupRectOf(*first) : nullptr;
    const CPathRect* common = GetCommonPathRect();
    // Either rectangle may be null and then sets no limit. With members in A and B the common one
    // is null, and a newcomer is measured against the first figure alone: if that one stands in A,
    // a figure in B is refused.
    return !((firstRect && firstRect != rect) || (common && common != rect));
}

bool CAiGroup::AddFigure(uint32_t figureId) {
    if (!Accepts(figureId)) return false;
    CGdFigure* figure = AiGroupFigure(figureId);
    // A flyer sets the flag only as the first member; joining later, it leaves the flag as it is.
    // One ground figure clears it.
    if (CAiActivity::IsFlying(*figure)) {
        if (m_Figures.empty()) m_HasOnlyFlying = 1;
    } else {
        m_HasOnlyFlying = 0;
    }
    m_BiggestRadiusType = std::max(m_BiggestRadiusType, figure->GetRadiusType());
    m_Figures.push_back(figureId);
    figure->AddListener(static_cast<CGdFigureListener*>(this), "CAiGroup::AddFigure");
    // Comes after the figure is listed. The id set here is the group's own, so the factory's
    // listener, which acts on id 0 only, leaves the figure alone.
    MarkMember(*figure, GetID(), uint8_t(GetActivityType()));
    return true;
}

// Leaving the pool does not clear the figure's group id, since that would send it straight back.
// The group that takes it next overwrites the id.
void CAiGroup::RemoveFigure(uint32_t figureId) {
    if (!HasFigure(figureId)) return;
    m_Figures.erase(std::find(m_Figures.begin(), m_Figures.end(), figureId));
    if (CGdFigure* figure = AiGroupFigure(figureId)) {
        figure->RemoveListener(static_cast<CGdFigureListener*>(this));
        IdleFigure(figureId);
        // Clearing the group id sends the figure back to its factory's pool.
        if (m_GroupType != TYPE_POOL) MarkMember(*figure, 0, 0);
    }
    // The flags need no update when the group is deleted; a persistent group stays and gets them
    // recomputed for an empty list, radius 1 and not flying.
    if (m_Figures.empty() && m_Persistent == 0) {
        delete this;
        return;
    }
    RecomputeFlags();
}

// Unlike RemoveFigure, this neither idles the figure nor clears its group id, and it never deletes
// the group. It also copes with a figure that is no longer listed.
void CAiGroup::DropFigure(CGdFigure* figure) {
    const auto it = std::find(m_Figures.begin(), m_Figures.end(), figure->GetID());
    if (it != m_Figures.end()) m_Figures.erase(it);
    figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    RecomputeFlags();
}

// Ids that no longer resolve and dead figures do not count as ground figures, so they cannot turn
// the result to false.
bool CAiGroup::OnlyFlyersRemain() const {
    if (m_Figures.empty()) return false;
    for (uint32_t id : m_Figures) {
        const CGdFigure* figure = AiGroupFigure(id);
        if (figure && figure->IsAlive() && !CAiActivity::IsFlying(*figure)) return false;
    }
    return true;
}

void CAiGroup::RecomputeFlags() {
    // The rules of AddFigure (radius types from 1 up) and of the old record (flying).
    uint8_t biggest = 1;
    for (uint32_t id : m_Figures) {
        if (const CGdFigure* figure = AiGroupFigure(id)) biggest = std::max(biggest, figure->GetRadiusType());
    }
    m_BiggestRadiusType = biggest;
    m_HasOnlyFlying = OnlyFlyersRemain() ? 1 : 0;
}

uint32_t CAiGroup::GetRandomFigure() const {
    if (m_Figures.empty()) return 0;
    // The limit is the last index: 5 figures give 4. The cap keeps the narrowing cast from
    // wrapping, as 65537 figures would otherwise give 65536, which becomes 0 in 16 bits.
    const uint16_t limit = uint16_t(std::min<size_t>(m_Figures.size() - 1, 0xFFFE));
    return m_Figures[CGdRandomGenerator::GetInstance().GetRandom().Next(limit)];
}

// Dead figures, flyers and figures on no rectangle are skipped. Members in A, A and nowhere give
// A; members in A and B give null.
CPathRect* CAiGroup::GetCommonPathRect() const {
    if (m_HasOnlyFlying != 0 || m_Figures.empty()) return nullptr;
    CPathRect* common = nullptr;
    for (uint32_t id : m_Figures) {
        const CGdFigure* figure = AiGroupFigure(id);
        if (!figure || !figure->IsAlive() || CAiActivity::IsFlying(*figure)) continue;
        CPathRect* rect = AiGroupRectOf(*figure);
        if (!rect) continue;
        if (common && rect != common) return nullptr;
        common = rect;
    }
    return common;
}

int32_t CAiGroup::SetActivity(std::unique_ptr<CAiActivity> activity, int32_t groupType) {
    if (m_LockChange != 0) return 0;
    const int32_t oldType = GetActivityType();
    const int32_t oldKey = m_Activity ? m_Activity->GetKey() : 0;
    const int32_t newType = activity ? activity->GetType() : 0;
    const int32_t newKey = activity ? activity->GetKey() : 0;
    // Sent before the swap, so GetActivity() still returns the old activity during the call while
    // the new one is known only by type and key.
    m_GroupListeners.Notify([&](CAiGroupListener& listener) {
        listener.OnGroupActivityChanged(this, oldType, oldKey, newType, newKey);
    });
    m_Activity = std::move(activity);
    TakeGroupType(groupType);
    ForgetInBlackboard();
    // The figures stay in the group and keep their group id; only the activity noted in their
    // aspect has to follow.
    for (uint32_t id : m_Figures) {
        CGdFigure* figure = AiGroupFigure(id);
        auto* member = figure ? static_cast<CGdAspectClanMember*>(figure->GetAspect(CGdAspect::TYPE_CLAN_MEMBER))
                              : nullptr;
        if (member) member->SetActivity(uint8_t(newType));
    }
    if (m_Activity) m_Activity->SetGroupData(&m_BiggestRadiusType);
    return 1;
}

// Goes by the persistent flag, not by Lock Change, although SetActivity is governed by the latter.
bool CAiGroup::DeleteUnlessLocked() {
    if (m_Persistent != 0) return false;
    delete this;
    return true;
}

void CAiGroup::AddListener(CAiGroupListener* listener, const char* label) {
    CGdEntity::AddListener(listener, label);
    m_GroupListeners.Add(listener, label);
}

// Both entries have to go, or one list would keep a pointer to a listener that may no longer
// exist.
void CAiGroup::RemoveListener(CAiGroupListener* listener) {
    CGdEntity::RemoveListener(listener);
    m_GroupListeners.Remove(listener);
}

// --- the tick ---

int CAiGroup::Trigger(uint32_t key) {
    // A tick is booked once and does not repeat by itself, so each path below for this key must
    // either reschedule or delete the group.
    if (key != kTriggerKey) return 1;
    // While the AI is switched off the group only keeps its tick alive: it neither trims its
    // figures nor steps its activity, nor does it dissolve.
    if (CAiDataStore::Instance().ActiveFlag() == 0) {
        Reschedule();
        return 1;
    }
    if (m_GroupType != TYPE_POOL && m_Persistent == 0 &&
        (m_Figures.empty() || GetActivityType() == CAiActivity::KIND_NONE || !m_Activity)) {
        delete this;
        return 1;
    }
    // The figures that joined last go first. Size Group is at least 1 here, so the group never empties.
    while (m_SizeGroup != 0 && m_Figures.size() > m_SizeGroup) RemoveFigure(m_Figures.back());
    // The pool ends its tick here; its activity is never stepped.
    if (m_GroupType == TYPE_POOL) {
        Reschedule();
        return 1;
    }
    CPathRect* area = GetCommonPathRect();
    // Done is also the result when no step is possible, that is, without an activity or when a
    // group with ground figures has no common rectangle. Such a group takes the same way out as
    // one that has finished.
    int32_t result = CAiActivity::RESULT_DONE;
    if (m_Activity && (area || m_HasOnlyFlying != 0)) result = m_Activity->Step(area, GetRef());
    if (result == CAiActivity::RESULT_DONE) {
        // A finished resource building turns its builders into gatherers of that building's
        // resource. If no resource kind or no gathering activity is found, the group dissolves
        // like any other.
        if (GetActivityType() == CAiActivity::KIND_CONSTRUCT_BUILDING_RESOURCE) {
            const CAiClan* clan = GetClan();
            const uint32_t kind = clan ? IGdAiRules::Get().AiResourceKindOfBuilding(
                                             uint16_t(m_Activity->GetKey()), clan->GetFraction())
                                       : 0;
            std::unique_ptr<CAiActivity> gather =
                kind != 0 ? CAiActivityFactory::Instance().CreateGather(m_Clan, int32_t(kind)) : nullptr;
            if (gather) {
                // Construction groups are locked, and SetActivity would return 0 and drop the new
                // activity. The gathering type then leaves the group unlocked and not persistent.
                m_LockChange = 0;
                SetActivity(std::move(gather), TYPE_GATHERING);
                Reschedule();
                return 1;
            }
        }
        delete this;
        return 1;
    }
    if (result == CAiActivity::RESULT_FAILED) {
        delete this;
        return 1;
    }
    // Results other than done and failed mean that the activity goes on at the next tick.
    Reschedule();
    return 1;
}

// --- figure listener slots ---

void CAiGroup::OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) {
    // Only a figure that leaves this clan matters here; other changes of owner are ignored.
    if (previousOwner != m_Clan.ID || figure->GetOwnerID() == m_Clan.ID) return;
    IdleFigure(figure->GetID());
    // This slot never deletes the group, so looking up the clan afterwards still works on a live
    // object. A group emptied this way goes at its next tick unless it is persistent.
    OnFigureDestroyed(figure);
    if (CAiClan* clan = GetClan()) clan->ReleaseFigure(*figure, previousOwner);
}

void CAiGroup::OnFigureDestroyed(CGdFigure* figure) {
    DropFigure(figure);
}

void CAiGroup::OnDied(CGdFigure* figure, uint32_t /*value*/) {
    DropFigure(figure);
    // Has to be the last statement, since the group may be gone after it.
    if (m_Figures.empty() && m_Persistent == 0) delete this;
}

// --- records ---

void CAiGroup::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntity::Save(out, mode, links);
    if (mode != 2) return;
    out << kVersion;
    m_Clan.Save(out);
    // Type 0 is written when there is no activity, and no activity data follows it.
    out << m_SizeGroup << uint32_t(GetActivityType());
    if (m_Activity) m_Activity->Save(out);
    out << uint32_t(m_Figures.size());
    for (uint32_t id : m_Figures) out << id;
    out << m_GroupType << m_Persistent << m_LockChange << m_BiggestRadiusType << m_HasOnlyFlying;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), kAiGroupSaveSink);
        m_GroupListeners.SaveLinks(*links, kAiGroupListenerSource);
    }
}

// The order of the figures counts, so two groups with the same members in a different order
// differ. The clan reference and the persistent flag are not included.
void CAiGroup::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_GroupType << uint32_t(m_Figures.size());
    for (uint32_t id : m_Figures) checksum << id;
    checksum << m_LockChange << m_BiggestRadiusType << m_SizeGroup << m_HasOnlyFlying << uint32_t(GetActivityType());
    if (m_Activity) m_Activity->Crc(checksum);
}

void CAiGroup::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiGroup #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdEntity::DebugDump(out);
    out << "# CAiGroup #\n";
    out << "Group Type: " << int(m_GroupType) << "\n";
    out << "Figures size: " << unsigned(m_Figures.size()) << "\n";
    for (uint32_t id : m_Figures) out << "\t Figures: " << unsigned(id) << "\n";
    out << "Lock Change: " << int(m_LockChange) << "\n";
    out << "Biggest Radius Type: " << unsigned(m_BiggestRadiusType) << "\n";
    out << "Size Group: " << unsigned(m_SizeGroup) << "\n";
    out << "Has only flying: " << int(m_HasOnlyFlying) << "\n";
    out << "Activity Type: " << int(GetActivityType()) << "\n";
    if (m_Activity) m_Activity->DebugDump(out);
    out << "# \\CAiGroup #\n";
}

CGdTarget& CAiGroup::FillTarget(CGdTarget& target) const {
    // Resetting first clears whatever the caller's target held before, so that only the reference
    // to this group remains.
    target = CGdTarget();
    target.Ref = GetRef();
    return target;
}
