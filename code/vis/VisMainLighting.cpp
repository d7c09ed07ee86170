#include <algorithm>
#include <cmath>

#include "DrwAtmosphere.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "GdIdAdministration.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "VisMain.h"
#include "VisTerrain.h"
#include "VisTime.h"

namespace {
const char* const kLitConfig = "base/data/litConfig.xml";
// A weather change read while the map is shown fades its clouds in over this many seconds.
constexpr float kWeatherFade = 30.0f;
constexpr int kCurrent = 2, kWeather = 1, kLeft = 0;
}  // namespace

CDrwAtmosphere* CVisMain::GetAtmosphere() const {
    auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get());
    return scene ? &scene->GetSkyAtmosphere() : nullptr;
}

bool CVisMain::AreCloudsOn() const {
    // The editor always builds the clouds, so the weather tool sees them whatever the display says.
    return m_Editor != 0;
}

void CVisMain::ReadLitConfig(const std::string& path, SLitEnviroment& record, float fadeTime) {
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    if (AreCloudsOn() && !m_CloudLayers) {
        m_CloudLayers = std::make_unique<CVisCloudLayers>();
        if (CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld())
            m_CloudLayers->SetOrigin(world->GetHeightField().GetSizeX() * 0.5f,
                                     world->GetHeightField().GetSizeZ() * 0.5f);
    }
    // A file without "terrainSpecular" keeps the terrain's current value.
    if (m_Terrain) m_LitSettings.terrainSpecular = m_Terrain->GetTerrainSpecular();
    VisLitConfig::Read(path, record, fadeTime,
                       {&m_LitSettings, atmosphere ? &atmosphere->GetSkyObjects() : nullptr, m_CloudLayers.get()});
    if (m_Terrain) m_Terrain->SetTerrainSpecular(m_LitSettings.terrainSpecular);
    if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get()))
        scene->GetTargets().SetLogLuminanceRange(m_LitSettings.minResponse, m_LitSettings.maxResponse);
    m_LightingReloaded = 1;
}

bool CVisMain::WriteLitConfig(const std::string& path) {
    CDrwAtmosphere* atmosphere = GetAtmosphere();
    return VisLitConfig::Write(path, m_Environments[kCurrent], m_LitSettings,
                               atmosphere ? &atmosphere->GetSkyObjects() : nullptr, m_CloudLayers.get());
}

void CVisMain::LoadLitEnvironment(const std::string& weatherFile) {
    m_Environments[kCurrent] = SLitEnviroment{};
    ReadLitConfig(kLitConfig, m_Environments[kCurrent], 0.0f);
    if (!weatherFile.empty()) ReadLitConfig(weatherFile, m_Environments[kCurrent], 0.0f);
    ApplyEnvironment();
}

void CVisMain::LoadMapWeather() {
    const CGdWeatherManager* weather = CGdWeatherManager::GetInstance();
    m_WeatherName = weather ? weather->GetWeatherName() : std::string();
    LoadLitEnvironment(m_WeatherName);
}

void CVisMain::ApplyEnvironment() {
    if (CDrwAtmosphere* atmosphere = GetAtmosphere()) atmosphere->SetEnvironment(m_Environments[kCurrent]);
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
    m_Environments[kCurrent].ambientInfluence = weather.ambientInfluence;
    if (!AreCloudsOn()) return;
    m_CloudLayers = std::make_unique<CVisCloudLayers>();
    if (CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld())
        m_CloudLayers->SetOrigin(world->GetHeightField().GetSizeX() * 0.5f, world->GetHeightField().GetSizeZ() * 0.5f);
    // The cloud system has four layers of four slots: a larger weather keeps its first ones.
    const std::size_t layers = std::min(weather.layers.size(), CVisCloudLayers::kLayers);
    for (std::size_t i = 0; i < layers; ++i) {
        std::vector<CVisCloudLayers::SSlot> textureSlots;
        for (const SLitWeather::SCloudTexture& texture : weather.textures) {
            if (texture.layer != static_cast<std::int32_t>(i) || textureSlots.size() == CVisCloudLayers::kSlots) continue;
            textureSlots.push_back({m_CloudLayers->AddTexture(texture.name), texture.density, texture.minU, texture.minV,
                             texture.maxU, texture.maxV});
        }
        m_CloudLayers->SetLayer(i, weather.layers[i], std::move(textureSlots), 0.0f);
    }
}

void CVisMain::GetWeather(SLitWeather& weather) const {
    if (!m_CloudLayers) return;
    weather.environment = m_Environments[kCurrent];
    weather.exposureAdjust = m_LitSettings.exposureAdjust;
    weather.layers.clear();
    weather.textures.clear();
    for (std::size_t i = 0; i < CVisCloudLayers::kLayers; ++i) {
        const CVisCloudLayers::SLayer& layer = m_CloudLayers->GetLayer(i);
        if (layer.parameters.avgNumClouds == 0.0f) break;
        weather.layers.push_back(layer.parameters);
        for (const CVisCloudLayers::SSlot& slot : layer.textureSlots) {
            const std::string* name = m_CloudLayers->GetTextureName(slot.id);
            if (!name) break;
            weather.textures.push_back({*name, slot.id, slot.density, slot.minU, slot.minV, slot.maxU, slot.maxV,
                                        static_cast<std::int32_t>(i)});
        }
    }
}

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
        m_Environments[kLeft] = m_Environments[kCurrent];
        m_Environments[kWeather] = SLitEnviroment{};
        ReadLitConfig(name, m_Environments[kWeather], kWeatherFade);
        m_WeatherBlend = 0.0f;
    }
    m_WeatherBlend = weather ? weather->GetTransitionProgress() : 0.0f;
    m_Environments[kCurrent] = m_WeatherBlend != 0.0f
                                   ? m_Environments[kLeft].Blend(m_Environments[kWeather], m_WeatherBlend)
                                   : m_Environments[kWeather];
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
        if (m_ExposureSamples == 0) {
            float luminance = 0.0f;
            if (auto* scene = dynamic_cast<CDrwScene*>(m_Scene.get())) {
                scene->GetTargets().ReadLuminance();
                luminance = scene->GetTargets().MeasureLuminance();
            }
            // A failed or black measurement must not drive the exposure to infinity.
            if (!(luminance > 0.0f)) luminance = m_LitSettings.exposureTarget;
            std::copy_backward(m_LuminanceSamples, m_LuminanceSamples + 3, m_LuminanceSamples + 4);
            m_LuminanceSamples[0] = luminance;
        }
        m_ExposureSamples = (m_ExposureSamples + 1) % 3;
        const float* s = m_LuminanceSamples;
        const float weighted = (8.0f * s[0] + 4.0f * s[1] + 2.0f * s[2] + s[3]) / 15.0f;
        m_SmoothedLuminance += (weighted - m_SmoothedLuminance) * m_LitSettings.correctionFilter;
        if (m_LitSettings.correctionPower > 0.0f) {
            const float target = (atmosphere ? atmosphere->GetExposureTarget() : 1.0f) * m_LitSettings.exposureTarget;
            exposure = std::pow(m_SmoothedLuminance / target, -m_LitSettings.correctionPower) * scale;
        }
    }
    if (atmosphere) atmosphere->SetExposure(exposure);
}
