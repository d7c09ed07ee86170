#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "Config.h"
#include "MatVector3.h"
#include "VisSoundPlugins.h"

class CGdEntityAtmoZone;

// A parsed atmosphere set file: the stereo loop and the weighted one-shot variants.
struct SVisSoundAtmosphereVariant {
    std::uint8_t weight = 0;
    std::string file;
    float volume = 1.0f;
    float minDistance = 2.0f;
    float maxDistance = 80.0f;
};

struct CVisSoundAtmosphereSet {
    std::string name;
    std::string stereo;
    float stereoVolume = 1.0f;
    std::vector<SVisSoundAtmosphereVariant> variants;
};

// The landscape's background sound. Each frame it finds the atmosphere zones holding the listener (the
// camera's look-at point), chooses a set file by day or night and by distance, keeps the set's stereo loop
// running and now and then (1 % of frames) drops a one-shot of the set around the listener. Outside every
// zone the level's atmosphere names supply the set. GUI thread only.
class CVisSoundAtmospherePlugin : public IVisSoundAtmospherePlugin, public CConfigListener {
public:
    // Sound-effects volume id of every atmosphere sound.
    static constexpr const char* kVolumeName = "atmo";

    explicit CVisSoundAtmospherePlugin(CSonoSoundSystem* root);
    // Fades the stereo loop out over 1000 ms.
    ~CVisSoundAtmospherePlugin() override;

    void Update() override;
    void SetListenerPoint(const CMatVector3& point) override { m_ListenerPoint = point; }
    std::string GetDebugText() const override { return m_DebugText; }
    void OnConfigChanged(const std::string&, const std::string&, CConfigValue) override {}

    // The set's stereo loop and its volume (when the set exists) and a variant rolled with rand() % 100.
    // An empty name, an unreadable file or a file without variants pick nothing; the file is read on first
    // use and kept once it gave a variant.
    bool PickSound(const std::string& setName, SVisSoundAtmosphereVariant& variant, std::string& stereo,
                   float& stereoVolume);

    const std::map<std::string, std::unique_ptr<CVisSoundAtmosphereSet>>& GetSets() const { return m_Sets; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    const std::string& GetStereoName() const { return m_StereoName; }
    std::int32_t GetStereoId() const { return m_StereoId; }
    const CGdEntityAtmoZone* GetStereoZone() const { return m_StereoZone; }

private:
    // The set file parsed; null when it gives no variant.
    static std::unique_ptr<CVisSoundAtmosphereSet> ReadSet(const std::string& name);
    void PlayOneShot(const SVisSoundAtmosphereVariant& variant);

    CMatVector3 m_ListenerPoint;
    std::map<std::string, std::unique_ptr<CVisSoundAtmosphereSet>> m_Sets;
    bool m_Enabled = true;
    std::string m_StereoName;
    std::int32_t m_StereoId = 0;
    const CGdEntityAtmoZone* m_StereoZone = nullptr;
    std::string m_DebugText;
    CBaseRegistration m_ConfigListening;
};
