/*
 * Runs the lava material against a recording display, so the tests read shader constants, samplers
 * and blend states back from the render state instead of looking at pixels. The pass tests follow
 * one path: build a fixture for a pixel shader version, write a record to bytes and read it back
 * as a material, fill a render context, call RenderColor and compare. The version decides between
 * one pass and two, so the fixture has to exist before the material is read. The handler and the
 * timer are singletons shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspBaseTexturesDX9.h"
#include "DspDisplayServices.h"
#include "DspMaterial.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtMaterialRecord.h"
#include "MtlFrame.h"
#include "MtlLava.h"
#include "TestMessageBox.h"

// The lava material over the recording device: the noise volume, reading, descriptions, and what each pass
// writes where.
namespace {

// The bytes of level 0 of a volume texture of the texture service, slice after slice, row after row.
std::vector<std::uint8_t> VolumeBytes(const CDspTexture& texture) {
    std::shared_ptr<gpu::IDspTexture> volume;
    EXPECT_TRUE(CDspBaseTexturesDX9::GetInstance()->GetVolumeTexture(texture.GetHandle(), volume));
    // The failed check above does not stop the test, so a missing volume yields an empty vector,
    // which the caller's size check then rejects.
    if (!volume) return {};
    gpu::LockedBox box;
    EXPECT_EQ(volume->LockBox(0, box, gpu::kLockReadOnly), gpu::kOk);
    const std::uint32_t n = CMtlLavaHandler::kNoiseSize;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t z = 0; z < n; ++z)
        for (std::uint32_t y = 0; y < n; ++y) {
            // Rows are addressed through both pitches because a locked box may pad its rows and
            // slices. Only the 4 · n texel bytes are copied, so the result is tightly packed.
            const auto* row = static_cast<const std::uint8_t*>(box.bits) + z * box.slicePitch + y * box.rowPitch;
            bytes.insert(bytes.end(), row, row + 4 * n);
        }
    volume->UnlockBox(0);
    return bytes;
}

// Sets up what a pass needs: a recording display with vertex version 0x200 and a selectable pixel
// version, the registered material kinds and a view. It also finds shader constants by name, so
// the tests do not depend on register numbers.
class CLavaMaterialFixture {
public:
    explicit CLavaMaterialFixture(std::uint16_t pixelVersion = 0x200) : display(0x200, pixelVersion) {
        // ReadLava creates its material through the kind registry, so the kinds have to be
        // registered before a test reads a record.
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
    }
    // The view is released in the destructor body, while the display member that created it still
    // exists.
    ~CLavaMaterialFixture() {
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    bool IsCurrent(const CDspGeneratedShader& shader) const { return display.IsCurrentPixelShader(shader); }
    // A shader may own several slots, and a match with one of them is enough. Negative handles are
    // skipped, so an unset slot does not match a negative current handle.
    static bool IsCurrentVertex(const CDspGeneratedShader& shader) {
        const std::int32_t current = CDspShaderManager::GetInstance()->GetCurrentVertexShader();
        for (const SDspShaderSlot& slot : shader.GetSlots())
            if (slot.handle >= 0 && slot.handle == current) return true;
        return false;
    }
    // Returns the first float of the constant register that the shader assigns to the name. An
    // unknown name fails the check, and register 255 then stands in so that the index is not
    // negative.
    const float* Pixel(const CDspGeneratedShader& shader, const char* name) {
        const std::int32_t r = DspTestRegister(shader, name);
        EXPECT_GE(r, 0) << name;
        return State().pixelConstants[r < 0 ? 255 : r];
    }
    // Works like Pixel, but on the vertex constants.
    const float* Vertex(const CDspGeneratedShader& shader, const char* name) {
        const std::int32_t r = DspTestRegister(shader, name);
        EXPECT_GE(r, 0) << name;
        return State().vertexConstants[r < 0 ? 255 : r];
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

// Sends a record through the writer and the stream reader, so the tests cover the stored form and
// not just the fields. The caller owns the result.
std::unique_ptr<CMtlLava> ReadLava(FmtMaterialRecord record) {
    // The type code is forced here, which is what makes the unchecked static_cast to CMtlLava
    // below valid.
    record.typeCode = CMtlLava::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    EXPECT_NE(m, nullptr);
    // The reader has to consume the record exactly; a leftover or an overrun would shift whatever
    // follows it in a larger stream.
    EXPECT_EQ(in.Tell(), bytes.size());
    return std::unique_ptr<CMtlLava>(static_cast<CMtlLava*>(m.release()));
}

// Two colours and eight floats (cold radiance 2, hot radiance 3, noise size 0.5, speed 0.25, hardness 4, colour
// perturb 0.1, temperature perturb 0.02, HDR exponent 0.5).
FmtMaterialRecord FullRecord() {
    FmtMaterialRecord r;
    // Each entry starts with the same 0, so nothing but its position tells the reader which field
    // it belongs to.
    r.colors = {{0, 0.5f, 0.25f, 1.0f}, {0, 1.0f, 0.5f, 0.0f}};
    const float values[8] = {2.0f, 3.0f, 0.5f, 0.25f, 4.0f, 0.1f, 0.02f, 0.5f};
    for (const float v : values) r.floats.push_back({0, v});
    return r;
}

// The tolerance grows with the expected value: 0.0001 around 0, but about 3.1 around 31000, where
// a fixed small tolerance would be finer than float arithmetic can promise.
void ExpectLavaVector(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f * (1.0f + std::fabs(expected[i])))
        << what << " [" << i << "]";
}

}  // namespace

TEST(MtlLavaTest, NoiseIsSmoothBoundedAndDeterministic) {
    std::set<float> values;
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        // The path runs x from -40 to about 652 and z from 3 down to about -145, so negative and
        // positive coordinates are both covered.
        const float x = 0.173f * i - 40.0f, y = 0.071f * i, z = -0.037f * i + 3.0f;
        const float n = MtlLavaNoise(x, y, z);
        low = std::min(low, n);
        high = std::max(high, n);
        values.insert(n);
        EXPECT_EQ(n, MtlLavaNoise(x, y, z));
        // Smooth: a small step changes little.
        EXPECT_LT(std::fabs(MtlLavaNoise(x + 1e-3f, y, z) - n), 0.01f) << x << " " << y << " " << z;
    }
    // low and high start at 0, so the two checks after these also prove that the noise really
    // swings to both sides and is not almost flat.
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    EXPECT_LT(low, -0.3f);
    EXPECT_GT(high, 0.3f);
    EXPECT_GT(values.size(), 3000u);
    // All three coordinates are whole numbers here, and at such lattice points the noise has to be
    // exactly 0.
    for (const float at : {0.0f, 1.0f, -7.0f, 200.0f}) EXPECT_EQ(MtlLavaNoise(at, 3.0f, -2.0f), 0.0f) << at;
    // Far and non-finite coordinates stay in range.
    for (const float at : {3e9f, -1e30f, INFINITY, NAN}) {
        // 3e9 is beyond the range of a 32-bit int, so a plain conversion of the coordinate would
        // be undefined.
        const float n = MtlLavaNoise(at, 0.5f, 0.25f);
        // Written as two comparisons inside EXPECT_TRUE because both are false for NaN, so a NaN
        // result fails as well.
        EXPECT_TRUE(n >= -1.0f && n <= 1.0f) << at;
    }
}

TEST(MtlLavaTest, NoiseVolumeHoldsTheChannelSumsAndSurvivesAReset) {
    CTestRecordingDisplay display(0x200, 0x200);
    // The first request through the handler has to deliver a volume that is already filled, as no
    // other call prepares it here.
    CDspDynamicTexture* volume = CMtlLavaHandler::GetNoiseTexture();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetInfo().kind, static_cast<std::uint32_t>(DSP_TEXKIND_VOLUME));
    EXPECT_EQ(volume->GetInfo().width, 32u);
    EXPECT_EQ(volume->GetInfo().height, 32u);
    EXPECT_EQ(volume->GetInfo().format, 1u);
    SDspTextureBinding binding;
    // The volume carries its own sampler states, so filtering and addressing do not depend on what
    // a material sets for the stage.
    ASSERT_TRUE(DspGetDisplayServices().textureService->GetBinding(volume->GetHandle(), binding));
    EXPECT_TRUE(binding.useOwnSamplerStates);
    EXPECT_EQ(binding.samplerStates.magFilter, 0x603u);
    EXPECT_EQ(binding.samplerStates.minFilter, 0x603u);
    for (const std::uint32_t address :
         {binding.samplerStates.addressU, binding.samplerStates.addressV, binding.samplerStates.addressW})
        EXPECT_EQ(address, 0x501u);
    const std::vector<std::uint8_t> bytes = VolumeBytes(*volume);
    // 32 · 32 · 32 texels of four bytes make 131072 bytes. The check is fatal because the loops
    // below index into the vector.
    ASSERT_EQ(bytes.size(), 32u * 32u * 32u * 4u);

    // An independent evaluation of the channel formula at a few texels (bytes B, G, R, A).
    const float offsets[4][4][3] = {
        {{0.33f, 0.33f, 1.32f}, {0.66f, 0.33f, 1.32f}, {0.66f, 0.33f, 0.99f}, {0.33f, 0.33f, 0.99f}},
        {{1.32f, 0.66f, 1.65f}, {0.99f, 0.66f, 1.65f}, {1.32f, 0.66f, 1.32f}, {0.99f, 0.66f, 1.32f}},
        {{1.65f, 0.99f, 2.31f}, {1.32f, 0.99f, 2.31f}, {1.65f, 0.99f, 1.98f}, {1.32f, 0.99f, 1.98f}},
        {{-0.33f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.33f}, {-0.33f, 0.0f, -0.33f}}};
    // Maps the channels R, G, B, A to their byte within a texel, which is stored as B, G, R, A.
    const int byteOf[4] = {2, 1, 0, 3};
    // The chosen texels include coordinates 0 and 31, so mistakes at the edges or swapped axes
    // show up.
    for (const auto& [x, y, z] : {std::array{0, 0, 0}, {31, 0, 5}, {7, 19, 30}, {16, 16, 16}, {3, 31, 12}}) {
        // Noise is taken at the texel centre with a step of 0.33: x = 31 gives 0.33 · 31.5 =
        // 10.395.
        const float q[3] = {0.33f * (x + 0.5f), 0.33f * (y + 0.5f), 0.33f * (z + 0.5f)};
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            // An offset of 0.33 becomes 32 · 0.33 = 10.56, the width of the whole volume in noise
            // units. All offsets are multiples of it, so the four samples lie whole volume widths
            // apart.
            for (const auto& a : offsets[c])
                sum += MtlLavaNoise(q[0] + 32.0f * a[0], q[1] + 32.0f * a[1], q[2] + 32.0f * a[2]);
            // A sum of 0 lands on 127.5, and sums beyond about ±1.41 are clamped. The tolerance of
            // 1 below accepts rounding as well as truncation to a byte.
            const float expected = std::clamp(0.5f + 0.354f * sum, 0.0f, 1.0f) * 255.0f;
            // Texel (31, 0, 5) starts at ((5 · 32 + 0) · 32 + 31) · 4 = 20604, so its red byte is
            // at 20606.
            const std::size_t at = ((std::size_t(z) * 32 + y) * 32 + x) * 4 + byteOf[c];
            EXPECT_NEAR(bytes[at], expected, 1.0) << x << " " << y << " " << z << " channel " << c;
        }
    }
    // Not constant, centred on 128, never saturated in every texel of a channel.
    for (int b = 0; b < 4; ++b) {
        double sum = 0;
        std::uint8_t low = 255, high = 0;
        // Starting at b and stepping by 4 visits one channel across all texels.
        for (std::size_t i = b; i < bytes.size(); i += 4) {
            sum += bytes[i];
            low = std::min(low, bytes[i]);
            high = std::max(high, bytes[i]);
        }
        EXPECT_NEAR(sum / (bytes.size() / 4), 127.5, 20.0) << b;
        EXPECT_GT(high - low, 100) << b;
    }

    // A second handler fills the same bytes; so does the reset hook after the device lost the volume.
    CMtlLavaHandler::GetInstance().Destroy();
    EXPECT_EQ(VolumeBytes(*CMtlLavaHandler::GetNoiseTexture()), bytes);
    // The handler is kept this time, so the final comparison tests the refill after the reset.
    // Asking for a valid device is what triggers that reset.
    display.Device().SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    bool reset = false;
    ASSERT_TRUE(display.display->GetValidDevice(reset));
    EXPECT_TRUE(reset);
    EXPECT_EQ(VolumeBytes(*CMtlLavaHandler::GetNoiseTexture()), bytes);
}

TEST(MtlLavaTest, ATextureTheNoiseCannotFillIsReported) {
    CTestRecordingDisplay display(0x200, 0x200);
    CShdTS_Noise& shader = CMtlLavaHandler::GetInstance().tsNoise;
    // The shader itself has to be valid, so that the failure reported below can only come from the
    // texture.
    ASSERT_GE(shader.GetHandle(), 0);
    // The recorder answers the message box in place of a user, so the test runs on and can read
    // the text afterwards.
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    // A block-compressed format has no single texels for the fill to write, which makes it a
    // reliable way to provoke the failure.
    const CDspStdTexture compressed(4u, 4u, DSP_FMT_DXT1);
    ASSERT_GE(compressed.GetHandle(), 0);
    shader.Fill(compressed.GetHandle());
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Failed to fill texture with given shader"), std::string::npos)
        << boxes.Requests()[0].text;
}

TEST(MtlLavaTest, StreamFillsFieldsByPositionAndKeepsDefaultsForShortLists) {
    CLavaMaterialFixture f;
    FmtMaterialRecord full = FullRecord();
    full.flags = 1;
    full.textures = {{DspTag("dffs"), "lava_d.dds", 0}, {DspTag("spcl"), "lava_s.dds", 0}};
    const auto m = ReadLava(full);
    EXPECT_EQ(m->GetMaterialType(), 0x6C76);
    EXPECT_EQ(m->coldColor[0], 0.5f);
    EXPECT_EQ(m->coldColor[2], 1.0f);
    EXPECT_EQ(m->hotColor[1], 0.5f);
    const float read[8] = {m->coldRadiance, m->hotRadiance, m->noiseSize,          m->noiseSpeed,
                           m->noiseHardness, m->colorPerturb, m->temperaturePerturb, m->hdrExponent};
    const float expected[8] = {2.0f, 3.0f, 0.5f, 0.25f, 4.0f, 0.1f, 0.02f, 0.5f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read[i], expected[i]) << i;
    // The record has no entry for warpStrength, so the value seen here is the default.
    EXPECT_EQ(m->warpStrength, 0.2f);
    EXPECT_TRUE(m->alphaTest);
    ASSERT_NE(m->diffuseMap, nullptr);
    ASSERT_NE(m->specularMap, nullptr);
    // With the alpha test on, the alpha texture is the diffuse map itself and not a second
    // texture.
    EXPECT_EQ(m->alphaTexture, m->diffuseMap);
    EXPECT_EQ(m->alphaReference, 0.25f);
    // The alpha test moves the material from render key 0x400 to 0x800; the cases below, without
    // the flag, expect 0x400.
    EXPECT_EQ(m->renderKeys[0], 0x800u);
    EXPECT_EQ(m->passCount, 1u);

    // Six floats: the two trailing values keep 0.01 and 0.25. Short lists keep the defaults for what they lack.
    struct Case {
        std::size_t colors, floats;
    };
    // Case{1, 3} keeps the cold colour and the floats up to the noise size, so coldColor[1] is
    // 0.25 and noiseSize 0.5, while hotColor[1] and colorPerturb fall back to 0.
    for (const Case& c : {Case{2, 6}, Case{1, 3}, Case{0, 0}}) {
        FmtMaterialRecord r = FullRecord();
        r.colors.resize(c.colors);
        r.floats.resize(c.floats);
        const auto s = ReadLava(r);
        const std::string what = std::to_string(c.colors) + " colours, " + std::to_string(c.floats) + " floats";
        // No case has more than six floats, so the two trailing values are at their defaults
        // throughout.
        EXPECT_EQ(s->temperaturePerturb, 0.01f) << what;
        EXPECT_EQ(s->hdrExponent, 0.25f) << what;
        EXPECT_EQ(s->hotColor[1], c.colors > 1 ? 0.5f : 0.0f) << what;
        EXPECT_EQ(s->coldColor[1], c.colors > 0 ? 0.25f : 0.0f) << what;
        EXPECT_EQ(s->noiseSize, c.floats > 2 ? 0.5f : 1.0f) << what;
        EXPECT_EQ(s->colorPerturb, c.floats > 5 ? 0.1f : 0.0f) << what;
        EXPECT_FALSE(s->alphaTest) << what;
        EXPECT_EQ(s->alphaTexture, nullptr) << what;
        EXPECT_EQ(s->renderKeys[0], 0x400u) << what;
    }

    // A material built without a stream has to show the same defaults that short records fall back
    // to.
    const CMtlLava plain;
    EXPECT_EQ(plain.renderKeys[0], 0x400u);
    EXPECT_EQ(plain.alphaReference, 0.25f);
    EXPECT_EQ(plain.hotColor[2], 1.0f);
    EXPECT_EQ(plain.diffuseMap, nullptr);
}

TEST(MtlLavaTest, OldDevicesReadTwoPasses) {
    for (const std::uint16_t version : {0x101, 0x104}) {
        // The material takes its pass count from the device that is present when it is read, so
        // each version gets a fixture of its own.
        CLavaMaterialFixture f(version);
        for (const std::uint32_t flags : {0u, 1u}) {
            FmtMaterialRecord r = FullRecord();
            r.flags = flags;
            const auto m = ReadLava(r);
            EXPECT_EQ(m->passCount, 2u) << version;
            EXPECT_EQ(m->renderKeys[0], flags ? 0x800u : 0x400u) << version;
            // The key of the glow pass is the key of the lit pass plus 0x100, with or without the
            // alpha test.
            EXPECT_EQ(m->renderKeys[1], flags ? 0x900u : 0x500u) << version;
        }
    }
}

// The description is available without a display or a material. Its order matters: values are read
// by position, so the names have to follow the order in which the record stores them.
TEST(MtlLavaTest, DescriptionNamesEveryParameter) {
    CDspMaterialDescription d;
    ASSERT_TRUE(DescribeMaterialType(d, 0x6C76));
    EXPECT_EQ(d.name, "Diff/Spec Lava");
    EXPECT_EQ(d.vertexFormat, 0x00020801u);
    ASSERT_EQ(d.textures.size(), 2u);
    EXPECT_EQ(d.textures[0].name, "Diffuse Map");
    EXPECT_EQ(d.textures[0].tag, DspTag("dffs"));
    EXPECT_EQ(d.textures[1].name, "Specular Map");
    EXPECT_EQ(d.textures[1].tag, DspTag("spcl"));
    ASSERT_EQ(d.colors.size(), 2u);
    EXPECT_EQ(d.colors[0].name, "Cold Color");
    EXPECT_EQ(d.colors[1].name, "Hot Color");
    EXPECT_EQ(d.colors[1].tag, 0u);
    const char* const names[8] = {"Cold Radiance",  "Hot Radiance",  "Noise Size",          "Noise Speed",
                                  "Noise Hardness", "Color Perturb", "Temperature Perturb", "HDR Exponent"};
    // A fatal size check, because the loop below indexes eight entries.
    ASSERT_EQ(d.floats.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d.floats[i].name, names[i]);
        EXPECT_EQ(d.floats[i].tag, 0u);
        EXPECT_EQ(d.floats[i].minimum, 0.0f);
        EXPECT_EQ(d.floats[i].maximum, 0.0f);
        EXPECT_EQ(d.floats[i].defaultValue, 0.0f);
    }
    ASSERT_EQ(d.flags.size(), 1u);
    EXPECT_EQ(d.flags[0].name, "Enable Alpha Test");
    EXPECT_EQ(d.flags[0].mask, 1u);
}

TEST(MtlLavaTest, SinglePassWritesNoiseRadianceAndTint) {
    CLavaMaterialFixture f;
    CBaseTimer& timer = CBaseTimer::GetInstance();
    // A fixed step moves the clock by a known amount, so the noise offsets are not left to real
    // time. It is cleared again because the timer is shared with other tests.
    timer.SetFixedDelta(0.25f);
    timer.Update();
    timer.Update();
    timer.ClearFixedDelta();
    // The total is read back and not assumed, as earlier tests may already have advanced the
    // timer.
    const float t = timer.GetTotalTime();

    auto m = ReadLava(FullRecord());
    CDrwRenderContext context;
    context.intensityBase = 4.0f;  // E = 3 · 4^0.5 = 6
    context.intensityScale = 3.0f;
    context.colorFactor[1] = 0.5f;
    context.secondFactor = 2.0f;
    // inScattering holds integers, so the float is stored by its bit pattern; a normal conversion
    // would turn 0.125 into 0.
    context.inScattering[0] = std::bit_cast<std::uint32_t>(0.125f);
    CDspMaterialDynamicData data(1);
    // The negative component shows that the tint is squared on this path: -2 becomes 4, and 0.25
    // becomes 0.0625.
    const float vector0[4] = {0.5f, -2.0f, 1.0f, 0.25f};
    data.SetVector0(vector0);
    ASSERT_EQ(m->RenderColor(*f.view, context, &data, 0), 0x6E020813u);
    CMtlLavaHandler& h = CMtlLavaHandler::GetInstance();
    EXPECT_TRUE(f.IsCurrentVertex(h.vsLava));
    EXPECT_TRUE(f.IsCurrent(h.psLava));

    const float s = 1.0f / 32.0f;  // 1 / (64 · 0.5)
    ExpectLavaVector(f.Vertex(h.vsLava, "NoiseScaleA"), {s, s, s, 0}, "noise scale A");
    ExpectLavaVector(f.Vertex(h.vsLava, "NoiseScaleB"), {3 * s, 3 * s, 3 * s, 0}, "noise scale B");
    ExpectLavaVector(f.Vertex(h.vsLava, "NoiseOffsetA"), {0, -t * 0.25f * s, 0, 0}, "noise offset A");
    // The second noise layer moves against the first at 0.9 of its speed, and its offset uses the
    // scale s and not 3 · s.
    ExpectLavaVector(f.Vertex(h.vsLava, "NoiseOffsetB"), {0, 0.9f * t * 0.25f * s, 0, 0}, "noise offset B");
    // The record holds 0.1, 0.02 and 4 for colour perturb, temperature perturb and hardness; the
    // last three components are half of 0.02, 0.1 and 4.
    ExpectLavaVector(f.Pixel(h.psLava, "Perturb"), {0.1f, 0.01f, 0.05f, 2.0f}, "perturb");
    // C = 6 · 2 = 12, H = 6 · 3 = 18; colours squared.
    ExpectLavaVector(f.Pixel(h.psLava, "Cold"), {0.25f * 12, 0.0625f * 12, 12, 0}, "cold");
    // Hot squared is (1, 0.25, 0), times 18 gives (18, 4.5, 0); taking away cold (3, 0.75, 12)
    // leaves (15, 3.75, -12).
    ExpectLavaVector(f.Pixel(h.psLava, "HotMinusCold"), {18 - 3, 0.25f * 18 - 0.75f, -12, 0},
                     "hot minus cold");
    // The second factor 2 multiplies the colour factor (1, 0.5, 1, 1), so only green ends at 1.
    ExpectLavaVector(f.Pixel(h.psLava, "ColorScale"), {2, 1, 2, 2}, "colour scale");
    ExpectLavaVector(f.Pixel(h.psLava, "ColorOffset"), {0.125f, 0, 0, 0}, "colour offset");
    ExpectLavaVector(f.Pixel(h.psLava, "Tint"), {0.25f, 4, 1, 0.0625f}, "tint");
    const CDspRenderState& rs = f.State();
    EXPECT_EQ(rs.samplers[0].texture, -1) << "absent diffuse map";
    EXPECT_EQ(rs.samplers[2].texture, CMtlLavaHandler::GetNoiseTexture()->GetHandle());
    EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_LINEAR);

    // No dynamic data: zero tint. Huge radiance: C and H capped at 31000. Noise size 0: no noise scale.
    m->coldRadiance = 1e6f;
    // E is still 6, so the products would be 6e6 and 6e9; both are cut to 31000 before the colours
    // are applied, which leaves cold and hot equally bright.
    m->hotRadiance = 1e9f;
    // The scale is 1 / (64 · size), so size 0 has to be caught before the division. The offsets
    // contain the scale and become 0 with it.
    m->noiseSize = 0.0f;
    ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E020813u);
    ExpectLavaVector(f.Pixel(h.psLava, "Tint"), {0, 0, 0, 0}, "no tint");
    ExpectLavaVector(f.Pixel(h.psLava, "Cold"), {0.25f * 31000, 0.0625f * 31000, 31000, 0}, "capped cold");
    ExpectLavaVector(f.Pixel(h.psLava, "HotMinusCold"), {31000 - 7750, 0.25f * 31000 - 1937.5f, -31000, 0},
                     "capped hot");
    ExpectLavaVector(f.Vertex(h.vsLava, "NoiseScaleA"), {0, 0, 0, 0}, "size 0");
    ExpectLavaVector(f.Vertex(h.vsLava, "NoiseOffsetB"), {0, 0, 0, 0}, "size 0");

    // Skinning bits join the result.
    context.skinned = 1;
    // 12 fills the two bits that are clear in the low part of 0x6E020813, so a skinned draw
    // returns 0x6E02081F.
    EXPECT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E020813u | 12u);
}

TEST(MtlLavaTest, RenderStatesFollowOpacityAndAlphaTest) {
    struct Case {
        std::uint16_t pixelVersion;
        std::uint32_t pass;
        float opacity;
        std::uint32_t blendOp, src, dest;
        bool depthWrite;
    };
    // Opacity 0.5 still writes depth and 0.4 no longer does, which puts the limit between them.
    // The glow pass adds to the target and leaves depth alone even at opacity 1.
    const Case cases[] = {
        {0x200, 0, 1.0f, DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE, true},
        {0x200, 0, 0.5f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, true},
        {0x200, 0, 0.4f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, false},
        {0x104, 0, 1.0f, DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE, true},
        {0x104, 0, 0.4f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, false},
        {0x101, 1, 1.0f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_ONE, false},
        {0x101, 1, 0.4f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_ONE, false},
    };
    for (const Case& c : cases) {
        CLavaMaterialFixture f(c.pixelVersion);
        CDspGlowParameters glow;
        // The view's glow offset takes over the alpha reference in the single pass: 8/255 becomes
        // 4/255. On older devices the expected reference stays 0.5.
        glow.offset = 8.0f / 255.0f;
        f.view->SetGlow(true, glow);
        for (const std::uint32_t flags : {0u, 1u}) {
            const std::string what = std::to_string(c.pixelVersion) + " pass " + std::to_string(c.pass) +
                                     " opacity " + std::to_string(c.opacity) + " flags " + std::to_string(flags);
            FmtMaterialRecord r = FullRecord();
            r.flags = flags;
            const auto m = ReadLava(r);
            CDrwRenderContext context;
            context.opacity = c.opacity;
            CDspRenderState& rs = f.State();
            // A starting value that the single pass has to replace; where the pass leaves the
            // colour space alone, 0x802 is still there afterwards.
            rs.SetColorSpace(0x802);
            ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, c.pass), 0x6E020813u) << what;
            EXPECT_EQ(rs.blendOp, c.blendOp) << what;
            EXPECT_EQ(rs.srcBlend, c.src) << what;
            EXPECT_EQ(rs.destBlend, c.dest) << what;
            // The blend colour matters only while blending is on, so it is not checked for opaque
            // draws.
            if (c.blendOp != DSP_BLENDOP_OFF)
                ExpectLavaVector(rs.blendColor, {c.opacity, c.opacity, c.opacity, c.opacity}, what);
            EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
            EXPECT_EQ(rs.depthWrite, c.depthWrite) << what;
            EXPECT_EQ(rs.cullMode, DSP_CULL_CCW) << what;
            // sRGB writes only in the single pass; the override halves the reference only there.
            EXPECT_EQ(rs.colorSpace, c.pixelVersion >= 0x200 ? DSP_COLORSPACE_LINEAR : 0x802u) << what;
            EXPECT_EQ(rs.alphaFunc, flags ? DSP_CMP_GREATEREQUAL : DSP_CMP_OFF) << what;
            if (flags) {
                EXPECT_FLOAT_EQ(rs.alphaRef, c.pixelVersion >= 0x200 ? 4.0f / 255.0f : 0.5f) << what;
            }
        }
    }
}

TEST(MtlLavaTest, NothingIsDrawnAtOpacityZeroOrOnOtherPasses) {
    for (const std::uint16_t version : {0x200, 0x101}) {
        CLavaMaterialFixture f(version);
        const auto m = ReadLava(FullRecord());
        CDrwRenderContext context;
        struct Case {
            float opacity;
            std::uint32_t pass;
        };
        // A negative opacity counts as zero, and zero suppresses the second pass just like the
        // first.
        std::vector<Case> cases{{0.0f, 0}, {-1.0f, 0}, {0.0f, 1}};
        // Older devices have passes 0 and 1, so pass 2 is the first one past the end and has to
        // draw nothing even at full opacity.
        if (version < 0x200) cases.push_back({1.0f, 2});
        for (const Case& c : cases) {
            context.opacity = c.opacity;
            // Clearing the flags first means that any state, sampler or constant touched by the
            // call shows up below. The early exit therefore has to come before the first write.
            f.display.ClearChangeFlags();
            EXPECT_EQ(m->RenderColor(*f.view, context, nullptr, c.pass), 0u) << version << " " << c.opacity;
            const CDspRenderState& rs = f.State();
            EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
            EXPECT_EQ(rs.changedSamplers, 0u);
            EXPECT_EQ(rs.vertexDirtyEnd, 0u);
            EXPECT_EQ(rs.pixelDirtyEnd, 0u);
        }
    }
}

TEST(MtlLavaTest, ShadowSetsFollowFeaturesAndFilterKind) {
    struct Case {
        std::uint32_t features;
        std::int32_t quality;
        bool shadowTexture;
        int expected;  // 0 main, 1 one tap, 3 irregular
    };
    // Shadows need both the feature value 12 and a shadow texture; if either is absent, the main
    // program is used. Quality 0 selects one tap, while 1 and 2 both select the irregular filter.
    const Case cases[] = {{12, 0, true, 1}, {12, 1, true, 3}, {12, 2, true, 3}, {4, 0, true, 0}, {12, 0, false, 0}};
    for (const Case& c : cases) {
        CLavaMaterialFixture f;
        f.display.GrantShadows(c.features, c.quality);
        const auto m = ReadLava(FullRecord());
        CDrwRenderContext context;
        // A value that is easy to recognise, so that finding it in ShadowRow0 proves the matrix
        // reached the vertex constants.
        context.shadowMatrix[0] = 7.0f;
        // The context holds just a raw pointer, so the texture is kept alive here until the checks
        // are done.
        auto shadowTexture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        if (c.shadowTexture) context.shadowTexture = shadowTexture.get();
        ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E020813u);
        CMtlLavaHandler& h = CMtlLavaHandler::GetInstance();
        const std::string what = std::to_string(c.features) + "/" + std::to_string(c.quality);
        // Exactly one of the programs may be current; the 2x2 variant is not chosen by any of
        // these cases.
        EXPECT_EQ(f.IsCurrent(h.psLava), c.expected == 0) << what;
        EXPECT_EQ(f.IsCurrent(h.psLavaShadowmap1x1), c.expected == 1) << what;
        EXPECT_EQ(f.IsCurrent(h.psLavaShadowmap16irregular), c.expected == 3) << what;
        EXPECT_FALSE(f.IsCurrent(h.psLavaShadowmap2x2)) << what;
        const CDspRenderState& rs = f.State();
        // The noise stays on sampler 2 with and without shadows, because the shadow map goes to
        // sampler 3.
        EXPECT_EQ(rs.samplers[2].texture, CMtlLavaHandler::GetNoiseTexture()->GetHandle()) << what;
        // Without a shadow set there is no shadow matrix or shadow map to look for.
        if (c.expected == 0) continue;
        EXPECT_FLOAT_EQ(f.Vertex(h.vsLava, "ShadowRow0")[0], 7.0f) << what;
        EXPECT_EQ(rs.samplers[3].texture, shadowTexture->GetHandle()) << what;
        // The noise inputs sit above the shadow rows.
        EXPECT_FLOAT_EQ(f.Vertex(h.vsLava, "NoiseScaleA")[0], 1.0f / 32.0f) << what;
    }
}

TEST(MtlLavaTest, OldDevicePassesWriteLitAndGlowConstants) {
    CLavaMaterialFixture f(0x104);
    auto m = ReadLava(FullRecord());
    CDrwRenderContext context;
    context.intensityBase = 4.0f;  // E = 6
    context.intensityScale = 3.0f;
    context.colorFactor[2] = 0.5f;
    context.inScattering[1] = std::bit_cast<std::uint32_t>(0.25f);
    for (std::uint32_t k = 0; k < 8; ++k) context.pointLights[k].values = {0, 0, 0, 1, 1, 1, 1, 0};
    // More lights than the two-pass path can handle; it has to settle on its largest program and
    // not fail.
    context.pointLightCount = 8;
    CDspMaterialDynamicData data(1);
    const float vector0[4] = {0.5f, -2.0f, 1.0f, 0.25f};
    data.SetVector0(vector0);
    CMtlLavaHandler& h = CMtlLavaHandler::GetInstance();

    ASSERT_EQ(m->RenderColor(*f.view, context, &data, 0), 0x6E020813u);
    EXPECT_TRUE(f.IsCurrentVertex(h.vsLavaMC));
    EXPECT_TRUE(f.IsCurrent(h.psLavaMC));
    EXPECT_EQ(h.vsLavaMC.GetLightsWritten(), 2u) << "eight lights use the two-light program";
    ExpectLavaVector(f.Pixel(h.psLavaMC, "ColorScale"), {1, 1, 0.5f, 1}, "colour scale");
    ExpectLavaVector(f.Pixel(h.psLavaMC, "ColorOffset"), {0, 0.25f, 0, 0}, "colour offset");
    // Unlike the single pass, the lit pass hands over the tint as it is, so -2 stays negative
    // here.
    ExpectLavaVector(f.Pixel(h.psLavaMC, "Tint"), {0.5f, -2, 1, 0.25f}, "tint, not squared");
    EXPECT_EQ(f.State().samplers[0].texture, -1);

    // Skinning is switched on only for the glow pass, which shows that its result carries the
    // skinning bits as well.
    context.skinned = 1;
    ASSERT_EQ(m->RenderColor(*f.view, context, &data, 1), 0x6E020813u | 12u);
    EXPECT_TRUE(f.IsCurrentVertex(h.vsLavaNS));
    EXPECT_TRUE(f.IsCurrent(h.psLavaNS));
    // The timer is not advanced in this test; the offset is checked against whatever total it
    // holds now.
    const float s = 1.0f / 32.0f, t = CBaseTimer::GetInstance().GetTotalTime();
    ExpectLavaVector(f.Vertex(h.vsLavaNS, "NoiseScale"), {s, s, s, 0}, "noise scale");
    ExpectLavaVector(f.Vertex(h.vsLavaNS, "NoiseOffset"), {0, -t * 0.25f * s, 0, 0}, "noise offset");
    // cold' = cold colour · √12, hot' = hot colour · √18, both over 16.
    const float rc = std::sqrt(12.0f), rh = std::sqrt(18.0f);
    // √(c² · 12) = c · √12, so these are the roots of the single-pass colours divided by 16: √12 /
    // 16 = 0.2165, which gives (0.108, 0.054, 0.217).
    ExpectLavaVector(f.Pixel(h.psLavaNS, "Cold"), {0.5f * rc / 16, 0.25f * rc / 16, rc / 16, 0}, "cold'");
    ExpectLavaVector(f.Pixel(h.psLavaNS, "HotMinusCold"),
                     {(rh - 0.5f * rc) / 16, (0.5f * rh - 0.25f * rc) / 16, -rc / 16, 0}, "hot' - cold'");
    // The first three components match the single pass; the last is 2 / 16 = 0.125, scaled down
    // like the colours.
    ExpectLavaVector(f.Pixel(h.psLavaNS, "Perturb"), {0.1f, 0.01f, 0.05f, 0.125f}, "perturb");
    ExpectLavaVector(f.Pixel(h.psLavaNS, "ColorScale"), {1, 1, 0.5f, 1}, "colour scale");
    // The glow pass reads the noise from sampler 1, while the single pass has it on sampler 2.
    EXPECT_EQ(f.State().samplers[1].texture, CMtlLavaHandler::GetNoiseTexture()->GetHandle());

    // A negative radiance has no root: no NaN.
    m->coldRadiance = -1.0f;
    m->noiseSize = 0.0f;
    // A single call covers both special values, since the radiance ends in pixel constants and the
    // noise size in vertex constants.
    m->RenderColor(*f.view, context, &data, 1);
    ExpectLavaVector(f.Pixel(h.psLavaNS, "Cold"), {0, 0, 0, 0}, "negative radiance");
    ExpectLavaVector(f.Vertex(h.vsLavaNS, "NoiseScale"), {0, 0, 0, 0}, "size 0");
}
