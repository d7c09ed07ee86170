/*
 * Draws the branch, frond and leaf materials on a display that records device state, then checks
 * the recorded registers, textures and render states instead of pixels. Each test builds a fixture
 * whose inputs hold recognisable numbers, sets up a render context, and calls RenderColor or
 * RenderShadowmap on one material. The expected shader comes from the singleton handler of the
 * same tree kind, and its parameter names lead to the registers to compare. Shadow grants, shadow
 * rows and context values have to be in place before the draw, because the checks read the state
 * it leaves behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DrwRenderContext.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspVertices.h"
#include "DspView.h"
#include "FmtImageFile.h"
#include "PlnTreeMaterials.h"
#include "PlnTreeShaders.h"
#include "TestTempDir.h"

// The tree materials over the recording device: which sets draw, where their constants land, and the states
// and codes each pass returns.
namespace {

// One material of each kind with a view to draw in. The display is the first member, so it is
// built before the textures and materials and destroyed after them. The draw data holds pointers
// into the fixture's own arrays, so a fixture has to stay where it was built.
class CTreeMaterialFixture {
public:
    // Only the pixel shader version varies between tests; the first version argument stays 0x200.
    // A failed view is reported with EXPECT, since gtest's fatal assertions cannot be used in a
    // constructor.
    explicit CTreeMaterialFixture(std::uint16_t pixelVersion = 0x200) : display(0x200, pixelVersion) {
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
        FmtImage bark;
        bark.width = bark.height = 2;
        // 2 × 2 texels of four bytes each make the 16 bytes.
        bark.rgba.assign(16, 128);
        dir.WriteFile("bark.tga", FmtWriteTga(bark, true));
        // The branch material takes its texture path on construction, so it can only be built once
        // the file has been written. That is why it sits behind a pointer while the frond and leaf
        // materials are plain members.
        branchPtr = std::make_unique<CPlnBranchMaterial>(dir.Path().string() + "/bark.tga");
        frondTexture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        frond.SetTexture(frondTexture.get());
        leaf.SetTexture(frondTexture.get());
        // Wind holds 100 to 163, rocking 300 to 363 and the leaf table 500 to 511. The ranges do
        // not overlap, so a block uploaded to another block's registers fails the comparison.
        for (std::uint32_t i = 0; i < 64; ++i) {
            wind[i] = 100.0f + float(i);
            rocking[i] = 300.0f + float(i);
        }
        for (std::uint32_t i = 0; i < 12; ++i) table[i] = 500.0f + float(i);
        // The count is in entries of four floats: 12 floats make 3 entries.
        leaf.SetLeafTable(table.data(), 3);
        data.windMatrices = wind.data();
        data.rockingMatrices = rocking.data();
    }
    // The view is released in the destructor body, before any member is destroyed, so the display
    // still exists at that point. The null check covers a view that could not be created.
    ~CTreeMaterialFixture() {
        if (view) view->Release();
    }
    CDspMaterial& Material(EPlnTreeKind kind) {
        // The casts give the arms of the conditional one common type; without them the unrelated
        // material classes would not combine.
        return kind == EPlnTreeKind::Branch  ? static_cast<CDspMaterial&>(*branchPtr)
               : kind == EPlnTreeKind::Frond ? static_cast<CDspMaterial&>(frond)
                                             : leaf;
    }
    static CPlnTreeShaderSets& Sets(EPlnTreeKind kind) {
        return kind == EPlnTreeKind::Branch
                   ? static_cast<CPlnTreeShaderSets&>(CPlnBranchMaterialHandler::GetInstance())
               : kind == EPlnTreeKind::Frond
                   ? static_cast<CPlnTreeShaderSets&>(CPlnFrondMaterialHandler::GetInstance())
                   : CPlnLeafMaterialHandler::GetInstance();
    }
    // The code both passes must return for a kind when they draw. A pass that draws nothing
    // returns 0 instead.
    static std::uint32_t Format(EPlnTreeKind kind) {
        return kind == EPlnTreeKind::Branch ? 0xE3801u : kind == EPlnTreeKind::Frond ? 0xE0801u : 0x61801u;
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    TestTempDir dir;
    std::unique_ptr<CPlnBranchMaterial> branchPtr;
    CPlnBranchMaterial& branch() { return *branchPtr; }
    std::unique_ptr<CDspStdTexture> frondTexture;
    CPlnFrondMaterial frond;
    CPlnLeafMaterial leaf;
    std::array<float, 64> wind{}, rocking{};
    std::array<float, 12> table{};
    CPlnMaterialDynamicData data;
};

// Several tests use the enum value as an index into arrays written in this order, so Branch, Frond
// and Leaf have to keep the values 0, 1 and 2.
const EPlnTreeKind kAllTreeKinds[] = {EPlnTreeKind::Branch, EPlnTreeKind::Frond, EPlnTreeKind::Leaf};

// The four-float block `source` (n registers) sits in the vertex registers from `first` on.
void ExpectTreeBlock(const CDspRenderState& rs, std::int32_t first, const float* source, std::uint32_t n,
                     const std::string& what) {
    // A negative register would index before the constants array. The assertion leaves only this
    // helper, so the calling test goes on with its other checks.
    ASSERT_GE(first, 0) << what;
    for (std::uint32_t r = 0; r < n; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(rs.vertexConstants[first + r][c], source[4 * r + c]) << what << " register " << r;
}

}  // namespace

TEST(PlnTreeMaterialTest, KindsTheirTexturesAndBlankBranches) {
    CTreeMaterialFixture f;
    CDrwRenderContext context;
    for (const EPlnTreeKind kind : kAllTreeKinds) {
        const CDspMaterial& m = f.Material(kind);
        const std::uint32_t i = static_cast<std::uint32_t>(kind);
        // The arrays are indexed by the kind's enum value, in the order branch, frond, leaf.
        EXPECT_EQ(m.GetMaterialType(), (std::array<int, 3>{0xF001, 0xF002, 0xF003}[i]));
        EXPECT_EQ(m.renderKeys[0], (std::array<std::uint32_t, 3>{1024, 2048, 2048}[i]));
    }
    // The vertex structs are what their codes declare, element for element.
    EXPECT_EQ(DspGetVertexSize(SPlnBranchVertex::kFormat), sizeof(SPlnBranchVertex));
    EXPECT_EQ(DspGetVertexSize(SPlnFrondVertex::kFormat), sizeof(SPlnFrondVertex));
    EXPECT_EQ(DspGetVertexSize(SPlnLeafVertex::kFormat), sizeof(SPlnLeafVertex));
    DspTestExpectOwnSampling(f.branch().GetTexture(), 0x603, 0x501, "bark");
    // Setting the second texture twice checks replacement: afterwards the getter and the public
    // field must agree on the same non-null texture.
    f.branch().SetSecondTexture("bark_shadow.dds");
    f.branch().SetSecondTexture("bark_shadow2.dds");
    ASSERT_NE(f.branch().GetSecondTexture(), nullptr);
    EXPECT_EQ(f.branch().secondTexture, f.branch().GetSecondTexture());
    EXPECT_EQ(f.leaf.GetLeafTableCount(), 3u);
    // 50 entries are offered and 48 are kept, so the count is capped rather than the whole table
    // refused.
    std::array<float, 4 * 50> many{};
    f.leaf.SetLeafTable(many.data(), 50);
    EXPECT_EQ(f.leaf.GetLeafTableCount(), 48u);

    // The first five letters decide; a shorter title is a texture name like any other.
    const struct {
        const char* title;
        bool textured;
    } titles[] = {{"blank", false}, {"blankfoo", false}, {"blan", true}, {"Blank", true}, {"bark.dds", true}};
    for (const auto& t : titles) {
        CPlnBranchMaterial m(t.title);
        // The test writes no file under these titles, so a non-null texture shows that the title
        // was taken as a texture name, not that an image was loaded. Without a texture both passes
        // must return 0.
        EXPECT_EQ(m.GetTexture() != nullptr, t.textured) << t.title;
        EXPECT_EQ(m.RenderColor(*f.view, context, &f.data, 0) != 0, t.textured) << t.title;
        EXPECT_EQ(m.RenderShadowmap(*f.view, context, &f.data) != 0, t.textured) << t.title;
    }
}

TEST(PlnTreeMaterialTest, HandlersHoldSixSetsInOrder) {
    CTreeMaterialFixture f;
    const char* names[] = {"Plants_Branch", "Plants_Frond", "Plants_Leaf"};
    for (const EPlnTreeKind kind : kAllTreeKinds) {
        CPlnTreeShaderSets& sets = CTreeMaterialFixture::Sets(kind);
        // The cast reaches the handler's name and index from its shader sets. On a reference it
        // throws std::bad_cast if the object has no such base, which fails the test.
        const auto& handler = dynamic_cast<const CDspMaterialHandler&>(sets);
        EXPECT_EQ(handler.GetName(), names[static_cast<std::uint32_t>(kind)]);
        EXPECT_GE(handler.GetIndex(), 0);
        // Pairs of variant key and shader version, in the order the shader lists them. The shadow
        // sets have a 2.0 variant alone, which is why older pixel versions fall back to the plain
        // set in the colour pass.
        const std::vector<std::pair<std::uint32_t, std::uint16_t>> pixel = {{0, 0x101},
                                                                            {0, 0x104},
                                                                            {0, 0x200}},
                                                                   shadow = {{0, 0x200}},
                                                                   rtsm = {{0, 0x101}, {0, 0x200}};
        std::vector<std::pair<std::uint32_t, std::uint16_t>> vertex;
        // Each key adds one bit to the one before: 2, 2+4, 6+8, 14+16, 30+32. The last, 62,
        // contains every bit used and equals the feature flags expected of this set. Five keys in
        // two versions give ten variants.
        for (const std::uint32_t key : {2u, 6u, 14u, 30u, 62u})
            vertex.insert(vertex.end(), {{key, 0x101}, {key, 0x200}});
        // Indexed by the EPlnTreeSet value: the plain pixel set, three shadowed pixel sets, the
        // colour pass's vertex set, then the vertex set of the shadow-map pass. Reordering the
        // enum means reordering this list.
        const std::vector<std::pair<std::uint32_t, std::uint16_t>>* expected[6] = {&pixel,  &shadow, &shadow,
                                                                                   &shadow, &vertex, &rtsm};
        for (std::uint32_t s = 0; s < 6; ++s) {
            const CDspGeneratedShader& shader = sets.Set(static_cast<EPlnTreeSet>(s));
            const std::string what = PlnTreeShaderClasses::ClassName(kind, static_cast<EPlnTreeSet>(s));
            EXPECT_EQ(shader.GetFeatureFlags(), s == 4 ? 62u : 0u) << what;
            // The count must be fatal on mismatch, because the loop below runs to the shader's own
            // count and would read past the expected list if the shader had more variants.
            ASSERT_EQ(shader.GetVariantCount(), expected[s]->size()) << what;
            for (std::uint32_t v = 0; v < shader.GetVariantCount(); ++v) {
                SDspShaderVariantDesc d;
                ASSERT_TRUE(shader.GetVariantDesc(v, d));
                EXPECT_EQ(d.key, (*expected[s])[v].first) << what << " " << v;
                EXPECT_EQ(d.version, (*expected[s])[v].second) << what << " " << v;
            }
        }
    }
    // Slot 0 of a handler deletes it; the next draw makes a new one.
    CPlnLeafMaterialHandler::GetInstance().Destroy();
    EXPECT_FALSE(CPlnLeafMaterialHandler::HasInstance());
}

// A shadowed set is chosen only with both feature bits (4 and 8), a shadow texture and pixel
// version 2.0; lacking one of them gives the plain set. The mode then picks the filter, and the
// kinds differ at mode 1: branches already take the irregular set there, while fronds and leaves
// stay on the one-tap set until mode 2.
TEST(PlnTreeMaterialTest, ColourPassChoosesSetsAndPlacesConstants) {
    enum EExpected { kPlain, k1x1, kIrregular };
    struct SCase {
        EPlnTreeKind kind;
        std::uint16_t pixelVersion;
        std::uint32_t features;
        std::int32_t mode;
        bool shadowTexture;
        EExpected expected;
        std::uint32_t lightsWritten;  // of three point lights in the context
    };
    const SCase cases[] = {
        {EPlnTreeKind::Branch, 0x200, 12, 0, true, k1x1, 4},
        {EPlnTreeKind::Branch, 0x200, 12, 1, true, kIrregular, 4},
        {EPlnTreeKind::Branch, 0x200, 12, 2, true, kIrregular, 4},
        {EPlnTreeKind::Frond, 0x200, 12, 1, true, k1x1, 4},
        {EPlnTreeKind::Leaf, 0x200, 12, 0, true, k1x1, 4},
        {EPlnTreeKind::Leaf, 0x200, 12, 1, true, k1x1, 4},
        {EPlnTreeKind::Frond, 0x200, 12, 2, true, kIrregular, 4},
        {EPlnTreeKind::Leaf, 0x200, 12, 2, true, kIrregular, 4},
        {EPlnTreeKind::Frond, 0x200, 4, 0, true, kPlain, 4},
        {EPlnTreeKind::Branch, 0x200, 8, 0, true, kPlain, 4},
        {EPlnTreeKind::Branch, 0x200, 12, 0, false, kPlain, 4},
        // Below 2.0 no shadow set has a variant: the plain set, and fronds and leaves cut out by the device.
        {EPlnTreeKind::Branch, 0x104, 12, 0, true, kPlain, 4},
        {EPlnTreeKind::Frond, 0x104, 12, 0, true, kPlain, 4},
        {EPlnTreeKind::Leaf, 0x101, 0, 0, false, kPlain, 1},
    };
    for (const SCase& c : cases) {
        // A new fixture for each case, since the pixel version is fixed at construction and no
        // recorded state may carry over from the case before.
        CTreeMaterialFixture f(c.pixelVersion);
        f.display.GrantShadows(c.features, c.mode);
        const std::string what = std::string(PlnTreeShaderClasses::ClassName(c.kind, EPlnTreeSet::Pixel)) +
                                 " " + std::to_string(c.pixelVersion) + " features " +
                                 std::to_string(c.features) + " mode " + std::to_string(c.mode);
        CDrwRenderContext context;
        for (int i = 0; i < 3; ++i) context.AddPointLight({}, 1.0f);
        // Color is the product of the two factors, so 0.5 × 2.0 must arrive as 1.0; either factor
        // left out would give 2.0 or 0.5.
        context.colorFactor[0] = 0.5f;
        context.secondFactor = 2.0f;
        // The context stores in-scattering as the raw bits of a float in an integer. A plain
        // assignment of 0.25f would convert to 0.
        context.inScattering[2] = std::bit_cast<std::uint32_t>(0.25f);
        // The matrix is stored by rows, so elements 0 and 15 (4 × 3 + 3) must show up as the first
        // value of ShadowRow0 and the last of ShadowRow3.
        context.shadowMatrix[0] = 7.0f;
        context.shadowMatrix[15] = 9.0f;
        // Created even when the case does not use it, and declared outside the condition because
        // the context keeps a raw pointer that must stay valid through the draw.
        auto shadowTexture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        if (c.shadowTexture) context.shadowTexture = shadowTexture.get();
        // The first component is the alpha cut of the draw. Depending on the pixel version, it is
        // found below as the device's reference value or as the shader's AlphaThreshold.
        const float alpha[4] = {0.3f, 0.0f, 0.0f, 0.0f};
        f.data.SetVector0(alpha);

        ASSERT_EQ(f.Material(c.kind).RenderColor(*f.view, context, &f.data, 0),
                  CTreeMaterialFixture::Format(c.kind))
            << what;
        CPlnTreeShaderSets& sets = CTreeMaterialFixture::Sets(c.kind);
        // The expected set has to be the current one before its parameter names are used, since
        // the lookups below resolve names to registers through this shader.
        const CDspGeneratedShader& ps = c.expected == kPlain
                                            ? static_cast<const CDspGeneratedShader&>(sets.ps)
                                        : c.expected == k1x1 ? sets.psShadowmap1x1
                                                             : sets.psShadowmapIrregular;
        EXPECT_TRUE(f.display.IsCurrentPixelShader(ps)) << what;
        EXPECT_EQ(sets.vs.GetLightsWritten(), c.lightsWritten) << what;
        const CDspRenderState& rs = f.display.State();
        EXPECT_FLOAT_EQ(DspTestPixelConstant(rs, ps, "Color")[0], 1.0f) << what;
        EXPECT_FLOAT_EQ(DspTestPixelConstant(rs, ps, "InScatter")[2], 0.25f) << what;
        const CDspTexture* texture = c.kind == EPlnTreeKind::Branch
                                         ? static_cast<const CDspTexture*>(f.branch().GetTexture())
                                         : f.frondTexture.get();
        EXPECT_EQ(DspTestStageTexture(rs, ps, "Texture"), texture->GetHandle()) << what;
        if (c.expected != kPlain) {
            EXPECT_EQ(DspTestStageTexture(rs, ps, "ShadowMap"), shadowTexture->GetHandle()) << what;
            EXPECT_FLOAT_EQ(DspTestVertexConstant(rs, sets.vs, "ShadowRow0")[0], 7.0f) << what;
            EXPECT_FLOAT_EQ(DspTestVertexConstant(rs, sets.vs, "ShadowRow3")[3], 9.0f) << what;
        }
        // Four matrices of four rows fill 16 registers. Row 2, for example, must hold 108 to 111.
        ExpectTreeBlock(rs, DspTestRegister(sets.vs, "Wind"), f.wind.data(), 16, what);
        if (c.kind == EPlnTreeKind::Leaf) {
            ExpectTreeBlock(rs, DspTestRegister(sets.vs, "LeafTable"), f.table.data(), 3, what);
            ExpectTreeBlock(rs, DspTestRegister(sets.vs, "Rocking"), f.rocking.data(), 16, what);
        }
        // Fronds and leaves are cut out by the pixel shader at 2.0, by the device's test with the draw's
        // alpha below.
        const bool deviceTest = c.kind != EPlnTreeKind::Branch && c.pixelVersion < 0x200;
        EXPECT_EQ(rs.alphaFunc, deviceTest ? 1033u : DSP_CMP_OFF) << what;
        if (deviceTest) {
            EXPECT_FLOAT_EQ(rs.alphaRef, 0.3f) << what;
        } else if (c.kind != EPlnTreeKind::Branch) {
            EXPECT_FLOAT_EQ(DspTestPixelConstant(rs, ps, "AlphaThreshold")[0], 0.3f) << what;
        }
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW) << what;
        EXPECT_EQ(rs.colorSpace, 2050u) << what;
    }
}

// A fade of 1 or more draws opaque. Below that the draw blends by a constant factor: at 0.49 the
// result is 0.49 × tree + 0.51 × background. Depth is still written at exactly 0.5 and no longer
// at 0.49, while the depth comparison stays the same throughout.
TEST(PlnTreeMaterialTest, FadeBlendsAndKeepsDepthWritesFromOneHalf) {
    const struct {
        float fade;
        bool blend, depthWrite;
    } cases[] = {{1.0f, false, true}, {1.5f, false, true}, {0.5f, true, true}, {0.49f, true, false}};
    for (const EPlnTreeKind kind : kAllTreeKinds)
        for (const auto& c : cases) {
            CTreeMaterialFixture f;
            CDrwRenderContext context;
            context.opacity = c.fade;
            const std::string what = std::string(PlnTreeShaderClasses::ClassName(kind, EPlnTreeSet::Pixel)) +
                                     " " + std::to_string(c.fade);
            ASSERT_NE(f.Material(kind).RenderColor(*f.view, context, &f.data, 0), 0u) << what;
            const CDspRenderState& rs = f.display.State();
            EXPECT_EQ(rs.blendOp, c.blend ? DSP_BLENDOP_ADD : DSP_BLENDOP_OFF) << what;
            EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
            EXPECT_EQ(rs.depthWrite, c.depthWrite) << what;
            if (c.blend) {
                EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR) << what;
                EXPECT_EQ(rs.destBlend, DSP_BLEND_INVBLENDFACTOR) << what;
                // All four components carry the fade, so colour and alpha are weighted alike.
                for (const float v : rs.blendColor) EXPECT_FLOAT_EQ(v, c.fade) << what;
            }
        }
}

TEST(PlnTreeMaterialTest, ShadowMapPassDrawsDepthThroughTheKindsDepthSet) {
    for (const EPlnTreeKind kind : kAllTreeKinds) {
        CTreeMaterialFixture f;
        const std::string what = PlnTreeShaderClasses::ClassName(kind, EPlnTreeSet::VertexRtsm);
        CDspShadowMapData& shadow = f.view->GetShadowMapData();
        // The third shadow row gives depth along the light. It is uploaded unchanged as DepthRow,
        // while LightDirection is its normalised direction: (0, 2, 0) has length 2 and becomes (0,
        // 1, 0), hence the 1.0 expected below.
        shadow.rows[2] = CMatVector4(0.0f, 2.0f, 0.0f, 0.25f);
        shadow.bias = CMatVector4(0.01f, 0.02f, 0.0f, 0.0f);
        CDrwRenderContext context;
        ASSERT_EQ(f.Material(kind).RenderShadowmap(*f.view, context, &f.data),
                  CTreeMaterialFixture::Format(kind))
            << what;
        CPlnTreeShaderSets& sets = CTreeMaterialFixture::Sets(kind);
        // The set may hold several compiled variants, so any filled slot that matches the current
        // vertex shader will do. Slots with a negative handle are skipped, or an empty one could
        // match a negative current handle.
        bool current = false;
        for (const SDspShaderSlot& slot : sets.vsRtsm.GetSlots())
            current |=
                slot.handle >= 0 && slot.handle == CDspShaderManager::GetInstance()->GetCurrentVertexShader();
        EXPECT_TRUE(current) << what;
        const CDspRenderState& rs = f.display.State();
        EXPECT_FLOAT_EQ(DspTestVertexConstant(rs, sets.vsRtsm, "DepthRow")[1], 2.0f) << what;
        EXPECT_FLOAT_EQ(DspTestVertexConstant(rs, sets.vsRtsm, "DepthRow")[3], 0.25f) << what;
        EXPECT_FLOAT_EQ(DspTestVertexConstant(rs, sets.vsRtsm, "LightDirection")[1], 1.0f) << what;
        EXPECT_FLOAT_EQ(DspTestVertexConstant(rs, sets.vsRtsm, "Bias")[1], 0.02f) << what;
        ExpectTreeBlock(rs, DspTestRegister(sets.vsRtsm, "Wind"), f.wind.data(), 16, what);
        if (kind == EPlnTreeKind::Leaf) {
            ExpectTreeBlock(rs, DspTestRegister(sets.vsRtsm, "LeafTable"), f.table.data(), 3, what);
            ExpectTreeBlock(rs, DspTestRegister(sets.vsRtsm, "Rocking"), f.rocking.data(), 16, what);
        }
        // Branches cast solid shadows; fronds and leaves through their texture's alpha (stage 0 of the pass).
        EXPECT_EQ(rs.samplers[0].texture, kind == EPlnTreeKind::Branch ? -1 : f.frondTexture->GetHandle())
            << what;
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF) << what;
        EXPECT_EQ(rs.colorSpace, 2049u) << what;

        // A shadow-map pass that refuses draws nothing.
        IDspPassMaterialHandlers* previous = SetDspPassMaterialHandlers(&DspNullPassMaterialHandlers());
        EXPECT_EQ(f.Material(kind).RenderShadowmap(*f.view, context, &f.data), 0u) << what;
        // The previous handlers are put back so that the refusing ones do not stay in force for
        // later draws. The check before this is an EXPECT, so a failure there still reaches this
        // line.
        SetDspPassMaterialHandlers(previous);
    }
}
