/*
 * Starts effect sounds on the root's channels and maps each one that plays to a number. A play
 * fills the cached request and hands it to the root, and the channel that answers is stored under
 * the next counter value. Stop and SetVolume go from id to channel through GetChannel and do
 * nothing when it is null. Update drops ids whose sound has ended, so the map does not grow with
 * finished sounds.
 */
#include "SonoSfxManager.h"

#include <cstdlib>

#include "FsFileSystem.h"
#include "SonoChannelEffect.h"
#include "SonoSoundSystem.h"
#include "SonoVolumeMixer.h"

// The request belongs to the cache and comes back for later plays of the file, so a value set for
// one play must not be relied on in the next. Fields not set here or by the caller have the
// defaults of Reset.
CSonoSoundRequest* CSonoSfxManager::TakeRequest(const std::string& file, ESonoChannelKind kind, uint32_t groups,
                                                ESonoPriority priority, float volume, int32_t loops,
                                                ESonoPlayMode mode) {
    CSonoSoundRequest* request = m_Root->GetRequest(file, kind);
    request->SetLoops(loops);
    request->SetGroups(groups);
    request->SetPriority(priority);
    request->SetVolume(volume);
    request->SetMode(mode);
    return request;
}

CSonoChannel* CSonoSfxManager::PlayRequest(const CSonoSoundRequest& request) {
    CSonoChannelEffectState* state = m_Root->Play(request, CSonoChannelEffectNone(1.0f));
    return state ? state->GetChannel() : nullptr;
}

int32_t CSonoSfxManager::Store(CSonoChannel* channel) {
    if (!channel) return 0;
    // Counting first makes 1 the lowest id and leaves 0 free for "nothing played".
    ++m_Counter;
    m_Ids[m_Counter] = CSonoPlayRef(channel);
    return m_Counter;
}

int32_t CSonoSfxManager::Play2d(uint32_t volumeId, const std::string& file, int32_t loops) {
    if (!CFsFileSystem::GetInstance().FileExists(file)) return 0;
    const float volume = m_Root->GetVolumeMixer().GetVolume(volumeId);
    const CSonoSoundRequest* request = TakeRequest(file, kSonoChannel2d, 1u << kSonoGroupEffects2D,
                                                   ESonoPriority(4), volume, loops, kSonoPlayRestart);
    return Store(PlayRequest(*request));
}

int32_t CSonoSfxManager::Play3d(uint32_t volumeId, const std::string& file, float x, float y, float z,
                                float maxDistance, float minDistance, int32_t loops, float volumeScale, float rate,
                                ESonoPlayMode mode) {
    if (!CFsFileSystem::GetInstance().FileExists(file)) return 0;
    const float volume = m_Root->GetVolumeMixer().GetVolume(volumeId) * volumeScale;
    CSonoSoundRequest* request =
        TakeRequest(file, kSonoChannel3d, 1u << kSonoGroupEffects3D, ESonoPriority(3), volume, loops, mode);
    request->SetRate(rate);
    request->SetMaxDistance(maxDistance);
    request->SetMinDistance(minDistance);
    request->SetPosition(x, y, z);
    return Store(PlayRequest(*request));
}

int32_t CSonoSfxManager::PlayAmbient(uint32_t volumeId, const std::string& file, int32_t loops,
                                     float volumeScale) {
    if (!CFsFileSystem::GetInstance().FileExists(file)) return 0;
    ++m_Counter;
    const float volume = m_Root->GetVolumeMixer().GetVolume(volumeId) * volumeScale;
    CSonoSoundRequest* request = TakeRequest(file, kSonoChannel2d, 1u << kSonoGroupEffects2D, ESonoPriority(2),
                                             volume, loops, kSonoPlayOnce);
    // The pan runs from 0.00 to 0.99: a rand() of 150 leaves 50, so 0.5. Other files keep the
    // default.
    if (request->GetSampleData()->IsMonoWav()) request->SetPan(float(std::rand() % 100) * 0.01f);
    // Callers keep the answer whether or not something played.
    const int32_t early = m_Counter;
    const int32_t id = Store(PlayRequest(*request));
    return id != 0 ? id : early;
}

void CSonoSfxManager::Stop(int32_t id, uint32_t fadeMs) {
    if (CSonoChannel* channel = GetChannel(id))
        channel->GetEffectState().SetEffect(CSonoChannelEffectFadeOut(fadeMs, 0.0f));
}

// The scale given at the play is not remembered, so a caller that wants it kept must pass it
// again.
void CSonoSfxManager::SetVolume(int32_t id, uint32_t volumeId, float scale) {
    if (CSonoChannel* channel = GetChannel(id))
        channel->SetVolume(m_Root->GetVolumeMixer().GetVolume(volumeId) * scale);
}

CSonoChannel* CSonoSfxManager::GetChannel(int32_t id) const {
    const auto it = m_Ids.find(id);
    return it == m_Ids.end() ? nullptr : it->second.Get();
}

// The root does not call this while it is paused, so ids are not dropped then.
void CSonoSfxManager::Update() {
    for (auto it = m_Ids.begin(); it != m_Ids.end();) {
        CSonoChannel* channel = it->second.Get();
        if (!channel || !channel->IsPlaying())
            it = m_Ids.erase(it);
        else
            ++it;
    }
}
