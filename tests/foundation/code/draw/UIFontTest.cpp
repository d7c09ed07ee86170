#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "DrwBatchRenderer.h"
#include "DrwRenderContext.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspView.h"
#include "FmtFontFile.h"
#include "TestTempDir.h"
#include "UIFont.h"
#include "UIFontManager.h"

// Fonts and batches over the recording display: file reading and its refusals, advances, glyph quads as they
// land in the batch, clipping, the shared placeholder, and what a flush draws.
namespace {

// Answers the colour pass with the XY element and logs which material drew, in order.
class CLogMaterial : public CDspMaterial {
public:
    CLogMaterial(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    std::uint32_t RenderColor(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                              std::uint32_t) override {
        m_Log.push_back(m_Name);
        return 0x10;
    }
    std::uint16_t GetMaterialType() const override { return 0; }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Codes 'a' to 'd' with glyphs 0 to 3 ('c' has none, 'd' uses glyph 2), on two pages.
FmtFont SmallFont() {
    FmtFont font;
    font.first = 'a';
    font.last = 'e';
    font.lineHeightFactor = 1.25f;
    font.size = 16.0f;
    font.pages = {"page0.tga", "page1.tga"};
    font.map = {0, 1, 0xFFFF, 2, 0xFFFF};
    font.glyphs = {
        {0.0f, 0.0f, 0.5f, 0.5f, 0.125f, 0.5f, 0.25f, 1.0f, -0.75f, 0, 0xFF000000u},
        {0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.5f, -0.5f, 1, 0x00FF0000u},
        {0.0f, 0.5f, 0.25f, 1.0f, 0.0625f, 0.375f, 0.0625f, 1.0f, -1.0f, 0, 0xFF000000u},
    };
    return font;
}

std::unique_ptr<CUIFont> LoadFont(const FmtFont& fixture) {
    const std::string bytes = FmtWriteFont(fixture);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return std::make_unique<CUIFont>(in);
}

std::vector<SUIFontVertex> Vertices(const CDrwBatchRenderer::SBatch& batch) {
    std::vector<SUIFontVertex> out(batch.bytes.size() / sizeof(SUIFontVertex));
    std::memcpy(out.data(), batch.bytes.data(), out.size() * sizeof(SUIFontVertex));
    return out;
}

class UIFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = display.display->CreateView("Text", -1, 0);
        ASSERT_NE(view, nullptr);
        view->SetViewport(0, 0, 200, 100);
        font = LoadFont(SmallFont());
    }
    void TearDown() override {
        font.reset();
        view->Release();
    }
    // The one batch of the renderer (the test fails when there is another number of batches).
    const CDrwBatchRenderer::SBatch& OnlyBatch() {
        EXPECT_EQ(batch.GetBatches().size(), 1u);
        return batch.GetBatches().begin()->second;
    }
    // Pixel coordinates of a clip-space vertex in the 200 × 100 view.
    static std::pair<float, float> Pixel(const SUIFontVertex& v) { return {(v.x + 1.0f) * 100.0f, (1.0f - v.y) * 50.0f}; }

    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = nullptr;
    std::unique_ptr<CUIFont> font;
    CDrwBatchRenderer batch;
};

}  // namespace

TEST_F(UIFontTest, LoadsHeaderPagesAndSizes) {
    EXPECT_EQ(font->GetFirstCode(), 'a');
    EXPECT_EQ(font->GetLastCode(), 'e');
    EXPECT_EQ(font->GetGlyphs().size(), 3u);
    EXPECT_EQ(font->GetPageNames(), (std::vector<std::string>{"page0.tga", "page1.tga"}));
    ASSERT_NE(font->GetPageMaterial(1), nullptr);
    EXPECT_EQ(font->GetPageMaterial(2), nullptr);
    EXPECT_FLOAT_EQ(font->GetSize(), 16.0f);
    EXPECT_FLOAT_EQ(font->GetLineHeight(), 20.0f);
    EXPECT_EQ(font->FindGlyph('c'), nullptr);
    EXPECT_EQ(font->FindGlyph('d'), &font->GetGlyphs()[2]);

    font->SetSize(16.0f, 0.0f);
    EXPECT_FLOAT_EQ(font->GetLineHeight(), 20.0f);  // 16 × 1.25
    font->SetSize(32.0f, 30.0f);
    EXPECT_FLOAT_EQ(font->GetSize(), 32.0f);
    EXPECT_FLOAT_EQ(font->GetLineHeight(), 30.0f);
}

