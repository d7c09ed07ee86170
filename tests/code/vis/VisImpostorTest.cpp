/*
 * Checks the slice geometry of impostors, then the life and drawing of the CVisImpostor nodes that
 * use it. The mesh builders are tested as plain functions of a slice count. The fixture tests
 * register a CGdEntityImpostor with the id administration and either make the visual by hand or
 * let a CVisMain do so. An entity's slice setting, 0 to 2, picks one of three shared meshes, which
 * exist while at least one impostor lives. The drawing test counts draws on a recording device and
 * feeds in known colours that must come out in the material.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseTexturesDX9.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "GdEntityImpostor.h"
#include "IDrwAtmosphere.h"
#include "TestTempDir.h"
#include "VisImpostor.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// Tints everything with the same two colours.
class FixedAtmosphere : public IDrwAtmosphere {
public:
    CMatVector3 GetDirectLight(const CMatVector3&, float) const override { return {}; }
    SDrwScattering GetFogAndSkyColour(const CMatVector3&) const override { return {}; }
    CMatVector3 EncodeColour(const CMatVector3& c) const override { return c; }
    // Remembers the vector it was asked about, so that a test can check what the impostor passed
    // in, and answers with two fixed colours that differ in every component.
    SDrwScattering GetScattering(const CMatVector3& v) const override {
        asked = v;
        return {{0.25f, 0.5f, 0.75f}, {0.1f, 0.2f, 0.3f}};
    }
    std::array<float, 3> GetDistanceCoefficients() const override { return {}; }
    std::array<float, 2> GetExposureFactors() const override { return {}; }
    CMatVector3 GetDirection() const override { return {}; }
    float GetLightIntensity() const override { return 0.0f; }
    CMatVector3 GetLightColour() const override { return {}; }
    bool IsLinearColour() const override { return false; }
    float GetIntensityBase() const override { return 1.0f; }
    float GetIntensity() const override { return 1.0f; }
    float GetIntensityFactor() const override { return 1.0f; }
    // Mutable because GetScattering is const in the interface but has to record its argument.
    mutable CMatVector3 asked;
};

class VisImpostorTest : public ::testing::Test {
protected:
    // The logic type holds on to the fixture's trigger by address, so TearDown drops it while the
    // trigger is still alive.
    void SetUp() override { logic = std::make_unique<VisTestLogType>(&trigger, true); }
    void TearDown() override { logic.reset(); }

    // Makes an entity at x = 100 and registers it, which is the moment a living root gives it a
    // visual. The `slices` argument is a setting and not a count: 1 stands for five slices and 2
    // for eleven. The pointer is raw, and a test that wants the entity gone early deletes it.
    static CGdEntityImpostor* NewBackdrop(const std::string& name, uint32_t slices) {
        CGdEntityImpostorDesc desc;
        desc.Name = name;
        desc.Slices = slices;
        desc.FogDistance = 500.0f;
        desc.Transform.t = {100.0f, 0.0f, 0.0f};
        auto* entity = new CGdEntityImpostor(desc);
        CGdIdAdministration::GetInstance().AddEntity(entity);
        return entity;
    }

    CTestLog log;
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    std::unique_ptr<VisTestLogType> logic;
};

}  // namespace

TEST(VisImpostorSlices, DepthsAlphasCornersAndIndicesFollowTheSliceNumber) {
    const std::vector<SImpostorVertex> five = CVisImpostorSliceMesh::BuildVertices(5);
    ASSERT_EQ(five.size(), 20u);
    // The depths follow -32767 + 65534 * k / 4, multiplied before the truncating division. For k =
    // 1 that is -32767 + 16383 = -16384, and for k = 3 it is -32767 + 49150 = 16383, hence the
    // uneven pair. Dividing first would put the middle slice at -1 instead of 0.
    const int depths[] = {-32767, -16384, 0, 16383, 32767};
    // Alpha is 255 * (k + 1) / 5, so it grows with depth, and the last slice is fully opaque.
    const int alphas[] = {51, 102, 153, 204, 255};
    for (int k = 0; k < 5; ++k) {
        for (int corner = 0; corner < 4; ++corner) {
            const SImpostorVertex& v = five[k * 4 + corner];
            EXPECT_EQ(v.z, depths[k]) << k;
            EXPECT_EQ(v.w, 1);
            EXPECT_EQ(v.colour[3], alphas[k]) << k;
            // The three channels are joined with OR, so the result is 0 only when each of them is
            // 0.
            EXPECT_EQ(v.colour[0] | v.colour[1] | v.colour[2], 0);
        }
    }
    // Corners with their texture coordinates, the same in every slice.
    const int corners[4][4] = {{-32767, -32767, 0, 32767}, {32767, -32767, 32767, 32767}, {-32767, 32767, 0, 0},
                               {32767, 32767, 32767, 0}};
    for (int corner = 0; corner < 4; ++corner) {
        // Slice 2 starts at vertex 2 * 4 = 8. The texture's v runs against y: the low corners have
        // 32767 and the high ones 0.
        const SImpostorVertex& v = five[8 + corner];
        EXPECT_EQ(std::vector<int>({v.x, v.y, v.u, v.v}),
                  std::vector<int>(corners[corner], corners[corner] + 4)) << corner;
    }
    const std::vector<std::uint16_t> indices = CVisImpostorSliceMesh::BuildIndices(5);
    ASSERT_EQ(indices.size(), 30u);
    // Each slice takes six indices, so 6 to 11 belong to slice 1, whose corners are vertices 4 to
    // 7. Its two triangles share the edge from 5 to 6.
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin() + 6, indices.begin() + 12),
              (std::vector<std::uint16_t>{4, 6, 5, 5, 6, 7}));

    // One slice sits at depth 0 and is opaque; eleven span the whole depth.
    const std::vector<SImpostorVertex> one = CVisImpostorSliceMesh::BuildVertices(1);
    EXPECT_EQ(one[0].z, 0);
    EXPECT_EQ(one[0].colour[3], 255);
    const std::vector<SImpostorVertex> eleven = CVisImpostorSliceMesh::BuildVertices(11);
    EXPECT_EQ(eleven.front().z, -32767);
    // Vertex 4 is the first of slice 1: 65534 / 10 truncates to 6553, which gives a depth of
    // -26214.
    EXPECT_EQ(eleven[4].z, -32767 + 65534 / 10);
    EXPECT_EQ(eleven.back().z, 32767);
    // The first of eleven slices has alpha 255 / 11, truncated to 23.
    EXPECT_EQ(eleven.front().colour[3], 23);
}

TEST_F(VisImpostorTest, TheSharedMeshesLiveFromTheFirstToTheLastImpostor) {
    CGdEntityImpostor* a = NewBackdrop("a", 0);
    CGdEntityImpostor* b = NewBackdrop("b", 2);
    EXPECT_EQ(CVisImpostor::GetSharedMesh(0), nullptr);
    // No root exists in this test, so registering the entities made no visuals; the test makes and
    // owns them itself.
    auto first = std::make_unique<CVisImpostor>(*a);
    const CVisImpostorSliceMesh* mesh = CVisImpostor::GetSharedMesh(1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetSliceCount(), 5u);
    EXPECT_EQ(mesh->GetVertexCount(), 20u);
    EXPECT_EQ(mesh->GetIndexCount(), 30u);
    EXPECT_EQ(CVisImpostor::GetSharedMesh(2)->GetSliceCount(), 11u);
    auto second = std::make_unique<CVisImpostor>(*b);
    // The same pointer as before shows that the second impostor shares the meshes and does not
    // build its own set.
    EXPECT_EQ(CVisImpostor::GetSharedMesh(1), mesh);
    EXPECT_EQ(second->GetSliceMesh(), CVisImpostor::GetSharedMesh(2));
    // Its own material, whose colour map is also the alpha texture.
    EXPECT_EQ(first->GetMaterial().GetMaterialType(), CMtlSH4::kType);
    EXPECT_NE(first->GetMaterial().colorMap, nullptr);
    EXPECT_NE(first->GetMaterial().parameterMap, nullptr);
    EXPECT_EQ(first->GetMaterial().alphaTexture, first->GetMaterial().colorMap);
    first.reset();
    // The second impostor still lives, so the whole set stays, including the mesh for setting 0
    // that only the first one used.
    EXPECT_NE(CVisImpostor::GetSharedMesh(0), nullptr);
    second.reset();
    EXPECT_EQ(CVisImpostor::GetSharedMesh(0), nullptr);
    EXPECT_EQ(CVisImpostor::GetLivingCount(), 0u);
    // The entities no longer know them.
    EXPECT_EQ(a->GetListeners().Size(), 0u);
    // The entity outlives its visual and can be given another, which brings the meshes back after
    // they were dropped.
    auto third = std::make_unique<CVisImpostor>(*a);
    EXPECT_NE(CVisImpostor::GetSharedMesh(2), nullptr);
}

TEST_F(VisImpostorTest, AnImpostorLeavesTheRootWithItsEntity) {
    CGdEntityImpostor* entity = NewBackdrop("ridge", 1);
    CVisMain root(logic.get(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(root.GetImpostors().size(), 1u);
    // Deleting the entity must destroy the visual as well as take it out of the root's set, which
    // is why the living count is checked too.
    delete entity;
    EXPECT_TRUE(root.GetImpostors().empty());
    EXPECT_EQ(CVisImpostor::GetLivingCount(), 0u);
    // One made while the root lives joins its set.
    NewBackdrop("hill", 0);
    EXPECT_EQ(root.GetImpostors().size(), 1u);
}

TEST_F(VisImpostorTest, OnlyActiveImpostorsOfAKnownShapeDraw) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Main", -1, 0);
    ASSERT_NE(view, nullptr);
    FixedAtmosphere atmosphere;
    CDrwSceneConfig config;
    config.envMaps = config.fogEnvMaps = true;
    config.cubeSize = 4;
    CDrwSceneTargets targets(config);
    CDrwRenderContext context;
    context.sceneTargets = &targets;

    // The two images named after the impostor.
    TestTempDir dir;
    // A 4 × 4 image at four bytes per pixel needs the 64 bytes written here.
    for (const char* name : {"ridge_color_depth.dds", "ridge_sh4.dds"})
        dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    // The entity's name is a full path without a suffix; the visual appends the two endings. The
    // texture names read back below have lost both directory and extension.
    CGdEntityImpostor* entity = NewBackdrop((dir / "ridge").string(), 1);
    CVisImpostor impostor(*entity);
    const CMtlSH4& material = impostor.GetMaterial();
    std::string name;
    ASSERT_NE(material.colorMap, nullptr);
    ASSERT_TRUE(CDspBaseTexturesDX9::GetInstance()->GetName(material.colorMap->GetHandle(), name));
    EXPECT_EQ(name, "ridge_color_depth");
    EXPECT_EQ(material.colorMap->GetFlags(), 512u);
    ASSERT_TRUE(CDspBaseTexturesDX9::GetInstance()->GetName(material.parameterMap->GetHandle(), name));
    EXPECT_EQ(name, "ridge_sh4");
    EXPECT_EQ(material.parameterMap->GetFlags(), 0u);

    // The baseline is taken after the impostor is built, so only draws made by Render count.
    const std::uint32_t draws = display.Device().DrawCount();
    EXPECT_EQ(impostor.Render(*view, context, &atmosphere), CVisImpostor::GetSharedMesh(1));
    EXPECT_EQ(display.Device().DrawCount(), draws + 1) << "the slices drawn with the material";
    // The view direction scaled by the description's size, towards the impostor.
    EXPECT_NEAR(atmosphere.asked.x, 500.0f, 1e-3f);
    const float* first = material.GetFirstColor();
    const float* second = material.GetSecondColor();
    EXPECT_EQ(std::vector<float>(first, first + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
    EXPECT_EQ(std::vector<float>(second, second + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
    // The colours leave the positions alone: the slices span the description's transform.
    EXPECT_EQ(std::vector<float>(material.color, material.color + 4), std::vector<float>(4, 1.0f));
    const CMtlSH4Handler& handler = CMtlSH4Handler::GetInstance();
    const float* scale = display.State().vertexConstants[DspTestRegister(handler.vs, "PositionScale")];
    // Multiplying by 1 / 32767 brings the vertices' short coordinates from ±32767 to ±1, while the
    // factor 1 leaves their w of 1 unchanged.
    EXPECT_EQ(std::vector<float>(scale, scale + 4),
              (std::vector<float>{1.0f / 32767, 1.0f / 32767, 1.0f / 32767, 1.0f}));

    // Without scene targets the material draws nothing.
    EXPECT_EQ(impostor.Render(*view, CDrwRenderContext{}, nullptr), CVisImpostor::GetSharedMesh(1));
    EXPECT_EQ(display.Device().DrawCount(), draws + 1);

    // Switched off: nothing drawn and no colours set.
    CGdEntityImpostor* off = NewBackdrop("off", 0);
    off->SetActive(false);
    CVisImpostor hidden(*off);
    EXPECT_EQ(hidden.Render(*view, context, &atmosphere), nullptr);
    // The colour is still 0 although an atmosphere was passed, so Render left before asking for
    // the tint.
    EXPECT_EQ(hidden.GetMaterial().GetFirstColor()[0], 0.0f);
    EXPECT_EQ(display.Device().DrawCount(), draws + 1);

    // A slice setting outside the three meshes draws nothing.
    CGdEntityImpostor* odd = NewBackdrop("odd", 3);
    // Setting 3 is one past the last mesh. The visual is still constructed, only without a slice
    // mesh, and Render has to cope with that.
    CVisImpostor unknown(*odd);
    EXPECT_EQ(unknown.GetSliceMesh(), nullptr);
    EXPECT_EQ(unknown.Render(*view, context, nullptr), nullptr);
    EXPECT_EQ(display.Device().DrawCount(), draws + 1);
    // CreateView handed out a raw pointer, so the test gives it back itself before the display
    // goes out of scope.
    view->Release();
}
