/*
 * Plays samples and streams through OpenAL, with libsndfile decoding the files. A sample is one of
 * a fixed set of voices; its image is decoded whole into an AL buffer that other voices using the
 * same image share. A stream owns a source, an open file and a few buffers that Update refills as
 * they are played. Startup comes before OpenOutput, and the file callbacks before any file is
 * opened; without a context the playback calls do nothing or answer 0, false or done. Engine
 * coordinates reach OpenAL with z negated.
 */
#include "AudOpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "AudFileType.h"

namespace {

constexpr int kAudMixerChannels = 64;
// Each buffer holds a quarter second, so a stream has about one second queued ahead.
constexpr int kAudStreamBuffers = 4;
// Streams get sample handles above this base, clear of the voice handles 1 to 64: stream 3 becomes
// 0x10003.
constexpr AudSample kAudStreamSampleBase = 0x10000;
constexpr float kAudPi = 3.14159265358979f;
// The fastest file rate played. A header may claim any rate; a stream buffers a quarter second of it, so a
// claimed gigahertz would ask for gigabytes.
constexpr int kAudMostFileRate = 384000;

// libsndfile virtual I/O over a memory image.
struct SAudMemoryFile {
    const uint8_t* data = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

sf_count_t AudMemoryLength(void* user) {
    return static_cast<SAudMemoryFile*>(user)->size;
}
sf_count_t AudMemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<SAudMemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->size;
    const sf_count_t target = base + offset;
    // The end itself is a valid target; anything outside fails and leaves the position alone.
    if (target < 0 || target > file->size) return -1;
    file->position = target;
    return target;
}
sf_count_t AudMemoryRead(void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<SAudMemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, file->size - file->position));
    if (n > 0) std::memcpy(buffer, file->data + file->position, size_t(n));
    file->position += n;
    return n;
}
// libsndfile's table has a slot for writing, but files are opened here only for reading.
sf_count_t AudNoWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t AudMemoryTell(void* user) {
    return static_cast<SAudMemoryFile*>(user)->position;
}

// libsndfile virtual I/O over the installed file callbacks.
struct SAudCallbackFile {
    SAudFileCallbacks callbacks;
    uint32_t handle = 0;
    // Measured once when the file is opened, so AudCallbackLength needs no seek.
    sf_count_t size = 0;
};

sf_count_t AudCallbackLength(void* user) {
    return static_cast<SAudCallbackFile*>(user)->size;
}
sf_count_t AudCallbackSeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<SAudCallbackFile*>(user);
    const int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
    return file->callbacks.seek(file->handle, int32_t(offset), origin);
}
sf_count_t AudCallbackRead(void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<SAudCallbackFile*>(user);
    return file->callbacks.read(file->handle, buffer, uint32_t(std::max<sf_count_t>(0, count)));
}
sf_count_t AudCallbackTell(void* user) {
    auto* file = static_cast<SAudCallbackFile*>(user);
    // The callbacks have no tell, so a seek of 0 bytes from the current position answers it.
    return file->callbacks.seek(file->handle, 0, 1);
}

SF_VIRTUAL_IO kAudMemoryIo = {AudMemoryLength, AudMemorySeek, AudMemoryRead, AudNoWrite, AudMemoryTell};
SF_VIRTUAL_IO kAudCallbackIo = {AudCallbackLength, AudCallbackSeek, AudCallbackRead, AudNoWrite,
                                AudCallbackTell};

