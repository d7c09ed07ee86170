#pragma once

#include <cstdint>
#include <vector>

#include "GdEntityRef.h"
#include "MatVector2.h"

class CAiClan;
class CGdFigure;
class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CPathRect;

// What an activity reads of the group that runs it: the figure ids in joining order and whether only
// flyers belong to it. The group (code/ai/groups) implements it; activities find it through the group's
// entity reference.
class IAiActivityGroup {
public:
    virtual ~IAiActivityGroup() = default;
    virtual const std::vector<uint32_t>& GetFigureIds() const = 0;
    virtual bool IsOnlyFlying() const = 0;
};

// The one task an AI group carries out. The group owns it, steps it every ten steps with the group's
// common path rectangle (null when its ground figures stand apart or it flies) and, from the result,
// keeps going, dissolves or turns a finished resource building into gathering. Saved with its group in
// save games. Main thread only.
class CAiActivity {
public:
    enum EKind : int32_t {
        KIND_NONE = 1,
        KIND_ATTACK_SIMPLE = 2,
        KIND_GATHER_RESSOURCE = 3,
        KIND_ATTACK_PLAYER = 4,
        KIND_ATTACK_THING = 5,
        KIND_CONSTRUCT_BUILDING_RESOURCE = 6,
        KIND_CONSTRUCT_BUILDING_DEFENSE = 7,
        KIND_CONSTRUCT_BUILDING_NORMAL = 8,
        KIND_ATTACK_UNIT = 9,
        KIND_REPAIR_BUILDING = 10,
        KIND_ATTACK_ALL = 11,
        KIND_SCOUT = 12,
        KIND_SCOUT_AERIAL = 13,
        KIND_ATTACK_ALL_INTRUDER = 14,
        KIND_PATROL = 15,
        KIND_ATTACK_BASE = 16,
    };
    static constexpr int32_t kFirstKind = KIND_NONE;
    static constexpr int32_t kLastKind = KIND_ATTACK_BASE;
    enum EResult : int32_t { RESULT_RUNNING = 0, RESULT_DONE = 1, RESULT_FAILED = 2 };
    static constexpr uint8_t kVersion = 1;
    // Walking orders of the activities: walk mode 3, run mode 1, not simple, no range.
    static constexpr int32_t kGotoWalkMode = 3;
    static constexpr int32_t kGotoRunMode = 1;

    // Type 0 until the subclass sets it; no goto target; Starttime is the clock's step (0 without a clock).
    explicit CAiActivity(const CGdEntityRef& clan);
    // The base record: version 1 reads Type, clan, goto target and Starttime; any other version leaves the
    // defaults and reads nothing more. Throws the stream's error on short data.
    explicit CAiActivity(CBaseStreamInput& in);
    virtual ~CAiActivity() = default;
    CAiActivity(const CAiActivity&) = delete;
    CAiActivity& operator=(const CAiActivity&) = delete;

    virtual void Save(CBaseStreamOutput& out) const;
    // 0 running, 1 done, 2 failed. `area` is the group's common path rectangle, `group` its reference.
    virtual int32_t Step(CPathRect* area, const CGdEntityRef& group) = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    // Resource kind (gathering), building id (repair), PlanID (construction); 0 here.
    virtual int32_t GetKey() const { return 0; }
    virtual void OnBuildingAdded(CGdBuilding* /*building*/, CPathRect* /*area*/) {}
    virtual void OnBuildingRemoved(CGdBuilding* /*building*/, CPathRect* /*area*/) {}

    // Walks the group to the goto target, else to the clan's home: 1 when the group is gone, when a figure
    // finds no free place at the target, when all stand within 4 of it or one cannot reach it; 2 without a
    // target; 0 while figures fight or were sent off.
    int32_t GoHome(const CGdEntityRef& group);

    // The group tells the activity where its biggest radius type lives (null: not taken by a group yet).
    void SetGroupData(const uint8_t* biggestRadiusType) { m_GroupData = biggestRadiusType; }
    // The group's biggest radius type; 1 before a group took the activity.
    uint8_t GetRadiusType() const { return m_GroupData ? *m_GroupData : uint8_t(1); }
    int32_t GetType() const { return m_Type; }
    const CGdEntityRef& GetClanRef() const { return m_Clan; }
    const CMatVector2& GetGotoTarget() const { return m_GotoTarget; }
    void SetGotoTarget(const CMatVector2& target) { m_GotoTarget = target; }
    uint32_t GetStarttime() const { return m_Starttime; }

    // --- terms the activities share ---
    // Both components below 1.1920929e-7 in magnitude.
    static bool IsZeroPosition(const CMatVector2& position);
    // The clearance class of the fine cell under the ground position (0 blocked, up to 3 open).
    static uint8_t Clearance(const CMatVector2& position);
    // The clearance there is at least the group's biggest radius type.
    bool IsUsableForGroup(const CMatVector2& position) const;
    // The clan's rally-point home (x, z), or its stored home when that is zero.
    static CMatVector2 ClanHome(const CAiClan& clan);
    // The clan of the activity, null when it is gone.
    CAiClan* GetClan() const;
    // The group of the reference, null when it is gone.
    static const IAiActivityGroup* FindGroup(const CGdEntityRef& group);
    // The registered figure of the id when it is alive; null otherwise.
    static const CGdFigure* FindLiveFigure(uint32_t id);
    // Its combat aspect is in Fight (0x04) or Hold (0x08).
    static bool IsFighting(const CGdFigure& figure);
    // Its current job is the idle job.
    static bool IsIdle(const CGdFigure& figure);
    static bool IsFlying(const CGdFigure& figure);
    // The figure walks to the ground point with the activities' goto order.
    static void WalkTo(uint32_t figure, const CMatVector2& point);
    // The group's live figures that are not building already go to work at the building (repair and
    // construction).
    static void SendToWorkAt(const IAiActivityGroup& group, uint32_t building);
    // The world's extent in world units (x, z); (0, 0) without a world.
    static CMatVector2 WorldExtent();
    // Squared ground distance, in double.
    static double SquaredDistance(const CMatVector2& a, const CMatVector2& b);
    static CMatVector2 GroundOf(const CGdFigure& figure);

protected:
    friend class CAiActivityFactory;
    void SetType(int32_t type) { m_Type = type; }
    // A subclass dump: its header, "Crc: " of the whole activity, the base's complete dump, its header again;
    // the subclass writes its field lines and then EndDump.
    void BeginDump(CBaseStreamTextOutput& out, const char* name) const;
    static void EndDump(CBaseStreamTextOutput& out, const char* name);

private:
    const uint8_t* m_GroupData = nullptr;
    int32_t m_Type = 0;
    CGdEntityRef m_Clan;
    CMatVector2 m_GotoTarget{0.0f, 0.0f};
    uint32_t m_Starttime = 0;
};

// Kind 1: does nothing. New groups start with it; a group holding it dissolves at its next tick unless it
// is the pool or persistent.
class CAiActivityNone : public CAiActivity {
public:
    explicit CAiActivityNone(const CGdEntityRef& clan);
    explicit CAiActivityNone(CBaseStreamInput& in) : CAiActivity(in) {}
    int32_t Step(CPathRect* /*area*/, const CGdEntityRef& /*group*/) override { return RESULT_RUNNING; }
};
