// The root's sounds: generated tones and noise as 16-bit mono WAV files, and the XML files that name them
// (acknowledgements, weapon hits, the atmosphere sets of the map's sound zone). The map's music names the two
// tracks and its zone the sets (SampleMap.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FmtWavFile.h"
#include "SampleXml.h"

namespace {
using namespace sample_xml;

constexpr int kSoundRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// Seeded noise in [-1, 1]: the same bytes on every run.
class CSampleNoise {
public:
    explicit CSampleNoise(uint32_t seed) : m_State(seed) {}
    double Next() {
        m_State = m_State * 1664525u + 1013904223u;
        return double(m_State >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t m_State;
};

// `seconds` of samples from a signal of the time in seconds (-1 to 1), at `gain`.
std::vector<int16_t> SoundRender(double seconds, double gain, const std::function<double(double)>& signal) {
    const int frames = int(std::lround(seconds * kSoundRate));
    std::vector<int16_t> samples(size_t(frames), 0);
    for (int i = 0; i < frames; ++i) {
        const double value = std::clamp(gain * signal(double(i) / kSoundRate), -1.0, 1.0);
        samples[size_t(i)] = int16_t(std::lround(32767.0 * value));
    }
    return samples;
}

double Sine(double hz, double t) { return std::sin(kTwoPi * hz * t); }

// Rises over `attack` seconds, then falls away exponentially by `decay` per second.
double Pluck(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    return std::min(1.0, t / attack) * std::exp(-decay * t);
}

// Soft in and out over `edge` seconds within `length`.
double Fade(double t, double length, double edge) { return std::clamp(std::min(t, length - t) / edge, 0.0, 1.0); }

// Low-passed noise that loops without a seam: the filter runs round the buffer twice, so its state at the start
// is the one the end leaves.
std::vector<double> LoopedNoise(int frames, uint32_t seed, double smoothing) {
    CSampleNoise noise(seed);
    std::vector<double> raw(static_cast<size_t>(frames)), out(static_cast<size_t>(frames));
    for (double& value : raw) value = noise.Next();
    double state = 0.0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < frames; ++i) out[size_t(i)] = state += smoothing * (raw[size_t(i)] - state);
    return out;
}

// A note of the tunes: a sine with a little of its octave, plucked.
double Note(double hz, double t, double decay) { return Pluck(t, 0.01, decay) * (Sine(hz, t) + 0.3 * Sine(2 * hz, t)); }

void WriteWav(CSampleRoot& root, const std::string& path, const std::vector<int16_t>& samples) {
    root.Write(path, FmtWavImage(samples, 1, kSoundRate));
}

void WriteSoundFiles(CSampleRoot& root) {
    // Acknowledgements: short calls of rising, falling or buzzing tones.
    WriteWav(root, sample::kAckYes, SoundRender(0.3, 0.6, [](double t) {
                 return Fade(t, 0.3, 0.02) * Sine(t < 0.12 ? 440.0 : 660.0, t);
             }));
    WriteWav(root, sample::kAckReady, SoundRender(0.39, 0.6, [](double t) {
                 const double notes[] = {523.25, 659.25, 783.99};
                 const int n = std::min(2, int(t / 0.13));
                 return Note(notes[n], t - 0.13 * n, 12.0);
             }));
    WriteWav(root, sample::kAckAttack, SoundRender(0.3, 0.5, [](double t) {
                 return Fade(t, 0.3, 0.02) * (Sine(196.0, t) > 0.0 ? 1.0 : -1.0) * 0.6;
             }));
    WriteWav(root, sample::kAckHelp, SoundRender(0.35, 0.6, [](double t) {
                 // The phase of a glide from 880 Hz down to 440 Hz.
                 return Fade(t, 0.35, 0.02) * std::sin(kTwoPi * (880.0 * t - 440.0 * t * t / 0.7));
             }));
    // Hits: a thud of noise over a low tone, and a ringing clang.
    CSampleNoise thudNoise(17);
    WriteWav(root, sample::kHitThud, SoundRender(0.25, 0.9, [&thudNoise](double t) {
                 return Pluck(t, 0.002, 25.0) * (0.6 * thudNoise.Next() + Sine(80.0, t));
             }));
    WriteWav(root, sample::kHitClang, SoundRender(0.4, 0.6, [](double t) {
                 return Pluck(t, 0.001, 9.0) * (Sine(1240.0, t) + 0.6 * Sine(1870.0, t) + 0.3 * Sine(2630.0, t));
             }));

    // The atmosphere: wind over a soft drone (the tone the sound test listens for), looping seamlessly over two
    // seconds, and the one-shots of day and night.
    const std::vector<double> wind = LoopedNoise(2 * kSoundRate, 29, 0.02);
    WriteWav(root, sample::kAtmoLoop, SoundRender(2.0, 0.5, [&wind](double t) {
                 const size_t i = std::min(wind.size() - 1, size_t(std::lround(t * kSoundRate)));
                 return 3.0 * wind[i] + 0.5 * Sine(sample::kAtmoLoopHz, t);
             }));
    WriteWav(root, sample::kAtmoBird, SoundRender(0.25, 0.5, [](double t) {
                 const double chirp = std::fmod(t, 0.125);
                 return Fade(chirp, 0.125, 0.01) * std::sin(kTwoPi * (2400.0 * chirp + 4000.0 * chirp * chirp));
             }));
    WriteWav(root, sample::kAtmoCricket, SoundRender(0.4, 0.4, [](double t) {
                 return (std::fmod(t, 0.1) < 0.05 ? 1.0 : 0.0) * Fade(t, 0.4, 0.02) * Sine(4200.0, t);
             }));

    // Music: an opening tune and a loop of four chords, all above the drone's tone.
    WriteWav(root, sample::kMusicOpener, SoundRender(3.2, 0.35, [](double t) {
                 const double melody[] = {523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 523.25, 783.99};
                 const int n = std::min(7, int(t / 0.4));
                 return Note(melody[n], t - 0.4 * n, 3.0) * Fade(t, 3.2, 0.05);
             }));
    WriteWav(root, sample::kMusicLoop, SoundRender(4.0, 0.25, [](double t) {
                 // Each chord a whole number of cycles in its second and faded at its edges: no click at the joins.
                 const double chords[4][3] = {{330, 392, 494}, {350, 440, 524}, {392, 494, 588}, {330, 416, 494}};
                 const int n = std::min(3, int(t));
                 const double local = t - n;
                 double value = 0.0;
                 for (double hz : chords[n]) value += Sine(hz, local);
                 return value * Fade(local, 1.0, 0.02);
             }));

    // The effects' hum: 110 Hz with two overtones, one second of whole cycles for a seamless loop.
    WriteWav(root, sample::kEffectSound, SoundRender(1.0, 0.5, [](double t) {
                 return Sine(110.0, t) + 0.5 * Sine(220.0, t) + 0.25 * Sine(330.0, t);
             }));
}

// Replies by unit: the worker and the archer (RTS, category 2), the hero (3) and the wolf (NPC, 1).
void WriteAcknowledgements(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& acks = Add(document, Element("acknowledgements", {{"version", "0"}, {"volume", "1"}}));
    auto group = [](CXmlDomElement& set, const char* type, std::initializer_list<std::pair<int, const char*>> sounds) {
        CXmlDomElement& g = Add(set, type ? Element("group", {{"type", type}}) : CXmlDomElement("group"));
        for (const auto& [weight, file] : sounds) Add(g, TextElement("sound", {{"weight", Num(weight)}}, file));
    };
    for (const auto& [category, ids] : {std::pair{"2", "1,2"}, {"3", "20"}, {"1", "10"}}) {
        CXmlDomElement& ack = Add(acks, Element("acknowledgementSet", {{"category", category}, {"id", ids}}));
        group(ack, nullptr, {{60, sample::kAckYes}, {40, sample::kAckReady}});
        for (const char* setName : {"attackSet", "gotoWarSet"}) {
            CXmlDomElement& set = Add(acks, Element(setName, {{"category", category}, {"id", ids}}));
            for (const char* type : {"attackSafeVictory", "attackOptimistic", "attackRealistic"})
                group(set, type, {{100, sample::kAckAttack}});
        }
        CXmlDomElement& attacked = Add(acks, Element("attackedSet", {{"category", category}, {"id", ids}}));
        group(attacked, "attackedOptimistic", {{100, sample::kAckAttack}});
        group(attacked, "attackedPanic", {{100, sample::kAckHelp}});
    }
    Save(root, document, sample::kAcknowledgements);
}

// Hits: what figures and buildings play when struck (material "none", action "hit"), and two weapons.
void WriteWeaponSounds(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& set =
        Add(document, Element("weaponSoundSet", {{"volume", "4"}, {"min", "2"}, {"max", "80"}, {"pitchRandom", "1"}}));
    const struct {
        const char* material;
        std::initializer_list<std::pair<int, const char*>> sounds;
    } materials[] = {{"kWeaponMaterialTypeNone", {{50, sample::kHitThud}, {50, sample::kHitClang}}},
                     {"kWeaponMaterialTypeSpearSmallSword", {{100, sample::kHitClang}}},
                     {"kWeaponMaterialTypeSpearClub", {{100, sample::kHitThud}}}};
    for (const auto& m : materials) {
        CXmlDomElement& material = Add(set, Element(m.material, {{"action", "hit"}}));
        for (const auto& [weight, file] : m.sounds)
            Add(material, TextElement("sound", {{"weight", Num(weight)}}, file));
    }
    Save(root, document, sample::kWeaponSounds);
}

// The sound zone's sets: the same wind by day and night, birds by day and crickets by night.
void WriteAtmosphereSets(CSampleRoot& root) {
    for (const auto& [path, oneShot] : {std::pair{sample::kAtmoDaySet, sample::kAtmoBird},
                                        {sample::kAtmoNightSet, sample::kAtmoCricket}}) {
        CXmlDomDocument document = NewDocument();
        CXmlDomElement& set = Add(document, Element("atmoSet", {{"volume", "1"}, {"stereo", sample::kAtmoLoop},
                                                                {"stereoVolume", "0.8"}}));
        Add(set, TextElement("variant", {{"weight", "100"}, {"volume", "0.7"}, {"falloffMin", "4"}, {"falloffMax", "40"}},
                             oneShot));
        Save(root, document, path);
    }
}
}  // namespace

void SampleWriteSound(CSampleRoot& root) {
    WriteSoundFiles(root);
    WriteAcknowledgements(root);
    WriteWeaponSounds(root);
    WriteAtmosphereSets(root);
}
