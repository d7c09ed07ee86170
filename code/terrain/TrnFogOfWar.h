#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "GeoRasterizer.h"

class CGeoHeightField;
class CTrnDisplay;
struct CMatMatrix43;
struct CMatVector3;

// How visible every terrain cell is to the local player's units, faded from the previous to the current
// visibility. The owner fills the viewer list, stamps sight-blocking objects into the occluder grid and opens a
// cycle with Commit; Update then computes the viewers' sight in slices metered by the cycle counter
// (os::ReadCycleCounter). Commit writes the display's fog-of-war texture (low byte current, high byte
// previous visibility per cell); GetVisibility samples the same blend on the CPU.
//
// Threads: Update may run on a worker while the owner leaves viewers, occluders, Commit and Reset alone
// (the owner waits for the slice first). GetVisibility and GetBlendFraction may be called by the drawing
// thread at any time: they read the current and previous bytes, which only Commit writes, and the blend,
// which is atomic.
class CTrnFogOfWar {
public:
    static constexpr std::uint32_t kSightEntries = 16384;
    static constexpr float kOccluderUnit = 0.25f;
    enum EState : std::uint32_t { kStateNone = 0, kStateReady = 1, kStateRunning = 2 };

    // One source of sight, in grid cells. lineOfSight 0 lights the whole disc; otherwise the terrain and the
    // occluders hide what lies behind them, seen from eyeHeight above the terrain.
    struct SViewer {
        float x = 0.0f;
        float z = 0.0f;
        float radius = 0.0f;
        float eyeHeight = 0.0f;
        std::uint8_t lineOfSight = 0;
        bool operator==(const SViewer&) const = default;
    };

    // A cell of the sight disc: offset from the viewer and the angular bins (of 256) its corners span.
    struct SSightEntry {
        std::int8_t dx = 0;
        std::int8_t dz = 0;
        std::uint8_t firstBin = 0;
        std::uint8_t binCount = 0;
    };

    // Per cell: visibility gathered in the running cycle, explored level, current and previous visibility.
    struct STexel {
        std::uint8_t gathered = 0;
        std::uint8_t explored = 0;
        std::uint8_t current = 0;
        std::uint8_t previous = 0;
    };

    // Builds the sight table; no grid (state 0).
    CTrnFogOfWar();
    ~CTrnFogOfWar();
    CTrnFogOfWar(const CTrnFogOfWar&) = delete;
    CTrnFogOfWar& operator=(const CTrnFogOfWar&) = delete;

    // New zeroed grids of the height field's size (state 1), or none for a null or empty field (state 0).
    // The rasteriser maps world x and z over the field's extents onto the grid. Neither pointer is owned;
    // both must outlive the grids. The display may be null (no texture is written then).
    void Reset(const CGeoHeightField* heights, CTrnDisplay* display);
    // Marks every cell explored (with a grid).
    void RevealAll();
    // Writes min(height / 0.25, 127) OR flag into the occluder cells the triangles touch. Vertices are
    // 16-byte records (x, y, z, w) placed by transform. Nothing without a grid.
    void StampOccluder(std::span<const std::uint16_t> indices, std::span<const std::byte> vertices,
                       const CMatMatrix43& transform, float height, std::uint8_t flag);
    template <class TMesh>
    void StampOccluder(const TMesh& mesh, const CMatMatrix43& transform, float height, std::uint8_t flag) {
        static_assert(sizeof(mesh.GetVertices()[0]) == 16, "16-byte vertices expected");
        StampOccluder(std::span<const std::uint16_t>(mesh.GetIndices()), std::as_bytes(std::span(mesh.GetVertices())),
                      transform, height, flag);
    }
    // Closes the cycle (spread, fade, texture write) and opens the next with a fade of `duration` seconds.
    void Commit(float now, float duration);
    // Processes viewers until the cycle counter has advanced by the 64-bit budget (at least one viewer);
    // then advances the fade, or returns to state 1 when every viewer is done and the fade is over.
    void Update(std::uint32_t budgetLow, std::uint32_t budgetHigh, float now);
    // Two whole cycles at once, so previous and current visibility agree; ends in state 1.
    void RecomputeNow(float now);
    // The blended visibility 0..255 at a world position (clamped onto the grid); 0 without a grid.
    std::uint8_t GetVisibility(const CMatVector3& position) const;

    std::vector<SViewer>& GetViewers() { return m_Viewers; }
    const std::vector<SViewer>& GetViewers() const { return m_Viewers; }
    std::uint32_t GetState() const { return m_State; }
    std::uint32_t GetProcessedCount() const { return m_Processed; }
    std::uint32_t GetWidth() const { return m_Width; }
    std::uint32_t GetHeight() const { return m_Height; }
    const std::vector<SSightEntry>& GetSightTable() const { return m_Sight; }
    std::vector<STexel>& GetTexels() { return m_Texels; }
    const std::vector<STexel>& GetTexels() const { return m_Texels; }
    std::vector<std::uint8_t>& GetOccluders() { return m_Occluders; }
    const std::vector<std::uint8_t>& GetOccluders() const { return m_Occluders; }
    float GetBlendFraction() const { return m_BlendFraction.load(std::memory_order_relaxed); }
    // The fraction × 65536, truncated.
    std::int32_t GetBlendFactor() const { return m_BlendFactor.load(std::memory_order_relaxed); }
    float GetFadeStart() const { return m_FadeStart; }
    float GetFadeEnd() const { return m_FadeEnd; }
    float GetCurrentTime() const { return m_CurrentTime; }

private:
    void BuildSightTable();
    void ProcessViewer(const SViewer& viewer);
    void RevealDisc(std::int32_t vx, std::int32_t vz, std::int32_t r2);
    void RevealInSight(const SViewer& viewer, std::int32_t vx, std::int32_t vz, std::int32_t r2);
    void Spread();
    void WriteTexture(std::uint32_t decay);
    void UpdateBlend();

    std::vector<SViewer> m_Viewers;
    std::vector<SSightEntry> m_Sight;
    const CGeoHeightField* m_Heights = nullptr;
    CTrnDisplay* m_Display = nullptr;
    std::vector<STexel> m_Texels;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_State = kStateNone;
    std::uint32_t m_Processed = 0;
    std::vector<std::uint8_t> m_Occluders;
    CGeoRasterizer m_Rasterizer;
    float m_FadeStart = 0.0f;
    float m_FadeEnd = 0.0f;
    float m_CurrentTime = 0.0f;
    std::atomic<float> m_BlendFraction{0.0f};
    std::atomic<std::int32_t> m_BlendFactor{0};
};
