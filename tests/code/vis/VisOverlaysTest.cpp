// The overlay nodes above an entity over the recording display: caption projection and glyphs, the rising
// digit, the health bar's geometry, colours and switch, and the selection ring's kinds, sizes and fade-out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DonutMesh.h"
#include "DrwBatchRenderer.h"
#include "DrwMeshNode.h"
#include "DrwNodeBoneLink.h"
#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtFontFile.h"
#include "FsFileSystem.h"
#include "GdEntityTestKit.h"
#include "MatMatrix44.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "TrnDecalNodeDynamic.h"
#include "UIFont.h"
#include "UIFontManager.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisOverlayFacts.h"
#include "VisOverlays.h"
#include "VisTestClock.h"
#include "VisTime.h"

namespace {

// A notification node standing in a box of 1 × height × 1 at its position; the box can be taken away.
class CBoxAnchor : public CVisNotificationNode {
public:
    // Both members are initialised before the body runs, so a volume update caused by SetTransform
    // already sees the height and hasBox.
    CBoxAnchor(CGdEntity* entity, float h = 2.0f) : CVisNotificationNode(nullptr, entity), height(h) {
        SetTransform(CMatMatrix43{});  // placed: the box is there
    }
    // Clears first, so a node without its box ends up with empty volumes and not with the previous
    // ones. The box stands on the position: at the origin with height 2 it runs from (-0.5, 0,
    // -0.5) to (0.5, 2, 0.5). A change of hasBox counts only from the next volume update, so a
    // test that changes it sets the transform again.
    void UpdateVolumes() override {
        m_Volumes.Clear();
        if (!hasBox) return;
        const CMatVector3 p = GetWorldTransform().t;
        m_Volumes.SetBBox(CDrwVolumes::Draw,
                          CGeoAABox(p.x - 0.5f, p.y, p.z - 0.5f, p.x + 0.5f, p.y + height, p.z + 0.5f));
    }
    float height;
    bool hasBox = true;

protected:
    // Used when ShowHealthBar(true) builds the bar: a fill of 1 and an offset of (0, 2.5, 0) from
    // the owner, the offset the camera test expects back.
    std::unique_ptr<CVisHealthBar> CreateHealthBar() override {
        return std::make_unique<CVisHealthBar>(*this, 1.0f, 0.0f, 2.5f, 0.0f);
    }
};

// Figures and buildings of the test by entity.
class CFactsDouble : public IVisOverlayFacts {
public:
    // Looks the entity up by its address. An entity that was not entered gives false and leaves
    // the caller's facts untouched. Tests enter entities with operator[], so fields they do not
    // set keep the defaults of the struct.
    bool GetFigure(const CGdEntity& entity, SVisFigureFacts& facts) const override {
        const auto it = figures.find(&entity);
        if (it == figures.end()) return false;
        facts = it->second;
        return true;
    }
    bool GetBuilding(const CGdEntity& entity, SVisBuildingFacts& facts) const override {
        const auto it = buildings.find(&entity);
        if (it == buildings.end()) return false;
        facts = it->second;
        return true;
    }
    std::map<const CGdEntity*, SVisFigureFacts> figures;
    std::map<const CGdEntity*, SVisBuildingFacts> buildings;
};

// Glyph 'a' advances 1.25 × 16 = 20 pixels.
FmtFont CaptionFont() {
    // A font with a single character, so the caption "aa" is two equal glyphs and 40 pixels wide
    // at size 16. The width can then be worked out by hand in the projection test.
    FmtFont font;
    font.first = 'a';
    font.last = 'a';
    font.size = 16.0f;
    font.pages = {"page0.tga"};
    font.map = {0};
    font.glyphs = {{0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.25f, 1.0f, -1.0f, 0, 0xFF000000u}};
    return font;
}

class VisOverlaysTest : public ::testing::Test {
protected:
    // Builds the world the overlays read from: a view with a known projection, a timer with a
    // fixed step, the time and manager singletons, and the facts double in place of the entities'
    // own answers. Overlays can be created only after this, since they take materials, meshes and
    // textures from the manager.
    void SetUp() override {
        view = display.display->CreateView("Vis", -1, 0);
        ASSERT_NE(view, nullptr);
        // The centre is pixel (100, 50), and one unit of projected x is 100 pixels.
        view->SetViewport(0, 0, 200, 100);
        // At the origin looking along +z; x and y scale 1, depth 1..100.
        CDspCamera camera;
        camera.SetCameraMatrix(CMatMatrix43{});
        CMatMatrix44 projection;
        // Depth becomes (q·z - q·n) / z with q = 100/99: 0 at z = 1 and 1 at z = 100. The 1 in
        // m[2][3] copies z into w, so x and y are divided by the depth.
        const float n = 1.0f, f = 100.0f, q = f / (f - n);
        projection.m[2][2] = q;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -q * n;
        projection.m[3][3] = 0.0f;
        camera.SetProjectionMatrix(projection);
        view->SetCamera(camera);

        // Drops a timer left by an earlier test, so the fixed step applies to a fresh instance and
        // no real time enters the results.
        CBaseTimer::DestroyTheInstance();
        CBaseTimer::GetInstance().SetFixedDelta(0.05f);
        time = CVisTime::CreateInstance(false);
        manager = CVisManager::CreateInstance();
        IVisOverlayFacts::Set(&facts);
    }
    // Undoes the setup. The facts pointer goes first, because it points into the fixture, and the
    // overlay switches return to their defaults, because they outlive a test. The time and manager
    // singletons go in the reverse order of their creation.
    void TearDown() override {
        IVisOverlayFacts::Set(nullptr);
        CVisMain::GetOverlaySwitches() = SVisOverlaySwitches{};
        CVisManager::DestroyInstance();
        CVisTime::DestroyInstance();
        CBaseTimer::DestroyTheInstance();
        view->Release();
        CGdIdAdministration::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // The next clock frame at `seconds`; the frame timer moves by its fixed step.
    void Frame(double seconds) {
        // Two clocks move here: the timer by its fixed 0.05 s, whatever the argument, and the
        // visual time to the absolute value `seconds`. The integer count is cut off, so 0.25 s
        // gives 2. Callers must pass rising times to get new frames.
        CBaseTimer::GetInstance().Update();
        time->Update(seconds, static_cast<std::uint32_t>(seconds * 10.0), 0.0, 10.0f);
    }
    // Frames of 0.05 s from `start` until the node's update reports it gone (at most ten).
    bool FadesAway(CDrwNode& node, double start) {
        // Pass the time of the last frame as `start`, so the clock goes on from there. A false
        // result from Update means that the node has been deleted, so the loop returns at once and
        // callers must not touch the node afterwards. Ten frames allow the fade 0.5 s.
        for (int i = 1; i <= 10; ++i) {
            Frame(start + 0.05 * i);
            if (!node.Update(*view)) return true;
        }
        return false;
    }
    CUIFont& LoadFonts() {
        // Writes the one-glyph font to the temporary directory, loads it as "Medium" and hands the
        // font manager to the visual manager. It must run before a text is created that should
        // have a font; a test that leaves it out gets texts without one.
        dir.WriteFile("caption.dft", FmtWriteFont(CaptionFont()));
        CUIFont& font = fonts.AddFont("Medium", (dir / "caption.dft").string());
        font.SetSize(16.0f, 0.0f);
        manager->SetFontManager(&fonts);
        return font;
    }

    // Declared before `home`, whose initialiser uses its path; members are built in this order and
    // destroyed in reverse.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CTestRecordingDisplay display{0x300, 0x300};
    CVisTestClock clock;
    CDspView* view = nullptr;
    CVisTime* time = nullptr;
    CVisManager* manager = nullptr;
    CUIFontManager fonts;
    CFactsDouble facts;
};

// Reads three floats from `rgb`. The small tolerance covers rounding in colours that come from a
// division by 255.
void ExpectColour(const float* rgb, float r, float g, float b, const std::string& what) {
    EXPECT_NEAR(rgb[0], r, 1e-6f) << what;
    EXPECT_NEAR(rgb[1], g, 1e-6f) << what;
    EXPECT_NEAR(rgb[2], b, 1e-6f) << what;
}

}  // namespace

// ---- caption and digit ----

TEST_F(VisOverlaysTest, TextLandsCentredOverItsProjectionAndDrawsItsGlyphs) {
    LoadFonts();
    CBoxAnchor anchor(nullptr);
    CMatMatrix43 at;
    // Straight ahead of the camera at depth 10, so the anchor projects to the centre of the
    // viewport.
    at.t = {0, 0, 10};
    anchor.SetTransform(at);
    CVisText text(anchor, L"aa", "Medium", {0, 0, 0}, 0xFF3366CCu, true);
    ASSERT_NE(text.GetFont(), nullptr);
    EXPECT_EQ(text.GetParent(), &anchor);
    EXPECT_EQ(text.GetRenderMask(), 32u);
    EXPECT_EQ(text.GetPassMask() & 0x1000Au, 0u);

    ASSERT_TRUE(text.Update(*view));
    // The centre at 100 less half of the 40 pixel caption.
    EXPECT_FLOAT_EQ(text.GetScreenX(), 100.0f - 20.0f);
    EXPECT_FLOAT_EQ(text.GetScreenY(), 50.0f);
    // Tracking: the text's left end lies 20 pixels (0.2 in x at depth 10, so 2 units) from the node.
    const CGeoAABox& box = text.GetBox();
    // 20 pixels are 0.2 in projected x, times depth 10 makes 2 units; the remaining 0.001 is a
    // margin on each side. In y and z the box has only that margin.
    EXPECT_NEAR(box.max.x - 0.0f, 2.001f, 1e-3f);
    EXPECT_NEAR(box.min.x, -2.001f, 1e-3f);
    EXPECT_NEAR(box.max.y, 0.001f, 1e-4f);
    EXPECT_NEAR(box.max.z - 10.0f, 0.001f, 1e-3f);

    CDrwRenderQueue queue(view);
    const auto& batches = manager->GetBatchRenderer()->GetBatches();
    queue.Begin(nullptr, 8);  // the reflection's gathering adds nothing
    text.Render(queue, 0.0f);
    EXPECT_TRUE(batches.empty());
    queue.Begin(nullptr, 1);
    text.Render(queue, 0.0f);
    ASSERT_EQ(batches.size(), 1u);
    const auto& bytes = batches.begin()->second.bytes;
    // Each glyph is two triangles with six vertices of their own.
    ASSERT_EQ(bytes.size(), 12 * sizeof(SUIFontVertex));  // two glyph quads
    SUIFontVertex first;
    // The batch holds raw bytes, so the first vertex is copied out before its fields are read.
    std::memcpy(&first, bytes.data(), sizeof first);
    EXPECT_EQ(first.colour1, 0xFF000000u);
    EXPECT_EQ(first.colour2, 0xFF3366CCu);
    // Turns projected x back into pixels: (x + 1) · 100. The glyph must start at the caption's
    // left end, pixel 80, within a pixel and a half.
    EXPECT_NEAR((first.x + 1.0f) * 100.0f, 80.0f, 1.5f);
}

TEST_F(VisOverlaysTest, TextWithoutFontKeepsItsAnchorsBoxAndLeavesWhenTheAnchorLosesIt) {
    CBoxAnchor anchor(nullptr);
    anchor.SetText(L"aa", {0, 3, 0}, 0xFFFFFFFFu);  // no font manager: no font
    CVisText* text = anchor.GetOverlays()->text.get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont(), nullptr);
    EXPECT_EQ(text->GetOffset(), (CMatVector3{0, 3, 0}));
    // The anchor stands at the origin, so the world position equals the offset.
    EXPECT_EQ(text->GetWorldTransform().t, (CMatVector3{0, 3, 0}));
    EXPECT_TRUE(text->Update(*view));
    CDrwRenderQueue queue(view);
    queue.Begin(nullptr, 1);
    text->Render(queue, 0.0f);
    EXPECT_TRUE(manager->GetBatchRenderer()->GetBatches().empty());
    // The text takes over the anchor's box as it is, without moving it by the offset of 3.
    const CGeoAABox box = text->GetVolumes().GetBBox(CDrwVolumes::Draw);
    EXPECT_EQ(box.min, (CMatVector3{-0.5f, 0.0f, -0.5f}));
    EXPECT_EQ(box.max, (CMatVector3{0.5f, 2.0f, 0.5f}));

