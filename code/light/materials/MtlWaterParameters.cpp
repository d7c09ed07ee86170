/*
 * Holds named colour, wave and lava presets, reads further ones from XML, and turns a colour or
 * wave preset into values that a shader can take directly. The constructor puts a "default" entry
 * into each of three maps, so a look-up under an unknown name can fall back to it. Load parses the
 * whole document first and then assigns preset by preset; it tells nobody, so whoever reloads
 * calls NotifyListeners afterwards. Listeners enter a set kept beside the presets when constructed
 * and leave it when destroyed. The two Compute methods use no member and depend on their argument
 * alone.
 */
#include "MtlWaterParameters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "XmlDomDocument.h"
#include "XmlDomElement.h"

// The lava shader set-up reads the numbers by position; the wave constants are uploaded as one block.
static_assert(std::is_standard_layout_v<CMtlWaterParameters::SLavaParameters>);
// Fourteen float steps separate the first number from the fifteenth, so no padding or other member
// may slip in between: GetNumbers hands out coldColor as the start of all fifteen.
static_assert(offsetof(CMtlWaterParameters::SLavaParameters, hdrExponent) -
                      offsetof(CMtlWaterParameters::SLavaParameters, coldColor) ==
              (CMtlWaterParameters::SLavaParameters::kNumberCount - 1) * sizeof(float));
// 4 × 4 wave vector floats, 4 amplitudes, 4 × 4 ripple vector floats and 2 ripple amplitudes make
// 38.
static_assert(sizeof(CMtlWaterParameters::SWaveConstants) == 38 * sizeof(float));
static_assert(sizeof(CMtlWaterParameters::SWaveParameters) == 24 * sizeof(float));

namespace {
const char* const kDefault = "default";

CMtlWaterParameters::SColorParameters BuiltInColor() {
    CMtlWaterParameters::SColorParameters color;
    // A tint of 1 adds no absorption, as −ln(1 · 1) is 0; only the water and its particles then
    // dim the light.
    color.tintColor[0] = color.tintColor[1] = color.tintColor[2] = 1.0f;
    color.particleColor[0] = 0.15f;
    color.particleColor[1] = 0.3f;
    color.particleColor[2] = 0.05f;
    color.turbidity = 0.5f;
    color.bH2O = true;
    color.bReflection = true;
    return color;
}

CMtlWaterParameters::SWaveParameters BuiltInWaves() {
    // Each wave is amplitude, wavelength, direction and speed. The four wave amplitudes add up to
    // 0.45; the surface shaders subtract the square of that sum, 0.2025, from the height.
    return {{{0.25f, 15.0f, 341.0f, 3.1f}, {0.1f, 7.0f, 288.0f, 2.0f}, {0.05f, 1.5f, 108.0f, 2.2f}, {0.05f, 1.7f, 149.0f, 2.5f}},
            {{0.4f, 65.0f, 348.0f, 1.3f}, {0.4f, 41.0f, 168.0f, 1.2f}}};
}

// Returns a reference into the map itself, which stays valid when other presets are added because
// std::map keeps its nodes in place. The second look-up is not checked: it depends on the
// constructor having stored "default".
template <typename Map>
const typename Map::mapped_type& Find(const Map& map, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end()) it = map.find(kDefault);
    return it->second;  // "default" always exists
}

void ReadVector3(const CXmlDomElement& element, const char* name, float (&out)[3]) {
    element.GetAttributeVector3(name, out[0], out[1], out[2]);
}

// Flags read as atoi does: "true" and other non-numbers are 0.
void ReadFlag(const CXmlDomElement& element, const char* name, bool& out) {
    std::string text;
    // Without the attribute the initial value stays, so bReflection remains true and bH2O false;
    // "2" and "-1" both count as set.
    if (element.GetAttributeString(name, text)) out = std::atoi(text.c_str()) != 0;
}

// Starts from the struct's initial values, not from the stored preset or "default", so a preset
// found in the file replaces its older namesake as a whole.
CMtlWaterParameters::SColorParameters ReadColor(const CXmlDomElement& element) {
    CMtlWaterParameters::SColorParameters color;
    ReadVector3(element, "tintColor", color.tintColor);
    ReadVector3(element, "particleColor", color.particleColor);
    element.GetAttributeFloat("turbidity", color.turbidity);
    ReadFlag(element, "bH2O", color.bH2O);
    ReadFlag(element, "bReflection", color.bReflection);
    return color;
}

