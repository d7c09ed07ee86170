#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "FmtImageFile.h"
#include "FmtTreeKitFile.h"
#include "MatMatrix43.h"
#include "PlnInstanceST.h"
#include "PlnMain.h"
#include "PlnTreeMaterials.h"
#include "PlnTreeShaders.h"
#include "TestTempDir.h"
#include "TreeKit.h"

template <>
struct SDspStreamVertexFormat<SPlnBranchVertex> {
    static constexpr std::uint32_t kStride = sizeof(SPlnBranchVertex), kFormat = SPlnBranchVertex::kFormat;
};
template <>
struct SDspStreamVertexFormat<SPlnLeafVertex> {
    static constexpr std::uint32_t kStride = sizeof(SPlnLeafVertex), kFormat = SPlnLeafVertex::kFormat;
};

// Trees on Mesa: every variant of the eighteen classes compiles and links; a lit branch and a leaf card come
// out where and as bright as the formulas say.
namespace {

constexpr std::uint32_t kTreeViewSize = 32;

class PlnTreeGLTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (glView.display) glView.Close();
    }
    // Both windings of each triangle: whichever the cull mode drops, one stays.
    static void AddTreeTriangles(std::vector<std::uint16_t>& indices,
                                 std::initializer_list<std::uint16_t> list) {
        const std::vector<std::uint16_t> v(list);
        for (std::size_t i = 0; i + 2 < v.size(); i += 3)
            indices.insert(indices.end(), {v[i], v[i + 1], v[i + 2], v[i], v[i + 2], v[i + 1]});
    }

    CTestGLView glView;
};

}  // namespace

TEST_F(PlnTreeGLTest, EveryVariantCompilesAndLinks) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(8, 8));
    std::vector<SDspTestNamedClass> classes;
    const std::uint32_t counts[6] = {3, 1, 1, 1, 10, 2};
    for (const EPlnTreeKind kind : {EPlnTreeKind::Branch, EPlnTreeKind::Frond, EPlnTreeKind::Leaf})
        for (std::uint32_t s = 0; s < 6; ++s) {
            const auto set = static_cast<EPlnTreeSet>(s);
            const SDspShaderClass& table = PlnTreeShaderClasses::Class(kind, set);
            classes.push_back({PlnTreeShaderClasses::ClassName(kind, set), table, s >= 4, counts[s]});
            if (s < 4) continue;
            // Blocks of registers (wind and rocking 16, the leaf table 48, two per light) stay clear of the
            // shared rows (vc0 to vc8) and of each other.
            for (const SDspShaderVariant& v : table.variants) {
                std::vector<std::pair<std::int32_t, std::int32_t>> used;
                for (std::size_t e = 0; e + 1 < v.map.size(); ++e) {
                    if (v.map[e] < 0) continue;
                    const std::string& name = table.parameters[e];
                    const std::int32_t size = name == "Wind" || name == "Rocking"          ? 16
                                              : name == "LeafTable"                        ? 48
                                              : name == "PointLights"                      ? 2 * v.map.back()
                                              : name == "Ambient" || name == "Directional" ? 2
                                                                                           : 1;
                    used.push_back({v.map[e], v.map[e] + size});
                }
                std::sort(used.begin(), used.end());
                EXPECT_GT(used.front().first, 8) << classes.back().name;
                for (std::size_t i = 1; i < used.size(); ++i)
                    EXPECT_LE(used[i - 1].second, used[i].first) << classes.back().name << " key " << v.key;
            }
        }
    ASSERT_NO_FATAL_FAILURE(
        DspTestLinkClasses(*glView.display->GetDevice(), glView.target->GetHandle(), classes));
}

TEST_F(PlnTreeGLTest, BillboardClassesCompileAndLink) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(8, 8));
    ASSERT_NO_FATAL_FAILURE(
        DspTestLinkClasses(*glView.display->GetDevice(), glView.target->GetHandle(),
                           {{"VS_Billboards", PlnBillboardShaderClasses::VS_Billboards(), true, 2},
                            {"PS_Billboards", PlnBillboardShaderClasses::PS_Billboards(), false, 3}}));
}

