/*
 * Keeps spell ids in numbered slots, with a spell book and a spell memory built on one base list.
 * The base finds free slots, looks spells up and stores the slot map; the memory adds a second map
 * of steps under the same slot numbers, so a spell reaches its step through its slot. Both maps
 * share one record body, and loading fills in missing slots without overwriting those present. In
 * a dump, the derived class prints its own checksum around the base's block.
 */
#include "RPGSpellBase.h"

#include <stdexcept>
#include <vector>

#include "RPGRecord.h"

namespace {
// u16 count, then per entry u16 slot and u32 value: the list's and the steps' body.
CRPGSpellBase::SpellMap ReadSpellSlotValues(CBaseStreamInput& in) {
    uint16_t count = 0;
    in >> count;
    CRPGSpellBase::SpellMap read;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t slot = 0;
        uint32_t value = 0;
        in >> slot >> value;
        read.emplace(slot, value);  // a repeated slot keeps the first
    }
    return read;
}

void WriteSpellSlotValues(CBaseStreamOutput& out, const CRPGSpellBase::SpellMap& entries) {
    out << uint16_t(entries.size());
    for (const auto& [slot, value] : entries) out << slot << value;
}
}  // namespace

uint16_t CRPGSpellBase::AddSpell(uint32_t spell) {
    const uint16_t slot = FindFreeSlot();
    // FindFreeSlot answers 0xFFFF both when that last slot is the free one and when nothing is
    // free; looking the slot up tells the two apart, so a full list is not overwritten.
    if (slot == kNoSlot && m_Spells.count(kNoSlot)) return kNoSlot;
    m_Spells[slot] = spell;
    return slot;
}

uint32_t CRPGSpellBase::ClearSlot(uint16_t slot) {
    const auto it = m_Spells.find(slot);
    if (it == m_Spells.end()) return 0;
    // Copied out first, because erasing the entry invalidates the iterator.
    const uint32_t spell = it->second;
    m_Spells.erase(it);
    return spell;
}

bool CRPGSpellBase::RemoveSpell(uint32_t spell) {
    const auto it = FindEntry(spell);
    if (it == m_Spells.end()) return false;
    m_Spells.erase(it);
    return true;
}

uint16_t CRPGSpellBase::FindFreeSlot() const {
    // Wider than a slot number, so that it can reach 65536 after a full list instead of wrapping
    // to 0.
    uint32_t expected = 0;
    for (const auto& entry : m_Spells) {
        // The map is in ascending order, so the first mismatch is the lowest gap: with slots 0, 1
        // and 3 the third entry is compared with 2, and 2 is returned.
        if (entry.first != expected) return uint16_t(expected);
        ++expected;
    }
    return expected > kNoSlot ? kNoSlot : uint16_t(expected);
}

void CRPGSpellBase::Crc(CBaseStreamOutput& out) const {
    out << uint32_t(m_Spells.size());
    for (const auto& entry : m_Spells) out << entry.first;
}

uint32_t CRPGSpellBase::GetSpell(uint16_t slot) const {
    const auto it = m_Spells.find(slot);
    return it == m_Spells.end() ? 0 : it->second;
}

CRPGSpellBase::SpellMap CRPGSpellBase::GetSpellsInRange(uint16_t first, uint16_t count) const {
    // Summed in 32 bits: first 65530 with count 10 ends at 65540, where 16 bits would wrap to 4
    // and give an empty range.
    const uint32_t end = uint32_t(first) + count;
    SpellMap range;
    for (auto it = m_Spells.lower_bound(first); it != m_Spells.end() && it->first < end; ++it) range.insert(*it);
    return range;
}

void CRPGSpellBase::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) throw std::runtime_error("CRPGSpellBase::Load: wrong version!");
    const SpellMap read = ReadSpellSlotValues(in);
    // insert skips slots that are already there, and it runs after the whole record has been read.
    m_Spells.insert(read.begin(), read.end());
}

void CRPGSpellBase::Save(CBaseStreamOutput& out) const {
    out << uint8_t(1);
    WriteSpellSlotValues(out, m_Spells);
}

