#pragma once

#include <cstdint>
#include <vector>

class CTrnSector;

// A reusable list of sectors (not owned): appending to a full list doubles the capacity (1 from 0); Clear
// sets the count and the read cursor to 0 and keeps the storage, so per-frame lists allocate only while they
// grow.
class CTrnSectorList {
public:
    explicit CTrnSectorList(std::uint32_t capacity = 0);

    void Append(CTrnSector* sector);
    void Clear();

    std::uint32_t GetCount() const { return m_Count; }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_Items.size()); }
    // Precondition: index < GetCount().
    CTrnSector* Get(std::uint32_t index) const { return m_Items[index]; }
    // The item at the read cursor, advancing it; null once every item was read.
    CTrnSector* Next();
    void Rewind() { m_Cursor = 0; }

private:
    std::vector<CTrnSector*> m_Items;  // size() is the capacity
    std::uint32_t m_Count = 0;
    std::uint32_t m_Cursor = 0;
};
