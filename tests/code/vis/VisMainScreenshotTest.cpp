/*
 * Takes screenshots through CVisMain on a recording display and checks the saved pictures, the
 * frames presented and the state left behind. The fixture first renders one ordinary frame, which
 * gives the root a main queue and a normal state to return to. A shot is drawn in tiles, one
 * Present each, which are joined into one picture or saved as numbered files. Settings of a
 * request hold only inside TakeScreenshot, so tests observe them from the pass trace callback and
 * compare again after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "DrwRenderQueue.h"
#include "DrwScene.h"
#include "DspBaseTexturesDX9.h"
#include "DspPostEffects.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFreeCameraController.h"
#include "VisMainTestKit.h"
#include "VisTerrain.h"
#include "VisTestClock.h"

// Screenshots of the root on the recording device: the tiles, the files and what the shot puts back.
namespace {

class VisMainScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = std::make_unique<CTestRecordingDisplay>(0x300, 0x300);
        view = display->display->CreateView("Main", -1, 0);
        ASSERT_NE(view, nullptr);
        logic = std::make_unique<VisTestLogType>(&trigger, true);
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        camera = std::make_unique<CVisFreeCameraController>(view, "Free", CMatVector3(20.0f, 10.0f, 20.0f));
        camera->Update();
        // PrepareFrame comes before Render, as in a normal frame. Later tests expect the queue
        // this frame leaves, bound to the main view.
        root->PrepareFrame(*camera);
        root->Render(*camera, 1);
    }
    // The root and the camera refer to the view, and the view belongs to the display, so they are
    // let go in that order. The file system is shared by the whole process and is reset last, so
    // the next test starts without its state.
    void TearDown() override {
        root.reset();
        logic.reset();
        camera.reset();
        view->Release();
        display.reset();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    std::string PathOf(const std::string& name) const { return (dir / name).string(); }
    // The device's log keeps growing and already holds the frame from SetUp, so callers compare
    // two readings.
    std::size_t Frames() { return display->Device().CallsStartingWith("Present").size(); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order; sorting makes the list comparable with an
        // expected one.
        std::sort(names.begin(), names.end());
        return names;
    }
    FmtImage ReadImage(const std::string& name, bool png = true) const {
        FmtImage image;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed read the test goes on with whatever the image holds.
        EXPECT_TRUE(png ? FmtReadPng(dir.ReadFile(name), image) : FmtReadTga(dir.ReadFile(name), image))
            << name;
        return image;
    }
    // The glow chain's edge addressing (level 0).
    static std::uint32_t GlowEdgeAddress() {
        const CDspRendertargetTexture* level = DspPostEffectsService().GetLevel(0);
        const SDspTextureEntry* entry =
            level ? CDspBaseTexturesDX9::GetInstance()->GetEntry(level->GetHandle()) : nullptr;
        // 0 stands for a missing level or entry. It equals neither of the address values expected
        // below, so a missing glow chain fails the test.
        return entry ? entry->samplerStates.addressU : 0;
    }
    // Options stay at their defaults, so a test adds just the flags it is about.
    CVisMain::SScreenshotRequest Request(const std::string& name, std::uint32_t width, std::uint32_t height) {
        CVisMain::SScreenshotRequest request;
        request.camera = camera.get();
        request.fileName = PathOf(name);
        request.width = width;
        request.height = height;
        return request;
    }

    CTestLog log;
    TestMessageBoxRecorder boxes;
    TestTempDir dir;
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    std::unique_ptr<CTestRecordingDisplay> display;
    CDspView* view = nullptr;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    std::unique_ptr<CVisFreeCameraController> camera;
};

// Width and height are what is asked for. The file size is that of each saved file, which for
// separate tiles is the size of one tile and not of the whole picture.
struct ShotCase {
    std::uint32_t width, height;
    std::size_t tiles;
    std::vector<std::string> files;
    std::uint32_t fileWidth, fileHeight;
};

TEST_F(VisMainScreenshotTest, TheSizeDecidesTilesFilesAndPictureSize) {
    // Tiles are 1024 wide and high, and larger sizes are cut down to whole tiles: 3000 x 2000
    // gives 2 x 1 tiles, so 2048 x 1024. A side below 1024 is kept in a joined picture, as with
    // 4096 x 1000. Four tiles are still joined; 6000 / 1024 gives five, which are saved separately
    // at full tile size.
    const ShotCase cases[] = {
        {3000, 2000, 2, {"shot.png"}, 2048, 1024},
        {4096, 1000, 4, {"shot.png"}, 4096, 1000},
        {6000,
         1000,
         5,
         {"shot_00.png", "shot_01.png", "shot_02.png", "shot_03.png", "shot_04.png"},
         1024,
         1024},
        {800, 600, 1, {"shot.png"}, 800, 600},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Pictures of the previous case would otherwise show up in this case's file list.
        for (const std::string& name : Files()) std::filesystem::remove(dir / name);
        const std::size_t before = Frames();
        root->TakeScreenshotNamed(*camera, PathOf("shot.png"), c.width, c.height);
        EXPECT_EQ(Frames() - before, c.tiles);
        EXPECT_EQ(Files(), c.files);
        for (const std::string& name : c.files) {
            const FmtImage image = ReadImage(name);
            EXPECT_EQ(image.width, c.fileWidth);
            EXPECT_EQ(image.height, c.fileHeight);
        }
    }
    // Separate tiles keep a name without an extension whole.
    for (const std::string& name : Files()) std::filesystem::remove(dir / name);
    // 5120 is exactly five tiles, so the numbers and the extension are added to the bare name.
    root->TakeScreenshotNamed(*camera, PathOf("shot"), 5120, 1024);
    EXPECT_EQ(Files(), (std::vector<std::string>{"shot_00.png", "shot_01.png", "shot_02.png", "shot_03.png",
                                                 "shot_04.png"}));
}

TEST_F(VisMainScreenshotTest, AnAssembledPictureIsSavedInTheRequestsFormat) {
    CVisMain::SScreenshotRequest request = Request("shot.tga", 800, 600);
    request.fileFormat = 2;  // TGA
    root->TakeScreenshot(request);
    // Decoding as TGA is the actual check of the format; the file name alone would prove nothing.
    const FmtImage image = ReadImage("shot.tga", false);
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.height, 600u);
}

TEST_F(VisMainScreenshotTest, ARequestWithoutCameraNameOrSizeDoesNothing) {
    // Each request lacks one thing: camera, name, width or height. PathOf turns an empty name into
    // the folder's path, so the second name has to be cleared afterwards.
    CVisMain::SScreenshotRequest requests[4] = {Request("a.png", 64, 64), Request("", 64, 64),
                                                Request("b.png", 0, 64), Request("c.png", 64, 0)};
    requests[0].camera = nullptr;
    requests[1].fileName.clear();
    const std::size_t before = Frames();
    for (const auto& request : requests) root->TakeScreenshot(request);
    EXPECT_EQ(Frames(), before);
    EXPECT_TRUE(Files().empty());
}

// During the shot the request's switches, distance, queue flags and display options hold; afterwards
// everything is as before, and the glow chain's edges are back to border addressing.
TEST_F(VisMainScreenshotTest, TheShotAppliesTheRequestsSettingsAndPutsEverythingBack) {
    CDspBaseMainDX9& dsp = *display->display;
    const auto views = dsp.GetViews().GetCount();
    std::uint8_t* switches = root->GetPassSwitches();
    // A value other than the usual 0xFF, so that restoring the old switches can be told from
    // resetting them to full.
    switches[4] = 0x05;
    root->SetFilterDistance(80.0f);
    const CDspDisplayParameters options = dsp.GetDisplayParameters();
    ASSERT_NE(root->GetMainQueue(), nullptr);
    CDrwRenderQueue& queue = *root->GetMainQueue();
    queue.SetGroundLightDisabled(false);

    // Two tiles, so the main pass is traced twice and the settings must hold for both.
    CVisMain::SScreenshotRequest request = Request("shot.png", 2048, 1024);
    request.options = CVisMain::SHOT_DISPLAY_OPTIONS | CVisMain::SHOT_PASS_SWITCHES |
                      CVisMain::SHOT_FILTER_DISTANCE | CVisMain::SHOT_NO_GROUND_LIGHT;
    request.displayOptions = options;
    request.displayOptions.features &= ~0x2u;  // no fog
    // Switch 0 goes from ff to 00 and switch 4 from 05 to ff, so both directions of change are
    // covered.
    std::fill(request.passSwitches, request.passSwitches + 8, 0xFF);
    request.passSwitches[0] = 0x00;
    request.filterDistance = 500.0f;
    std::vector<std::string> seen;
    root->SetPassTrace([&](const std::string& step) {
        if (step != "main pass") return;
        char text[96];
        std::snprintf(text, sizeof(text),
                      "switches %02x %02x, distance %g, points %d, ground off %d, fog %u, edge %x",
                      root->GetPassSwitches()[0], root->GetPassSwitches()[4], root->GetFilterDistance(),
                      queue.IsGatherPointLights(), queue.IsGroundLightDisabled(),
                      dsp.GetDisplayParameters().features & 2, GlowEdgeAddress());
        seen.push_back(text);
        EXPECT_TRUE(root->IsTakingScreenshot());
    });
    root->TakeScreenshot(request);
    // The callback holds references to locals of this test, so it must be removed before they go
    // out of scope.
    root->SetPassTrace(nullptr);
    // The switches, distance, ground light and fog follow the request. Point light gathering is
    // off as well, although no flag here names it, and must be on again afterwards.
    const std::string during = "switches 00 ff, distance 500, points 0, ground off 1, fog 0, edge 502";
    EXPECT_EQ(seen, (std::vector<std::string>{during, during}));

    EXPECT_FALSE(root->IsTakingScreenshot());
    EXPECT_EQ(switches[0], 0xFF);
    EXPECT_EQ(switches[4], 0x05);
    EXPECT_FLOAT_EQ(root->GetFilterDistance(), 80.0f);
    EXPECT_TRUE(queue.IsGatherPointLights());
    EXPECT_FALSE(queue.IsGroundLightDisabled());
    // The shot draws through a temporary view. The queue has to point to the main view again,
    // since the temporary one does not outlive the shot.
    EXPECT_EQ(queue.GetView(), view);
    EXPECT_TRUE(dsp.GetDisplayParameters() == options);
    EXPECT_EQ(GlowEdgeAddress(), 0x503u);
    // The temporary view is gone again.
    EXPECT_EQ(dsp.GetViews().GetCount(), views);
}

// A file error passes out, and the settings are still put back.
TEST_F(VisMainScreenshotTest, AFailedWriteStillPutsEverythingBack) {
    root->SetFilterDistance(80.0f);
    // These folders are never created, so the shot fails only when it saves, after the settings
    // were applied.
    CVisMain::SScreenshotRequest request = Request("missing/folder/shot.png", 64, 64);
    request.options = CVisMain::SHOT_FILTER_DISTANCE | CVisMain::SHOT_PASS_SWITCHES;
    request.filterDistance = 10.0f;
    std::fill(request.passSwitches, request.passSwitches + 8, 0);
    EXPECT_ANY_THROW(root->TakeScreenshot(request));
    EXPECT_FLOAT_EQ(root->GetFilterDistance(), 80.0f);
    // The request set all eight switches to 0, so ff can only be the restored value.
    EXPECT_EQ(root->GetPassSwitches()[2], 0xFF);
    EXPECT_FALSE(root->IsTakingScreenshot());
}

// The screenshot switches: a depth picture leaves out every environment step but draws the main view; stored light
// values replace the atmosphere's light in the scene's block and the terrain's context, and the terrain
// switch gives them to the terrain alone.
TEST_F(VisMainScreenshotTest, ScreenshotSwitchesSkipTheEnvironmentAndStoreTheLight) {
    // With shadows on, the normal shot below has a shadow step; without it the count of 0 for the
    // depth shot would prove nothing.
    CConfig::GetInstance().SetBool("VisMain", "OptionShadowMap", true);
    CDrwScene& scene = dynamic_cast<CDrwScene&>(*root->GetScene());
    ASSERT_NE(root->GetTerrain(), nullptr);
    std::vector<std::string> steps;
    float sceneLight = 0.0f, terrainLight = 0.0f;
    // Both lights are overwritten at each step, so after a shot they hold the values of its last
    // traced step.
    root->SetPassTrace([&](const std::string& step) {
        steps.push_back(step);
        sceneLight = scene.GetLightingRecord().lightRecord[1][0];
        terrainLight = root->GetTerrain()->GetRenderContext().objectBlock[1][0];
    });
    CVisMain::SScreenshotRequest request = Request("shot.png", 64, 64);
    // This entry arrives in row 1, column 0 of both blocks. The NE checks rely on the atmosphere's
    // own red not being 7.
    request.light[3] = 7.0f;  // the light colour's red
    request.options = CVisMain::SHOT_DEPTH;
    root->TakeScreenshot(request);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "main pass"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "shadow map"), 0);
    // Steps of successive shots would add up and spoil the counts of exactly one.
    steps.clear();

    request.options = CVisMain::SHOT_STORED_LIGHT;
    root->TakeScreenshot(request);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "main pass"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "shadow map"), 1);
    EXPECT_FLOAT_EQ(sceneLight, 7.0f);
    EXPECT_FLOAT_EQ(terrainLight, 7.0f);

    request.options = CVisMain::SHOT_TERRAIN_LIGHT;
    root->TakeScreenshot(request);
    // The request still carries the 7; only the option decides that the scene does not get it.
    EXPECT_NE(sceneLight, 7.0f);
    EXPECT_FLOAT_EQ(terrainLight, 7.0f);

    // After the shot the frame takes the atmosphere's light again.
    steps.clear();
    // The trace is still installed, so this ordinary frame refreshes both light values before they
    // are compared.
    root->Render(*camera, 1);
    EXPECT_NE(sceneLight, 7.0f);
    EXPECT_NE(terrainLight, 7.0f);
    root->SetPassTrace(nullptr);
}

}  // namespace
