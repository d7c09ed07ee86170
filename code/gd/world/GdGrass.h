#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "GdBitGrid.h"
#include "MatVector3.h"
#include "TplArray2D.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// The grass of a map: three layers, each with the look of its blades and a density map of one byte per
// 4 × 4 world cells (0: none), and one stencil of one bit per world cell that says where grass may grow.
// Pure game data, owned by the world; the record is the same in maps and save games (version 4; reads 1 to
// 3 with their conversions). The sizes of a read record are kept as they stand, and every access checks
// them. Single-threaded.
class CGdGrass {
public:
    static constexpr uint8_t kVersion = 4;
    static constexpr uint32_t kLayerCount = 3;
    // The most blades a layer may ask of one terrain sector, the grass parameter panel's own limit: a map's
    // grass visual makes that many for each of its sectors, so far more would take gigabytes.
    static constexpr uint32_t kMaxGrassCount = 128;
    // The widest blade and the tallest the grass panel takes.
    static constexpr float kMaxWidth = 10.0f;
    static constexpr float kMaxHeightScale = 10.0f;

    struct SGrassLayer {
        std::string BladeTextureFilename = "base/gfx/common/grass01.dds";
        uint32_t MaxGrassCount = 40;
        float Width = 2.0f;
        float HeightScale = 2.0f;
        float HeightVariance = 0.15f;
        float WindWobbelRadius = 0.1f;
        float WindWobbelSpeed = 0.5f;
        float WindLuminanceModulator = 0.2f;
        float ColorVariance = 0.15f;
        float LuminanceFactorMin = 0.85f;
        float LuminanceFactorMax = 0.7f;
        CMatVector3 BladeColor{0.05f, 0.7f, 0.0f};
        float BladeColorWeightUpper = 1.0f;
        float BladeColorWeightLower = 0.0f;

        bool operator==(const SGrassLayer&) const = default;
    };
    using CDensityMap = TplArray2D<uint8_t>;

    // Default layers, zero density maps of (width / 4) × (height / 4), a stencil of width × height with every
    // bit set.
    CGdGrass(uint32_t width, uint32_t height);
    // Reads a record of version 1 to 4. A layer's MaxGrassCount above kMaxGrassCount becomes kMaxGrassCount,
    // a Width outside 0 to kMaxWidth and a HeightScale outside 0 to kMaxHeightScale the default 2, and a
    // HeightVariance outside 0 to 1 after the older forms' conversion the default 0.15 (NaN lies outside
    // every range): reported once per layer, naming it and each value as read. Throws std::runtime_error
    // "CGdGrass::CGdGrass: mapfile: wrong version!" on another version, the stream's read error when the data
    // is short (also when a stored size needs more bytes than the stream holds).
    explicit CGdGrass(CBaseStreamInput& in);
    virtual ~CGdGrass() = default;

    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    // The layers' look, texture names and sizes; not MaxGrassCount, the density bytes or the stencil bits.
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual void Save(CBaseStreamOutput& out) const;

    // Preconditions for the layer operations: index < 3.
    SGrassLayer GetLayer(uint32_t index) const { return m_Layers[index]; }
    void SetLayer(const SGrassLayer& layer, uint32_t index) { m_Layers[index] = layer; }
    // An index above 2 is reported as a critical error and answers layer 2's map.
    CDensityMap& GetDensityMap(uint32_t index);
    const CDensityMap& GetDensityMap(uint32_t index) const;
    CGdBitGrid& GetStencil() { return m_Stencil; }
    const CGdBitGrid& GetStencil() const { return m_Stencil; }
    void WipeDensity(uint32_t index) { m_DensityMaps[index].Fill(0); }

    // The byte at density cell (u, v) of a layer; nothing for a layer above 2 or a cell outside its map.
    void SetDensity(uint32_t layer, int64_t u, int64_t v, uint8_t value);
    // The stencil bit of world cell (x, y); nothing outside the stencil.
    void SetStencilBit(int64_t x, int64_t y, bool set);

private:
    void ReadLayer(CBaseStreamInput& in, uint8_t version, uint32_t index);

    std::array<SGrassLayer, kLayerCount> m_Layers;
    std::array<CDensityMap, kLayerCount> m_DensityMaps;
    CGdBitGrid m_Stencil;
};
