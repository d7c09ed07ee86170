#pragma once

#include <map>
#include <set>
#include <string>

#include "BaseSingleton.h"

class CMtlWaterParametersListener;

// The named water presets that water areas, lava areas and water decals refer to: colour, wave and lava
// presets, each map holding a built-in "default". Entries are never removed while the singleton lives and a
// reload assigns into existing entries, so references from the getters stay valid until the singleton goes.
// One thread (the GUI thread) at a time.
class CMtlWaterParameters : public TBaseSingleton<CMtlWaterParameters> {
public:
    struct SColorParameters {
        float tintColor[3] = {0.0f, 0.0f, 0.0f};
        float particleColor[3] = {0.0f, 0.0f, 0.0f};
        float turbidity = 0.0f;
        bool bH2O = false;        // add the absorption and scattering of clear water
        bool bReflection = true;  // the water reflects
    };

    struct SWave {
        float amplitude = 0.0f;
        float wavelength = 0.0f;
        float direction = 0.0f;  // degrees
        float speed = 0.0f;
    };
    struct SWaveParameters {
        SWave wave[4];
        SWave ripple[2];
    };

    // The fifteen numbers from coldColor to hdrExponent follow each other; GetNumbers gives them in order.
    struct SLavaParameters {
        std::string diffuseTexture;  // empty: none
        float coldColor[3] = {0.0f, 0.0f, 0.0f};
        float hotColor[3] = {0.0f, 0.0f, 0.0f};
        float coldRadiance = 0.0f;
        float hotRadiance = 0.0f;
        float noiseSize = 0.0f;
        float noiseSpeed = 0.0f;
        float noiseTurbulence = 0.0f;
        float noiseHardness = 0.0f;
        float colorPerturb = 0.0f;
        float temperaturePerturb = 0.0f;
        float hdrExponent = 0.0f;
        static constexpr int kNumberCount = 15;
        const float* GetNumbers() const { return coldColor; }
    };

    // Shader-ready optics of a colour preset (per colour component unless a single value).
    struct SWaterOptics {
        float waterScattering[3];
        float waterAbsorption[3];
        float turbidityExtinction;
        float tintAbsorption[3];
        float totalAbsorption[3];
        float particleAlbedo[3];
        float halfExtinction[3];
        float albedoRoot[3];
        bool reflection;
    };

    // Shader-ready constants of a wave preset: 38 floats. Vectors are (x, up, z, k · speed) with up 0.
    struct SWaveConstants {
        float waveVector[4][4];
        float waveAmplitude[4];
        float ripple0Cross[4];
        float ripple0Along[4];
        float ripple1Cross[4];
        float ripple1Along[4];
        float rippleAmplitude[2];
    };

    using ColorMap = std::map<std::string, SColorParameters>;
    using WaveMap = std::map<std::string, SWaveParameters>;
    using LavaMap = std::map<std::string, SLavaParameters>;

    // Sets the "default" entry of each map to the built-in values; other entries keep theirs.
    void ResetToDefaults();
    // Reads the presets of the XML file at `path` (a data-root path) into the maps; presets the file lacks
    // keep their values. Throws CFsException (2 "Error reading XML. (<path>)", or the file input's 7) when
    // the file cannot be read or parsed; nothing has changed then.
    void Load(const std::string& path);

    // The preset of that name, else "default" (also for the empty name).
    const SColorParameters& GetColorParameters(const std::string& name) const;
    const SWaveParameters& GetWaveParameters(const std::string& name) const;
    const SLavaParameters& GetLavaParameters(const std::string& name) const;

    // Ascending byte-wise name order, for the editor's preset lists.
    const ColorMap& GetColorPresets() const { return m_Colors; }
    const WaveMap& GetWavePresets() const { return m_Waves; }
    const LavaMap& GetLavaPresets() const { return m_Lavas; }

    // Calls OnWaterParametersChanged once on every listener registered when the call starts and still
    // registered when its turn comes.
    void NotifyListeners();
    std::size_t GetListenerCount() const { return m_Listeners.size(); }

    static SWaterOptics ComputeOptics(const SColorParameters& color);
    static SWaveConstants ComputeWaveConstants(const SWaveParameters& waves);

private:
    friend class TBaseSingleton<CMtlWaterParameters>;
    friend class CMtlWaterParametersListener;
    CMtlWaterParameters();
    ~CMtlWaterParameters() override = default;

    ColorMap m_Colors;
    WaveMap m_Waves;
    LavaMap m_Lavas;
    std::set<CMtlWaterParametersListener*> m_Listeners;
};

// A user of presets (water-like materials, water decals): registered with the presets, creating them when
// needed, for its whole life, and told when the editor reloads them.
class CMtlWaterParametersListener {
public:
    CMtlWaterParametersListener();
    virtual ~CMtlWaterParametersListener();
    CMtlWaterParametersListener(const CMtlWaterParametersListener&) = delete;
    CMtlWaterParametersListener& operator=(const CMtlWaterParametersListener&) = delete;

    virtual void OnWaterParametersChanged() = 0;
};