    // Clearing the flag alone changes nothing; the SetTransform that follows brings the volumes up
    // to date.
    anchor.hasBox = false;
    anchor.SetTransform(CMatMatrix43{});
    // The text is destroyed in this call, so from here on only the anchor may be asked.
    EXPECT_FALSE(text->Update(*view));  // gone through its anchor
    EXPECT_EQ(anchor.GetOverlays()->text, nullptr);
    EXPECT_TRUE(anchor.GetChildren().empty());
}

TEST_F(VisOverlaysTest, DigitRisesFromTheAnchorsTopAndDiesAfterThreeSeconds) {
    CBoxAnchor anchor(nullptr, 2.0f);
    Frame(0.0);
    // The test never deletes this pointer. The digit hangs on the anchor and removes itself in the
    // update that ends its life.
    auto* digit = new CVisDigit(anchor, L"12", "Large", {0.5f, 9.0f, 0.0f}, 0xFF00FF00u, false);
    ASSERT_EQ(anchor.GetChildren().size(), 1u);
    // The 9 given as y is ignored and the box height of 2 takes its place; x and z are kept.
    EXPECT_EQ(digit->GetLocalTransform().t, (CMatVector3{0.5f, 2.0f, 0.0f}));  // y from the anchor's height

    bool alive = true;
    for (int i = 1; i <= 12; ++i) {
        Frame(0.25 * i);
        alive = digit->Update(*view);
        ASSERT_TRUE(alive) << i;
        // Without this guard the two updates per frame would count 6 seconds instead of 3.
        EXPECT_TRUE(digit->Update(*view));  // the same frame changes nothing
    }
    // Twelve steps of 0.25 s add up to exactly 3, and the digit is still alive at that limit; only
    // the next frame goes past it.
    EXPECT_DOUBLE_EQ(digit->GetElapsed(), 3.0);
    // A rise of 7.5 units in 3 seconds, on average 2.5 a second.
    EXPECT_NEAR(digit->GetLocalTransform().t.y - 2.0f, 7.5f, 1e-4f);
    Frame(3.25);
    EXPECT_FALSE(digit->Update(*view));  // deleted
    EXPECT_TRUE(anchor.GetChildren().empty());
}

