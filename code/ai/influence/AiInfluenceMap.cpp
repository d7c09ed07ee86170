/*
 * Forwards saving, loading, checksums and cell access to the layer store the map owns. Every cell
 * operation goes through Cells, which throws without a store and leaves the layer check to the
 * store. Versions taking x and z or a world point first turn them into a cell number with the
 * shared grid, so store and grid must have the same size.
 */
#include "AiInfluenceMap.h"

#include <cassert>
#include <stdexcept>

#include "AiInfluenceMapGrid.h"
#include "BaseStream.h"

CAiInfluenceMap::CAiInfluenceMap(std::unique_ptr<CAiInfluenceMapData> data) : m_Data(std::move(data)) {}

CAiInfluenceMap::~CAiInfluenceMap() = default;

void CAiInfluenceMap::Save(CBaseStreamOutput& out, int mode) const {
    if (mode != 2) return;
    out << kVersion;
    // The version byte is written even without a store, so Load finds it in either case.
    if (m_Data) m_Data->Save(out, mode);
}

void CAiInfluenceMap::Load(CBaseStreamInput& in, int mode) {
    if (mode != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version == kVersion && m_Data) m_Data->Load(in, mode);
}

void CAiInfluenceMap::Crc(CBaseStreamOutput& checksum) const {
    if (m_Data) m_Data->Crc(checksum);
}

CAiInfluenceMapData::Layer& CAiInfluenceMap::Cells(uint32_t layer) {
    if (!m_Data) throw std::out_of_range("CAiInfluenceMap: no layers");
    return m_Data->GetLayer(layer);
}

const CAiInfluenceMapData::Layer& CAiInfluenceMap::Cells(uint32_t layer) const {
    if (!m_Data) throw std::out_of_range("CAiInfluenceMap: no layers");
    return m_Data->GetLayer(layer);
}

uint16_t& CAiInfluenceMap::UncheckedCell(uint32_t cell, uint32_t layer) {
    // The layer is still checked in release builds; only the cell number is not.
    CAiInfluenceMapData::Layer& cells = Cells(layer);
    assert(cell < cells.size());
    return cells[cell];
}

uint16_t CAiInfluenceMap::GetValue(uint32_t x, uint32_t z, uint32_t layer) const {
    // Only the combined index is checked: with 10 cells on z, x 0 and z 12 give index 12, which is
    // cell (1, 2), and nothing throws.
    return Cells(layer).at(CAiInfluenceMapGrid::Instance().CellIndex(x, z));
}

uint16_t CAiInfluenceMap::GetValueAtWorld(float x, float z, uint32_t layer) const {
    uint32_t cellX = 0;
    uint32_t cellZ = 0;
    CAiInfluenceMapGrid::Instance().WorldToCell(x, z, cellX, cellZ);
    // Points outside the world were clamped to an edge cell, so they read that cell's value.
    return GetValue(cellX, cellZ, layer);
}

void CAiInfluenceMap::SetValue(uint32_t cell, uint32_t layer, uint16_t value) { Cells(layer).at(cell) = value; }

void CAiInfluenceMap::AddSaturating(uint32_t cell, uint32_t layer, uint16_t amount) {
    AiInfluenceAddSaturating(UncheckedCell(cell, layer), amount);
}

void CAiInfluenceMap::Subtract(uint32_t cell, uint32_t layer, uint16_t amount) {
    AiInfluenceSubtractFloored(UncheckedCell(cell, layer), amount);
}

bool CAiInfluenceMap::TestBits(uint32_t cell, uint32_t layer, uint16_t mask) const {
    // With mask 6 a cell holding 2 fails, as one bit is missing; mask 0 is met by every cell.
    return (Cells(layer).at(cell) & mask) == mask;
}

bool CAiInfluenceMap::TestBits(uint32_t x, uint32_t z, uint32_t layer, uint16_t mask) const {
    return TestBits(CAiInfluenceMapGrid::Instance().CellIndex(x, z), layer, mask);
}

void CAiInfluenceMap::SetBits(uint32_t cell, uint32_t layer, uint16_t bits) { Cells(layer).at(cell) |= bits; }

void CAiInfluenceMap::SetBits(uint32_t x, uint32_t z, uint32_t layer, uint16_t bits) {
    SetBits(CAiInfluenceMapGrid::Instance().CellIndex(x, z), layer, bits);
}