TEST_F(UIFontTest, AdvancesOfSpacesGlyphsAndMissingCodes) {
    font->SetSize(20.0f, 0.0f);
    const float s = 20.0f;
    struct Case {
        std::uint32_t code;
        float measured, laidOut;
    };
    const Case cases[] = {
        {9, s * 0.6f, s * 0.6f},     {32, s * 0.2f, s * 0.2f},    {160, s * 0.2f, s * 0.2f},
        {8192, s * 0.5f, s * 0.5f},  {8193, s, s},                {8194, s * 0.5f, s * 0.5f},
        {8195, s, s},                {8196, s / 3, s / 3},        {8197, s / 4, s / 4},
        {8198, s / 6, s / 6},        {8287, s * 2 / 9, s * 2 / 9}, {8288, 0.0f, 0.0f},
        {'a', s * 0.875f, s * 0.875f}, {'c', 0.0f, 10.0f},        {'f', 0.0f, 10.0f},  // past the last code
        {'A', 0.0f, 10.0f},          // before the first code
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(font->GetAdvance(c.code, false), c.measured) << c.code;
        EXPECT_FLOAT_EQ(font->GetAdvance(c.code, true), c.laidOut) << c.code;
    }
    // A, tab, B: both advances and three space widths.
    EXPECT_FLOAT_EQ(font->GetTextWidth(u"a\tb"), s * 0.875f + 3 * 0.2f * s + s * 0.25f);
    EXPECT_FLOAT_EQ(font->GetTextWidth(u"ab\nab"), s * 1.125f);
    EXPECT_FLOAT_EQ(font->GetTextWidth(u"afa"), s * 1.75f);

    // Laid out, the pen moves by the same advances; nothing is drawn for spaces.
    float x = 5.0f, y = 50.0f;
    for (char16_t c : std::u16string(u"a\tf b")) font->LayoutChar(batch, *view, 1, c, 0, 0, x, y, 5.0f, nullptr);
    EXPECT_FLOAT_EQ(x, 5.0f + s * 0.875f + s * 0.6f + 10.0f + s * 0.2f + s * 0.25f);
    EXPECT_FLOAT_EQ(y, 50.0f);
    std::size_t quads = 0;
    for (const auto& entry : batch.GetBatches()) quads += entry.second.bytes.size() / (6 * sizeof(SUIFontVertex));
    EXPECT_EQ(quads, 3u);  // a, the placeholder, b
}

TEST_F(UIFontTest, GlyphQuadsCarryClipPositionsTextureCoordinatesAndColours) {
    float x = 20.0f, y = 40.0f;
    font->LayoutChar(batch, *view, 7, 'a', 0x11223344u, 0x55667788u, x, y, 20.0f, nullptr);
    const auto& [key, b] = *batch.GetBatches().begin();
    EXPECT_EQ(key.order, 7);
    EXPECT_EQ(b.material, font->GetPageMaterial(0));
    EXPECT_EQ(b.format, 0x78014u);
    EXPECT_EQ(b.stride, 48u);
    EXPECT_EQ(b.kind, static_cast<std::uint32_t>(DSP_PRIM_TRIANGLELIST));
    const std::vector<SUIFontVertex> v = Vertices(b);
    ASSERT_EQ(v.size(), 6u);
    // Rectangle: left 20 + 2, right + 8, top 40 − 12, bottom + 16; texture (0, 0)–(0.5, 0.5).
    struct Corner {
        float px, py, u, v;
    };
    const Corner bl{22, 44, 0.0f, 0.5f}, tl{22, 28, 0.0f, 0.0f}, tr{30, 28, 0.5f, 0.0f}, br{30, 44, 0.5f, 0.5f};
    const Corner order[6] = {bl, tl, tr, br, bl, tr};
    const float du = 0.5f / 8.0f, dv = 0.5f / 16.0f;
    for (int i = 0; i < 6; ++i) {
        const auto [px, py] = Pixel(v[i]);
        EXPECT_NEAR(px, order[i].px, 1e-4f) << i;
        EXPECT_NEAR(py, order[i].py, 1e-4f) << i;
        EXPECT_FLOAT_EQ(v[i].u2, order[i].u) << i;
        EXPECT_FLOAT_EQ(v[i].v2, order[i].v) << i;
        EXPECT_FLOAT_EQ(v[i].u1, order[i].u - du) << i;
        EXPECT_FLOAT_EQ(v[i].v1, order[i].v - dv) << i;
        EXPECT_EQ(v[i].channel, 0xFF000000u);
        EXPECT_EQ(v[i].colour1, 0x11223344u);
        EXPECT_EQ(v[i].colour2, 0x55667788u);
    }
    EXPECT_FLOAT_EQ(x, 34.0f);

    // A line feed returns to the start one line down; the second page's glyph goes to its own batch.
    font->LayoutChar(batch, *view, 7, '\n', 0, 0, x, y, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 60.0f);
    font->LayoutChar(batch, *view, 7, 'b', 0, 0, x, y, 20.0f, nullptr);
    EXPECT_EQ(batch.GetBatches().size(), 2u);
}

