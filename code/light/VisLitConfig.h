#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DrwCloudLayer.h"
#include "VisLitEnviroment.h"

class CDrwClouds;
class CDrwSkyObjects;

// The root's settings that only the lit configuration sets: auto exposure, post glow, world, water decals,
// and what it read for the ocean and the terrain (kept here as read; the root hands them on).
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
    // The nine values of a "layer" element, as the cloud layer takes them.
    using SCloudLayer = SDrwCloudParameters;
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

// Where the lit-configuration reader puts what it reads besides the environment record. Pointers not owned;
// a null sky skips "celestialBodies".
struct SVisLitTargets {
    SVisLitSettings* settings = nullptr;
    CDrwSkyObjects* sky = nullptr;
    // The cloud system, created by the owner on the first call (the first "clouds" section); empty while the
    // clouds are off, which skips "clouds".
    std::function<CDrwClouds*()> clouds;
};

// The lit configuration: XML files whose sections are the document's top-level elements.
namespace VisLitConfig {
// Reads `path` (the part after the first "redist/" when it holds one) through the file system into `record`
// and the targets. A missing or unparsable file reads nothing; runtime errors are swallowed with the values
// read so far kept. `fadeTime` (seconds) goes to the cloud layers.
void Read(const std::string& path, SVisLitEnviroment& record, float fadeTime, const SVisLitTargets& targets);
// Updates the sections of the existing file `path` on disk with the current state (other elements and
// attributes stay) and saves it. False, writing nothing, when the file does not load or cannot be saved. Without a
// cloud system no "layer" is written (old ones stay).
bool Write(const std::string& path, const SVisLitEnviroment& record, const SVisLitSettings& settings,
           const CDrwSkyObjects* sky, const CDrwClouds* clouds);

// The weather's cloud layers into the system: layer i takes weather layer i's parameters at once and the
// weather's textures of layer i as its sprites (a weather larger than four layers, or four textures for one
// layer, keeps its first ones), then is refilled.
void ApplyWeatherClouds(CDrwClouds& clouds, const SVisLitWeather& weather);
// The system's layers as weather records: layers up to the first without clouds, each layer's sprites up to the
// first whose texture id has no registered name.
void GetWeatherClouds(const CDrwClouds& clouds, SVisLitWeather& weather);
}  // namespace VisLitConfig

// The sun and moon paths of the root: rise hour, rise azimuth, set hour, set azimuth (degrees), highest
// elevation (degrees).
struct SVisCelestialPath {
    float riseHour, riseAzimuth, setHour, setAzimuth, maxElevation;
};

// Unit direction (y up) of a body on its path for the time of day t (0 to 1; the fraction is used). `moon`
// moves the day to run from noon to the next noon, so its hours past midnight lie above 24.
CMatVector3 VisCelestialDirection(const SVisCelestialPath& path, float t, bool moon);
