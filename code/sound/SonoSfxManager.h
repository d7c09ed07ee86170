#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SonoChannel.h"
#include "SonoSoundRequest.h"

class CSonoSoundSystem;

// One-shot and looping effect sounds (interface, weapons, atmosphere, animations, effects).
class ISonoSfxManager {
public:
    virtual int32_t Play2d(uint32_t volumeId, const std::string& file, int32_t loops) = 0;
    virtual int32_t Play3d(uint32_t volumeId, const std::string& file, float x, float y, float z,
                           float maxDistance, float minDistance, int32_t loops, float volumeScale, float rate,
                           ESonoPlayMode mode) = 0;
    virtual int32_t PlayAmbient(uint32_t volumeId, const std::string& file, int32_t loops, float volumeScale) = 0;
    virtual ~ISonoSfxManager() = default;
};

// Plays effect sounds through the root's request cache and answers small ids that never repeat (0: nothing
// played), by which a caller fades a sound out, changes its volume or reaches its channel. An id only
// addresses the sound it started: once its channel plays another sound the id does nothing.
class CSonoSfxManager : public ISonoSfxManager {
public:
    explicit CSonoSfxManager(CSonoSoundSystem* root) : m_Root(root) {}

    // 2D, groups {1}, priority 4, the volume table's value, restart.
    int32_t Play2d(uint32_t volumeId, const std::string& file, int32_t loops) override;
    // 3D, groups {2}, priority 3, table value x scale, the given mode, rate, distances and position.
    int32_t Play3d(uint32_t volumeId, const std::string& file, float x, float y, float z, float maxDistance,
                   float minDistance, int32_t loops, float volumeScale, float rate, ESonoPlayMode mode) override;
    // 2D, groups {1}, priority 2, table value x scale, once; a mono WAV gets a random pan. The counter moves
    // before the play, so the answer is a new id also when nothing played (it then names no sound).
    int32_t PlayAmbient(uint32_t volumeId, const std::string& file, int32_t loops, float volumeScale) override;

    // The id's sound fades out over `fadeMs` (0: silent at once, still playing).
    void Stop(int32_t id, uint32_t fadeMs);
    // The volume table's value of `volumeId` x scale.
    void SetVolume(int32_t id, uint32_t volumeId, float scale);
    // Null when the id names no sound that still has its channel.
    CSonoChannel* GetChannel(int32_t id) const;
    // Per frame: ids whose channel no longer plays are forgotten.
    void Update();

    int32_t GetCounter() const { return m_Counter; }
    size_t GetIdCount() const { return m_Ids.size(); }

private:
    // The cached request of an existing file, reset, with the fields every play sets; null without the file.
    CSonoSoundRequest* TakeRequest(const std::string& file, ESonoChannelKind kind, uint32_t groups,
                                   ESonoPriority priority, float volume, int32_t loops, ESonoPlayMode mode);
    // Plays with a constant 1.0; the channel, or null.
    CSonoChannel* PlayRequest(const CSonoSoundRequest& request);
    int32_t Store(CSonoChannel* channel);

    CSonoSoundSystem* m_Root;
    std::map<int32_t, CSonoPlayRef> m_Ids;
    int32_t m_Counter = 0;
};
