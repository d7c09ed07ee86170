#pragma once

#include <cstdint>
#include <memory>

#include "AiInfluenceMapData.h"

class CBaseStreamInput;
class CBaseStreamOutput;

// Base of every influence map: owns its layer store and offers the cell operations on it. Cells are
// numbered as CAiInfluenceMapGrid::CellIndex numbers them; the grid must not change while a map lives.
// GetValue, SetValue, TestBits and SetBits throw std::out_of_range for a cell or layer outside the store;
// AddSaturating and Subtract take cells from CAiInfluenceMapGrid::WorldToCell and check them only in
// debug builds. A map without a store (a strategic map of an unknown kind) throws for every cell access.
class CAiInfluenceMap {
public:
    static constexpr uint8_t kVersion = 1;

    explicit CAiInfluenceMap(std::unique_ptr<CAiInfluenceMapData> data);
    virtual ~CAiInfluenceMap();
    CAiInfluenceMap(const CAiInfluenceMap&) = delete;
    CAiInfluenceMap& operator=(const CAiInfluenceMap&) = delete;

    // Save games only (mode 2): a version byte, then the store's part. Loading reads the version byte and
    // lets the store read its part only for version 1; another version leaves the map as it is. Throws the
    // stream's error on short data.
    virtual void Save(CBaseStreamOutput& out, int mode) const;
    virtual void Load(CBaseStreamInput& in, int mode);
    // The store's checksum: every cell of every layer as 16 bits.
    virtual void Crc(CBaseStreamOutput& checksum) const;

    uint16_t GetValue(uint32_t x, uint32_t z, uint32_t layer) const;
    uint16_t GetValueAtWorld(float x, float z, uint32_t layer) const;
    void SetValue(uint32_t cell, uint32_t layer, uint16_t value);
    // Stays at 0xFFFF rather than wrapping.
    void AddSaturating(uint32_t cell, uint32_t layer, uint16_t amount);
    // Stops at 0: an unmatched removal must not read as the strongest influence.
    void Subtract(uint32_t cell, uint32_t layer, uint16_t amount);
    // All bits of `mask` are set in the cell.
    bool TestBits(uint32_t cell, uint32_t layer, uint16_t mask) const;
    bool TestBits(uint32_t x, uint32_t z, uint32_t layer, uint16_t mask) const;
    void SetBits(uint32_t cell, uint32_t layer, uint16_t bits);
    void SetBits(uint32_t x, uint32_t z, uint32_t layer, uint16_t bits);

    // Null for a map without a store.
    CAiInfluenceMapData* GetData() { return m_Data.get(); }
    const CAiInfluenceMapData* GetData() const { return m_Data.get(); }

protected:
    CAiInfluenceMapData::Layer& Cells(uint32_t layer);
    const CAiInfluenceMapData::Layer& Cells(uint32_t layer) const;
    // The unchecked operations' cell, asserted in debug builds.
    uint16_t& UncheckedCell(uint32_t cell, uint32_t layer);

private:
    std::unique_ptr<CAiInfluenceMapData> m_Data;
};