// ---- health bar ----
TEST(OverlaySizeTest, FiguresTakeTwiceTheirRadiusUpToThree) {
    // The size is not a plain clamp: it may exceed 3 a little, and a figure of radius 1.59 gets a
    // larger overlay than one of radius 1.6.
    const std::pair<float, float> cases[] = {
        {0.5f, 1.0f}, {1.5f, 3.0f}, {1.59f, 3.18f}, {1.6f, 3.0f}, {2.0f, 3.0f}};
    for (const auto& [radius, size] : cases) EXPECT_FLOAT_EQ(VisFigureOverlaySize(radius), size) << radius;
}

TEST_F(VisOverlaysTest, FillColourRunsFromRedOverYellowToGreen) {
    struct Case {
        float fill, r, g;
    };
    // The values fit red = 2 · (1 - fill) and green = 2 · fill, each held at 1. At 0.75 red is 0.5
    // and green would be 1.5, so it stays 1.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f}, {0.75f, 0.5f, 1.0f}, {0.5f, 1.0f, 1.0f}, {0.25f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        float rgb[3];
        CVisHealthBar::FillColour(c.fill, rgb);
        ExpectColour(rgb, c.r, c.g, 0.0f, std::to_string(c.fill));
    }
    const float green[3] = {0.0f, 1.0f, 0.0f};
    // Packed with alpha in the top byte, then red, green and blue; alpha is full although the
    // input has none.
    EXPECT_EQ(CVisHealthBar::PackColour(green), 0xFF00FF00u);
}

