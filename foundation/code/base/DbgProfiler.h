#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "BaseSingleton.h"

// The process-wide store of profiling samples that the debug overlay's pages read. Sections are keyed by
// the address of their name (two equal texts at two addresses are two sections): pass string literals.
// Threading: GUI thread only.
class CDbgProfiler : public TBaseSingleton<CDbgProfiler> {
public:
    struct SSection {
        uint32_t calls = 0;
        int64_t ticks = 0;  // accumulated counter ticks
    };
    using SectionTable = std::unordered_map<const char*, SSection>;

    // Ticks per second of the high-resolution counter, read at creation.
    int64_t GetFrequency() const { return m_Frequency; }
    const SectionTable& GetSections() const { return m_Sections; }
    void Clear() { m_Sections.clear(); }

    // Records one call of `name` that took `ticks`: the call count grows by one, the ticks accumulate.
    void AddSample(const char* name, int64_t ticks);

private:
    friend class TBaseSingleton<CDbgProfiler>;
    CDbgProfiler();

    SectionTable m_Sections;
    int64_t m_Frequency = 0;
};

// Times the block it lives in as one call of the section `name` (a string literal: sections are keyed by
// its address). GUI thread only, like the profiler.
class CDbgProfileScope {
public:
    explicit CDbgProfileScope(const char* name);
    ~CDbgProfileScope();
    CDbgProfileScope(const CDbgProfileScope&) = delete;
    CDbgProfileScope& operator=(const CDbgProfileScope&) = delete;

private:
    const char* m_Name;
    int64_t m_Start;
};

// One section of the profiler as the debug pages keep it between frames: whether it reported in the last
// update, its calls and time then, and the times of the last 20 updates with their sum.
struct SDbgProfilerSnapshotEntry {
    static constexpr int kHistory = 20;
    int32_t active = 0;
    int32_t calls = 0;
    float time = 0.0f;  // counter ticks
    float history[kHistory] = {};
    int32_t historyIndex = 0;
    float historySum = 0.0f;

    void Push(float value);
};

// Sections by name, refreshed from the profiler once per frame (or step).
class CDbgProfilerSnapshot {
public:
    using Entries = std::map<std::string, SDbgProfilerSnapshotEntry>;

    // Takes over every section of the profiler; with `reset` the profiler starts counting afresh. Entries
    // whose section did not report get calls 0, time 0 and a 0 in their history.
    void Update(bool reset);
    void Clear() { m_Entries.clear(); }
    const Entries& GetEntries() const { return m_Entries; }
    // Null when the name never reported.
    const SDbgProfilerSnapshotEntry* Find(const std::string& name) const;

private:
    Entries m_Entries;
};
