#pragma once

#include <cstdint>
#include <string>

#include "BaseRegistration.h"
#include "Config.h"
#include "MatVector3.h"
#include "VisSoundPlugins.h"

class IDrwScene;

// The sounds effects carry: an effect with a sound description starts a sound sphere under its host node,
// and every frame every sound sphere of the scene's spatial tree is updated with the listener (the hearing
// point), once the listener is known. GUI thread only.
class CVisSoundEffectPlugin : public IVisSoundEffectPlugin, public CConfigListener {
public:
    // The scene is not owned and outlives the plug-in; null: no spheres.
    CVisSoundEffectPlugin(CSonoSoundSystem* root, IDrwScene* scene);
    ~CVisSoundEffectPlugin() override;

    void Update() override;
    void SetListener(const CMatVector3& hearingPoint) override;
    // A sphere from the master's sound values and one of its variants; nothing without a sound file.
    void PlayEffectSound(std::uint32_t volumeId, CFxNodeMaster& effect, CDrwNode& node) override;
    // "VisSound" / "OptionEffectPlugin" enables the plug-in (the value is not read).
    void OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value) override;

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsListenerKnown() const { return m_ListenerKnown; }
    const CMatVector3& GetListenerPoint() const { return m_ListenerPoint; }

private:
    CMatVector3 m_ListenerPoint;
    bool m_ListenerKnown = false;
    bool m_Enabled = true;
    IDrwScene* m_Scene;
    CBaseRegistration m_ConfigListening;
};
