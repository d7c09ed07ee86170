#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AiActivity.h"
#include "GdEntity.h"
#include "GdEntityListener.h"
#include "GdFigureListener.h"
#include "GdListenerList.h"

class CAiClan;
class CAiGroup;
class CGdFigure;
class CPathRect;

// What the chiefs hear of their groups. Extends the entity listener by single, non-virtual inheritance, so
// that one pointer serves the group's entity listener list and its group listener list.
class CAiGroupListener : public CGdEntityListener {
public:
    using ListenerInterface = CAiGroupListener;
    using ListenerExtends = CGdEntityListener;

    virtual void OnGroupRemoved(CAiGroup* /*group*/) {}
    virtual void OnGroupActivityChanged(CAiGroup* /*group*/, int32_t /*oldType*/, int32_t /*oldKey*/,
                                        int32_t /*newType*/, int32_t /*newKey*/) {}
};

// A group of figures of one clan with one activity (entity category 14). Ticks every ten steps on key 14 and
// steps its activity; dissolves when the activity ends (unless persistent), and its figures fall back to
// their chief's pool. Lives at run time and in save games only. Main thread only.
class CAiGroup : public CGdEntity, public CGdFigureListener, public IAiActivityGroup {
public:
    enum EGroupType : int32_t {
        TYPE_POOL = 1,
        TYPE_GATHERING = 2,
        TYPE_CONSTRUCTION = 3,
        TYPE_MILITARY = 4,
        TYPE_REPAIR = 5,
        TYPE_DEFENCE = 6,
    };
    static constexpr uint8_t kVersion = 3;
    static constexpr uint8_t kOldVersion = 1;
    static constexpr uint32_t kTriggerKey = 14;
    static constexpr uint32_t kTickSteps = 10;

    // A new group without figures (not registered: AiCreateGroup does that); its first tick in ten steps.
    CAiGroup(std::unique_ptr<CAiActivity> activity, const CGdEntityRef& clan, int32_t groupType, uint32_t sizeGroup);
    // The entity factory's constructor: save games only (versions 3 and 1). Throws std::runtime_error
    // "CAiGroup::CAiGroup: mapfile: a map holds no groups!\n" in map mode, "CAiGroup::CAiGroup: savegame:
    // wrong version! (Version: v)\n" for another version, the activity factory's error for an activity
    // whose class is not built, and the stream's errors.
    CAiGroup(uint32_t subCategory, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the listeners, then lets the figures go (idle; out of the group unless this is the pool).
    ~CAiGroup() override;

    // --- entity slots ---
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // --- members ---
    // False when the figure is unknown, dead, already here or refused (outside the base's or the group's
    // path rectangle; the pool refuses none).
    bool AddFigure(uint32_t figureId);
    // Whether AddFigure would take the figure, changing nothing.
    bool Accepts(uint32_t figureId) const;
    // May delete the group (an emptied group that is not persistent): touch nothing afterwards.
    void RemoveFigure(uint32_t figureId);
    bool HasFigure(uint32_t figureId) const;
    // A figure chosen by the game's random generator; 0 for an empty group.
    uint32_t GetRandomFigure() const;
    // The path rectangle all live ground figures share; null for a flying or empty group, when none
    // stands on one, or when two stand in different ones.
    CPathRect* GetCommonPathRect() const;
    // 0 while Lock Change is set (the activity is dropped); otherwise the group takes it and the type.
    int32_t SetActivity(std::unique_ptr<CAiActivity> activity, int32_t groupType);
    // Deletes the group unless it is persistent: touch nothing afterwards when it returns true.
    bool DeleteUnlessLocked();

    using CGdEntity::AddListener;
    using CGdEntity::RemoveListener;
    // Into the entity's listener list and the group listener list (and out of both).
    void AddListener(CAiGroupListener* listener, const char* label);
    void RemoveListener(CAiGroupListener* listener);
    const CGdListenerList<CAiGroupListener>& GetGroupListeners() const { return m_GroupListeners; }

    // --- figure listener slots ---
    void OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

    // --- what the activity reads ---
    const std::vector<uint32_t>& GetFigureIds() const override { return m_Figures; }
    bool IsOnlyFlying() const override { return m_HasOnlyFlying != 0; }

    CAiActivity* GetActivity() const { return m_Activity.get(); }
    // The activity's kind; 0 without one.
    int32_t GetActivityType() const { return m_Activity ? m_Activity->GetType() : 0; }
    const CGdEntityRef& GetClanRef() const { return m_Clan; }
    int32_t GetGroupType() const { return m_GroupType; }
    bool IsPersistent() const { return m_Persistent != 0; }
    void SetPersistent(bool persistent) { m_Persistent = persistent ? 1 : 0; }
    bool IsLockChange() const { return m_LockChange != 0; }
    void SetLockChange(bool lock) { m_LockChange = lock ? 1 : 0; }
    uint8_t GetBiggestRadiusType() const { return m_BiggestRadiusType; }
    uint32_t GetSizeGroup() const { return m_SizeGroup; }
    void SetSizeGroup(uint32_t size) { m_SizeGroup = size; }
    size_t GetFigureCount() const { return m_Figures.size(); }

private:
    void TakeGroupType(int32_t groupType);
    // The figure leaves the list and is no longer listened to; the flags follow the figures that remain.
    void DropFigure(CGdFigure* figure);
    void RecomputeFlags();
    // Figures are listed and none of them is a live ground figure.
    bool OnlyFlyersRemain() const;
    CAiClan* GetClan() const;
    // The group's id leaves the group lists of the clan blackboard's resource-building table.
    void ForgetInBlackboard() const;
    void Reschedule();
    // The figure's clan-member aspect gets the group id and activity (or loses them).
    void MarkMember(CGdFigure& figure, uint32_t groupId, uint8_t activity) const;
    void IdleFigure(uint32_t figureId) const;

    std::vector<uint32_t> m_Figures;
    std::unique_ptr<CAiActivity> m_Activity;
    CGdEntityRef m_Clan;
    CGdListenerList<CAiGroupListener> m_GroupListeners;
    int32_t m_GroupType = 0;
    int32_t m_Persistent = 0;
    int32_t m_LockChange = 0;
    uint8_t m_BiggestRadiusType = 1;
    uint32_t m_SizeGroup = 0;
    int32_t m_HasOnlyFlying = 0;
};

// A new group (CAiGroup's plain constructor) registered with the id administration.
CAiGroup* AiCreateGroup(std::unique_ptr<CAiActivity> activity, const CGdEntityRef& clan, int32_t groupType,
                        uint32_t sizeGroup);