CMtlWaterParameters::SWaveParameters ReadWaves(const CXmlDomElement& element) {
    CMtlWaterParameters::SWaveParameters waves;
    static const char* const kNames[6] = {"wave0", "wave1", "wave2", "wave3", "ripple0", "ripple1"};
    for (int i = 0; i < 6; ++i) {
        // Index 4 becomes ripple[0] and index 5 becomes ripple[1].
        CMtlWaterParameters::SWave& wave = i < 4 ? waves.wave[i] : waves.ripple[i - 4];
        element.GetAttributeVector4(kNames[i], wave.amplitude, wave.wavelength, wave.direction, wave.speed);
    }
    return waves;
}

CMtlWaterParameters::SLavaParameters ReadLava(const CXmlDomElement& element) {
    CMtlWaterParameters::SLavaParameters lava;
    element.GetAttributeString("diffuseTexture", lava.diffuseTexture);
    ReadVector3(element, "coldColor", lava.coldColor);
    ReadVector3(element, "hotColor", lava.hotColor);
    const std::pair<const char*, float*> scalars[] = {
        {"coldRadiance", &lava.coldRadiance},       {"hotRadiance", &lava.hotRadiance},
        {"noiseSize", &lava.noiseSize},             {"noiseSpeed", &lava.noiseSpeed},
        {"noiseTurbulence", &lava.noiseTurbulence}, {"noiseHardness", &lava.noiseHardness},
        {"colorPerturb", &lava.colorPerturb},       {"temperaturePerturb", &lava.temperaturePerturb},
        {"hdrExponent", &lava.hdrExponent}};
    for (const auto& [name, value] : scalars) element.GetAttributeFloat(name, *value);
    return lava;
}

// Every element child of a group is one preset named by its tag; comments and text are no presets.
template <typename Map, typename Read>
void ReadGroup(const TiXmlElement& group, Map& map, Read read) {
    for (const TiXmlNode* node = group.FirstChild(); node; node = node->NextSibling()) {
        const CXmlDomElement* element = CXmlDomElement::Cast(node);
        // operator[] creates a missing entry and assigns over an existing one, so its address
        // stays the same. When a tag occurs twice in a group, the later element wins.
        if (element) map[element->ValueStr()] = read(*element);
    }
}

// Below `low` and NaN give `low`.
float Clamp(float value, float low, float high) { return value > low ? std::min(value, high) : low; }
}  // namespace

CMtlWaterParameters::CMtlWaterParameters() { ResetToDefaults(); }

void CMtlWaterParameters::ResetToDefaults() {
    // A file may hold its own element called default, which Load stores over these values; another
    // call brings the built-in ones back.
    m_Colors[kDefault] = BuiltInColor();
    m_Waves[kDefault] = BuiltInWaves();
    m_Lavas[kDefault] = SLavaParameters{};
}

void CMtlWaterParameters::Load(const std::string& path) {
    CXmlDomDocument document;
    document.Load(path);
    for (const TiXmlElement* group = document.FirstChildElement(); group; group = group->NextSiblingElement()) {
        const std::string& name = group->ValueStr();
        // Groups with other tags are passed over, and the comparison is case-sensitive.
        if (name == "ColorParameters")
            ReadGroup(*group, m_Colors, ReadColor);
        else if (name == "WaveParameters")
            ReadGroup(*group, m_Waves, ReadWaves);
        else if (name == "LavaParameters")
            ReadGroup(*group, m_Lavas, ReadLava);
    }
}

const CMtlWaterParameters::SColorParameters& CMtlWaterParameters::GetColorParameters(const std::string& name) const {
    return Find(m_Colors, name);
}

const CMtlWaterParameters::SWaveParameters& CMtlWaterParameters::GetWaveParameters(const std::string& name) const {
    return Find(m_Waves, name);
}

const CMtlWaterParameters::SLavaParameters& CMtlWaterParameters::GetLavaParameters(const std::string& name) const {
    return Find(m_Lavas, name);
}

void CMtlWaterParameters::NotifyListeners() {
    // A listener may come or go while others are told.
    const std::vector<CMtlWaterParametersListener*> listeners(m_Listeners.begin(), m_Listeners.end());
    // The look-up before the call skips a listener destroyed by an earlier callback, since its
    // destructor has taken it out of the set. One that registers meanwhile is absent from the copy
    // and waits for the next call.
    for (CMtlWaterParametersListener* listener : listeners)
        if (m_Listeners.count(listener)) listener->OnWaterParametersChanged();
}

