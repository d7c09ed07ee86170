#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GdEntityRef.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// How much a figure hates other entities: at most 10 entries (the changing operations keep that limit),
// in ascending hate value, entries of equal value in the order they were inserted. No entry has value 0.
// An entity normally stands in the list once; look-ups act on its first entry. Kept by the hate aspect and
// saved with it in save games only. Single-threaded.
class CGdHateList {
public:
    static constexpr size_t kMaxEntries = 10;
    static constexpr uint8_t kSaveVersion = 1;

    struct SEntry {
        uint32_t HateValue = 0;
        CGdEntityRef Entity;
        bool operator==(const SEntry&) const = default;
    };

    // Values between -1 and 1 (exclusive) change nothing. A listed entity is re-entered with the new value
    // (dropped for 0 or less); a newcomer to a full list replaces the smallest entry only when it beats it.
    void SetHate(const CGdEntityRef& entity, float value);
    // Deltas between -1 and 1 (exclusive) change nothing, nor does an unlisted entity. The new value is the
    // old one plus the delta, rounded to float; 0 or less drops the entry. The delta is taken in double
    // precision so that one formed in double (the hate aspect's decay) is tested before any rounding.
    void AddHate(const CGdEntityRef& entity, double delta);
    // 0 when the entity is not listed.
    uint32_t GetHate(const CGdEntityRef& entity) const;
    void Remove(const CGdEntityRef& entity);

    // Version 1, u32 count, then per entry the u32 value and the 12-byte reference.
    void Save(CBaseStreamOutput& out) const;
    // Another version leaves the list as it is and reads nothing more. Otherwise the saved entries are added
    // as they are, without the limit or the value rules. Throws the stream's error on short data (also when
    // the count cannot fit in what is left).
    // Returns false when the record was of another version (nothing more read), true otherwise; the version
    // read goes to `version` when given.
    bool Load(CBaseStreamInput& in, uint8_t* version = nullptr);
    void Clear() { m_Entries.clear(); }
    // Per entry the value and the reference; no version, no count.
    void Crc(CBaseStreamOutput& checksum) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    const std::vector<SEntry>& GetEntries() const { return m_Entries; }

private:
    std::vector<SEntry>::iterator Find(const CGdEntityRef& entity);
    void Insert(uint32_t value, const CGdEntityRef& entity);

    std::vector<SEntry> m_Entries;
};
