#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;

// The joints each mesh of a mesh file uses (its matrix palette), one list per mesh in order. Stream form:
// u32 version; version 1: u32 list count, then per list u32 n and n × u16 joint indices. Other versions
// give an empty map.
class CDspJointMap {
public:
    CDspJointMap() = default;
    // Throws the stream's read error on short data or a count the data cannot hold.
    explicit CDspJointMap(CBaseStreamInput& in);

    const std::vector<std::vector<uint16_t>>& GetLists() const { return m_Lists; }

private:
    std::vector<std::vector<uint16_t>> m_Lists;
};