TEST_F(VisOverlaysTest, HealthBarGeometryFollowsTheFillOncePerFrame) {
    CBoxAnchor owner(nullptr);
    CVisHealthBar bar(owner, 1.0f, 0.0f, 2.5f, 0.0f);
    EXPECT_EQ(bar.GetMaterial(), manager->GetHealthBarMaterial());
    EXPECT_EQ(bar.GetFlags() & CDrwNode::FlagPickable, 0u);
    EXPECT_EQ(bar.GetRenderMask(), 32u);
    EXPECT_FLOAT_EQ(bar.GetWidthScale(), 1.0f);  // no entity
    const auto& mesh = bar.GetMesh();
    // Vertices 0 to 3 are the coloured fill and 4 to 7 the black frame, two triangles each.
    EXPECT_EQ(mesh.Indices(), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Held by reference, so the checks below see the vertices that Update rewrites.
    const auto& v = mesh.Vertices();
    ASSERT_EQ(v.size(), 8u);
    const float frame[4][2] = {{-0.5f, -0.05f}, {-0.5f, 0.05f}, {0.5f, 0.05f}, {0.5f, -0.05f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[4 + i].x, frame[i][0]);
        EXPECT_EQ(v[4 + i].y, frame[i][1]);
        EXPECT_EQ(v[4 + i].z, 0.0f);
        EXPECT_EQ(v[4 + i].diffuse, 0xFF000000u);
    }
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].u, 1.0f);

    struct Case {
        float fill, half;
        std::uint32_t colour;
    };
    // The fill shrinks from both ends towards the middle: half its width is fill · 0.5, so 0.5
    // leaves x from -0.25 to 0.25.
    const Case cases[] = {{1.0f, 0.5f, 0xFF00FF00u}, {0.5f, 0.25f, 0xFFFFFF00u}, {0.0f, 0.0f, 0xFFFF0000u}};
    double t = 0.0;
    for (const Case& c : cases) {
        bar.SetFill(c.fill);
        // Each case needs a new frame, because the bar rewrites its geometry at most once per
        // frame.
        Frame(t += 0.05);
        ASSERT_TRUE(bar.Update(*view));
        EXPECT_EQ(v[0].x, -c.half) << c.fill;
        EXPECT_EQ(v[2].x, c.half) << c.fill;
        EXPECT_EQ(v[1].y, 0.05f);
        // The fill lies at z = -0.1 and the frame at 0, which puts the fill nearer to a viewer
        // looking along +z.
        EXPECT_EQ(v[3].z, -0.1f);
        EXPECT_EQ(v[0].diffuse, c.colour) << c.fill;
    }

    bar.SetFill(1.0f);  // the same frame: no change
    EXPECT_TRUE(bar.Update(*view));
    // Still the width of the empty bar from the last case.
    EXPECT_EQ(v[2].x, 0.0f);

    // Switched off: no update and nothing queued.
    CVisMain::GetOverlaySwitches().healthBars = false;
    Frame(t += 0.05);
    // A bar that is switched off reports itself alive, so it is kept. The waiting fill of 1 is not
    // written even though a new frame has begun.
    EXPECT_TRUE(bar.Update(*view));
    EXPECT_EQ(v[2].x, 0.0f);
    CDrwRenderQueue queue(view);
    queue.Begin(nullptr, 1);
    queue.AddEntry(bar);
    queue.Sort(1000.0f);
    EXPECT_TRUE(queue.GetRecords().empty());
    CVisMain::GetOverlaySwitches().healthBars = true;
    // The same bar is queued again as a counter-check: with the switch on it gives one record, so
    // the empty list above was due to the switch.
    queue.Begin(nullptr, 1);
    queue.AddEntry(bar);
    queue.Sort(1000.0f);
    ASSERT_EQ(queue.GetRecords().size(), 1u);
    EXPECT_EQ(queue.GetRecords()[0].material, manager->GetHealthBarMaterial());
}

