#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDspIndices;

// The shared index lists that draw a leaf of a × a cells from its (a + 1)² grid vertices (vertex index
// row · (a + 1) + column, row along z): one per level of detail (step 2^level) and stitching mask. Mask bit 0:
// the side at row 0 borders a coarser neighbour; bit 1 the side at column a; bit 2 row a; bit 3 column 0. A
// stitched side uses only its boundary vertices at even multiples of the step, so no cracks open towards the
// coarser neighbour. The last level is built for mask 0 only. Entry (level, mask) = level × 16 + mask. Needs
// the buffer manager while lists exist.
class CTrnLodIndices {
public:
    static constexpr std::uint32_t kMasks = 16;

    // levels × 16 null lists with count 0.
    explicit CTrnLodIndices(std::uint32_t levels);
    ~CTrnLodIndices();
    CTrnLodIndices(const CTrnLodIndices&) = delete;
    CTrnLodIndices& operator=(const CTrnLodIndices&) = delete;

    // Builds every list for a leaf of a × a cells (a a multiple of 2^levels) into a 16-bit index list of
    // exactly its count, replacing the old one; returns true. A list the buffer manager refuses stays null
    // with count 0.
    bool Build(std::uint32_t a);

    // The triangle list of (level, mask) for a leaf of a cells, all triangles wound alike; 6k² − 3(k/2)s
    // indices for k = a / 2^level cells per side and s stitched sides.
    static std::vector<std::uint16_t> MakeList(std::uint32_t a, std::uint32_t level, std::uint32_t mask);

    std::uint32_t GetLevelCount() const { return m_Levels; }
    // Null for a list not built.
    CDspIndices* GetIndices(std::uint32_t level, std::uint32_t mask) const { return m_Lists[level * kMasks + mask].get(); }
    std::uint32_t GetIndexCount(std::uint32_t level, std::uint32_t mask) const { return m_Counts[level * kMasks + mask]; }
    // The vertex range the lists address: (a + 1)² after Build.
    std::uint32_t GetVertexRange() const { return m_VertexRange; }

private:
    std::uint32_t m_Levels;
    std::vector<std::unique_ptr<CDspIndices>> m_Lists;
    std::vector<std::uint32_t> m_Counts;
    std::uint32_t m_VertexRange = 0;
};