TEST_F(PlnTreeGLTest, ABranchLitByOneDirectionalLightMatchesTheFormulasInAndOutOfShadow) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kTreeViewSize, kTreeViewSize, 0x200));
    TestTempDir dir;
    FmtImage bark;
    bark.width = bark.height = 4;
    const std::array<std::uint8_t, 4> texel = {180, 120, 60, 255};
    for (int i = 0; i < 16; ++i) bark.rgba.insert(bark.rgba.end(), texel.begin(), texel.end());
    dir.WriteFile("bark.tga", FmtWriteTga(bark, true));
    CPlnBranchMaterial material(dir.Path().string() + "/bark.tga");
    ASSERT_NE(material.GetTexture(), nullptr);

    // A triangle over the whole view (identity matrices: world = clip), its normal tilted towards the light.
    const float n[3] = {0.0f, 0.6f, -0.8f};
    CDspStreamMesh<SPlnBranchVertex> mesh;
    for (const auto& p : {std::array<float, 2>{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}}) {
        SPlnBranchVertex v{};
        v.position[0] = p[0], v.position[1] = p[1], v.position[2] = 0.5f;
        std::copy(n, n + 3, v.normal);
        v.texCoord[0] = 0.5f, v.texCoord[1] = 0.5f;
        v.wind[0] = 2.0f, v.wind[1] = 1.0f;  // identity wind: stays
        mesh.Vertices().push_back(v);
    }
    AddTreeTriangles(mesh.Indices(), {0, 1, 2});
    mesh.SetCounts(3, static_cast<std::uint32_t>(mesh.Indices().size()));

    CDrwRenderContext context;
    const float l[3] = {0.8f, 0.6f, 0.0f};
    const float colour[3] = {0.6f, 0.5f, 0.4f}, a[3] = {0.2f, 0.1f, 0.3f}, b[3] = {0.1f, 0.05f, 0.0f};
    for (int c = 0; c < 3; ++c) {
        context.objectBlock[0][c] = l[c];
        context.objectBlock[1][c] = colour[c];
        context.objectBlock[2][c] = a[c];
        context.objectBlock[3][c] = b[c];
        context.colorFactor[c] = 0.9f;
        context.inScattering[c] = std::bit_cast<std::uint32_t>(0.05f);
    }
    // With a shadow map (one texel, sRGB 128: 0.216) and the one-tap set, a pixel whose shadow depth is below
    // the map's value keeps its directional term; one above it keeps only the ambient term.
    auto shadowMap = TestTexelTexture({0.5f, 0.5f, 0.5f, 1.0f});
    const float shadowRows[16] = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 1.0f};
    std::copy(shadowRows, shadowRows + 16, context.shadowMatrix);
    auto& parameters = const_cast<CDspDisplayParameters&>(glView.display->GetDisplayParameters());
    parameters.features |= 12u;
    parameters.shadowMapQuality = 0;
    const struct {
        bool shadowMap;
        float shadowDepth, lit;
    } cases[] = {{false, 0.0f, 1.0f}, {true, 0.1f, 1.0f}, {true, 0.9f, 0.0f}};
    for (const auto& sc : cases) {
        context.shadowTexture = sc.shadowMap ? shadowMap.get() : nullptr;
        context.shadowMatrix[11] = sc.shadowDepth;
        CPlnMaterialDynamicData data;
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(mesh.Render(*glView.view, context, material, &data, 0));

        // Ambient = (A + B) / 2 + n.y (A − B) / 2, directional = colour × max(n · L, 0); colour = texture ×
        // (ambient + directional × lit) × O + S, written in linear colour space.
        const float nl = std::max(0.0f, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
        const auto pixel = glView.Pixel(kTreeViewSize / 2, kTreeViewSize / 2);
        for (int c = 0; c < 3; ++c) {
            const float ambient = (a[c] + b[c]) * 0.5f + n[1] * (a[c] - b[c]) * 0.5f;
            const float linear =
                TestSrgbDecode(texel[c] / 255.0f) * (ambient + colour[c] * nl * sc.lit) * 0.9f + 0.05f;
            EXPECT_NEAR(pixel[c], TestSrgbEncode(linear), 2.0f / 255.0f)
                << "channel " << c << " shadow depth " << sc.shadowDepth;
        }
    }
}