TEST_F(UIFontTest, MissingCodesDrawThePlaceholderBox) {
    float x = 50.0f, y = 30.0f;
    font->LayoutChar(batch, *view, 1, 'z', 0x1u, 0x2u, x, y, 0.0f, nullptr);
    const CDrwBatchRenderer::SBatch& b = OnlyBatch();
    ASSERT_NE(CUIFont::GetPlaceholderMaterial(), nullptr);
    EXPECT_EQ(b.material, CUIFont::GetPlaceholderMaterial());
    const std::vector<SUIFontVertex> v = Vertices(b);
    ASSERT_EQ(v.size(), 6u);
    // Bottom-left (50, 30) with texture (0, 0); top-right (60, 14) with texture (1, 1).
    EXPECT_NEAR(Pixel(v[0]).first, 50.0f, 1e-4f);
    EXPECT_NEAR(Pixel(v[0]).second, 30.0f, 1e-4f);
    EXPECT_NEAR(Pixel(v[2]).first, 60.0f, 1e-4f);
    EXPECT_NEAR(Pixel(v[2]).second, 14.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v[0].u2, 0.0f);
    EXPECT_FLOAT_EQ(v[0].v2, 0.0f);
    EXPECT_FLOAT_EQ(v[2].u2, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v2, 1.0f);
    for (const SUIFontVertex& vertex : v) {
        EXPECT_EQ(vertex.colour1, 0xFFFF00FFu);
        EXPECT_EQ(vertex.colour2, 0xFFFF00FFu);
        EXPECT_EQ(vertex.channel, 255u);
    }
    EXPECT_FLOAT_EQ(x, 60.0f);
}

TEST_F(UIFontTest, ClippingCutsTheTextureAtTheSameFraction) {
    // Glyph 'a' at pen (20, 40): screen (22, 28)–(30, 44), texture (0, 0)–(0.5, 0.5).
    struct Case {
        SUIRect clip;
        bool drawn;
        SUIRect screen, texture;
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, true, {22, 28, 30, 44}, {0, 0, 0.5f, 0.5f}},          // inside: unchanged
        {{26, 0, 200, 100}, true, {26, 28, 30, 44}, {0.25f, 0, 0.5f, 0.5f}},     // left half cut
        {{0, 0, 200, 36}, true, {22, 28, 30, 36}, {0, 0, 0.5f, 0.25f}},          // bottom half cut
        {{24, 32, 28, 40}, true, {24, 32, 28, 40}, {0.125f, 0.125f, 0.375f, 0.375f}},  // all four sides
        {{31, 0, 200, 100}, false, {}, {}},                                       // wholly right of the glyph
        {{0, 45, 200, 100}, false, {}, {}},                                       // wholly below
    };
    for (const Case& c : cases) {
        CDrwBatchRenderer clipped;
        float x = 20.0f, y = 40.0f;
        font->LayoutChar(clipped, *view, 1, 'a', 0, 0, x, y, 0.0f, &c.clip);
        EXPECT_FLOAT_EQ(x, 34.0f);  // the unclipped advance
        if (!c.drawn) {
            EXPECT_TRUE(clipped.GetBatches().empty() || clipped.GetBatches().begin()->second.bytes.empty());
            continue;
        }
        const std::vector<SUIFontVertex> v = Vertices(clipped.GetBatches().begin()->second);
        ASSERT_EQ(v.size(), 6u);
        const SUIFontVertex &bl = v[0], &tr = v[2];
        EXPECT_NEAR(Pixel(bl).first, c.screen.left, 1e-4f);
        EXPECT_NEAR(Pixel(bl).second, c.screen.bottom, 1e-4f);
        EXPECT_NEAR(Pixel(tr).first, c.screen.right, 1e-4f);
        EXPECT_NEAR(Pixel(tr).second, c.screen.top, 1e-4f);
        EXPECT_FLOAT_EQ(bl.u2, c.texture.left);
        EXPECT_FLOAT_EQ(bl.v2, c.texture.bottom);
        EXPECT_FLOAT_EQ(tr.u2, c.texture.right);
        EXPECT_FLOAT_EQ(tr.v2, c.texture.top);
    }
    // The placeholder's texture runs bottom to top; a cut keeps its direction.
    SUIRect screen{0, 0, 10, 16}, texture{0, 1, 1, 0};
    EXPECT_TRUE(CUIFont::ClipQuad(screen, texture, {0, 4, 5, 100}));
    EXPECT_FLOAT_EQ(texture.right, 0.5f);
    EXPECT_FLOAT_EQ(texture.top, 0.75f);
    EXPECT_FLOAT_EQ(texture.bottom, 0.0f);
}

