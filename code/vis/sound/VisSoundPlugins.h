#pragma once

#include <cstdint>
#include <string>

#include "MatVector3.h"
#include "SonoPlugin.h"

class CDrwNode;
class CFxNodeMaster;

// The four sound plug-ins of the visualisation sound, which adds them to the sound root so that the root
// updates them every frame.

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
