/*
 * Brings up a display over a recording device, runs the post procedures by name and checks what
 * they left behind. The evidence comes from the recorded call strings, the running draw count, the
 * render-state block and the levels, regions and addressing that the post-effects service reports.
 * That service is reached through a global accessor, so its state follows whichever display the
 * running test has created. Tests usually clear the call list just before the step of interest, so
 * that creation and view begins do not count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DspBaseTextures.h"
#include "DspPostEffects.h"
#include "DspShaderTestKit.h"
#include "DspStateTestDoubles.h"
#include "DspTexture.h"
#include "DspViewDX9.h"
#include "TestMessageBox.h"

// The post procedures over the recording display with the real services: the chain's life with the device, its
// sizes and regions, what each procedure draws, and the back-buffer copies.
namespace {

CDspPostEffects& Post() { return DspPostEffectsService(); }

// Counts the calls that start with the prefix: rfind with position 0 tries no later position.
// Keeping the bracket in the prefix, as in "Clear(", rules out longer names, and adding the
// argument, as in "StretchRect(1)", narrows the count to one kind of copy.
std::size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Reports the U addressing only; V is not looked at. A failed lookup marks the test as failed but
// still returns, so the caller's comparison runs as well.
std::uint32_t AddressOf(const CDspRendertargetTexture& level) {
    SDspTextureBinding binding;
    EXPECT_TRUE(DspGetDisplayServices().textureService->GetBinding(level.GetHandle(), binding));
    return binding.samplerStates.addressU;
}

// A render-target texture with a view of the given size in its top-left corner, begun for the colour pass.
struct SBegunView {
    // The view needs the target's handle, which works because members are initialised in
    // declaration order and target is declared before view. The sizes used must fit into the 1024
    // × 1024 target. The check is an EXPECT because the fatal ASSERT macros cannot be used in a
    // constructor.
    SBegunView(CDspBaseMainDX9& display, std::uint32_t width, std::uint32_t height)
        : target(std::make_unique<CDspRendertargetTexture>(1024u, 1024u, std::uint32_t(DSP_FMT_A8R8G8B8))),
          view(display.CreateView("Main", 0, 0, width, height, target->GetHandle(), 0)) {
        EXPECT_TRUE(view->Begin(1));
    }
    // The body runs before the members are destroyed, so the view is ended and released while its
    // target still exists.
    ~SBegunView() {
        if (view->IsBegun()) view->End();
        view->Release();
    }
    std::unique_ptr<CDspRendertargetTexture> target;
    // Not owned by a smart pointer: the Release in the destructor gives it back.
    CDspView* view;
};

}  // namespace

TEST(DspPostEffects, DeviceCreationLoadsEffectsWithoutFilesAndBuildsTheChain) {
    TestMessageBoxRecorder boxes;
    CTestRecordingDisplay display(0x300, 0x300);
    for (const std::string& line : display.log.Lines()) EXPECT_NE(line.rfind("3|", 0), 0u) << line;
    EXPECT_TRUE(boxes.Requests().empty());

    for (std::uint32_t i = 0; i < CDspPostEffects::kEffects; ++i) {
        ASSERT_NE(Post().GetEffect(i), nullptr) << i;
        EXPECT_EQ(Post().GetEffect(i)->GetName(), CDspPostEffects::GetEffectFile(i));
        EXPECT_NE(Post().GetTechnique(i), 0u) << i;
    }
    EXPECT_EQ(std::string(CDspPostEffects::GetEffectFile(8)), "shader/EdgeDetectCombine.fx");
    EXPECT_EQ(std::string(CDspPostEffects::GetTechniqueName(0)), "RenderNoLight1");
    EXPECT_NE(Post().GetTimeParameter(), 0u);

    // 640 × 480 is below the 1024 minimum in both directions.
    for (std::uint32_t i = 0; i < CDspPostEffects::kLevels; ++i) {
        ASSERT_NE(Post().GetLevel(i), nullptr);
        // The shift halves per level: 1024, 512, 256, 128, 64, 32. Only the width is compared
        // here; the device-loss test also compares heights.
        EXPECT_EQ(Post().GetLevel(i)->GetInfo().width, 1024u >> i) << i;
        EXPECT_EQ(Post().GetLevel(i)->GetInfo().format, std::uint32_t(DSP_FMT_A8R8G8B8));
        // Border is the addressing straight after creation; a later blur may switch it.
        EXPECT_EQ(AddressOf(*Post().GetLevel(i)), std::uint32_t(DSP_TADDRESS_BORDER));
    }
    EXPECT_EQ(display.display->GetAccumulationTarget(), Post().GetLevel(0)->GetHandle());
    ASSERT_NE(Post().GetAccuView(), nullptr);
    EXPECT_EQ(static_cast<CDspViewDX9*>(Post().GetAccuView())->GetName(), "Accu");

    // Setting an effect texture reaches the effects without touching the device.
    display.Device().ClearCalls();
    display.display->SetEffectTexture(Post().GetLevel(1)->GetHandle(), "Tex0");
    EXPECT_TRUE(display.Device().Calls().empty());
}

TEST(DspPostEffects, DeviceLossReleasesAndRecreatesTheChainAndTheEffects) {
    TestMessageBoxRecorder boxes;
    CTestRecordingDisplay display(0x300, 0x300);
    gpu::CDspDeviceRecorder& device = display.Device();
    device.ClearCalls();
    // The simulated loss makes the next GetValidDevice go through a device reset, which it signals
    // through its output flag.
    device.SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    bool reset = false;
    ASSERT_TRUE(display.display->GetValidDevice(reset));
    EXPECT_TRUE(reset);
    // The reset fails (and is reported) while a default-pool resource lives: the chain was gone before it.
    EXPECT_TRUE(boxes.Requests().empty());
    const std::vector<std::string>& calls = device.Calls();
    // The reset call splits the recording in two, so that the effect creations can be counted
    // before and after it.
    const auto resetCall =
        std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Reset(", 0) == 0; });
    ASSERT_NE(resetCall, calls.end());
    // The braces build a temporary vector from an iterator pair. All the effects must be loaded
    // again after the reset and, by the next check, none of them before it.
    EXPECT_EQ(CountCalls({resetCall, calls.end()}, "CreateEffectFromFile("), CDspPostEffects::kEffects);
    EXPECT_EQ(CountCalls({calls.begin(), resetCall}, "CreateEffectFromFile("), 0u);

    ASSERT_NE(Post().GetLevel(0), nullptr);
    EXPECT_EQ(display.display->GetAccumulationTarget(), Post().GetLevel(0)->GetHandle());
    ASSERT_NE(Post().GetAccuView(), nullptr);
    // The new level 0 holds nothing of the old one's contents, so the recreated view must not
    // carry over a cleared mark.
    EXPECT_FALSE(static_cast<CDspViewDX9*>(Post().GetAccuView())->IsCleared());
    for (std::uint32_t i = 0; i < CDspPostEffects::kEffects; ++i) EXPECT_NE(Post().GetEffect(i), nullptr);

    // A wider back buffer: 1280 × 720 gives 1280 × 1024 down to 40 × 32.
    display.window.clientWidth = 1280;
    // The 1024 minimum applies to each direction separately: the height 720 is raised to 1024
    // while the width 1280 stays, so the levels are no longer square.
    display.window.clientHeight = 720;
    display.display->ResetWindowed();
    const std::array<std::array<std::uint32_t, 2>, 6> sizes{
        {{1280, 1024}, {640, 512}, {320, 256}, {160, 128}, {80, 64}, {40, 32}}};
    for (std::uint32_t i = 0; i < CDspPostEffects::kLevels; ++i) {
        EXPECT_EQ(Post().GetLevelWidth(i), sizes[i][0]) << i;
        EXPECT_EQ(Post().GetLevelHeight(i), sizes[i][1]) << i;
        // The service's own sizes and those of the created textures are checked apart, since
        // regions are derived from sizes and must match the real textures.
        EXPECT_EQ(Post().GetLevel(i)->GetInfo().width, sizes[i][0]) << i;
        EXPECT_EQ(Post().GetLevel(i)->GetInfo().height, sizes[i][1]) << i;
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(DspPostEffects, WithoutAChainEveryProcedureDoesNothing) {
    // No pixel shader 2.0; or a texture service that makes no levels (a failure it has reported itself).
    for (const bool levelsFail : {false, true}) {
        std::optional<CTestTextureService> textures;
        if (levelsFail) textures.emplace();
        TestMessageBoxRecorder boxes;
        // The first round keeps the real textures but offers pixel shader 1.4 only; the second
        // offers 3.0 with a texture service that yields no levels. Each round thus has a single
        // cause for the absent chain.
        CTestRecordingDisplay display(0x300, levelsFail ? 0x300 : 0x104);
        EXPECT_EQ(Post().GetLevel(0), nullptr) << levelsFail;
        EXPECT_EQ(Post().GetAccuView(), nullptr) << levelsFail;
        EXPECT_EQ(display.display->GetAccumulationTarget(), -1) << levelsFail;
        SBegunView main(*display.display, 800, 600);
        // Beginning the view records calls of its own; they are dropped so that the list can be
        // required to stay empty.
        display.Device().ClearCalls();
        for (const char* name : {"glowProcedure", "accuLoad", "accuBlur", "accuSuperposition", "accuReturn"})
            EXPECT_EQ(display.display->RunPostProcedure(name), 0) << name;
        EXPECT_TRUE(display.Device().Calls().empty()) << levelsFail;
        EXPECT_TRUE(boxes.Requests().empty()) << levelsFail;
    }
}

TEST(DspPostEffects, LoadSetsRegionsAndBlurPicksTheEdgeAddressing) {
    CTestRecordingDisplay display(0x300, 0x300);
    {
        SBegunView main(*display.display, 800, 600);
        display.Device().ClearCalls();
        EXPECT_EQ(display.display->RunPostProcedure("accuLoad"), 0);
        // The first load clears all six levels (level 0 also by the view's own first begin), then copies the view
        // with point filtering.
        EXPECT_EQ(CountCalls(display.Device().Calls(), "Clear("), CDspPostEffects::kLevels + 1);
        EXPECT_EQ(CountCalls(display.Device().Calls(), "StretchRect(1)"), 1u);
        // The region's last two values are the used share of the level: 800 / 1024 = 0.78125 and
        // 600 / 1024 = 0.5859375.
        EXPECT_EQ(Post().GetRegion(0), (std::array<float, 4>{0, 0, 0.78125f, 0.5859375f}));
        // The view size is shifted down in whole texels before the division: 800 >> 5 is 25, and
        // 600 >> 5 is 18, not 18.75, both over the level size 32.
        EXPECT_EQ(Post().GetRegion(5), (std::array<float, 4>{0, 0, 25.0f / 32, 18.0f / 32}));
        const float* region = display.display->GetAccumulationRegion();
        // Copied into a vector because comparing the bare pointer would compare addresses, not the
        // four values.
        EXPECT_EQ(std::vector<float>(region, region + 4), (std::vector<float>{0, 0, 0.78125f, 0.5859375f}));

        // Later loads find the levels cleared.
        display.Device().ClearCalls();
        display.display->RunPostProcedure("accuLoad");
        EXPECT_EQ(CountCalls(display.Device().Calls(), "Clear("), 0u);

        // The base for the counts that follow: five draws down the six levels, five back up, then
        // one into the view, giving +5, +10 and +11.
        const std::uint32_t draws = display.Device().DrawCount();
        display.display->RunPostProcedure("accuBlur");
        EXPECT_EQ(Post().GetBlurAddressMode(), std::uint32_t(DSP_TADDRESS_BORDER));
        EXPECT_EQ(display.Device().DrawCount(), draws + 5);
        display.display->RunPostProcedure("accuSuperposition");
        EXPECT_EQ(display.Device().DrawCount(), draws + 10);
        // The superposition leaves the last step's blending: add, inverse destination colour, one.
        EXPECT_EQ(display.State().blendOp, std::uint32_t(DSP_BLENDOP_ADD));
        EXPECT_EQ(display.State().srcBlend, std::uint32_t(DSP_BLEND_INVDESTCOLOR));
        EXPECT_EQ(display.State().destBlend, std::uint32_t(DSP_BLEND_ONE));
        // The return draws once into the view and gives it its camera back.
        const CMatMatrix44 projection = main.view->GetCamera().GetProjectionMatrix();
        EXPECT_EQ(display.display->RunPostProcedure("accuReturn"), 0);
        EXPECT_EQ(display.Device().DrawCount(), draws + 11);
        EXPECT_EQ(main.view->GetCamera().GetProjectionMatrix(), projection);
        EXPECT_EQ(display.display->GetViewStack().back(), main.view);
    }
    {
        // This view fills level 0 completely, so no unused texels lie beside the picture and the
        // blur chooses clamp instead of border.
        SBegunView whole(*display.display, 1024, 1024);
        display.display->RunPostProcedure("accuLoad");
        display.display->RunPostProcedure("accuBlur");
        EXPECT_EQ(Post().GetBlurAddressMode(), std::uint32_t(DSP_TADDRESS_CLAMP));
        // The loop stops one short of the last level: each blur step reads the level above the one
        // it draws, so the smallest level is never a source.
        for (std::uint32_t i = 0; i + 1 < CDspPostEffects::kLevels; ++i)
            EXPECT_EQ(AddressOf(*Post().GetLevel(i)), std::uint32_t(DSP_TADDRESS_CLAMP)) << i;
    }
}

TEST(DspPostEffects, ProceduresWithoutABegunViewOrGlowDrawNothing) {
    CTestRecordingDisplay display(0x300, 0x300);
    display.Device().ClearCalls();
    EXPECT_EQ(display.display->RunPostProcedure("accuReturn"), 0);
    // Without a begun view the load has nothing to copy. Only draws and copies are ruled out
    // below; other recorded calls are not checked.
    EXPECT_EQ(display.display->RunPostProcedure("accuLoad"), 0);
    EXPECT_EQ(display.Device().DrawCount(), 0u);
    EXPECT_EQ(CountCalls(display.Device().Calls(), "StretchRect"), 0u);

    SBegunView main(*display.display, 800, 600);
    // The result is 0 for an unmatched name too, so only the unchanged draw count shows that
    // nothing ran.
    EXPECT_EQ(display.display->RunPostProcedure("AccuReturn"), 0);  // names are compared exactly
    EXPECT_EQ(display.Device().DrawCount(), 0u);

    // Glow granted: all four steps (5 + 5 + 1 draws); not granted: nothing.
    ASSERT_NE(display.display->GetDisplayParameters().features & 0x20u, 0u);
    display.Device().ClearCalls();
    EXPECT_EQ(display.display->RunPostProcedure("glowProcedure"), 0);
    EXPECT_EQ(CountCalls(display.Device().Calls(), "DrawPrimitive("), 11u);
    // Works on a copy with the glow bit removed; the display takes it over through
    // ValidateDisplayParameters.
    CDspDisplayParameters parameters = display.display->GetDisplayParameters();
    parameters.features &= ~0x20u;
    display.display->ValidateDisplayParameters(parameters);
    display.Device().ClearCalls();
    EXPECT_EQ(display.display->RunPostProcedure("glowProcedure"), 0);
    // The whole list must be empty although a view is begun, so the load's copy is skipped as well
    // as the draws.
    EXPECT_TRUE(display.Device().Calls().empty());
}

TEST(DspPostEffects, BackBufferCopies) {
    TestMessageBoxRecorder boxes;
    CTestRecordingDisplay display(0x300, 0x300);
    CDspRendertargetTexture texture(256, 256, DSP_FMT_A8R8G8B8);
    display.Device().ClearCalls();
    display.display->CopyRenderTarget(texture);  // empty view stack
    EXPECT_TRUE(display.Device().Calls().empty());

    display.display->CopyBackBuffer(texture);
    // Comparing the complete list proves that the copy is one stretch and touches nothing else.
    // Its argument differs from the point-filtered copy of accuLoad.
    EXPECT_EQ(display.Device().Calls(), (std::vector<std::string>{"StretchRect(2)"}));
    {
        SBegunView main(*display.display, 800, 600);
        display.Device().ClearCalls();
        display.display->CopyRenderTarget(texture);
        EXPECT_EQ(display.Device().Calls(), (std::vector<std::string>{"StretchRect(2)"}));
    }
    EXPECT_TRUE(boxes.Requests().empty());

    // A texture without a surface: the copy fails and is reported.
    CDspStdTexture none("missing-texture", 0.0f);
    display.display->CopyBackBuffer(none);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("'in CDspBaseMainDX9::CopyBackBuffer()'"), std::string::npos);

    // The grabbed buffer has the back buffer's size and format, and one reference, the caller's.
    const std::int32_t grabbed = display.display->GrabBackBuffer();
    ASSERT_GE(grabbed, 0);
    SDspTextureInfo info;
    ASSERT_TRUE(DspGetTextures()->GetInfo(grabbed, info));
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 480u);
    EXPECT_EQ(info.format, std::uint32_t(DSP_FMT_A8R8G8B8));
    DspGetTextures()->Release(grabbed);
    // The lookup fails after a single release, which proves that no second reference was held.
    EXPECT_FALSE(DspGetTextures()->GetInfo(grabbed, info));
}
