#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrwRenderContext.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"
#include "MtlWaterParameters.h"
#include "VisOcean.h"

namespace {

class VisOceanTest : public ::testing::Test {
protected:
    void SetUp() override { world = &game.NewWorld(256, 256); }
    void TearDown() override {
        if (view) view->Release();
        CMtlWaterParameters::DestroyTheInstance();
    }

    CGeoHeightField& Field() { return const_cast<CGeoHeightField&>(world->GetHeightField()); }
    void PaintAll(float height) {
        for (std::uint32_t z = 0; z < Field().GetRows(); ++z)
            for (std::uint32_t x = 0; x < Field().GetColumns(); ++x) Field().SetSample(x, z, height);
    }
    static const CVisOcean::SOceanVertex& At(const CVisOcean& ocean, int x, int z) {
        for (const CVisOcean::SOceanVertex& v : ocean.GetVertices())
            if (v.x == x && v.z == z) return v;
        ADD_FAILURE() << "no vertex at " << x << ", " << z;
        static CVisOcean::SOceanVertex none;
        return none;
    }
    // The full build that the first draw runs.
    static void Build(CVisOcean& ocean) {
        for (std::uint32_t row = 0; row < ocean.GetRows(); ++row) ocean.RefreshRow();
        ocean.BuildIndices();
    }
    CDspView& View() {
        if (!view) view = display.display->CreateView("Ocean", -1, 0);
        return *view;
    }
    static std::size_t QuadCount(const CVisOcean& ocean) { return ocean.GetIndices().size() / 6; }

    CTestRecordingDisplay display{0x300, 0x300};
    WorldGameData game;
    CGdWorld* world = nullptr;
    CDspView* view = nullptr;
};

}  // namespace

TEST_F(VisOceanTest, GridSpacingIsFineOverTheMapAndCoarseTowardsTheBorder) {
    struct SCase {
        std::uint16_t width, height;
        std::uint32_t columns, rows;
        std::vector<int> xs;  // every column's x in cells
    };
    auto positions = [](std::uint32_t cells) {
        std::vector<int> xs = {-656, -144};
        for (int k = 1; k <= 7; ++k) xs.push_back(-144 + 16 * k);
        for (int x = -28; x <= int(cells) + 32; x += 4) xs.push_back(x);
        for (int k = 1; k <= 7; ++k) xs.push_back(int(cells) + 32 + 16 * k);
        xs.push_back(int(cells) + 656);
        return xs;
    };
    const SCase cases[] = {{256, 256, 97, 97, positions(256)}, {512, 256, 161, 97, positions(512)}};
    for (const SCase& c : cases) {
        CVisOcean ocean(c.width, c.height, 1.4f, 5.0f);
        EXPECT_EQ(ocean.GetColumns(), c.columns);
        EXPECT_EQ(ocean.GetRows(), c.rows);
        ASSERT_EQ(ocean.GetVertices().size(), std::size_t(c.columns) * c.rows);
        ASSERT_EQ(c.xs.size(), c.columns);
        for (std::uint32_t j = 0; j < c.columns; ++j) {
            EXPECT_EQ(ocean.GetVertices()[j].x, c.xs[j]) << c.width << " column " << j;
            EXPECT_EQ(ocean.GetVertices()[j].z, -656);
        }
        // Rows follow the height: the last row lies 656 cells beyond it.
        EXPECT_EQ(ocean.GetVertices().back().z, c.height + 656);
        EXPECT_TRUE(ocean.IsFullBuildPending());
    }
}

TEST_F(VisOceanTest, DepthTermAndFadeGrowTowardsTheBorder) {
    PaintAll(3.0f);
    Field().SetSample(0, 132, -1.0f);  // the far edge x = 256 wraps to column 0
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    Build(ocean);
    struct SCase {
        int x, z;
        float depth, fade;
    };
    const float half = 0.5f * 256 * 1.4f;
    const SCase cases[] = {
        {128, 128, -2.0f, 1.0f},                  // centre: d alone
        {0, 128, -2.0f * 129.0f, 1.0f},           // border: f = 1 gives 1 + 128
        {256, 132, -6.0f * 129.0f, 1.0f},         // far edge reads column 0, as the terrain does
        {64, 128, -2.0f * (1.0f + 128.0f * std::pow(0.5f, 16.0f)), 1.0f},
        // Outside the map the clamped edge sample counts; the fade falls with the distance beyond the border.
        {-32, 128, -2.0f * 129.0f, std::exp(-2.0f * (32 * 1.4f / half))},
        {-656, -656, -2.0f * 129.0f, std::exp(-2.0f * ((656 + 128) * 1.4f / half - 1.0f))},
    };
    for (const SCase& c : cases) {
        const CVisOcean::SOceanVertex& v = At(ocean, c.x, c.z);
        EXPECT_FLOAT_EQ(v.depth, c.depth) << c.x << ", " << c.z;
        EXPECT_FLOAT_EQ(v.fade, c.fade) << c.x << ", " << c.z;
        EXPECT_EQ(v.unused, 0.0f);
    }
    // Dry ground gives no depth.
    PaintAll(7.0f);
    Build(ocean);
    EXPECT_EQ(At(ocean, 128, 128).depth, 0.0f);
}