// Decodes up to `frames` frames as 16-bit, rewinding as loops allow; answers the frames delivered.
sf_count_t AudReadFrames(SNDFILE* file, short* out, sf_count_t frames, int channels) {
    sf_count_t done = 0;
    while (done < frames) {
        const sf_count_t got = sf_readf_short(file, out + done * channels, frames - done);
        // A short count means the end of the file or an error; rewinding is left to
        // FillStreamBuffer.
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// One or two channels at a rate the output can resample.
bool AudPlayableFormat(const SF_INFO& info) {
    return info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 &&
           info.samplerate <= kAudMostFileRate;
}

ALenum AudFormatOf(int channels) {
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// A cheap identity of an image's contents, so a buffer decoded for one image is not reused for another
// that later lives at the same address.
uint64_t AudImageStamp(const void* image, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    uint64_t hash = 1469598103934665603ull ^ size;
    const uint32_t n = std::min<uint32_t>(size, 4096);
    // Only the two ends are hashed, which bounds the cost for large images: of 10,000 bytes this
    // loop takes 0 to 4095 and the next 9744 to 9999. In an image of at most 256 bytes both loops
    // cover everything.
    for (uint32_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    for (uint32_t i = size - std::min<uint32_t>(size, 256); i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

}  // namespace

// Full gain up to the minimum distance, then minimum / distance, and silence from the maximum on.
// With minimum 2 and maximum 50, distance 8 gives 0.25 and distance 50 gives 0. The maximum is
// tested first and so wins where the ranges overlap; a minimum of 0 or less switches the fall-off
// off.
float CAudOpenAlBackend::DistanceGain(float distance, float minDistance, float maxDistance) {
    if (distance >= maxDistance) return 0.0f;
    if (minDistance <= 0.0f || distance <= minDistance) return 1.0f;
    return minDistance / distance;
}

// All the state of the backend. Entries of the streams map do not move, which libsndfile depends
// on because it holds a pointer to each stream's io; voices keeps its size, so pointers from Voice
// stay good while the output is open.
struct CAudOpenAlBackend::SImpl {
    // One AL source with the settings last asked for. Streams embed one too, so the volume, pan
    // and 3D calls serve both kinds through Voice.
    struct SVoice {
        // For a sample voice, 0 until AllocateSample first needs the slot, then kept for reuse
        // until Shutdown.
        ALuint source = 0;
        bool used = false;
        const void* image = nullptr;
        ALuint buffer = 0;
        int channels = 1;
        // The rate the image or file was decoded at; rate below is the one asked for, and their
        // ratio is the pitch.
        int fileRate = 0;
        int rate = 0;
        int64_t frames = 0;
        int loopCount = 1;
        bool is3D = false;
        float volume = 1.0f;
        float minDistance = 1.0f;
        float maxDistance = 1.0e9f;
        // Kept in engine coordinates; z is negated only on the way to OpenAL.
        float position[3] = {0.0f, 0.0f, 0.0f};
    };
    // The size and stamp tell Decode whether the address still holds the image this buffer was
    // made from.
    struct SDecoded {
        ALuint buffer = 0;
        uint32_t size = 0;
        uint64_t stamp = 0;
        int channels = 1;
        int rate = 0;
        int64_t frames = 0;
    };
    struct SStream {
        SVoice voice;
        SAudCallbackFile io;
        SNDFILE* file = nullptr;
        SF_INFO info{};
        ALuint buffers[kAudStreamBuffers] = {};
        // Frames held by each queued buffer, added to playedFrames when the buffer is unqueued.
        std::map<ALuint, int64_t> queuedFrames;
        std::vector<ALuint> queue;  // in play order
        int loopCount = 1;
        // Plays still to come, the current one included; not counted down when loopCount is 0.
        int playsLeft = 1;
        bool started = false;
        bool paused = false;
        // The file has nothing more to decode, though queued buffers may still be playing.
        bool finished = false;
        int64_t playedFrames = 0;  // of the buffers already played, within the file
    };

    EOutput output;
    bool started = false;
    SAudFileCallbacks callbacks;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int outputRate = 0;
    LPALCLOOPBACKOPENDEVICESOFT loopbackOpen = nullptr;
    LPALCRENDERSAMPLESSOFT loopbackRender = nullptr;
    std::vector<SVoice> voices = std::vector<SVoice>(kAudMixerChannels);
    std::map<AudStream, SStream> streams;
    AudStream nextStream = 1;
    // Keyed by image address; each entry owns its AL buffer.
    std::map<const void*, SDecoded> decoded;
    // Images from ReadFile that are not freed yet. FreeFile releases only pointers found here.
    std::set<void*> ownImages;
    float listener[3] = {0.0f, 0.0f, 0.0f};

    explicit SImpl(EOutput kind) : output(kind) {}

    bool HasOutput() const { return context != nullptr; }

    // Resolves both kinds of handle: 1 to 64 is a voice slot, null unless allocated, and a handle
    // above the base is a stream's voice. Below the base the subtraction wraps round, which is why
    // the result also depends on the handle being larger than the base.
    SVoice* Voice(AudSample handle) {
        if (!HasOutput()) return nullptr;
        if (handle >= 1 && handle <= voices.size())
            return voices[handle - 1].used ? &voices[handle - 1] : nullptr;
        const auto it = streams.find(handle - kAudStreamSampleBase);
        return handle > kAudStreamSampleBase && it != streams.end() ? &it->second.voice : nullptr;
    }
    SStream* Stream(AudStream handle) {
        const auto it = streams.find(handle);
        return HasOutput() && it != streams.end() ? &it->second : nullptr;
    }

    // OpenAL's own distance model is switched off in OpenOutput, so the gain is worked out here.
    // It has to be applied again after each change of volume, distances, position or listener.
    void Apply3DGain(SVoice& voice) {
        if (!voice.is3D) return;
        const float dx = voice.position[0] - listener[0], dy = voice.position[1] - listener[1],
                    dz = voice.position[2] - listener[2];
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float gain = voice.volume * DistanceGain(distance, voice.minDistance, voice.maxDistance);
        alSourcef(voice.source, AL_GAIN, std::max(0.0f, gain));
    }
    // Switches a voice from listener-relative to world placement and sends the stored position.
    // For a voice that is already 3D it sends nothing.
    void Make3D(SVoice& voice) {
        if (voice.is3D) return;
        voice.is3D = true;
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(voice.source, AL_POSITION, voice.position[0], voice.position[1], -voice.position[2]);
    }

    // Restores the defaults but keeps the source and the used flag. The source is stopped first
    // because OpenAL does not let the buffer of a playing source be changed.
    void ResetVoice(SVoice& voice) {
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, 0);
        const ALuint source = voice.source;
        const bool used = voice.used;
        voice = SVoice{};
        voice.source = source;
        voice.used = used;
        alSourcef(voice.source, AL_PITCH, 1.0f);
        alSourcef(voice.source, AL_GAIN, 1.0f);
        // OpenAL caps gain at 1 by default, which would flatten volumes above 1.
        alSourcef(voice.source, AL_MAX_GAIN, 16.0f);
        alSourcei(voice.source, AL_LOOPING, AL_FALSE);
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        // One unit straight ahead of the listener, the same place as a centred pan.
        alSource3f(voice.source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    }

    // Decodes an image once; the buffer stays with the image until it is freed or the output closes.
    const SDecoded* Decode(const void* image, uint32_t size) {
        const uint64_t stamp = AudImageStamp(image, size);
        auto it = decoded.find(image);
        if (it != decoded.end()) {
            if (it->second.size == size && it->second.stamp == stamp) return &it->second;
            // Other contents now live at this address, so the old buffer goes, and voices playing
            // it stop.
            Forget(image);
        }
        SAudMemoryFile memory{static_cast<const uint8_t*>(image), sf_count_t(size), 0};
        SF_INFO info{};
        SNDFILE* file = sf_open_virtual(&kAudMemoryIo, SFM_READ, &info, &memory);
        if (!file) return nullptr;
        // Checked before decoding, since AudFormatOf covers only mono and stereo.
        if (!AudPlayableFormat(info)) {
            sf_close(file);
            return nullptr;
        }
        std::vector<short> pcm;
        std::vector<short> block(size_t(4096) * info.channels);
        for (;;) {
            const sf_count_t got = AudReadFrames(file, block.data(), 4096, info.channels);
            if (got <= 0) break;
            pcm.insert(pcm.end(), block.begin(), block.begin() + got * info.channels);
        }
        sf_close(file);
        SDecoded entry;
        entry.size = size;
        entry.stamp = stamp;
        entry.channels = info.channels;
        entry.rate = info.samplerate;
        // The samples are interleaved: 88,200 stereo samples make 44,100 frames.
        entry.frames = int64_t(pcm.size()) / info.channels;
        alGenBuffers(1, &entry.buffer);
        // OpenAL copies the data, so pcm may go away afterwards.
        alBufferData(entry.buffer, AudFormatOf(info.channels), pcm.data(),
                     ALsizei(pcm.size() * sizeof(short)), info.samplerate);
        return &(decoded[image] = entry);
    }

    // Drops the decoded buffer of an image, stopping the voices that play it.
    void Forget(const void* image) {
        const auto it = decoded.find(image);
        if (it == decoded.end()) return;
        // OpenAL refuses to delete a buffer that is still attached to a source, so each voice lets
        // go of it first.
        for (SVoice& voice : voices)
            if (voice.used && voice.image == image) {
                alSourceStop(voice.source);
                alSourcei(voice.source, AL_BUFFER, 0);
                voice.buffer = 0;
                voice.image = nullptr;
            }
        alDeleteBuffers(1, &it->second.buffer);
        decoded.erase(it);
    }

    // Fills and queues one stream buffer; false when the file has nothing left to play.
    bool FillStreamBuffer(SStream& stream, ALuint buffer) {
        if (stream.finished) return false;
        const int channels = stream.info.channels;
        // At 44,100 Hz this is 11,025 frames; the lower bound keeps rates under 4 Hz from asking
        // for none.
        const sf_count_t wanted = std::max(1, stream.info.samplerate / 4);
        std::vector<short> pcm(size_t(wanted) * channels);
        sf_count_t done = 0;
        bool rewound = false;
        // One buffer can span the loop point, and a file shorter than a quarter second repeats
        // inside it until the buffer is full or the plays run out.
        while (done < wanted) {
            const sf_count_t got =
                AudReadFrames(stream.file, pcm.data() + done * channels, wanted - done, channels);
            done += got;
            if (done == wanted) break;
            // The end of the file: another play rewinds it, unless a rewound file gives nothing at all.
            if ((got > 0 || !rewound) && (stream.loopCount == 0 || stream.playsLeft > 1) &&
                sf_seek(stream.file, 0, SEEK_SET) == 0) {
                // With a loop count of 3, two rewinds bring playsLeft down to 1, and the third end
                // finishes the stream.
                if (stream.loopCount != 0) --stream.playsLeft;
                rewound = true;
                continue;
            }
            // Frames decoded so far are still queued below; the flag only stops later fills.
            stream.finished = true;
            break;
        }
        if (done == 0) return false;
        alBufferData(buffer, AudFormatOf(channels), pcm.data(), ALsizei(done * channels * sizeof(short)),
                     stream.info.samplerate);
        alSourceQueueBuffers(stream.voice.source, 1, &buffer);
        // The two containers mirror OpenAL's own queue and must change together with it, or
        // ServiceStream would miscount the position.
        stream.queuedFrames[buffer] = done;
        stream.queue.push_back(buffer);
        return true;
    }

    // Setting buffer 0 on a stopped source releases its whole queue, played or not, so every
    // stream buffer can be filled again.
    void UnqueueAll(SStream& stream) {
        alSourceStop(stream.voice.source);
        alSourcei(stream.voice.source, AL_BUFFER, 0);
        stream.queue.clear();
        stream.queuedFrames.clear();
    }

    // Restarts decoding at `frame` and queues what fits.
    void Refill(SStream& stream, int64_t frame) {
        UnqueueAll(stream);
        stream.finished = false;
        // The count starts afresh, so a seek also gives back plays already used.
        stream.playsLeft = stream.loopCount;
        sf_seek(stream.file, frame, SEEK_SET);
        stream.playedFrames = frame;
        // A short file may run out before all the buffers are filled; the rest stay unqueued.
        for (ALuint buffer : stream.buffers)
            if (!FillStreamBuffer(stream, buffer)) break;
    }

    // Swaps played buffers for newly decoded ones. Streams not started or paused are left alone,
    // so the restart at the end cannot undo a pause.
    void ServiceStream(SStream& stream) {
        if (!stream.started || stream.paused) return;
        ALint processed = 0;
        alGetSourcei(stream.voice.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !stream.queue.empty()) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(stream.voice.source, 1, &buffer);
            stream.queue.erase(std::find(stream.queue.begin(), stream.queue.end(), buffer));
            stream.playedFrames += stream.queuedFrames[buffer];
            // Wraps where the file loops: 99,000 frames plus 11,025 in a file of 100,000 give
            // 10,025. A length of 0 means unknown, and then nothing wraps.
            if (stream.info.frames > 0) stream.playedFrames %= stream.info.frames;
            stream.queuedFrames.erase(buffer);
            // Once the stream is finished this queues nothing, and the queue drains until the
            // sound ends.
            FillStreamBuffer(stream, buffer);
        }
        ALint state = 0;
        alGetSourcei(stream.voice.source, AL_SOURCE_STATE, &state);
        // An underrun stops the source while data remain.
        if (state != AL_PLAYING && !stream.queue.empty()) alSourcePlay(stream.voice.source);
    }

    // The buffers are detached and the source deleted before the buffers are, and libsndfile is
    // closed before the handle it reads through.
    void CloseStream(SStream& stream) {
        UnqueueAll(stream);
        alDeleteSources(1, &stream.voice.source);
        alDeleteBuffers(kAudStreamBuffers, stream.buffers);
        sf_close(stream.file);
        if (callbacks.close) callbacks.close(stream.io.handle);
    }

    // Learns the size by seeking to the end, then goes back to the start. After true, the caller
    // has to close the handle.
    bool OpenFile(const std::string& name, uint32_t& handle, uint32_t& size) {
        if (!callbacks.open || !callbacks.open(name.c_str(), &handle)) return false;
        size = callbacks.seek(handle, 0, 2);
        callbacks.seek(handle, 0, 0);
        return true;
    }
};

CAudOpenAlBackend::CAudOpenAlBackend(EOutput output) : m(std::make_unique<SImpl>(output)) {}

CAudOpenAlBackend::~CAudOpenAlBackend() {
    Shutdown();
}

bool CAudOpenAlBackend::Startup() {
    // Loopback renders into memory instead of a device. Its functions belong to an extension and
    // are looked up without a device, as none is open yet.
    if (m->output == EOutput::kLoopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        m->loopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m->loopbackRender =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!m->loopbackOpen || !m->loopbackRender) return false;
    }
    m->started = true;
    return true;
}

void CAudOpenAlBackend::SetFileCallbacks(const SAudFileCallbacks& callbacks) {
    m->callbacks = callbacks;
}

bool CAudOpenAlBackend::OpenOutput(int rate, int /*bits*/, int /*channels*/) {
    // A second output is refused until Shutdown has closed the first.
    if (!m->started || m->HasOutput()) return false;
    // Key and value pairs, ended by the 0 pushed after the optional ones. Stream sources come on
    // top of the 64 voices, hence the 16 extra.
    std::vector<ALCint> attributes = {ALC_FREQUENCY,      rate, ALC_MONO_SOURCES, kAudMixerChannels + 16,
                                      ALC_STEREO_SOURCES, 16};
    if (m->output == EOutput::kLoopback) {
        m->device = m->loopbackOpen(nullptr);
        // A loopback context has to be told its format; stereo floats are what RenderLoopback then
        // delivers.
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
    } else {
        m->device = alcOpenDevice(nullptr);
    }
    if (!m->device) return false;
    if (alcIsExtensionPresent(m->device, "ALC_SOFT_HRTF"))
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    attributes.push_back(0);
    m->context = alcCreateContext(m->device, attributes.data());
    if (!m->context || !alcMakeContextCurrent(m->context)) {
        // Releases the device and any context made so far, so that a later OpenOutput can try
        // again.
        Shutdown();
        m->started = true;  // the library itself stays started
        return false;
    }
    // With a model left on, distance would be applied twice, here and in Apply3DGain.
    alDistanceModel(AL_NONE);
    m->outputRate = rate;
    return true;
}

void CAudOpenAlBackend::Shutdown() {
    // AL objects have to go while the context still exists, and the decoded buffers only after the
    // voices that hold them. The file callbacks stay installed throughout.
    if (m->context) {
        for (auto& [handle, stream] : m->streams) m->CloseStream(stream);
        for (SImpl::SVoice& voice : m->voices)
            if (voice.source) {
                alSourceStop(voice.source);
                alSourcei(voice.source, AL_BUFFER, 0);
                alDeleteSources(1, &voice.source);
            }
        for (auto& [image, entry] : m->decoded) alDeleteBuffers(1, &entry.buffer);
    }
    m->streams.clear();
    m->voices.assign(kAudMixerChannels, SImpl::SVoice{});
    m->decoded.clear();
    // Images the caller has not freed go too, so pointers from ReadFile end with the output.
    for (void* image : m->ownImages) std::free(image);
    m->ownImages.clear();
    if (m->context) {
        // A context must not be current while it is destroyed.
        if (alcGetCurrentContext() == m->context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m->context);
    }
    if (m->device) alcCloseDevice(m->device);
    m->context = nullptr;
    m->device = nullptr;
    m->outputRate = 0;
    m->started = false;
}

int CAudOpenAlBackend::GetMixerChannelCount() {
    return kAudMixerChannels;
}

// Takes the first free slot and creates its source on first use. The handle is the index plus one,
// which leaves 0 to mean none.
AudSample CAudOpenAlBackend::AllocateSample() {
    if (!m->HasOutput()) return 0;
    for (size_t i = 0; i < m->voices.size(); ++i) {
        SImpl::SVoice& voice = m->voices[i];
        if (voice.used) continue;
        if (!voice.source) {
            // Clears any earlier error, so the check below speaks for alGenSources alone.
            alGetError();
            alGenSources(1, &voice.source);
            if (alGetError() != AL_NO_ERROR) return 0;
        }
        voice.used = true;
        m->ResetVoice(voice);
        return AudSample(i + 1);
    }
    return 0;
}

void CAudOpenAlBackend::ReleaseSample(AudSample sample) {
    if (!m->HasOutput() || sample < 1 || sample > m->voices.size()) return;
    SImpl::SVoice& voice = m->voices[sample - 1];
    if (!voice.used) return;
    // Silences the voice but keeps its source for the next AllocateSample.
    m->ResetVoice(voice);
    voice.used = false;
}

void CAudOpenAlBackend::InitSample(AudSample sample) {
    // Stream handles are kept out, because a reset would throw away their queued buffers.
    if (sample <= m->voices.size())
        if (SImpl::SVoice* voice = m->Voice(sample)) m->ResetVoice(*voice);
}

bool CAudOpenAlBackend::SetSampleImage(AudSample sample, const void* image, uint32_t size, bool /*mp3*/) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice || !image || sample > m->voices.size()) return false;
    // The earlier sound stops even when the new image then cannot be decoded.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    const SImpl::SDecoded* entry = m->Decode(image, size);
    if (!entry) return false;
    // The address lets Forget find this voice when the image is freed.
    voice->image = image;
    voice->buffer = entry->buffer;
    voice->channels = entry->channels;
    voice->fileRate = voice->rate = entry->rate;
    voice->frames = entry->frames;
    // A playback rate set for the previous image does not carry over.
    alSourcef(voice->source, AL_PITCH, 1.0f);
    if (voice->channels == 2 && !voice->is3D) alSource3f(voice->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    return true;
}

void CAudOpenAlBackend::SetSampleLoopCount(AudSample sample, int count) {
    // Read by the next StartSample, so a sound already playing keeps its count. Negative counts
    // become 0, which is endless.
    if (SImpl::SVoice* voice = m->Voice(sample)) voice->loopCount = std::max(0, count);
}

int CAudOpenAlBackend::GetSamplePlaybackRate(AudSample sample) {
    const SImpl::SVoice* voice = m->Voice(sample);
    return voice ? voice->rate : 0;
}

void CAudOpenAlBackend::SetSamplePlaybackRate(AudSample sample, int rate) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice || voice->fileRate <= 0 || rate <= 0) return;
    voice->rate = rate;
    // A 22,050 Hz file played at 44,100 gets pitch 2: twice as fast and an octave higher.
    alSourcef(voice->source, AL_PITCH, float(rate) / float(voice->fileRate));
}

