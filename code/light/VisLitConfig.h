#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VisLitEnviroment.h"

class CDrwSkyObjects;

// The root's settings that only the lit configuration sets: auto exposure, post glow, world, water decals,
// and what it read for the ocean and the terrain (kept here until those consumers exist).
struct SVisLitSettings {
    // Auto exposure and the luminance measurement.
    float correctionFilter = 0.125f;
    float correctionPower = 1.0f;
    float exposureTarget = 0.71f;
    float minResponse = 0.005f;
    float maxResponse = 8.0f;
    // Post glow.
    std::array<float, 3> greyscalePlane{0.5f, 0.7f, 0.4f};
    float luminanceScale = 0.25f;
    float maskRange = 0.031372549f;
    float exposureAdjust = 0.71f;
    // World.
    float mapBearing = 0.0f;
    float mapLatitude = 0.0f;
    float timeOfYear = 0.0f;
    float timeMoonPhase = 0.0f;
    bool oceanReflects = false;
    std::int32_t terrainSpecular = 0;
    // Ocean presets and height as last read; applied by the ocean.
    std::string oceanColorParameters;
    std::string oceanWaveParameters;
    std::optional<float> oceanHeight;
    // Water decals.
    float waterdecalInterval = 0.0f;
    std::string waterdecalFilename;
};

// The weather state the editor's weather tool exchanges with the root (`CVisMain::SLitWeather`).
struct SVisLitWeather {
    struct SCloudLayer {
        float avgNumClouds = 0.0f;
        float velocityX = 0.0f;
        float velocityZ = 0.0f;
        float displaySizeMin = 0.0f;
        float displaySizeMax = 0.0f;
        float displayHeightMin = 0.0f;
        float displayHeightMax = 0.0f;
        float simulationHeightMin = 0.0f;
        float simulationHeightMax = 0.0f;
        bool operator==(const SCloudLayer&) const = default;
    };
    struct SCloudTexture {
        std::string name;
        std::int32_t id = 0;
        float density = 1.0f;
        float minU = 0.0f, minV = 0.0f, maxU = 1.0f, maxV = 1.0f;
        std::int32_t layer = 0;  // 0 to 3
        bool operator==(const SCloudTexture&) const = default;
    };

    SVisLitEnviroment environment;
    float exposureAdjust = 0.71f;
    float ambientInfluence = 0.3f;
    std::vector<SCloudLayer> layers;
    std::vector<SCloudTexture> textures;
};

// The cloud layers as the cloud system takes them: four layers with four texture slots each and the list of
// registered texture names (id = position). It stands in for the cloud system until that exists, which then
// builds itself from it.
class CVisCloudLayers {
public:
    static constexpr std::size_t kLayers = 4, kSlots = 4;

    struct SSlot {
        std::int32_t id = -1;
        float density = 1.0f;
        float minU = 0.0f, minV = 0.0f, maxU = 1.0f, maxV = 1.0f;
        bool operator==(const SSlot&) const = default;
    };
    struct SLayer {
        SVisLitWeather::SCloudLayer parameters;
        std::vector<SSlot> textureSlots;  // at most kSlots
        float fadeTime = 0.0f;
    };

    // The texture's id; a name registered before keeps its id.
    std::int32_t AddTexture(const std::string& name);
    // The name of an id; null when the id is not registered.
    const std::string* GetTextureName(std::int32_t id) const;
    // `index` below kLayers; slots past the fourth are dropped.
    void SetLayer(std::size_t index, const SVisLitWeather::SCloudLayer& parameters, std::vector<SSlot> textureSlots,
                  float fadeTime);
    const SLayer& GetLayer(std::size_t index) const { return m_Layers[index]; }
    void SetOrigin(float x, float z) { m_Origin = {x, z}; }
    std::array<float, 2> GetOrigin() const { return m_Origin; }

private:
    std::array<SLayer, kLayers> m_Layers{};
    std::vector<std::string> m_TextureNames;
    std::array<float, 2> m_Origin{};
};

// Where the lit-configuration reader puts what it reads besides the environment record. Pointers not owned;
// a null sky or cloud store skips those sections.
struct SVisLitTargets {
    SVisLitSettings* settings = nullptr;
    CDrwSkyObjects* sky = nullptr;
    CVisCloudLayers* clouds = nullptr;  // null: the clouds are off and "clouds" is skipped
};

// The lit configuration: XML files whose sections are the document's top-level elements.
namespace VisLitConfig {
// Reads `path` (the part after the first "redist/" when it holds one) through the file system into `record`
// and the targets. A missing or unparsable file reads nothing; runtime errors are swallowed with the values
// read so far kept. `fadeTime` (seconds) goes to the cloud layers.
void Read(const std::string& path, SVisLitEnviroment& record, float fadeTime, const SVisLitTargets& targets);
// Updates the sections of the existing file `path` on disk with the current state (other elements and
// attributes stay) and saves it. False, writing nothing, when the file does not load or cannot be saved.
bool Write(const std::string& path, const SVisLitEnviroment& record, const SVisLitSettings& settings,
           const CDrwSkyObjects* sky, const CVisCloudLayers* clouds);
}  // namespace VisLitConfig

// The sun and moon paths of the root: rise hour, rise azimuth, set hour, set azimuth (degrees), highest
// elevation (degrees).
struct SVisCelestialPath {
    float riseHour, riseAzimuth, setHour, setAzimuth, maxElevation;
};

// Unit direction (y up) of a body on its path for the time of day t (0 to 1; the fraction is used). `moon`
// moves the day to run from noon to the next noon, so its hours past midnight lie above 24.
CMatVector3 VisCelestialDirection(const SVisCelestialPath& path, float t, bool moon);
