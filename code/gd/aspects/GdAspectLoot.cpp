/*
 * Holds what an entity may drop and what it did drop. RollLoot turns the list of entries into
 * numbered slots by drawing from the game's random generator, and the slot methods then serve,
 * remove or renumber the result. List and slots are separate: editing the list does not touch
 * slots already rolled, and a new roll discards the old slots. Loading and saving share one entry
 * layout, with the slots added in save games. Every way of adding to either container keeps it
 * within 255, because the counts are stored in one byte.
 */
#include "GdAspectLoot.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdRandomGenerator.h"
#include "ResGenericItemID.h"
#include "ResMain.h"

namespace {
std::string LootVersionError(const char* form, unsigned version, unsigned current) {
    return std::string("CGdAspectLoot::CGdAspectLoot: ") + form + ", unhandled version! (Version: " +
           std::to_string(version) + " / Current: " + std::to_string(current) + ")";
}

// The save-game slot record: u16 number, u8 type, u32 item, generic id (14 bytes), u16 count.
CResItemSlot ReadSlot(CBaseStreamInput& in, uint16_t& number) {
    // The fields are read into locals first because they must leave the stream in exactly this
    // order, with the count behind the generic id.
    uint8_t type = 0;
    uint32_t item = 0;
    CResGenericItemID generic;
    uint16_t count = 0;
    in >> number >> type >> item;
    generic.Load(in);
    in >> count;
    return CResItemSlot(type, item, generic, count);
}
}  // namespace

CGdAspectLoot::CGdAspectLoot(CGdEntity& owner) : CGdAspect(owner, TYPE_LOOT) {}

CGdAspectLoot::CGdAspectLoot(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_LOOT, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (mode == 1) {
        // An unknown map record would leave the rest of the entity read out of step.
        if (version != 1 && version != kMapVersion)
            throw std::runtime_error(LootVersionError("map", version, kMapVersion));
        // Version 1 entries hold no drop chance, so they keep the default of 100 from
        // CGdLootEntry.
        ReadEntries(in, version == kMapVersion);
        if (version == 1) {
            // Older maps stored rolled slots; a map keeps only the list.
            uint8_t slots = 0;
            in >> slots;
            for (unsigned i = 0; i < slots; ++i) {
                uint16_t number = 0;
                // The result is dropped on purpose; the call only moves the stream past the
                // record.
                ReadSlot(in, number);
            }
        }
        return;
    }
    if (version != kSaveVersion) throw std::runtime_error(LootVersionError("save", version, kSaveVersion));
    ReadEntries(in, true);
    uint8_t slots = 0;
    in >> slots;
    for (unsigned i = 0; i < slots; ++i) {
        uint16_t number = 0;
        CResItemSlot slot = ReadSlot(in, number);
        // If a number occurs twice, the later record replaces the earlier one.
        m_LootSlots[number] = slot;
    }
}

CGdAspectLoot::~CGdAspectLoot() {
    // The checked cast allows for an owner that is not a positioned entity; then there is nobody
    // to notify.
    if (auto* positioned = dynamic_cast<CGdEntityPositioned*>(GetOwner())) positioned->NotifyLootRemoved();
}

void CGdAspectLoot::ReadEntries(CBaseStreamInput& in, bool withDropChance) {
    uint8_t count = 0;
    in >> count;
    m_LootList.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        CGdLootEntry entry;
        if (withDropChance) in >> entry.DropChance;
        // The type takes one byte in the stream but is an int32_t in the entry, hence the detour
        // through a local.
        uint8_t type = 0;
        in >> type >> entry.ItemID >> entry.Level >> entry.Skill;
        entry.ItemType = type;
        m_LootList.push_back(entry);
    }
}

int CGdAspectLoot::Trigger(uint32_t) {
    return 1;
}

void CGdAspectLoot::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_CurrentLooter;
}

void CGdAspectLoot::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // The cast to a byte loses nothing only while the list stays within kMaxItems, so any new way
    // of adding entries must keep that limit.
    out << (mode == 1 ? kMapVersion : kSaveVersion) << static_cast<uint8_t>(m_LootList.size());
    for (const CGdLootEntry& entry : m_LootList) {
        // The drop chance is written in both modes, which is why ReadEntries is told to expect it
        // for map version 2 and for saves.
        out << entry.DropChance << static_cast<uint8_t>(entry.ItemType) << entry.ItemID << entry.Level
            << entry.Skill;
    }
    if (mode == 1) return;
    out << static_cast<uint8_t>(m_LootSlots.size());
    for (const auto& [number, slot] : m_LootSlots) {
        // Must mirror ReadSlot field by field. The map yields the slots in ascending number.
        out << number << static_cast<uint8_t>(slot.GetType()) << slot.GetItem();
        slot.GetGenericItem().Save(out);
        out << slot.GetCount();
    }
}

void CGdAspectLoot::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectLoot #\n";
    CGdAspect::DebugDump(out);
    out << "CurrentLooter : " << unsigned(m_CurrentLooter) << "\n";
    out << "# \\AspectLoot #\n";
}

