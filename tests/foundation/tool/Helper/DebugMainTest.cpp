/*
 * Drives a debug overlay against a recording display and checks its paging, text, labels, shapes,
 * scene query and process-wide instance. The fixture writes a synthetic font to disk, and the
 * overlay is built at its first use, so a test can change the stored settings or the font
 * beforehand. Text drawn through the overlay collects in a batch, which the tests decode back into
 * characters, pixel positions and colours until a Draw flushes it. Shapes go to the device at once
 * and are checked through its recorded calls, for which the view must have begun.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "DbgLogger.h"
#include "DebugMain.h"
#include "DrwBatchRenderer.h"
#include "DrwNode.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtFontFile.h"
#include "GeoAABox.h"
#include "GeoMesh.h"
#include "IDrwScene.h"
#include "MatMatrix43.h"
#include "SceDAQ.h"
#include "TestDrwScene.h"
#include "UIFont.h"

// The debug overlay over the recording display, with a fixture system font whose glyphs carry their own
// character code as channel word, so the text in the batch can be read back.
namespace {

// Codes 32 to 126, each 8 pixels wide plus 2 of spacing at size 16, 16 high, baseline at the bottom.
FmtFont OverlayFont() {
    FmtFont font;
    font.first = 32;
    font.last = 126;
    font.lineHeightFactor = 1.25f;
    font.size = 16.0f;
    font.pages = {"overlay_page.tga"};
    // The map turns a code into a glyph index, here 0 to 94 for 95 glyphs. Storing the code in the
    // last member is what lets Quads() recover the character.
    for (uint16_t code = 32; code <= 126; ++code) {
        font.map.push_back(uint16_t(code - 32));
        font.glyphs.push_back({0, 0, 1, 1, 0.0f, 0.5f, 0.125f, 1.0f, -1.0f, 0, code});
    }
    return font;
}

// One glyph decoded from six batch vertices, with its top left corner converted from clip space to
// pixels of the 200 × 100 view.
struct SQuad {
    char code;
    float left, top;  // pixels
    std::uint32_t colour2;
};

// Holds the display, the view and an overlay that does not exist until Overlay() is called.
// Resetting the pointer in a test makes the next call construct a new overlay, which reads the
// configuration and the font file again.
class DebugMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written afresh for every test, because one test leaves a broken file and then removes
        // it.
        WriteFont(FmtWriteFont(OverlayFont()));
        // A 200 × 100 rectangle of the back buffer keeps its viewport when begun.
        view = display.display->CreateView("Game", 0, 0, 200, 100, -1, 0);
        ASSERT_NE(view, nullptr);
        view->ResetMatrices();
    }
    void TearDown() override {
        // The overlay goes first, while the view and the display still exist.
        overlay.reset();
        view->Release();
    }
    static void WriteFont(const std::string& bytes) {
        std::filesystem::create_directories("base/ui/fonts");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // an overlay loads it. Binary mode keeps the bytes from line end translation.
        std::ofstream("base/ui/fonts/system.dft", std::ios::binary) << bytes;
    }
    // Builds the overlay on demand without a scene. Anything its constructor should see, such as
    // stored indices or another font, has to be in place before the first call.
    CDebugMain& Overlay() {
        if (!overlay) overlay = std::make_unique<CDebugMain>(nullptr);
        return *overlay;
    }
    // The glyph quads waiting in the overlay's batch, in layout order.
    std::vector<SQuad> Quads() {
        std::vector<SQuad> out;
        for (const auto& [key, batch] : Overlay().GetBatchRenderer().GetBatches()) {
            std::vector<SUIFontVertex> v(batch.bytes.size() / sizeof(SUIFontVertex));
            if (v.empty()) continue;
            std::memcpy(v.data(), batch.bytes.data(), v.size() * sizeof(SUIFontVertex));
            // Six vertices make one quad, and the second of them is the top left corner. Clip x of
            // -0.9 becomes (-0.9 + 1) × 100 = 10 pixels, and clip y of 0.92 becomes (1 - 0.92) ×
            // 50 = 4, since y points up in clip space.
            for (std::size_t i = 0; i + 5 < v.size(); i += 6)
                out.push_back({char(v[i].channel), (v[i + 1].x + 1.0f) * 100.0f, (1.0f - v[i + 1].y) * 50.0f,
                               v[i].colour2});
        }
        return out;
    }
    std::string Text() {
        std::string text;
        for (const SQuad& q : Quads()) text += q.code;
        return text;
    }
    // The fallback of -99 tells a key that was not stored from a stored 0.
    static int Stored(const char* key) { return CConfig::GetInstance().GetInt("DebugMain", key, -99); }

    // Declared before the overlay, so it is destroyed after it.
    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = nullptr;
    std::unique_ptr<CDebugMain> overlay;
};

}  // namespace

TEST_F(DebugMainTest, ConstructionLoadsTheFontAndWritesMissingKeysBack) {
    ASSERT_NE(Overlay().GetFont(), nullptr);
    EXPECT_FLOAT_EQ(Overlay().GetFont()->GetSize(), 16.0f);
    EXPECT_FLOAT_EQ(Overlay().GetFont()->GetLineHeight(), 20.0f);
    EXPECT_EQ(Overlay().GetPageIndex(), 0);
    EXPECT_EQ(Overlay().GetValueIndex(), 0);
    // A result of 0 rather than -99 shows that the constructor wrote the missing key.
    EXPECT_EQ(Stored("OptionFunctionIndex"), 0);
    EXPECT_EQ(Stored("OptionValueIndex"), 0);
    EXPECT_EQ(Overlay().GetColour(), 0xFFFFFFFFu);

    // Stored indices are read by the next overlay.
    overlay.reset();
    CConfig::GetInstance().SetInt("DebugMain", "OptionFunctionIndex", 4);
    CConfig::GetInstance().SetInt("DebugMain", "OptionValueIndex", 2);
    // No page is registered yet, so the stored index is taken as it is, without being limited to
    // the page count.
    EXPECT_EQ(Overlay().GetPageIndex(), 4);
    EXPECT_EQ(Overlay().GetValueIndex(), 2);
}

TEST_F(DebugMainTest, PagesWrapBothWaysAndStoreTheIndex) {
    std::vector<int> shown;
    // Eleven pages, each recording its own number when run. The callbacks refer to a local vector,
    // so they must not run after the test body ends.
    for (int i = 0; i < 11; ++i) Overlay().RegisterPage([&shown, i](CDspView&) { shown.push_back(i); });
    Overlay().SelectPage(10);
    Overlay().SetValueIndex(3);
    // From the last index, 10, the next page wraps to 0; PreviousPage below wraps from 0 back to
    // 10.
    Overlay().NextPage();
    EXPECT_EQ(Overlay().GetPageIndex(), 0);
    EXPECT_EQ(Overlay().GetValueIndex(), 0);  // next page starts at the first value
    EXPECT_EQ(Stored("OptionFunctionIndex"), 0);
    Overlay().SetValueIndex(3);
    Overlay().PreviousPage();
    EXPECT_EQ(Overlay().GetPageIndex(), 10);
    EXPECT_EQ(Overlay().GetValueIndex(), 3);  // previous page keeps it
    EXPECT_EQ(Stored("OptionFunctionIndex"), 10);

    // The value operations only store the value index.
    Overlay().NextValue();
    // The value stays 3 instead of becoming 4: NextValue writes the index but does not advance it.
    EXPECT_EQ(Stored("OptionValueIndex"), 3);
    Overlay().SetValueIndex(5);
    Overlay().PreviousValue();
    EXPECT_EQ(Overlay().GetValueIndex(), 5);
    EXPECT_EQ(Stored("OptionValueIndex"), 5);

    // Draw shows the page at the index in id order.
    EXPECT_EQ(Overlay().Draw(*view), 1);
    EXPECT_EQ(shown, std::vector<int>{10});

    // A view that cannot begin: nothing runs, queued labels wait.
    CDspView* broken = display.display->CreateView("Broken", 2999, 0);
    ASSERT_NE(broken, nullptr);
    Overlay().AddLabel("later", {0, 0, 1});
    // The result 0 reports that the view did not begin. The page count run so far stays at 1 and
    // the label remains queued.
    EXPECT_EQ(Overlay().Draw(*broken), 0);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(Overlay().GetLabelCount(), 1u);
    broken->Release();
}

TEST_F(DebugMainTest, WithoutPagesThePagingKeysChangeNothing) {
    // Must come before the first Overlay() call, which reads the index.
    CConfig::GetInstance().SetInt("DebugMain", "OptionFunctionIndex", 4);
    Overlay().SetValueIndex(2);
    Overlay().NextPage();
    Overlay().PreviousPage();
    // SelectPage returns the index in force, which is still 4 because there is no page to select.
    EXPECT_EQ(Overlay().SelectPage(10), 4);
    EXPECT_EQ(Overlay().GetPageIndex(), 4);
    EXPECT_EQ(Overlay().GetValueIndex(), 2);
    EXPECT_EQ(Stored("OptionFunctionIndex"), 4);
    // Draw returns 1 even without pages, so its result tells that the view was drawn, not that a
    // page ran.
    EXPECT_EQ(Overlay().Draw(*view), 1);
}

TEST_F(DebugMainTest, RemovedPagesLeaveTheOthersAndDrawStartsOverAtTheFirst) {
    std::vector<int> shown;
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Overlay().RegisterPage([&shown, i](CDspView&) { shown.push_back(i); }));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    Overlay().SelectPage(2);
    // Takes an id, not an index: ids start at 1, so this removes the second page. Pages 0 and 2
    // remain, at indices 0 and 1.
    Overlay().UnregisterPage(ids[1]);
    EXPECT_EQ(Overlay().GetPageCount(), 2u);
    Overlay().Draw(*view);  // index 2 is past the last page now
    EXPECT_EQ(Overlay().GetPageIndex(), 0);
    // Index 1 now means the page registered third, which is why 2 follows 0 in the list.
    Overlay().NextPage();
    Overlay().Draw(*view);
    EXPECT_EQ(shown, (std::vector<int>{0, 2}));
    EXPECT_EQ(Overlay().RegisterPage([](CDspView&) {}), 4);  // ids are never reused
}

TEST_F(DebugMainTest, TextAndNumbersGoIntoTheBatchInTheCurrentColour) {
    // The offset applies where the last argument of DrawText is true. The first text passes false
    // and ignores it.
    Overlay().SetTextOffset(5.0f, 50.0f);
    Overlay().DrawText(*view, "ab\nc", 10.0f, 20.0f, false);
    std::vector<SQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(Text(), "abc");
    // Pen on the baseline; the line feed returns to the start one line (20) down.
    EXPECT_NEAR(quads[0].left, 10.0f, 1e-3f);
    // The top is the baseline less the glyph height, 20 - 16 = 4. The next glyph starts 8 + 2 = 10
    // pixels further right.
    EXPECT_NEAR(quads[0].top, 4.0f, 1e-3f);
    EXPECT_NEAR(quads[1].left, 20.0f, 1e-3f);
    EXPECT_NEAR(quads[2].left, 10.0f, 1e-3f);
    EXPECT_NEAR(quads[2].top, 24.0f, 1e-3f);
    EXPECT_EQ(quads[0].colour2, 0xFFFFFFFFu);
    Overlay().Draw(*view);  // flushed and emptied
    EXPECT_TRUE(Quads().empty());

    Overlay().DrawText(*view, "x", 10.0f, 20.0f, true);
    // With the offset, left is 10 + 5 = 15 and top is 20 + 50 - 16 = 54.
    EXPECT_NEAR(Quads()[0].left, 15.0f, 1e-3f);
    EXPECT_NEAR(Quads()[0].top, 54.0f, 1e-3f);
    Overlay().Draw(*view);

    struct Case {
        float value;
        const char* text;
    };
    // Whole values print without decimals and others with two. Negative zero loses its sign, and
    // 1234567 is still exact in a float.
    const Case cases[] = {{3.0f, "3"}, {2.5f, "2.50"}, {-7.0f, "-7"}, {-1.5f, "-1.50"}, {-0.0f, "0"}, {1234567.0f, "1234567"}};
    for (const Case& c : cases) {
        Overlay().DrawNumber(*view, c.value, 0.0f, 20.0f, false);
        EXPECT_EQ(Text(), c.text) << c.value;
        // Empties the batch, otherwise the next case would read this number's characters too.
        Overlay().Draw(*view);
    }

    // Three colour presses return to the first colour; a number may take another colour for itself.
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 4; ++i) {
        Overlay().DrawText(*view, "c", 0.0f, 20.0f, false);
        colours.push_back(Quads()[0].colour2);
        Overlay().Draw(*view);
        Overlay().CycleColour();
    }
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF000000u, 0xFFFF32FFu, 0xFFFFFFFFu}));
    EXPECT_EQ(Overlay().GetColourIndex(), 1);
    // The override 2 gives 0xFFFF32FF. The override 0 gives black, which is the current colour
    // after four presses, and not the white the cycle began with. Neither changes the colour
    // index.
    Overlay().DrawNumber(*view, 1.0f, 0.0f, 20.0f, false, 2);
    Overlay().DrawNumber(*view, 1.0f, 0.0f, 20.0f, false, 0);
    quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].colour2, 0xFFFF32FFu);
    EXPECT_EQ(quads[1].colour2, 0xFF000000u);
    EXPECT_EQ(Overlay().GetColourIndex(), 1);
}

TEST_F(DebugMainTest, LabelsAreDrawnAtTheProjectedPointInTheNextFrame) {
    // Eye at the origin looking along z; a point 10 ahead lands at (110, 47.5) of the 200 × 100 view.
    view->SetProjection(CMatMatrix43(), 1.0f, 1.0f);
    // x is 1 / 10 = 0.1, so (1 + 0.1) × 100 = 110; y is 0.5 / 10 = 0.05, so (1 - 0.05) × 50 =
    // 47.5.
    const CMatVector2 at = CDebugMain::WorldToScreen(*view, {1.0f, 0.5f, 10.0f});
    EXPECT_NEAR(at.x, 110.0f, 1e-3f);
    EXPECT_NEAR(at.y, 47.5f, 1e-3f);

    Overlay().AddLabel("hi", {1.0f, 0.5f, 10.0f});
    EXPECT_TRUE(Quads().empty());
    // Draw turns the queued label into text after its flush, so the glyphs appear on screen one
    // Draw later.
    EXPECT_EQ(Overlay().Draw(*view), 1);
    EXPECT_EQ(Overlay().GetLabelCount(), 0u);
    const std::vector<SQuad> quads = Quads();  // waiting for the next flush
    // A plus sign marks the projected point itself, followed by the two letters of the label.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(Text(), "+hi");
    EXPECT_NEAR(quads[0].left, 110.0f, 1e-3f);
    EXPECT_NEAR(quads[0].top, 47.5f - 16.0f, 1e-3f);
    EXPECT_NEAR(quads[1].left, 110.0f, 1e-3f);
    EXPECT_NEAR(quads[1].top, 37.5f - 16.0f, 1e-3f);  // ten pixels higher
    display.Device().ClearCalls();
    Overlay().Draw(*view);
    EXPECT_EQ(display.Device().CallsStartingWith("Draw").size(), 1u);  // one batch, one call
    EXPECT_TRUE(Quads().empty());
}

TEST_F(DebugMainTest, BoxesMeshesAndTheScene) {
    // Boxes and meshes are drawn immediately, so the view has to be begun here rather than by
    // Draw.
    ASSERT_TRUE(view->Begin(1));
    display.Device().ClearCalls();
    Overlay().DrawBoxColoured(*view, 0xFF336699u, CGeoAABox(0, 0, 0, 1, 2, 3));
    Overlay().DrawBox(*view, CGeoAABox(0, 0, 0, 1, 1, 1));
    // The 12 edges as lines.
    EXPECT_EQ(display.Device().CallsStartingWith("Draw"),
              (std::vector<std::string>(2, "DrawIndexedPrimitive(2,0,0,8,0,12)")));

    CGeoMesh mesh;
    mesh.GetVertices() = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
    mesh.GetIndices() = {0, 1, 2, 2, 1, 3};
    CMatMatrix43 transform;
    transform.t = {5.0f, 6.0f, 7.0f};
    display.Device().ClearCalls();
    Overlay().DrawMesh(*view, transform, mesh);
    EXPECT_EQ(display.Device().CallsStartingWith("Draw"), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"});
    // Three registers of four floats hold the transform, with the translation in the last
    // component of each: elements 3, 7 and 11.
    float c[12] = {};
    display.Device().GetVertexShaderConstantF(0, c, 3);
    EXPECT_EQ(c[3], 5.0f);
    EXPECT_EQ(c[7], 6.0f);
    EXPECT_EQ(c[11], 7.0f);
    view->End();

    // Nodes in front of the eye, within the far distance, are found; one behind is not.
    EXPECT_TRUE(Overlay().VisitScene(*view).empty());  // no scene
    CTestDrwScene scene;
    CDrwNode ahead(&scene), behind(&scene);
    // The camera stands at (500, 1, 0) looking along z, so this box is about 100 ahead, while the
    // other ends 50 behind it.
    scene.GetDAQ().AddElement(&ahead, 0, CGeoAABox(499, 0, 99, 501, 2, 101));
    scene.GetDAQ().AddElement(&behind, 0, CGeoAABox(499, 0, -60, 501, 2, -50));
    CMatMatrix43 camera;
    camera.t = {500.0f, 1.0f, 0.0f};
    view->SetProjection(camera, 1.0f, 1.0f);
    Overlay().SetScene(&scene);
    EXPECT_EQ(Overlay().VisitScene(*view), std::vector<CDrwNode*>{&ahead});
    // The nodes are destroyed before the scene, which was declared first, so they are taken out
    // while their pointers are still valid.
    scene.GetDAQ().DeleteElement(&ahead, 0);
    scene.GetDAQ().DeleteElement(&behind, 0);
}

TEST_F(DebugMainTest, AFontThatDoesNotLoadLeavesTheOverlayWithoutText) {
    FmtFont bad = OverlayFont();
    // Entry 10 belongs to code 42, the asterisk. One bad entry is enough to reject the whole font,
    // even though the text drawn below does not use it.
    bad.map[10] = 500;  // past the 95 glyphs
    WriteFont(FmtWriteFont(bad));
    ASSERT_EQ(Overlay().GetFont(), nullptr);
    bool logged = false;
    for (std::size_t i = 0; i < CDbgLogger::GetInstance().GetConsoleLineCount(); ++i) {
        const std::string line = CDbgLogger::GetInstance().GetConsoleLine(i);
        // Both parts must stand in the same line, so the message names the file as well as the
        // offending glyph.
        logged |= line.find("system.dft") != std::string::npos && line.find("glyph 500") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    Overlay().DrawText(*view, "abc", 0.0f, 20.0f, false);
    Overlay().AddLabel("label", {0, 0, 1});
    EXPECT_EQ(Overlay().Draw(*view), 1);
    // Neither the text nor the label made a batch, yet Draw succeeded.
    EXPECT_TRUE(Overlay().GetBatchRenderer().GetBatches().empty());

    // A missing font file likewise.
    overlay.reset();
    std::filesystem::remove("base/ui/fonts/system.dft");
    EXPECT_EQ(Overlay().GetFont(), nullptr);
}

TEST_F(DebugMainTest, OneProcessWideOverlayPerMap) {
    EXPECT_EQ(GetDebugOverlay(), nullptr);
    CTestDrwScene scene;
    CDebugMain& first = CreateDebugOverlay(&scene);
    EXPECT_EQ(GetDebugOverlay(), &first);
    EXPECT_EQ(first.GetScene(), &scene);
    // Registered so that the count of 0 below proves that the next overlay does not inherit pages.
    first.RegisterPage([](CDspView&) {});
    CDebugMain& second = CreateDebugOverlay(nullptr);  // the next map's: starts without pages
    EXPECT_EQ(GetDebugOverlay(), &second);
    EXPECT_EQ(second.GetPageCount(), 0u);
    DestroyDebugOverlay();
    EXPECT_EQ(GetDebugOverlay(), nullptr);
    DestroyDebugOverlay();  // none: nothing happens
}
