#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "GdAspect.h"
#include "ResItemSlot.h"

// One entry of a loot list: a drop chance in per cent and the item it stands for (equipment or misc item
// by id, or a generic item to generate at a level from a skill class).
struct CGdLootEntry {
    uint8_t DropChance = 100;
    int32_t ItemType = 0;  // CResItemSlot's item types: 1 equipment, 2 generic, 3 misc
    uint32_t ItemID = 0;
    uint16_t Level = 0;
    uint32_t Skill = 0;

    bool operator==(const CGdLootEntry&) const = default;
};

// Makes its entity lootable (aspect type 6): the loot list a map author or a script fills, and the slots
// rolled from it, numbered from 0, which a looter takes. Maps carry the list, save games both. Owned by its
// entity; its destructor tells the owner's positioned-entity listeners that the loot is gone.
class CGdAspectLoot : public CGdAspect {
public:
    static constexpr uint8_t kMapVersion = 2;
    static constexpr uint8_t kSaveVersion = 1;
    // Both counts are saved as bytes.
    static constexpr size_t kMaxItems = 255;

    explicit CGdAspectLoot(CGdEntity& owner);
    // Mode 1: map version 2, or version 1 (entries without a drop chance, which get 100, and slots that are
    // read and dropped). Other modes: save version 1 with the list and the slots. Throws std::runtime_error
    // "CGdAspectLoot::CGdAspectLoot: map, unhandled version! (Version: N / Current: 2)" or "...: save,
    // unhandled version! (Version: N / Current: 1)", the stream's errors on short data.
    CGdAspectLoot(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdAspectLoot() override;

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The base part and CurrentLooter; the list and the slots are not fed.
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // False (nothing added) when the list already holds 255 entries.
    bool AddLootEntry(const CGdLootEntry& entry);
    // `index` must be valid (the editor passes its selected row).
    void SetLootEntry(size_t index, const CGdLootEntry& entry);
    void RemoveLootEntry(size_t index);
    // Puts the entries, in their order, in front of the list; those that would pass 255 are left out.
    void InsertLootEntries(const std::vector<CGdLootEntry>& entries);
    const std::vector<CGdLootEntry>& GetLootList() const { return m_LootList; }

    bool IsEmpty() const { return m_LootList.empty(); }
    bool HasNoLootSlots() const { return m_LootSlots.empty(); }
    bool HasLootSlot(uint16_t slot) const { return m_LootSlots.count(slot) != 0; }
    // A missing slot is a critical error; after Ignore the result is an empty slot.
    const CResItemSlot& GetLootSlot(uint16_t slot) const;
    void RemoveLootSlot(uint16_t slot) { m_LootSlots.erase(slot); }
    const std::map<uint16_t, CResItemSlot>& GetLootSlots() const { return m_LootSlots; }
    // False (nothing added) when the slot number is taken or 255 slots exist.
    bool AddLootSlot(uint16_t slot, const CResItemSlot& item);

    void RemoveGenericEntries();
    void RemoveGenericSlots();
    void RemoveEntriesOfItem(uint32_t item);
    void RemoveSlotsOfItem(uint32_t item);
    void Clear();

    // Replaces the slots by a roll of the list: one draw of the game generator per entry (0 to 100, an
    // entry yields when the draw is at most its drop chance); generic items are composed by the game
    // database with `value` and yield only when complete. Slots are numbered 0, 1, … in list order.
    void RollLoot(uint32_t value);
    // Drops empty-typed slots and numbers the rest 0, 1, … in their order.
    void RenumberLootSlots();

    bool GetShowChest() const { return m_ShowChest != 0; }
    void SetShowChest(bool show) { m_ShowChest = show ? 1 : 0; }
    uint32_t GetCurrentLooter() const { return m_CurrentLooter; }
    void SetCurrentLooter(uint32_t id) { m_CurrentLooter = id; }

private:
    void ReadEntries(CBaseStreamInput& in, bool withDropChance);

    uint32_t m_CurrentLooter = 0;
    std::vector<CGdLootEntry> m_LootList;
    std::map<uint16_t, CResItemSlot> m_LootSlots;
    uint8_t m_ShowChest = 1;
};
