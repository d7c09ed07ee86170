#pragma once

// What the view widget uses of the sound system (22050 Hz, 16 bits, two channels, made for the widget's
// life and muted at once). The sound subsystem is not built yet: the silent system stands in; it keeps the
// mute switch and plays nothing. GUI thread only.
class ISonoSoundSystem {
public:
    virtual ~ISonoSoundSystem() = default;
    virtual void Mute(bool mute) = 0;
    virtual bool IsMuted() const = 0;
    // Once per frame, after the world was drawn.
    virtual void Update() = 0;
    // Before the system is deleted.
    virtual void Shutdown() = 0;
};

class CSonoSilentSoundSystem : public ISonoSoundSystem {
public:
    void Mute(bool mute) override { m_Muted = mute; }
    bool IsMuted() const override { return m_Muted; }
    void Update() override {}
    void Shutdown() override {}

private:
    bool m_Muted = false;
};
