#pragma once

#include <cstdint>
#include <vector>

#include "MatMatrix44.h"
#include "MatVector3.h"

class CGeoHeightField;

// Soft sun shadows of the terrain on itself. A sweep walks a grid of the terrain's size row by row along the
// light's horizontal travel direction, carrying per column two shadow lines (the edges of the penumbra), and
// writes per texel a lightness byte and a shadow height. Sweeps are cut into slices metered by the cycle
// counter (os::ReadCycleCounter) so one spans many frames; the finished sweep stays readable (read slot) while
// the next is written (write slot). The height field is not owned and must outlive the map; its sizes are
// powers of two. GUI thread only.
class CTrnSunShadowMap {
public:
    // Shadow-height planes are stored × 10 (of the sum of both lines) and clamped to this.
    static constexpr float kShadowHeightLimit = 32765.0f;

    // Planes zeroed, matrices identity, no sweep running, read slot 1. A null or empty field gives a 0 × 0 map.
    explicit CTrnSunShadowMap(const CGeoHeightField* heights);
    ~CTrnSunShadowMap();
    CTrnSunShadowMap(const CTrnSunShadowMap&) = delete;
    CTrnSunShadowMap& operator=(const CTrnSunShadowMap&) = delete;

    // Begins a sweep for the light's travel direction (a unit vector, pointing down while the sun is up) with
    // a penumbra of `penumbraAngle` radians. The slot written last becomes the read slot. A light without a
    // horizontal component sweeps along world z.
    void Start(const CMatVector3& light, float penumbraAngle);
    // Processes rows until the cycle counter has advanced by the 64-bit budget, at least one row; nothing
    // when no sweep runs.
    void Step(std::uint32_t budgetLow, std::uint32_t budgetHigh);
    // Runs the rest of the sweep.
    void Finish();
    // The read slot's shadow height at a world position, bilinear, wrapping at the edges.
    float ShadowHeightAt(const CMatVector3& position) const;
    // Lightness 0..1 of the previous values in the light plane at a world position, bilinear, wrapping.
    float LightAt(const CMatVector3& position) const;

    bool IsRunning() const { return m_State != 0; }
    std::uint32_t GetCurrentRow() const { return m_Row; }
    std::uint32_t GetWidth() const { return m_Width; }
    std::uint32_t GetHeight() const { return m_Height; }
    std::uint32_t GetReadSlot() const { return m_ReadSlot; }
    std::uint32_t GetWriteSlot() const { return m_WriteSlot; }
    const CMatVector3& GetLight() const { return m_Light; }
    // Row by row in sweep space (row along the light's travel, column across it).
    const std::vector<std::int16_t>& GetShadowHeights(std::uint32_t slot) const { return m_ShadowHeights[slot & 1]; }
    // Low byte the newest sweep's lightness, high byte the value the low byte held before.
    const std::vector<std::uint16_t>& GetLightPlane() const { return m_LightPlane; }
    const CMatMatrix44& GetTexelToWorld(std::uint32_t slot) const { return m_TexelToWorld[slot & 1]; }
    const CMatMatrix44& GetWorldToSweep(std::uint32_t slot) const { return m_WorldToSweep[slot & 1]; }
    const CMatMatrix44& GetWorldToTexel(std::uint32_t slot) const { return m_WorldToTexel[slot & 1]; }
    const std::vector<float>& GetUpperLine() const { return m_Upper; }
    const std::vector<float>& GetLowerLine() const { return m_Lower; }
    float GetUpperDrop() const { return m_UpperDrop; }
    float GetLowerDrop() const { return m_LowerDrop; }
    float GetSmoothing() const { return m_Smoothing; }

private:
    void ProcessRow(std::uint32_t row);
    void SmoothLines();
    template <class TSample>
    float Bilinear(const CMatVector3& position, TSample sample) const;

    const CGeoHeightField* m_Heights;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_MaskX = 0;
    std::uint32_t m_MaskZ = 0;
    std::vector<std::int16_t> m_ShadowHeights[2];
    std::vector<std::uint16_t> m_LightPlane;
    std::vector<float> m_Upper;
    std::vector<float> m_Lower;
    std::vector<float> m_Previous;
    std::uint32_t m_State = 0;
    std::uint32_t m_Row = 0;
    std::uint32_t m_ReadSlot = 1;
    std::uint32_t m_WriteSlot = 0;
    CMatVector3 m_Light;
    float m_UpperDrop = 0.0f;
    float m_LowerDrop = 0.0f;
    float m_Smoothing = 0.0f;
    float m_MinLight = 0.0f;
    CMatMatrix44 m_TexelToWorld[2];
    CMatMatrix44 m_WorldToSweep[2];
    CMatMatrix44 m_WorldToTexel[2];
};