CRPGSpellBase::SpellMap::const_iterator CRPGSpellBase::FindEntry(uint32_t spell) const {
    for (auto it = m_Spells.begin(); it != m_Spells.end(); ++it)
        if (it->second == spell) return it;
    return m_Spells.end();
}

uint16_t CRPGSpellBase::FindSpell(uint32_t spell) const {
    const auto it = FindEntry(spell);
    return it == m_Spells.end() ? kNoSlot : it->first;
}

void CRPGSpellBase::Dump(CBaseStreamTextOutput& out) const {
    DumpBase(out);
}

// The list's block, its checksum over the list's own feed.
void CRPGSpellBase::DumpBase(CBaseStreamTextOutput& out) const {
    out << "# CRPGSpellBase #\n";
    // The qualified call bypasses the override, so for a spell memory this line covers the slot
    // list alone, without the steps.
    out << "Crc: " << unsigned(RpgChecksum([&](CBaseStreamOutput& crc) { CRPGSpellBase::Crc(crc); })) << "\n";
    out << "Size: " << unsigned(m_Spells.size()) << "\n";
    for (const auto& entry : m_Spells)
        out << "Slot, Spell : " << unsigned(entry.first) << ", " << unsigned(entry.second) << "\n";
    out << "# CRPGSpellBase #\n";
}

void CRPGSpellBook::Dump(CBaseStreamTextOutput& out) const {
    out << "# CRPGSpellBook #\n";
    out << "Crc: " << unsigned(RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); })) << "\n";
    DumpBase(out);
    out << "# CRPGSpellBook #\n";
}

void CRPGSpellMemory::Dump(CBaseStreamTextOutput& out) const {
    out << "# CRPGSpellMemory #\n";
    // Covers list and steps together, unlike the checksum that DumpBase prints inside this block.
    out << "Crc: " << unsigned(RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); })) << "\n";
    DumpBase(out);
    out << "Size: " << unsigned(m_Steps.size()) << "\n";
    for (const auto& [slot, step] : m_Steps)
        out << "Slot, ReCastStep: " << unsigned(slot) << ", " << unsigned(step) << "\n";
    out << "# CRPGSpellMemory #\n";
}

void CRPGSpellMemory::Crc(CBaseStreamOutput& out) const {
    CRPGSpellBase::Crc(out);
    WriteSpellSlotValues(out, m_Steps);
}

void CRPGSpellMemory::Load(CBaseStreamInput& in) {
    // Both parts are read into a temporary, so an error in the second part leaves the list
    // untouched as well.
    CRPGSpellMemory read;
    read.CRPGSpellBase::Load(in);
    uint8_t version = 0;
    in >> version;
    if (version != 1) throw std::runtime_error("CRPGSpellMemory::Load: wrong version!");
    const StepMap steps = ReadSpellSlotValues(in);
    for (const auto& [slot, spell] : read.GetSpells())
        if (!GetSpells().count(slot)) SetSlot(slot, spell);
    m_Steps.insert(steps.begin(), steps.end());
}

void CRPGSpellMemory::Save(CBaseStreamOutput& out) const {
    CRPGSpellBase::Save(out);
    out << uint8_t(1);
    WriteSpellSlotValues(out, m_Steps);
}

void CRPGSpellMemory::SetReCastStep(uint32_t spell, uint32_t step) {
    const auto it = FindEntry(spell);
    // The step is filed under the lowest slot holding the spell.
    if (it != GetSpells().end()) m_Steps[it->first] = step;
}

std::map<uint32_t, uint32_t> CRPGSpellMemory::GetReCastSteps() const {
    std::map<uint32_t, uint32_t> steps;
    for (const auto& [slot, spell] : GetSpells()) {
        const auto it = m_Steps.find(slot);
        // emplace keeps the first entry for a spell: if it sits in slots 2 and 5, the step of slot
        // 2 is reported, the same slot SetReCastStep writes.
        steps.emplace(spell, it == m_Steps.end() ? 0u : it->second);
    }
    return steps;
}
