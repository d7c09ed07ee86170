#pragma once

#include <cstdint>
#include <string>

#include "BaseRegistration.h"
#include "GdEntityGrounded.h"

class CGdWorld;

// A water area (category 13): a lake, swamp or lava pool with a flat surface. The entity keeps its
// position, surface level, kind and display preset names; the area it covers follows from the terrain:
// every world cell reached from the position by a four-neighbour flood over cells whose terrain lies at
// or below the level. Both constructors write that area into the world's cells (water and deep-water
// flags, level, water id); the destructor clears it again. Path finding, placement and the view read the
// cells, not the entity.
//
// A water is in legacy mode when (FormatVersion & 0x7F) < 3 or bit 7 of FormatVersion is set: its flood
// samples one height per cell instead of the lowest of four, IsPlacable runs the older test, and every
// save writes the version byte 0x85 so that the water stays legacy.
//
// Records: version 5 (0x05, or 0x85 legacy) in maps and save games alike; reads 1 to 5. Needs the world
// (CGdIdAdministration::GetWorld); without one a water covers no cell and holds no id. Single-threaded.
class CGdWater : public CGdEntityGrounded {
public:
    static constexpr uint8_t kVersion = 5;
    static constexpr uint8_t kLegacyBit = 0x80;
    // A cell no deeper than this under the surface is shallow: water flag only, no deep-water flag.
    static constexpr double kShallowDepth = 0.5;
    // Where a read level no map can hold (not finite, or beyond kPositionLimit) is replaced: as low as a
    // level may lie, under the ground of any map, so the water floods no cell (the cells a map stored for it
    // stay as stored) until it is given another level; saved so, it reads back without a report.
    static constexpr float kDryLevel = -kPositionLimit;

    // What a new water is made from; the editor keeps it in its undo entries.
    struct SWaterData {
        float Level = 0.0f;
        uint32_t Type = 0;
        std::string ColorParameters;
        std::string WaveParameters;
        std::string LavaParameters;
        bool operator==(const SWaterData&) const = default;
    };

    // A new water: takes a new water id from the world's registry (0 when every id is taken, after the
    // registry's critical-error report), stands on the ground at `position` and floods its area.
    // `formatVersion` decides legacy mode (the editor's tool gives 5).
    CGdWater(const CMatVector3& position, const SWaterData& data, uint32_t formatVersion);
    // Read after the factory took category and sub-category. A level that is not finite or lies beyond
    // kPositionLimit is reported as a critical error naming the water and the value, and becomes kDryLevel.
    // A non-zero WaterId (version 5) is entered into the world's registry under its value (replacing an
    // entry of that id); then the area is flooded, re-entering the water-flagged cells the registry already
    // gives this id, so that a water read from a map writes its level again. Throws std::runtime_error
    // "CGdWater::CGdWater: mapfile: wrong version!" (both file kinds) when (version & 0x7F) is not 1 to 5,
    // and the base's and stream's errors.
    CGdWater(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Clears the area and leaves the registry (when the id is still registered for this water).
    ~CGdWater() override;

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The positioned feed, then Level (4 bytes) and Type (1 byte).
    void Crc(CBaseStreamOutput& checksum) const override;

    // Whether a water of `level` and `formatVersion` at the ground point (x, z) could be created: its flood
    // stays inside the map and meets no other water (the legacy test also no figure or building within
    // 1.0 of a flooded point). Reasons for a refusal go to the log (module "GD", WARN). False without a
    // world.
    static bool IsPlacable(const CMatVector2& point, float level, uint32_t formatVersion);
    // Whether the flood of a water at the ground point (x, z) starts off the map, so that it covers no cell
    // (IsPlacable refuses such a point). True without a world.
    static bool IsOffMap(const CMatVector2& point);
    // The cell index of a whole (floored or truncated) cell coordinate; one no map reaches, or NaN, gives -1,
    // a cell off every map, so such a water floods and clears nothing.
    static int64_t CellOf(double whole);
    // The ground of a cell as the flood sees it: the sample at (column, row), or (not legacy) the lowest of
    // the samples at its four corners; wrapped like the height field.
    static float GetCellGround(const CGdWorld& world, int64_t column, int64_t row, bool legacy);
    // Whether ground at height h lies at or below the level, so that the flood takes its cell: never for a
    // NaN on either side, so that such a level floods nothing.
    static bool IsUnderLevel(double h, double level) { return h <= level; }
    static bool IsLegacy(uint32_t formatVersion) {
        return (formatVersion & 0x7F) < 3 || (formatVersion & kLegacyBit) != 0;
    }

    bool IsLegacy() const { return IsLegacy(m_FormatVersion); }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    // The surface height (Level); GetLevel is the positioned entities' unit level.
    float GetSurfaceLevel() const { return m_Level; }
    uint32_t GetType() const { return m_Type; }
    const std::string& GetColorParameters() const { return m_ColorParameters; }
    const std::string& GetWaveParameters() const { return m_WaveParameters; }
    const std::string& GetLavaParameters() const { return m_LavaParameters; }
    uint16_t GetWaterId() const { return m_WaterId; }
    SWaterData GetData() const;

private:
    // Floods the area from the water's position; `rejoin` also enters the cells already flagged with this
    // water's id.
    void CreateArea(bool rejoin);
    void RemoveArea();
    // Held before the registry takes the water: a constructor that throws afterwards takes it out again.
    void HoldRegistration();

    uint32_t m_FormatVersion = kVersion;
    float m_Level = 0.0f;
    uint32_t m_Type = 0;
    std::string m_ColorParameters;
    std::string m_WaveParameters;
    std::string m_LavaParameters;
    uint16_t m_WaterId = 0;
    CBaseRegistration m_Registration;  // in the world's water registry
};
