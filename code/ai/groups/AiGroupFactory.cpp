/*
 * Keeps a clan's unassigned figures in a pool group and hands them out to other groups at random,
 * by fighter task or by role. AddToPool brings a figure in and subscribes to its clan-member
 * aspect; when a group later clears the figure's group id, OnClanMemberEvent returns it to the
 * pool. The pool is held as a reference and looked up on each use, so a missing pool makes the
 * calls do nothing. Transfers pass through Move, which asks the target before the figure leaves
 * the pool.
 */
#include "AiGroupFactory.h"

#include <algorithm>

#include "AiActivity.h"
#include "AiDataStore.h"
#include "AiGroup.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdRandomGenerator.h"

namespace {
constexpr const char* kAiGroupFactoryLabel = "CAiGroupFactory";
constexpr const char* kAiGroupFactorySaveSink = "CAiGroupFactory::Save/Entity";
constexpr const char* kAiGroupFactoryLoadSink = "CAiGroupFactory::Load/Entity";
constexpr const char* kAiGroupStopCategory = "Stop";
constexpr const char* kAiGroupRandomCategory = "Random";

CAiGroup* AiFactoryGroup(const CGdEntityRef& ref) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
}

CGdFigure* AiFactoryFigure(uint32_t id) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

CGdAspectClanMember* AiFactoryMember(CGdEntity& figure) {
    return static_cast<CGdAspectClanMember*>(figure.GetAspect(CGdAspect::TYPE_CLAN_MEMBER));
}

// Only heroes and avatars count as fighters for the transfers below.
bool IsAiFactoryFighter(const CGdFigure& figure) {
    return figure.GetTask() == CGdFigure::TASK_HERO || figure.GetTask() == CGdFigure::TASK_AVATAR;
}
}  // namespace

CAiGroupFactory::CAiGroupFactory(const CGdEntityRef& clan) {
    // Size 0 switches off the trimming in the group's tick, so the pool can hold any number of
    // figures.
    m_Pool = AiCreateGroup(std::make_unique<CAiActivityNone>(clan), clan, CAiGroup::TYPE_POOL, 0)->GetRef();
}

CAiGroupFactory::CAiGroupFactory(CBaseStreamInput& in, int /*mode*/, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    // For another version nothing after the version byte is read, and the pool reference keeps its
    // default.
    if (version == kVersion) m_Pool.Load(in);
    if (links) links->LoadSinkInfo(static_cast<CGdAspectClanMemberListener*>(this), kAiGroupFactoryLoadSink);
}

// The listeners are removed even during teardown, before the early return; only deleting the pool
// is left out then.
CAiGroupFactory::~CAiGroupFactory() {
    if (!CGdIdAdministration::HasInstance()) return;
    // The aspects would keep calling a factory that is gone.
    CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* figure = figures.Next()) {
        if (CGdAspectClanMember* member = AiFactoryMember(*figure)) member->RemoveListener(this);
    }
    if (CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_TEARDOWN) return;
    if (CAiGroup* pool = GetPool()) {
        pool->SetPersistent(true);
        delete pool;
    }
}

CAiGroup* CAiGroupFactory::GetPool() const {
    return AiFactoryGroup(m_Pool);
}

uint32_t CAiGroupFactory::GetPoolSize() const {
    const CAiGroup* pool = GetPool();
    return pool ? uint32_t(pool->GetFigureCount()) : 0;
}

// Also subscribes when the pool already holds the figure or refuses it. The Has test prevents a
// second entry for a figure that was added before.
void CAiGroupFactory::AddToPool(uint32_t figureId) {
    CGdFigure* figure = AiFactoryFigure(figureId);
    CAiGroup* pool = GetPool();
    if (!figure || !figure->IsAlive() || !pool) return;
    pool->AddFigure(figureId);
    CGdAspectClanMember* member = AiFactoryMember(*figure);
    if (member && !member->GetListeners().Has(this)) member->AddListener(this, kAiGroupFactoryLabel);
}

// Called back while a group is still releasing the figure. Adding to the pool sets a new group id,
// and an event raised by that ends at the first test because the id is no longer 0.
void CAiGroupFactory::OnClanMemberEvent(CGdAspectClanMember* aspect) {
    CGdEntity* figure = aspect->GetOwner();
    CAiGroup* pool = GetPool();
    if (aspect->GetGroupID() != 0 || !figure || !figure->IsAlive() || !pool) return;
    pool->AddFigure(figure->GetID());
}

// --- moving figures ---

