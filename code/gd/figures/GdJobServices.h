#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GdJobManager.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CGdFigure;
class CPathRect;
struct CMatVector2;
struct CGeoAABox;
struct CMatMatrix43;
struct CMatVector3;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CGdTarget;
class CResUnitID;

// What the figures, buildings, objects and aspects need of the jobs and commands (job manager, job chains,
// the figure tool box), which sit on the floors above them. Reached through IGdJobs::Get(): the jobs' own
// service (CGdJobServices, GdJobServices.cpp) answers through CGdFigureToolBox, CGdCommands and
// CGdControllerBase unless Set(service) installed another (not owned); Set(nullptr) restores it. The defaults
// below are what test doubles get when they do not override.

class IGdJobs {
public:
    virtual ~IGdJobs() = default;
    // A figure's new job manager (no chains).
    virtual std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) = 0;
    // The job manager block of a save-game figure, read by a CGdJobManager (its errors pass through).
    virtual std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure& figure, CBaseStreamInput& in, int mode,
                                                          CGdListenerLoadSaveLoad* links) = 0;
    // `CGdFigureToolBox::KillFigure`: when the figure is alive, flags it dead (Flags bit 0x4), tells its
    // abilities and listeners through NotifyDied (flag) and does the death bookkeeping of its role.
    virtual void KillFigure(CGdFigure& figure, uint32_t flag) = 0;
    // `CGdFigureToolBox::MoveFiguresOffBlockedCells` around `box` placed by `transform`: the figures left on
    // cells too narrow for them step off (a gate that closes on them). Nobody moves by default.
    virtual void MoveFiguresOutOfBox(const CGeoAABox& /*box*/, const CMatMatrix43& /*transform*/) {}
    // `CGdFigureToolBox::FindNearestWorker`: the nearest alive figure with Task 1 of the owner within the
    // radius of the position, not among `excluded`; with `idleOnly` only one whose running job takes a new
    // order. Null when none (by default: no worker).
    virtual CGdFigure* FindNearestWorker(const CMatVector3& /*position*/, uint32_t /*owner*/,
                                         const std::vector<uint32_t>& /*excluded*/, bool /*idleOnly*/,
                                         float /*radius*/) {
        return nullptr;
    }

    // `CGdCommands::FindFreePosition`: a free place near `centre` for a unit of the size class (with `rect`
    // only places in that rectangle's sector), standing figures counting: the centre itself when
    // distance.x (the minimum) is 0, then rings `step` apart (0: the size class's radius) out to distance.y
    // (the maximum). Answered by CGdCommands over the path manager; false while none is created.
    virtual bool FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float step,
                                  uint8_t sizeClass, bool flying, const CPathRect* rect, CMatVector2& out);
    // `CGdCommands::FindFreePositionForFigure`: the same for the figure's size, layer and sector; the figure
    // itself is no obstacle.
    virtual bool FindFreePositionForFigure(const CGdFigure& figure, const CMatVector2& centre, float radius,
                                           CMatVector2& out);
    // `FindResourceForWorker`: a resource object of the kind within `radius` of the position for the worker
    // to collect from (`CGdFigureToolBox::FindResourceForFigure`); its ground position goes to `out`.
    virtual bool FindResourceForWorker(const CGdFigure& /*figure*/, const CMatVector2& /*position*/,
                                       float /*radius*/, uint32_t /*resourceKind*/, CMatVector2& /*out*/) {
        return false;
    }

    // --- the executors of the command stream (`CGdCommands::DoCmd…`, `CGdFigureToolBox::DoCmdGroup…`,
    // `CGdControllerBase::DoCmdBuildHouse`). Each checks its own preconditions and changes job chains or
    // aspects; `members` is the commanded group's id list. The defaults do nothing and their checks refuse;
    // the jobs' service answers the group commands through CGdFigureToolBox and CGdControllerBase.
    using IdList = std::vector<uint32_t>;
    virtual void DoCmdGroupCollectResource(uint32_t /*player*/, const IdList& /*members*/, uint32_t /*resource*/) {}
    virtual void DoCmdGroupGoto(uint32_t /*player*/, const IdList& /*members*/,
                                const std::vector<CMatVector2>& /*points*/, uint8_t /*mode*/, uint32_t /*a*/,
                                uint32_t /*b*/) {}
    virtual void DoCmdDestroyBuilding(uint32_t /*building*/) {}
    virtual void DoCmdCastSpell(uint32_t /*caster*/, uint32_t /*spell*/, const CGdTarget& /*target*/,
                                uint32_t /*extra*/) {}
    virtual void DoCmdSpawnHero(uint32_t /*building*/, uint16_t /*hero*/) {}
    // `CGdControllerBase::DoCmdBuildHouse` at the ground position with the rotation (radians).
    virtual void DoCmdBuildHouse(uint32_t /*player*/, const IdList& /*members*/, const CMatVector2& /*position*/,
                                 float /*rotation*/, uint16_t /*buildingType*/) {}
    virtual void DoCmdIdle(uint32_t /*player*/, uint32_t /*figure*/) {}
    // `CGdCommands::DoCmdGotoPoint` (figure, point, walk mode, run mode, simple, range, skip-sector).
    virtual void DoCmdGotoPoint(uint32_t /*figure*/, const CMatVector2& /*point*/, int32_t /*walkMode*/,
                                int32_t /*runMode*/, uint32_t /*simple*/, const CMatVector2& /*range*/,
                                uint32_t /*skipSector*/) {}
    virtual bool CheckCmdGroupStartWorkAtBuilding(const IdList& /*members*/, uint32_t /*building*/) { return false; }
    virtual void DoCmdGroupStartWorkAtBuilding(const IdList& /*members*/, uint32_t /*building*/) {}
    virtual void DoCmdGroupAttack(const IdList& /*members*/, const CGdTarget& /*target*/, uint8_t /*flag*/) {}
    virtual void DoCmdGroupFollow(uint32_t /*player*/, const IdList& /*members*/, uint32_t /*leader*/) {}
    virtual void DoCmdSetRallyPoint(uint32_t /*player*/, uint32_t /*building*/, const CMatVector2& /*position*/,
                                    uint32_t /*all*/) {}
    virtual void DoCmdTalk(uint32_t /*player*/, uint32_t /*partner*/) {}
    // The dialog the player's avatar is in ends.
    virtual void DoCmdDialogEnd(uint32_t /*player*/) {}
    virtual void DoCmdGroupIdle(uint32_t /*player*/, const IdList& /*members*/) {}
    // `CGdCommands::DoCmdDismiss` for every member.
    virtual void DoCmdGroupDismiss(uint32_t /*player*/, const IdList& /*members*/) {}
    virtual void DoCmdGroupHoldPosition(uint32_t /*player*/, const IdList& /*members*/) {}
    virtual void DoCmdBuildingUpgrade(uint32_t /*building*/, uint16_t /*upgrade*/) {}
    virtual void DoCmdGroupLoot(uint32_t /*player*/, const IdList& /*members*/, uint32_t /*loot*/) {}
    virtual void DoCmdLootCancel(uint32_t /*player*/, uint32_t /*loot*/) {}
    virtual void DoCmdTakeLootItem(uint32_t /*player*/, uint32_t /*loot*/, uint16_t /*slot*/, uint32_t /*all*/) {}
    virtual void DoCmdSpawnAvatar(uint32_t /*building*/) {}
    virtual void DoCmdGroupSwitchLever(uint32_t /*player*/, const IdList& /*members*/, uint32_t /*lever*/) {}
    // The cast-spell job chain for a fixed spell type (38, 76) on the target's reference, after its check.
    virtual void DoCmdCastSpellType(uint32_t /*caster*/, uint32_t /*target*/, uint32_t /*spellType*/) {}
    virtual void DoCmdSpawnUnit(const CResUnitID& /*unit*/, const CMatVector2& /*position*/,
                                const std::string& /*ownerTag*/, const std::string& /*teamName*/,
                                uint16_t /*level*/, uint32_t /*count*/) {}
    virtual void DoCmdGroupWalkToPortal(uint32_t /*player*/, const IdList& /*members*/, uint32_t /*portal*/) {}
    virtual void DoCmdGroupWalkToMerchant(uint32_t /*player*/, const IdList& /*members*/, uint32_t /*merchant*/) {}
    virtual void DoCmdUsePortal(uint32_t /*player*/, uint32_t /*portal*/) {}
    // `CGdCommands::DoCmdTravel` (player, map name, travel-stone name): the two names in the order they were sent.
    virtual void DoCmdTravel(uint32_t /*player*/, const std::string& /*mapName*/, const std::string& /*stoneName*/) {}
    // Keyboard steering: one step towards the ground point with the heading, and steering switched on or off.
    virtual void DoCmdWASDMove(uint32_t /*figure*/, const CMatVector2& /*point*/, float /*heading*/) {}
    virtual void DoCmdWASDMode(uint32_t /*figure*/, uint32_t /*on*/) {}
    virtual void DoCmdUnitUpgrade(uint32_t /*building*/, uint32_t /*upgrade*/) {}
    // `CGdCommands::DoCmdDismiss`: the player strikes down one of its own figures, after its check.
    virtual void DoCmdDismiss(uint32_t /*player*/, uint32_t /*figure*/) {}
    // `CGdCommands::DoCmdSetPlayerFlag`: flag 0 sets the player's flag bit 0, another stops its avatar and
    // clears it.
    virtual void DoCmdSetPlayerFlag(uint32_t /*player*/, uint32_t /*flag*/) {}
    // A sale to a merchant of `count` pieces at (kind, slot) of the player's inventory, after its check.
    virtual void DoCmdMerchantSell(uint32_t /*player*/, uint32_t /*merchant*/, uint8_t /*kind*/, uint16_t /*slot*/,
                                   uint16_t /*count*/) {}
    // `CGdFigureToolBox::StopFigure` (release 1), `ClearJobs`, and a new `CGdJobChainIdle` for the figure
    // appended softly (`CGdJobManager::AddIdleChain`). Nothing by default.
    virtual void StopFigure(CGdFigure& /*figure*/) {}
    virtual void ClearJobs(CGdFigure& /*figure*/) {}
    virtual void SetIdleJobChain(CGdFigure& /*figure*/) {}
    // The entity the figure's running walking chain follows; 0 for none (another chain, or a walk to points).
    // The jobs' service answers from the goto chain.
    virtual uint32_t GetJobChainTarget(const CGdFigure& /*figure*/) { return 0; }
    // The removal routine a figure runs before a removed player's figures are deleted (the jobs' service
    // kills it with `reason` as the killer). Nothing by default.
    virtual void RemoveFigure(CGdFigure& /*figure*/, uint32_t /*reason*/) {}
    // `CGdCommands::IsCommandable`: the figure exists, lives and can take orders (asked with `flag` 1).
    virtual bool IsCommandable(uint32_t figure, uint32_t flag);
    // `CGdCommands::IsSpotSafe`: false when a figure hostile to the player threatens the ground position.
    virtual bool IsSpotSafe(const CMatVector2& position, uint32_t player);

    static IGdJobs& Get();
    static void Set(IGdJobs* service);
};
