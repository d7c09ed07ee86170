#pragma once

#include <cstdint>
#include <vector>

class CGdEntity;
class CGdEntityPositioned;
class CGdFigure;
class CGdObjectResource;
class CGdTarget;
class CResUnitID;
struct CGeoAABox;
struct CMatVector2;
struct CMatVector3;

// The figure operations that commands, script commands, spells, damage handling and unit production share:
// pets, moving figures off cells too narrow for them, the nearest worker and the best resource, stopping a
// figure's standing orders, killing it, and groups that follow a leader. Static operations on the game
// world's singletons (id administration, path manager, trigger manager); game-data thread only.
//
// New chains go through the figure's job manager entry points (`CGdJobManager::AddIdleChain`), so a
// manager that cannot build a chain yet simply takes none. Entities are named by id where the callers keep
// ids; an id that names nothing (or no figure) is passed over.
class CGdFigureToolBox {
public:
    using IdList = std::vector<uint32_t>;

    // Unit ids whose deaths lower the process-wide counter shared with unit production (by 2 each).
    static constexpr uint32_t kCountedUnit = 196;
    // Beyond this many steps a resurrection no longer shifts the next death step.
    static constexpr int64_t kResurrectWindow = 1800;

    // A pet of `unit` (kind 2 RTS or 1 NPC record) placed on a free spot 1 to 10 units from `owner`, with
    // the owner's owner and team, task 5, and a pet aspect carrying `petData` with the owner as master.
    // Null, with an ERROR line in module GD, for a null owner, an unknown record and when no spot is free.
    // Needs a path manager for the spot search (none: no spot).
    static CGdFigure* AddPet(CGdEntityPositioned* owner, const CResUnitID& unit, uint32_t petData);

    // Every living walker within 25 units around the box (clamped to the world) whose fine-grid cell is too
    // narrow for its RadiusType is moved to a free spot 1 to 20 units away, logged at INFO. Nothing without
    // a path manager.
    static void MoveFiguresOffBlockedCells(const CGeoAABox& area);

    // The nearest living worker (Task 1) of `player` within `radius` of the ground position, not listed in
    // `excluded`; with `idleOnly` only one whose current job is the idle job. Ties keep the first found.
    static CGdFigure* FindNearestWorker(const CMatVector3& position, uint32_t player, const IdList& excluded,
                                        bool idleOnly, float radius);

    // Ends the still existing spells linked to the entity that answer the pet query.
    static void EndPetSpells(CGdEntity& figure);

    // The listed figures (the leader's own id ignored) stop, take an idle chain and follow the leader in
    // formation: flyers, then walkers, each group fastest runner first, nine to a row.
    static void FollowLeader(const IdList& figures, uint32_t leader);
    // The leader's followers lose their follower aspects; while the leader lives they are formed again.
    static void RebuildFollowers(uint32_t leader);
    // The leader's followers in another path sector that are walking to it are asked to stop.
    static void StopFollowersOutOfReach(const CGdEntityPositioned& leader);
    // The group joins the leader's followers, and all of them are formed again. Nothing when the leader
    // does not exist; heroes of a player with party follow keep following the avatar.
    static void FollowLeaderWithGroup(const IdList& figures, uint32_t leader);

    // Clears the figure's standing orders before it gets a new chain: with `release` (and not for pets) its
    // follower role (the rest of that group formed again) and its combat target; always BasePoint, Flags
    // bit 0x2 and its hate. The job chains stay.
    static void StopFigure(CGdFigure& figure, uint32_t release);
    // Replaces the figure's chains by one idle chain: the queued chains go, the running one is stopped hard
    // and the job manager puts a fresh idle chain in its place (one is added when none runs). A dead figure
    // keeps its death chain.
    static void ClearJobs(CGdFigure& figure);

    // The best resource object of `kind` around the ground position, searched in five growing rings up to
    // `radius`: reachable in the position's path sector, at least 10 available, ranked by distance plus 15
    // per figure already on its way. Null when none qualifies or without a path manager.
    static CGdObjectResource* FindResource(const CMatVector2& position, float radius, uint32_t kind);