TEST_F(VisOverlaysTest, HealthBarTurnsToTheCameraScaledAndLeavesThroughItsOwner) {
    // Declared ahead of the anchors, so the entities outlive the nodes that refer to them.
    TestEntity figure(CGdEntity::CATEGORY_FIGURE), building(CGdEntity::CATEGORY_BUILDING);
    facts.figures[&figure].cylinderRadius = 2.0f;  // 4.0 is over 3.2: 3.0
    facts.buildings[&building].barScale = 2.5f;
    {
        CBoxAnchor owner(&building);
        CVisHealthBar bar(owner, 0.5f, 0.0f, 1.0f, 0.0f);
        EXPECT_FLOAT_EQ(bar.GetWidthScale(), 2.5f);
        // The colour follows from the constructor's fill of 0.5; no update has run yet.
        ExpectColour(bar.GetColour(), 1.0f, 1.0f, 0.0f, "half full");
        // The joint form hangs on the skeleton (without one: the owner's model frame).
        CVisHealthBar jointBar(owner, nullptr, "head", 1.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_NE(dynamic_cast<CDrwNodeTranslationBoneLink*>(jointBar.GetLink()), nullptr);
        EXPECT_EQ(jointBar.GetWorldTransform().t, (CMatVector3{0, 1, 0}));
    }
    CBoxAnchor owner(&figure);
    CMatMatrix43 at;
    at.t = {4, 0, 0};
    owner.SetTransform(at);
    owner.ShowHealthBar(true);
    CVisHealthBar* bar = owner.GetOverlays()->healthBar.get();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetWidthScale(), 3.0f);
    // The width scale sits in row 0 only, so the bar grows sideways and keeps its height.
    EXPECT_EQ(bar->GetLocalTransform().GetRow(0), (CMatVector3{3, 0, 0}));
    EXPECT_EQ(bar->GetWorldTransform().t, (CMatVector3{4, 2.5f, 0}));

    // A camera turned a quarter about y: the bar takes the inverse rotation, keeps its offset, scales row 0.
    CDspCamera camera = view->GetCamera();
    CMatMatrix43 turned;
    // The inverse of a rotation is its transpose, with rows (0, 0, 1), (0, 1, 0) and (-1, 0, 0).
    // Row 0 times the width scale 3 gives the (0, 0, 3) expected below, and row 2 stays (-1, 0,
    // 0).
    turned.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    camera.SetCameraMatrix(turned);
    view->SetCamera(camera);
    Frame(0.05);
    ASSERT_TRUE(bar->Update(*view));
    EXPECT_EQ(bar->GetLocalTransform().GetRow(0), (CMatVector3{0, 0, 3}));
    EXPECT_EQ(bar->GetLocalTransform().GetRow(2), (CMatVector3{-1, 0, 0}));
    EXPECT_EQ(bar->GetLocalTransform().t, (CMatVector3{0, 2.5f, 0}));
    EXPECT_GT(bar->GetOpacity(), 0.0f);
    const CGeoAABox box = bar->GetVolumes().GetBBox(CDrwVolumes::Draw);
    // The draw box is the mesh's own extent moved to the bar's position, without turn or scale: 4
    // - 0.5, 2.5 - 0.05 and 0 - 0.1.
    EXPECT_EQ(box.min, (CMatVector3{3.5f, 2.45f, -0.1f}));

    owner.HideOverlays(true);
    EXPECT_FALSE(bar->IsVisible());
    // Only starts the fade. The bar stays in the overlays until an update finds it faded out, and
    // `bar` is invalid after the next check.
    owner.ShowHealthBar(false);
    EXPECT_TRUE(FadesAway(*bar, 0.05));
    EXPECT_EQ(owner.GetOverlays()->healthBar, nullptr);
    EXPECT_TRUE(owner.GetChildren().empty());
}

