#pragma once

#include <cstdint>
#include <string>

#include "BaseRegistration.h"
#include "Config.h"
#include "GdPlayerBaseListener.h"
#include "LogCheckBattleAnalyser.h"
#include "MatVector3.h"
#include "VisSoundPlugins.h"

class CGdEntityMusicZone;
class CGdPlayerBase;
class ISonoMusicManager;

// The map's own music: the opener once, the loop by day, battle or skirmish music while the battle analysis
// reports a fight, and the game-over track when the local player has lost. Waits while the map asks for a
// cut scene until the visualisation sound releases it. GUI thread only.
class CVisSoundWorldPlugin : public IVisSoundWorldPlugin,
                             public CConfigListener,
                             public CGdPlayerBaseListener,
                             public CLogCheckBattleAnalyserListener {
public:
    static constexpr const char* kAddon1Music = "addon1/sound/00_music/mw_10_combat_the_dark_var.mp3";
    static constexpr const char* kAddon2Music = "addon2/sound/addon2/Danger_&_Combat.mp3";
    static constexpr const char* kGameOverMusic = "addon2/sound/addon2/Lose_(Game_Over).mp3";
    // The opening counts as done with less than this left.
    static constexpr std::int32_t kOpeningDoneMs = 2000;
    // Battle music may stop this long after the last fight that chose a track.
    static constexpr float kBattleSeconds = 15.0f;

    // The world's music settings are read now; the player and the analyser, when given, are listened to.
    CVisSoundWorldPlugin(CSonoSoundSystem* root, void* hostObject, CLogCheckBattleAnalyser* analyser,
                         CGdPlayerBase* localPlayer);
    ~CVisSoundWorldPlugin() override;

    void Update() override;
    bool IsOpeningDone() const override { return m_OpeningDone; }
    void ResetWaitForCutScene() override { m_WaitForCutScene = false; }
    void OnConfigChanged(const std::string&, const std::string&, CConfigValue) override {}

    void OnAvatarSpawned(CGdPlayerBase* player, CGdEntity* figure, std::uint32_t flag) override;
    void OnStateChanged(CGdPlayerBase* player) override;
    void OnPlayerBaseDestroy(CGdPlayerBase* player) override;
    void OnBattleAnalysis(const SLogCheckBattleSide& own, const SLogCheckBattleSide& other) override;

    // The manager the plug-in drives: the root's unless set (tests).
    void SetMusicManager(ISonoMusicManager* music) { m_Music = music; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsWaitingForCutScene() const { return m_WaitForCutScene; }
    bool IsAlive() const { return m_Alive; }
    bool HasAddon1Music() const { return m_Addon1Music; }
    bool HasAddon2Music() const { return m_Addon2Music; }
    float GetBattleEndTime() const { return m_BattleEndTime; }

private:
    ISonoMusicManager* Music() const;

    ISonoMusicManager* m_Music = nullptr;
    bool m_Addon1Music = false;
    bool m_Addon2Music = false;
    bool m_OpenerPending = true;
    bool m_WaitForCutScene = false;
    void* m_HostObject;
    bool m_Enabled = true;
    std::string m_Opener;
    std::string m_Loop;
    CGdPlayerBase* m_LocalPlayer;
    CLogCheckBattleAnalyser* m_Analyser;
    bool m_Alive = true;
    bool m_OpeningDone = false;
    float m_BattleEndTime = 0.0f;
    CBaseRegistration m_ConfigListening;
    CBaseRegistration m_PlayerListening;
    CBaseRegistration m_AnalyserListening;
};

// The music of the music zone around the listener: the zone's opening on entering it, then its loop, by day
// the default and by night the alternative set. Waits for the world's opener and for the cut-scene release.
// GUI thread only.
class CVisSoundLocationPlugin : public IVisSoundLocationPlugin, public CConfigListener {
public:
    // Leaving the current zone by less than this keeps it.
    static constexpr float kLeaveMargin = 7.0f;
    static constexpr std::int32_t kLoopRestartMs = 2000;

    explicit CVisSoundLocationPlugin(CSonoSoundSystem* root);
    ~CVisSoundLocationPlugin() override;

    void Update() override;
    void SetListenerPoint(const CMatVector3& point) override { m_ListenerPoint = point; }
    std::string GetDebugText() const override { return m_DebugText; }
    void ResetWaitForCutScene() override { m_WaitForCutScene = false; }
    void OnConfigChanged(const std::string&, const std::string&, CConfigValue) override {}

    void SetMusicManager(ISonoMusicManager* music) { m_Music = music; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsWaitingForCutScene() const { return m_WaitForCutScene; }
    // The current zone, null when none or when it has been deleted since.
    const CGdEntityMusicZone* GetCurrentZone() const;

private:
    ISonoMusicManager* Music() const;
    void PlayLoop(ISonoMusicManager& music, const CGdEntityMusicZone& zone, bool day, std::uint32_t set) const;

    ISonoMusicManager* m_Music = nullptr;
    CMatVector3 m_ListenerPoint;
    // By id: the editor may delete the zone while it is current.
    bool m_HasZone = false;
    std::uint32_t m_CurrentZone = 0;
    bool m_Enabled = true;
    bool m_WaitForCutScene = false;
    std::string m_DebugText;
    CBaseRegistration m_ConfigListening;
};
