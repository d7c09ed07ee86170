#pragma once

#include <cstdint>
#include <string>

// The sound library the sound layer plays through: one operation per thing the layer relies on. Handles are
// small numbers, 0 meaning none. Every file the library reads goes through the file callbacks the layer
// installs, so packed files play like loose ones. GUI thread only.

// File access handed to the library. open: 1 and a handle, 0 when the file cannot be opened; seek origin 0
// from the start, 1 from the current position, 2 from the end, answering the position reached; read answers
// the bytes delivered. None of them may throw.
struct SAudFileCallbacks {
    int (*open)(const char* name, uint32_t* handle) = nullptr;
    void (*close)(uint32_t handle) = nullptr;
    uint32_t (*seek)(uint32_t handle, int32_t offset, int origin) = nullptr;
    uint32_t (*read)(uint32_t handle, void* buffer, uint32_t bytes) = nullptr;
};

// The "fmt " chunk of a WAV image and where its "data" chunk lies.
struct SAudWavInfo {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
};

enum EAudFileType : int {
    kAudFileUnknown = 0,
    kAudFileWavPcm = 1,
    kAudFileWavAdpcm = 2,
    kAudFileWavOther = 3,
    kAudFileMp3 = 13,
    kAudFileOgg = 20,  // the library's own addition; plays through the decoder like the others
};

// Status of a sample or a stream.
enum EAudStatus : int {
    kAudStatusDone = 2,
    kAudStatusPlaying = 4,
    kAudStatusPaused = 8,
};

using AudSample = uint32_t;
using AudStream = uint32_t;

class IAudBackend {
public:
    virtual ~IAudBackend() = default;

    // Start-up and output.
    virtual bool Startup() = 0;
    virtual void SetFileCallbacks(const SAudFileCallbacks& callbacks) = 0;
    virtual bool OpenOutput(int rate, int bits, int channels) = 0;
    // Releases everything Startup and OpenOutput acquired; harmless when nothing was.
    virtual void Shutdown() = 0;
    virtual int GetMixerChannelCount() = 0;

    // Samples: one voice playing an in-memory file image.
    virtual AudSample AllocateSample() = 0;
    virtual void ReleaseSample(AudSample sample) = 0;
    virtual void InitSample(AudSample sample) = 0;
    // The image stays the caller's until FreeFile; `mp3` marks an MPEG image. False when it cannot be
    // decoded.
    virtual bool SetSampleImage(AudSample sample, const void* image, uint32_t size, bool mp3) = 0;
    // 0 = endless, n = n plays.
    virtual void SetSampleLoopCount(AudSample sample, int count) = 0;
    virtual int GetSamplePlaybackRate(AudSample sample) = 0;
    virtual void SetSamplePlaybackRate(AudSample sample, int rate) = 0;
    virtual void StartSample(AudSample sample) = 0;
    virtual void PauseSample(AudSample sample) = 0;
    virtual void ResumeSample(AudSample sample) = 0;
    virtual void EndSample(AudSample sample) = 0;
    virtual int GetSampleStatus(AudSample sample) = 0;
    virtual void GetSampleMsPosition(AudSample sample, int32_t& total, int32_t& current) = 0;
    // 2D: volume 0..1 (not clamped), pan 0 left, 0.5 centre, 1 right.
    virtual void SetSampleVolumePan(AudSample sample, float volume, float pan) = 0;
    // 3D: volume, then attenuation between the distances and the position (engine coordinates).
    virtual void SetSample3DVolume(AudSample sample, float volume) = 0;
    virtual void SetSample3DDistances(AudSample sample, float maxDistance, float minDistance) = 0;
    virtual void SetSample3DPosition(AudSample sample, float x, float y, float z) = 0;
    virtual void SetListenerPosition(float x, float y, float z) = 0;
    virtual void SetListenerOrientation(float facingX, float facingY, float facingZ, float upX, float upY,
                                        float upZ) = 0;

    // Streams: decoded from the file while they play.
    virtual AudStream OpenStream(const std::string& name) = 0;
    virtual void CloseStream(AudStream stream) = 0;
    virtual void StartStream(AudStream stream) = 0;
    virtual void PauseStream(AudStream stream, bool pause) = 0;
    virtual void SetStreamLoopCount(AudStream stream, int count) = 0;
    virtual int GetStreamStatus(AudStream stream) = 0;
    virtual void GetStreamMsPosition(AudStream stream, int32_t& total, int32_t& current) = 0;
    virtual void SetStreamMsPosition(AudStream stream, int32_t ms) = 0;
    virtual void RewindStream(AudStream stream) = 0;
    // The sample handle that carries the stream's volume and pan.
    virtual AudSample GetStreamSample(AudStream stream) = 0;

    // Whole files, read through the file callbacks.
    virtual void* ReadFile(const std::string& name, uint32_t& size) = 0;  // null on failure
    virtual void FreeFile(void* image) = 0;
    virtual uint32_t GetFileSize(const std::string& name) = 0;
    virtual int GetFileType(const void* image, uint32_t size) = 0;
    virtual bool GetWavInfo(const void* image, uint32_t size, SAudWavInfo& info) = 0;

    // Per frame: keeps streams fed and 3D gains current.
    virtual void Update() = 0;
};