// ---- selection ring ----

TEST_F(VisOverlaysTest, RingKindsHaveTheirColours) {
    struct Case {
        int kind;
        float r, g, b;
    };
    // Kinds 1 and 3 share light green, 6 and 8 red, 10 and 12 blue, and 4 is dark green. The last
    // two rows, 2 and 0, are white.
    const Case cases[] = {{1, 111, 255, 106},  {3, 111, 255, 106}, {4, 0, 96, 0},
                          {6, 255, 109, 90},   {8, 255, 109, 90},  {10, 106, 183, 255},
                          {12, 106, 183, 255}, {2, 255, 255, 255}, {0, 255, 255, 255}};
    for (const Case& c : cases) {
        float rgb[3];
        CVisDonutDecal::KindColour(c.kind, rgb);
        ExpectColour(rgb, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, std::to_string(c.kind));
    }
    // The counts fit the circumference, size · pi, cut to a whole number and held between 20 and
    // 50. Size 7 gives 21.99 and so 21; size 3 gives 9.4 and is raised to 20; size 20 gives 62.8
    // and is lowered to 50.
    const std::pair<float, std::uint32_t> segments[] = {
        {10.0f, 31}, {3.0f, 20}, {20.0f, 50}, {6.5f, 20}, {7.0f, 21}};
    for (const auto& [size, count] : segments) EXPECT_EQ(CVisDonutDecal::RingSegments(size), count) << size;
}

TEST_F(VisOverlaysTest, BuildingsGetARingMeshThatTakesTheKindsColour) {
    TestEntity building(CGdEntity::CATEGORY_BUILDING);
    facts.buildings[&building].ringHalfSize = 5.0f;
    CBoxAnchor owner(&building);
    owner.SetDonut(1);
    CVisDonutDecal* ring = owner.GetOverlays()->donut.get();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetParent(), &owner);
    EXPECT_NE(dynamic_cast<CDrwNodeTranslationLink*>(ring->GetLink()), nullptr);
    EXPECT_EQ(ring->GetFlags() & CDrwNode::FlagPickable, 0u);
    // The facts give half the size, so 5 becomes 10.
    EXPECT_FLOAT_EQ(ring->GetSize(), 10.0f);
    EXPECT_EQ(ring->GetDecal(), nullptr);
    CDrwMeshNode* mesh = ring->GetRingNode();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetParent(), ring);
    EXPECT_EQ(mesh->GetRenderMask(), 32u);
    EXPECT_EQ(mesh->GetPassMask() & 0x1000Au, 0u);
    // Asking the manager with the same values returns the same mesh, so rings of equal shape share
    // it. The colour therefore belongs in the ring's material and not in the mesh. The 31 is the
    // segment count for size 10.
    EXPECT_EQ(mesh->GetMesh(), manager->GetRingMesh({5.0f, 0.033f, 31u, 10u}));
    ASSERT_EQ(mesh->GetMaterial(), ring->GetRingMaterial());
    ExpectColour(ring->GetRingMaterial()->monoColor, 111 / 255.0f, 1.0f, 106 / 255.0f, "kind 1");

    owner.SetDonut(6);
    // A new kind recolours the existing ring; it is not replaced and its fade does not turn back.
    EXPECT_EQ(owner.GetOverlays()->donut.get(), ring);
    ExpectColour(ring->GetRingMaterial()->monoColor, 1.0f, 109 / 255.0f, 90 / 255.0f, "kind 6");
    EXPECT_EQ(ring->GetState(), CVisFadeNode::StateFadingIn);
}

