#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CGdEntity;

// Adding stays at 0xFFFF; subtracting stops at 0 (an unmatched removal must not read as the strongest
// influence).
inline void AiInfluenceAddSaturating(uint16_t& cell, uint32_t amount) {
    const uint32_t sum = uint32_t(cell) + amount;
    cell = sum > 0xFFFFu ? uint16_t(0xFFFF) : uint16_t(sum);
}
inline void AiInfluenceSubtractFloored(uint16_t& cell, uint16_t amount) {
    cell = cell > amount ? uint16_t(cell - amount) : uint16_t(0);
}

// The layers of one influence map: each a vector of one 16-bit value per grid cell (in the grid's cell
// order), zero at creation. The map that owns the store forwards its save, load and checksum to it.
class CAiInfluenceMapData {
public:
    using Layer = std::vector<uint16_t>;

    // `layers` layers of `cells` cells.
    CAiInfluenceMapData(uint32_t layers, uint32_t cells);
    virtual ~CAiInfluenceMapData() = default;
    CAiInfluenceMapData(const CAiInfluenceMapData&) = delete;
    CAiInfluenceMapData& operator=(const CAiInfluenceMapData&) = delete;

    // The store's own part of a map's saved record; nothing here.
    virtual void Save(CBaseStreamOutput& /*out*/, int /*mode*/) const {}
    virtual void Load(CBaseStreamInput& /*in*/, int /*mode*/) {}
    // Every cell of every layer, layer by layer, as 16 bits.
    virtual void Crc(CBaseStreamOutput& checksum) const;
    // Enters (add) or removes an entity at the world point; nothing here.
    virtual void Enter(const CGdEntity& /*entity*/, bool /*add*/, float /*x*/, float /*z*/) {}
    // Spreads the count layers into the influence layers.
    virtual void Propagate(float decay, uint8_t iterations) = 0;
    // The layer's cells; throws std::out_of_range for an index past the last layer.
    virtual Layer& GetLayer(uint32_t index) = 0;
    const Layer& GetLayer(uint32_t index) const { return const_cast<CAiInfluenceMapData*>(this)->GetLayer(index); }

    uint32_t GetLayerCount() const { return uint32_t(m_Layers.size()); }

protected:
    std::vector<Layer> m_Layers;
};

// The resource map's nine layers (amounts, kinds, blocked flags, and per kind a propagated and a companion
// layer); it spreads by itself (CAiInfluenceMapResource::Recompute), not through Propagate.
class CAiInfluenceMapResourceData : public CAiInfluenceMapData {
public:
    static constexpr uint32_t kLayers = 9;
    explicit CAiInfluenceMapResourceData(uint32_t cells) : CAiInfluenceMapData(kLayers, cells) {}
    void Propagate(float /*decay*/, uint8_t /*iterations*/) override {}
    Layer& GetLayer(uint32_t index) override { return m_Layers.at(index); }
};
