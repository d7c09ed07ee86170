#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AudBackend.h"
#include "AudFileType.h"

// A sound library that records the calls it gets by name into a log the test keeps (it outlives the
// backend, which the sound root owns). Start-up and output answer as told.
class TestAudRecordingBackend : public IAudBackend {
public:
    using Log = std::shared_ptr<std::vector<std::string>>;

    explicit TestAudRecordingBackend(Log log, bool startupWorks = true, bool outputWorks = true)
        : m_Log(std::move(log)), m_StartupWorks(startupWorks), m_OutputWorks(outputWorks) {}

    bool Startup() override { return Note("Startup"), m_StartupWorks; }
    void SetFileCallbacks(const SAudFileCallbacks& callbacks) override {
        Note("SetFileCallbacks");
        m_Callbacks = callbacks;
    }
    bool OpenOutput(int rate, int bits, int channels) override {
        Note("OpenOutput " + std::to_string(rate) + " " + std::to_string(bits) + " " +
             std::to_string(channels));
        return m_OutputWorks;
    }
    void Shutdown() override { Note("Shutdown"); }
    int GetMixerChannelCount() override { return 64; }

    AudSample AllocateSample() override { return Note("AllocateSample"), ++m_NextSample; }
    void ReleaseSample(AudSample) override { Note("ReleaseSample"); }
    void InitSample(AudSample) override { Note("InitSample"); }
    bool SetSampleImage(AudSample, const void*, uint32_t, bool) override {
        return Note("SetSampleImage"), true;
    }
    void SetSampleLoopCount(AudSample, int) override { Note("SetSampleLoopCount"); }
    int GetSamplePlaybackRate(AudSample) override { return 22050; }
    void SetSamplePlaybackRate(AudSample, int) override { Note("SetSamplePlaybackRate"); }
    void StartSample(AudSample) override { Note("StartSample"); }
    void PauseSample(AudSample) override { Note("PauseSample"); }
    void ResumeSample(AudSample) override { Note("ResumeSample"); }
    void EndSample(AudSample) override { Note("EndSample"); }
    int GetSampleStatus(AudSample) override { return kAudStatusDone; }
    void GetSampleMsPosition(AudSample, int32_t& total, int32_t& current) override { total = current = 0; }
    void SetSampleVolumePan(AudSample, float, float) override { Note("SetSampleVolumePan"); }
    void SetSample3DVolume(AudSample, float) override { Note("SetSample3DVolume"); }
    void SetSample3DDistances(AudSample, float, float) override { Note("SetSample3DDistances"); }
    void SetSample3DPosition(AudSample, float, float, float) override { Note("SetSample3DPosition"); }
    void SetListenerPosition(float, float, float) override { Note("SetListenerPosition"); }
    void SetListenerOrientation(float, float, float, float, float, float) override {
        Note("SetListenerOrientation");
    }

    AudStream OpenStream(const std::string& name) override { return Note("OpenStream " + name), 0; }
    void CloseStream(AudStream) override { Note("CloseStream"); }
    void StartStream(AudStream) override { Note("StartStream"); }
    void PauseStream(AudStream, bool) override { Note("PauseStream"); }
    void SetStreamLoopCount(AudStream, int) override { Note("SetStreamLoopCount"); }
    int GetStreamStatus(AudStream) override { return kAudStatusDone; }
    void GetStreamMsPosition(AudStream, int32_t& total, int32_t& current) override { total = current = 0; }
    void SetStreamMsPosition(AudStream, int32_t) override { Note("SetStreamMsPosition"); }
    void RewindStream(AudStream) override { Note("RewindStream"); }
    AudSample GetStreamSample(AudStream) override { return 0; }

    void* ReadFile(const std::string& name, uint32_t&) override { return Note("ReadFile " + name), nullptr; }
    void FreeFile(void*) override { Note("FreeFile"); }
    uint32_t GetFileSize(const std::string&) override { return 0; }
    int GetFileType(const void* image, uint32_t size) override { return AudProbeFileType(image, size); }
    bool GetWavInfo(const void* image, uint32_t size, SAudWavInfo& info) override {
        return AudReadWavInfo(image, size, info);
    }

    void Update() override { Note("Update"); }

    const SAudFileCallbacks& GetCallbacks() const { return m_Callbacks; }

private:
    void Note(const std::string& call) { m_Log->push_back(call); }

    Log m_Log;
    bool m_StartupWorks;
    bool m_OutputWorks;
    SAudFileCallbacks m_Callbacks;
    AudSample m_NextSample = 0;
};
