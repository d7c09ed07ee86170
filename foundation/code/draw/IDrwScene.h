#pragma once

#include <array>
#include <cstdint>

#include "MatVector3.h"

class CDrwSceneTargets;
class CMtlWaterParametersProvider;
class CSceDAQ;
class IDrwAtmosphere;

// What the render queue's preparation asks of the terrain (fog of war, sun shadow map, ground colour and
// the atmosphere record). The terrain code implements it. GUI thread only.
class IDrwTerrain {
public:
    virtual ~IDrwTerrain() = default;
    // Fog-of-war visibility 0..255 at a world point.
    virtual uint8_t GetVisibility(const CMatVector3& point) const = 0;
    // Terrain height under a world point's x and z.
    virtual float GetHeight(const CMatVector3& point) const = 0;
    // Height of the sun's shadow at a world point.
    virtual float ShadowHeightAt(const CMatVector3& point) const = 0;
    // Sun light factor at a world point.
    virtual float LightAt(const CMatVector3& point) const = 0;
    // Ground colour under a world point (the terrain converts to its grid units).
    virtual CMatVector3 GetTerrainColor(const CMatVector3& point) const = 0;
    // The first two vectors of the terrain's atmosphere record: extinction (r, g, b, 0), distance
    // polynomial (k0, k1, k2, 0).
    virtual std::array<std::array<float, 4>, 2> GetLighting() const = 0;
};

// The lighting environment: the 3 × 4 light record copied into every object block (rows: light direction,
// its colour, hemisphere colours A and B) and its lighting values (an SDrwLightingValues; not owned).
struct SDrwLightingEnvironment {
    float lightRecord[4][3] = {};
    const void* lightingValues = nullptr;
};

// The atmosphere's values the preparation copies into render contexts.
struct SDrwAtmosphereSettings {
    bool linearColor = false;
    float intensityBase = 1.0f;
    float intensity = 1.0f;
    float intensityFactor = 1.0f;
};

// The scene of draw nodes: its spatial tree and, each possibly absent (null), terrain, lighting environment
// and atmosphere, and the default water-parameter provider. The visualisation's scene (CDrwScene, code/light) implements it.
class IDrwScene {
public:
    virtual ~IDrwScene() = default;
    virtual CSceDAQ& GetDAQ() = 0;
    virtual const IDrwTerrain* GetTerrain() const = 0;
    virtual const SDrwLightingEnvironment* GetLightingEnvironment() const = 0;
    virtual const IDrwAtmosphere* GetAtmosphere() const = 0;
    virtual SDrwAtmosphereSettings GetAtmosphereSettings() const = 0;
    // The frame's extra render targets the render contexts link to; null when the scene has none.
    virtual const CDrwSceneTargets* GetSceneTargets() const { return nullptr; }

    // The default water-parameter provider (the ocean's), asked when no water body of its own takes a box. Not
    // owned; null when none. Its owner clears it before the provider goes.
    void SetWaterParametersProvider(CMtlWaterParametersProvider* provider) { m_WaterProvider = provider; }
    CMtlWaterParametersProvider* GetWaterParametersProvider() const { return m_WaterProvider; }

private:
    CMtlWaterParametersProvider* m_WaterProvider = nullptr;
};
