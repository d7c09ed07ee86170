#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "AiActivity.h"

class CGdBuilding;
class CGdEntityPositioned;

// The attack family: the group walks to an attack position over thinned way-points of the clan's coarse
// path, again and again, until the target is gone; the figures' own combat does the fighting. The subclasses
// only choose the attack position. Kind 16 attacks a fixed position (from the constructor).
class CAiActivityAttackBase : public CAiActivity {
public:
    static constexpr uint8_t kAttackVersion = 3;
    // A waypoint counts as reached within 15 (squared); orders stop 1200 steps after the first arrival.
    static constexpr double kArrivedSquared = 225.0;
    static constexpr uint32_t kOrderSteps = 1200;
    // Way-points closer than 40 to the last one kept are dropped (squared).
    static constexpr double kThinSquared = 1600.0;

    // Kind set by the subclass; no position, nothing found, no arrival, no waypoints.
    CAiActivityAttackBase(const CGdEntityRef& clan, const CGdEntityRef& enemy, uint32_t goHome);
    // Kind 16: attacks the position (x, y); no enemy.
    CAiActivityAttackBase(const CGdEntityRef& clan, float x, float y, uint32_t goHome);
    // The base record, then versions 3 to 1 of the attack's own (version 2 lacks the arrival step, which
    // becomes the step of loading; version 1 also the waypoints); another version reads nothing more.
    explicit CAiActivityAttackBase(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    // Looks for a new attack position; the base has none to look for.
    virtual void FindAttackPosition(CPathRect* /*area*/, const CGdEntityRef& /*group*/) {}
    // Replaces the waypoints by the thinned path; answers the sum of the squared steps looked at.
    double SetWaypoints(const std::vector<CMatVector2>& points);

    const CGdEntityRef& GetEnemy() const { return m_Enemy; }
    const CMatVector2& GetAttackPosition() const { return m_AttackPosition; }
    void SetAttackPosition(const CMatVector2& position) { m_AttackPosition = position; }
    uint32_t GetAttackPositionFound() const { return m_AttackPositionFound; }
    uint32_t GetGoHome() const { return m_bGoHome; }
    uint32_t GetArrivalStep() const { return m_ArrivalStep; }
    const std::deque<CMatVector2>& GetWaypoints() const { return m_Waypoints; }

protected:
    // Takes the position and marks it found.
    void UsePosition(const CMatVector2& position);
    void SetFound(uint32_t found) { m_AttackPositionFound = found; }
    // The header, "Crc: " of the whole activity, this class's complete dump and the header again.
    void BeginAttackDump(CBaseStreamTextOutput& out, const char* name) const;

    // --- what the searches share ---
    // Usable for the group, inside the world and (for a ground group) in the area.
    bool IsGoodPlace(const CMatVector2& position, const CPathRect* area) const;
    // A free place near the centre within (0, range) for the group's radius type, with the area as sector.
    bool FreePlace(const CMatVector2& centre, float range, const CPathRect* area, CMatVector2& out) const;
    // The building's locator of the group's radius type when it has one, inside the world and in the area.
    bool BuildingLocator(const CGdBuilding& building, CPathRect* area, CMatVector2& out) const;
    static bool IsInsideWorld(const CMatVector2& position);
    static CMatVector2 GroundOf(const CGdEntityPositioned& entity);

private:
    // Plans the way-points from the first ground figure, or the position alone for a flying group.
    int32_t PlanWaypoints(const IAiActivityGroup& group);

    CGdEntityRef m_Enemy;
    CMatVector2 m_AttackPosition{0.0f, 0.0f};
    uint32_t m_AttackPositionFound = 0;
    uint32_t m_bGoHome = 0;
    uint32_t m_ArrivalStep = 0;
    std::deque<CMatVector2> m_Waypoints;
};

// An attack on one entity: its own record is only its version byte (1), read and not looked at.
class CAiActivityAttackTarget : public CAiActivityAttackBase {
public:
    static constexpr uint8_t kOwnVersion = 1;
    CAiActivityAttackTarget(const CGdEntityRef& clan, const CGdEntityRef& enemy, uint32_t goHome,
                            int32_t kind);
    explicit CAiActivityAttackTarget(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const override;
};

// Kind 9: one enemy figure.
class CAiActivityAttackUnit : public CAiActivityAttackTarget {
public:
    CAiActivityAttackUnit(const CGdEntityRef& clan, const CGdEntityRef& enemy, uint32_t goHome)
        : CAiActivityAttackTarget(clan, enemy, goHome, KIND_ATTACK_UNIT) {}
    explicit CAiActivityAttackUnit(CBaseStreamInput& in) : CAiActivityAttackTarget(in) {}
    void FindAttackPosition(CPathRect* area, const CGdEntityRef& group) override;
};

// Kind 5: a figure, building, object or defense area.
class CAiActivityAttackThing : public CAiActivityAttackTarget {
public:
    // A free place this close to a figure or object.
    static constexpr float kNearRange = 10.0f;
    CAiActivityAttackThing(const CGdEntityRef& clan, const CGdEntityRef& enemy, uint32_t goHome)
        : CAiActivityAttackTarget(clan, enemy, goHome, KIND_ATTACK_THING) {}
    explicit CAiActivityAttackThing(CBaseStreamInput& in) : CAiActivityAttackTarget(in) {}
    void FindAttackPosition(CPathRect* area, const CGdEntityRef& group) override;
};

// Kind 4: a player, in five stages: its least defended resource building, its main building, its avatar,
// its special building, and the strongest presence of its workers and buildings.
class CAiActivityAttackPlayer : public CAiActivityAttackTarget {
public:
    CAiActivityAttackPlayer(const CGdEntityRef& clan, const CGdEntityRef& enemy, uint32_t goHome)
        : CAiActivityAttackTarget(clan, enemy, goHome, KIND_ATTACK_PLAYER) {}
    explicit CAiActivityAttackPlayer(CBaseStreamInput& in) : CAiActivityAttackTarget(in) {}
    void FindAttackPosition(CPathRect* area, const CGdEntityRef& group) override;
};

// Kind 14: the best intruder cell by presence over squared distance from home; Type 1 only within 80 of
// home. Finding none, the clan's alarms (flags 1, 2 and 6) are over.
class CAiActivityAttackAllIntruder : public CAiActivityAttackBase {
public:
    static constexpr uint8_t kOwnVersion = 2;
    static constexpr double kNearHomeSquared = 6400.0;
    CAiActivityAttackAllIntruder(const CGdEntityRef& clan, uint32_t goHome, uint32_t type);
    // Version 2 reads Type, version 1 means Type 1; another version keeps Type 1.
    explicit CAiActivityAttackAllIntruder(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void FindAttackPosition(CPathRect* area, const CGdEntityRef& group) override;
    uint32_t GetIntruderType() const { return m_IntruderType; }

private:
    uint32_t m_IntruderType = 1;
};

// Kind 11: a random one of the (up to six) nearest enemy cells, cells near resources counting a hundred times
// nearer. Without m_bCreepsToo only cells with an owned enemy figure or building within 20 count; finding
// none, it takes creeps too, and with no enemy presence at all the clan's flags 4 and 5 go up.
class CAiActivityAttackAll : public CAiActivityAttackBase {
public:
    static constexpr uint8_t kOwnVersion = 2;
    static constexpr float kOwnerRadius = 20.0f;
    static constexpr uint32_t kMostChoices = 5;
    CAiActivityAttackAll(const CGdEntityRef& clan, uint32_t goHome);
    explicit CAiActivityAttackAll(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void FindAttackPosition(CPathRect* area, const CGdEntityRef& group) override;
    uint32_t GetCreepsToo() const { return m_bCreepsToo; }

private:
    uint32_t m_bCreepsToo = 0;
};

// Kind 2: the older attack, only from save games. Its step looks for a position in the area and never
// orders a figure.
class CAiActivityAttackSimple : public CAiActivity {
public:
    static constexpr uint8_t kSimpleVersion = 1;
    explicit CAiActivityAttackSimple(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    const CGdEntityRef& GetTarget() const { return m_Target; }
    const CMatVector2& GetAttackPosition() const { return m_AttackPosition; }

private:
    CGdEntityRef m_Target;
    CMatVector2 m_AttackPosition{0.0f, 0.0f};
    uint32_t m_Found = 0;
};
