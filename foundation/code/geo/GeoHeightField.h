#pragma once

#include <cstdint>
#include <vector>

#include "BaseRawStorage.h"
#include "GeoAABox.h"
#include "MatVector3.h"

class CBaseStreamInput;
class CBaseStreamOutput;
struct CGeoRay;

// Result of CGeoHeightField::IntersectRay.
struct CGeoHeightFieldHit {
    uint32_t column = 0;
    uint32_t row = 0;
    float t = 0.0f;     // ray parameter of the hit point
    CMatVector3 point;  // (0, 0, 0) when no hit point was computed
    int32_t hit = 0;    // 1 hit, 0 none
};

// The terrain's height grid: width × height float samples (powers of two, at most 4,096 each) in the x–z
// plane with heights on y, and above them a pyramid of maximum heights: level 1 holds per cell the maximum of
// its four corners, every further level halves both dimensions (never below 1) and keeps the maximum of 2×2
// entries below. Grid coordinates are world coordinates divided by the cell sizes (column = x / cell size x,
// row = z / cell size z). Every sample access wraps (column masked with width − 1, row with height − 1), so
// the grid behaves as periodic.
// Whoever changes samples calls UpdateLevels afterwards. Not thread-safe; reads may run in parallel.
class CGeoHeightField {
public:
    static constexpr uint32_t kMaxLevels = 14;
    static constexpr uint32_t kMaxSize = 4096;
    static constexpr uint32_t kTag = 0x0046451D;
    static constexpr uint32_t kVersion = 2;

    // A flat field at height 0 with cell sizes 1 (size x = width, size z = height). Width and height are
    // powers of two up to 4,096; 0 gives an empty field.
    CGeoHeightField(uint32_t width, uint32_t height);
    // Reads any of the three stream layouts (see Write). Width and height are powers of two up to 4,096, or 0
    // for an empty field; the samples read are the count they call for (a tagged stream's count word is read
    // and not checked). Throws the stream's read error for other sizes or when samples are missing (before
    // allocating). A tagged stream of an unknown version gives an empty field.
    explicit CGeoHeightField(CBaseStreamInput& in);

    // Level count, offsets, widths, heights and sample count for a width × height field; the samples are
    // allocated (zero; with `zeroed` false left for a reader that fills every level) and the change counter
    // becomes 0. Nothing is allocated when either is 0 (or when the count would not fit 32 bits).
    void SetupLevels(uint32_t width, uint32_t height, bool zeroed = true);
    // Recomputes the minimum height and levels 1 and up from level 0, then increments the change counter.
    void UpdateLevels();
    // The same recomputation without counting a change: for a reader that mended samples it read, so the
    // field is what a read of the mended samples gives.
    void RebuildLevels();
    // Counts a change without recomputing anything: an update whose samples were all as it would set them.
    void CountChange() { ++m_ChangeCounter; }
    // u32 tag, u32 version 2, u64 change counter, u32 width, u32 height, f32 size x, f32 size z, u32 sample
    // count n, n × f32 (all levels, level 0 first). An empty field writes width and height 0 and no
    // samples; reading that gives the empty field back.
    void Write(CBaseStreamOutput& out) const;

    // Height at grid point (u, v): the cell's two triangles (diagonal alternating like a chessboard), linear
    // over the one holding the point. 0 for an empty field.
    float GetHeight(float u, float v) const;
    // Bilinear height of level L ≥ 1, whose entries sit at cell centres. 0 for a level the field lacks.
    float GetLevelHeight(float u, float v, uint32_t level) const;
    // Unit normal of cell (a, b); (0, 0, 0) when the field is empty or the cell lies outside it.
    CMatVector3 GetNormal(uint32_t a, uint32_t b) const;
    // Smallest and largest level-0 sample over columns [c0, c1) and rows [r0, r1); both start from the
    // sample at (c0, r0).
    void GetMinMax(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1, float& minimum, float& maximum) const;
    // Box over the samples of columns c0..c1 and rows r0..r1, inclusive.
    CGeoAABox GetRangeBox(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) const;
    // Box of one entry of a level, from the field's minimum height up to the entry's value.
    CGeoAABox GetCellBox(uint32_t column, uint32_t row, uint32_t level) const;
    // (0, minimum height, 0) to (size x, highest point, size z); the zero box for an empty field.
    CGeoAABox GetBoundingBox() const;
    // The segment from ray.origin (t = 0) to ray.origin + ray.direction (t = 1) against the field, descending
    // the pyramid in ray order. With stop level 0 the cells are tested exactly and the hit point found; with
    // a stop level ≥ 1 the first surviving entry of that level below the top is the answer (column and row,
    // no point); a stop level at or above the top level gives no hit.
    CGeoHeightFieldHit IntersectRay(const CGeoRay& ray, uint32_t stopLevel) const;
    // Fills level 0 with smoothed random terrain (seeded CMatRandom, multiplier 0xEA8965F5), shifts it so its
    // smallest smoothed value is 0, and rebuilds the pyramid.
    void Generate(float amplitude, float smoothing, uint32_t passes, float exponent, uint32_t seed);

