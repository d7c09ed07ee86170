/*
 * Accumulates timed calls per section and turns them into snapshots for display. A
 * CDbgProfileScope reads the clock when built and hands the elapsed ticks to AddSample when
 * destroyed; CDbgProfilerSnapshot::Update later copies the totals and, on request, clears the
 * profiler so that counting restarts from zero.
 */
#include "DbgProfiler.h"

#include "OsClock.h"

CDbgProfiler::CDbgProfiler() : m_Frequency(os::GetClockFrequency()) {}

void CDbgProfiler::AddSample(const char* name, int64_t ticks) {
    SSection& section = m_Sections[name];
    ++section.calls;
    section.ticks += ticks;
}

CDbgProfileScope::CDbgProfileScope(const char* name) : m_Name(name), m_Start(os::GetClockTicks()) {}

CDbgProfileScope::~CDbgProfileScope() {
    CDbgProfiler::GetInstance().AddSample(m_Name, os::GetClockTicks() - m_Start);
}

void SDbgProfilerSnapshotEntry::Push(float value) {
    // historyIndex is the slot to write next, so it holds the oldest of the 20 values; that one
    // leaves the sum as the new one enters.
    historySum += value - history[historyIndex];
    history[historyIndex] = value;
    historyIndex = (historyIndex + 1) % kHistory;
}

void CDbgProfilerSnapshot::Update(bool reset) {
    for (auto& [name, entry] : m_Entries) entry.active = 0;
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    for (const auto& [name, section] : profiler.GetSections()) {
        // A null name is filed under the empty text, since a std::string cannot be built from
        // null.
        SDbgProfilerSnapshotEntry& entry = m_Entries[name ? name : ""];
        entry.active = 1;
        entry.calls = static_cast<int32_t>(section.calls);
        entry.time = static_cast<float>(section.ticks);
        entry.Push(entry.time);
    }
    if (reset) profiler.Clear();
    for (auto& [name, entry] : m_Entries) {
        if (entry.active) continue;
        entry.calls = 0;
        entry.time = 0.0f;
        entry.Push(0.0f);
    }
}

const SDbgProfilerSnapshotEntry* CDbgProfilerSnapshot::Find(const std::string& name) const {
    auto it = m_Entries.find(name);
    return it == m_Entries.end() ? nullptr : &it->second;
}