bool CGdAspectLoot::AddLootEntry(const CGdLootEntry& entry) {
    if (m_LootList.size() >= kMaxItems) return false;
    m_LootList.push_back(entry);
    return true;
}

void CGdAspectLoot::SetLootEntry(size_t index, const CGdLootEntry& entry) {
    // An index out of range makes at() throw std::out_of_range, whereas RemoveLootEntry ignores
    // one.
    m_LootList.at(index) = entry;
}

void CGdAspectLoot::RemoveLootEntry(size_t index) {
    if (index < m_LootList.size()) m_LootList.erase(m_LootList.begin() + static_cast<std::ptrdiff_t>(index));
}

void CGdAspectLoot::InsertLootEntries(const std::vector<CGdLootEntry>& entries) {
    // The inner min keeps the unsigned subtraction from wrapping. With 250 entries present and 10
    // given, room is 5, so the first 5 go in front and the other 5 are left out.
    const size_t room = kMaxItems - std::min(kMaxItems, m_LootList.size());
    const size_t taken = std::min(room, entries.size());
    m_LootList.insert(m_LootList.begin(), entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(taken));
}

const CResItemSlot& CGdAspectLoot::GetLootSlot(uint16_t slot) const {
    auto it = m_LootSlots.find(slot);
    if (it != m_LootSlots.end()) return it->second;
    AssertFailedMsg("GdAspectLoot", 296, "CGdAspectLoot::GetLootSlot", "CGdAspectLoot::GetLootSlot: illegal slot (Slot: %u)",
                    unsigned(slot));
    // Static, so that the returned reference stays valid after the call.
    static const CResItemSlot kNoSlot;
    return kNoSlot;
}

bool CGdAspectLoot::AddLootSlot(uint16_t slot, const CResItemSlot& item) {
    if (m_LootSlots.size() >= kMaxItems || m_LootSlots.count(slot)) return false;
    m_LootSlots.emplace(slot, item);
    return true;
}

void CGdAspectLoot::RemoveGenericEntries() {
    std::erase_if(m_LootList, [](const CGdLootEntry& e) { return static_cast<uint32_t>(e.ItemType) == CResItemSlot::TYPE_GENERIC; });
}

void CGdAspectLoot::RemoveGenericSlots() {
    std::erase_if(m_LootSlots, [](const auto& s) { return s.second.GetType() == CResItemSlot::TYPE_GENERIC; });
}

void CGdAspectLoot::RemoveEntriesOfItem(uint32_t item) {
    // Only the id is compared, whatever the entry's type.
    std::erase_if(m_LootList, [item](const CGdLootEntry& e) { return e.ItemID == item; });
}

void CGdAspectLoot::RemoveSlotsOfItem(uint32_t item) {
    // Generic slots made by RollLoot are built with item 0, so passing 0 would select those.
    std::erase_if(m_LootSlots, [item](const auto& s) { return s.second.GetItem() == item; });
}

void CGdAspectLoot::Clear() {
    // The current looter and the chest flag are not reset.
    m_LootList.clear();
    m_LootSlots.clear();
}

void CGdAspectLoot::RollLoot(uint32_t value) {
    m_LootSlots.clear();
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    uint16_t next = 0;
    for (const CGdLootEntry& entry : m_LootList) {
        // The draw comes before any check of the type, so an entry that yields nothing still uses
        // up a random number. Skipping it, or reordering the list, would shift the results of the
        // entries behind it.
        const uint16_t r = random.Next(100);
        // The comparison is inclusive: with a chance of 30 a draw of 30 yields and 31 does not,
        // and a chance of 0 still yields on a draw of 0.
        if (r > entry.DropChance) continue;
        const auto type = static_cast<uint32_t>(entry.ItemType);
        if (type == CResItemSlot::TYPE_EQUIPMENT || type == CResItemSlot::TYPE_MISC) {
            m_LootSlots.emplace(next++, CResItemSlot(type, entry.ItemID, CResGenericItemID(), 1));
        } else if (type == CResItemSlot::TYPE_GENERIC) {
            const CResGenericItemID generic =
                CResMain::GetInstance().CreateRandomGenericItem(0, entry.Level, entry.Skill, random, value);
            // The number advances only when a slot is really stored, so an incomplete item leaves
            // no gap.
            if (generic.IsComplete()) m_LootSlots.emplace(next++, CResItemSlot(CResItemSlot::TYPE_GENERIC, 0, generic, 1));
        }
    }
}

// Slots 0, 3 and 7 with an empty one at 3 become 0 and 1. Slot numbers taken before the call may
// therefore name another item afterwards.
void CGdAspectLoot::RenumberLootSlots() {
    std::map<uint16_t, CResItemSlot> renumbered;
    uint16_t next = 0;
    for (const auto& [number, slot] : m_LootSlots) {
        if (slot.GetType() != CResItemSlot::TYPE_EMPTY) renumbered.emplace(next++, slot);
    }
    m_LootSlots = std::move(renumbered);
}
