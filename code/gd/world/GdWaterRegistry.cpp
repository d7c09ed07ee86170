/*
 * Keeps a grid of 16-bit water ids, one per cell, and a table from id to water entity; a position
 * is resolved by GetCell and then GetWater. The last id given out is a single counter shared by
 * all registries, saved and restored along with the grid. Entities are not part of the record, so
 * after loading they have to be entered again through Register.
 */
#include "GdWaterRegistry.h"

#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseRegistration.h"
#include "BaseStream.h"

namespace {
uint16_t g_LastWaterId = 0;
}

CGdWaterRegistry::CGdWaterRegistry(uint32_t width, uint32_t height)
    : m_Cells(size_t(width) * height, 0), m_Width(width), m_Height(height) {}

CGdWaterRegistry::CGdWaterRegistry(CBaseStreamInput& in, uint32_t width, uint32_t height) {
    in >> m_Width >> m_Height;
    // The world reads its cells by its own size: a registry of another size would be read past its end.
    if (m_Width != width || m_Height != height) {
        throw std::runtime_error("CGdWaterRegistry::CGdWaterRegistry: size " + std::to_string(m_Width) +
                                 " x " + std::to_string(m_Height) + " differs from the world's " +
                                 std::to_string(width) + " x " + std::to_string(height));
    }
    BaseReadArray(in, uint64_t(m_Width) * m_Height, m_Cells);
    uint16_t last = 0;
    in >> last;
    // Set only once everything has been read, so a failed load leaves the shared counter as it
    // was.
    g_LastWaterId = last;
}

void CGdWaterRegistry::Save(CBaseStreamOutput& out) const {
    out << m_Width << m_Height;
    BaseWriteArray(out, m_Cells);
    out << g_LastWaterId;
}

// Cells lie row by row: with a width of 100, cell (3, 2) is item 203. Off the grid the answer is
// 0, an id AllocateWaterId never gives out.
uint16_t CGdWaterRegistry::GetCell(int64_t x, int64_t y) const {
    return Contains(x, y) ? m_Cells[size_t(y) * m_Width + size_t(x)] : 0;
}

void CGdWaterRegistry::SetCell(int64_t x, int64_t y, uint16_t id) {
    if (Contains(x, y)) m_Cells[size_t(y) * m_Width + size_t(x)] = id;
}

uint16_t CGdWaterRegistry::AllocateWaterId(CGdEntity* water) {
    // Every id taken: the counter would go round for ever.
    if (m_Waters.size() >= 65535) {
        AssertFailedMsg(".\\GdWaterRegistry.cpp", __LINE__, "CGdWaterRegistry::AllocateWaterId",
                        "no free water id");
        return 0;
    }
    // Searches upwards from the last id, skipping 0 and ids in use: after 65535 the counter wraps
    // to 0 and moves on to 1. The check above guarantees a free id, so the loop ends.
    do {
        ++g_LastWaterId;
        if (g_LastWaterId == 0) ++g_LastWaterId;
    } while (IsRegistered(g_LastWaterId));
    m_Waters[g_LastWaterId] = water;
    BaseNoteRegistration("CGdWaterRegistry::AllocateWaterId");
    return g_LastWaterId;
}

// An id already in the table is taken over by the new entity.
void CGdWaterRegistry::Register(uint16_t id, CGdEntity* water) {
    m_Waters[id] = water;
    BaseNoteRegistration("CGdWaterRegistry::Register");
}

// Searches by entity, so all its ids go at once. The cells keep their numbers, for which GetWater
// then answers null.
void CGdWaterRegistry::Unregister(const CGdEntity* water) {
    std::erase_if(m_Waters, [water](const auto& entry) { return entry.second == water; });
}

CGdEntity* CGdWaterRegistry::GetWater(uint16_t id) const {
    auto found = m_Waters.find(id);
    return found == m_Waters.end() ? nullptr : found->second;
}

uint16_t CGdWaterRegistry::GetLastWaterId() {
    return g_LastWaterId;
}

void CGdWaterRegistry::SetLastWaterId(uint16_t id) {
    g_LastWaterId = id;
}