bool CAiGroupFactory::Move(CAiGroup& pool, CAiGroup& target, uint32_t figureId) {
    // Callers work on copied id lists, so an id may have left the pool since the copy was made.
    if (!pool.HasFigure(figureId)) return false;
    const CGdFigure* figure = AiFactoryFigure(figureId);
    // A dead figure is cleared out of the pool on the way, although nothing is moved. The pool is
    // persistent and survives losing its last figure, so the reference stays valid for the next
    // call.
    if (!figure || !figure->IsAlive()) {
        pool.RemoveFigure(figureId);
        return false;
    }
    // Asked before the figure leaves the pool: a refused figure would belong to no group.
    if (!target.Accepts(figureId)) return false;
    pool.RemoveFigure(figureId);
    target.AddFigure(figureId);
    return true;
}

// The size is the total the target should reach, not the number to move: a target of 2 with size 5
// needs three successful moves. Returns false when the pool runs out of untried figures first.
bool CAiGroupFactory::MoveRandom(CAiGroup& target, size_t size, std::vector<uint32_t>& tried) {
    CAiGroup* pool = GetPool();
    while (pool && target.GetFigureCount() < size) {
        // Rebuilt each round because a successful move shrinks the pool. Refused figures stay in
        // the pool, and the list of tried ids keeps them from being drawn again, so the loop ends.
        std::vector<uint32_t> untried;
        for (uint32_t id : pool->GetFigureIds()) {
            if (std::find(tried.begin(), tried.end(), id) == tried.end()) untried.push_back(id);
        }
        if (untried.empty()) return false;
        const uint16_t limit = uint16_t(std::min<size_t>(untried.size() - 1, 0xFFFE));
        const uint32_t id = untried[CGdRandomGenerator::GetInstance().GetRandom().Next(limit)];
        tried.push_back(id);
        Move(*pool, target, id);
    }
    return pool != nullptr;
}

// The count is the total size wanted, whereas TransferAdd puts it on top: with 3 figures in the
// target and a count of 2, this moves none and TransferAdd aims for 5.
int32_t CAiGroupFactory::Transfer(const CGdEntityRef& targetRef, uint32_t count) {
    CAiGroup* target = AiFactoryGroup(targetRef);
    if (!target) return 1;
    std::vector<uint32_t> tried;
    MoveRandom(*target, std::min<size_t>(count, GetPoolSize()), tried);
    return 1;
}

int32_t CAiGroupFactory::TransferAdd(const CGdEntityRef& targetRef, uint32_t count) {
    CAiGroup* target = AiFactoryGroup(targetRef);
    if (!target) return 0;
    std::vector<uint32_t> tried;
    return MoveRandom(*target, target->GetFigureCount() + count, tried) ? 1 : 0;
}

int32_t CAiGroupFactory::TransferSpecialUnit(const CGdEntityRef& targetRef) {
    CAiGroup* target = AiFactoryGroup(targetRef);
    CAiGroup* pool = GetPool();
    if (!target || !pool) return 0;
    // A copy, because Move erases from the list that is being walked.
    const std::vector<uint32_t> figures = pool->GetFigureIds();
    for (uint32_t id : figures) {
        const CGdFigure* figure = AiFactoryFigure(id);
        if (!figure || !figure->IsAlive() || !figure->IsUnitInList()) continue;
        if (Move(*pool, *target, id)) return 1;
    }
    return 0;
}

// Takes fighters in pool order, not at random, until the target holds the given total.
int32_t CAiGroupFactory::TransferFighters(const CGdEntityRef& targetRef, uint32_t count) {
    CAiGroup* target = AiFactoryGroup(targetRef);
    CAiGroup* pool = GetPool();
    if (!target || !pool) return 0;
    const std::vector<uint32_t> figures = pool->GetFigureIds();
    for (uint32_t id : figures) {
        if (target->GetFigureCount() >= count) return 1;
        const CGdFigure* figure = AiFactoryFigure(id);
        if (figure && figure->IsAlive() && IsAiFactoryFighter(*figure)) Move(*pool, *target, id);
    }
    return target->GetFigureCount() >= count ? 1 : 0;
}

int32_t CAiGroupFactory::TransferFightersThenAny(const CGdEntityRef& targetRef, uint32_t count) {
    if (TransferFighters(targetRef, count) != 0) return 1;
    if (CAiGroup* target = AiFactoryGroup(targetRef)) {
        std::vector<uint32_t> tried;
        MoveRandom(*target, count, tried);
    }
    // Reports 1 even if the target is missing or the pool could not fill it, so the caller has to
    // check the size itself.
    return 1;
}

// --- role groups ---

