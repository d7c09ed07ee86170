#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GdBuildingListener.h"
#include "GdEntityPositioned.h"
#include "GdListenerList.h"

class CGdEntityPositionList;
class CGdEntityPositionListRanged;
class CGdAspectSpellMemory;
class CGdPlayerBase;
class CGeoMesh;
class CResBuildingBase;
class CResBuildingRTS;
class CResModelList;

// A building of a map (category 2): an RTS building players build, own and upgrade, or an NPC building of
// the scenery. Health, armour and hate live in aspects made from its database record; the two locator
// lists give the places figures work at and aim at. Game thread only.
class CGdBuilding : public CGdEntityPositioned {
public:
    enum EFlags : uint8_t {
        FLAG_BUILT = 0x1,
        FLAG_RTS = 0x2,
        FLAG_FLATTEN = 0x4,
        FLAG_DECAL_DISABLED = 0x8,
    };
    static constexpr uint8_t kMapVersion = 7;
    static constexpr uint8_t kSaveVersion = 1;
    static constexpr uint32_t kDeleteKey = 21;
    static constexpr uint32_t kRepairKey = 31;
    static constexpr uint32_t kRepairDelay = 20;
    static constexpr uint32_t kDestructionDelay = 20;
    // Auto-repair sends up to this many idle workers from within this distance.
    static constexpr int kRepairWorkers = 2;
    static constexpr float kRepairWorkerRadius = 20.0f;

    // A new building; the caller registers it. `npc` selects the NPC table; without `built` it is under
    // construction (health 0.1). The database reports an unknown type and answers an empty record; what a
    // part of the building throws passes on.
    CGdBuilding(const CMatVector3& position, float heading, uint16_t type, bool npc, uint16_t level,
                uint32_t owner, bool built, uint8_t team);
    // A building read from a map (mode 1) or a save game. Throws std::runtime_error for other versions.
    CGdBuilding(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the listeners, takes the building's blocking out of the path map and leaves its owner's list.
    ~CGdBuilding() override;

    // Key 21 deletes the building (the caller must not touch it afterwards); key 31 runs the auto-repair
    // and comes again 20 steps later.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    uint8_t GetTeam() const override { return m_Team; }
    uint32_t GetOwnerID() const override { return m_Owner; }
    void SetTeam(uint8_t team) override;
    bool IsAlive() const override;
    CGdTarget& FillTarget(CGdTarget& target) const override;
    // Level × the spell's power in the spell memory (1.0 for a spell it lacks); 0 without a spell memory.
    float GetSpellPower(uint32_t spellType) const override;
    // Kinds 2 and 7 do no harm to buildings; the listeners hear every hit.
    float Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage) override;
    uint16_t GetLevel() const override { return m_Level; }
    // Stands on the terrain, moves its path blocking along; in the editor the locators follow.
    void SetPosition(const CMatVector3& position) override;

    CGdEntityPositionList& GetPositionList() const { return *m_PositionList; }
    CGdEntityPositionListRanged& GetRangedPositionList() const { return *m_RangedList; }
    uint16_t GetType() const { return m_Type; }
    uint8_t GetRace() const { return m_Race; }
    uint8_t GetFlags() const { return m_Flags; }
    bool IsRTS() const { return (m_Flags & FLAG_RTS) != 0; }
    bool IsBuilt() const { return (m_Flags & FLAG_BUILT) != 0; }
    // The record of its type, RTS or NPC. A building read with a type the database lacks had that reported
    // once by the look-up; from then on the database's stand-in answers without another report.
    const CResBuildingBase& GetRecord() const;
    // The RTS record of its type under the same rule; for an RTS building.
    const CResBuildingRTS& GetRecordRTS() const;
    const CResModelList& GetModelList() const;
    void SetLevel(uint16_t level) { m_Level = level; }
    // Exactly 0x8 changing the decal bit tells the listeners.
    void SetFlag(uint8_t bits);
    void ClearFlag(uint8_t bits);

