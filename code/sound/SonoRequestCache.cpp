/*
 * Keeps sound requests by name and by whether they stream, so that a repeated request reuses its
 * sample data. Get hands out pointers that the cache owns, valid until Trim, Update or Clear
 * erases the entry. Hits lengthen an entry's life and Update shortens it, while Trim enforces the
 * byte budget when something new is created.
 */
#include "SonoRequestCache.h"

#include <cstdio>

#include "BaseStreamTextOutput.h"
#include "SonoClock.h"

namespace {

// Counted in ticks of at least a second: an entry starts with 2, gains 1 per hit and stops at 100.
constexpr uint32_t kSonoFirstTimeToLive = 2;
constexpr uint32_t kSonoMostTimeToLive = 100;

}  // namespace

CSonoRequestCache::~CSonoRequestCache() {
    Clear();
}

CSonoSoundRequest* CSonoRequestCache::Get(const std::string& name, ESonoChannelKind kind) {
    ++m_Requests;
    const Key key(name, kind == kSonoChannelStream);
    const auto found = m_Entries.find(key);
    if (found != m_Entries.end()) {
        ++m_Hits;
        if (found->second.timeToLive != kSonoMostTimeToLive) ++found->second.timeToLive;
        found->second.request->Reset();
        return found->second.request.get();
    }
    ++m_Created;
    auto request = std::make_unique<CSonoSoundRequest>(name, kind);
    m_Bytes += request->GetSampleData()->GetSize();
    // Trimming after the size is added but before the entry is stored means a new request is never
    // its own victim. One larger than the whole budget empties the cache and is still kept.
    Trim();
    SEntry& entry = m_Entries[key];
    entry.request = std::move(request);
    entry.timeToLive = kSonoFirstTimeToLive;
    return entry.request.get();
}

void CSonoRequestCache::Trim() {
    while (m_Bytes > m_Budget && !m_Entries.empty()) {
        auto victim = m_Entries.begin();
        // Among entries with equally little time left, the last in key order goes.
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (it->second.timeToLive <= victim->second.timeToLive) victim = it;
        Erase(victim);
    }
}

void CSonoRequestCache::Update() {
    m_TickTime += CSonoClock::GetDelta();
    if (m_TickTime < 1000) return;
    m_TickTime = 0;
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (it->second.timeToLive == 0) {
            // Erasing invalidates the iterator, so the tick ends here and later entries keep their
            // time.
            Erase(it);
            return;
        }
        --it->second.timeToLive;
    }
}

void CSonoRequestCache::Erase(Entries::iterator entry) {
    ++m_Removed;
    // The size must be read before the erase, which destroys the request.
    m_Bytes -= entry->second.request->GetSampleData()->GetSize();
    m_Entries.erase(entry);
}

void CSonoRequestCache::Clear() {
    while (!m_Entries.empty()) Erase(m_Entries.begin());
    m_Bytes = 0;
    m_TickTime = 0;
}

int32_t CSonoRequestCache::GetTimeToLive(const std::string& name, ESonoChannelKind kind) const {
    const auto it = m_Entries.find(Key(name, kind == kSonoChannelStream));
    return it == m_Entries.end() ? -1 : int32_t(it->second.timeToLive);
}

void CSonoRequestCache::Report(CBaseStreamTextOutput& out) const {
    out << "\n";
    out << "Size: " << m_Bytes << " / " << m_Budget << "\n";
    out << "Number of new created Samples: " << m_Created << "\n";
    out << "Number of removed Samples: " << m_Removed << "\n";
    out << "Number of not created Samples: " << m_Hits << "\n";
    out << "Number of Samples: " << unsigned(m_Entries.size()) << "\n";
    if (m_Requests != 0) out << "Efficiency: " << float(m_Hits) * 100.0f / float(m_Requests) << "%\n";
    out << std::string(68, '_') << "\n";
    for (const auto& [key, entry] : m_Entries) {
        char timeToLive[16];
        std::snprintf(timeToLive, sizeof(timeToLive), "%04u", entry.timeToLive);
        out << timeToLive << " -- " << entry.request->GetSampleData()->GetName() << " ("
            << SonoPriorityName(entry.request->GetPriority()) << ")\n";
    }
}
