#pragma once

#include <cstdint>
#include <string>

#include "MatVector3.h"
#include "SonoPlugin.h"

class CDrwNode;
class CFxNodeMaster;

// The four sound plug-ins of the visualisation sound, which adds them to the sound root so that the root
// updates them every frame. Until the music plug-ins exist the visualisation sound makes the null ones below,
// which play nothing, have no debug text and count the opening as done.

// Location music: music zones near the listener.
class IVisSoundLocationPlugin : public CSonoPlugin {
public:
    using CSonoPlugin::CSonoPlugin;
    virtual void SetListenerPoint(const CMatVector3& point) = 0;
    virtual std::string GetDebugText() const = 0;
    // Clears the wait for a cut scene.
    virtual void ResetWaitForCutScene() = 0;
};

// World music: opening, atmosphere, night and battle music of the map.
class IVisSoundWorldPlugin : public CSonoPlugin {
public:
    using CSonoPlugin::CSonoPlugin;
    virtual bool IsOpeningDone() const = 0;
    virtual void ResetWaitForCutScene() = 0;
};

// Atmosphere zones near the listener.
class IVisSoundAtmospherePlugin : public CSonoPlugin {
public:
    using CSonoPlugin::CSonoPlugin;
    virtual void SetListenerPoint(const CMatVector3& point) = 0;
    virtual std::string GetDebugText() const = 0;
};

// The sounds that effects carry.
class IVisSoundEffectPlugin : public CSonoPlugin {
public:
    using CSonoPlugin::CSonoPlugin;
    // Also tells the plug-in that the listener is known.
    virtual void SetListener(const CMatVector3& hearingPoint) = 0;
    virtual void PlayEffectSound(std::uint32_t volumeId, CFxNodeMaster& effect, CDrwNode& node) = 0;
};

class CVisSoundLocationPluginNull : public IVisSoundLocationPlugin {
public:
    using IVisSoundLocationPlugin::IVisSoundLocationPlugin;
    void Update() override {}
    void SetListenerPoint(const CMatVector3&) override {}
    std::string GetDebugText() const override { return {}; }
    void ResetWaitForCutScene() override {}
};

class CVisSoundWorldPluginNull : public IVisSoundWorldPlugin {
public:
    using IVisSoundWorldPlugin::IVisSoundWorldPlugin;
    void Update() override {}
    bool IsOpeningDone() const override { return true; }
    void ResetWaitForCutScene() override {}
};