TEST_F(UIFontTest, PlaceholderIsSharedAndFreedWithTheLastFont) {
    std::unique_ptr<CUIFont> second = LoadFont(SmallFont());
    CDspMonoColorMaterial* placeholder = CUIFont::GetPlaceholderMaterial();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->monoColor[0], 1.0f);
    EXPECT_EQ(placeholder->monoColor[1], 0.0f);
    EXPECT_EQ(placeholder->monoColor[2], 1.0f);
    font.reset();
    // The other font still draws its placeholder box with the same material.
    EXPECT_EQ(CUIFont::GetPlaceholderMaterial(), placeholder);
    float x = 0.0f, y = 20.0f;
    second->LayoutChar(batch, *view, 1, 'z', 0, 0, x, y, 0.0f, nullptr);
    EXPECT_EQ(OnlyBatch().material, placeholder);
    second.reset();
    EXPECT_EQ(CUIFont::GetPlaceholderMaterial(), nullptr);
}

TEST_F(UIFontTest, FilesWithIndicesPastTheirTablesAreRefusedNamingTheFile) {
    TestTempDir dir;
    struct Case {
        const char* name;
        FmtFont font;
        const char* text;
    };
    FmtFont pastGlyphs = SmallFont();
    pastGlyphs.map[4] = 3;  // three glyphs
    FmtFont pastPages = SmallFont();
    pastPages.glyphs[2].page = 2;  // two pages
    FmtFont good = SmallFont();
    const Case cases[] = {{"glyph.dft", pastGlyphs, "names glyph 3 of 3"}, {"page.dft", pastPages, "names page 2 of 2"}};
    for (const Case& c : cases) {
        dir.WriteFile(c.name, FmtWriteFont(c.font));
        const std::string path = (dir / c.name).string();
        try {
            CUIFont refused(path);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const CBaseFileError& e) {
            EXPECT_EQ(e.GetFileName(), path);
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            EXPECT_NE(BaseDescribeException(e).find(path), std::string::npos) << BaseDescribeException(e);
        }
    }
    EXPECT_EQ(CUIFont::GetPlaceholderMaterial(), font->GetPlaceholderMaterial());  // the live font's hold stays

    // A short file and a missing one fail with the file system's errors.
    dir.WriteFile("short.dft", FmtWriteFont(good).substr(0, 40));
    EXPECT_THROW(CUIFont((dir / "short.dft").string()), CFsException);
    EXPECT_THROW(CUIFont((dir / "none.dft").string()), CFsException);

    // The manager keeps fonts by name; a failed load leaves it unchanged.
    dir.WriteFile("good.dft", FmtWriteFont(good));
    CUIFontManager manager;
    CUIFont& medium = manager.AddFont("Medium", (dir / "good.dft").string());
    EXPECT_EQ(manager.GetFont("Medium"), &medium);
    EXPECT_EQ(manager.GetFont("medium"), nullptr);
    EXPECT_THROW(manager.AddFont("Medium", (dir / "glyph.dft").string()), CBaseFileError);
    EXPECT_EQ(manager.GetFont("Medium"), &medium);
    EXPECT_EQ(manager.GetFontCount(), 1u);
}

