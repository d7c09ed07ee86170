/*
 * Starts the sound backend, then drives and tears down the parts that play through it. A failed
 * start leaves a silent object: the pool and listener stay null, and Play and Update return early.
 * While running, Play takes a channel from the pool for a request, and Update advances clock,
 * channels, volumes, cache, managers and plug-ins in that order. Pause bits hold back Update as
 * well as the channels.
 */
#include "SonoSoundSystem.h"

#include <algorithm>

#include "AudOpenAlBackend.h"
#include "SonoChannelPool.h"
#include "SonoClock.h"
#include "SonoFileCallbacks.h"
#include "SonoListener.h"
#include "SonoPlugin.h"
#include "SonoSampleData.h"

CSonoSoundSystem::CSonoSoundSystem(const CSonoSettings& settings, const CSonoMusicConfig& music,
                                   std::unique_ptr<IAudBackend> backend)
    : m_Backend(backend ? std::move(backend) : std::make_unique<CAudOpenAlBackend>()),
      m_RequestCache(settings.requestBudget),
      m_MusicManager(std::make_unique<CSonoMusicManager>(this, music)),
      m_SfxManager(std::make_unique<CSonoSfxManager>(this)) {
    m_BackendEntry.Hold([backend = m_Backend.get()] {
        // Sample data still held elsewhere keeps its name but not the image this backend read.
        if (CSonoSampleDataManager::HasInstance())
            CSonoSampleDataManager::GetInstance().DetachBackend(backend);
    });
    CSonoSampleDataManager::GetInstance().SetBackend(m_Backend.get());
    if (!m_Backend->Startup()) {
        m_State = kStateNoLibrary;
        return;
    }
    SAudFileCallbacks callbacks;
    callbacks.open = SonoFileOpen;
    callbacks.close = SonoFileClose;
    callbacks.seek = SonoFileSeek;
    callbacks.read = SonoFileRead;
    m_Backend->SetFileCallbacks(callbacks);
    if (!m_Backend->OpenOutput(settings.outputRate, settings.outputBits, settings.outputChannels)) {
        m_State = kStateNoOutput;
        return;
    }
    m_State = kStateRunning;
    m_ChannelPool = std::make_unique<CSonoChannelPool>(this, settings);
    m_Listener = std::make_unique<CSonoListener>(this);
}

CSonoSoundSystem::~CSonoSoundSystem() {
    // Plug-ins still in the list go first, while the managers, pool and backend still exist.
    for (CSonoPlugin* plugin : m_Plugins) delete plugin;
    m_Plugins.clear();
    // The managers reach channels (the jingle stops its own) while the pool still exists.
    m_SfxManager.reset();
    m_MusicManager.reset();
    m_Listener.reset();
    m_ChannelPool.reset();
    // Whatever start-up reached (library, device, context) is released in every state, not only when
    // the pool was made.
    m_Backend->Shutdown();
    // Clearing first makes the cached requests give up their users, so the detach that follows
    // only has to free images held elsewhere. Both need the backend object, which is destroyed
    // after this body.
    m_RequestCache.Clear();
    m_BackendEntry.Undo();
}

void CSonoSoundSystem::Update() {
    if (m_State != kStateRunning || m_PauseBits != 0) return;
    CSonoClock::Tick();
    m_ChannelPool->Update();
    m_Mixer.Update();
    m_RequestCache.Update();
    m_MusicManager->Update();
    m_SfxManager->Update();
    for (CSonoPlugin* plugin : m_Plugins) plugin->Update();
}

CSonoChannelEffectState* CSonoSoundSystem::Play(const CSonoSoundRequest& request,
                                                const CSonoChannelEffect& effect) {
    // The running check also guards the pool, which is null in the other states.
    if (!IsRunning() || !request.IsPlayable()) return nullptr;
    CSonoChannel* channel = m_ChannelPool->Acquire(request);
    return channel && channel->Play(request, effect) ? &channel->GetEffectState() : nullptr;
}

CSonoSoundRequest* CSonoSoundSystem::GetRequest(const std::string& name, ESonoChannelKind kind) {
    return m_RequestCache.Get(name, kind);
}

void CSonoSoundSystem::Pause(uint32_t bits) {
    if (m_ChannelPool && m_PauseBits == 0) m_ChannelPool->PauseAll();
    m_PauseBits |= bits;
}

// After Pause(1) and Pause(2), Resume(1) leaves bit 2 set and the channels paused; Resume(2) then
// restarts them.
void CSonoSoundSystem::Resume(uint32_t bits) {
    m_PauseBits &= ~bits;
    if (m_ChannelPool && m_PauseBits == 0) m_ChannelPool->ResumeAll();
}

// The list owns the plug-in from here on: the destructor deletes whatever is still in it.
void CSonoSoundSystem::AddPlugin(CSonoPlugin* plugin) {
    m_Plugins.push_back(plugin);
    BaseNoteRegistration("CSonoSoundSystem::AddPlugin");
}

void CSonoSoundSystem::AddPlugin(CBaseRegistration& entry, CSonoPlugin* plugin) {
    // The callback keeps a plain pointer to this root, so `entry` must be undone while the root
    // lives.
    entry.Hold([root = this, plugin] { root->RemovePlugin(plugin); });
    AddPlugin(plugin);
}

// The plug-in is not deleted, so it is the caller's again; one that is not in the list is ignored.
void CSonoSoundSystem::RemovePlugin(CSonoPlugin* plugin) {
    const auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (it != m_Plugins.end()) m_Plugins.erase(it);
}
