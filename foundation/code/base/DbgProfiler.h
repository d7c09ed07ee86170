#pragma once

#include <cstdint>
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