// Sums, per colour component, what water, tint and particles take from the light. Red of the
// built-in preset: e = 0.624 + 0 + 1.386 + 0.0021 ≈ 2.012, half of which is 1.006; s = 0.0021 +
// 0.0225 · 1.386 ≈ 0.0333, so albedoRoot is √(0.0333 / 2.012) ≈ 0.129.
CMtlWaterParameters::SWaterOptics CMtlWaterParameters::ComputeOptics(const SColorParameters& color) {
    static const float kScattering[3] = {0.0021f, 0.00049f, 0.0002f};
    static const float kAbsorption[3] = {0.624f, 0.0565f, 0.00663f};
    SWaterOptics optics{};
    // The upper bound keeps 1 − t above zero: a turbidity of 1 gives an extinction of about 27.6
    // instead of infinity.
    const float t = Clamp(color.turbidity, 0.0f, 0.999999f);
    const float extinction = -2.0f * std::log(1.0f - t);
    optics.turbidityExtinction = extinction;
    for (int c = 0; c < 3; ++c) {
        const float b = color.bH2O ? kScattering[c] : 0.0f;
        const float a = color.bH2O ? kAbsorption[c] : 0.0f;
        optics.waterScattering[c] = b;
        optics.waterAbsorption[c] = a;
        // The floor keeps the logarithm finite: a black tint absorbs −ln(1e-12) ≈ 27.6.
        const float tint = Clamp(color.tintColor[c] * color.tintColor[c], 1e-12f, 1.0f);
        const float k = -std::log(tint);
        optics.tintAbsorption[c] = k;
        optics.totalAbsorption[c] = a + k;
        const float albedo = Clamp(color.particleColor[c] * color.particleColor[c], 1e-12f, 1.0f);
        optics.particleAlbedo[c] = albedo;
        const float e = a + k + extinction + b;
        // Half the extinction in the exponent yields the square root of the full transmittance, in
        // step with the root taken of the albedo below.
        optics.halfExtinction[c] = e * 0.5f;
        // Nothing extinguished means nothing scattered either (no 0 / 0).
        const float s = b + albedo * extinction;
        optics.albedoRoot[c] = e == 0.0f ? 0.0f : std::sqrt(s / e);
    }
    optics.reflection = color.bReflection;
    return optics;
}

CMtlWaterParameters::SWaveConstants CMtlWaterParameters::ComputeWaveConstants(const SWaveParameters& waves) {
    struct SVectors {
        float along[4];
        float cross[4];
    };
    // The dot product of (x, y, z, time) with such a vector is a phase counted in wavelengths.
    // Direction 0 travels towards +z and 90 towards +x. `cross` is `along` turned by a quarter in
    // the plane, which gives a ripple texture its second axis.
    auto vectors = [](const SWave& wave) {
        // A left-out wavelength (0) is a flat wave, not an infinite wave vector.
        const float k = wave.wavelength == 0.0f ? 0.0f : 1.0f / wave.wavelength;
        const float theta = wave.direction * 0.017453292f;
        const float s = std::sin(theta), c = std::cos(theta), w = k * wave.speed;
        return SVectors{{-k * s, 0.0f, -k * c, w}, {-k * c, 0.0f, k * s, w}};
    };
    auto copy = [](float (&to)[4], const float (&from)[4]) { std::copy(from, from + 4, to); };
    SWaveConstants constants{};
    for (int i = 0; i < 4; ++i) {
        copy(constants.waveVector[i], vectors(waves.wave[i]).along);
        constants.waveAmplitude[i] = waves.wave[i].amplitude;
    }
    const SVectors ripple0 = vectors(waves.ripple[0]), ripple1 = vectors(waves.ripple[1]);
    copy(constants.ripple0Cross, ripple0.cross);
    copy(constants.ripple0Along, ripple0.along);
    copy(constants.ripple1Cross, ripple1.cross);
    copy(constants.ripple1Along, ripple1.along);
    constants.rippleAmplitude[0] = waves.ripple[0].amplitude;
    constants.rippleAmplitude[1] = waves.ripple[1].amplitude;
    return constants;
}

CMtlWaterParametersListener::CMtlWaterParametersListener() {
    CMtlWaterParameters::GetInstance().m_Listeners.insert(this);
}

CMtlWaterParametersListener::~CMtlWaterParametersListener() {
    // The registry may have destroyed the presets first at program end.
    if (CMtlWaterParameters* parameters = CMtlWaterParameters::GetInstancePointer())
        parameters->m_Listeners.erase(this);
}