bool CAiGroupFactory::IsExcludedFromRoles(int32_t roles) {
    // Demands all bits of the mask at once, so a unit with only some of the combined roles does
    // not match.
    const auto has = [roles](int32_t bits) { return (roles & bits) == bits; };
    if (has(CAiDataStore::ROLE_CATAPULT | CAiDataStore::ROLE_SPECIAL | CAiDataStore::ROLE_HERO |
            CAiDataStore::ROLE_AVATAR))
        return true;
    if (has(CAiDataStore::ROLE_ABILITY102) && !has(CAiDataStore::ROLE_ABILITY101)) return true;
    // With ROLE_FLAG8 alone a unit is excluded; adding either ROLE_RANGED_ATTACK or
    // ROLE_RANGED_SPELL lets it in again.
    if (!has(CAiDataStore::ROLE_FLAG8) || has(CAiDataStore::ROLE_RANGED_ATTACK)) return false;
    return !has(CAiDataStore::ROLE_RANGED_SPELL);
}

bool CAiGroupFactory::IsExcludedFromRoles(const CResUnitID& unit) {
    return IsExcludedFromRoles(CAiDataStore::Instance().GetUnitRoles(unit));
}

// Only collects ids, appending to what earlier categories found, and leaves the pool unchanged.
// The result counts this call's finds alone, so the caller can compare it with the quota.
uint32_t CAiGroupFactory::CollectRoleUnits(const std::string& role, uint32_t count,
                                           std::vector<uint32_t>& candidates, bool allUnits) const {
    const std::vector<uint32_t>* units = CAiDataStore::Instance().GetRoleUnits(role);
    const CAiGroup* pool = GetPool();
    if (!units || !pool) return 0;
    uint32_t got = 0;
    for (uint32_t id : pool->GetFigureIds()) {
        const CGdFigure* figure = AiFactoryFigure(id);
        if (!figure || !figure->IsAlive()) continue;
        if (!allUnits && IsExcludedFromRoles(figure->GetUnitID())) continue;
        if (std::find(units->begin(), units->end(), figure->GetUnitID().GetNumber()) == units->end()) continue;
        candidates.push_back(id);
        if (++got == count) break;
    }
    return got;
}

// With a "Stop" entry the group is filled only if the pool can supply it; otherwise the gaps are
// closed with random figures.
int32_t CAiGroupFactory::FillByGroup(const CGdEntityRef& targetRef, uint32_t count, const std::string& groupName,
                                     bool allUnits) {
    const CAiDataStore::GroupMap& groups = CAiDataStore::Instance().GetGroups();
    const auto definition = groups.find(groupName);
    if (definition == groups.end()) return 0;
    const bool stopMode = definition->second.count(kAiGroupStopCategory) != 0;
    std::vector<uint32_t> candidates;
    for (const auto& [category, percent] : definition->second) {
        if (category == kAiGroupStopCategory || category == kAiGroupRandomCategory) break;
        // Rounds down: 50 percent of 5 gives 2. Two such categories yield 4 figures, and without
        // "Stop" the fifth place is filled at random below.
        const uint32_t quota = uint32_t(uint8_t(percent)) * count / 100;
        const uint32_t got = CollectRoleUnits(category, quota, candidates, allUnits);
        // Nothing has been moved yet, so giving up here leaves pool and target as they were.
        if (stopMode && got < quota) return 0;
    }
    if (stopMode && candidates.size() < count) return 0;
    CAiGroup* target = AiFactoryGroup(targetRef);
    CAiGroup* pool = GetPool();
    if (!target || !pool) return 1;
    // A unit that fits two categories can be listed twice; the second Move no longer finds it in
    // the pool and does nothing.
    for (uint32_t id : candidates) Move(*pool, *target, id);
    if (!stopMode && target->GetFigureCount() < count)
        TransferAdd(targetRef, count - uint32_t(target->GetFigureCount()));
    return 1;
}

// --- records ---

void CAiGroupFactory::Save(CBaseStreamOutput& out, int /*mode*/, CGdListenerLoadSaveSave* links) const {
    out << kVersion;
    m_Pool.Save(out);
    if (links) links->SaveSinkInfo(static_cast<const CGdAspectClanMemberListener*>(this), kAiGroupFactorySaveSink);
}

// Covers only the pool reference; the figures are part of the pool group's own checksum.
void CAiGroupFactory::Crc(CBaseStreamOutput& checksum) const {
    m_Pool.Save(checksum);
}

void CAiGroupFactory::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiGroupFactory #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiGroupFactory #\n";
    out << "Pool Id: " << unsigned(m_Pool.ID) << "\n";
    out << "# \\CAiGroupFactory #\n";
}
