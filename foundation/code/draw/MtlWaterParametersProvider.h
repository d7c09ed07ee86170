#pragma once

#include <cstdint>
#include <string>

class CGeoAABox;

// Where water-like materials (water decals) take their presets and level from: a water body (the ocean, a
// water area's surface) tells which presets it shows and at which height. Draw nodes that are providers are
// found by the scene's spatial query; the scene also keeps one default provider (the ocean). GUI thread only.
class CMtlWaterParametersProvider {
public:
    CMtlWaterParametersProvider() = default;
    virtual ~CMtlWaterParametersProvider() = default;
    CMtlWaterParametersProvider(const CMtlWaterParametersProvider&) = delete;
    CMtlWaterParametersProvider& operator=(const CMtlWaterParametersProvider&) = delete;

    // Whether a water-like thing inside the world box belongs to this water body; the base accepts anything.
    virtual bool AcceptsBox(const CGeoAABox& /*box*/) const { return true; }

    const std::string& GetColorPreset() const { return m_ColorPreset; }
    const std::string& GetWavePreset() const { return m_WavePreset; }
    const std::string& GetThirdPreset() const { return m_ThirdPreset; }
    float GetWaterLevel() const { return m_WaterLevel; }
    // 1 once the owner has set the fields up.
    bool IsActive() const { return m_Active != 0; }

protected:
    std::string m_ColorPreset;
    std::string m_WavePreset;
    // The lava preset of a water area; empty for the ocean.
    std::string m_ThirdPreset;
    float m_WaterLevel = 0.0f;
    std::int32_t m_Active = 0;
};