TEST_F(PlnTreeGLTest, ALeafCardLandsAtItsWindMovedCentrePlusTheScaledTableEntriesHoweverTheTreeIsTurned) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kTreeViewSize, kTreeViewSize, 0x200));
    // A tree of the kit with the camera looking along z, so the table's corners lie in the x-y plane.
    FmtTreeKitTree description;
    description.leaves = {20};
    description.clusters = 3;
    const std::string bytes = FmtWriteTreeKitFile(description);
    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    const float eye[3] = {0.0f, 6.0f, -50.0f}, direction[3] = {0.0f, 0.0f, 1.0f};
    kit->SetCamera(eye, direction);
    std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();
    ASSERT_TRUE(
        tree->LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())));
    ASSERT_TRUE(tree->Compute(nullptr, 7, 1));
    STreeKitGeometry geometry;
    tree->GetGeometry(geometry, TREEKIT_LEAVES, -1, -1, 0);
    ASSERT_GT(geometry.leaves[0].leafCount, 0u);
    std::uint32_t floats = 0;
    const float* table = tree->GetLeafBillboardTable(floats);
    ASSERT_EQ(floats, 3u * 4u * 4u);

    auto texture = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f});
    CPlnLeafMaterial material;
    material.SetTexture(texture.get());
    material.SetLeafTable(table, floats / 4);

    // Leaf 0 with size s; the world matrix moves its centre to the middle of the view and scales by k.
    const float* centre = geometry.leaves[0].centres;
    const std::uint32_t cluster = geometry.leaves[0].clusterIndices[0];
    const float s = 2.0f, k = 0.5f;
    CDspStreamMesh<SPlnLeafVertex> mesh;
    for (std::uint32_t corner = 0; corner < 4; ++corner) {
        SPlnLeafVertex v{};
        std::copy(centre, centre + 3, v.position);
        std::copy(geometry.leaves[0].normals, geometry.leaves[0].normals + 3, v.normal);
        v.wind[0] = 1.0f;
        v.card[0] = float(cluster * 4 + corner), v.card[1] = s, v.card[2] = 3.0f;
        mesh.Vertices().push_back(v);
    }
    AddTreeTriangles(mesh.Indices(), {0, 1, 2, 0, 2, 3});
    mesh.SetCounts(4, static_cast<std::uint32_t>(mesh.Indices().size()));
    // Straight, or turned a quarter about the vertical: the card faces the camera either way.
    auto place = [&](bool turned) {
        CMatMatrix43 world;
        if (turned) {
            world.SetRows({0, 0, -k}, {0, k, 0}, {k, 0, 0});
            world.t = {-k * centre[2], -k * centre[1], k * centre[0] + 0.5f};
        } else {
            world.SetRows({k, 0, 0}, {0, k, 0}, {0, 0, k});
            world.t = {-k * centre[0], -k * centre[1], -k * centre[2] + 0.5f};
        }
        glView.view->SetWorldMatrix(world);
        glView.view->UpdateMatrices();
    };

    CDrwRenderContext context;
    for (int c = 0; c < 3; ++c) context.objectBlock[2][c] = context.objectBlock[3][c] = 1.0f;
    // Wind matrix 1 moves x by 0.8; a weight of one half moves the card by half of it.
    std::array<float, 64> wind{};
    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 4; ++r) wind[std::size_t(16 * m + 5 * r)] = 1.0f;
    wind[16 + 3] = 0.8f;
    const struct {
        float weight, shift;
        bool turned;
    } cases[] = {{0.0f, 0.0f, false}, {0.5f, 0.4f, false}, {0.0f, 0.0f, true}};
    for (const auto& c : cases) {
        place(c.turned);
        for (SPlnLeafVertex& v : mesh.Vertices()) v.wind[1] = c.weight;
        mesh.SetDirty(true);
        CPlnMaterialDynamicData data;
        data.windMatrices = wind.data();
        const float alpha[4] = {0.5f, 0.0f, 0.0f, 0.0f};
        data.SetVector0(alpha);
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(mesh.Render(*glView.view, context, material, &data, 0));

        // The covered pixels span the corners centre + shift + s × entry, scaled by k, in clip space (y up,
        // row 0 on top).
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (std::uint32_t corner = 0; corner < 4; ++corner) {
            const float* e = table + 4 * (cluster * 4 + corner);
            const float x = (k * (c.shift + s * e[0]) + 1.0f) * 0.5f * kTreeViewSize;
            const float y = (1.0f - k * s * e[1]) * 0.5f * kTreeViewSize;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
            bottom = std::max(bottom, y);
        }
        ASSERT_GT(right - left, 4.0f);
        ASSERT_GT(bottom - top, 4.0f);
        const std::vector<std::uint32_t> pixels = glView.ReadPixels();
        float coveredLeft = 1e9f, coveredRight = -1e9f, coveredTop = 1e9f, coveredBottom = -1e9f;
        for (std::uint32_t y = 0; y < kTreeViewSize; ++y)
            for (std::uint32_t x = 0; x < kTreeViewSize; ++x) {
                if ((pixels[y * kTreeViewSize + x] & 0xFFFFFF) == 0) continue;
                coveredLeft = std::min(coveredLeft, float(x)),
                coveredRight = std::max(coveredRight, float(x + 1));
                coveredTop = std::min(coveredTop, float(y)),
                coveredBottom = std::max(coveredBottom, float(y + 1));
            }
        EXPECT_NEAR(coveredLeft, left, 1.0f) << c.weight << " turned " << c.turned;
        EXPECT_NEAR(coveredRight, right, 1.0f) << c.weight << " turned " << c.turned;
        EXPECT_NEAR(coveredTop, top, 1.0f) << c.weight << " turned " << c.turned;
        EXPECT_NEAR(coveredBottom, bottom, 1.0f) << c.weight << " turned " << c.turned;
    }
}

