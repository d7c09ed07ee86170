#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "MatVector3.h"

struct CMatRandom;
class IDrwAtmosphere;

// One parameter set of a cloud layer; the comments give the weather file's keys. All zero by default.
// Blending scales and adds element-wise.
struct SDrwCloudParameters {
    float avgNumClouds = 0.0f;         // "avgNumClouds": average number of clouds in the area
    float velocityX = 0.0f;            // "velocity_x": wind, units per second
    float velocityZ = 0.0f;            // "velocity_z"
    float displaySizeMin = 0.0f;       // "displaySize_min": sprite size
    float displaySizeMax = 0.0f;       // "displaySize_max"
    float displayHeightMin = 0.0f;     // "displayHeight_min": drawn height
    float displayHeightMax = 0.0f;     // "displayHeight_max"
    float simulationHeightMin = 0.0f;  // "simulationHeight_min": height used for lighting
    float simulationHeightMax = 0.0f;  // "simulationHeight_max"

    bool operator==(const SDrwCloudParameters&) const = default;
    SDrwCloudParameters Scaled(float factor) const;
    SDrwCloudParameters operator+(const SDrwCloudParameters& other) const;
};

// A cloud sprite: its texture, density and rectangle in it (a weather file's "texture" element with "name",
// "density", "min_u", "min_v", "max_u", "max_v").
struct SDrwCloudSprite {
    uint32_t textureId = 0;
    float density = 1.0f;  // the texture's "density"; multiplies the density in its alpha
    float minU = 0.0f, minV = 0.0f, maxU = 0.0f, maxV = 0.0f;

    bool operator==(const SDrwCloudSprite&) const = default;
};

// One cloud of a layer. A default record is a free slot.
struct SDrwCloud {
    enum : int32_t { kShown = 0, kFadingIn = 1, kFadingOut = 2, kFree = 3 };

    int32_t state = kFree;
    float x = 0.0f, z = 0.0f;  // relative to the viewer's area
    float drawnHeight = 0.0f;
    float lightingHeight = 0.0f;
    float size = 0.0f;
    float rotation = 0.0f;  // radians
    float density = 1.0f;  // the sprite's, copied
    float brightness = 0.0f;  // written by the lighting
    float minU = 0.0f, minV = 0.0f, maxU = 0.0f, maxV = 0.0f;
    CMatVector3 colour{1.0f, 1.0f, 1.0f};  // lit and tone-mapped, each channel at most 3.995
    float colourAlpha = 1.0f;
    uint32_t textureId = 0;
    uint32_t spriteIndex = 0;
    float opacity = 0.0f;  // 0 to 1
    float fadeRate = 0.2f;  // opacity per second
    CMatVector3 transmitted;  // light let through to the cloud, written by the lighting
};

// One layer of sky clouds: sprites drifting with the wind over a square area around the viewer, fading in
// upstream and out downstream, lit through the atmosphere each update and summarised into an average colour
// and a coverage. The sky keeps several layers and, before each update, sets a layer's coverage input to the
// combined coverage of the layers above it.
// Random numbers come from one generator shared by the cloud code; the order of draws is fixed.
// Main thread; the generator is not locked.
class CDrwCloudLayer {
public:
    static constexpr uint32_t kMaxSprites = 4;
    // Bound on the clouds of a layer, so a bad weather file cannot exhaust memory.
    static constexpr uint32_t kMaxClouds = 65536;
    static constexpr float kAreaSize = 1500.0f;
    // How fast the layer's plane falls away from the viewer's area: a dome of radius 4500.
    static constexpr float kDomeFactor = 0.00011111111f;
    static constexpr float kDomeRadius = 4500.0f;
    // (1 − cos(atan(1/6)))·2π: the solid angle of a reference cloud.
    static constexpr float kReferenceSolidAngle = 0.0854895f;

    // The generator the cloud code shares (seed 1, multiplier 0xEA8965F5 at first use).
    static CMatRandom& GetSharedRandom();

    // No clouds, parameters, sprites and outputs zero, blend factor 1 and rate 0; draws from the shared
    // generator.
    CDrwCloudLayer();
    // The same, drawing from `random` (not owned; it outlives the layer).
    explicit CDrwCloudLayer(CMatRandom& random);

    // Copies at most kMaxSprites sprites and stores their count.
    void SetSprites(std::span<const SDrwCloudSprite> sprites);
    // The current parameters become the start and `target` the target; over `transitionSeconds` when that is
    // > 0, at once otherwise.
    void SetTarget(const SDrwCloudParameters& target, float transitionSeconds);
    // Refills the area with shown clouds: as many as the integer part of the current "avgNumClouds"
    // (0 for a negative value, at most kMaxClouds).
    void Reset();
    // Advances the blend, moves, fades and spawns clouds, lights them through `atmosphere` and recomputes the
    // average colour and the coverage. `viewer` is the viewer's position relative to the area's origin.
    void Update(float timeStep, const CMatVector3& viewer, const IDrwAtmosphere& atmosphere);

    // target · t + start · (1 − t).
    SDrwCloudParameters GetCurrentParameters() const;
    const SDrwCloudParameters& GetStartParameters() const { return m_Start; }
    const SDrwCloudParameters& GetTargetParameters() const { return m_Target; }
    float GetBlendFactor() const { return m_BlendFactor; }
    float GetBlendRate() const { return m_BlendRate; }
    const std::vector<SDrwCloud>& GetClouds() const { return m_Clouds; }
    uint32_t GetSpriteCount() const { return m_SpriteCount; }
    const SDrwCloudSprite& GetSprite(uint32_t index) const { return m_Sprites[index % kMaxSprites]; }

    // Outputs of Update; (0, 0, 0) and 0 while no cloud is visible.
    const CMatVector3& GetAverageColour() const { return m_AverageColour; }
    // Before Update: the coverage of the layers above (input); after it: this layer's own.
    float GetCoverage() const { return m_Coverage; }
    void SetCoverage(float coverage) { m_Coverage = coverage; }
    // 1 − the coverage input, kept for whoever draws the layer; Update does not read it.
    float GetLightAbove() const { return m_LightAbove; }
    void SetLightAbove(float lightAbove) { m_LightAbove = lightAbove; }

private:
    // The draws and fields shared by Reset and a spawn in Update.
    void InitCloud(SDrwCloud& cloud, const SDrwCloudParameters& p, bool spawn);

    CMatRandom* m_Random;
    std::vector<SDrwCloud> m_Clouds;
    SDrwCloudParameters m_Start, m_Target;
    SDrwCloudSprite m_Sprites[kMaxSprites];
    uint32_t m_SpriteCount = 0;
    float m_BlendFactor = 1.0f;
    float m_BlendRate = 0.0f;
    CMatVector3 m_AverageColour;
    float m_Coverage = 0.0f;
    float m_LightAbove = 0.0f;
};
