/*
 * Makes sound data in memory for tests and measures samples. The sine generator's 16-bit frames go
 * either to a WAVE image or through libsndfile's encoder, which writes by way of five callbacks
 * into a growing string instead of a disk file. The callbacks share one sink, passed as the user
 * pointer, whose position each read, write and seek moves. The two meters at the end take float
 * samples and reduce them to one number.
 */
#include "TestSoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>

#include "FmtWavFile.h"

namespace {

struct STestSoundSink {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t TestSinkLength(void* user) {
    return sf_count_t(static_cast<STestSoundSink*>(user)->bytes.size());
}
sf_count_t TestSinkSeek(sf_count_t offset, int whence, void* user) {
    auto* sink = static_cast<STestSoundSink*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? sink->position
                                                 : sf_count_t(sink->bytes.size());
    sink->position = base + offset;
    return sink->position;
}
sf_count_t TestSinkRead(void* buffer, sf_count_t count, void* user) {
    auto* sink = static_cast<STestSoundSink*>(user);
    // The outer clamp covers a position beyond the end, where the difference is negative. With 10
    // bytes, position 8 and count 4, it reads 2.
    const sf_count_t n =
        std::max<sf_count_t>(0, std::min(count, sf_count_t(sink->bytes.size()) - sink->position));
    if (n > 0) std::memcpy(buffer, sink->bytes.data() + sink->position, size_t(n));
    sink->position += n;
    return n;
}
sf_count_t TestSinkWrite(const void* buffer, sf_count_t count, void* user) {
    auto* sink = static_cast<STestSoundSink*>(user);
    // Grows only when the write runs past the end, so going back to overwrite earlier bytes keeps
    // the tail: 4 bytes at position 4 of 100 leave 100. A gap left by a seek is filled with zero
    // bytes.
    if (sink->bytes.size() < size_t(sink->position + count))
        sink->bytes.resize(size_t(sink->position + count));
    std::memcpy(sink->bytes.data() + sink->position, buffer, size_t(count));
    sink->position += count;
    return count;
}
sf_count_t TestSinkTell(void* user) {
    return static_cast<STestSoundSink*>(user)->position;
}

}  // namespace

std::vector<int16_t> TestSineFrames(double hz, int rate, int frames, double amplitude, int channels) {
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // Amplitude must stay within 0..1: at 1 the peak is 32767, the largest int16_t.
        const auto value = int16_t(std::lround(32767.0 * amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) samples.push_back(value);
    }
    return samples;
}

std::string TestWavImage(const std::vector<int16_t>& samples, int channels, int rate, uint16_t formatTag) {
    return FmtWavImage(samples, channels, rate, formatTag);
}

std::string TestEncodeSound(const std::vector<int16_t>& samples, int channels, int rate,
                            ETestEncoding encoding) {
    SF_VIRTUAL_IO io = {TestSinkLength, TestSinkSeek, TestSinkRead, TestSinkWrite, TestSinkTell};
    STestSoundSink sink;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = encoding == ETestEncoding::kOggVorbis ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                        : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) return {};
    // libsndfile counts frames, not samples. Integer division drops an incomplete last frame: 5
    // stereo samples give 2 frames.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    // Closing lets the encoder write out what it still holds, so the bytes are complete only after
    // this call, and the sink must outlive the file.
    sf_close(file);
    return written ? sink.bytes : std::string();
}

bool TestMp3Supported() {
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO format{};
        // The field goes in as a list index and comes back as a format code.
        format.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof(format));
        if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return true;
    }
    return false;
}

double TestToneLevel(const std::vector<float>& stereo, double hz, int rate) {
    const double w = 2.0 * M_PI * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        const double s0 = stereo[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // For whole cycles the root is about amplitude times frames / 2, so a sine of amplitude 0.5
    // gives about 0.25. At least one frame is needed, or this divides by zero.
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / double(stereo.size() / 2);
}

double TestRms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float value : samples) sum += double(value) * value;
    // Needs at least one sample. For 0.6 and 0.8 the squares sum to 1.0, and the root of 1.0 / 2
    // is about 0.707.
    return std::sqrt(sum / double(samples.size()));
}
