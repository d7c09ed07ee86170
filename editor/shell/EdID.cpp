/*
 * Keeps two maps in step: id to reference, and reference to the set of ids that hold it. Register,
 * Set and Remove change both, so look-ups from either side agree. Remove then passes the withdrawn
 * id to the listeners, who no longer find it in either map.
 */
#include "EdID.h"

#include <algorithm>

uint32_t CEdID::Register(const CGdEntityRef& ref) {
    if (const uint32_t id = FindEntity(ref)) return id;
    // Incremented before use, so the first id is 1 and 0 stays free as FindEntity's answer for no
    // entry.
    m_IDs[++m_Counter] = ref;
    m_ByRef[ref].insert(m_Counter);
    return m_Counter;
}

uint32_t CEdID::FindEntity(const CGdEntityRef& ref) const {
    const auto it = m_ByRef.find(ref);
    return it != m_ByRef.end() ? *it->second.begin() : 0;
}

const CGdEntityRef* CEdID::Find(uint32_t id) const {
    const auto it = m_IDs.find(id);
    return it != m_IDs.end() ? &it->second : nullptr;
}

void CEdID::Set(uint32_t id, const CGdEntityRef& ref) {
    const auto it = m_IDs.find(id);
    // The old reference is the key into m_ByRef, so it is unindexed before being overwritten: once
    // id 3 moves from A to B, FindEntity(A) no longer yields 3.
    if (it != m_IDs.end()) Unindex(id, it->second);
    m_IDs[id] = ref;
    m_ByRef[ref].insert(id);
}

void CEdID::Unindex(uint32_t id, const CGdEntityRef& ref) {
    const auto it = m_ByRef.find(ref);
    if (it == m_ByRef.end()) return;
    it->second.erase(id);
    // FindEntity reads the first element unchecked, so no empty set may stay behind.
    if (it->second.empty()) m_ByRef.erase(it);
}

void CEdID::Remove(uint32_t id) {
    const auto it = m_IDs.find(id);
    if (it == m_IDs.end()) return;
    Unindex(id, it->second);
    m_IDs.erase(it);
    // A listener told here may remove (and delete) another one; such a listener is skipped rather than
    // called through a dangling pointer. Listeners added meanwhile hear of the next removal.
    const auto listeners = m_Listeners;
    for (const auto& told : listeners) {
        auto* listener = told.first;
        const bool registered = std::any_of(m_Listeners.begin(), m_Listeners.end(),
                                            [listener](const auto& entry) { return entry.first == listener; });
        if (registered) listener->OnIDRemoved(id);
    }
}

void CEdID::AddListener(CEdIDListener* listener, const char* name) {
    m_Listeners.emplace_back(listener, name);
}

void CEdID::RemoveListener(CEdIDListener* listener) {
    const auto it = std::find_if(m_Listeners.begin(), m_Listeners.end(),
                                 [listener](const auto& entry) { return entry.first == listener; });
    if (it != m_Listeners.end()) m_Listeners.erase(it);
}