    // `FindResource`, and when that finds nothing, the same search around the owning player's finished
    // buildings of the race's resource building type for `kind` and of its main building type, nearest by
    // path first: the whole `radius` around a main building, radius − 30 (at least 1) around the others.
    static CGdObjectResource* FindResourceForFigure(const CGdFigure& figure, const CMatVector2& position, float radius,
                                                    uint32_t kind);
    // Makes a living figure dead and does the death bookkeeping: followers, the owning player's hero or
    // avatar entry (game over when the RPG data says so), linked spells, standing orders, the NPC tag, the
    // combat, health, mana and attackable aspects, and the unit counter. `killer` is handed to the figure's
    // abilities and listeners. A dead figure is left alone.
    static void KillFigure(CGdFigure& figure, uint32_t killer);
    // Takes a figure that leaves the game out of its player's unit counts (workers from the WorkerCount,
    // others from the WarriorCount by their count value). Called before a figure vanishes.
    static void UnregisterFigureFromPlayer(const CGdFigure& figure);

    // The death step stored after a death at `now`: shifted back by e = 2 × resurrect − previous death − now
    // when 0 < e < 1800 (never below 0), else `now`. Computed in 64 bits so old steps cannot wrap e.
    static uint32_t ShiftedDeathStep(uint32_t resurrectStep, uint32_t previousDeathStep, uint32_t now);

    // --- group commands (GdFigureToolBoxGroup.cpp): each works on a copy of the member list, and the
    // single-figure commands they hand on check each member again ---
    // `CGdCommands::DoCmdIdle` for every member.
    static void DoCmdGroupIdle(uint32_t player, const IdList& group);
    // `CGdCommands::DoCmdHoldPosition` for every member.
    static void DoCmdGroupHoldPosition(uint32_t player, const IdList& group);
    // Nothing for a ground-point target (category 8) or one that does not exist. Members whose combat aspect
    // can attack the target now stop and attack it in `attackMode`; the others with Flags bit 0x80 walk alone
    // into their attack range, and the rest (no combat aspect included) walk to it as a group.
    static void DoCmdGroupAttack(const IdList& group, const CGdTarget& target, uint32_t attackMode);
    // Walks the group in formation over the waypoints: every member gets its own free point near each
    // waypoint and one goto over them. Walk mode 1 becomes 2 when a member is in combat. Nothing for an
    // empty group or list, a waypoint outside the world, walkers in two or more path sectors, or without a
    // path manager.
    static void DoCmdGroupGoto(const IdList& group, const std::vector<CMatVector2>& waypoints, int32_t walkMode,
                               int32_t runMode, uint32_t simple);
    // `CGdCommands::DoCmdDismiss` for every member.
    static void DoCmdGroupDismiss(uint32_t player, const IdList& group);
    // Some member passes `CGdCommands::CheckCmdFollow` for the target.
    static bool CheckCmdGroupFollow(uint32_t player, const IdList& group, uint32_t target);
    // After the group check the members join the target's followers (`FollowLeaderWithGroup`).
    static void DoCmdGroupFollow(uint32_t player, const IdList& group, uint32_t target);
    // Some member passes `CGdCommands::CheckCmdCollectResource`.
    static bool CheckCmdGroupCollectResource(const IdList& group, uint32_t resource);
    // After the group check, for an existing resource: members that pass the single check collect it, the
    // others walk to it as a group.
    static void DoCmdGroupCollectResource(const IdList& group, uint32_t resource);
    // Some member passes `CGdCommands::CheckCmdStartWorkAtBuilding`; an empty group is an ERROR line in
    // module GD and false.
    static bool CheckCmdGroupStartWorkAtBuilding(const IdList& group, uint32_t building);
    // Members that pass the single check start work at the building; the others walk to it as a group
    // while it exists.
    static void DoCmdGroupStartWorkAtBuilding(const IdList& group, uint32_t building);
    // Avatars (Task 3) walk to the merchant or portal through their own command; the other existing
    // members walk to its position as a group.
    static void DoCmdGroupWalkToMerchant(const IdList& group, uint32_t merchant);
    static void DoCmdGroupWalkToPortal(const IdList& group, uint32_t portal);
    // By `CheckCmdGroupSwitchLeverRequest`: refused, the lever switched at once (while enabled), or every
    // living member stopped and sent with a switch-lever chain.
    static void DoCmdGroupSwitchLever(uint32_t player, const IdList& group, uint32_t lever);
    // By `CheckCmdGroupLootRequest`: refused, the loot opened for the player at once (unless someone loots
    // it already; the player's previous loot is closed), or every living member sent with a loot chain.
    static void DoCmdGroupLoot(uint32_t player, const IdList& group, uint32_t entity);
};
