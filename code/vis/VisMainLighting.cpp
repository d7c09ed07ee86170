/*
 * Loads lighting settings from lit configuration files, applies them to the atmosphere, terrain,
 * ocean and clouds, and updates them as the weather, the time of day and the measured brightness
 * change. Three environment slots carry the state: the one shown, the one a transition starts from
 * and the one it leads to. Loading fills the shown slot and copies it to the other two;
 * UpdateWeather then rebuilds the shown slot from those two on each call, refreshes the sun and
 * moon directions and hands the result to the atmosphere. UpdateExposure works separately, from a
 * short history of luminance samples.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "DrwAtmosphere.h"
#include "DrwClouds.h"
#include "DspBaseMain.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "GdIdAdministration.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "VisMain.h"
#include "VisOcean.h"
#include "VisTerrain.h"
#include "VisTime.h"

namespace {
const char* const kLitConfig = "base/data/litConfig.xml";
// A weather change read while the map is shown fades its clouds in over this many seconds.
constexpr float kWeatherFade = 30.0f;
// Slots of m_Environments: kCurrent is what is shown, kLeft the start of a blend and kWeather its
// end.
constexpr int kCurrent = 2, kWeather = 1, kLeft = 0;
// The display's clouds option: bit 0x04 of the second option byte.
constexpr std::uint32_t kLightingCloudsFeature = 0x400;
}  // namespace

CDrwAtmosphere* CVisMain::GetAtmosphere() const {
    // The cast yields null both without a scene and for a scene of another type, so callers have
    // to test the result.
    auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get());
    return scene ? &scene->GetSkyAtmosphere() : nullptr;
}

bool CVisMain::AreCloudsOn() const {
    const CDspBaseMain* display = DspGetDisplay();
    return (display && (display->GetDisplayParameters().features & kLightingCloudsFeature)) || m_Editor != 0;
}

CDrwClouds* CVisMain::MakeClouds() {
    // Clouds are built on first demand and reused afterwards; without an atmosphere there are none
    // and the caller gets null.
    if (!m_Clouds) {
        CDrwAtmosphere* atmosphere = GetAtmosphere();
        if (!atmosphere) return nullptr;
        m_Clouds = std::make_unique<CDrwClouds>(*atmosphere);
    }
    // The origin is set again on every call, so clouds kept from earlier follow the present world.
    // A height field of 512 by 256 gives (256, 0, 128).
    if (CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld())
        m_Clouds->SetOrigin({world->GetHeightField().GetSizeX() * 0.5f, 0.0f, world->GetHeightField().GetSizeZ() * 0.5f});
    return m_Clouds.get();
}

void CVisMain::ReadLitConfig(const std::string& path, SLitEnviroment& record, float fadeTime) {
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    // A file without "terrainSpecular" keeps the terrain's current value.
    if (m_Terrain) m_LitSettings.terrainSpecular = m_Terrain->GetTerrainSpecular();
    // The cloud callback stays empty while clouds are off; otherwise clouds are created only if
    // the reader calls it.
    SVisLitTargets targets{&m_LitSettings, atmosphere ? &atmosphere->GetSkyObjects() : nullptr, {}};
    if (AreCloudsOn()) targets.clouds = [this] { return MakeClouds(); };
    // The ocean takes only what this file names: start the three ocean values empty, put back what it lacks.
    const std::string colour = std::exchange(m_LitSettings.oceanColorParameters, std::string());
    const std::string waves = std::exchange(m_LitSettings.oceanWaveParameters, std::string());
    const std::optional<float> height = std::exchange(m_LitSettings.oceanHeight, std::nullopt);
    VisLitConfig::Read(path, record, fadeTime, targets);
    // An ocean value is passed on only if this file named it, so the ocean is not set again to a
    // value it already had.
    if (m_Ocean && !m_LitSettings.oceanColorParameters.empty()) m_Ocean->SetColorPreset(m_LitSettings.oceanColorParameters);
    if (m_Ocean && !m_LitSettings.oceanWaveParameters.empty()) m_Ocean->SetWavePreset(m_LitSettings.oceanWaveParameters);
    if (m_Ocean && m_LitSettings.oceanHeight) m_Ocean->SetLevel(*m_LitSettings.oceanHeight);
    // Restoring the earlier values keeps m_LitSettings complete, which WriteLitConfig relies on
    // when it saves them.
    if (m_LitSettings.oceanColorParameters.empty()) m_LitSettings.oceanColorParameters = colour;
    if (m_LitSettings.oceanWaveParameters.empty()) m_LitSettings.oceanWaveParameters = waves;
    if (!m_LitSettings.oceanHeight) m_LitSettings.oceanHeight = height;
    if (m_Terrain) m_Terrain->SetTerrainSpecular(m_LitSettings.terrainSpecular);
    if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get()))
        scene->GetTargets().SetLogLuminanceRange(m_LitSettings.minResponse, m_LitSettings.maxResponse);
    m_LightingReloaded = 1;
}

// Saves the shown slot, so a call in the middle of a transition writes the blended values rather
// than either end.
bool CVisMain::WriteLitConfig(const std::string& path) {
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    return VisLitConfig::Write(path, m_Environments[kCurrent], m_LitSettings,
                               atmosphere ? &atmosphere->GetSkyObjects() : nullptr, m_Clouds.get());
}

void CVisMain::LoadLitEnvironment(const std::string& weatherFile) {
    // The slot is reset first so nothing of the previous environment survives. The weather file is
    // then read into the same record after the base file, and both reads use a fade time of 0.
    m_Environments[kCurrent] = SLitEnviroment{};
    ReadLitConfig(kLitConfig, m_Environments[kCurrent], 0.0f);
    if (!weatherFile.empty()) ReadLitConfig(weatherFile, m_Environments[kCurrent], 0.0f);
    ApplyEnvironment();
}

void CVisMain::LoadMapWeather() {
    const CGdWeatherManager* weather = CGdWeatherManager::GetInstance();
    // Remembering the name here keeps the next UpdateWeather from taking the same weather for a
    // change and starting a fade.
    m_WeatherName = weather ? weather->GetWeatherName() : std::string();
    LoadLitEnvironment(m_WeatherName);
}

void CVisMain::ApplyEnvironment() {
    if (CDrwAtmosphere* atmosphere = GetAtmosphere()) atmosphere->SetEnvironment(m_Environments[kCurrent]);
    // UpdateWeather overwrites kCurrent from the other two slots, so a change made to kCurrent
    // alone would be lost on its next call. With all three equal, the new environment stays.
    m_Environments[kLeft] = m_Environments[kCurrent];
    m_Environments[kWeather] = m_Environments[kCurrent];
    if (const CVisTime* clock = CVisTime::GetInstance()) SetDayTime(clock->GetTime());
}

void CVisMain::SetWeather(SLitWeather weather) {
    CopyWeather(weather);
    ApplyEnvironment();
}

void CVisMain::CopyWeather(const SLitWeather& weather) {
    m_Environments[kCurrent] = weather.environment;
    m_LitSettings.exposureAdjust = weather.exposureAdjust;
    // This has to follow the assignment of the whole environment, which would otherwise overwrite
    // the value.
    m_Environments[kCurrent].ambientInfluence = weather.ambientInfluence;
    if (!AreCloudsOn()) return;
    // Dropping the old clouds makes MakeClouds build new ones, so no setting of the previous
    // weather carries over.
    m_Clouds.reset();
    if (CDrwClouds* clouds = MakeClouds()) VisLitConfig::ApplyWeatherClouds(*clouds, weather);
}

void CVisMain::GetWeather(SLitWeather& weather) const {
    // Without clouds the caller's record is left exactly as it was, including its environment and
    // exposure.
    if (!m_Clouds) return;
    weather.environment = m_Environments[kCurrent];
    weather.exposureAdjust = m_LitSettings.exposureAdjust;
    VisLitConfig::GetWeatherClouds(*m_Clouds, weather);
}

// Writes the directions into kCurrent only, so they must be set again whenever that slot is
// replaced.
void CVisMain::SetDayTime(float t) {
    const SVisCelestialPath sun{m_SunPath[0], m_SunPath[1], m_SunPath[2], m_SunPath[3], m_SunPath[4]};
    const SVisCelestialPath moon{m_MoonPath[0], m_MoonPath[1], m_MoonPath[2], m_MoonPath[3], m_MoonPath[4]};
    m_Environments[kCurrent].sunDirection = VisCelestialDirection(sun, t, false);
    m_Environments[kCurrent].moonDirection = VisCelestialDirection(moon, t, true);
}

void CVisMain::UpdateWeather() {
    const CGdWeatherManager* weather = CGdWeatherManager::GetInstance();
    const std::string name = weather ? weather->GetWeatherName() : std::string();
    if (name != m_WeatherName) {
        m_WeatherName = name;
        // The blend starts from what is shown now, so a change during a running transition
        // continues from the mixture on screen.
        m_Environments[kLeft] = m_Environments[kCurrent];
        m_Environments[kWeather] = SLitEnviroment{};
        ReadLitConfig(name, m_Environments[kWeather], kWeatherFade);
        m_WeatherBlend = 0.0f;
    }
    m_WeatherBlend = weather ? weather->GetTransitionProgress() : 0.0f;
    // With a blend of 0, which is also the value without a weather manager, the weather slot is
    // shown whole.
    m_Environments[kCurrent] = m_WeatherBlend != 0.0f
                                   ? m_Environments[kLeft].Blend(m_Environments[kWeather], m_WeatherBlend)
                                   : m_Environments[kWeather];
    // Must come after the blend, which replaces the directions, and before the environment goes to
    // the atmosphere.
    if (const CVisTime* clock = CVisTime::GetInstance()) SetDayTime(clock->GetTime());
    if (CDrwAtmosphere* atmosphere = GetAtmosphere()) atmosphere->SetEnvironment(m_Environments[kCurrent]);
}

void CVisMain::UpdateExposure() {
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    const CDspBaseMain* display = DspGetDisplay();
    const std::uint32_t bits = display ? display->GetDisplayParameters().features : m_DisplayOptions.features;
    const float scale = (bits & 0x20) ? m_LitSettings.exposureAdjust : 1.0f;
    float exposure = scale;
    if (bits & 0x80) {
        // The luminance is measured on one call in three; the calls between reuse the stored
        // samples but still advance the smoothing.
        if (m_ExposureSamples == 0) {
            float luminance = 0.0f;
            if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get())) {
                scene->GetTargets().ReadLuminance();
                luminance = scene->GetTargets().MeasureLuminance();
            }
            // A failed or black measurement must not drive the exposure to infinity.
            if (!(luminance > 0.0f)) luminance = m_LitSettings.exposureTarget;
            // Shifts the history by one, dropping the oldest sample; copying backward keeps the
            // overlapping ranges intact.
            std::copy_backward(m_LuminanceSamples, m_LuminanceSamples + 3, m_LuminanceSamples + 4);
            m_LuminanceSamples[0] = luminance;
        }
        m_ExposureSamples = (m_ExposureSamples + 1) % 3;
        const float* s = m_LuminanceSamples;
        // Each older sample counts half as much, and 15 is the sum of the weights. Samples 2, 1,
        // 1, 1 give 23 / 15, about 1.53.
        const float weighted = (8.0f * s[0] + 4.0f * s[1] + 2.0f * s[2] + s[3]) / 15.0f;
        // Moves a fraction of the remaining difference per call: a filter of 0 holds the value, 1
        // takes the new one at once.
        m_SmoothedLuminance += (weighted - m_SmoothedLuminance) * m_LitSettings.correctionFilter;
        if (m_LitSettings.correctionPower > 0.0f) {
            const float target = (atmosphere ? atmosphere->GetExposureTarget() : 1.0f) * m_LitSettings.exposureTarget;
            // The negative power darkens a bright picture: with a power of 0.5, a luminance four
            // times the target halves the exposure.
            exposure = std::pow(m_SmoothedLuminance / target, -m_LitSettings.correctionPower) * scale;
        }
    }
    if (atmosphere) atmosphere->SetExposure(exposure);
}
