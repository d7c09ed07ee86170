/*
 * Renders a small terrain on a display that records its device calls, then reads back the call
 * log, the shared render state and the constant registers; no pixels are compared. Draws turns the
 * log into one record per draw call, and PassDraws says how many draws one geometry pass makes, so
 * the tests can cut the list into passes. Open has to run first, since it builds the display,
 * world, terrain and view that the other helpers use. Render empties the log before each frame.
 * The last test needs no display and checks the sun constants as plain arithmetic.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspIndices.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "TrnDisplay.h"
#include "TrnDisplayOptions.h"
#include "TrnLodIndices.h"
#include "TrnMain.h"
#include "TrnTestWorld.h"
#include "TestLookFrom.h"

// The terrain passes on the recording device: which programs draw, with which states, and the constants.
namespace {

// One draw as the device saw it, with the states set before it.
struct SDraw {
    // The starting values stand for the device before its first logged call: solid fill, no
    // blending and depth writes on. A state the frame never sets reads as its default here.
    float depthBias = 0.0f;
    std::uint32_t fill = 3, blend = 0, sourceBlend = 0, destinationBlend = 0, depthWrite = 1;
};

// Replays the log in order with a running state and copies that state at each draw, so a record
// holds what was in force at its own draw and not what was set later. The result keeps draw order,
// which the tests rely on to split it into passes.
std::vector<SDraw> Draws(const gpu::CDspDeviceRecorder& device) {
    std::vector<SDraw> out;
    SDraw current;
    for (const std::string& call : device.Calls()) {
        unsigned state = 0, value = 0;
        if (std::sscanf(call.c_str(), "SetRenderState(%u,%u)", &state, &value) == 2) {
            switch (state) {
            // The cases are Direct3D 9 render state numbers. Depth bias is a float that travels as
            // its 32 bits, so the bytes are copied; a plain conversion of the integer would give a
            // huge number.
            case 195: std::memcpy(&current.depthBias, &value, 4); break;
            case 8: current.fill = value; break;
            case 27: current.blend = value; break;
            case 19: current.sourceBlend = value; break;
            case 20: current.destinationBlend = value; break;
            case 14: current.depthWrite = value; break;
            default: break;
            }
        } else if (call.starts_with("DrawPrimitive(") || call.starts_with("DrawIndexedPrimitive(")) {
            out.push_back(current);
        }
    }
    return out;
}

class TrnRenderTest : public ::testing::Test {
protected:
    // Leaves the view begun, with sectors collected and matrices updated, so a test can render at
    // once. A fatal assertion in here only leaves this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Open(std::uint16_t version, std::uint32_t features) {
        recording = std::make_unique<CTestRecordingDisplay>(version, version);
        CDspDisplayParameters parameters = recording->display->GetDisplayParameters();
        parameters.features = features;
        parameters.shadowMapQuality = 0;
        recording->display->ValidateDisplayParameters(parameters);
        // The low three feature bits are read back after validation, so a test that asked for 3
        // stops here unless the display really kept 3.
        ASSERT_EQ(recording->display->GetDisplayParameters().features & 7u, features);
        world = std::make_unique<TrnTestWorld>(256, 256);
        main = std::make_unique<CTrnMain>();
        main->Create(&world->heights, world->Grid());
        main->SetDetailRange(120.0f);
        view = recording->display->CreateView("Main", -1, 0);
        ASSERT_NE(view, nullptr);
        // The camera must be placed before the sectors are collected, because the collection works
        // from the view's frustum.
        Look({128.0f, 60.0f, -40.0f}, {128.0f, 0.0f, 160.0f});
        main->CollectVisibleSectors(view->GetFrustum());
        ASSERT_TRUE(view->Begin(1));
        view->UpdateMatrices();
    }
    // The view is released before the terrain, the world and the display that made it, and the
    // terrain goes before the world whose heights it was given. If Open stopped early, view can be
    // null or not yet begun, so both are checked.
    void TearDown() override {
        if (view) {
            if (view->IsBegun()) view->End();
            view->Release();
        }
        main.reset();
        world.reset();
        recording.reset();
    }
    void Look(const CMatVector3& eye, const CMatVector3& at) {
        TestLookFrom(*view, eye, at, 1.0f, -1.0f);
    }
    // Draws one geometry pass makes: every near batch with vertices and every far sector with an index set.
    std::size_t PassDraws() const {
        const CTrnDisplay& d = *main->GetDisplay();
        std::size_t n = 0;
        for (const CTrnNearBatch& b : d.GetNearBatches()) n += b.vertexCount > 0 ? 1 : 0;
        for (const CTrnFarSector& r : d.GetFarRecords()) n += LastFarDrawable(r) ? 1 : 0;
        return n;
    }
    // The range checks come first, so GetIndices is not asked for a level of 5 or more or a mask
    // of 16 or more.
    bool LastFarDrawable(const CTrnFarSector& r) const {
        return r.level < 5 && r.mask < 16 && main->GetDisplay()->GetLodIndices()->GetIndices(r.level, r.mask);
    }
    // Without clearing the log, a second Render in the same test would add its draws to those of
    // the first and break the counts.
    void Render(const STrnLighting& light) {
        recording->Device().ClearCalls();
        main->Render(*view, light);
    }
    // A program counts as used once it has a current variant map. Nothing in this fixture resets
    // that between renders, so a check for false belongs before the first frame that should use
    // the program.
    bool Activated(CTrnDisplay::EPixelShader which) const {
        return main->GetDisplay()->GetPixelShader(which).GetCurrentMap() != nullptr;
    }
    // Reads the shared state after the frame instead of the log. A bias, blend or wire fill left
    // behind by a pass would leak into whatever is drawn next.
    void ExpectStatesLeft() const {
        const CDspRenderState& s = *DspGetRenderState();
        EXPECT_EQ(s.depthBias, 0.0f);
        EXPECT_EQ(s.slopeScaledDepthBias, 0.0f);
        EXPECT_EQ(s.fillMode, DSP_FILL_SOLID);
        EXPECT_EQ(s.blendOp, DSP_BLENDOP_OFF);
        EXPECT_EQ(s.depthFunc, DSP_CMP_LESSEQUAL);
        EXPECT_TRUE(s.depthWrite);
        for (int stage = 0; stage < 4; ++stage) EXPECT_EQ(s.samplers[stage].maxAnisotropy, 0u) << stage;
    }

    std::unique_ptr<CTestRecordingDisplay> recording;
    std::unique_ptr<TrnTestWorld> world;
    std::unique_ptr<CTrnMain> main;
    // Not owned by a smart pointer: TearDown ends it and calls Release.
    CDspView* view = nullptr;
    STrnLighting lighting;
};

}  // namespace

TEST_F(TrnRenderTest, DrawModeTwoOnShaderModel2DrawsTheNearAndFarProgramsThenThePulledWire) {
    ASSERT_NO_FATAL_FAILURE(Open(0x300, 1u));
    main->GetOptions().words[STrnDisplayOptions::kDrawMode] = 2;
    main->GetOptions().words[STrnDisplayOptions::kAnisotropy] = 8;
    Render(lighting);
    const std::size_t n = PassDraws();
    // With either list empty the counts below could still agree while half of the programs went
    // untested.
    ASSERT_GT(main->GetDisplay()->GetNearBatches().size(), 0u);
    ASSERT_GT(main->GetDisplay()->GetFarRecords().size(), 0u);
    const std::vector<SDraw> draws = Draws(recording->Device());
    ASSERT_EQ(draws.size(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The first n draws are the solid pass, pushed back by 2^-19; the next n are the wire,
        // pulled forward by 2^-15. The gap keeps the lines from flickering against the surfaces
        // they lie on.
        EXPECT_FLOAT_EQ(draws[i].depthBias, 1.9073486e-6f) << i;
        EXPECT_EQ(draws[i].fill, 3u) << i;
        EXPECT_FLOAT_EQ(draws[n + i].depthBias, -3.0517578e-5f) << i;
        EXPECT_EQ(draws[n + i].fill, 2u) << i;
    }
    EXPECT_TRUE(Activated(CTrnDisplay::PS_SPN));
    EXPECT_TRUE(Activated(CTrnDisplay::PS_SPF));
    EXPECT_TRUE(Activated(CTrnDisplay::PS_WIRE));
    EXPECT_FALSE(Activated(CTrnDisplay::PS_TERRAIN));  // the overlay binds no layers
    const std::int32_t wire = DspTestRegister(main->GetDisplay()->GetPixelShader(CTrnDisplay::PS_WIRE), "Color");
    ASSERT_GE(wire, 0);
    // The wire pass comes last, so the register still holds the colour it set.
    const float* colour = DspGetRenderState()->pixelConstants[wire];
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[1], 0.9f);
    EXPECT_FLOAT_EQ(colour[2], 0.3f);
    EXPECT_FLOAT_EQ(colour[3], 0.0f);
    ExpectStatesLeft();
    EXPECT_EQ(main->GetStatistics(), main->GetDisplay()->GetStatistics().words);
}

TEST_F(TrnRenderTest, DrawModesZeroAndOneDrawOnePassSolidOrWire) {
    ASSERT_NO_FATAL_FAILURE(Open(0x300, 1u));
    const std::size_t n = PassDraws();
    // Mode 0 fills solid (3) and mode 1 draws wire (2). Both make a single pass, hence n draws and
    // not the 2n of mode 2.
    for (const std::uint32_t mode : {0u, 1u}) {
        main->GetOptions().words[STrnDisplayOptions::kDrawMode] = mode;
        Render(lighting);
        const std::vector<SDraw> draws = Draws(recording->Device());
        ASSERT_EQ(draws.size(), n) << mode;
        for (const SDraw& d : draws) EXPECT_EQ(d.fill, mode == 0 ? 3u : 2u) << mode;
        EXPECT_EQ(main->GetDisplay()->GetSecondPass(), mode);
        ExpectStatesLeft();
    }
}

TEST_F(TrnRenderTest, ShowingTransitionsChangesNearTerrainOnly) {
    ASSERT_NO_FATAL_FAILURE(Open(0x300, 1u));
    main->GetOptions().words[STrnDisplayOptions::kShowTransitions] = 1;
    Render(lighting);
    EXPECT_EQ(Draws(recording->Device()).size(), PassDraws());
    EXPECT_TRUE(Activated(CTrnDisplay::PS_SHOWTRANSITION));
    EXPECT_FALSE(Activated(CTrnDisplay::PS_SPN));
    EXPECT_TRUE(Activated(CTrnDisplay::PS_SPF));
}

TEST_F(TrnRenderTest, ShaderModel1PassesFollowTheColourWordFeaturesAndSkyRecord) {
    ASSERT_NO_FATAL_FAILURE(Open(0x104, 3u));  // lighting and fog
    const std::size_t n = PassDraws();
    ASSERT_GT(n, 0u);

    // No colour pass: the light alone, opaque, with depth writes.
    main->GetOptions().words[STrnDisplayOptions::kColorPass] = 0;
    Render(lighting);
    std::vector<SDraw> draws = Draws(recording->Device());
    ASSERT_EQ(draws.size(), n);  // and no fog pass without a sky record
    // With no colour pass beneath it, the light lays down the base image, so it has to replace the
    // target and fill the depth buffer.
    for (const SDraw& d : draws) {
        EXPECT_EQ(d.blend, 0u);
        EXPECT_EQ(d.depthWrite, 1u);
    }
    EXPECT_FALSE(Activated(CTrnDisplay::PS_TERRAIN));
    ExpectStatesLeft();

    // Colour, then the light multiplied onto it twice, then the sky added.
    CDspTexture sky(DSP_TEXKIND_CUBE, DSP_FMT_A8R8G8B8, 0u, 1u, 1u, 1u);
    lighting.skyCube = &sky;
    main->GetOptions().words[STrnDisplayOptions::kColorPass] = 1;
    Render(lighting);
    draws = Draws(recording->Device());
    // The draws come in pass order: 0 to n - 1 colour, n to 2n - 1 light, 2n to 3n - 1 fog.
    ASSERT_EQ(draws.size(), 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(draws[i].blend, 0u) << i;
        EXPECT_EQ(draws[i].depthWrite, 1u) << i;
        EXPECT_EQ(draws[n + i].blend, 1u) << i;
        // These factors give light × colour + colour × light, so a light of 0.5 over a colour of
        // 0.6 yields 0.3 + 0.3 = 0.6 and leaves the colour as it was.
        EXPECT_EQ(draws[n + i].sourceBlend, 9u) << i;       // destination colour
        EXPECT_EQ(draws[n + i].destinationBlend, 3u) << i;  // source colour
        EXPECT_EQ(draws[n + i].depthWrite, 0u) << i;
        EXPECT_EQ(draws[2 * n + i].sourceBlend, 2u) << i;   // one
        EXPECT_EQ(draws[2 * n + i].destinationBlend, 2u) << i;
    }
    EXPECT_TRUE(Activated(CTrnDisplay::PS_TERRAIN));
    EXPECT_TRUE(Activated(CTrnDisplay::PS_FOG));
    ExpectStatesLeft();
    EXPECT_EQ(DspGetRenderState()->cullMode, DSP_CULL_CCW);
    // The lighting holds only the address of the local sky texture, so it is cleared before that
    // texture goes out of scope.
    lighting.skyCube = nullptr;
}

TEST_F(TrnRenderTest, AFarSectorWithoutACachedTextureSamplesTheMapTextureAtItsCell) {
    ASSERT_NO_FATAL_FAILURE(Open(0x300, 1u));
    // A short near range from outside the map: every leaf is far, the last drawn (at the far corner) too far for
    // the cache's classes.
    view->End();
    main->SetDetailRange(30.0f);
    Look({-20.0f, 60.0f, -20.0f}, {200.0f, 0.0f, 200.0f});
    main->CollectVisibleSectors(view->GetFrustum());
    ASSERT_TRUE(view->Begin(1));
    view->UpdateMatrices();
    Render(lighting);
    // Each far draw overwrites the same constant registers, so what is read below belongs to the
    // last drawable record.
    const CTrnFarSector* last = nullptr;
    for (const CTrnFarSector& r : main->GetDisplay()->GetFarRecords())
        if (LastFarDrawable(r)) last = &r;
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->slot, -1);  // far levels beyond the cache's classes
    const std::int32_t r =
        DspTestRegister(main->GetDisplay()->GetVertexShader(CTrnDisplay::VS_SPF), "SectorColorMapping");
    ASSERT_GE(r, 0);
    const float* mapping = DspGetRenderState()->vertexConstants[r];
    // Scale and offset take a grid point to the centre of its texel in the 256-wide map. For a
    // sector starting at column 224 the offset is 224.5 / 256, and a point 3 columns further in
    // lands at 227.5 / 256.
    EXPECT_FLOAT_EQ(mapping[0], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(mapping[1], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(mapping[2], (float(last->x0) + 0.5f) / 256.0f);
    EXPECT_FLOAT_EQ(mapping[3], (float(last->z0) + 0.5f) / 256.0f);

    // The half vector follows the view's direction, not where the eye stands.
    const CDspGeneratedShader& far = main->GetDisplay()->GetPixelShader(CTrnDisplay::PS_SPF);
    const std::int32_t half = DspTestRegister(far, "HalfVector");
    ASSERT_GE(half, 0);
    const std::array<float, 4> before = std::to_array(DspGetRenderState()->pixelConstants[half]);
    // Eye and target both move by (50, 20, 30), so the direction stays (220, -60, 220) and the
    // constant has to come out identical.
    Look({30.0f, 80.0f, 10.0f}, {250.0f, 20.0f, 230.0f});
    Render(lighting);
    EXPECT_EQ(std::to_array(DspGetRenderState()->pixelConstants[half]), before);
}

TEST(TrnSunConstants, ColourSpacesSpecularAndTheHalfVector) {
    STrnLighting lighting;
    lighting.sunDirection = {0.0f, 1.0f, 0.0f};
    lighting.sunColor = {0.64f, 0.25f, 0.09f};
    lighting.ambient = {0.16f, 0.36f, 0.04f};
    STrnDisplayOptions options;
    const CMatVector3 down{0.0f, -1.0f, 0.0f};
    struct Case {
        bool linear;
        std::uint32_t specular;
        float sun, specularRed, ambient;
    };
    // In the non-linear cases the colours are square roots: 0.64 becomes 0.8 and 0.16 becomes 0.4.
    // The specular is a factor times the plain 0.64: 8.5 gives 5.44 and 2.91 gives 1.8624, or zero
    // when switched off.
    const Case cases[] = {
        {true, 0, 0.64f, 0.0f, 0.16f},
        {true, 1, 0.64f, 8.5f * 0.64f, 0.16f},
        {false, 1, 0.8f, 2.91f * 0.64f, 0.4f},  // roots, but the specular unrooted
        {false, 0, 0.8f, 0.0f, 0.4f},
    };
    for (const Case& c : cases) {
        options.words[STrnDisplayOptions::kSpecular] = c.specular;
        const CTrnDisplay::SSunConstants k = CTrnDisplay::ComputeSunConstants(lighting, options, down, c.linear);
        EXPECT_FLOAT_EQ(k.sun[0], c.sun) << c.linear << c.specular;
        EXPECT_FLOAT_EQ(k.specular[0], c.specularRed) << c.linear << c.specular;
        EXPECT_FLOAT_EQ(k.ambient[0], c.ambient) << c.linear << c.specular;
        EXPECT_EQ(k.sun[3], 0.0f);
    }
    // Looking straight down at an overhead sun: straight up.
    const CTrnDisplay::SSunConstants top = CTrnDisplay::ComputeSunConstants(lighting, options, down, true);
    // The light direction and the reversed view direction are both (0, 1, 0), so their normalised
    // sum is the same vector.
    EXPECT_FLOAT_EQ(top.half[0], 0.0f);
    EXPECT_FLOAT_EQ(top.half[1], 1.0f);
    EXPECT_FLOAT_EQ(top.half[2], 0.0f);
    // Half-way between the light and the direction back to the eye, whatever the eye's position.
    const CMatVector3 h = CTrnDisplay::HalfVector({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // The light (0, 1, 0) plus the reversed view direction (0, 0, -1) is (0, 1, -1); its length is
    // √2, so the parts are ±√0.5.
    EXPECT_NEAR(h.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(h.z, -std::sqrt(0.5f), 1e-6f);
}
