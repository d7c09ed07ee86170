#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudBackend.h"
#include "SonoSeams.h"
#include "SonoSettings.h"
#include "SonoVolumeMixer.h"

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

    using FMakeChannelPool =
        std::function<std::unique_ptr<ISonoChannelPool>(CSonoSoundSystem&, const CSonoSettings&)>;

    // Without a backend the default OpenAL device is used; without a pool maker the pool plays nothing.
    explicit CSonoSoundSystem(const CSonoSettings& settings, std::unique_ptr<IAudBackend> backend = nullptr,
                              FMakeChannelPool makePool = nullptr);
    ~CSonoSoundSystem();
    CSonoSoundSystem(const CSonoSoundSystem&) = delete;
    CSonoSoundSystem& operator=(const CSonoSoundSystem&) = delete;

    // Per frame: nothing unless running and not paused.
    void Update();
    bool IsRunning() const { return m_State == kStateRunning; }
    int32_t GetState() const { return m_State; }

    // The chosen channel's effect state; null when not running or when no channel takes the request.
    CSonoChannelEffectState* Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect);
    CSonoSoundRequest* GetRequest(const std::string& name, ESonoChannelKind kind);

    // The first bit set pauses every channel; the last bit removed resumes them. Update waits meanwhile.
    void Pause(uint32_t bits);
    void Resume(uint32_t bits);
    uint32_t GetPauseBits() const { return m_PauseBits; }

    void AddPlugin(CSonoPlugin* plugin);
    // Removes the first equal entry.
    void RemovePlugin(CSonoPlugin* plugin);
    const CSonoPluginList& GetPlugins() const { return m_Plugins; }

    ISonoChannelPool* GetChannelPool() const { return m_ChannelPool.get(); }
    ISonoListener* GetListener() const { return m_Listener.get(); }
    CSonoVolumeMixer& GetVolumeMixer() { return m_Mixer; }
    ISonoRequestCache& GetRequestCache() { return *m_RequestCache; }
    ISonoMusicManager& GetMusicManager() { return *m_MusicManager; }
    ISonoSfxManager& GetSfxManager() { return *m_SfxManager; }
    IAudBackend& GetBackend() { return *m_Backend; }

private:
    CSonoPluginList m_Plugins;
    int32_t m_State = kStateConstructing;
    std::unique_ptr<IAudBackend> m_Backend;
    std::unique_ptr<ISonoChannelPool> m_ChannelPool;
    std::unique_ptr<ISonoListener> m_Listener;
    CSonoVolumeMixer m_Mixer;
    std::unique_ptr<ISonoRequestCache> m_RequestCache;
    std::unique_ptr<ISonoMusicManager> m_MusicManager;
    std::unique_ptr<ISonoSfxManager> m_SfxManager;
    uint32_t m_PauseBits = 0;
};
