#pragma once

#include <memory>

#include "AudBackend.h"

// The sound library over OpenAL Soft and libsndfile. The decoder only ever reads through virtual I/O (memory
// images, or the installed file callbacks for streams), so packed files play like loose ones. The engine is
// left-handed and OpenAL right-handed: every position and direction crosses with z negated. 3D attenuation
// is the layer's own (distance model none): 1 up to the minimum distance, min / d up to the maximum, 0
// beyond.
class CAudOpenAlBackend : public IAudBackend {
public:
    enum class EOutput {
        kDefaultDevice,  // the system's default playback device; fails without a sound card
        kLoopback,       // rendered on request (RenderLoopback): stereo float, for tests and measurements
    };

    explicit CAudOpenAlBackend(EOutput output = EOutput::kDefaultDevice);
    ~CAudOpenAlBackend() override;
    CAudOpenAlBackend(const CAudOpenAlBackend&) = delete;
    CAudOpenAlBackend& operator=(const CAudOpenAlBackend&) = delete;

    bool Startup() override;
    void SetFileCallbacks(const SAudFileCallbacks& callbacks) override;
    bool OpenOutput(int rate, int bits, int channels) override;
    void Shutdown() override;
    int GetMixerChannelCount() override;

    AudSample AllocateSample() override;
    void ReleaseSample(AudSample sample) override;
    void InitSample(AudSample sample) override;
    bool SetSampleImage(AudSample sample, const void* image, uint32_t size, bool mp3) override;
    void SetSampleLoopCount(AudSample sample, int count) override;
    int GetSamplePlaybackRate(AudSample sample) override;
    void SetSamplePlaybackRate(AudSample sample, int rate) override;
    void StartSample(AudSample sample) override;
    void PauseSample(AudSample sample) override;
    void ResumeSample(AudSample sample) override;
    void EndSample(AudSample sample) override;
    int GetSampleStatus(AudSample sample) override;
    void GetSampleMsPosition(AudSample sample, int32_t& total, int32_t& current) override;
    void SetSampleVolumePan(AudSample sample, float volume, float pan) override;
    void SetSample3DVolume(AudSample sample, float volume) override;
    void SetSample3DDistances(AudSample sample, float maxDistance, float minDistance) override;
    void SetSample3DPosition(AudSample sample, float x, float y, float z) override;
    void SetListenerPosition(float x, float y, float z) override;
    void SetListenerOrientation(float facingX, float facingY, float facingZ, float upX, float upY,
                                float upZ) override;

    AudStream OpenStream(const std::string& name) override;
    void CloseStream(AudStream stream) override;
    void StartStream(AudStream stream) override;
    void PauseStream(AudStream stream, bool pause) override;
    void SetStreamLoopCount(AudStream stream, int count) override;
    int GetStreamStatus(AudStream stream) override;
    void GetStreamMsPosition(AudStream stream, int32_t& total, int32_t& current) override;
    void SetStreamMsPosition(AudStream stream, int32_t ms) override;
    void RewindStream(AudStream stream) override;
    AudSample GetStreamSample(AudStream stream) override;

    void* ReadFile(const std::string& name, uint32_t& size) override;
    void FreeFile(void* image) override;
    uint32_t GetFileSize(const std::string& name) override;
    int GetFileType(const void* image, uint32_t size) override;
    bool GetWavInfo(const void* image, uint32_t size, SAudWavInfo& info) override;

    void Update() override;

    // Loopback output only: mixes `frames` stereo frames (interleaved floats) into `out`. False otherwise.
    bool RenderLoopback(float* out, uint32_t frames);
    // The output's sample rate, 0 while no output is open.
    int GetOutputRate() const;

    // The 3D gain factor at distance d.
    static float DistanceGain(float distance, float minDistance, float maxDistance);

private:
    struct SImpl;
    std::unique_ptr<SImpl> m;
};