TEST(DrwBatchRenderer, BatchesStopBelowTheLimit) {
    CDrwBatchRenderer batch;
    std::vector<std::uint8_t> bytes(0x7FFF0, 0xAB);
    int material = 0;
    auto* m = reinterpret_cast<CDspMaterial*>(&material);  // only compared, never used
    batch.AddVertices(0, m, 1, 16, 1, bytes.data(), 3);
    batch.AddVertices(0, m, 1, 16, 0x7FFF, bytes.data(), 3);  // 16 + 0x7FFF0 = 0x80000: dropped whole
    EXPECT_EQ(batch.GetBatches().begin()->second.bytes.size(), 16u);
    batch.AddVertices(0, m, 1, 16, 0x7FFE, bytes.data(), 3);  // 16 + 0x7FFE0 = 0x7FFF0: kept
    EXPECT_EQ(batch.GetBatches().begin()->second.bytes.size(), 0x7FFF0u);

    CDrwBatchRenderer empty;
    empty.AddVertices(0, m, 1, 16, 0x7FFF, bytes.data(), 3);
    EXPECT_EQ(empty.GetBatches().begin()->second.bytes.size(), 0x7FFF0u);

    // The stride is not part of the key: a different stride joins the same batch.
    empty.ClearBatches();
    empty.AddVertices(0, m, 1, 32, 1, bytes.data(), 3);
    EXPECT_EQ(empty.GetBatches().size(), 1u);
    EXPECT_EQ(empty.GetBatches().begin()->second.stride, 16u);
    EXPECT_EQ(empty.GetBatches().begin()->second.bytes.size(), 32u);
}

TEST(DrwBatchRenderer, FlushDrawsInKeyOrderThroughTheSharedMesh) {
    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = display.display->CreateView("Batches", -1, 0);
    ASSERT_TRUE(view->Begin(1));
    std::vector<std::string> log;
    CLogMaterial a(log, "a"), b(log, "b"), c(log, "c");
    CDrwBatchRenderer batch;
    const float xy[12] = {};
    // Order first, then primitive kind; then material address and format.
    batch.AddVertices(2, &a, 0x10, 8, 3, xy, DSP_PRIM_TRIANGLELIST);
    batch.AddVertices(1, &b, 0x10, 8, 2, xy, DSP_PRIM_LINELIST);
    batch.AddVertices(1, &c, 0x10, 8, 3, xy, DSP_PRIM_TRIANGLELIST);
    batch.AddVertices(0, nullptr, 0x10, 8, 3, xy, DSP_PRIM_TRIANGLELIST);  // no material: never drawn
    batch.AddVertices(0, &a, 0x10, 8, 0, xy, DSP_PRIM_TRIANGLELIST);       // empty: not drawn
    CDrwRenderContext context;
    display.Device().ClearCalls();
    batch.Flush(*view, context, false);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(display.Device().CallsStartingWith("Draw"),
              (std::vector<std::string>{"DrawPrimitive(2,0,1)", "DrawPrimitive(4,0,1)", "DrawPrimitive(4,0,1)"}));
    for (const auto& [key, entry] : batch.GetBatches()) {
        if (entry.material && !entry.bytes.empty()) {
            EXPECT_GE(entry.declaration, 0) << key.order;
        }
    }

    // Kept contents draw again without new declarations; the shared mesh is left without a preset cell.
    const std::size_t declarations = display.Device().CallsStartingWith("CreateVertexDeclaration").size();
    log.clear();
    batch.Flush(*view, context, true);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(display.Device().CallsStartingWith("CreateVertexDeclaration").size(), declarations);
    CDspDynamicMesh* shared = DspGetDynamicMesh();
    EXPECT_EQ(shared->GetIndexCount(), 0u);
    EXPECT_EQ(shared->GetIndices(), nullptr);

    // Emptied by the clearing flush (the material-less batch keeps its bytes); a third flush draws nothing.
    log.clear();
    batch.Flush(*view, context, true);
    EXPECT_TRUE(log.empty());
    std::size_t left = 0;
    for (const auto& entry : batch.GetBatches()) left += entry.second.bytes.size();
    EXPECT_EQ(left, 24u);
    batch.ClearBatches();
    EXPECT_EQ(batch.GetBatches().size(), 5u);
    view->End();
    view->Release();
}
