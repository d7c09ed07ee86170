/*
 * Copies the profiler's sections into entries once per frame and keeps a ring of recent ticks with
 * its sum for each. Update marks every entry inactive, refreshes those that reported, then pushes
 * zero for the rest, so each ring advances exactly once per call.
 */
#include "DbgProfileTable.h"

#include "DbgProfiler.h"

void CDbgProfileTable::Push(SEntry& entry, float ticks) {
    entry.ringPosition = entry.ringPosition + 1 >= RING_SIZE ? 0 : entry.ringPosition + 1;
    // The slot still holds the value from 20 pushes ago, which must leave the sum before it is
    // overwritten.
    entry.ringSum -= entry.ring[entry.ringPosition];
    entry.ring[entry.ringPosition] = ticks;
    entry.ringSum += ticks;
}

void CDbgProfileTable::Update(bool consume) {
    for (auto& [name, entry] : m_Entries) entry.active = 0;

    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    for (const auto& [name, section] : profiler.GetSections()) {
        SEntry& entry = m_Entries[name];
        entry.active = 1;
        entry.calls = section.calls;
        entry.ticks = float(section.ticks);
        Push(entry, entry.ticks);
    }
    if (consume) profiler.Clear();

    for (auto& [name, entry] : m_Entries) {
        if (entry.active) continue;
        entry.calls = 0;
        entry.ticks = 0.0f;
        Push(entry, 0.0f);
    }
}
