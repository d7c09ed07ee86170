#pragma once

#include <cstdint>
#include <string>

#include "AudBackend.h"
#include "SonoChannelEffect.h"

class CSonoSampleData;
class CSonoSoundRequest;
class CSonoSoundSystem;

// One voice of the sound layer. It owns one handle of the sound library for its whole life and plays one
// request at a time, holding its own user of the request's sample data while the sound is bound, so a
// request erased from the cache does not stop it. The channel pool makes every channel at start-up and
// lends them to requests. Volume = mixer gain of the groups x effect factor x request volume; it is sent to
// the library only when it changes. An invalid channel (no handle) does nothing and refuses to play.
// GUI thread only.
class CSonoChannel {
public:
    explicit CSonoChannel(CSonoSoundSystem* root);
    virtual ~CSonoChannel();
    CSonoChannel(const CSonoChannel&) = delete;
    CSonoChannel& operator=(const CSonoChannel&) = delete;

    // Starts the request's sound with the effect; false when nothing plays.
    virtual bool Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) = 0;
    // Per frame: steps the effect, stops a finished fade-out, sends a changed volume; once the sound ended
    // the sample data is let go.
    void Update();
    virtual bool IsPlaying() = 0;
    // Ends the sound and lets the sample data go.
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsValid() const = 0;
    // One line for the debug page.
    virtual std::string GetDebugText() = 0;
    // Total length and position of the sound in ms; 0 when unknown.
    virtual int32_t GetLengthMs() { return 0; }
    virtual int32_t GetPositionMs() { return 0; }

    CSonoChannelEffectState& GetEffectState() { return m_EffectState; }
    CSonoSampleData* GetSampleData() const { return m_SampleData; }
    float GetVolume() const { return m_Volume; }
    // Takes effect at the next update.
    void SetVolume(float volume) { m_Volume = volume; }
    int32_t GetPriority() const { return m_Priority; }
    // Grows with every sound the channel starts: a caller that keeps a channel tells its own sound from a
    // later one that took the channel over.
    uint32_t GetPlayCount() const { return m_PlayCount; }
    // Kept for the next play.
    void SetRate(float rate) { m_Rate = rate; }
    float GetLastVolume() const { return m_LastVolume; }

protected:
    IAudBackend& Backend() const;
    // Mixer gain x effect factor x volume.
    float ComputeVolume() const;
    virtual void UpdateVolume() = 0;
    // The request's values every kind copies, the channel's own user of its data and the effect; the next
    // volume update sends the volume.
    void Bind(const CSonoSoundRequest& request, const CSonoChannelEffect& effect);
    void ReleaseSampleData();

    CSonoChannelEffectState m_EffectState{this};
    float m_LastVolume = -1.0f;
    float m_Volume = 1.0f;
    float m_Rate = 1.0f;
    int32_t m_Priority = 2;
    uint32_t m_Groups = 0;
    uint32_t m_PlayCount = 0;
    CSonoSoundSystem* m_Root;
    CSonoSampleData* m_SampleData = nullptr;
};

// One sound a channel plays, kept by a caller: answers the channel only until the channel starts another
// sound (a channel is lent to the next request once its sound ends or is taken from it).
class CSonoPlayRef {
public:
    CSonoPlayRef() = default;
    explicit CSonoPlayRef(CSonoChannel* channel)
        : m_Channel(channel), m_Play(channel ? channel->GetPlayCount() : 0) {}
    CSonoChannel* Get() const { return m_Channel && m_Channel->GetPlayCount() == m_Play ? m_Channel : nullptr; }
    bool IsSet() const { return m_Channel != nullptr; }
    void Reset() { m_Channel = nullptr; }

private:
    CSonoChannel* m_Channel = nullptr;
    uint32_t m_Play = 0;
};

// A sample voice: one handle of the library, allocated with the channel and released with it, playing the
// request's in-memory image.
class CSonoChannelSample : public CSonoChannel {
public:
    ~CSonoChannelSample() override;

    bool IsPlaying() override;
    void Stop() override;
    // Only while a sample data is bound.
    void Pause() override;
    void Resume() override;
    bool IsValid() const override { return m_Handle != 0; }

    // Ends the bound sound, keeping the sample data until the next update.
    void End();
    AudSample GetHandle() const { return m_Handle; }

protected:
    explicit CSonoChannelSample(CSonoSoundSystem* root);
    // Binds the request's image, values and effect, sends the volume, the loops and the scaled rate and
    // starts the sound. False when the library cannot decode the image (nothing stays bound).
    bool PlaySample(const CSonoSoundRequest& request, const CSonoChannelEffect& effect);
    // What only this kind copies from a request.
    virtual void CopyPlacement(const CSonoSoundRequest& request) = 0;

    AudSample m_Handle;
};

// A sample played without position, with pan.
class CSonoChannel2d : public CSonoChannelSample {
public:
    explicit CSonoChannel2d(CSonoSoundSystem* root) : CSonoChannelSample(root) {}

    bool Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) override;
    std::string GetDebugText() override;
    int32_t GetLengthMs() override;
    int32_t GetPositionMs() override;

    void Reinit();

protected:
    void UpdateVolume() override;
    void CopyPlacement(const CSonoSoundRequest& request) override;

private:
    float m_Pan = 0.5f;
};

// A sample played at a world position, attenuated between its distances.
class CSonoChannel3d : public CSonoChannelSample {
public:
    explicit CSonoChannel3d(CSonoSoundSystem* root) : CSonoChannelSample(root) {}

    bool Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) override;
    std::string GetDebugText() override;

    // Applied at the next update.
    void SetPosition(float x, float y, float z);

protected:
    // Distances and position every time; the volume clamped to [0, 1] and only when it changed.
    void UpdateVolume() override;
    void CopyPlacement(const CSonoSoundRequest& request) override;

private:
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_MaxDistance = 5.0f;
    float m_MinDistance = 0.0f;
};

// A file decoded from the disk or a pak archive while it plays (music). Its stream handle exists from a
// successful play until it is stopped; the rate of a request is not used.
class CSonoChannelStream : public CSonoChannel {
public:
    explicit CSonoChannelStream(CSonoSoundSystem* root);
    ~CSonoChannelStream() override;

    // False, before the library is asked, when the file system does not hold the file; false when the
    // library cannot open it.
    bool Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) override;
    bool IsPlaying() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    bool IsValid() const override { return m_Handle != 0; }
    std::string GetDebugText() override;
    int32_t GetLengthMs() override;
    int32_t GetPositionMs() override;

    void Rewind();
    void SetPositionMs(int32_t ms);
    AudStream GetHandle() const { return m_Handle; }

protected:
    void UpdateVolume() override;

private:
    AudStream m_Handle = 0;
    float m_Pan = 0.5f;
};

// The file's playback rate scaled by a factor as written (1.3, not the float 1.2999999523), truncated toward
// zero: 22050 x 1.3 gives 28665. 0 for a factor that is not positive (NaN included).
int SonoScaledRate(int fileRate, float factor);
