#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "SonoSoundRequest.h"

class CBaseStreamTextOutput;

// Recently used requests by file name under a byte budget, so repeated sounds neither reread their file nor
// remake their request. Each entry has a time to live: 2 when made, one more per hit up to 100, one less
// per second; an entry at 0 expires (one per second). Like the sample data, entries are keyed by name and by
// whether they stream. Main thread only.
class CSonoRequestCache {
public:
    explicit CSonoRequestCache(uint32_t budget) : m_Budget(budget) {}
    ~CSonoRequestCache();
    CSonoRequestCache(const CSonoRequestCache&) = delete;
    CSonoRequestCache& operator=(const CSonoRequestCache&) = delete;

    // The cached request reset to its defaults, or a new one (trimming older entries to the budget). The
    // request stays the cache's; it lives until the cache erases it.
    CSonoSoundRequest* Get(const std::string& name, ESonoChannelKind kind);
    // Per frame: each full second of the sound clock counts every entry down and expires the first at 0.
    void Update();
    // Erases the entries with the smallest time to live (the last in name order among equals) while the
    // bytes exceed the budget; an entry over the budget on its own is admitted once nothing is left.
    void Trim();
    void Clear();
    float GetFillRatio() const { return m_Budget ? float(m_Bytes) / float(m_Budget) : 0.0f; }
    void Report(CBaseStreamTextOutput& out) const;

    uint32_t GetBytes() const { return m_Bytes; }
    size_t GetCount() const { return m_Entries.size(); }
    // The entry's time to live; -1 when it is not cached.
    int32_t GetTimeToLive(const std::string& name, ESonoChannelKind kind) const;

private:
    using Key = std::pair<std::string, bool>;  // name, streams
    struct SEntry {
        std::unique_ptr<CSonoSoundRequest> request;
        uint32_t timeToLive = 0;
    };
    using Entries = std::map<Key, SEntry>;

    void Erase(Entries::iterator entry);

    uint32_t m_TickTime = 0;
    uint32_t m_Bytes = 0;
    uint32_t m_Budget;
    uint32_t m_Requests = 0;
    uint32_t m_Created = 0;
    uint32_t m_Removed = 0;
    uint32_t m_Hits = 0;
    Entries m_Entries;
};
