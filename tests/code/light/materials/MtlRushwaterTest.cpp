/*
 * Builds rushing-water materials, mostly by writing a record to bytes and reading it back through
 * the material factory, then calls RenderColor and inspects what that left in the render state.
 * Expected constants are worked out by hand or from the water parameter helpers, and looked up by
 * name through the shader sets of the two handler singletons. A fixture has to exist before a
 * record is read, because it creates the display and registers the material kinds. The timer, the
 * water presets and the terrain haze are shared by the whole process, so tests read their current
 * values or put them back when done.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspMaterial.h"
#include "DspRenderState.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlFrame.h"
#include "MtlRushwater.h"
#include "MtlRushwater2.h"
#include "MtlWater.h"
#include "MtlWaterParameters.h"
#include "TestTempDir.h"
#include "TestWaterParametersFile.h"

// The two rushing-water kinds over the recording device: reading, descriptions, the sets each path selects and
// the constants, stages and states they write.
namespace {

// Owns one recording display, a view on it and a context whose scene targets are filled in, which
// is what RenderColor needs to draw. The default versions of 0x200 satisfy the pixel shader 2
// requirement; a test passes lower ones to see the drawing refused.
class CRushwaterFixture {
public:
    CRushwaterFixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
        context.sceneTargets = targets.get();
        // One update with a fixed step of 0.25 moves the clock off zero, since at time zero every
        // scroll constant would be 0 and a wrong speed would go unnoticed. Tests take the total
        // from the timer rather than assume 0.25. The fixed step is cleared again because the
        // timer is a singleton.
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        CBaseTimer::GetInstance().Update();
        CBaseTimer::GetInstance().ClearFixedDelta();
    }
    ~CRushwaterFixture() {
        // Targets and view are let go here, while the display member still exists. The view may be
        // null, as the constructor's check on it records a failure without stopping the test.
        targets.reset();
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    // Sets the granted features and the water quality directly (the device would clamp the quality).
    void SetDisplay(std::uint32_t features, std::int32_t waterQuality) {
        // Writes straight into the display's own parameters, so the values hold for later draws
        // until the next call. This also lets a test set qualities such as -1 or 3 that lie
        // outside the supported range.
        auto& p = const_cast<CDspDisplayParameters&>(display.display->GetDisplayParameters());
        p.features = features;
        p.waterQuality = waterQuality;
    }
    // The register of a named parameter of the shader's current map.
    const float* Vertex(const CDspGeneratedShader& s, const char* name) {
        return DspTestVertexConstant(State(), s, name);
    }
    const float* Pixel(const CDspGeneratedShader& s, const char* name) {
        return DspTestPixelConstant(State(), s, name);
    }
    // Gives the texture handle bound to the named sampler, or -1 when nothing is bound there.
    std::int32_t Stage(const CDspGeneratedShader& s, const char* name) {
        return DspTestStageTexture(State(), s, name);
    }

    // Declared before the other members so that it is constructed first and destroyed last; the
    // view created from it depends on that order.
    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    std::unique_ptr<CDrwSceneTargets> targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
};

// Compares all four components with an absolute tolerance of 1e-5, so unused components have to be
// listed as 0 and are checked too. The pointer must lead to four readable floats.
void ExpectRushwaterRegister(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

// Round-trips a record: it is serialised, then the factory picks the class from the type code in
// the bytes. The record is taken by value, so the caller can alter its own copy and read again.
// Comparing the stream position with the size catches a reader that stops short of the end of the
// record.
template <typename T>
std::unique_ptr<T> ReadRushwaterAs(FmtMaterialRecord record) {
    record.typeCode = T::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(in.Tell(), bytes.size());
    // The downcast is unchecked and relies on the type code set above making the factory build a
    // T.
    return std::unique_ptr<T>(static_cast<T*>(m.release()));
}

// Writes the presets file into the working folder (the test's temporary home) and loads it.
void WriteRushwaterPresets(const std::vector<TestWaterGroup>& groups) {
    const std::filesystem::path path = std::filesystem::current_path() / "base" / "data" / "waterParameters.xml";
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the same file through its relative path.
    std::ofstream(path, std::ios::binary) << TestWriteWaterParameters(groups);
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    // Resetting first makes the result depend on the defaults and this file alone, not on presets
    // left by an earlier load.
    presets.ResetToDefaults();
    presets.Load("base/data/waterParameters.xml");
}

// A set holds several compiled variants, and the set counts as current if one of its slots has the
// bound handle. Requiring a non-negative handle keeps a slot without a shader from matching when
// no vertex shader is bound either.
bool IsCurrentVertexShader(const CDspGeneratedShader& shader) {
    const std::int32_t current = CDspShaderManager::GetInstance()->GetCurrentVertexShader();
    for (const SDspShaderSlot& slot : shader.GetSlots())
        if (slot.handle >= 0 && slot.handle == current) return true;
    return false;
}

// A 4 × 4 texture file in the folder; → its path for a record's texture entry.
std::string TextureFile(TestTempDir& dir, const std::string& name) {
    // The pixel data has to fit the header: 4 × 4 texels at 4 bytes each is 64 bytes.
    dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    return (dir / name).string();
}

// Stands in for a terrain. The first four floats feed the haze extinction, which is scaled on the
// way, and the last four feed the haze coefficients, which are passed on unchanged. The non-zero
// values all differ, so swapped components show up.
class CTestHaze : public IMtlTerrainHaze {
public:
    const float* GetHazeVectors() const override { return vectors; }
    float vectors[8] = {0.5f, 0.25f, 0.125f, 0.0f, 1.0f, 2.0f, 3.0f, 0.0f};
};

}  // namespace

// ---- rushing water ----

TEST(MtlRushwaterTest, RecordsFillTheFieldsByPositionAndShortListsKeepDefaults) {
    CRushwaterFixture f;
    struct Case {
        const char* what;
        std::vector<FmtMaterialRecord::Color> colors;
        std::vector<float> floats;
        std::array<float, 3> tint;
        std::array<float, 6> numbers;
    };
    // These are the values a material keeps when its list is too short. The "one float" case
    // replaces just the first, 1.5 by 1.25, and the other five stay.
    const std::array<float, 6> defaults = {1.5f, 1.0f, 0.66f, 0.33f, -0.1f, -0.141f};
    const Case cases[] = {
        {"empty", {}, {}, {1.0f, 0.0f, 1.0f}, defaults},
        {"one float", {}, {1.25f}, {1.0f, 0.0f, 1.0f}, {1.25f, 1.0f, 0.66f, 0.33f, -0.1f, -0.141f}},
        // Ids are not compared: position decides, and entries past the sixth are ignored.
        {"full",
         {{DspTag("xxxx"), 0.5f, 0.25f, 0.125f}, {DspTag("cst1"), 9.0f, 9.0f, 9.0f}},
         {1.33f, 2.0f, 0.7f, 0.2f, -0.5f, -0.25f, 99.0f},
         {0.5f, 0.25f, 0.125f},
         {1.33f, 2.0f, 0.7f, 0.2f, -0.5f, -0.25f}},
    };
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        record.colors = c.colors;
        for (const float v : c.floats) record.floats.push_back({DspTag("zzzz"), v});
        const auto m = ReadRushwaterAs<CMtlRushwater>(record);
        // Arrays are compared exactly, without tolerance, because the floats pass through the
        // record in binary form and should come back bit for bit.
        EXPECT_EQ((std::array<float, 3>{m->tint[0], m->tint[1], m->tint[2]}), c.tint) << c.what;
        EXPECT_EQ((std::array<float, 6>{m->indexOfRefraction, m->bumpStrength, m->rThreshold, m->tThreshold,
                                        m->uvSpeed1, m->uvSpeed2}),
                  c.numbers)
            << c.what;
        EXPECT_EQ(m->renderKeys[0], 0x1800u);
        EXPECT_EQ(m->renderKeys[3], 0x1800u);
        EXPECT_EQ(m->passCount, 1u);
        EXPECT_EQ(m->rushMap, nullptr);
        EXPECT_EQ(m->waterMap, nullptr);
    }

    // Both maps are read without sRGB conversion (load flags 0), each only when its entry exists.
    TestTempDir dir;
    FmtMaterialRecord record;
    // The water map's entry is put first on purpose. Unlike colors and floats, textures are
    // matched by tag, so the order in the record must not matter.
    record.textures = {{DspTag("cst2"), TextureFile(dir, "foam.dds"), 0}, {DspTag("cst1"), TextureFile(dir, "rush.dds"), 0}};
    const auto both = ReadRushwaterAs<CMtlRushwater>(record);
    ASSERT_NE(both->rushMap, nullptr);
    ASSERT_NE(both->waterMap, nullptr);
    EXPECT_EQ(both->rushMap->GetFlags(), 0u);
    EXPECT_EQ(both->waterMap->GetFlags(), 0u);
    EXPECT_GE(both->rushMap->GetHandle(), 0);
    EXPECT_NE(both->rushMap->GetHandle(), both->waterMap->GetHandle());
    // Removes the "cst1" entry and leaves "cst2" at index 0. It must still land in waterMap; a
    // reader going by position would put it in rushMap.
    record.textures.pop_back();
    const auto waterOnly = ReadRushwaterAs<CMtlRushwater>(record);
    EXPECT_EQ(waterOnly->rushMap, nullptr);
    ASSERT_NE(waterOnly->waterMap, nullptr);
}

TEST(MtlRushwaterTest, DescriptionsOfBothKinds) {
    // Describing a type needs no display, only the registered kinds, so the fixture is not created
    // until a material is read further down.
    MtlRegisterMaterialKinds();
    CDspMaterialDescription rush;
    ASSERT_TRUE(DescribeMaterialType(rush, 0x7277));
    EXPECT_EQ(rush.name, "Rushwater");
    EXPECT_EQ(rush.vertexFormat, 0x08028001u);
    ASSERT_EQ(rush.textures.size(), 2u);
    EXPECT_EQ(rush.textures[0].name, "Rush Map");
    EXPECT_EQ(rush.textures[0].tag, DspTag("cst1"));
    EXPECT_EQ(rush.textures[1].name, "Water Map");
    EXPECT_EQ(rush.textures[1].tag, DspTag("cst2"));
    ASSERT_EQ(rush.colors.size(), 1u);
    EXPECT_EQ(rush.colors[0].name, "Tint Color");
    EXPECT_EQ(rush.colors[0].tag, DspTag("cst1"));
    const char* const floatNames[] = {"Index of Refraction", "Bump Strength", "R-Threshold",
                                      "T-Threshold",         "UV speed 1",    "UV speed 2"};
    ASSERT_EQ(rush.floats.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rush.floats[i].name, floatNames[i]);
        // The tags are consecutive numbers, so the sixth float has the tag of "cst1" plus 5.
        EXPECT_EQ(rush.floats[i].tag, DspTag("cst1") + i);
        // The description reports zeros for range and default alike, although a new material
        // starts from values such as 1.5 and 0.66. The material's real defaults therefore can't be
        // taken from here.
        EXPECT_EQ(rush.floats[i].minimum, 0.0f);
        EXPECT_EQ(rush.floats[i].maximum, 0.0f);
        EXPECT_EQ(rush.floats[i].defaultValue, 0.0f);
    }
    EXPECT_FALSE(rush.vertexDataFlag);

    CDspMaterialDescription second;
    ASSERT_TRUE(DescribeMaterialType(second, 0x7232));
    EXPECT_EQ(second.name, "Rushwater2");
    EXPECT_EQ(second.vertexFormat, 0x2800C001u);
    ASSERT_EQ(second.textures.size(), 1u);
    EXPECT_EQ(second.textures[0].name, "Rushwater Map");
    ASSERT_EQ(second.floats.size(), 2u);
    EXPECT_EQ(second.floats[0].name, "UVSpeed 1");
    EXPECT_EQ(second.floats[0].tag, DspTag("cst1"));
    EXPECT_EQ(second.floats[1].name, "UVSpeed 2");
    EXPECT_EQ(second.floats[1].tag, DspTag("cst2"));
    ASSERT_EQ(second.data.size(), 2u);
    EXPECT_EQ(second.data[0].name, "Color Params");
    EXPECT_EQ(second.data[1].name, "Wave Params");
    // Even without a material behind it, the description must hand out a pointer to a real
    // std::string, since users dereference it.
    EXPECT_EQ(*static_cast<std::string*>(second.data[0].pointer), "");
    EXPECT_TRUE(second.vertexDataFlag);
    EXPECT_EQ(second.vertexDataName, "waterdepth");

    // A material's own description points at its preset names.
    CRushwaterFixture f;
    FmtMaterialRecord record;
    record.strings = {"murky", "calm"};
    const auto m = ReadRushwaterAs<CMtlRushwater2>(record);
    CDspMaterialDescription own;
    m->Describe(own);
    ASSERT_EQ(own.data.size(), 2u);
    // The pointer is the address of the material's own string, not of a copy. Writing through the
    // description changes the material, and the material has to outlive the description.
    EXPECT_EQ(own.data[0].pointer, &m->strings[0]);
    EXPECT_EQ(*static_cast<std::string*>(own.data[1].pointer), "calm");
}

TEST(MtlRushwaterTest, NothingIsDrawnBelowPixelShader2OrWithoutSceneTargets) {
    {
        // Pixel version 0x104 is below 2, so the draw must return 0 even though this fixture
        // supplies scene targets. The inner block destroys this display before the next fixture
        // creates its own.
        CRushwaterFixture f(0x101, 0x104);
        CMtlRushwater m;
        EXPECT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), 0u);
    }
    CRushwaterFixture f;
    CMtlRushwater m;
    CDrwRenderContext bare;
    EXPECT_EQ(m.RenderColor(*f.view, bare, nullptr, 0), 0u);
    // The counterpart to the zeros above: the same material and view do draw once the context has
    // targets, so the missing targets alone caused the refusal.
    EXPECT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), CMtlRushwater::kFormat);
}

TEST(MtlRushwaterTest, MainPassConstantsStagesAndStates) {
    CRushwaterFixture f;
    CMatMatrix43 camera;
    // Row 0 is the camera's right and row 1 its up. The rotated axes make a mix-up between camera
    // and world space, or between the two rows, visible in the refraction constants.
    camera.SetRows({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    f.view->SetMatrices(camera, CMatMatrix44());
    CMatMatrix43 world;
    // Rows 0 and 1 have lengths 2 and 3 so that the bump axes reveal any normalising: they are
    // expected to arrive with those lengths intact.
    world.SetRows({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, {0.0f, 1.0f, 0.0f});
    f.view->SetWorldMatrix(world);
    // Row 0 is the light's direction, row 1 its colour, and rows 2 and 3 the upper and lower
    // ambient. Colours are chosen as squares because the shader receives their roots. For ambient
    // red, the roots of 0.81 and 0.01 are 0.9 and 0.1, which average to 0.5; averaging before the
    // root would give about 0.64.
    const float light[4][3] = {{0.0f, 0.6f, 0.8f}, {0.25f, 1.0f, 4.0f}, {0.81f, 0.36f, 0.09f}, {0.01f, 0.04f, 0.16f}};
    std::copy(&light[0][0], &light[0][0] + 12, &f.context.objectBlock[0][0]);
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    ASSERT_GT(t, 0.0f);

    CDspRenderState& rs = f.State();
    // Starts from states the pass has to change, so the checks further down can't succeed on
    // leftovers. The depth comparison is the exception: it already has its expected value, and
    // only the write flag differs.
    rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
    rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
    rs.SetColorSpace(DSP_COLORSPACE_LINEAR);
    rs.SetCullMode(DSP_CULL_NONE);
    rs.SetDepthTest(DSP_CMP_LESSEQUAL, false);
    // The defaults: n = 1.5; a rush map but no water map.
    TestTempDir dir;
    FmtMaterialRecord record;
    record.textures = {{DspTag("cst1"), TextureFile(dir, "rush.dds"), 0}};
    const auto m = ReadRushwaterAs<CMtlRushwater>(record);
    ASSERT_EQ(m->RenderColor(*f.view, f.context, nullptr, 0), 0x6E028813u);
    CMtlRushwaterHandler& h = CMtlRushwaterHandler::GetInstance();
    EXPECT_EQ(h.GetName(), "MtlRushwater");
    // Each speed is multiplied by the total time and placed in y or w, with x and z at 0, so both
    // layers scroll along v only. At a time of 0.25 the first offset would be -0.025.
    ExpectRushwaterRegister(f.Vertex(h.vs, "UVScroll"), {0.0f, -0.1f * t, 0.0f, -0.141f * t}, "uv scroll");
    ExpectRushwaterRegister(f.Pixel(h.ps, "Ambient"), {0.5f, 0.4f, 0.35f, 0.0f}, "average ambient");
    ExpectRushwaterRegister(f.Pixel(h.ps, "LightDirection"), {0.0f, 0.6f, 0.8f, 0.0f}, "light direction");
    ExpectRushwaterRegister(f.Pixel(h.ps, "LightColor"), {0.5f, 1.0f, 2.0f, 0.0f}, "light colour");
    ExpectRushwaterRegister(f.Pixel(h.ps, "RefractionAxis1"), {0.0f, 0.0f, 0.5f, 0.0f},
                            "camera right × (n − 1)");
    ExpectRushwaterRegister(f.Pixel(h.ps, "RefractionAxis2"), {0.0f, 0.5f, 0.0f, 0.0f},
                            "camera up × (n − 1)");
    ExpectRushwaterRegister(f.Pixel(h.ps, "BumpAxis1"), {2.0f, 0.0f, 0.0f, 0.0f}, "world row 0");
    ExpectRushwaterRegister(f.Pixel(h.ps, "BumpAxis2"), {0.0f, 0.0f, 3.0f, 0.0f}, "world row 1");
    ExpectRushwaterRegister(f.Pixel(h.ps, "Thresholds"), {1.98f, -0.01f, 1.0f, -0.5f}, "thresholds");
    ExpectRushwaterRegister(f.Pixel(h.ps, "Tint"), {1.0f, 0.0f, 1.0f, 0.0f}, "tint");
    float scale = 0.0f, bias = 0.0f;
    MtlRushwaterFresnel(1.5f, scale, bias);
    // Recomputes the helper's result independently, so a mistake in it can't cancel out when the
    // register is compared with the helper's own output. For n = 1.5, d is about 0.9615 and c
    // about 0.0909, giving a scale of about 0.874 and a bias of about 0.087; the two add up to d.
    const float d = 0.5f / 0.52f, c = 0.5f / 5.5f;
    EXPECT_NEAR(scale, d * (1.0f - c), 1e-6f);
    EXPECT_NEAR(bias, d * c, 1e-6f);
    ExpectRushwaterRegister(f.Pixel(h.ps, "Fresnel"), {scale, bias, 0.0f, 0.0f}, "fresnel");
    // An unbound stage reads as -1, so without this check a texture that failed to load could
    // equal an empty stage and pass.
    ASSERT_GE(m->rushMap->GetHandle(), 0);
    EXPECT_EQ(f.Stage(h.ps, "RushMap"), m->rushMap->GetHandle());
    EXPECT_EQ(f.Stage(h.ps, "WaterMap"), -1) << "a missing map binds nothing";
    EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps));

    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_SRCALPHA);
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
    EXPECT_FALSE(rs.separateAlphaBlend);
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
    EXPECT_TRUE(rs.depthWrite);
    EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
    EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_RGB));

    // A material without a rush map leaves its stage empty, not bound to the last draw's map.
    CMtlRushwater bare;
    // Drawn straight after a material that bound its rush map, so the stage holds a live handle
    // that this draw has to clear.
    ASSERT_EQ(bare.RenderColor(*f.view, f.context, nullptr, 0), 0x6E028813u);
    EXPECT_EQ(f.Stage(h.ps, "RushMap"), -1);

    // n = 1: no Fresnel term and no refraction offset.
    m->indexOfRefraction = 1.0f;
    ASSERT_EQ(m->RenderColor(*f.view, f.context, nullptr, 0), 0x6E028813u);
    ExpectRushwaterRegister(f.Pixel(h.ps, "Fresnel"), {0.0f, 0.0f, 0.0f, 0.0f}, "fresnel at n = 1");
    ExpectRushwaterRegister(f.Pixel(h.ps, "RefractionAxis1"), {0.0f, 0.0f, 0.0f, 0.0f},
                            "refraction at n = 1");
    ExpectRushwaterRegister(f.Pixel(h.ps, "RefractionAxis2"), {0.0f, 0.0f, 0.0f, 0.0f},
                            "refraction at n = 1");
}

// ---- rushing water 2 ----

TEST(MtlRushwater2Test, ConstructionPresetsAndListener) {
    CRushwaterFixture f;
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.ResetToDefaults();
    // The count is taken relative to whatever is already registered. Each material adds one
    // listener while it lives, and the count must be back at this value once the loop has
    // destroyed them all.
    const std::size_t listeners = presets.GetListenerCount();
    struct Case {
        std::vector<std::string> strings;
        std::vector<float> floats;
        std::array<float, 2> speeds;
    };
    // The string list always ends up with two entries: missing names are filled with empty ones
    // and a third is dropped. Floats past the second are ignored in the same way, and absent ones
    // keep -0.2 and -0.141.
    const Case cases[] = {
        {{}, {}, {-0.2f, -0.141f}},
        {{"nothing such"}, {0.5f}, {0.5f, -0.141f}},
        {{"a", "b", "dropped"}, {0.5f, 0.75f, 9.0f}, {0.5f, 0.75f}},
    };
    const auto defaultOptics = CMtlWaterParameters::ComputeOptics(presets.GetColorParameters("default"));
    const auto defaultWaves = CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters("default"));
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        record.strings = c.strings;
        for (const float v : c.floats) record.floats.push_back({0, v});
        const auto m = ReadRushwaterAs<CMtlRushwater2>(record);
        EXPECT_EQ(presets.GetListenerCount(), listeners + 1);
        EXPECT_EQ(m->strings.size(), 2u);
        EXPECT_EQ(m->uvSpeed1, c.speeds[0]);
        EXPECT_EQ(m->uvSpeed2, c.speeds[1]);
        EXPECT_EQ(m->passCount, 2u);
        EXPECT_EQ(m->renderKeys[0], 0x1000u);
        EXPECT_EQ(m->renderKeys[1], 0x1100u);
        EXPECT_EQ(m->GetMaterialType(), 0x7232);
        EXPECT_EQ(m->rushwaterMap, nullptr);
        // Unknown and empty names select the "default" presets.
        EXPECT_EQ(m->optics.halfExtinction[1], defaultOptics.halfExtinction[1]);
        EXPECT_EQ(m->waveConstants.waveVector[2][0], defaultWaves.waveVector[2][0]);
        EXPECT_EQ(m->RenderShadowmap(*f.view, f.context, nullptr), 0u);
    }
    EXPECT_EQ(presets.GetListenerCount(), listeners);

    CMtlRushwater2 plain;
    EXPECT_EQ(plain.strings, std::vector<std::string>(2));
    EXPECT_EQ(plain.uvSpeed1, -0.2f);
    TestTempDir dir;
    FmtMaterialRecord record;
    record.textures = {{DspTag("cst1"), TextureFile(dir, "rushwater.dds"), 0}};
    const auto mapped = ReadRushwaterAs<CMtlRushwater2>(record);
    ASSERT_NE(mapped->rushwaterMap, nullptr);
    EXPECT_EQ(mapped->rushwaterMap->GetFlags(), 0u);

    // An edited preset reaches the next pass through the listener.
    plain.strings[0] = "murky";
    f.SetDisplay(0, 2);
    ASSERT_EQ(plain.RenderColor(*f.view, f.context, nullptr, 0), CMtlRushwater2::kFormat);
    CMtlRushwater2Handler& h = CMtlRushwater2Handler::GetInstance();
    // Copies the number out now, since the next draw writes the same register.
    const float before = f.Pixel(h.psMul, "Extinction")[0];
    WriteRushwaterPresets(
        {{"ColorParameters", {{"murky", {{"tintColor", "0.2, 0.3, 0.4"}, {"turbidity", "3"}}}}, ""}});
    // Loading is followed by an explicit notification, and it is the listener call that makes the
    // material take up the new optics under the name it already holds.
    presets.NotifyListeners();
    ASSERT_EQ(plain.RenderColor(*f.view, f.context, nullptr, 0), CMtlRushwater2::kFormat);
    const auto murky = CMtlWaterParameters::ComputeOptics(presets.GetColorParameters("murky"));
    EXPECT_NE(f.Pixel(h.psMul, "Extinction")[0], before);
    // The register holds the preset's halfExtinction times 1.442695, the same factor that is
    // applied to the haze extinction.
    EXPECT_NEAR(f.Pixel(h.psMul, "Extinction")[0], murky.halfExtinction[0] * 1.442695f, 1e-5f);
    // The presets are a singleton, so "murky" is removed again before other tests run.
    presets.ResetToDefaults();
}

TEST(MtlRushwater2Test, ResultsPathsStagesAndBlendingByQualityAndPass) {
    CRushwaterFixture f;
    CMtlRushwater2 m;
    m.optics.reflection = true;
    CMtlRushwater2Handler& h = CMtlRushwater2Handler::GetInstance();
    EXPECT_EQ(h.GetName(), "MtlRushwater2");
    const CDspTexture* ripple = CMtlWaterHandler::GetRippleMap();
    TestTempDir dir;
    FmtMaterialRecord record;
    record.textures = {{DspTag("cst1"), TextureFile(dir, "rushwater.dds"), 0}};
    const auto mapped = ReadRushwaterAs<CMtlRushwater2>(record);
    const std::int32_t rush = mapped->rushwaterMap->GetHandle();
    ASSERT_GE(rush, 0);

    // One row for each supported pairing of quality and pass, with the shader sets, blend factors
    // and textures it must select.
    struct Case {
        std::int32_t quality;
        std::uint32_t pass;
        const CDspGeneratedShader* vs;
        const CDspGeneratedShader* ps;
        std::uint32_t source, destination;
        // Stage name → expected handle (ripple map, rushwater map).
        std::vector<std::pair<const char*, std::int32_t>> stages;
    };
    // Pass 0 multiplies the target by its output and pass 1 adds to it. With 0.8 in the target,
    // outputs of 0.5 and 0.1 give 0.8 × 0.5 + 0.1 = 0.5. In the opposite order the added light
    // would be dimmed as well: (0.8 + 0.1) × 0.5 = 0.45. Qualities 1 and 2 differ only in the add
    // pass, where 1 uses the set without reflection.
    const Case cases[] = {
        {0, 0, &h.vsSimpleMul, &h.psSimpleMul, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO, {}},
        {0, 1, &h.vsSimpleAdd, &h.psSimpleAdd, DSP_BLEND_ONE, DSP_BLEND_ONE, {}},
        {1, 0, &h.vsMul, &h.psMul, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO,
         {{"RippleMap", ripple->GetHandle()}, {"RushwaterMap", rush}}},
        {2, 0, &h.vsMul, &h.psMul, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO,
         {{"RippleMap", ripple->GetHandle()}, {"RushwaterMap", rush}}},
        {1, 1, &h.vsAdd, &h.psAddNoReflection, DSP_BLEND_ONE, DSP_BLEND_ONE,
         {{"RippleMap", ripple->GetHandle()}, {"RushwaterMap", rush}}},
        {2, 1, &h.vsAdd, &h.psAdd, DSP_BLEND_ONE, DSP_BLEND_ONE,
         {{"RippleMap", ripple->GetHandle()}, {"RushwaterMap", rush}}},
    };
    CDspRenderState& rs = f.State();
    for (const Case& c : cases) {
        const std::string what = "quality " + std::to_string(c.quality) + " pass " + std::to_string(c.pass);
        // Reset for every row, because otherwise a row could pass on states left by the one
        // before. None of the values set here is one that a row expects.
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_SRCALPHA, DSP_BLEND_SRCALPHA);
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetColorSpace(DSP_COLORSPACE_LINEAR);
        rs.SetCullMode(DSP_CULL_NONE);
        rs.SetDepthTest(DSP_CMP_ALWAYS, false);
        f.SetDisplay(0, c.quality);
        ASSERT_EQ(mapped->RenderColor(*f.view, f.context, nullptr, c.pass), 0x6E02C813u) << what;
        EXPECT_TRUE(IsCurrentVertexShader(*c.vs)) << what;
        EXPECT_TRUE(f.display.IsCurrentPixelShader(*c.ps)) << what;
        for (const auto& [name, handle] : c.stages) EXPECT_EQ(f.Stage(*c.ps, name), handle) << what << " " << name;
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD) << what;
        EXPECT_FALSE(rs.separateAlphaBlend) << what;
        EXPECT_EQ(rs.srcBlend, c.source) << what;
        EXPECT_EQ(rs.destBlend, c.destination) << what;
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF) << what;
        EXPECT_EQ(rs.alphaRef, 0.0f) << what;
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW) << what;
        EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_RGB)) << what;
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
        EXPECT_TRUE(rs.depthWrite) << what;
    }
    // The simple pixel sets are the water's programs.
    EXPECT_EQ(h.psSimpleMul.GetVariantCount(), 3u);
    EXPECT_EQ(h.psSimpleAdd.GetVariantSource(2), CDspTablePixelShader(MtlWaterShaderClasses::PS_Water_ADD(), 0)
                                                     .GetVariantSource(2));
    EXPECT_EQ(h.psAddNoReflection.GetVariantSource(0), h.psAdd.GetVariantSource(0));
    EXPECT_EQ(h.vsSimpleMul.GetVariantCount(), 2u);

    // Another quality or pass sets nothing and draws nothing; so does a context without scene targets.
    for (const auto& [quality, pass] : {std::pair{3, 0u}, {-1, 1u}, {2, 2u}, {0, 5u}}) {
        f.SetDisplay(0, quality);
        // Clearing the flags first means that whatever is marked as changed afterwards was written
        // by this one call. Both dirty ends at 0 show that no shader constant was touched.
        f.display.ClearChangeFlags();
        EXPECT_EQ(m.RenderColor(*f.view, f.context, nullptr, pass), 0u) << quality << " " << pass;
        EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
        EXPECT_EQ(rs.changedSamplers, 0u);
        EXPECT_EQ(rs.vertexDirtyEnd, 0u);
        EXPECT_EQ(rs.pixelDirtyEnd, 0u);
    }
    // Quality 2 with pass 0 is a valid pair again, so the 0 below can only come from the missing
    // scene targets.
    f.SetDisplay(0, 2);
    CDrwRenderContext bare;
    EXPECT_EQ(m.RenderColor(*f.view, bare, nullptr, 0), 0u);
}

TEST(MtlRushwater2Test, ReflectionNeedsTheOpticsFlagAViewOtherThan8AndQualityOtherThan1) {
    CRushwaterFixture f;
    CMtlRushwater2 m;
    CMtlRushwater2Handler& h = CMtlRushwater2Handler::GetInstance();
    CDspView* reflectionView = f.display.display->CreateView("Reflection", -1, 0);
    ASSERT_NE(reflectionView, nullptr);
    // Begin gives this view pass kind 8, the kind for which the water must not sample its
    // reflection.
    ASSERT_TRUE(reflectionView->Begin(8));
    struct Case {
        bool flag;
        CDspView* view;
        std::int32_t quality;
        bool on;
    };
    // The first row meets all three conditions, and the next three each break exactly one. The
    // last row has quality 0, for which only the successful draw is checked.
    const Case cases[] = {
        {true, f.view, 2, true},   {false, f.view, 2, false}, {true, reflectionView, 2, false},
        {true, f.view, 1, false},  {true, f.view, 0, true},
    };
    for (const Case& c : cases) {
        // Set directly on the material. The flag lasts through the draw because the optics are
        // rebuilt from the presets on notification, and none is sent here.
        m.optics.reflection = c.flag;
        f.SetDisplay(0, c.quality);
        ASSERT_EQ(m.RenderColor(*c.view, f.context, nullptr, 1), CMtlRushwater2::kFormat);
        if (c.quality == 0) continue;  // the simple path has no reflection map
        // The cast gives both arms the base type, so ps refers to the handler's own set.
        const CDspGeneratedShader& ps = c.on ? static_cast<const CDspGeneratedShader&>(h.psAdd) : h.psAddNoReflection;
        EXPECT_TRUE(f.display.IsCurrentPixelShader(ps));
        // The register's first three components carry the extinction and the fourth switches the
        // reflection, 1 for on and 0 for off.
        EXPECT_EQ(f.Pixel(ps, "ExtinctionReflection")[3], c.on ? 1.0f : 0.0f)
            << c.flag << " " << c.view->GetPassKind() << " " << c.quality;
    }
    // The view was begun by hand, so it is ended before its release, and both happen while the
    // fixture's display still exists.
    reflectionView->End();
    reflectionView->Release();
}

TEST(MtlRushwater2Test, PassConstantsAndTheTerrainHaze) {
    CRushwaterFixture f;
    CMtlRushwater2 m;
    m.uvSpeed1 = 0.5f;
    CMatMatrix44 projection;
    // Different horizontal and vertical scales show which axis each constant uses. Half of 1/2 and
    // of 1/4 gives the screen scale 0.25 and 0.125, and the camera axes take half of that again,
    // 0.125 and 0.0625.
    projection.m[0][0] = 2.0f;
    projection.m[1][1] = 4.0f;
    CMatMatrix43 camera;
    camera.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    f.view->SetMatrices(camera, projection);
    const float light[4][3] = {{0.0f, 0.6f, 0.8f}, {0.25f, 1.0f, 4.0f}, {0.81f, 0.36f, 0.09f}, {0.01f, 0.04f, 0.16f}};
    std::copy(&light[0][0], &light[0][0] + 12, &f.context.objectBlock[0][0]);
    // The render context's copies are not what this material reads.
    f.context.lightingVectors[0][0] = 7.0f;
    CMtlRushwater2Handler& h = CMtlRushwater2Handler::GetInstance();
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    const float k = 1.442695f;
    const float* a = m.waveConstants.waveAmplitude;
    // The sum of the four wave amplitudes. Its square travels in the y component of the Time
    // register.
    const float s = a[0] + a[1] + a[2] + a[3];
    const float* e = m.optics.halfExtinction;

    // No terrain: no haze, whatever the features.
    f.SetDisplay(3, 2);
    ASSERT_EQ(m.RenderColor(*f.view, f.context, nullptr, 1), CMtlRushwater2::kFormat);
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "HazeExtinction"), {0, 0, 0, 0}, "no terrain");
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "HazeCoefficients"), {0, 0, 0, 0}, "no terrain");
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "Time"), {t, s * s, 0.0f, 0.0f}, "time");
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "UVScroll"), {0.0f, 0.5f * t, 0.0f, -0.141f * t}, "uv scroll");
    // This kind uses only the root of the upper ambient, 0.81 to 0.9 for red, whereas the first
    // kind averages upper and lower.
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "Ambient"), {0.9f, 0.6f, 0.3f, 0.0f},
                            "root of the upper ambient");
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "LightColor"), {0.5f, 1.0f, 2.0f, 0.0f},
                            "root of the light colour");
    // Reflection scales 1 over the projection's 2 and 4.
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "Screen"), {0.25f, 0.125f, 0.0f, 0.0f}, "screen scale");
    ExpectRushwaterRegister(f.Pixel(h.psAdd, "CameraRight"), {0.125f, 0.0f, 0.0f, 0.0f}, "camera right");
    ExpectRushwaterRegister(f.Pixel(h.psAdd, "CameraUp"), {0.0f, 0.0f, 0.0625f, 0.0f}, "camera up");
    // One component per wave: the negated amplitude times the x part of that wave's vector.
    ExpectRushwaterRegister(
        f.Vertex(h.vsAdd, "SlopeX"),
        {-a[0] * m.waveConstants.waveVector[0][0], -a[1] * m.waveConstants.waveVector[1][0],
         -a[2] * m.waveConstants.waveVector[2][0], -a[3] * m.waveConstants.waveVector[3][0]},
        "slope x");
    ExpectRushwaterRegister(f.Vertex(h.vsAdd, "Ripple1Along"),
                            {m.waveConstants.ripple1Along[0], m.waveConstants.ripple1Along[1],
                             m.waveConstants.ripple1Along[2], m.waveConstants.ripple1Along[3]},
                            "ripple 1 along");
    const float r0 = m.waveConstants.rippleAmplitude[0], r1 = m.waveConstants.rippleAmplitude[1];
    // Multiplying out r0 × (2a − 1) + r1 × (2b − 1) gives 2 × r0 × a + 2 × r1 × b − (r0 + r1),
    // which are the terms held here; the form spreads values from 0..1 to −1..1.
    ExpectRushwaterRegister(f.Pixel(h.psAdd, "RippleMix"), {-(r0 + r1), 2 * r0, -(r0 + r1), 2 * r1},
                            "ripple mix");
    ExpectRushwaterRegister(f.Pixel(h.psAdd, "ExtinctionReflection"), {e[0] * k, e[1] * k, e[2] * k, 1.0f},
                            "extinction");
    ExpectRushwaterRegister(f.Pixel(h.psAdd, "Highlight"), {0.5f * 11.3f, 11.3f, 2.0f * 11.3f, 0.0f},
                            "highlight");
    ExpectRushwaterRegister(f.Pixel(h.psAdd, "LightDirection"), {0.0f, 0.6f, 0.8f, 0.0f}, "light direction");

    // A terrain: its vectors, only with both fog features.
    CTestHaze haze;
    // The setter returns the previous source, null here because none was installed. The pointer
    // refers to a local object, so it has to be withdrawn before the test ends.
    EXPECT_EQ(MtlSetTerrainHaze(&haze), nullptr);
    // The full set comes first on purpose: with one feature missing, the next draws must overwrite
    // the registers with zeros instead of leaving the haze from the draw before.
    for (const std::uint32_t features : {3u, 1u, 2u}) {
        f.SetDisplay(features, 2);
        ASSERT_EQ(m.RenderColor(*f.view, f.context, nullptr, 1), CMtlRushwater2::kFormat);
        const bool on = features == 3;
        ExpectRushwaterRegister(f.Vertex(h.vsAdd, "HazeExtinction"),
                                {on ? 0.5f * k : 0.0f, on ? 0.25f * k : 0.0f, on ? 0.125f * k : 0.0f, 0.0f},
                                "haze extinction, features " + std::to_string(features));
        ExpectRushwaterRegister(f.Vertex(h.vsAdd, "HazeCoefficients"),
                                {on ? 1.0f : 0.0f, on ? 2.0f : 0.0f, on ? 3.0f : 0.0f, 0.0f},
                                "haze coefficients, features " + std::to_string(features));
    }
    // At quality 0 the haze still applies, but the extinction is a vertex constant here, while the
    // fuller path passes it to the pixel shader.
    f.SetDisplay(3, 0);
    ASSERT_EQ(m.RenderColor(*f.view, f.context, nullptr, 1), CMtlRushwater2::kFormat);
    ExpectRushwaterRegister(f.Vertex(h.vsSimpleAdd, "HazeCoefficients"), {1.0f, 2.0f, 3.0f, 0.0f},
                            "simple path haze");
    ExpectRushwaterRegister(f.Vertex(h.vsSimpleAdd, "Extinction"), {e[0] * k, e[1] * k, e[2] * k, 0.0f},
                            "simple extinction");
    EXPECT_EQ(MtlSetTerrainHaze(nullptr), &haze);
    // With no source installed the getter still returns a usable object, whose vectors are null.
    // Callers test the vectors, not the object.
    EXPECT_EQ(MtlGetTerrainHaze().GetHazeVectors(), nullptr);
}
