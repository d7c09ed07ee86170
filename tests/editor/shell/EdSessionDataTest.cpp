#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "BaseTimer.h"
#include "DebugMain.h"
#include "DebugPages.h"
#include "DspShaderTestKit.h"
#include "EdSessionData.h"
#include "GdWorld.h"
#include "TestMessageBox.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "VisEditorOverlays.h"
#include "VisMainTestKit.h"
#include "VisTerrain.h"
#include "VisTestClock.h"

namespace {

// An editor map with its visualisation and debug overlay; NewMap replaces all three the way the view does.
class EdSessionDataTest : public ::testing::Test {
protected:
    EdSessionDataTest() {
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        MakeMap();
        auto stand = std::make_unique<CEdViewSettings>();
        settings = stand.get();
        session = std::make_unique<CEdSessionData>(vis.get(), std::move(stand));
        QObject::connect(session.get(), &CEdSessionData::Sig_FogDisplayChanged,
                         [this](bool on) { fogSignals.push_back(on); });
        QObject::connect(session.get(), &CEdSessionData::Sig_SnapToGridChanged,
                         [this](bool on) { snapSignals.push_back(on); });
    }
    ~EdSessionDataTest() override {
        session.reset();
        DropMap();
        CBaseTimer::DestroyTheInstance();
    }
    void MakeMap() {
        logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, 64, 64, 0);
        vis = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        CreateDebugPages(nullptr);
    }
    void DropMap() {
        DestroyDebugOverlay();
        vis.reset();
        logic.reset();
    }
    void NewMap() {
        DropMap();
        MakeMap();
        session->OnMapChanged(vis.get());
    }
    IEdViewSettings::Options Options() const { return settings->GetDisplayOptions(); }

    CVisTestClock clock;
    CTestRecordingDisplay display{0x300, 0x300};
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    std::unique_ptr<CLogTypeEditorEmptyMap> logic;
    std::unique_ptr<CVisMain> vis;
    CEdViewSettings* settings = nullptr;
    std::unique_ptr<CEdSessionData> session;
    std::vector<bool> fogSignals;
    std::vector<bool> snapSignals;
};

TEST_F(EdSessionDataTest, ShowBlockingSurvivesAMapChangeWithTheOverlayOn) {
    session->SetShowBlocking(true);
    EXPECT_EQ(settings->GetDebugPage(), CEdSessionData::kDebugPage);
    EXPECT_EQ(settings->GetDebugFlags(), CEdSessionData::kDebugBlocking);
    EXPECT_TRUE(vis->IsDebugOverlay());
    NewMap();
    EXPECT_EQ(settings->GetDebugFlags(), CEdSessionData::kDebugBlocking);
    EXPECT_TRUE(vis->IsDebugOverlay());
    EXPECT_TRUE(session->GetDebugOverlay());
}

TEST_F(EdSessionDataTest, TogglesSelectTheEditorPageAndSetTheOverlaysFlags) {
    CDebugPages* pages = GetDebugPages();
    ASSERT_NE(pages, nullptr);
    pages->SelectPage(3);
    session->SetShowLocators(true);
    EXPECT_EQ(pages->GetPageIndex(), CDebugPages::kEditorPage);
    EXPECT_EQ(pages->GetFlags(), CDebugPages::FlagLocators);
    EXPECT_TRUE(vis->IsDebugOverlay());
    session->SetShowBlocking(true);
    EXPECT_EQ(pages->GetFlags(), CDebugPages::FlagBlocking | CDebugPages::FlagLocators);
    session->SetShowLocators(false);
    EXPECT_TRUE(pages->HasFlags(CDebugPages::FlagBlocking));
    EXPECT_FALSE(pages->HasFlags(CDebugPages::FlagLocators));
    EXPECT_TRUE(vis->IsDebugOverlay());
    session->SetShowBlocking(false);
    EXPECT_FALSE(pages->HasAnyFlag());
    EXPECT_FALSE(vis->IsDebugOverlay());
    // A new map's overlay gets the flags again.
    session->SetShowBlocking(true);
    NewMap();
    ASSERT_NE(GetDebugPages(), nullptr);
    EXPECT_EQ(GetDebugPages()->GetFlags(), CDebugPages::FlagBlocking);
}

TEST_F(EdSessionDataTest, HiddenOverlayStaysOffWhenTheLastFlagGoes) {
    session->SetShowBlocking(true);
    session->ToggleDebugOverlay();  // F1
    EXPECT_FALSE(vis->IsDebugOverlay());
    session->SetShowBlocking(false);
    EXPECT_EQ(settings->GetDebugFlags(), 0u);
    EXPECT_FALSE(vis->IsDebugOverlay());
    EXPECT_FALSE(session->GetDebugOverlay());
    // Setting the same value again changes nothing.
    session->SetShowLocators(false);
    EXPECT_EQ(settings->GetDebugFlags(), 0u);
}

