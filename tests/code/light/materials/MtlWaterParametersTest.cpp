/*
 * Checks how water presets travel from an XML file into colour, wave and lava structures, and how
 * shader constants are derived from them. The fixture's tests write a presets file, load it into
 * the shared `CMtlWaterParameters` instance and look presets up by name, with the "default" preset
 * answering for unknown names. The plain tests feed structures straight into `ComputeOptics` and
 * `ComputeWaveConstants`, or watch listeners register and be notified. Because the instance is
 * shared by the whole process, each test that touches it has to destroy it, in the fixture's
 * destructor or in its own body, so that presets don't leak into the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseStreamException.h"
#include "FsFileSystem.h"
#include "MtlWaterParameters.h"
#include "TestTempDir.h"
#include "TestWaterParametersFile.h"

// The presets file is written as a loose file of a temporary game folder.
namespace {

using Params = CMtlWaterParameters;
// Relative to the game folder: the fixture writes the file under its temporary folder with this
// path, and `Params::Load` finds it by the same path.
const char* const kPath = "base/data/waterParameters.xml";

class MtlWaterParametersTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so both singletons are gone while the
    // temporary folder still exists.
    ~MtlWaterParametersTest() override {
        CMtlWaterParameters::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // Overwrites the same file and loads it into the same instance, so a second call within a test
    // acts as a reload on top of the presets already there. The returned reference lasts only
    // until the instance is destroyed.
    Params& Load(const std::vector<TestWaterGroup>& groups) {
        dir.WriteFile(kPath, TestWriteWaterParameters(groups));
        Params& params = Params::GetInstance();
        params.Load(kPath);
        return params;
    }
    // The third member is raw text placed inside the group beside the presets; it stays empty
    // except where a test wants stray nodes.
    static TestWaterGroup Colors(std::vector<TestWaterPreset> presets) { return {"ColorParameters", std::move(presets), ""}; }
    static TestWaterGroup Waves(std::vector<TestWaterPreset> presets) { return {"WaveParameters", std::move(presets), ""}; }

    // Must be declared before `home`, which is built from its path and is destroyed first.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
};

// Waves 0 to 3, then ripples 0 and 1.
const Params::SWave& Entry(const Params::SWaveParameters& waves, int i) { return i < 4 ? waves.wave[i] : waves.ripple[i - 4]; }

// Compares exactly, since these values are read or copied and not computed. `i` only labels a
// failure.
void ExpectWave(const Params::SWave& wave, std::array<float, 4> expected, int i) {
    EXPECT_EQ(wave.amplitude, expected[0]) << i;
    EXPECT_EQ(wave.wavelength, expected[1]) << i;
    EXPECT_EQ(wave.direction, expected[2]) << i;
    EXPECT_EQ(wave.speed, expected[3]) << i;
}

// With the default tolerance of 0, `EXPECT_NEAR` demands equality, so callers pass a tolerance
// only for computed values.
void ExpectVector3(const float (&actual)[3], float x, float y, float z, const std::string& what, float tolerance = 0.0f) {
    EXPECT_NEAR(actual[0], x, tolerance) << what;
    EXPECT_NEAR(actual[1], y, tolerance) << what;
    EXPECT_NEAR(actual[2], z, tolerance) << what;
}

// The reference stays in double so that its own rounding does not eat into the 1e-6 tolerance.
void ExpectVector4(const float (&actual)[4], std::array<double, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " [" << i << "]";
}

// No file is loaded here, so the values come from the instance's construction alone. The address
// comparisons show that an unknown name yields the default object itself and not an equal copy.
TEST_F(MtlWaterParametersTest, BuiltInDefaultsAnswerEveryUnknownName) {
    const Params& params = Params::GetInstance();
    for (const std::string name : {"default", "", "noSuchPreset"}) {
        const Params::SColorParameters& color = params.GetColorParameters(name);
        ExpectVector3(color.tintColor, 1.0f, 1.0f, 1.0f, "tint " + name);
        ExpectVector3(color.particleColor, 0.15f, 0.3f, 0.05f, "particle " + name);
        EXPECT_EQ(color.turbidity, 0.5f);
        EXPECT_TRUE(color.bH2O);
        EXPECT_TRUE(color.bReflection);
        EXPECT_EQ(&params.GetWaveParameters(name), &params.GetWaveParameters("default"));
        EXPECT_EQ(&params.GetLavaParameters(name), &params.GetLavaParameters("default"));
    }
    const Params::SWaveParameters& waves = params.GetWaveParameters("default");
    // Amplitude, wavelength, direction in degrees and speed, for waves 0 to 3 and then the two
    // ripples.
    const std::array<float, 4> expected[6] = {{0.25f, 15, 341, 3.1f},  {0.1f, 7, 288, 2},     {0.05f, 1.5f, 108, 2.2f},
                                              {0.05f, 1.7f, 149, 2.5f}, {0.4f, 65, 348, 1.3f}, {0.4f, 41, 168, 1.2f}};
    for (int i = 0; i < 6; ++i) ExpectWave(Entry(waves, i), expected[i], i);
    const Params::SLavaParameters& lava = params.GetLavaParameters("default");
    EXPECT_EQ(lava.diffuseTexture, "");
    for (int i = 0; i < Params::SLavaParameters::kNumberCount; ++i) EXPECT_EQ(lava.GetNumbers()[i], 0.0f) << i;
}

// Nearly every number in the wave and lava groups is distinct, so a value landing in the wrong
// field shows up.
TEST_F(MtlWaterParametersTest, EveryAttributeReadsIntoItsField) {
    Params& params = Load(
        {Colors({{"lake",
                  {{"tintColor", "0.5, 0.25, 1"},
                   {"particleColor", "0.1, 0.2, 0.3"},
                   {"turbidity", "0.75"},
                   {"bH2O", "1"},
                   {"bReflection", "0"}}}}),
         Waves({{"storm",
                 {{"wave0", "1, 2, 3, 4"},
                  {"wave1", "5, 6, 7, 8"},
                  {"wave2", "9, 10, 11, 12"},
                  {"wave3", "13, 14, 15, 16"},
                  {"ripple0", "17, 18, 19, 20"},
                  {"ripple1", "21, 22, 23, 24"}}}}),
         {"LavaParameters",
          {{"hot",
            {{"diffuseTexture", "base/gfx/lava & rock.dds"},
             {"coldColor", "1, 2, 3"},
             {"hotColor", "4, 5, 6"},
             {"coldRadiance", "7"},
             {"hotRadiance", "8"},
             {"noiseSize", "9"},
             {"noiseSpeed", "10"},
             {"noiseTurbulence", "11"},
             {"noiseHardness", "12"},
             {"colorPerturb", "13"},
             {"temperaturePerturb", "14"},
             {"hdrExponent", "15"}}}},
          ""}});

    const Params::SColorParameters& color = params.GetColorParameters("lake");
    ExpectVector3(color.tintColor, 0.5f, 0.25f, 1.0f, "tint");
    ExpectVector3(color.particleColor, 0.1f, 0.2f, 0.3f, "particle");
    EXPECT_EQ(color.turbidity, 0.75f);
    EXPECT_TRUE(color.bH2O);
    EXPECT_FALSE(color.bReflection);

    const Params::SWaveParameters& waves = params.GetWaveParameters("storm");
    // The file counts from 1 to 24 across the six entries: entry 5, which is ripple 1, expects 21,
    // 22, 23, 24.
    for (int i = 0; i < 6; ++i)
        ExpectWave(Entry(waves, i), {float(4 * i + 1), float(4 * i + 2), float(4 * i + 3), float(4 * i + 4)}, i);

    // The fifteen numbers in their shader order.
    const Params::SLavaParameters& lava = params.GetLavaParameters("hot");
    // A raw ampersand is not allowed in an XML attribute, so the path also checks that an escaped
    // one comes back as a plain character.
    EXPECT_EQ(lava.diffuseTexture, "base/gfx/lava & rock.dds");
    for (int i = 0; i < Params::SLavaParameters::kNumberCount; ++i)
        EXPECT_EQ(lava.GetNumbers()[i], float(i + 1)) << i;
    // Ties the end of the flat array to a named member: index 14 holds 15, the value given for
    // `hdrExponent`.
    EXPECT_EQ(lava.hdrExponent, 15.0f);
}

// A preset from the file starts from zeros with reflection on, not from the built-in preset, whose
// turbidity is 0.5 and whose `bH2O` is true.
TEST_F(MtlWaterParametersTest, MissingAndUnreadableAttributesKeepTheFileDefaultsNotTheDefaultPreset) {
    Params& params = Load({Colors({{"bare", {}},
                                   {"flags", {{"bH2O", "true"}, {"bReflection", "true"}}},
                                   {"hexFlags", {{"bH2O", "0x10"}, {"bReflection", "2"}}},
                                   {"noCommas", {{"tintColor", "1 2 3"}, {"particleColor", "0.5,0.25, 0.125"}}},
                                   {"badNumber", {{"turbidity", "cloudy"}}}}),
                           Waves({{"calm", {{"wave1", "0.5, 3"}}}})});

    const Params::SColorParameters& bare = params.GetColorParameters("bare");
    ExpectVector3(bare.tintColor, 0, 0, 0, "bare tint");
    ExpectVector3(bare.particleColor, 0, 0, 0, "bare particle");
    EXPECT_EQ(bare.turbidity, 0.0f);
    EXPECT_FALSE(bare.bH2O);
    EXPECT_TRUE(bare.bReflection);

    // Flags read as integers the C way: words and hex prefixes count as 0.
    EXPECT_FALSE(params.GetColorParameters("flags").bH2O);
    // An absent flag would leave reflection on, but a present, unreadable one counts as 0 and
    // turns it off.
    EXPECT_FALSE(params.GetColorParameters("flags").bReflection);
    // Reading "0x10" stops at the x and gives 0, while "2" shows that any nonzero number, not just
    // 1, sets a flag.
    EXPECT_FALSE(params.GetColorParameters("hexFlags").bH2O);
    EXPECT_TRUE(params.GetColorParameters("hexFlags").bReflection);

    // A number not followed by its comma ends the vector.
    ExpectVector3(params.GetColorParameters("noCommas").tintColor, 1, 0, 0, "no commas");
    ExpectVector3(params.GetColorParameters("noCommas").particleColor, 0.5f, 0.25f, 0.125f, "tight commas");
    EXPECT_EQ(params.GetColorParameters("badNumber").turbidity, 0.0f);

    // `wave1` has two of its four numbers, so amplitude and wavelength are set and the rest stay
    // 0, as do the entries the file leaves out.
    const Params::SWaveParameters& calm = params.GetWaveParameters("calm");
    EXPECT_EQ(calm.wave[0].amplitude, 0.0f);
    EXPECT_EQ(calm.wave[0].wavelength, 0.0f);
    EXPECT_EQ(calm.wave[1].amplitude, 0.5f);
    EXPECT_EQ(calm.wave[1].wavelength, 3.0f);
    EXPECT_EQ(calm.wave[1].direction, 0.0f);
    EXPECT_EQ(calm.ripple[1].speed, 0.0f);
}

TEST_F(MtlWaterParametersTest, ReloadsAssignInPlaceAndTheLastOccurrenceWins) {
    // Unknown groups, stray top-level and in-group nodes are passed over.
    dir.WriteFile(kPath, "<?xml version=\"1.0\"?>\n<!-- presets -->\n<Other><x tintColor=\"1, 1, 1\"/></Other>\n"
                         "<colorparameters><y/></colorparameters>\n");
    Params& params = Params::GetInstance();
    params.Load(kPath);
    // Only "default" remains in each map. The lower-case group adds no `y` preset, so group names
    // are case-sensitive.
    EXPECT_EQ(params.GetColorPresets().size(), 1u);
    EXPECT_EQ(params.GetWavePresets().size(), 1u);
    EXPECT_EQ(params.GetLavaPresets().size(), 1u);

    // "lake" occurs twice in one group and again in a second group of the same name, so 0.1, 0.2
    // and 0.3 are assigned in turn and 0.3 stays.
    Load({Colors({{"lake", {{"turbidity", "0.1"}}}, {"default", {{"turbidity", "0.9"}}}, {"lake", {{"turbidity", "0.2"}}}}),
          {"ColorParameters", {{"b", {}}, {"B", {}}, {"lake", {{"turbidity", "0.3"}}}}, "<!-- note -->text"}});
    // Kept as a pointer so that the reload below can prove the preset still lives at the same
    // address.
    const Params::SColorParameters* lake = &params.GetColorParameters("lake");
    EXPECT_EQ(lake->turbidity, 0.3f);
    EXPECT_EQ(params.GetColorParameters("default").turbidity, 0.9f);
    // The file may redefine "default", and unknown names then follow the new values.
    EXPECT_EQ(params.GetColorParameters("unknown").turbidity, 0.9f);

    // Byte-wise ascending order for the editor's lists.
    std::vector<std::string> names;
    for (const auto& [name, color] : params.GetColorPresets()) names.push_back(name);
    // Upper-case letters have lower byte values than lower-case ones, so "B" comes before "b", and
    // the two are separate presets.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "b", "default", "lake"}));

    // The editor's reload: built-in default back, then the file; a preset the file dropped stays where it was.
    params.ResetToDefaults();
    EXPECT_EQ(params.GetColorParameters("default").turbidity, 0.5f);
    EXPECT_EQ(params.GetColorParameters("lake").turbidity, 0.3f);
    Load({Colors({{"lake", {{"turbidity", "0.4"}}}})});
    // Code holding a reference to a preset sees the new values after a reload, which would break
    // if reloading rebuilt the map.
    EXPECT_EQ(&params.GetColorParameters("lake"), lake);
    EXPECT_EQ(lake->turbidity, 0.4f);
    EXPECT_EQ(params.GetColorPresets().count("b"), 1u);
    // The new file has no "default", so the value restored by the reset stands instead of the
    // earlier 0.9.
    EXPECT_EQ(params.GetColorParameters("default").turbidity, 0.5f);
}

TEST_F(MtlWaterParametersTest, AnUnreadableFileThrowsAndChangesNothing) {
    Params& params = Load({Colors({{"lake", {{"turbidity", "0.25"}}}})});
    // The "lake" entry ahead of the broken tag is well formed. The check for 0.25 below fails if
    // presets are assigned before the whole file has parsed.
    dir.WriteFile(kPath, "<ColorParameters><lake turbidity=\"0.75\"/><broken</ColorParameters>");
    try {
        params.Load(kPath);
        // `FAIL` returns from the test, so a load that does not throw cannot slip through to the
        // later checks.
        FAIL() << "no exception";
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 2);
        EXPECT_EQ(e.GetMessage(), std::string("Error reading XML. (") + kPath + ")");
    }
    EXPECT_THROW(params.Load("base/data/missing.xml"), CFsException);
    EXPECT_EQ(params.GetColorParameters("lake").turbidity, 0.25f);
    // Just "default" and "lake": neither failed load added or removed a preset.
    EXPECT_EQ(params.GetColorPresets().size(), 2u);
}

TEST(MtlWaterOptics, ClearWaterAgainstADoubleReference) {
    // Has to be a copy, because the instance that owns the preset is destroyed on the next line.
    Params::SColorParameters color = CMtlWaterParameters::GetInstance().GetColorParameters("default");
    CMtlWaterParameters::DestroyTheInstance();
    color.bReflection = false;
    const Params::SWaterOptics optics = Params::ComputeOptics(color);

    const double b[3] = {0.0021, 0.00049, 0.0002}, a[3] = {0.624, 0.0565, 0.00663}, p[3] = {0.15, 0.3, 0.05};
    // Turbidity extinction is -2 ln(1 - turbidity), so the default 0.5 gives about 1.386.
    const double t = -2.0 * std::log(0.5);
    EXPECT_NEAR(optics.turbidityExtinction, t, 1e-6);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(optics.waterScattering[c], b[c], 1e-7) << c;
        EXPECT_NEAR(optics.waterAbsorption[c], a[c], 1e-7) << c;
        EXPECT_EQ(optics.tintAbsorption[c], 0.0f) << c;
        EXPECT_NEAR(optics.totalAbsorption[c], a[c], 1e-7) << c;
        // The particle colour is squared to get the albedo: red 0.15 becomes 0.0225.
        EXPECT_NEAR(optics.particleAlbedo[c], p[c] * p[c], 1e-7) << c;
        // Total extinction is absorption plus turbidity plus water scattering. For red that is
        // 0.624 + 1.386 + 0.0021 = 2.012, so the half is 1.006. The scattered share is (0.0021 +
        // 0.0225 * 1.386) / 2.012 = 0.0165, whose root is about 0.129.
        const double e = a[c] + t + b[c];
        EXPECT_NEAR(optics.halfExtinction[c], e / 2, 1e-6) << c;
        EXPECT_NEAR(optics.albedoRoot[c], std::sqrt((b[c] + p[c] * p[c] * t) / e), 1e-6) << c;
    }
    EXPECT_FALSE(optics.reflection);
}

TEST(MtlWaterOptics, ClampsAndTheEmptyPreset) {
    // Computed in float on purpose: 1 - 0.999999f comes to about 1.013e-6, so the limit is near
    // 27.605, whereas exact arithmetic would give 27.631 and fail the comparison.
    const float kMaxExtinction = -2.0f * std::log(1.0f - 0.999999f);
    struct {
        float turbidity, expected;
    } turbidities[] = {{0.999999f, kMaxExtinction}, {2.0f, kMaxExtinction}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    // Values above 0.999999 would send the logarithm to infinity or NaN and are held at the limit;
    // negative values and NaN end at 0. NaN fails every ordered comparison, so the form of the
    // clamp decides where it goes.
    for (const auto& row : turbidities) {
        Params::SColorParameters color;
        color.turbidity = row.turbidity;
        EXPECT_FLOAT_EQ(Params::ComputeOptics(color).turbidityExtinction, row.expected) << row.turbidity;
    }

    // Attribute-less preset: nearly black tint, nothing scattered.
    const Params::SWaterOptics bare = Params::ComputeOptics(Params::SColorParameters{});
    // A tint of 0 is treated as 1e-6, since -2 ln(1e-6) = 27.631, which keeps the absorption
    // finite. The albedo of 1e-12 below is the same floor squared.
    ExpectVector3(bare.tintAbsorption, 27.631021f, 27.631021f, 27.631021f, "tint absorption", 1e-4f);
    ExpectVector3(bare.particleAlbedo, 1e-12f, 1e-12f, 1e-12f, "albedo");
    ExpectVector3(bare.waterScattering, 0, 0, 0, "scattering");
    EXPECT_EQ(bare.turbidityExtinction, 0.0f);
    EXPECT_TRUE(bare.reflection);
    // The albedo is not quite 0, but with no turbidity and no water there is nothing to scatter,
    // so the root is exactly 0.
    ExpectVector3(bare.albedoRoot, 0, 0, 0, "albedo root");

    // Components beyond 1 count as 1; a white tint without water or turbidity extinguishes nothing.
    Params::SColorParameters white;
    white.tintColor[0] = 3.0f;
    // Absorbs nothing, just like a component of 1.
    white.tintColor[1] = -1.0f;
    white.tintColor[2] = 1.0f;
    white.particleColor[0] = 3.0f;
    const Params::SWaterOptics optics = Params::ComputeOptics(white);
    ExpectVector3(optics.tintAbsorption, 0, 0, 0, "tint absorption");
    EXPECT_EQ(optics.particleAlbedo[0], 1.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(optics.halfExtinction[c], 0.0f) << c;
        EXPECT_EQ(optics.albedoRoot[c], 0.0f) << c;  // not 0 / 0
    }
}

TEST(MtlWaveConstants, VectorsPointAgainstTheDirectionAndZeroWavelengthsAreFlat) {
    Params::SWaveParameters waves;
    waves.wave[0] = {0.5f, 10.0f, 0.0f, 2.0f};
    waves.wave[1] = {0.25f, 10.0f, 90.0f, 2.0f};
    waves.wave[2] = {0.125f, 0.0f, 30.0f, 2.0f};  // left out in the file: flat
    waves.ripple[0] = {0.75f, 10.0f, 0.0f, 2.0f};
    const Params::SWaveConstants constants = Params::ComputeWaveConstants(waves);
    ExpectVector4(constants.waveVector[0], {0, 0, -0.1, 0.2}, "wave 0");
    ExpectVector4(constants.waveVector[1], {-0.1, 0, 0, 0.2}, "wave 1");
    ExpectVector4(constants.waveVector[2], {0, 0, 0, 0}, "wave 2");
    ExpectVector4(constants.waveVector[3], {0, 0, 0, 0}, "wave 3");
    // The cross vector is the along vector turned by a quarter: (-k cos d, 0, k sin d, k * speed).
    ExpectVector4(constants.ripple0Cross, {-0.1, 0, 0, 0.2}, "ripple 0 cross");
    ExpectVector4(constants.ripple0Along, {0, 0, -0.1, 0.2}, "ripple 0 along");
    ExpectVector4(constants.ripple1Cross, {0, 0, 0, 0}, "ripple 1 cross");
    EXPECT_EQ(constants.waveAmplitude[0], 0.5f);
    // A zero wavelength clears only the vector; the amplitude is passed on unchanged.
    EXPECT_EQ(constants.waveAmplitude[2], 0.125f);
    EXPECT_EQ(constants.rippleAmplitude[0], 0.75f);
    for (float value : {constants.waveVector[2][0], constants.waveVector[2][3]}) EXPECT_TRUE(std::isfinite(value));

    // The built-in preset against the formula.
    const Params::SWaveParameters& builtIn = CMtlWaterParameters::GetInstance().GetWaveParameters("");
    const Params::SWaveConstants defaults = Params::ComputeWaveConstants(builtIn);
    // The factor turns degrees into radians. For wave 0, sin 341° is about -0.326, so x is
    // positive, about 0.022, and the last component is 3.1 / 15 = 0.207.
    const double k0 = 1.0 / 15, theta0 = 341 * 0.017453292, k5 = 1.0 / 41, theta5 = 168 * 0.017453292;
    ExpectVector4(defaults.waveVector[0], {-k0 * std::sin(theta0), 0, -k0 * std::cos(theta0), k0 * 3.1}, "default wave 0");
    ExpectVector4(defaults.ripple1Cross, {-k5 * std::cos(theta5), 0, k5 * std::sin(theta5), k5 * 1.2}, "default ripple 1");
    EXPECT_EQ(defaults.waveAmplitude[0], 0.25f);
    EXPECT_EQ(defaults.rippleAmplitude[1], 0.4f);
    // Comes last because `builtIn` refers into the instance.
    CMtlWaterParameters::DestroyTheInstance();
}

// Writes its name to a shared log on each notification and then runs an optional handler, which
// lets a test change the set of listeners in the middle of a notification.
class RecordingListener : public CMtlWaterParametersListener {
public:
    explicit RecordingListener(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void OnWaterParametersChanged() override {
        m_Log.push_back(m_Name);
        if (onChange) onChange();
    }
    std::function<void()> onChange;

private:
    // Held by reference, so the log has to outlive the listener.
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

TEST(MtlWaterParametersListener, RegistersForItsLifeAndHearsEachNotificationOnce) {
    // Clears any instance left behind, so that the next assertion proves the first listener
    // created it.
    CMtlWaterParameters::DestroyTheInstance();
    std::vector<std::string> log;
    auto first = std::make_unique<RecordingListener>(log, "first");
    ASSERT_TRUE(CMtlWaterParameters::HasInstance());  // the first listener creates the presets
    auto second = std::make_unique<RecordingListener>(log, "second");
    CMtlWaterParameters& params = CMtlWaterParameters::GetInstance();
    params.NotifyListeners();
    // Sorted because the test does not rely on the order in which listeners are called.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

    // A listener gone, also one removed by another's handler, is not called.
    second.reset();
    log.clear();
    params.NotifyListeners();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    second = std::make_unique<RecordingListener>(log, "second");
    // Each handler destroys the other listener, so whichever is called first leaves one log entry
    // and one registration, whatever the order. `NotifyListeners` therefore has to cope with an
    // entry vanishing while it runs.
    first->onChange = [&] { second.reset(); };
    second->onChange = [&] { first.reset(); };
    log.clear();
    params.NotifyListeners();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(params.GetListenerCount(), 1u);

    // Presets destroyed first (program end): the listener leaves quietly.
    CMtlWaterParameters::DestroyTheInstance();
    // One of the two pointers is already null, and resetting it does nothing. The survivor's
    // destructor runs without an instance and must not create a new one, as the last check
    // confirms.
    first.reset();
    second.reset();
    EXPECT_FALSE(CMtlWaterParameters::HasInstance());
}

}  // namespace
