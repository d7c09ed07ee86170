#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudBackend.h"
#include "BaseRegistration.h"
#include "SonoMusicManager.h"
#include "SonoRequestCache.h"
#include "SonoSettings.h"
#include "SonoSfxManager.h"
#include "SonoVolumeMixer.h"

class CSonoChannelEffect;
class CSonoChannelEffectState;
class CSonoChannelPool;
class CSonoListener;
class CSonoPlugin;

using CSonoPluginList = std::vector<CSonoPlugin*>;

// The root of the sound layer: starts the sound library with file access through the file system, owns the
// channel pool and listener (made only when running), the request cache, the effect and music managers, the
// volume mixer and the plug-ins it updates once per frame. Made by the view widget for its life.
class CSonoSoundSystem {
public:
    enum EState : int32_t {
        kStateConstructing = 0,
        kStateNoLibrary = 1,  // the library did not start
        kStateNoOutput = 2,   // no output device (no sound card): silent
        kStateRunning = 4,
    };

    // Without a backend the default OpenAL device is used. The sample data of every request is read
    // through this backend while the root lives.
    explicit CSonoSoundSystem(const CSonoSettings& settings, const CSonoMusicConfig& music = CSonoMusicConfig(),
                              std::unique_ptr<IAudBackend> backend = nullptr);
    ~CSonoSoundSystem();
    CSonoSoundSystem(const CSonoSoundSystem&) = delete;
    CSonoSoundSystem& operator=(const CSonoSoundSystem&) = delete;

    // Per frame: nothing unless running and not paused.
    void Update();
    bool IsRunning() const { return m_State == kStateRunning; }
    int32_t GetState() const { return m_State; }

    // Plays the request on a channel of its kind; the channel's effect state, through which the caller
    // reaches the sound later. Null when not running, when the request's file was not read, when no channel
    // is free or can be taken, or when the channel cannot play it (a stream the library cannot open).
    CSonoChannelEffectState* Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect);
    // The cached request of the file (CSonoRequestCache::Get), reset to its defaults.
    CSonoSoundRequest* GetRequest(const std::string& name, ESonoChannelKind kind);

    // The first bit set pauses every channel; the last bit removed resumes them. Update waits meanwhile.
    void Pause(uint32_t bits);
    void Resume(uint32_t bits);
    uint32_t GetPauseBits() const { return m_PauseBits; }

    void AddPlugin(CSonoPlugin* plugin);
    // The same, held by `entry`: the plug-in leaves the list when `entry` goes or is undone.
    void AddPlugin(CBaseRegistration& entry, CSonoPlugin* plugin);
    // Removes the first equal entry.
    void RemovePlugin(CSonoPlugin* plugin);
    const CSonoPluginList& GetPlugins() const { return m_Plugins; }

    // Null unless running.
    CSonoChannelPool* GetChannelPool() const { return m_ChannelPool.get(); }
    CSonoListener* GetListener() const { return m_Listener.get(); }
    CSonoVolumeMixer& GetVolumeMixer() { return m_Mixer; }
    CSonoRequestCache& GetRequestCache() { return m_RequestCache; }
    CSonoMusicManager& GetMusicManager() { return *m_MusicManager; }
    CSonoSfxManager& GetSfxManager() { return *m_SfxManager; }
    IAudBackend& GetBackend() { return *m_Backend; }

private:
    CSonoPluginList m_Plugins;
    int32_t m_State = kStateConstructing;
    std::unique_ptr<IAudBackend> m_Backend;
    CBaseRegistration m_BackendEntry;  // the sample data's backend, taken back while the backend lives
    std::unique_ptr<CSonoChannelPool> m_ChannelPool;
    std::unique_ptr<CSonoListener> m_Listener;
    CSonoVolumeMixer m_Mixer;
    CSonoRequestCache m_RequestCache;
    std::unique_ptr<CSonoMusicManager> m_MusicManager;
    std::unique_ptr<CSonoSfxManager> m_SfxManager;
    uint32_t m_PauseBits = 0;
};
