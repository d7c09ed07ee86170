#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "GdBitGrid.h"
#include "GdByteGrid.h"
#include "GdEntity.h"
#include "GdEntityQuery.h"
#include "GdListenerList.h"
#include "GdPathManagerService.h"
#include "GdWorldListener.h"
#include "GeoAABox.h"
#include "GeoRasterizer.h"
#include "MatVector2.h"

class CGdGrass;
class CGdReadReplacements;
class CGdWaterRegistry;
class CGdWorldGrid;
class CGeoHeightField;
class CGeoMesh;
struct CMatMatrix43;

// The entity of category 8: the ground of a map. Holds the map's size in cells of 1.4 world units, its
// file name, music and level settings, the terrain's height fields (ground, flying, water surface), the
// per-cell grids (terrain type, flags, merged movement blocking), the water registry, the 32 terrain
// texture slots, the grass, and a rasterizer for footprint tests. Creating a world creates the spatial
// index (CGdEntityQuadTree) and the path manager (IGdPathManager) for its size.
//
// Terrain edits go through a grid access (GetGridAccess, then Commit); flags and water are set cell by cell
// and keep the merged blocking and the path manager in step at once. Cell points are grid coordinates
// (column, row) as floats, truncated toward zero; points outside the grid change nothing.
//
// Records: map version 14 (reads 11 to 13), save game version 5 (reads 4). Sizes are powers of two up to
// 4,096. One world per map, held by the id administration. Single-threaded.
class CGdWorld : public CGdEntity {
public:
    static constexpr uint8_t kMapVersion = 14;
    static constexpr uint8_t kSaveVersion = 5;
    static constexpr uint32_t kTextureSlots = 32;
    static constexpr float kCellSize = 1.4f;
    // A world coordinate times this is a cell coordinate.
    static constexpr float kInverseCellSize = 0.71428573f;

    enum EWorldFlags : uint8_t {
        FLAG_WATER = 0x1,        // in a water area: footprints fail, flying height follows the surface
        FLAG_DEEP_WATER = 0x2,   // blocks movement
        FLAG_BLOCK = 0x4,        // painted by the block-bit tool: blocks movement
        FLAG_WATER_BLOCK = 0x8,  // painted by the water block-bit tool; not in the merged blocking
    };

    // The atmosphere sounds of the level: the first plays by day (7 to 21 o'clock), the third by night.
    struct SLevelConfig {
        std::string Sounds[4];
        bool operator==(const SLevelConfig&) const = default;
    };
    // A terrain texture: its path without extension; a non-zero value blocks every cell of that type.
    struct STextureSlot {
        std::string Name;
        uint32_t Value = 0;
        bool operator==(const STextureSlot&) const = default;
    };