void CAudOpenAlBackend::StartSample(AudSample sample) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice || !voice->buffer || sample > m->voices.size()) return;
    alSourceStop(voice->source);
    // Detaching also clears the source's type; OpenAL does not accept queued buffers on a source
    // that holds a single attached one.
    alSourcei(voice->source, AL_BUFFER, 0);
    // OpenAL's looping flag has no count. Endless play loops one attached buffer, while a count of
    // 3 queues the same buffer three times.
    if (voice->loopCount == 0) {
        alSourcei(voice->source, AL_LOOPING, AL_TRUE);
        alSourcei(voice->source, AL_BUFFER, ALint(voice->buffer));
    } else {
        alSourcei(voice->source, AL_LOOPING, AL_FALSE);
        const std::vector<ALuint> queue(size_t(voice->loopCount), voice->buffer);
        alSourceQueueBuffers(voice->source, ALsizei(queue.size()), queue.data());
    }
    alSourcePlay(voice->source);
}

void CAudOpenAlBackend::PauseSample(AudSample sample) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return;
    ALint state = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(voice->source);
}

void CAudOpenAlBackend::ResumeSample(AudSample sample) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return;
    ALint state = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // Playing a stopped source would start it from the beginning, so only a paused one is resumed.
    if (state == AL_PAUSED) alSourcePlay(voice->source);
}

