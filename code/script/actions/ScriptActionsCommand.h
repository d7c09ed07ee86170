#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MatVector2.h"
#include "ScriptActionLayouts.h"
#include "ScriptActionsFigure.h"

// Combat and command actions: walk orders, attacks, holding, killing a player's RTS units around a place, and
// the combat, hate and dragon-call switches. Load constructors read what follows the type id.

// Walks the figures of the tag along the way points. A way point with a tag stands for where that tag's
// entity is when the action executes (left out when the tag names nothing); one without a tag for its
// position. Each execution with a target tag appends a way point of the target, so the list (and the record)
// grows.
class CScriptActionCommandGoto : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 2;
    static constexpr std::uint8_t kVersion = 2;
    // Walk modes of the go-to chain; other values are kept and walk plainly with combat on.
    enum EWalkMode : std::uint8_t { Normal = 1, Force = 2, Crusade = 3, Scout = 4, Patrol = 5 };
    // Search radius of the free place found near each point for each figure.
    static constexpr float kStep = 10.0f;
    // What one way point costs a script's memory cap, besides its tag's bytes.
    static constexpr std::size_t kWayPointBytes = 64;

    struct SWayPoint {
        std::string Tag;
        CMatVector2 Position;
        bool operator==(const SWayPoint& other) const {
            return Tag == other.Tag && Position.x == other.Position.x && Position.y == other.Position.y;
        }
    };

    // One way point at (x, y).
    CScriptActionCommandGoto(std::string tag, std::uint8_t walkMode, std::int32_t runMode, float x, float y,
                             std::int32_t simplePath);
    // No way point; the target tag's entity is appended at each execution.
    CScriptActionCommandGoto(std::string tag, std::string targetTag, std::uint8_t walkMode,
                             std::int32_t runMode, std::int32_t simplePath);
    // Version 1 records hold positions only, version 0 one position.
    explicit CScriptActionCommandGoto(CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    void AddGotoPoint(float x, float y);
    void AddGotoEntity(const std::string& tag);

    const std::vector<SWayPoint>& GetWayPoints() const { return m_WayPoints; }
    std::uint8_t GetWalkMode() const { return m_WalkMode; }
    // The points the walk takes now, in order.
    std::vector<CMatVector2> ResolveWayPoints() const;

private:
    void PutFields(CBaseStreamOutput& out) const;

    std::string m_Tag;
    std::string m_TargetTag;
    std::vector<SWayPoint> m_WayPoints;
    std::uint8_t m_WalkMode = 0;
    std::uint32_t m_RunMode = 0;
    std::uint32_t m_SimplePath = 0;
    // The target's way point found no room once: logged then, skipped since.
    bool m_WayPointsFull = false;
};

// The figures of the tag stop and hold their position.
using CScriptActionHoldPosition = TScriptActionTagCommand<20, &CGdCommandsScript::DoCmdScriptHoldPosition>;

// The figures of the source tag stop and attack the target tag's entity, when it can be attacked.
class CScriptActionAttack : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 80;

    CScriptActionAttack(std::string sourceTag, std::string targetTag, std::int32_t forceAttack);
    explicit CScriptActionAttack(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::uint32_t m_ForceAttack = 0;
    std::string m_SourceTag;
    std::string m_TargetTag;
};

// Kills the living, attackable RTS units of the tagged player (or clan) within the range of the position, or
// of the target tag's entity (whose place then becomes the action's position; a script group keeps it).
class CScriptActionKillAllRTSUnits : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 89;

    CScriptActionKillAllRTSUnits(std::string playerTag, float x, float y, float range);
    CScriptActionKillAllRTSUnits(std::string playerTag, std::string targetTag, float range);
    explicit CScriptActionKillAllRTSUnits(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const CMatVector2& GetPosition() const { return m_Position; }

private:
    void PutFields(CBaseStreamOutput& out) const;

    std::string m_PlayerTag;
    std::string m_TargetTag;
    CMatVector2 m_Position;
    float m_Range = 0.0f;
};

// Switches the combat of the tag's first entity on or off (the switch-offs nest); off stops the figures of
// the tag first.
class CScriptActionCombatSwitch : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 115;
    CScriptActionCombatSwitch(std::string tag, std::int32_t on)
        : TScriptActionTagValue(kType, std::move(tag), on) {}
    explicit CScriptActionCombatSwitch(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Wipes the tagged entity's hate and takes it off every hate list. Described by its type name alone.
class CScriptActionClearAllHate : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 130;
    explicit CScriptActionClearAllHate(std::string tag) : CScriptActionOneText(kType, std::move(tag)) {}
    explicit CScriptActionClearAllHate(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void Execute() override;
};

// The world-wide combat switch: while it is not 0 no combat aspect runs its combat step.
class CScriptActionCombatTurnOffAll : public TScriptActionValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 131;
    explicit CScriptActionCombatTurnOffAll(std::int32_t on) : TScriptActionValue(kType, on) {}
    explicit CScriptActionCombatTurnOffAll(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// The dragon-call switch of the game logic (saved with every save game). Described by its type name alone.
class CScriptActionDragonCall : public TScriptActionValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 154;
    explicit CScriptActionDragonCall(std::int32_t on) : TScriptActionValue(kType, on) {}
    explicit CScriptActionDragonCall(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void Execute() override;
};
