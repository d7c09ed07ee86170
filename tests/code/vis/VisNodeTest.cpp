/*
 * Tests how a visual node manages its overlays (health bar, ring, caption, dialog icon) and how
 * its per-frame update sets fog and opacity. CBarNode and CColouredNode supply what the overlay
 * code asks a visual for, the logging classes record the order of destruction, and CHalfFog and
 * CTallNode feed the fog and fade rules with known values. Updates work from a view's camera, so
 * it is set first; the dialog tests also advance the clock between updates. Much of the state is
 * static or a singleton, and the fixture and the ends of the dialog tests put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "FsFileSystem.h"
#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"
#include "TestTempDir.h"
#include "VisDialogState.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisOverlays.h"
#include "VisTestClock.h"
#include "VisTime.h"

namespace {

// Null outside the deletion test, and then the logging destructors write nothing.
std::vector<std::string>* g_Deleted = nullptr;

// Logs its own destruction together with whether a dialog icon still hangs below the owner, which
// shows the order in which the holder lets its parts go.
class CLoggedBar : public CVisHealthBar {
public:
    explicit CLoggedBar(CVisNotificationNode* owner) : CVisHealthBar(*owner, 1.0f, 0.0f, 2.0f, 0.0f), m_Owner(owner) {}
    ~CLoggedBar() override {
        // The dialog icon is a child of the owner until the holder deletes it.
        bool dialog = false;
        // This walks the owner's children from within a destructor, so it relies on the owner's
        // node part being alive while its overlays are deleted.
        for (const CDrwNode* child : m_Owner->GetChildren()) dialog |= dynamic_cast<const CVisDialogState*>(child) != nullptr;
        if (g_Deleted) g_Deleted->push_back(dialog ? "bar, dialog alive" : "bar");
    }

private:
    const CDrwNode* m_Owner;
};

class CLoggedAttachment : public CVisNodeBase::CAttachment {
public:
    ~CLoggedAttachment() override {
        if (g_Deleted) g_Deleted->push_back("attachment");
    }
};

// A visual that makes a health bar, as figures and buildings do.
class CBarNode : public CVisNotificationNode {
public:
    using CVisNotificationNode::CVisNotificationNode;
    // Counts the calls of CreateHealthBar, so a test can tell a reused bar from a new one.
    int created = 0;

protected:
    std::unique_ptr<CVisHealthBar> CreateHealthBar() override {
        ++created;
        return std::make_unique<CLoggedBar>(this);
    }
};

class CHalfFog : public IVisFogVisibility {
public:
    // Returned for every position, so the test alone decides how visible the node is.
    std::uint8_t value = 0;
    std::uint8_t GetVisibility(const CMatVector3&) const override { return value; }
};

class VisNodeTest : public ::testing::Test {
protected:
    void SetUp() override { CVisTime::CreateInstance(false); }
    // The fog source and the near-fade switch are static in CVisNode. Both are reset here, also
    // after a failed ASSERT, so that no test leaves its setting or a pointer to its local fog
    // object to the next one.
    void TearDown() override {
        CVisTime::DestroyInstance();
        CVisNode::SetFogVisibility(nullptr);
        CVisNode::SetNearFadeEnabled(true);
    }
};

TEST_F(VisNodeTest, OverlayOperationsCreateOnlyWhatIsAskedFor) {
    CBarNode node(nullptr, nullptr);
    EXPECT_EQ(node.GetOverlays(), nullptr);
    // Asking for kind 0 creates the overlay holder but no ring. Once a ring exists, the same call
    // sets its kind to 0, and RemoveDonut is what takes it away.
    node.SetDonut(0);  // no ring: nothing
    ASSERT_NE(node.GetOverlays(), nullptr);
    EXPECT_EQ(node.GetOverlays()->owner, &node);
    EXPECT_EQ(node.GetOverlays()->donut, nullptr);
    node.SetDonut(3);
    ASSERT_NE(node.GetOverlays()->donut, nullptr);
    EXPECT_EQ(node.GetOverlays()->donut->GetKind(), 3);
    node.SetDonut(0);  // an existing ring takes 0
    ASSERT_NE(node.GetOverlays()->donut, nullptr);
    EXPECT_EQ(node.GetOverlays()->donut->GetKind(), 0);
    node.RemoveDonut();
    EXPECT_EQ(node.GetOverlays()->donut, nullptr);

    node.ShowHealthBar(false);  // hiding a missing bar creates none
    EXPECT_EQ(node.created, 0);
    EXPECT_EQ(node.GetOverlays()->healthBar, nullptr);
    node.ShowHealthBar(true);
    EXPECT_EQ(node.created, 1);
    ASSERT_NE(node.GetOverlays()->healthBar, nullptr);
    EXPECT_EQ(node.GetOverlays()->healthBar->GetState(), CVisFadeNode::StateFadingIn);
    node.ShowHealthBar(false);
    EXPECT_EQ(node.GetOverlays()->healthBar->GetState(), CVisFadeNode::StateFadingOut);
    // Showing again during the fade-out reuses the bar: the count stays at 1.
    node.ShowHealthBar(true);
    EXPECT_EQ(node.created, 1);

    // An empty caption keeps the old one but the overlay is rebuilt.
    node.SetText(L"Gate", {0, 2, 0}, 0xFFFFFFFFu);
    const CVisText* first = node.GetOverlays()->text.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFontName(), "Medium");
    node.SetText(L"", {0, 3, 0}, 0xFF00FF00u);
    ASSERT_NE(node.GetOverlays()->text, nullptr);
    EXPECT_EQ(node.GetCaption(), L"Gate");
    EXPECT_EQ(node.GetOverlays()->text->GetCaption(), L"Gate");
    EXPECT_EQ(node.GetOverlays()->text->GetOffset(), (CMatVector3{0, 3, 0}));

    // Hiding changes visibility and keeps the overlays; the Remove calls below are what make the
    // pointers null.
    node.HideOverlays(true);
    EXPECT_FALSE(node.GetOverlays()->healthBar->IsVisible());
    EXPECT_FALSE(node.GetOverlays()->text->IsVisible());
    node.HideOverlays(false);
    EXPECT_TRUE(node.GetOverlays()->text->IsVisible());
    node.RemoveText();
    node.RemoveHealthBar();
    EXPECT_EQ(node.GetOverlays()->text, nullptr);
    EXPECT_EQ(node.GetOverlays()->healthBar, nullptr);

    // The plain visual's overlay operations do nothing.
    CVisNode plain(nullptr, nullptr);
    plain.SetDonut(2);
    plain.ShowHealthBar(true);
    plain.HideOverlays(true);
    EXPECT_EQ(plain.GetOverlays(), nullptr);
    EXPECT_EQ(plain.GetNotificationOffset(), CMatVector3());
    EXPECT_EQ(plain.GetVisualKind(), 2);
}

TEST_F(VisNodeTest, OverlaysGoBeforeTheAttachment) {
    std::vector<std::string> deleted;
    g_Deleted = &deleted;
    {
        // A raw pointer puts the deletion at a known point, while g_Deleted still refers to the
        // local list.
        auto* node = new CBarNode(nullptr, nullptr);
        node->SetAttachment(std::make_unique<CLoggedAttachment>());
        node->ShowHealthBar(true);
        node->SetDonut(1);
        node->StartDialog(1, {0, 2, 0});
        delete node;
    }
    g_Deleted = nullptr;
    // The ring and the icon log nothing themselves; the icon shows up through the bar's look at
    // the owner's children.
    EXPECT_EQ(deleted, (std::vector<std::string>{"bar, dialog alive", "attachment"}));
}

TEST_F(VisNodeTest, NearFadeOverTheCameraDistance) {
    CMatMatrix43 camera;  // looking along +z from the origin
    struct Case {
        float distance, height, opacity;
    };
    // Between 11 and 15 units the opacity fits (distance - 11) / 4: 13 gives 2 / 4 = 0.5.
    const Case cases[] = {
        {11.0f, 2.0f, 0.0f},
        {13.0f, 2.0f, 0.5f},
        {15.0f, 2.0f, 1.0f},
        {40.0f, 2.0f, 1.0f},
        {11.0f, 1.4f, 1.0f},  // not taller than 1.4
        {-11.0f, 2.0f, 0.0f},  // behind the camera counts by its distance too
    };
    for (const Case& c : cases) {
        const CGeoAABox box(-0.5f, 0.0f, c.distance - 0.5f, 0.5f, c.height, c.distance + 0.5f);
        EXPECT_FLOAT_EQ(CVisNode::NearFadeOpacity(box, camera), c.opacity) << c.distance << " " << c.height;
    }
}

// A tall node (2 units) standing at its position.
class CTallNode : public CVisNode {
public:
    using CVisNode::CVisNode;
    // The boxes are built from the current world position, so moving the node moves them. Their
    // height of 2 is above the 1.4 limit, so the near fade applies to this node.
    void UpdateVolumes() override {
        const CMatVector3 p = GetWorldTransform().t;
        m_Volumes.Clear();
        m_Volumes.SetBBox(CDrwVolumes::Draw, CGeoAABox(p.x - 0.5f, p.y, p.z - 0.5f, p.x + 0.5f, p.y + 2.0f, p.z + 0.5f));
        m_Volumes.SetBBox(CDrwVolumes::Position, m_Volumes.GetBBox(CDrwVolumes::Draw));
    }
};

TEST_F(VisNodeTest, UpdateSetsFogAndOpacityFromTheView) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Vis", -1, 0);
    ASSERT_NE(view, nullptr);
    CDspCamera camera;
    camera.SetCameraMatrix(CMatMatrix43{});  // at the origin, looking along +z
    view->SetCamera(camera);

    CTallNode node(nullptr, nullptr);
    CMatMatrix43 at;
    at.t = {0, 0, 11};
    node.SetTransform(at);
    CHalfFog fog;
    CVisNode::SetFogVisibility(&fog);
    struct Case {
        float z;
        std::uint8_t visibility;
        bool nearFade;
        float opacity;
        bool fogged;
    };
    // The fog limit lies between 127 (fogged) and 128 (not fogged). The first and the last row
    // both stand at 11: the opacity is 0 with near fade and 1 without.
    const Case cases[] = {
        {11, 127, true, 0.0f, true},
        {15, 128, true, 1.0f, false},
        {11, 255, false, 1.0f, false},  // switched off
    };
    for (const Case& c : cases) {
        at.t = {0, 0, c.z};
        node.SetTransform(at);
        fog.value = c.visibility;
        CVisNode::SetNearFadeEnabled(c.nearFade);
        EXPECT_TRUE(node.Update(*view));
        EXPECT_FLOAT_EQ(node.GetOpacity(), c.opacity) << c.z;
        EXPECT_EQ(node.IsFogged(), c.fogged) << c.z;
    }
    CVisNode::SetFogVisibility(nullptr);
    EXPECT_TRUE(node.Update(*view));
    EXPECT_FALSE(node.IsFogged());
    view->Release();
}

TEST_F(VisNodeTest, DialogIconFadesInAndRemovesItselfAfterFadingOut) {
    // No icon files: the icons are left out and the fade runs all the same.
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Vis", -1, 0);
    ASSERT_NE(view, nullptr);
    CDspCamera camera;
    CMatMatrix43 turned;
    turned.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    camera.SetCameraMatrix(turned);
    view->SetCamera(camera);
    // The frame timer advances 0.1 s per update.
    CVisTestClock clock;
    // The timer is recreated so that it starts from a fresh state under the test clock; the fixed
    // delta then makes each step 0.1 s.
    CBaseTimer::DestroyTheInstance();
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.1f);
    CVisTime* time = CVisTime::GetInstance();
    // Both clocks are moved for each frame, the timer before CVisTime.
    auto nextFrame = [&] {
        timer.Update();
        time->Update(0.0, 0, 0.0, 10.0f);
    };

    CBarNode owner(nullptr, nullptr);
    owner.EndDialog();  // no holder: nothing
    EXPECT_EQ(owner.GetOverlays(), nullptr);
    owner.SetDonut(0);
    owner.EndDialog();  // no icon: nothing
    EXPECT_EQ(owner.GetOverlays()->dialog, nullptr);

    owner.StartDialog(0, {0, 2, 0});
    owner.StartDialog(3, {0, 2.5f, 0});  // replaces the first at once
    CVisDialogState* dialog = owner.GetOverlays()->dialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(owner.GetChildren().size(), 1u);
    EXPECT_EQ(owner.GetChildren()[0], dialog);
    EXPECT_EQ(dialog->GetKind(), 3);
    EXPECT_EQ(dialog->GetLink()->GetOffset(), (CMatVector3{0, 2.5f, 0}));
    EXPECT_NE(dynamic_cast<CDrwNodeTranslationLink*>(dialog->GetLink()), nullptr);
    EXPECT_FLOAT_EQ(dialog->GetDuration(), 0.15f);
    EXPECT_EQ(dialog->GetIcon(), nullptr);
    EXPECT_STREQ(CVisDialogState::IconMeshName(1), "base/gfx/selection/selection_question.drs");
    EXPECT_STREQ(CVisDialogState::IconMeshName(2), "base/gfx/selection/selection_attention.drs");
    EXPECT_STREQ(CVisDialogState::IconMeshName(0), "base/gfx/selection/selection_action.drs");

    // Switched off: hidden, nothing advances.
    CVisDialogState::SetIconsEnabled(false);
    nextFrame();
    EXPECT_TRUE(dialog->Update(*view));
    EXPECT_EQ(dialog->GetFlags() & CDrwNode::FlagVisible, 0u);
    CVisDialogState::SetIconsEnabled(true);

    nextFrame();
    EXPECT_TRUE(dialog->Update(*view));
    EXPECT_NE(dialog->GetFlags() & CDrwNode::FlagVisible, 0u);
    EXPECT_GT(dialog->GetOpacity(), 0.0f);
    // Together with the frame above, these two take the fade past its 0.15 s.
    nextFrame();
    nextFrame();
    EXPECT_TRUE(dialog->Update(*view));
    EXPECT_EQ(dialog->GetOpacity(), 1.0f);

    owner.EndDialog();
    EXPECT_EQ(dialog->GetState(), CVisFadeNode::StateFadingOut);
    bool alive = true;
    // Update returns false once the icon has removed itself, and the pointer must not be used
    // after that; the loop condition sees to it. The bound of 5 ends the loop if the fade does not
    // finish.
    for (int i = 0; i < 5 && alive; ++i) {
        nextFrame();
        alive = dialog->Update(*view);
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(owner.GetOverlays()->dialog, nullptr);
    EXPECT_TRUE(owner.GetChildren().empty());

    // The timer and the file system are process-wide, so they are dropped here for the tests that
    // follow.
    CBaseTimer::DestroyTheInstance();
    view->Release();
    CFsFileSystem::DestroyTheInstance();
    CFsFileSystem::ResetProcessState();
}

// A visual with a player colour, as figures have.
class CColouredNode : public CBarNode {
public:
    using CBarNode::CBarNode;
    CDspMaterialDynamicData* GetPlayerColor() const override { return &colour; }
    // Mutable because the const getter hands out a non-const pointer; the test later compares its
    // address.
    mutable CMtlDiffuseSpecularMaskedColorRuntimeData colour;
};

TEST_F(VisNodeTest, DialogIconIsASharedMeshTurnedToTheCamera) {
    CTestRecordingDisplay display(0x300, 0x300);  // has a home of its own: made first
    CDspView* view = display.display->CreateView("Vis", -1, 0);
    ASSERT_NE(view, nullptr);
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    FmtMaterialRecord material;
    material.typeCode = 0xF8F0;
    FmtMeshFile file;
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    // The mesh is stored under the name of kind 3 before any icon is started; the name of kind 2
    // gets no file.
    dir.WriteFile("base/gfx/selection/selection_merchant.drs",
                  FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}}));
    CVisManager* manager = CVisManager::CreateInstance();
    CDspCamera camera;
    CMatMatrix43 turned;
    turned.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    turned.t = {5, 6, 7};
    camera.SetCameraMatrix(turned);
    view->SetCamera(camera);

    CColouredNode owner(nullptr, nullptr);
    owner.StartDialog(3, {0, 2, 0});
    CVisDialogState* dialog = owner.GetOverlays()->dialog;
    ASSERT_NE(dialog, nullptr);
    CDrwMeshFileNode* icon = dialog->GetIcon();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->GetMeshFile(), nullptr);
    ASSERT_EQ(dialog->GetChildren().size(), 1u);
    EXPECT_EQ(dialog->GetChildren()[0], icon);
    ASSERT_NE(dynamic_cast<CDrwNodeLinkDefault*>(icon->GetLink()), nullptr);
    EXPECT_EQ(icon->GetLink()->GetOffset(), CMatVector3());
    EXPECT_EQ(icon->GetFlags() & (CDrwNode::FlagOwnEntry | CDrwNode::FlagHideInFog | CDrwNode::FlagPickable), 0u);
    const std::string merchant = "base/gfx/selection/selection_merchant.drs";
    EXPECT_EQ(manager->GetMeshCache().GetUseCount(merchant), 1);

    // It carries its owner's player colour: given an entry of its own, it draws with that record.
    CDspCamera front;
    CMatMatrix43 back;
    // From z = -10 at height 2 this camera looks along +z straight at the icon above the owner.
    back.t = {0, 2, -10};
    front.SetCameraMatrix(back);
    view->SetCamera(front);
    // The icon is made without this flag, as checked above, so it is set before the queue takes
    // the icon in.
    icon->SetFlags(icon->GetFlags() | CDrwNode::FlagOwnEntry);
    CDrwRenderQueue queue(view);
    queue.Begin(nullptr, 1);
    ASSERT_TRUE(icon->UpdateFrame(*view));
    queue.AddEntry(*icon);
    queue.Sort(1000.0f);
    ASSERT_EQ(queue.GetRecords().size(), 1u);
    EXPECT_EQ(queue.GetRecords()[0].dynamicData, &owner.colour);
    // The turned camera comes back, as the rotation check below compares against it.
    view->SetCamera(camera);

    // Once per frame the icon takes the inverse of the camera's rotation and keeps its place.
    CMatMatrix43 placed;
    // A translation of its own lets the test see that the update replaces the rotation and leaves
    // the position.
    placed.t = {0, 0.5f, 0};
    icon->SetTransform(placed);
    CVisTime::GetInstance()->Update(0.0, 0, 0.0, 10.0f);
    EXPECT_TRUE(dialog->Update(*view));
    const CMatMatrix43 expected = turned.GetInverse();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(icon->GetLocalTransform().m[row][column], expected.m[row][column], 1e-6f) << row << column;
    EXPECT_EQ(icon->GetLocalTransform().t, placed.t);

    // A second icon of the kind shares the mesh; a kind whose mesh is missing shows none and stores nothing.
    owner.StartDialog(3, {0, 2, 0});
    // The new icon replaces the first, yet the count reads 2, so it does not fall when an icon is
    // replaced.
    EXPECT_EQ(manager->GetMeshCache().GetUseCount(merchant), 2);
    owner.StartDialog(2, {0, 2, 0});
    ASSERT_NE(owner.GetOverlays()->dialog, nullptr);
    EXPECT_EQ(owner.GetOverlays()->dialog->GetIcon(), nullptr);
    EXPECT_EQ(manager->GetMeshCache().GetSize(), 1u);

    // The owner outlives the manager in this test, so its icon is removed while the manager and
    // its mesh cache still exist.
    owner.RemoveDialog();
    view->Release();
    CVisManager::DestroyInstance();
    CFsFileSystem::DestroyTheInstance();
    CFsFileSystem::ResetProcessState();
}

}  // namespace