TEST_F(VisOverlaysTest, FiguresGetASizeDecalOrATurningHeroDecal) {
    TestEntity soldier(CGdEntity::CATEGORY_FIGURE), hero(CGdEntity::CATEGORY_FIGURE),
        worker(CGdEntity::CATEGORY_FIGURE), titan(CGdEntity::CATEGORY_FIGURE);
    // The values are cylinder radius, radius type, flags, task and owner. The radius type picks
    // the decal texture, while the radius sets the size.
    facts.figures[&soldier] = {2.0f, 7, 0, 1, 1};  // radius type above 3: the size-3 texture
    facts.figures[&hero] = {1.0f, 1, 0, 3, 1};
    facts.figures[&worker] = {0.5f, 1, 0, 5, 1};
    facts.figures[&titan] = {1.0f, 1, 0x1, 1, 1};  // flag 0x1: the ring mesh

    CBoxAnchor a(&soldier), b(&hero), c(&worker), d(&titan);
    a.SetDonut(10);
    const CVisDonutDecal* ring = a.GetOverlays()->donut.get();
    ASSERT_NE(ring->GetDecal(), nullptr);
    // Radius 2 doubles to 4, which is over the limit, so the size is 3.
    EXPECT_FLOAT_EQ(ring->GetSize(), 3.0f);
    EXPECT_FALSE(ring->IsTurning());
    EXPECT_EQ(ring->GetDecal()->GetParent(), ring);
    EXPECT_EQ(ring->GetDecal()->GetRenderMask(), 32u);
    EXPECT_EQ(ring->GetDecal()->GetMaterial().GetTexture(),
              static_cast<CDspTexture*>(manager->GetSizeDecalTexture(3)));
    EXPECT_EQ(ring->GetParent(), &a);
    // The anchor has the ring as its only child, because the decal hangs below the ring.
    EXPECT_EQ(a.GetChildren().size(), 1u);

    b.SetDonut(1);
    CVisDonutDecal* heroRing = b.GetOverlays()->donut.get();
    EXPECT_TRUE(heroRing->IsTurning());
    // The doubled radius of 2.0 times 1.2; the hero decal is larger than a plain figure's.
    EXPECT_FLOAT_EQ(heroRing->GetSize(), 2.4f);
    EXPECT_EQ(heroRing->GetDecal(), nullptr);
    ASSERT_NE(heroRing->GetHeroDecal(), nullptr);
    EXPECT_EQ(heroRing->GetHeroDecal()->GetMaterial().GetTexture(),
              static_cast<CDspTexture*>(manager->GetSelectionDecalTexture(true)));
    // A copy, so the comparison after SetKind is made against the colour from before the call.
    const auto kept = heroRing->GetHeroDecal()->GetMaterial().colorRGB;
    EXPECT_NEAR(kept[0], 111 / 255.0f, 1e-6f);
    heroRing->SetKind(6);  // later colours do not reach the hero decal
    EXPECT_EQ(heroRing->GetHeroDecal()->GetMaterial().colorRGB, kept);
    ExpectColour(heroRing->GetSecondColour(), kept[0], kept[1], kept[2], "second colour");
    EXPECT_EQ(heroRing->GetParent(), &b);

    c.SetDonut(1);  // a worker's ring is blue whatever the kind
    const CVisDonutDecal* workerRing = c.GetOverlays()->donut.get();
    ASSERT_NE(workerRing->GetDecal(), nullptr);
    ExpectColour(workerRing->GetDecal()->GetMaterial().colorRGB.data(), 106 / 255.0f, 183 / 255.0f, 1.0f,
                 "task 5");
    EXPECT_EQ(workerRing->GetDecal()->GetMaterial().GetTexture(),
              static_cast<CDspTexture*>(manager->GetSizeDecalTexture(1)));

    d.SetDonut(1);
    const CVisDonutDecal* titanRing = d.GetOverlays()->donut.get();
    EXPECT_EQ(titanRing->GetDecal(), nullptr);
    ASSERT_NE(titanRing->GetRingNode(), nullptr);
    // Radius 1 gives size 2, whose 6 segments are raised to the minimum of 20.
    EXPECT_EQ(titanRing->GetRingNode()->GetMesh(), manager->GetRingMesh({1.0f, 0.033f, 20u, 10u}));
}

