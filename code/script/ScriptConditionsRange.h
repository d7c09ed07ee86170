#pragma once

#include <cstdint>
#include <string>

#include "MatVector2.h"
#include "ScriptCondition.h"

class CGdEntityPositioned;

// The range conditions: spatial questions about tagged entities, figures and buildings near a point. They
// evaluate only on due updates (SetUpdateInterval spreads their cost). Positions are ground positions (world
// x and z); the circles over figures and buildings use the world's spatial query, the tag conditions walk the
// entities of their tag. Load constructors read what follows the type id.

// Shared by the range conditions: a due update evaluates, every update counts.
class CScriptRangeCondition : public CScriptDelayedCondition {
public:
    void Update() override;

protected:
    using CScriptDelayedCondition::CScriptDelayedCondition;
    virtual void Evaluate() = 0;
};

// A circle (range, centre) whose centre may come from a target entity's position.
class CScriptCircleCondition : public CScriptRangeCondition {
public:
    float GetRange() const { return m_Range; }
    const CMatVector2& GetCentre() const { return m_Centre; }

protected:
    CScriptCircleCondition(std::uint32_t typeId, float range, const CMatVector2& centre, std::string targetTag)
        : CScriptRangeCondition(typeId), m_Range(range), m_Centre(centre), m_TargetTag(std::move(targetTag)) {}
    // The delayed record, the class's version byte (kept in m_RecordVersion), range and centre; the derived
    // class reads the rest.
    CScriptCircleCondition(std::uint32_t typeId, CBaseStreamInput& in);

    // With a target tag: the centre moves to the target; false when no entity carries the tag.
    bool FollowTarget();
    // Range, then centre x and y.
    void PutCircle(CBaseStreamOutput& out) const;
    // The first living figure (or building, by `mask`) in the circle that passes `test`.
    template <class Test>
    bool AnyInCircle(std::uint64_t mask, Test&& test) const;

    float m_Range = 0.0f;
    CMatVector2 m_Centre{0.0f, 0.0f};
    std::string m_TargetTag;
    // The version byte of the record this condition was read from (0 for one built in code).
    std::uint8_t m_RecordVersion = 0;
};

class CScriptConditionScriptTagInCircleRange : public CScriptCircleCondition {
public:
    static constexpr std::uint32_t kTypeId = 0;
    // A fixed circle: the centre and radius of the zone that carries `zoneTag`. A zone that does not exist
    // yet is looked up again at every evaluation; until then the condition is false.
    CScriptConditionScriptTagInCircleRange(std::string tag, std::string zoneTag);
    // A fixed centre.
    CScriptConditionScriptTagInCircleRange(std::string tag, float range, float x, float y);
    // The centre follows the target.
    CScriptConditionScriptTagInCircleRange(std::string tag, std::string targetTag, float range);
    // Version 0 records carry no follow flag (0 then).
    explicit CScriptConditionScriptTagInCircleRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    int GetFollowTarget() const { return m_FollowTarget; }

protected:
    void Evaluate() override;

private:
    // Takes the zone's centre and radius; false while no entity carries the zone tag.
    bool ResolveZone();
    void PutFields(CBaseStreamOutput& out) const;

    std::int32_t m_FollowTarget = 0;
    std::string m_Tag;
    // A zone circle whose zone has not been found yet (not saved: a loaded zone circle without range and
    // centre is one).
    bool m_ZonePending = false;
};

class CScriptConditionScriptTagInRectRange : public CScriptRangeCondition {
public:
    static constexpr std::uint32_t kTypeId = 1;
    // The corners in any order.
    CScriptConditionScriptTagInRectRange(std::string tag, float x1, float y1, float x2, float y2);
    explicit CScriptConditionScriptTagInRectRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    void Evaluate() override;

private:
    void PutFields(CBaseStreamOutput& out) const;

    float m_Left, m_Top, m_Right, m_Bottom;
    std::string m_Tag;
};

// True when the spatial query finds any figure in the circle, living or not.
class CScriptConditionAnyFigureInCircleRange : public CScriptCircleCondition {
public:
    static constexpr std::uint32_t kTypeId = 2;
    CScriptConditionAnyFigureInCircleRange(float range, float x, float y);
    explicit CScriptConditionAnyFigureInCircleRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    void Evaluate() override;
};

class CScriptConditionRaceInCircleRange : public CScriptCircleCondition {
public:
    static constexpr std::uint32_t kTypeId = 3;
    CScriptConditionRaceInCircleRange(std::uint8_t race, float range, float x, float y);
    CScriptConditionRaceInCircleRange(std::uint8_t race, float range, std::string targetTag);
    explicit CScriptConditionRaceInCircleRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    void Evaluate() override;

private:
    void PutFields(CBaseStreamOutput& out) const;

