/*
 * Calls that act append one line to the log through Note, and some also change the shared state,
 * from which the status and position queries answer without logging. Samples and streams have
 * handles of their own, both counted up from 1, with 0 returned for a failed allocation or
 * opening. No time passes here: a status or position changes only by a call or by the test's own
 * hand. SetFileCallbacks has to come before ReadFile, whose images stay listed in the state until
 * FreeFile or the destructor frees them.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AudBackend.h"
#include "AudFileType.h"

// A sound library that records the calls it gets, with their handles and values ("SetSampleVolumePan 1 0.7
// 0.5"), into a log the test keeps (it outlives the backend, which the sound root owns); a null log records
// nothing. Start-up and output answer as told. What the library holds (sample and stream status, whether
// streams open) lives in a state the test shares: a started sample plays until it is ended or the test
// sets its status. Whole files are read through the installed file callbacks, as the real library reads
// them; an image is accepted when its bytes are a known sound file type.
class TestAudRecordingBackend : public IAudBackend {
public:
    using Log = std::shared_ptr<std::vector<std::string>>;
    // Held by shared pointer, so a test that passes its own can change the answers between calls
    // and still read it once the backend is gone. An open stream has an entry in both streamStatus
    // and streamMs, made by OpenStream and removed by CloseStream.
    struct SState {
        std::map<AudSample, int> sampleStatus;
        std::map<AudStream, int> streamStatus;  // open streams
        std::map<std::string, int32_t> streamLengthMs;  // by file name; 0 (unknown) for the others
        std::map<AudStream, std::pair<int32_t, int32_t>> streamMs;  // length and position of open streams
        bool streamsOpen = true;
        int mixerChannels = 64;
        int fileRate = 22050;
        int samplesLeft = -1;    // allocations that still succeed; -1: no limit
        std::set<void*> images;  // read and not yet freed
    };

    // The default state is made anew for each backend, so two backends share one only when the
    // test passes it. It must not be null, since even the destructor reads it.
    explicit TestAudRecordingBackend(Log log, bool startupWorks = true, bool outputWorks = true,
                                     std::shared_ptr<SState> state = std::make_shared<SState>())
        : m_Log(std::move(log)),
          m_StartupWorks(startupWorks),
          m_OutputWorks(outputWorks),
          m(std::move(state)) {}
    // Frees the images that were never handed to FreeFile. The set is emptied as well because the
    // state may live on in the test, which would otherwise find dangling pointers in it.
    ~TestAudRecordingBackend() override {
        for (void* image : m->images) std::free(image);
        m->images.clear();
    }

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
    int GetMixerChannelCount() override { return m->mixerChannels; }

    // With samplesLeft at 2, two calls return handles 1 and 2 and the third returns 0, though all
    // three are logged. A limit of -1 is never counted down. Released handles are not given out
    // again, so a handle in the log means one sample throughout.
    AudSample AllocateSample() override {
        Note("AllocateSample");
        if (m->samplesLeft == 0) return 0;
        if (m->samplesLeft > 0) --m->samplesLeft;
        m->sampleStatus[++m_NextSample] = kAudStatusDone;
        return m_NextSample;
    }
    void ReleaseSample(AudSample sample) override {
        Note("ReleaseSample", sample);
        m->sampleStatus.erase(sample);
    }
    void InitSample(AudSample sample) override {
        Note("InitSample", sample);
        m->sampleStatus[sample] = kAudStatusDone;
    }
    // The log line holds the handle and the mp3 flag as 1 or 0, not the size; a refused image is
    // logged too.
    bool SetSampleImage(AudSample sample, const void* image, uint32_t size, bool mp3) override {
        Note("SetSampleImage", sample, mp3);
        return AudProbeFileType(image, size) != kAudFileUnknown;
    }
    void SetSampleLoopCount(AudSample sample, int count) override {
        Note("SetSampleLoopCount", sample, count);
    }
    // The same rate for every sample. SetSamplePlaybackRate only logs, so a rate set there does
    // not come back here.
    int GetSamplePlaybackRate(AudSample) override { return m->fileRate; }
    void SetSamplePlaybackRate(AudSample sample, int rate) override {
        Note("SetSamplePlaybackRate", sample, rate);
    }
    void StartSample(AudSample sample) override {
        Note("StartSample", sample);
        m->sampleStatus[sample] = kAudStatusPlaying;
    }
    void PauseSample(AudSample sample) override {
        Note("PauseSample", sample);
        // Only a playing sample can become paused, so pausing and then resuming a finished one
        // leaves it finished.
        if (m->sampleStatus[sample] == kAudStatusPlaying) m->sampleStatus[sample] = kAudStatusPaused;
    }
    void ResumeSample(AudSample sample) override {
        Note("ResumeSample", sample);
        if (m->sampleStatus[sample] == kAudStatusPaused) m->sampleStatus[sample] = kAudStatusPlaying;
    }
    void EndSample(AudSample sample) override {
        Note("EndSample", sample);
        m->sampleStatus[sample] = kAudStatusDone;
    }
    int GetSampleStatus(AudSample sample) override {
        // Looked up with find, because operator[] would add an entry for a handle that was merely
        // asked about. A released handle counts as done.
        const auto it = m->sampleStatus.find(sample);
        return it == m->sampleStatus.end() ? kAudStatusDone : it->second;
    }
    void GetSampleMsPosition(AudSample, int32_t& total, int32_t& current) override { total = current = 0; }
    void SetSampleVolumePan(AudSample sample, float volume, float pan) override {
        Note("SetSampleVolumePan", sample, volume, pan);
    }
    void SetSample3DVolume(AudSample sample, float volume) override {
        Note("SetSample3DVolume", sample, volume);
    }
    void SetSample3DDistances(AudSample sample, float maxDistance, float minDistance) override {
        Note("SetSample3DDistances", sample, maxDistance, minDistance);
    }
    void SetSample3DPosition(AudSample sample, float x, float y, float z) override {
        Note("SetSample3DPosition", sample, x, y, z);
    }
    void SetListenerPosition(float x, float y, float z) override { Note("SetListenerPosition", x, y, z); }
    void SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) override {
        Note("SetListenerOrientation", fx, fy, fz, ux, uy, uz);
    }

    // A new stream is done until StartStream. Its length is looked up by name now and kept with
    // position 0, so a later change to streamLengthMs does not reach streams already open.
    AudStream OpenStream(const std::string& name) override {
        Note("OpenStream " + name);
        if (!m->streamsOpen) return 0;
        m->streamStatus[++m_NextStream] = kAudStatusDone;
        const auto length = m->streamLengthMs.find(name);
        m->streamMs[m_NextStream] = {length == m->streamLengthMs.end() ? 0 : length->second, 0};
        return m_NextStream;
    }
    void CloseStream(AudStream stream) override {
        Note("CloseStream", stream);
        m->streamStatus.erase(stream);
        m->streamMs.erase(stream);
    }
    void StartStream(AudStream stream) override {
        Note("StartStream", stream);
        m->streamStatus[stream] = kAudStatusPlaying;
    }
    void PauseStream(AudStream stream, bool pause) override {
        Note("PauseStream", stream, pause);
        // Both directions check the present status: a finished stream stays finished whether it is
        // paused or resumed, and repeating a call changes nothing.
        int& status = m->streamStatus[stream];
        if (pause && status == kAudStatusPlaying) status = kAudStatusPaused;
        if (!pause && status == kAudStatusPaused) status = kAudStatusPlaying;
    }
    void SetStreamLoopCount(AudStream stream, int count) override {
        Note("SetStreamLoopCount", stream, count);
    }
    int GetStreamStatus(AudStream stream) override {
        const auto it = m->streamStatus.find(stream);
        return it == m->streamStatus.end() ? kAudStatusDone : it->second;
    }
    void GetStreamMsPosition(AudStream stream, int32_t& total, int32_t& current) override {
        const auto it = m->streamMs.find(stream);
        total = it == m->streamMs.end() ? 0 : it->second.first;
        current = it == m->streamMs.end() ? 0 : it->second.second;
    }
    void SetStreamMsPosition(AudStream stream, int32_t ms) override {
        Note("SetStreamMsPosition", stream, ms);
        // A stream that is not open is logged but gets no entry. The position is stored as given,
        // without a check against the length.
        if (const auto it = m->streamMs.find(stream); it != m->streamMs.end()) it->second.second = ms;
    }
    void RewindStream(AudStream stream) override { Note("RewindStream", stream); }
    // Stream 2 answers 1002, so its volume calls show up in the log under that number. Sample
    // handles stay distinct from these for the first 1000 allocations, as the first stream answers
    // 1001.
    AudSample GetStreamSample(AudStream stream) override { return kStreamSampleBase + stream; }

    // Returns null, with size left untouched, when no open callback is installed, the file does
    // not open or the read comes up short.
    void* ReadFile(const std::string& name, uint32_t& size) override {
        Note("ReadFile " + name);
        uint32_t handle = 0;
        if (!m_Callbacks.open || !m_Callbacks.open(name.c_str(), &handle)) return nullptr;
        // Origin 2 is the end of the file, so the position returned is the length; the second seek
        // goes back to the start, without which the read would begin at the end.
        const uint32_t length = m_Callbacks.seek(handle, 0, 2);
        m_Callbacks.seek(handle, 0, 0);
        // malloc(0) may return null, which the caller would take for a failed read, so an empty
        // file still gets one byte.
        void* image = std::malloc(length ? length : 1);
        const uint32_t got = m_Callbacks.read(handle, image, length);
        m_Callbacks.close(handle);
        if (got != length) {
            std::free(image);
            return nullptr;
        }
        m->images.insert(image);
        size = length;
        return image;
    }
    void FreeFile(void* image) override {
        Note("FreeFile");
        // erase returns 0 for a pointer that is not listed, so null, a foreign pointer or an image
        // already freed is logged and otherwise ignored.
        if (m->images.erase(image)) std::free(image);
    }
    uint32_t GetFileSize(const std::string&) override { return 0; }
    int GetFileType(const void* image, uint32_t size) override { return AudProbeFileType(image, size); }
    bool GetWavInfo(const void* image, uint32_t size, SAudWavInfo& info) override {
        return AudReadWavInfo(image, size, info);
    }

    void Update() override { Note("Update"); }

    const SAudFileCallbacks& GetCallbacks() const { return m_Callbacks; }
    SState& GetState() { return *m; }

    // The sample handle that carries a stream's volume.
    static constexpr AudSample kStreamSampleBase = 1000;

private:
    // The fold appends the values from left to right, each after a space: Note("PauseStream", 2,
    // true) gives "PauseStream 2 1". Without values the line is the call alone.
    template <typename... TValues>
    void Note(const std::string& call, TValues... values) {
        if (!m_Log) return;
        std::string line = call;
        ((line += ' ', line += Text(values)), ...);
        m_Log->push_back(line);
    }
    // Every value arrives as a double and %g keeps six significant digits: 0.7f reads "0.7" rather
    // than 0.699999988, and 22050 stays "22050", but 1234567 would read "1.23457e+06". Expected
    // log lines have to be written in this form.
    static std::string Text(double value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    Log m_Log;
    bool m_StartupWorks;
    bool m_OutputWorks;
    std::shared_ptr<SState> m;
    SAudFileCallbacks m_Callbacks;
    // The last handle given out; it is incremented before use, which keeps 0 free to mean failure.
    AudSample m_NextSample = 0;
    AudStream m_NextStream = 0;
};
