#pragma once

#include <string>

// The members of the sound root that are not built yet, each behind an interface with a null object that
// does nothing: the channel pool and the listener, the request cache, the effect and music managers.

class CSonoChannelEffect;
class CSonoChannelEffectState;
class CSonoSoundRequest;
enum ESonoChannelKind : int;

class ISonoChannelPool {
public:
    virtual ~ISonoChannelPool() = default;
    virtual void Update() = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    // Stops and deletes every channel.
    virtual void StopAll() = 0;
    // The chosen channel's effect state, or null when no channel takes the request.
    virtual CSonoChannelEffectState* Play(const CSonoSoundRequest& request,
                                          const CSonoChannelEffect& effect) = 0;
};

class ISonoListener {
public:
    virtual ~ISonoListener() = default;
};

class ISonoRequestCache {
public:
    virtual ~ISonoRequestCache() = default;
    virtual void Update() = 0;
    virtual CSonoSoundRequest* Get(const std::string& name, ESonoChannelKind kind) = 0;
};

class ISonoSfxManager {
public:
    virtual ~ISonoSfxManager() = default;
    virtual void Update() = 0;
};

class ISonoMusicManager {
public:
    virtual ~ISonoMusicManager() = default;
    virtual void Update() = 0;
};

// Null objects: no channels, no requests, nothing to manage.
class CSonoNullChannelPool : public ISonoChannelPool {
public:
    void Update() override {}
    void PauseAll() override {}
    void ResumeAll() override {}
    void StopAll() override {}
    CSonoChannelEffectState* Play(const CSonoSoundRequest&, const CSonoChannelEffect&) override {
        return nullptr;
    }
};

class CSonoNullListener : public ISonoListener {};

class CSonoNullRequestCache : public ISonoRequestCache {
public:
    void Update() override {}
    CSonoSoundRequest* Get(const std::string&, ESonoChannelKind) override { return nullptr; }
};

class CSonoNullSfxManager : public ISonoSfxManager {
public:
    void Update() override {}
};

class CSonoNullMusicManager : public ISonoMusicManager {
public:
    void Update() override {}
};