TEST_F(VisOverlaysTest, ObjectsSizeTheirDecalByTheirBox) {
    TestEntity stone(CGdEntity::CATEGORY_OBJECT), portal(CGdEntity::CATEGORY_PORTAL_POINT);
    CBoxAnchor a(&stone), b(&portal);
    a.SetDonut(4);
    const CVisDonutDecal* ring = a.GetOverlays()->donut.get();
    // The anchor's height of 2 plays no part in the size.
    EXPECT_FLOAT_EQ(ring->GetSize(), 1.0f);  // the wider of x and z of a 1 × 1 box, rounded up
    ASSERT_NE(ring->GetDecal(), nullptr);
    EXPECT_EQ(ring->GetDecal()->GetMaterial().GetTexture(),
              static_cast<CDspTexture*>(manager->GetSizeDecalTexture(1)));
    ExpectColour(ring->GetDecal()->GetMaterial().colorRGB.data(), 0.0f, 96 / 255.0f, 0.0f, "kind 4");
    EXPECT_EQ(ring->GetParent(), &a);

    b.SetDonut(2);  // any other category: the ring mesh
    const CVisDonutDecal* other = b.GetOverlays()->donut.get();
    EXPECT_EQ(other->GetDecal(), nullptr);
    EXPECT_NE(other->GetRingNode(), nullptr);
}

TEST_F(VisOverlaysTest, RingFollowsTheSwitchTurnsAndIsDeletedAfterFadingOut) {
    TestEntity hero(CGdEntity::CATEGORY_FIGURE);
    // Task 2 turns just as task 3 does in the test above, but with owner 0 no hero decal is made.
    facts.figures[&hero] = {1.0f, 1, 0, 2, 0};  // a hero without owner: turning, no decal
    CBoxAnchor owner(&hero);
    owner.SetDonut(1);
    CVisDonutDecal* ring = owner.GetOverlays()->donut.get();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->IsTurning());
    EXPECT_EQ(ring->GetHeroDecal(), nullptr);

    CVisMain::GetOverlaySwitches().donuts = false;
    Frame(0.05);
    // Hiding by the switch clears only the visible flag. The update still returns true, so the
    // ring is kept and can come back.
    ASSERT_TRUE(ring->Update(*view));
    EXPECT_EQ(ring->GetFlags() & CDrwNode::FlagVisible, 0u);
    CVisMain::GetOverlaySwitches().donuts = true;
    // One frame of the timer (0.05 s) turns the ring by 0.05 × 0.314 radians.
    Frame(0.1);
    // Taken after the new frame and before the update, so the difference covers just one turning
    // step.
    const CMatVector3 before = ring->GetLocalTransform().GetRow(0);
    ASSERT_TRUE(ring->Update(*view));
    EXPECT_NE(ring->GetFlags() & CDrwNode::FlagVisible, 0u);
    const CMatVector3 after = ring->GetLocalTransform().GetRow(0);
    // The direction of row 0 in the x-z plane. One step is about 0.0157 radians, so the two angles
    // can be subtracted without a wrap.
    const float angle = std::atan2(after.z, after.x) - std::atan2(before.z, before.x);
    EXPECT_NEAR(angle, CBaseTimer::GetInstance().GetFrameTime() * CVisDonutDecal::kTurnRate, 1e-5f);
    EXPECT_GT(ring->GetOpacity(), 0.0f);

    owner.SetDonut(0);
    // The ring still exists here, as it is only fading. Once FadesAway has returned true it is
    // gone, and the last checks ask only the owner.
    EXPECT_EQ(ring->GetState(), CVisFadeNode::StateFadingOut);
    EXPECT_TRUE(FadesAway(*ring, 0.1));
    EXPECT_EQ(owner.GetOverlays()->donut, nullptr);
    EXPECT_TRUE(owner.GetChildren().empty());
}