    // A new flat map of width × height cells: all grids 0, the three height fields flat at 0, default
    // texture slots, new grass and water registry; the rasterizer touches every cell a shape touches.
    // Throws std::invalid_argument when a size is not a power of two up to 4,096.
    CGdWorld(uint16_t width, uint16_t height);
    // A world read from a map (mode 1) or a save game after the factory took category 8 and sub-category 0.
    // Throws std::runtime_error "CGdWorld::CGdWorld:: cant handle map-version" / "...savegame-version" on
    // another version, and when a slot count exceeds 32 or a grid, height field or the water registry has
    // another size than the world; the stream's errors on short data. A height field of another extent than
    // the world's gets the world's, as does a save game's extent in meters, and a height sample that is not
    // finite or lies beyond CGdEntityPositioned::kPositionLimit becomes 0: each kind is reported once for the
    // world, as a critical error naming the field and the value read. The previous spatial index is destroyed
    // once the record is read.
    CGdWorld(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Destroys the path manager; the spatial index stays until the next world replaces it.
    ~CGdWorld() override;

    int Trigger(uint32_t /*key*/) override { return 1; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Bytes Save writes for the grids, height fields, grass and water registry: all of the record but a
    // few small fields. Lets a saver size the chunk buffer once.
    uint64_t GetSavedGridBytes() const;
    // Category 8 with the world's id and the zero position.
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // --- sizes and settings ---
    uint16_t GetWorldSizeX() const { return m_WorldSizeX; }
    uint16_t GetWorldSizeY() const { return m_WorldSizeY; }
    float GetWorldSizeXMeter() const { return m_WorldSizeXMeter; }
    float GetWorldSizeYMeter() const { return m_WorldSizeYMeter; }
    // (0, 0, 0) to (ground size x, 1000, ground size z).
    CGeoAABox GetWorldBox() const;
    const std::string& GetMapFile() const { return m_MapFile; }
    void SetMapFile(const std::string& name) { m_MapFile = name; }
    const std::string& GetMusicLoop() const { return m_MusicLoop; }
    void SetMusicLoop(const std::string& name) { m_MusicLoop = name; }
    const std::string& GetMusicOpener() const { return m_MusicOpener; }
    void SetMusicOpener(const std::string& name) { m_MusicOpener = name; }
    uint32_t GetMusicWaitForCutScene() const { return m_MusicWaitForCutScene; }
    void SetMusicWaitForCutScene(uint32_t wait) { m_MusicWaitForCutScene = wait; }
    void GetLevelConfig(SLevelConfig& out) const { out = m_LevelConfig; }
    void SetLevelConfig(const SLevelConfig& config) { m_LevelConfig = config; }

    // --- texture slots (index 0 to 31; another index is reported as a critical error) ---
    const STextureSlot& GetTerrainTexture(uint32_t index) const;
    // Copies the slot and raises OnTextureChanged.
    void SetTerrainTexture(uint32_t index, const STextureSlot& slot);
    // Value 0 and "base/gfx/terrain/westguards/terrain_westguards_NN" (NN = index + 1) in every slot.
    void SetDefaultTextures();

    // --- grids and height fields ---
    const CGeoHeightField& GetHeightField() const { return *m_HeightField; }
    const CGeoHeightField& GetAviaticHeightField() const { return *m_AviaticHeightField; }
    const CGeoHeightField& GetWaterLevel() const { return *m_WaterLevel; }
    const CGdByteGrid& GetTypes() const { return m_Types; }
    const CGdByteGrid& GetWorldFlags() const { return m_WorldFlags; }
    const CGdBitGrid& GetBlockMerged() const { return m_BlockMerged; }
    CGdWaterRegistry& GetWaterRegistry() { return *m_WaterRegistry; }
    const CGdWaterRegistry& GetWaterRegistry() const { return *m_WaterRegistry; }
    CGdGrass& GetGrass() { return *m_Grass; }
    const CGdGrass& GetGrass() const { return *m_Grass; }
    CGeoRasterizer& GetRasterizer() { return m_Rasterizer; }
    // The top-down projection of the world's ground extent onto clip space −1..1 (x to x, z to y).
    CMatMatrix44 GetGroundProjection() const;
    // Terrain height at a ground position (x, z in world units).
    float GetHeight(float x, float z) const;
    // The ground sample at grid point (column, row), wrapped by the field's size.
    float GetTileHeight(float column, float row) const;
    // Whether the block byte (world flags) of the cell under the grid point (column, row), each truncated
    // toward zero, has any of the mask's low eight bits. A cell outside the grid (a negative value counts as
    // beyond) is reported as a critical error and answers false.
    bool HasBlockBits(const CMatVector2& point, uint32_t mask) const;
    // Whether the cell is blocked: flag 0x2 or 0x4, or a texture slot with a non-zero value.
    bool IsCellBlocked(uint32_t column, uint32_t row) const;
    // In [0, width) × [0, height) in world units.
    bool IsInsideWorld(const CMatVector2& point) const;
    // 1.4 ≤ x < x extent − 1.4 and likewise for z: one cell away from every border.
    bool IsInsideWorldMargin(float x, float z) const;

    // --- editing (the world's grid operations) ---
    // Opens an update of heights, types and grass.
    void GetGridAccess(CGdWorldGrid& grid);
    // Ends the update: the merged blocking of the changed types, the height pyramid, the entities of the
    // rectangle placed again and (outside the editor) the flying heights; then OnGridChanged.
    void Commit(const CGdWorldGrid& grid);
    // Counts an update of the ground that found every height as it would set it (a levelling of level
    // ground), as the commit it stands for would: the ground's change counter.
    void CountUnchangedGroundUpdate();
    void SetWorldFlags(const CMatVector2& point, uint8_t bits);
    void ClearWorldFlags(const CMatVector2& point, uint8_t bits);
    // The water areas' name for ClearWorldFlags.
    void ClearCellFlags(const CMatVector2& point, uint8_t bits) { ClearWorldFlags(point, bits); }
    // Water flag (and deep water unless shallow), the surface level at the cell's corners, the water id.
    void SetWaterCell(const CMatVector2& point, float level, uint32_t shallow, uint16_t waterId);
    void RecomputeBlockMerged();
    // The height a flying unit keeps over the grid point: ground or water nearby raise it, weighted by
    // distance (full within 2.45 cells, nothing beyond 10).
    float ComputeAviaticHeight(const CMatVector2& point) const;
    // The flying heights of every grid point but the last row and column.
    void RecalcAviatic();
    // Rasterizes the mesh under the transform and answers IsAreaClear of its cells.
    bool IsAreaFree(const CMatMatrix43& transform, const CGeoMesh& mesh);
    // False as soon as a cell the rasterizer's spans cover (mapped with the scale) is water or lies outside
    // the grid; true otherwise, also for no spans.
    bool IsAreaClear(const CGeoRasterizer& rasterizer, float columnOffset, float rowOffset,
                     float scale) const;
    bool IsAreaClear(std::span<const SGeoSpan> spans, float columnOffset, float rowOffset, float scale) const;
    // Clears the grass stencil of the covered cells and commits that.
    void ClearGrassInShape(const CGeoRasterizer& rasterizer, float columnOffset, float rowOffset,
                           float scale);
    void ClearGrassInShape(std::span<const SGeoSpan> spans, float columnOffset, float rowOffset, float scale);
    // The building footprint's names for the two span tests (cells of 0.7 units).
    bool IsFootprintFree(const CGeoRasterizer& rasterizer, float offsetX, float offsetZ) const {
        return IsAreaClear(rasterizer, offsetX, offsetZ, 0.7f);
    }
    void ClearGrassUnderFootprint(const CGeoRasterizer& rasterizer, float offsetX, float offsetZ) {
        ClearGrassInShape(rasterizer, offsetX, offsetZ, 0.7f);
    }
    // The same over a footprint's own span lists (its grown footprints are no rasteriser output).
    bool IsFootprintFree(std::span<const SGeoSpan> spans, float offsetX, float offsetZ) const {
        return IsAreaClear(spans, offsetX, offsetZ, 0.7f);
    }
    void ClearGrassUnderFootprint(std::span<const SGeoSpan> spans, float offsetX, float offsetZ) {
        ClearGrassInShape(spans, offsetX, offsetZ, 0.7f);
    }
    // Minimum and maximum of the two points, component by component.
    static SGdRect2D MakeRect(const CMatVector2& a, const CMatVector2& b);

    // --- listeners (not owned): the entity level first, then the world list ---
    using CGdEntity::AddListener;
    using CGdEntity::RemoveListener;
    void AddListener(CGdWorldListener* listener, const char* description);
    void RemoveListener(CGdWorldListener* listener);
    const CGdListenerList<CGdWorldListener>& GetWorldListeners() const { return m_WorldListeners; }

private:
    struct SCell {
        uint32_t column;
        uint32_t row;
    };
    void ReadMapRecord(CBaseStreamInput& in);
    void ReadSaveGameRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    void ReadTextureSlots(CBaseStreamInput& in);
    void ReadGridsAndFields(CBaseStreamInput& in, bool withWaterRegistry);
    void FinishRead();
    void SetupRasterizer();
    void CreateIndexAndPathManager();
    void GiveWorldExtents(CGeoHeightField& field) const;
    void KeepWorldExtents(CGeoHeightField& field, const char* name, CGdReadReplacements& replaced) const;
    // The cell under a grid point; false outside the grid.
    bool CellOf(const CMatVector2& point, SCell& cell) const;
    // Brings the cell's merged bit to its blocked state; true when it changed.
    bool UpdateBlockMerged(const SCell& cell);
    // Calls `visit(column, row)` for every cell covered by the spans, until it answers false.
    template <class F>
    bool ForEachSpanCell(std::span<const SGeoSpan> spans, float columnOffset, float rowOffset, float scale,
                         const F& visit) const;
    void SetBlocking(SGdCellRect rect, int32_t mode) const;
    void WriteGrids(CBaseStreamOutput& out) const;

    std::string m_MapFile;
    uint16_t m_WorldSizeX = 0;
    uint16_t m_WorldSizeY = 0;
    float m_WorldSizeXMeter = 0.0f;
    float m_WorldSizeYMeter = 0.0f;
    std::string m_MusicLoop;
    std::string m_MusicOpener;
    uint32_t m_MusicWaitForCutScene = 0;
    SLevelConfig m_LevelConfig;
    std::unique_ptr<CGeoHeightField> m_HeightField;
    std::unique_ptr<CGeoHeightField> m_AviaticHeightField;
    std::unique_ptr<CGeoHeightField> m_WaterLevel;
    std::unique_ptr<CGdWaterRegistry> m_WaterRegistry;
    CGdByteGrid m_Types;
    CGdBitGrid m_BlockMerged;
    CGdByteGrid m_WorldFlags;
    CGeoRasterizer m_Rasterizer;
    std::array<STextureSlot, kTextureSlots> m_Texture;
    std::unique_ptr<CGdGrass> m_Grass;
    CGdListenerList<CGdWorldListener> m_WorldListeners;
};
