#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "BaseRegistration.h"
#include "Config.h"
#include "MatVector3.h"
#include "VisCache.h"
#include "VisCharacterSoundFile.h"
#include "VisCharacterSoundSet.h"
#include "VisSound.h"
#include "VisSoundAcknowledgementInformation.h"
#include "VisSoundPlugins.h"
#include "VisSoundVariants.h"

class CDspView;
class CGdPlayer;
class CLogCheckBattleAnalyser;
class CSonoSoundSystem;
class CVisCameraController;
class CVisDebugPage;
class IDrwScene;

// The visualisation's sound: one instance, made by the visualisation root after the sound system and deleted
// with it. Owns the four sound plug-ins, the acknowledgement table, the character sound files and the weapon
// sound table; moves the listener with the camera, answers the hearing range, plays weapon, effect and
// character sounds and shows the "SOUND DEBUG" page. Without a sound root it still exists, reads no files,
// makes no plug-ins and plays nothing. While it lives it answers IVisSound::Get and makes the figures'
// character sound sets. GUI thread only.
class CVisSound : public IVisSound, public CConfigListener {
public:
    static constexpr float kHearingRange = 80.0f;
    static constexpr const char* kSection = "VisSound";
    static constexpr const char* kWeaponFile = "./base/sound/weapons.xml";
    static constexpr const char* kDefaultCharacterFile = "base/sound/figure_human_worker.xml";
    // Weapon materials past the named ones.
    static constexpr std::int32_t kUnknownMaterial = 18;

    // {material, action}; action 0 is "hit".
    using SWeaponKey = std::pair<std::int32_t, std::int32_t>;

    // Makes the instance and installs it (the visuals' sound, the character sound sets). The host object
    // and the battle analyser go to the world plug-in; the local player chooses the acknowledgement file.
    static std::unique_ptr<CVisSound> Create(CSonoSoundSystem* root, void* hostObject, IDrwScene* scene,
                                             CLogCheckBattleAnalyser* battleAnalyser, CGdPlayer* localPlayer);
    // The installed instance, or null.
    static CVisSound* GetInstance();

    CVisSound(CSonoSoundSystem* root, void* hostObject, IDrwScene* scene, CLogCheckBattleAnalyser* battleAnalyser,
              CGdPlayer* localPlayer);
    ~CVisSound() override;
    CVisSound(const CVisSound&) = delete;
    CVisSound& operator=(const CVisSound&) = delete;

    // Per frame while the root runs: the listener halfway between the camera's eye and its look-at point.
    void UpdateListener(const CVisCameraController& camera);

    bool IsInHearingRange(const CMatVector3& position) const override;
    void PlayWeaponSound(const CMatVector3& position, std::uint8_t material, std::uint32_t action) override;
    bool PickWeaponSound(const SWeaponKey& key, std::string& file) const;
    void PlayEffectSound(std::uint32_t volumeId, CFxNodeMaster& effect, CDrwNode& node) override;
    void Play2d(const std::string& file, std::uint32_t group, int count) override;
    void Play3d(const std::string& file, std::uint32_t group, const CMatVector3& position,
                const SVisSound3d& how) override;
    // A sound sphere under the node; nothing without a sound root.
    void AddSoundSphere(CDrwNode& node, const std::string& file, std::uint32_t code, float maxDistance,
                        float minDistance, int loops) override;

    // The cached character sound file (an empty name: the human worker's); null when it cannot be read and
    // without a root.
    const CVisCharacterSoundFile* GetCharacterSoundSet(const std::string& file);
    // Clears the world and location plug-ins' wait for a cut scene.
    void ResetMusicPlugins();
    // True without a world plug-in.
    bool IsOpeningDone() const;

    // The page text; empty without a root.
    std::string GetDebugText() const;
    // Channel counts and the 2D, 3D and stream channels; empty unless the root runs.
    std::string GetChannelReport() const;

    // The music category's name on the page ("" for death and the jingle).
    static const char* GetDebugCategoryName(std::int32_t category);
    // The material of a weapon element name.
    static std::int32_t GetWeaponMaterial(const std::string& name);

    CSonoSoundSystem* GetRoot() const { return m_Root; }
    const CMatVector3& GetHearingPoint() const { return m_HearingPoint; }
    bool GetDebugDisplay() const { return m_DebugDisplay; }
    void SetDebugDisplay(bool on) { m_DebugDisplay = on; }
    bool IsSoundEnabled() const { return m_SoundEnabled; }
    bool AreAcknowledgementsOff() const { return m_AcknowledgementsOff; }
    const std::map<SWeaponKey, TVisSoundVariants>& GetWeaponSounds() const { return m_WeaponSounds; }
    float GetWeaponVolume() const { return m_WeaponVolume; }
    float GetWeaponMinDistance() const { return m_WeaponMinDistance; }
    float GetWeaponMaxDistance() const { return m_WeaponMaxDistance; }
    float GetPitchRandom() const { return m_PitchRandom; }
    const CVisSoundAcknowledgementInformation& GetAcknowledgements() const { return m_Acknowledgements; }
    int GetDebugPageId() const;
    // For the world plug-in.
    CLogCheckBattleAnalyser* GetBattleAnalyser() const { return m_BattleAnalyser; }
    IVisSoundWorldPlugin* GetWorldPlugin() const { return m_WorldPlugin.get(); }
    IVisSoundLocationPlugin* GetLocationPlugin() const { return m_LocationPlugin.get(); }

private:
    void ReadWeaponSounds(const std::string& path);
    void DrawDebugPage(CDspView& view) const;

    CSonoSoundSystem* m_Root;
    std::unique_ptr<IVisSoundWorldPlugin> m_WorldPlugin;
    std::unique_ptr<IVisSoundAtmospherePlugin> m_AtmospherePlugin;
    std::unique_ptr<IVisSoundLocationPlugin> m_LocationPlugin;
    std::unique_ptr<IVisSoundEffectPlugin> m_EffectPlugin;
    CVisCache<std::string, CVisCharacterSoundFile> m_CharacterFiles;
    bool m_DebugDisplay = false;
    bool m_SoundEnabled = false;
    bool m_AcknowledgementsOff = false;
    std::map<SWeaponKey, TVisSoundVariants> m_WeaponSounds;
    CMatVector3 m_HearingPoint;
    std::unique_ptr<CVisDebugPage> m_DebugPage;
    float m_WeaponVolume = 4.0f;
    float m_WeaponMinDistance = 2.0f;
    float m_WeaponMaxDistance = 80.0f;
    float m_PitchRandom = 1.0f;
    CVisSoundAcknowledgementInformation m_Acknowledgements;
    CLogCheckBattleAnalyser* m_BattleAnalyser;
    VisCharacterSoundSetFactory m_PreviousSetFactory = nullptr;
    // After the plug-ins: a constructor that throws takes them off the sound system before they go.
    CBaseRegistration m_LocationEntry;
    CBaseRegistration m_WorldEntry;
    CBaseRegistration m_AtmosphereEntry;
    CBaseRegistration m_EffectEntry;
    CBaseRegistration m_ConfigListening;
};
