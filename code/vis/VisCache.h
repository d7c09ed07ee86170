#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// Objects loaded from files, shared by file name (compared exactly as given: no case folding, no path
// normalisation), with use counts: a name is loaded once however many visuals show it. A load that throws a
// runtime error stores nothing (the next Get tries again). The objects are owned and go with the cache.
// T is built from the name by the factory (by default T's constructor from the name). GUI thread only.
template <typename T>
struct SVisCacheConstruct {
    template <typename Key>
    std::unique_ptr<T> operator()(const Key& name) const {
        return std::make_unique<T>(name);
    }
};

template <typename Key, typename T, typename Factory = SVisCacheConstruct<T>>
class CVisCache {
public:
    struct SEntry {
        int useCount = 0;
        std::unique_ptr<T> object;
    };

    virtual ~CVisCache() = default;

    // The stored object with one more use, or a new one with use count 1; null when the load throws.
    T* Get(const Key& name) {
        const auto it = m_Entries.find(name);
        if (it != m_Entries.end()) {
            ++it->second.useCount;
            return it->second.object.get();
        }
        std::unique_ptr<T> object;
        try {
            object = Factory{}(name);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
        if (!object) return nullptr;
        T* raw = object.get();
        m_Entries.emplace(name, SEntry{1, std::move(object)});
        return raw;
    }

    void ResetUseCounts() {
        for (auto& [name, entry] : m_Entries) entry.useCount = 0;
    }
    // Deletes every entry no one used since the last reset.
    void Purge() {
        for (auto it = m_Entries.begin(); it != m_Entries.end();) {
            if (it->second.useCount == 0)
                it = m_Entries.erase(it);
            else
                ++it;
        }
    }
    // Gives one use of the object back (the first entry holding it, in key order); the last use deletes it.
    // An object no entry holds changes nothing.
    void Release(const T* object) {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
            if (it->second.object.get() != object) continue;
            if (it->second.useCount == 1)
                m_Entries.erase(it);
            else
                --it->second.useCount;
            return;
        }
    }

    // The use count of a name; 0 when it is not stored.
    int GetUseCount(const Key& name) const {
        const auto it = m_Entries.find(name);
        return it == m_Entries.end() ? 0 : it->second.useCount;
    }
    bool Contains(const Key& name) const { return m_Entries.count(name) != 0; }
    std::size_t GetSize() const { return m_Entries.size(); }
    void Clear() { m_Entries.clear(); }

private:
    std::map<Key, SEntry> m_Entries;
};
