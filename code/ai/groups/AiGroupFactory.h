#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdAspectClanMember.h"
#include "GdEntityRef.h"

class CAiGroup;
class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CResUnitID;

// A chief's supply of figures: owns the pool (a group of Group Type 1 doing nothing) and moves figures from
// it into other groups, at random, by unit kind or by the group definitions of "AiGroups.xml". Figures
// whose group lets them go come back into the pool through their clan-member aspect. A figure the target
// refuses stays in the pool, and each transfer tries a pool figure at most once. Main thread only.
class CAiGroupFactory : public CGdAspectClanMemberListener {
public:
    static constexpr uint8_t kVersion = 1;

    // Makes the pool for the clan (registered with the id administration).
    explicit CAiGroupFactory(const CGdEntityRef& clan);
    // Save games: version 1 reads the pool reference; another version reads nothing more.
    CAiGroupFactory(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Stops listening to the clan-member aspects; unless the world is torn down, deletes the pool.
    ~CAiGroupFactory() override;
    CAiGroupFactory(const CAiGroupFactory&) = delete;
    CAiGroupFactory& operator=(const CAiGroupFactory&) = delete;

    void OnGroupChanged(CGdAspectClanMember* aspect) override { OnClanMemberEvent(aspect); }
    // A figure whose aspect holds no group any more goes back into the pool.
    void OnClanMemberEvent(CGdAspectClanMember* aspect);
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;
    void Crc(CBaseStreamOutput& checksum) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    CAiGroup* GetPool() const;
    const CGdEntityRef& GetPoolRef() const { return m_Pool; }
    uint32_t GetPoolSize() const;
    // A live figure joins the pool; the factory listens to its clan-member aspect.
    void AddToPool(uint32_t figureId);

    // Up to min(count, pool size at the call) figures in the target, drawn at random. Returns 1.
    int32_t Transfer(const CGdEntityRef& target, uint32_t count);
    // `count` more figures than the target has at the call; 0 when the pool runs out first.
    int32_t TransferAdd(const CGdEntityRef& target, uint32_t count);
    // The first live pool figure of the special unit types; 0 when none moved.
    int32_t TransferSpecialUnit(const CGdEntityRef& target);
    // Fighters (Task 2 or 3) in pool order until the target has `count`; 0 when they run out first.
    int32_t TransferFighters(const CGdEntityRef& target, uint32_t count);
    // TransferFighters, then random pool figures up to `count`. Returns 1.
    int32_t TransferFightersThenAny(const CGdEntityRef& target, uint32_t count);
    // By the group definition of that name: 0 when there is none, or (mode "Stop") when the pool cannot
    // fill every quota; otherwise the candidates move and (mode "Random") random figures top the target up.
    int32_t FillByGroup(const CGdEntityRef& target, uint32_t count, const std::string& groupName, bool allUnits);
    // Appends the live pool figures of the role's units (in pool order, up to `count`; 0: no limit).
    uint32_t CollectRoleUnits(const std::string& role, uint32_t count, std::vector<uint32_t>& candidates,
                              bool allUnits) const;
    // The unit's roles keep it out of role-based groups.
    static bool IsExcludedFromRoles(const CResUnitID& unit);
    static bool IsExcludedFromRoles(int32_t roles);

private:
    // Moves a pool figure into the target; false (the figure stays in the pool) when the target refuses it.
    bool Move(CAiGroup& pool, CAiGroup& target, uint32_t figureId);
    // Random pool figures that were not tried yet in this call, until the target has `size` figures or none
    // is left to try; true when it got there.
    bool MoveRandom(CAiGroup& target, size_t size, std::vector<uint32_t>& tried);

    CGdEntityRef m_Pool;
};