// Every switch reaches the display's option block; the words the session does not own pass through, and what
// the device does not support is not granted (a quality above its cap).
TEST_F(EdSessionDataTest, OptionWordsFollowTheSwitchesOnTheDisplay) {
    const CDspDisplayParameters& granted = display.display->GetDisplayParameters();
    struct Case {
        uint8_t value;
        int32_t word;
    };
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{3, 0}}) {
        session->SetShadowMapFilter(c.value);
        EXPECT_EQ(granted.shadowMapQuality, c.word) << "filter " << int(c.value);
    }
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}}) {
        session->SetWaterQuality(c.value);
        EXPECT_EQ(granted.waterQuality, c.word) << "water " << int(c.value);
    }
    const IEdViewSettings::Options start{0, std::bit_cast<uint32_t>(-1.5f), 5, 0, 0};
    settings->SetDisplayOptions(start);
    session->SetShadows(true);
    session->SetFogDisplay(true);
    session->SetHighQuality(true);
    EXPECT_EQ(granted.features, 0xFu);
    EXPECT_EQ(Options()[0], 0xFu);
    session->SetShadows(false);
    EXPECT_EQ(granted.features, CEdSessionData::kOptionFog | CEdSessionData::kOptionObjectShadows);
    session->SetFogDisplay(false);
    session->SetHighQuality(false);
    EXPECT_EQ(granted.features, 0u);
    EXPECT_EQ(granted.textureSizeBias, -1.5f);
    EXPECT_EQ(granted.detailLimit, 5u);
    EXPECT_EQ(Options()[1], start[1]);
    // The display grants at most its caps.
    settings->SetDisplayOptions({0x40, 0, 99, 7, 7});
    EXPECT_EQ(Options(), (IEdViewSettings::Options{0, 0, 8, 2, 2}));
}

// The level-of-detail switch sets the terrain's detail range, also for a new map's terrain.
TEST_F(EdSessionDataTest, DisableLodReachesTheTerrain) {
    auto range = [this] { return vis->GetTerrain()->GetMain().GetDisplay()->GetDetailRange(); };
    session->SetLodDisabled(true);
    EXPECT_EQ(range(), 140.0f);
    session->SetLodDisabled(false);
    EXPECT_EQ(range(), 90.0f);
    session->SetLodDisabled(true);
    NewMap();
    EXPECT_EQ(range(), 140.0f);
}

// A new root applies the configuration's options to the display (fog and shadows on, no object shadows, the
// best water); the map change puts the user's switches back.
TEST_F(EdSessionDataTest, MapChangeReappliesTheStoredSwitchesAndAnnouncesFogOnce) {
    session->SetFogDisplay(false);
    session->SetLodDisabled(true);
    session->SetShadows(false);
    session->SetHighQuality(true);
    session->SetOceanVisible(false);
    session->SetWaterQuality(0);
    fogSignals.clear();
    NewMap();
    EXPECT_EQ(fogSignals, std::vector<bool>{false});
    EXPECT_EQ(Options()[0] & 0xFu, CEdSessionData::kOptionObjectShadows);
    EXPECT_EQ(Options()[4], 0u);
    EXPECT_FALSE(vis->IsOceanDrawing());
    EXPECT_EQ(session->GetVisMain(), vis.get());
    NewMap();
    EXPECT_EQ(fogSignals.size(), 2u);
    EXPECT_FALSE(vis->IsDebugOverlay());
}

TEST_F(EdSessionDataTest, SnapToGridAlwaysAnnouncesAndWireframeCycles) {
    session->SetSnapToGrid(true);
    session->SetSnapToGrid(true);
    session->SetSnapToGrid(false);
    EXPECT_EQ(snapSignals, (std::vector<bool>{true, true, false}));
    const int mode = vis->GetTerrainDebugMode();
    session->CycleWireframe();
    EXPECT_NE(vis->GetTerrainDebugMode(), mode);
    session->SetBlockBitsVisible(true);
    EXPECT_TRUE(vis->AreBlockBitsVisible());
    session->SetAviaticHeightmapVisible(true);
    EXPECT_TRUE(settings->IsAviaticHeightmapVisible());
}

// The block-bit and aviatic switches show and hide the root's overlays, pins and all.
TEST_F(EdSessionDataTest, TheOverlaySwitchesReachTheRootsOverlays) {
    CGdIdAdministration::GetInstance().GetWorld()->SetWorldFlags({3.0f, 4.0f}, CGdWorld::FLAG_BLOCK);
    for (bool visible : {false, true, false}) {
        session->SetBlockBitsVisible(visible);
        EXPECT_EQ(vis->GetHandBlockBits()->GetPins().GetMap().size(), visible ? 1u : 0u) << visible;
        EXPECT_EQ(vis->GetWaterBlockBits()->IsVisible(), visible);
        session->SetAviaticHeightmapVisible(visible);
        EXPECT_EQ(vis->GetAviaticHeightmapView()->GetPins().GetMap().size(), visible ? 64u * 64u : 0u) << visible;
        EXPECT_EQ(settings->IsAviaticHeightmapVisible(), visible);
    }
}

// The render filter's grass switch reaches the visualisation's grass option both ways and leaves the user's
// other switches on the display as they are (the render filter applies it again after every map change).
TEST_F(EdSessionDataTest, GrassShownAndHiddenReachesTheVisualisation) {
    session->SetShadows(false);
    session->SetFogDisplay(false);
    for (bool visible : {false, true, false, true}) {
        session->SetGrassVisible(visible);
        EXPECT_EQ((vis->GetDisplayOptions().features & 0x200) != 0, visible) << visible;
        EXPECT_EQ((Options()[0] & 0x200) != 0, visible) << visible;
        EXPECT_EQ(Options()[0] & 0x7u, 0u) << visible;
    }
}

}  // namespace
