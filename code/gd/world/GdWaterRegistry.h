#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CGdEntity;

// Per cell of the world the id of the water area covering it (0: none), and the water areas by id. Part of
// the world's record: u32 width, u32 height, width × height u16 ids row by row, then the u16 last water id
// handed out. The water areas are not saved: each registers itself again when it is read.
//
// The last handed-out id is one counter for the whole process, saved and restored with the registry.
// Single-threaded (the game world's thread).
class CGdWaterRegistry {
public:
    // Every cell 0, no water.
    CGdWaterRegistry(uint32_t width, uint32_t height);
    // Reads the saved form of a registry for a world of width × height cells and sets the process-wide
    // counter. Throws std::runtime_error when the stored size is not the world's (before anything is
    // allocated), the stream's read error when the data is short.
    CGdWaterRegistry(CBaseStreamInput& in, uint32_t width, uint32_t height);

    void Save(CBaseStreamOutput& out) const;

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    // 0 for a cell outside the grid.
    uint16_t GetCell(int64_t x, int64_t y) const;
    // Nothing for a cell outside the grid.
    void SetCell(int64_t x, int64_t y, uint16_t id);
    const std::vector<uint16_t>& GetCells() const { return m_Cells; }

    // Advances the process-wide counter to the next id that is neither 0 nor registered, registers `water`
    // under it and returns it. With every id from 1 to 65535 registered, reports a critical error and
    // returns 0.
    uint16_t AllocateWaterId(CGdEntity* water);
    void Register(uint16_t id, CGdEntity* water);
    void Unregister(uint16_t id) { m_Waters.erase(id); }
    // Every id `water` is registered under (none when another water took its id over).
    void Unregister(const CGdEntity* water);
    bool IsRegistered(uint16_t id) const { return m_Waters.count(id) != 0; }
    // Null for an id that is not registered.
    CGdEntity* GetWater(uint16_t id) const;
    const std::map<uint16_t, CGdEntity*>& GetWaters() const { return m_Waters; }

    static uint16_t GetLastWaterId();
    static void SetLastWaterId(uint16_t id);

private:
    std::map<uint16_t, CGdEntity*> m_Waters;
    std::vector<uint16_t> m_Cells;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};
