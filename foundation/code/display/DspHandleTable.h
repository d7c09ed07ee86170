#pragma once

#include <cstdint>
#include <vector>

// A table of fixed capacity whose entries are addressed by index. Entries never move, so an index is a stable
// handle until it is removed. Add takes the lowest free index. Not thread-safe.
template <typename T>
class TDspHandleTable {
public:
    explicit TDspHandleTable(std::int32_t capacity) : m_Entries(static_cast<std::size_t>(capacity > 0 ? capacity : 0)) {}

    std::int32_t GetCapacity() const { return static_cast<std::int32_t>(m_Entries.size()); }
    std::int32_t GetCount() const { return m_Count; }
    // 0 when the table is empty.
    std::int32_t GetHighestUsed() const { return m_HighestUsed; }
    // The capacity when the table is full.
    std::int32_t GetLowestFree() const { return m_LowestFree; }

    // → the index, or −1 when the table is full.
    std::int32_t Add(const T& value) {
        if (m_Count >= GetCapacity()) return -1;
        const std::int32_t index = m_LowestFree;
        m_Entries[static_cast<std::size_t>(index)] = Entry{value, true};
        ++m_Count;
        if (index > m_HighestUsed) m_HighestUsed = index;
        do {
            ++m_LowestFree;
        } while (m_LowestFree < GetCapacity() && m_Entries[static_cast<std::size_t>(m_LowestFree)].used);
        return index;
    }

    // Nothing for an index that is not in use.
    void Remove(std::int32_t index) {
        if (!IsUsed(index)) return;
        m_Entries[static_cast<std::size_t>(index)] = Entry{};
        --m_Count;
        if (index == m_HighestUsed) {
            std::int32_t below = index - 1;
            while (below >= 0 && !m_Entries[static_cast<std::size_t>(below)].used) --below;
            m_HighestUsed = below >= 0 ? below : 0;
        }
        if (index < m_LowestFree) m_LowestFree = index;
    }

    bool IsUsed(std::int32_t index) const {
        return index >= 0 && index <= m_HighestUsed && index < GetCapacity() &&
               m_Entries[static_cast<std::size_t>(index)].used;
    }
    // The value of a used entry; a default value for an index that is not in use.
    T Get(std::int32_t index) const { return IsUsed(index) ? m_Entries[static_cast<std::size_t>(index)].value : T{}; }

    // Iteration over the used entries in increasing index order: → index, or −1 past the last.
    std::int32_t IterateFirst() {
        m_Cursor = -1;
        return IterateNext();
    }
    std::int32_t IterateNext() {
        for (++m_Cursor; m_Cursor <= m_HighestUsed && m_Cursor < GetCapacity(); ++m_Cursor)
            if (m_Entries[static_cast<std::size_t>(m_Cursor)].used) return m_Cursor;
        return -1;
    }
    std::int32_t GetCursor() const { return m_Cursor; }

private:
    struct Entry {
        T value{};
        bool used = false;
    };
    std::vector<Entry> m_Entries;
    std::int32_t m_Count = 0;
    std::int32_t m_HighestUsed = 0;
    std::int32_t m_LowestFree = 0;
    std::int32_t m_Cursor = -1;
};
