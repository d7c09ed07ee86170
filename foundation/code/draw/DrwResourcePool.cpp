/*
 * Keeps one loaded resource per file name and counts its users, so each successful Acquire has to
 * be matched by one Release, which finds the entry by pointer.
 */
#include "DrwResourcePool.h"

#include "DrwResource.h"

CDrwResourcePool::CDrwResourcePool() = default;
CDrwResourcePool::~CDrwResourcePool() = default;

CDrwResource* CDrwResourcePool::Acquire(const std::string& fileName) {
    if (auto found = m_Entries.find(fileName); found != m_Entries.end()) {
        ++found->second.count;
        return found->second.resource.get();
    }
    // Loaded before the map is touched, so a failed load leaves no half-made entry.
    auto resource = std::make_unique<CDrwResource>(fileName, 0);
    CDrwResource* result = resource.get();
    m_Entries.emplace(fileName, SEntry{1, std::move(resource)});
    return result;
}

void CDrwResourcePool::Release(const CDrwResource* resource) {
    // A linear search, since the map is ordered by name and only the pointer is known.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (it->second.resource.get() != resource) continue;
        if (it->second.count <= 1)
            m_Entries.erase(it);
        else
            --it->second.count;
        return;
    }
}

uint32_t CDrwResourcePool::GetReferenceCount(const std::string& fileName) const {
    const auto found = m_Entries.find(fileName);
    return found == m_Entries.end() ? 0 : found->second.count;
}