TEST_F(VisOceanTest, QuadsOverDryLandInsideTheMapAreLeftOut) {
    PaintAll(10.0f);
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    Build(ocean);
    // 96 × 96 quads, of which the 64 × 64 inside the map are all dry.
    const std::size_t outside = 96 * 96 - 64 * 64;
    EXPECT_EQ(QuadCount(ocean), outside);
    EXPECT_FALSE(ocean.IsBlockWet(2, 3));

    // One sample at the level (not above it) inside the quad at (8, 12) makes that quad, and its block, wet.
    Field().SetSample(9, 13, 5.0f);
    ocean.BuildIndices();
    EXPECT_EQ(QuadCount(ocean), outside + 1);
    EXPECT_TRUE(ocean.IsBlockWet(2, 3));
    EXPECT_FALSE(ocean.IsBlockWet(3, 3));
    // A corner sample is shared by the four quads around it.
    Field().SetSample(9, 13, 10.0f);
    Field().SetSample(16, 16, 4.0f);
    ocean.BuildIndices();
    EXPECT_EQ(QuadCount(ocean), outside + 4);
    EXPECT_FALSE(ocean.IsBlockWet(2, 3));
    for (std::uint32_t b : {3u, 4u}) EXPECT_TRUE(ocean.IsBlockWet(b, 4) && ocean.IsBlockWet(3, b));

    // The uploaded index buffer is the list, and the mesh draws all of it.
    const std::uint16_t* uploaded = ocean.GetMesh().LockIndices();
    ASSERT_NE(uploaded, nullptr);
    EXPECT_TRUE(std::equal(ocean.GetIndices().begin(), ocean.GetIndices().end(), uploaded));
    ocean.GetMesh().UnlockIndices();
    EXPECT_EQ(ocean.GetMesh().GetIndexCount(), ocean.GetIndices().size());
    EXPECT_EQ(ocean.GetMesh().GetVertexCount(), 97u * 97u);
}

TEST_F(VisOceanTest, TrianglesAlternateTheirDiagonalByParity) {
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    Build(ocean);  // flat ground at 0: every quad is wet
    const std::vector<std::uint16_t>& idx = ocean.GetIndices();
    ASSERT_EQ(idx.size(), 96u * 96u * 6u);
    const std::uint16_t c = 97;
    // Quad (row 0, column 0), even: diagonal v – v + c + 1; quad (0, 1), odd: diagonal v + 1 – v + c.
    const std::vector<std::uint16_t> even = {0, c, std::uint16_t(c + 1), 0, std::uint16_t(c + 1), 1};
    const std::vector<std::uint16_t> odd = {1, std::uint16_t(c + 1), 2, 2, std::uint16_t(c + 1), std::uint16_t(c + 2)};
    EXPECT_EQ(std::vector<std::uint16_t>(idx.begin(), idx.begin() + 6), even);
    EXPECT_EQ(std::vector<std::uint16_t>(idx.begin() + 6, idx.begin() + 12), odd);
    // Row 1 starts odd.
    const std::size_t row1 = 96 * 6;
    EXPECT_EQ(idx[row1 + 2], c + 1);
    EXPECT_EQ(idx[row1 + 1], 2 * c);
}

TEST_F(VisOceanTest, ProviderPresetsAndLevel) {
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    EXPECT_EQ(ocean.GetLevel(), 5.0f);
    EXPECT_EQ(ocean.GetColorPreset(), "Ocean1");
    EXPECT_EQ(ocean.GetWavePreset(), "Ocean1");
    EXPECT_EQ(ocean.GetThirdPreset(), "");
    EXPECT_EQ(ocean.GetWaterLevel(), 5.0f);
    EXPECT_TRUE(ocean.IsActive());
    EXPECT_TRUE(ocean.AcceptsBox(CGeoAABox(-1e6f, -1e6f, -1e6f, -1e6f + 1, -1e6f + 1, -1e6f + 1)));
    EXPECT_EQ(ocean.GetMaterial().strings[0], "Ocean1");
    EXPECT_EQ(ocean.GetMaterial().strings[1], "Ocean1");
    EXPECT_EQ(ocean.GetMaterial().gridScaleX, 1.4f);
    EXPECT_EQ(ocean.GetMaterial().gridScaleZ, 1.4f);
    EXPECT_EQ(ocean.GetFlags() & (CDrwNode::FlagOwnEntry | CDrwNode::FlagHideInFog), 0u);
    EXPECT_EQ(ocean.GetScene(), nullptr);
    const CMatVector4 plane = ocean.GetWaterPlane();
    EXPECT_EQ(plane.y, 1.0f);
    EXPECT_EQ(plane.w, -5.0f);

    // Preset names reach the material (which reads the preset) and then the provider.
    ocean.SetColorPreset("Lagoon");
    ocean.SetWavePreset("Storm");
    EXPECT_EQ(ocean.GetMaterial().strings[0], "Lagoon");
    EXPECT_EQ(ocean.GetMaterial().strings[1], "Storm");
    EXPECT_EQ(ocean.GetColorPreset(), "Lagoon");
    EXPECT_EQ(ocean.GetWavePreset(), "Storm");
}

