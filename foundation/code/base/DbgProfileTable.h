#pragma once

#include <cstdint>
#include <map>

// One overlay page's view of the profiler: per section, the latest sample and a running sum over the last
// 20 frames. Entries are created on a section's first sample and kept; a frame without a sample pushes 0.
class CDbgProfileTable {
public:
    static constexpr uint32_t RING_SIZE = 20;

    struct SEntry {
        uint32_t active = 0;  // had a sample in the latest frame
        uint32_t calls = 0;
        float ticks = 0.0f;  // latest sample
        float ring[RING_SIZE] = {};
        uint32_t ringPosition = 0;  // 0 .. 19, the slot written last
        float ringSum = 0.0f;
    };
    // Ordered by the address of the section's name.
    using EntryTable = std::map<const char*, SEntry>;

    // One frame: takes the profiler's current sections; with `consume`, empties the profiler's table
    // afterwards. A page with two tables updates the first without consuming, then the second with.
    void Update(bool consume);

    const EntryTable& GetEntries() const { return m_Entries; }

private:
    static void Push(SEntry& entry, float ticks);

    EntryTable m_Entries;
};