void CAudOpenAlBackend::EndSample(AudSample sample) {
    // The image stays set, so StartSample can play it again.
    if (SImpl::SVoice* voice = m->Voice(sample)) alSourceStop(voice->source);
}

int CAudOpenAlBackend::GetSampleStatus(AudSample sample) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return kAudStatusDone;
    ALint state = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // A source that has not been started counts as done, like one that has stopped.
    return state == AL_PLAYING ? kAudStatusPlaying : state == AL_PAUSED ? kAudStatusPaused : kAudStatusDone;
}

void CAudOpenAlBackend::GetSampleMsPosition(AudSample sample, int32_t& total, int32_t& current) {
    total = current = 0;
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice || voice->fileRate <= 0 || voice->frames <= 0) return;
    total = int32_t(voice->frames * 1000 / voice->fileRate);
    ALint offset = 0;
    alGetSourcei(voice->source, AL_SAMPLE_OFFSET, &offset);
    // With counted plays the offset runs over the whole queue, and the modulo brings it back into
    // one play: offset 50,000 in a 44,100-frame sound at 44,100 Hz is frame 5,900, or 133 ms.
    current = int32_t(int64_t(offset) % voice->frames * 1000 / voice->fileRate);
}

void CAudOpenAlBackend::SetSampleVolumePan(AudSample sample, float volume, float pan) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return;
    // Leaves 3D mode, so that listener moves no longer change this gain.
    voice->is3D = false;
    voice->volume = volume;
    alSourcei(voice->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(voice->source, AL_GAIN, std::max(0.0f, volume));
    // OpenAL does not place stereo buffers in space, so pan has no effect on them.
    if (voice->channels == 2) {
        alSource3f(voice->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Pan 0, 0.5 and 1 become -90, 0 and 90 degrees on a unit half circle ahead of the listener: x
    // is -1, 0 and 1.
    const float angle = (pan - 0.5f) * kAudPi;
    alSource3f(voice->source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
}

void CAudOpenAlBackend::SetSample3DVolume(AudSample sample, float volume) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return;
    m->Make3D(*voice);
    voice->volume = volume;
    m->Apply3DGain(*voice);
}

// Takes the maximum first, the reverse of the order in DistanceGain.
void CAudOpenAlBackend::SetSample3DDistances(AudSample sample, float maxDistance, float minDistance) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return;
    m->Make3D(*voice);
    voice->maxDistance = maxDistance;
    voice->minDistance = minDistance;
    m->Apply3DGain(*voice);
}

void CAudOpenAlBackend::SetSample3DPosition(AudSample sample, float x, float y, float z) {
    SImpl::SVoice* voice = m->Voice(sample);
    if (!voice) return;
    voice->position[0] = x;
    voice->position[1] = y;
    voice->position[2] = z;
    // Make3D sends the position itself when it switches a voice over, so only a voice already in
    // 3D needs the extra call.
    const bool was3D = voice->is3D;
    m->Make3D(*voice);
    if (was3D) alSource3f(voice->source, AL_POSITION, x, y, -z);
    m->Apply3DGain(*voice);
}

void CAudOpenAlBackend::SetListenerPosition(float x, float y, float z) {
    if (!m->HasOutput()) return;
    m->listener[0] = x;
    m->listener[1] = y;
    m->listener[2] = z;
    alListener3f(AL_POSITION, x, y, -z);
    // Distances have changed for every voice in use; Apply3DGain passes over the 2D ones.
    for (SImpl::SVoice& voice : m->voices)
        if (voice.used) m->Apply3DGain(voice);
    for (auto& [handle, stream] : m->streams) m->Apply3DGain(stream.voice);
}

void CAudOpenAlBackend::SetListenerOrientation(float facingX, float facingY, float facingZ, float upX,
                                               float upY, float upZ) {
    if (!m->HasOutput()) return;
    // Directions get the same z flip as positions, so both lie in one space.
    const ALfloat orientation[6] = {facingX, facingY, -facingZ, upX, upY, -upZ};
    alListenerfv(AL_ORIENTATION, orientation);
}

AudStream CAudOpenAlBackend::OpenStream(const std::string& name) {
    if (!m->HasOutput()) return 0;
    SImpl::SStream stream;
    uint32_t handle = 0, size = 0;
    if (!m->OpenFile(name, handle, size)) return 0;
    stream.io = SAudCallbackFile{m->callbacks, handle, sf_count_t(size)};
    const AudStream id = m->nextStream++;
    // Placed in the map before it is opened, because libsndfile keeps the address of io for as
    // long as the file is open.
    SImpl::SStream& placed = m->streams[id] = stream;
    placed.file = sf_open_virtual(&kAudCallbackIo, SFM_READ, &placed.info, &placed.io);
    if (!placed.file || !AudPlayableFormat(placed.info)) {
        if (placed.file) sf_close(placed.file);
        // libsndfile does not close a virtual file's handle, so each failure path has to.
        m->callbacks.close(handle);
        m->streams.erase(id);
        return 0;
    }
    alGenSources(1, &placed.voice.source);
    alGenBuffers(kAudStreamBuffers, placed.buffers);
    placed.voice.used = true;
    // The reset also clears the format fields, which is why they are filled in after it.
    m->ResetVoice(placed.voice);
    placed.voice.channels = placed.info.channels;
    placed.voice.fileRate = placed.voice.rate = placed.info.samplerate;
    // A damaged file may claim any length (libsndfile answers its largest count for some): such a length
    // counts as unknown, so no position in milliseconds overflows.
    if (placed.info.frames < 0 || placed.info.frames > INT64_MAX / 1000) placed.info.frames = 0;
    placed.voice.frames = placed.info.frames;
    return id;
}

void CAudOpenAlBackend::CloseStream(AudStream stream) {
    if (SImpl::SStream* open = m->Stream(stream)) {
        m->CloseStream(*open);
        m->streams.erase(stream);
    }
}

void CAudOpenAlBackend::StartStream(AudStream stream) {
    SImpl::SStream* open = m->Stream(stream);
    if (!open) return;
    // Starting a stream that is already playing or paused begins it again from the first frame.
    m->Refill(*open, 0);
    open->started = true;
    open->paused = false;
    alSourcePlay(open->voice.source);
}

void CAudOpenAlBackend::PauseStream(AudStream stream, bool pause) {
    SImpl::SStream* open = m->Stream(stream);
    // A pause before StartStream is ignored, and so is a repeat of the current state.
    if (!open || !open->started || open->paused == pause) return;
    open->paused = pause;
    if (pause)
        alSourcePause(open->voice.source);
    else
        alSourcePlay(open->voice.source);
}

void CAudOpenAlBackend::SetStreamLoopCount(AudStream stream, int count) {
    // playsLeft changes as well, so a running stream follows at once: a count of 2 means the
    // current play and one more.
    if (SImpl::SStream* open = m->Stream(stream)) open->loopCount = open->playsLeft = std::max(0, count);
}

int CAudOpenAlBackend::GetStreamStatus(AudStream stream) {
    SImpl::SStream* open = m->Stream(stream);
    if (!open || !open->started) return kAudStatusDone;
    if (open->paused) return kAudStatusPaused;
    ALint state = 0;
    alGetSourcei(open->voice.source, AL_SOURCE_STATE, &state);
    // A stopped source with data left is an underrun that the next update restarts.
    return state == AL_PLAYING || !open->finished ? kAudStatusPlaying : kAudStatusDone;
}

void CAudOpenAlBackend::GetStreamMsPosition(AudStream stream, int32_t& total, int32_t& current) {
    total = current = 0;
    SImpl::SStream* open = m->Stream(stream);
    if (!open || open->info.samplerate <= 0) return;
    const int64_t frames = open->info.frames;
    // Comes out as 0 when the length is unknown.
    total = int32_t(frames * 1000 / open->info.samplerate);
    ALint offset = 0;
    alGetSourcei(open->voice.source, AL_SAMPLE_OFFSET, &offset);
    // The offset counts from the oldest buffer still queued and playedFrames covers those before
    // it: 44,100 played and offset 2,205 at 44,100 Hz give 1,050 ms.
    int64_t position = open->playedFrames + offset;
    if (frames > 0) position %= frames;
    current = int32_t(position * 1000 / open->info.samplerate);
}

void CAudOpenAlBackend::SetStreamMsPosition(AudStream stream, int32_t ms) {
    SImpl::SStream* open = m->Stream(stream);
    if (!open) return;
    // Negative times count as 0; 1,500 ms at 44,100 Hz is frame 66,150.
    int64_t frame = int64_t(std::max(0, ms)) * open->info.samplerate / 1000;
    if (open->info.frames > 0) frame = std::min<int64_t>(frame, open->info.frames);
    m->Refill(*open, frame);
    // Refill has stopped the source. A paused stream stays silent with its new queue until
    // PauseStream lets it go on.
    if (open->started && !open->paused) alSourcePlay(open->voice.source);
}

void CAudOpenAlBackend::RewindStream(AudStream stream) {
    SetStreamMsPosition(stream, 0);
}

AudSample CAudOpenAlBackend::GetStreamSample(AudStream stream) {
    // Voice takes the base off again to find the stream.
    return m->Stream(stream) ? kAudStreamSampleBase + stream : 0;
}

void* CAudOpenAlBackend::ReadFile(const std::string& name, uint32_t& size) {
    uint32_t handle = 0, length = 0;
    if (!m->OpenFile(name, handle, length)) return nullptr;
    // At least one byte, so that an empty file does not look like a failed allocation.
    void* image = std::malloc(std::max<uint32_t>(length, 1));
    const uint32_t got = image ? m->callbacks.read(handle, image, length) : 0;
    m->callbacks.close(handle);
    // A short read counts as failure and leaves the caller's size untouched.
    if (!image || got != length) {
        std::free(image);
        return nullptr;
    }
    m->ownImages.insert(image);
    size = length;
    return image;
}

void CAudOpenAlBackend::FreeFile(void* image) {
    // Voices and the decoded buffer let go of the address before its memory can be used again.
    if (m->HasOutput()) m->Forget(image);
    // A pointer that ReadFile did not give out, or that is already freed, is not in the set and is
    // left alone.
    if (m->ownImages.erase(image)) std::free(image);
}

uint32_t CAudOpenAlBackend::GetFileSize(const std::string& name) {
    uint32_t handle = 0, size = 0;
    // The answer 0 stands for a file that cannot be opened as well as for an empty one.
    if (!m->OpenFile(name, handle, size)) return 0;
    m->callbacks.close(handle);
    return size;
}

int CAudOpenAlBackend::GetFileType(const void* image, uint32_t size) {
    return AudProbeFileType(image, size);
}

bool CAudOpenAlBackend::GetWavInfo(const void* image, uint32_t size, SAudWavInfo& info) {
    return AudReadWavInfo(image, size, info);
}

// Has to run more often than the second or so a stream has queued; after a longer gap the source
// runs dry until this restarts it.
void CAudOpenAlBackend::Update() {
    if (!m->HasOutput()) return;
    for (auto& [handle, stream] : m->streams) m->ServiceStream(stream);
}

bool CAudOpenAlBackend::RenderLoopback(float* out, uint32_t frames) {
    if (m->output != EOutput::kLoopback || !m->HasOutput()) return false;
    // The output is stereo floats, so 1,024 frames need room for 2,048 values.
    m->loopbackRender(m->device, out, ALCsizei(frames));
    return true;
}

int CAudOpenAlBackend::GetOutputRate() const {
    // The rate asked for in OpenOutput, or 0 while no output is open.
    return m->outputRate;
}