TEST_F(PlnTreeGLTest, ALeafLevelTheKitShowsInFullKeepsTheThinPartsOfItsCards) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kTreeViewSize, kTreeViewSize, 0x200));
    // A tree 50 units from the kit's camera: beyond the far limit, at its lowest leaf level alone.
    FmtTreeKitTree description;
    description.leaves = {40, 10};
    const std::string bytes = FmtWriteTreeKitFile(description);
    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    const float eye[3] = {0.0f, 0.0f, -50.0f}, direction[3] = {0.0f, 0.0f, 1.0f};
    kit->SetCamera(eye, direction);
    std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();
    ASSERT_TRUE(
        tree->LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())));
    ASSERT_TRUE(tree->Compute(nullptr, 7, 1));
    std::unique_ptr<ITreeKitTree> instance = tree->MakeInstance();
    instance->ComputeLodLevel();
    STreeKitGeometry geometry;
    instance->GetGeometry(geometry, TREEKIT_LEAVES, -1, -1, -1);
    ASSERT_EQ(geometry.leaves[0].level, 1);
    ASSERT_TRUE(geometry.leaves[0].visible);
    CPlnMaterialDynamicData data;
    const float alpha[4] = {geometry.leaves[0].alphaValue * CPlnInstanceST::kAlphaScale, 0.0f, 0.0f, 0.0f};
    data.SetVector0(alpha);

    // One card over the whole view (a table entry of zero: the corners are the vertices themselves).
    CPlnLeafMaterial material;
    const float table[4] = {};
    material.SetLeafTable(table, 1);
    CDspStreamMesh<SPlnLeafVertex> mesh;
    for (const auto& p : {std::array<float, 2>{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}}) {
        SPlnLeafVertex v{};
        v.position[0] = p[0], v.position[1] = p[1], v.position[2] = 0.5f;
        v.normal[2] = -1.0f;
        v.wind[0] = 1.0f;
        mesh.Vertices().push_back(v);
    }
    AddTreeTriangles(mesh.Indices(), {0, 1, 2});
    mesh.SetCounts(3, static_cast<std::uint32_t>(mesh.Indices().size()));
    CDrwRenderContext context;
    for (int c = 0; c < 3; ++c) context.objectBlock[2][c] = context.objectBlock[3][c] = 1.0f;

    // A needle texel that the smaller mip levels averaged to 0.6 stays; the clear space between needles goes.
    for (const float texelAlpha : {0.6f, 0.1f}) {
        auto texture = TestTexelTexture({1.0f, 1.0f, 1.0f, texelAlpha});
        material.SetTexture(texture.get());
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(mesh.Render(*glView.view, context, material, &data, 0));
        const bool drawn =
            (glView.ReadPixels()[kTreeViewSize / 2 * kTreeViewSize + kTreeViewSize / 2] & 0xFFFFFF) != 0;
        EXPECT_EQ(drawn, texelAlpha > 0.5f) << "texel alpha " << texelAlpha << ", cut at " << alpha[0];
    }
}