    // Types whose warrior-limit bonus counts once per owner (and that spawn initial workers).
    bool IsTypeInList() const;
    bool IsCombatType() const;
    // The good a building of this type takes in; 0 for none.
    uint32_t GetResourceKind() const;
    // The locator repair for the building's kind, then the rally point check; false when a locator lay off the
    // path map or the rally point had to move.
    bool CheckLocators();
    // The ids of the building upgrade aspect (running or finished), ascending; none without the aspect.
    std::vector<uint32_t> GetUpgradeIds() const;
    bool NeedsRepair() const;
    uint8_t GetHealthPercent() const;

    void SetOwner(uint32_t owner);
    void ApplyUpgrades();
    void CompleteConstruction(const std::vector<uint32_t>& upgradeIds);
    void AddLimitBonus();
    void RemoveLimitBonus();
    // Takes the model's collision shape, blocks the path map with it and, with a collision tree, gives the
    // building its box and a collision-mesh aspect.
    void CreateCollision();
    // The model's collision shape; null when it has none (or before CreateCollision).
    const CGeoMesh* GetCollisionShape() const { return m_CollisionShape; }
    // Runs the auto-repair once: a damaged building of a human owner calls up to two idle workers.
    void AutoRepair();

    void NotifyHit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage, uint32_t extra);
    // The building is being destroyed: its abilities hear of the crush, the listeners of the delay.
    void NotifyDestruction();
    // Told by the house-building job chain.
    void NotifyBuildEvent();
    // Told by the resource-collecting job chain when it delivers.
    void NotifyDelivery(uint32_t a, uint32_t b, uint32_t c);

    using CGdEntityPositioned::AddListener;
    using CGdEntityPositioned::HasListener;
    using CGdEntityPositioned::RemoveListener;
    void AddListener(CGdBuildingListener* listener, const char* description);
    void RemoveListener(CGdBuildingListener* listener);
    bool HasListener(const CGdBuildingListener* listener) const { return m_BuildingListeners.Has(listener); }

protected:
    // In the order a map load makes them: the upgrade aspects right after the rally point. A map holds finished
    // buildings only (its load completes every one): a building under construction lists the aspects its
    // completion makes instead of its construction aspect.
    std::vector<int32_t> GetMapOwnAspectTypes() const override;

private:
    // Whether the database has no record of the type in the table the flags pick.
    bool LacksRecord() const;
    CGdPlayerBase* GetOwnerPlayer() const;
    // The types of the aspects CompleteConstruction adds, in its order.
    std::vector<int32_t> GetCompletionAspectTypes() const;
    // RTS buildings: a rally point when the record produces units; upgrade aspects for the record's upgrades.
    void CreateRallyPoint();
    void CreateUpgradeAspects();
    // The path blocking of RTS buildings with a placement shape is not split into rectangles.
    bool BlocksWithoutSplit() const;
    // The spell memory of the record's spells; null when it lists none.
    const CGdAspectSpellMemory* CreateSpellMemory(const CResBuildingBase& record);
    void CreateLists();
    void FillLists();
    void CreateBaseAspects(float health, float armor);
    bool ChangesLimit(const CGdPlayerBase& player) const;
    void ReadMapRecord(CBaseStreamInput& in);
    void ReadSaveGameRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);

    uint32_t m_Owner = 0;
    uint16_t m_Type = 0;
    uint8_t m_Team = 1;
    uint8_t m_Race = 0;
    uint8_t m_Flags = 0;
    uint16_t m_Level = 0;
    bool m_StandIn = false;  // the type names no record of the database (reported once, where it was read)
    // The upgrades a stand-in's map record listed: it makes none of them, and saves them as read.
    std::vector<uint32_t> m_UpgradesRead;
    std::unique_ptr<CGdEntityPositionList> m_PositionList;
    std::unique_ptr<CGdEntityPositionListRanged> m_RangedList;
    const CGeoMesh* m_CollisionShape = nullptr;
    CGdListenerList<CGdBuildingListener> m_BuildingListeners;
};

// Constructs a building and registers it with the id administration; a throwing constructor's exception
// passes on.
CGdBuilding* CreateBuilding(const CMatVector3& position, float heading, uint16_t type, bool npc, uint16_t level,
                            uint32_t owner, bool built, uint8_t team);