    std::uint8_t m_Race;
};

// Figures of a team, or of a player (its figures' owner), optionally without the avatar. Team and player
// conditions share record and feed.
class CScriptConditionTeamInCircleRange : public CScriptCircleCondition {
public:
    static constexpr std::uint32_t kTypeId = 4;
    CScriptConditionTeamInCircleRange(std::string team, float range, float x, float y, std::int32_t excludeAvatar);
    CScriptConditionTeamInCircleRange(std::string team, float range, std::string targetTag,
                                      std::int32_t excludeAvatar);
    explicit CScriptConditionTeamInCircleRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    CScriptConditionTeamInCircleRange(std::uint32_t typeId, std::string name, float range, const CMatVector2& centre,
                                      std::string targetTag, std::int32_t excludeAvatar);
    // `targetTagAlways`: the target tag is read whatever the version (else only from version 1).
    CScriptConditionTeamInCircleRange(std::uint32_t typeId, CBaseStreamInput& in, bool targetTagAlways);
    void Evaluate() override;
    // A living figure in the circle, without the avatar when asked to, that `test` accepts.
    template <class Test>
    bool AnyMemberInCircle(Test&& test) const;

    std::string m_Name;
    std::int32_t m_ExcludeAvatar;

private:
    void PutFields(CBaseStreamOutput& out) const;
};

class CScriptConditionPlayerInCircleRange : public CScriptConditionTeamInCircleRange {
public:
    static constexpr std::uint32_t kTypeId = 21;
    CScriptConditionPlayerInCircleRange(std::string player, float range, float x, float y,
                                        std::int32_t excludeAvatar);
    CScriptConditionPlayerInCircleRange(std::string player, float range, std::string targetTag,
                                        std::int32_t excludeAvatar);
    // Version 0 records carry no target tag.
    explicit CScriptConditionPlayerInCircleRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;

protected:
    void Evaluate() override;
};

// Figures of a unit (id 0: any of the type), optionally of a player. Unit and player-building conditions
// share record, feed and description.
class CScriptConditionUnitInCircleRange : public CScriptCircleCondition {
public:
    static constexpr std::uint32_t kTypeId = 22;
    CScriptConditionUnitInCircleRange(std::uint32_t unitType, std::uint32_t unitId, float range, float x, float y);
    CScriptConditionUnitInCircleRange(std::string player, std::uint32_t unitType, std::uint32_t unitId, float range,
                                      float x, float y);
    CScriptConditionUnitInCircleRange(std::uint32_t unitType, std::uint32_t unitId, float range,
                                      std::string targetTag);
    CScriptConditionUnitInCircleRange(std::string player, std::uint32_t unitType, std::uint32_t unitId, float range,
                                      std::string targetTag);
    explicit CScriptConditionUnitInCircleRange(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    CScriptConditionUnitInCircleRange(std::uint32_t typeId, std::string player, std::uint32_t first,
                                      std::uint32_t second, float range, const CMatVector2& centre,
                                      std::string targetTag);
    CScriptConditionUnitInCircleRange(std::uint32_t typeId, CBaseStreamInput& in);
    void Evaluate() override;

    std::string m_Player;
    // Unit type and unit id here; building state and building type for the player-building condition.
    std::uint32_t m_First;
    std::uint32_t m_Second;

private:
    void PutFields(CBaseStreamOutput& out) const;
};

// Decided by the first building of the player (and type, 0: any) in the circle: with state 2 true when its
// flag bit 2 is set, with any other state when it is clear.
class CScriptConditionPlayerBuildingInCircleRange : public CScriptConditionUnitInCircleRange {
public:
    static constexpr std::uint32_t kTypeId = 29;
    CScriptConditionPlayerBuildingInCircleRange(std::string player, std::uint32_t state, std::uint32_t type,
                                                float range, float x, float y);
    CScriptConditionPlayerBuildingInCircleRange(std::string player, std::uint32_t state, std::uint32_t type,
                                                float range, std::string targetTag);
    explicit CScriptConditionPlayerBuildingInCircleRange(CBaseStreamInput& in);

protected:
    void Evaluate() override;
};

// True on every steps-th update, the first update after construction included.
class CScriptConditionUpdateInterval : public CScriptDelayedCondition {
public:
    static constexpr std::uint32_t kTypeId = 45;
    // Steps 0 counts as 1.
    explicit CScriptConditionUpdateInterval(std::uint32_t steps);
    explicit CScriptConditionUpdateInterval(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;
    // With steps 1 every update is a new beginning.
    int HasBecomeTrue() override;

private:
    std::uint32_t m_Steps;
};