TEST_F(PlnTreeGLTest, ShadowMapDepthFollowsTheWindWithConstantAndSlopeBias) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kTreeViewSize, kTreeViewSize, 0x200));
    TestTempDir dir;
    FmtImage bark;
    bark.width = bark.height = 1;
    bark.rgba = {255, 255, 255, 255};
    dir.WriteFile("bark.tga", FmtWriteTga(bark, true));
    CPlnBranchMaterial material(dir.Path().string() + "/bark.tga");

    // A flat triangle at z 0.5 whose normal makes c = n · L = 0.8 with the light along +z; wind matrix 2
    // lifts z by 0.2 and the vertices follow it by one half.
    const float n[3] = {0.6f, 0.0f, 0.8f};
    CDspStreamMesh<SPlnBranchVertex> mesh;
    for (const auto& p : {std::array<float, 2>{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}}) {
        SPlnBranchVertex v{};
        v.position[0] = p[0], v.position[1] = p[1], v.position[2] = 0.5f;
        std::copy(n, n + 3, v.normal);
        v.wind[0] = 2.0f, v.wind[1] = 0.5f;
        mesh.Vertices().push_back(v);
    }
    AddTreeTriangles(mesh.Indices(), {0, 1, 2});
    mesh.SetCounts(3, static_cast<std::uint32_t>(mesh.Indices().size()));
    std::array<float, 64> wind{};
    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 4; ++r) wind[std::size_t(16 * m + 5 * r)] = 1.0f;
    wind[32 + 2 * 4 + 3] = 0.2f;
    CPlnMaterialDynamicData data;
    data.windMatrices = wind.data();

    CDspShadowMapData& shadow = glView.view->GetShadowMapData();
    shadow.rows[2] = CMatVector4(0.0f, 0.0f, 0.5f, 0.1f);
    shadow.bias = CMatVector4(0.05f, 0.1f, 0.0f, 0.0f);
    glView.view->SetPassKind(2);
    glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    CDrwRenderContext context;
    ASSERT_TRUE(mesh.Render(*glView.view, context, material, &data, 0));

    // depth along the light + constant bias + slope bias × sqrt(1 − c²) / (|c| + 0.0625)
    const float z = 0.5f + 0.5f * 0.2f, c = 0.8f;
    const float expected = 0.5f * z + 0.1f + 0.05f + 0.1f * std::sqrt(1.0f - c * c) / (c + 0.0625f);
    EXPECT_NEAR(glView.Pixel(kTreeViewSize / 2, kTreeViewSize / 2)[0], expected, 1.5f / 255.0f);
}
