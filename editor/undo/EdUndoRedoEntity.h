#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EdID.h"
#include "EdUndoRedoBase.h"
#include "GdAspectLoot.h"
#include "GdWater.h"
#include "GeoAABox.h"
#include "MatVector3.h"
#include "ResItemSlot.h"

class CGdEntity;
class CGdEntityPositioned;

// The undo entry of placed, removed and changed entities. Each record holds a snapshot of one entity, rich
// enough to build it again after it was deleted and to exchange every editable value with its current one.
// Entities are named by their editor id (CEdID): a re-created entity gets a new game id and the same editor
// id, so older and newer entries naming it keep working.
//
// Callers: placing adds the new entity as ePlaced, then pushes; deleting adds each entity as eRemoved before
// deleting it; changing adds eModified before the first change. A type change adds the old entity as
// eRemoved, deletes it, creates the new one, adds it as ePlaced and calls SetFlag(1).
//
// Registered with CEdID as a listener for its whole life: a withdrawn editor id drops its records.
// Inconsistencies (a lost editor id, a category it cannot build) are reported through the assertion
// reporter; the entry then goes on with the next record. GUI thread only.
class CEdUndoRedoEntity : public CEdUndoRedoBase, public CEdIDListener {
public:
    enum EKind : uint32_t { ePlaced = 1, eRemoved = 2, eModified = 3 };

    struct SKitEntry {
        uint32_t ID = 0;
        uint16_t Value = 0;
        bool operator==(const SKitEntry&) const = default;
    };

    // One entity's snapshot. Fields a category does not use stay zero or empty.
    struct SEntityInfo {
        uint32_t Kind = 0;
        uint32_t EditorID = 0;
        // Unit, building, object or resource type.
        uint16_t Type = 0;
        // Figures: an RTS unit; buildings: the RTS flag bit.
        uint32_t FlagA = 0;
        float Pitch = 0.0f;
        float Angle = 0.0f;
        float Roll = 0.0f;
        CMatVector3 Position;
        // The NPC tag; a script group's or player kit's name.
        std::string Tag;
        std::string PlayerKit;
        uint16_t Level = 0;
        // The entity's team; 255 for none.
        uint8_t PlayerNumber = 0;
        float HeightDelta = 0.0f;
        // Resource objects: the amount left when captured, so a deleted deposit comes back as it was.
        uint16_t ResourceAmount = 0;
        std::vector<CGdLootEntry> Loot;
        uint32_t Sphere = 0;
        float SizeX = 0.0f;
        float SizeZ = 0.0f;
        float Radius = 0.0f;
        float Scale = 0.0f;
        std::string TravelStoneHeader;
        std::string TravelStoneTag;
        std::string TravelStoneTarget;
        uint32_t LeverSwitchState = 0;
        uint32_t LeverEnabled = 0;
        std::string PortalUIString;
        std::string PortalTargetMap;
        std::string PortalTargetPoint;
        uint32_t PortalEnabled = 0;
        uint32_t Roaming = 0;
        uint32_t Merchant = 0;
        uint32_t MerchantEnabled = 0;
        float PriceFactor = 0.0f;
        std::vector<CResItemSlot> MerchantItems;
        uint16_t WorkerSpawn = 0;
        uint32_t BuildingFlag8 = 0;
        uint32_t BuildingFlag4 = 0;
        std::vector<uint32_t> Upgrades;
        std::string PortalPointName;
        std::string AtmoDaySound;
        std::string AtmoNightSound;
        float StartTime = 0.0f;
        float EndTime = 0.0f;
        // Per set: default opener, alternative opener, default loop, alternative loop.
        std::array<std::array<std::string, 4>, 2> MusicSets;
        float MusicStart = 0.0f;
        float MusicEnd = 0.0f;
        float AlternativeChance = 0.0f;
        uint32_t Tower = 0;
        std::string DefenseName;
        uint32_t TroupSize = 0;
        uint32_t Priority = 0;
        // The water's format version, as given to its constructor.
        uint32_t WaterValue = 0;
        CGdWater::SWaterData WaterData;
        std::vector<std::string> MemberTags;
        std::vector<SKitEntry> KitEntries;
        uint32_t KitActive = 0;
        bool operator==(const SEntityInfo&) const = default;
    };

    // An empty entry, registered with CEdID under "CEdUndoRedoEntity".
    explicit CEdUndoRedoEntity(std::string label);
    ~CEdUndoRedoEntity() override;

    // Captures `entity` (registered with the id administration) for a change of `kind`, giving it an editor
    // id when it has none. The first capture of an entity per kind wins; later ones add nothing.
    void AddEntity(CGdEntity* entity, uint32_t kind);
    // Room for that many more records, so that capturing a large selection does not copy the records over
    // and over while the list grows.
    void Reserve(size_t records) {
        m_Records.reserve(m_Records.size() + records);
        m_Captured.Reserve(records);
    }
    // Non-zero: every Apply reverses the order of the records first (undo walks them last to first).
    void SetFlag(uint32_t flag) { m_ReverseOrder = flag; }

    // Undoes (or redoes) every record: placements are deleted, removals created again, modifications
    // exchanged; then the label word is swapped.
    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return !m_Records.empty(); }

    // Drops every record of the withdrawn id.
    void OnIDRemoved(uint32_t id) override;

    const std::vector<SEntityInfo>& GetRecords() const { return m_Records; }

    // The box of a box zone of that extent, relative to the zone's position: x and z centred, y 0.001 to 5.
    static CGeoAABox ZoneBox(float sizeX, float sizeZ);

private:
    void UndoPlaceEntity(SEntityInfo& info);
    void UndoRemoveEntity(SEntityInfo& info);
    void UndoModifyEntity(SEntityInfo& info);
    // Builds a water from the record; null (after the report) when it cannot be placed.
    CGdWater* UndoRemoveWater(const SEntityInfo& info);

    // Fills the fields of `info` but kind and editor id from the entity. Precondition: `info` is fresh (built by
    // default, then given its kind and id); fields the entity has no value for keep their defaults.
    static void Capture(const CGdEntity& entity, SEntityInfo& info);
    // Writes the record's portal, travel-stone and lever values into the aspects the object carries.
    static void WriteObjectAspects(CGdEntity& object, const SEntityInfo& info);

    // The (kind, editor id) pairs of the records in one flat open-addressed table: the first-capture test
    // stays constant-time for large selections without an allocation per record.
    class CCaptureSet {
    public:
        bool Contains(uint32_t kind, uint32_t editorId) const;
        void Insert(uint32_t kind, uint32_t editorId);
        // Room for `count` more pairs without growing.
        void Reserve(size_t count);
        void Rebuild(const std::vector<SEntityInfo>& records);

    private:
        static uint64_t Key(uint32_t kind, uint32_t editorId) { return uint64_t(kind) << 32 | editorId; }
        size_t Slot(uint64_t key) const;

        std::vector<uint64_t> m_Slots;  // 0: empty (kinds start at 1)
        size_t m_Count = 0;
    };

    std::vector<SEntityInfo> m_Records;
    CCaptureSet m_Captured;
    uint32_t m_ReverseOrder = 0;
};