    bool IsEmpty() const { return m_LevelCount == 0; }
    uint32_t GetLevelCount() const { return m_LevelCount; }
    uint32_t GetLevelOffset(uint32_t level) const { return m_LevelOffsets[level]; }
    uint32_t GetLevelColumns(uint32_t level) const { return m_LevelWidths[level]; }
    uint32_t GetLevelRows(uint32_t level) const { return m_LevelHeights[level]; }
    uint32_t GetColumns() const { return m_LevelWidths[0]; }
    uint32_t GetRows() const { return m_LevelHeights[0]; }
    uint32_t GetSampleCount() const { return m_SampleCount; }
    // All levels one after another; level 0 first, row by row.
    const float* GetSamples() const { return m_Samples.data(); }
    float* GetSamples() { return m_Samples.data(); }
    // Level-0 sample, wrapped. Precondition: the field is not empty.
    float GetSample(uint32_t column, uint32_t row) const { return m_Samples[Index0(column, row)]; }
    void SetSample(uint32_t column, uint32_t row, float value) { m_Samples[Index0(column, row)] = value; }
    // Entry of a level, wrapped. Preconditions: level < level count.
    float GetEntry(uint32_t level, uint32_t column, uint32_t row) const;

    uint64_t GetChangeCounter() const { return m_ChangeCounter; }
    float GetMinHeight() const { return m_MinHeight; }
    float GetMaxHeight() const;  // the last level's entry; 0 for an empty field
    float GetSizeX() const { return m_SizeX; }
    float GetSizeZ() const { return m_SizeZ; }
    float GetCellSizeX() const { return m_CellSizeX; }
    float GetCellSizeZ() const { return m_CellSizeZ; }
    float GetInvCellSizeX() const { return m_InvCellSizeX; }
    float GetInvCellSizeZ() const { return m_InvCellSizeZ; }
    // Sets the world extent and derives the cell sizes and their inverses.
    void SetSize(float sizeX, float sizeZ);

private:
    struct RayWalk;

    uint32_t Index0(uint32_t column, uint32_t row) const {
        return (row & (m_LevelHeights[0] - 1)) * m_LevelWidths[0] + (column & (m_LevelWidths[0] - 1));
    }
    void Read(CBaseStreamInput& in);
    void ComputeMinHeight();
    bool Visit(RayWalk& walk, uint32_t level, uint32_t column, uint32_t row, float xEnter, float xExit,
               float zEnter, float zExit) const;
    bool Survives(const RayWalk& walk, uint32_t level, uint32_t column, uint32_t row, float xEnter, float xExit,
                  float zEnter, float zExit) const;
    bool IntersectCell(RayWalk& walk, uint32_t column, uint32_t row) const;

    uint64_t m_ChangeCounter = 0;
    // Left uninitialised where a reader fills every level.
    std::vector<float, TBaseUninitAllocator<float>> m_Samples;
    uint32_t m_LevelCount = 0;
    uint32_t m_LevelOffsets[kMaxLevels] = {};
    uint32_t m_LevelWidths[kMaxLevels] = {};
    uint32_t m_LevelHeights[kMaxLevels] = {};
    uint32_t m_SampleCount = 0;
    float m_MinHeight = 0.0f;
    float m_SizeX = 0.0f;
    float m_SizeZ = 0.0f;
    float m_CellSizeX = 0.0f;
    float m_CellSizeZ = 0.0f;
    float m_InvCellSizeX = 0.0f;
    float m_InvCellSizeZ = 0.0f;
};
