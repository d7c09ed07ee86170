#pragma once

// The members of the sound root that are not built yet, each behind an interface with a null object that
// does nothing: the effect and music managers.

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

// Null objects: nothing to manage.
class CSonoNullSfxManager : public ISonoSfxManager {
public:
    void Update() override {}
};

class CSonoNullMusicManager : public ISonoMusicManager {
public:
    void Update() override {}
};
