#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sound fixtures made by the tests: PCM samples, RIFF WAVE images (the writer of tools/formats), and Ogg
// Vorbis and MP3 through libsndfile's encoder.

// Interleaved 16-bit frames of a sine of `hz` at `amplitude` (0..1), the same on every channel.
std::vector<int16_t> TestSineFrames(double hz, int rate, int frames, double amplitude, int channels = 1);

// A RIFF WAVE image: "fmt " with `formatTag` (1 = PCM) and a "data" chunk of the samples.
std::string TestWavImage(const std::vector<int16_t>& samples, int channels, int rate, uint16_t formatTag = 1);

enum class ETestEncoding { kOggVorbis, kMp3 };
// Empty when the encoder fails.
std::string TestEncodeSound(const std::vector<int16_t>& samples, int channels, int rate,
                            ETestEncoding encoding);
// Whether this libsndfile lists MPEG among its major formats.
bool TestMp3Supported();

// Strength of one frequency in the left side of interleaved stereo samples (Goertzel), relative to full scale.
double TestToneLevel(const std::vector<float>& stereo, double hz, int rate);
// Root-mean-square over all samples.
double TestRms(const std::vector<float>& samples);