TEST_F(VisOceanTest, ANewLevelRebuildsDepthsAndDryQuadsAtTheNextDraw) {
    PaintAll(4.0f);
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    CDspView& target = View();
    CDrwRenderContext context;
    ocean.Render(target, context, 1);
    EXPECT_FALSE(ocean.IsFullBuildPending());
    EXPECT_FLOAT_EQ(At(ocean, 128, 128).depth, -1.0f);
    EXPECT_EQ(QuadCount(ocean), 96u * 96u);
    EXPECT_TRUE(ocean.GetMaterial().reflectionEnabled);

    // An equal level changes nothing.
    ocean.SetLevel(5.0f);
    EXPECT_FALSE(ocean.IsFullBuildPending());

    ocean.SetLevel(3.0f);
    EXPECT_TRUE(ocean.IsFullBuildPending());
    EXPECT_EQ(ocean.GetWaterLevel(), 3.0f);
    EXPECT_EQ(ocean.GetWaterPlane().w, -3.0f);
    EXPECT_FLOAT_EQ(At(ocean, 128, 128).depth, -1.0f);  // only at the next draw
    ocean.Render(target, context, 0);
    EXPECT_FALSE(ocean.IsFullBuildPending());
    EXPECT_EQ(ocean.GetMaterial().waterLevel, 3.0f);
    EXPECT_FALSE(ocean.GetMaterial().reflectionEnabled);
    for (const CVisOcean::SOceanVertex& v : ocean.GetVertices()) EXPECT_EQ(v.depth, 0.0f);
    EXPECT_EQ(QuadCount(ocean), 96u * 96u - 64u * 64u);
    // What was uploaded is the refreshed grid.
    const CVisOcean::SOceanVertex* uploaded = ocean.GetMesh().LockVertices();
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded[97 * 48 + 48].depth, 0.0f);
    ocean.GetMesh().UnlockVertices();
}

TEST_F(VisOceanTest, InTheEditorOneRowPerDrawFollowsTheTerrain) {
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    CDspView& target = View();
    CDrwRenderContext context;
    ocean.Render(target, context, 0);  // the full build
    PaintAll(2.0f);

    // Outside the editor nothing follows.
    game.Admin().SetState(CGdIdAdministration::STATE_READY);
    ocean.Render(target, context, 0);
    EXPECT_EQ(ocean.GetUpdateCursor(), 0u);

    game.Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    const std::size_t quads = QuadCount(ocean);
    for (std::uint32_t frame = 1; frame < ocean.GetRows(); ++frame) {
        ocean.Render(target, context, 0);
        EXPECT_EQ(ocean.GetUpdateCursor(), frame * ocean.GetColumns());
    }
    // Every row but the last has the new depth; the last one arrives with the upload.
    EXPECT_FLOAT_EQ(ocean.GetVertices()[97 * 48 + 48].depth, -3.0f);
    const CVisOcean::SOceanVertex* before = ocean.GetMesh().LockVertices();
    ASSERT_NE(before, nullptr);
    EXPECT_FLOAT_EQ(before[97 * 48 + 48].depth, -5.0f);  // not uploaded yet
    ocean.GetMesh().UnlockVertices();

    ocean.Render(target, context, 0);
    EXPECT_EQ(ocean.GetUpdateCursor(), 0u);
    const CVisOcean::SOceanVertex* after = ocean.GetMesh().LockVertices();
    ASSERT_NE(after, nullptr);
    for (std::size_t k = 0; k < ocean.GetVertices().size(); ++k)
        ASSERT_EQ(after[k].depth, ocean.GetVertices()[k].depth) << k;
    EXPECT_FLOAT_EQ(after[97 * 48 + 48].depth, -3.0f);
    ocean.GetMesh().UnlockVertices();
    // The dry-quad selection is not rebuilt by the row refresh.
    EXPECT_EQ(QuadCount(ocean), quads);
}

TEST_F(VisOceanTest, OverlayPassLeavesTheStateAsItWas) {
    CVisOcean ocean(256, 256, 1.4f, 5.0f);
    CDspView& target = View();
    CDrwRenderContext context;
    ocean.SetOverlayPass(true);
    ocean.Render(target, context, 0);
    EXPECT_EQ(display.State().fillMode, std::uint32_t(DSP_FILL_SOLID));
    EXPECT_EQ(display.State().depthBias, 0.0f);
    EXPECT_EQ(display.State().slopeScaledDepthBias, 0.0f);
}
