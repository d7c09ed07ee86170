#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;

// A two-dimensional grid of bits: each row is (width + 31) / 32 words of 32 bits; the bit of cell (x, y) is
// bit x mod 32 of word y × ((width + 31) / 32) + x / 32. Saved as u32 width, u32 height and the words row
// by row. Plain value type.
class CGdBitGrid {
public:
    CGdBitGrid() = default;
    // All bits `set` (the unused bits past the width of a row included).
    CGdBitGrid(uint32_t width, uint32_t height, bool set = false);
    // Reads the saved form. A size whose words the stream cannot hold fails with the stream's read error.
    explicit CGdBitGrid(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const;

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetWordsPerRow() const { return uint32_t((uint64_t(m_Width) + 31) / 32); }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    // Preconditions: Contains(x, y).
    bool Get(uint32_t x, uint32_t y) const { return (m_Words[Word(x, y)] >> (x & 31)) & 1u; }
    void Set(uint32_t x, uint32_t y, bool value) {
        const uint32_t mask = 1u << (x & 31);
        uint32_t& word = m_Words[Word(x, y)];
        word = value ? (word | mask) : (word & ~mask);
    }
    // Every word 0 or all ones.
    void Fill(bool set);
    const std::vector<uint32_t>& GetWords() const { return m_Words; }

    bool operator==(const CGdBitGrid&) const = default;

private:
    size_t Word(uint32_t x, uint32_t y) const { return size_t(y) * GetWordsPerRow() + x / 32; }

    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<uint32_t> m_Words;
};
