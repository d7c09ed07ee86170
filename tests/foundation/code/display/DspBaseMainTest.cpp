/*
 * Runs the display object against a recording device system, a test window and recording services,
 * and compares the calls, log lines and message boxes they collect. The fixture installs a factory
 * that hands its settings to the recorder when a display is created, so a test changes them first
 * and then calls Display. From there the tests follow the life of a device: choosing a mode,
 * creation, frames, loss and reset, switching adapter, and destruction. Views and material
 * handlers register in tables of the display, which destroys them with itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "DspBaseMainDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspMaterialHandler.h"
#include "DspTestDoubles.h"
#include "TestMessageBox.h"
#include "TestRegistrationFaults.h"

using gpu::Format;

namespace {

gpu::DisplayMode Mode(std::uint32_t w, std::uint32_t h, std::uint32_t hz, Format f = Format::X8R8G8B8) {
    return gpu::DisplayMode{w, h, hz, f};
}

// A display over the recording device system, whose adapters and capabilities each test sets.
class DspBaseMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpu::AdapterIdentifier id;
        id.description = "Test adapter";
        id.deviceName = "\\\\.\\DISPLAY1";
        id.driver = "test.dll";
        id.vendorId = 0x10DE;
        id.deviceId = 0x191;
        id.subSysId = 0x1234;
        // Four 16-bit parts are packed from the top down, and the creation log prints them as
        // 6.14.11.9745.
        id.driverVersion = (std::uint64_t{6} << 48) | (std::uint64_t{14} << 32) | (std::uint64_t{11} << 16) | 9745;
        adapter.identifier = id;
        // The list repeats the 75 Hz mode and ends with a single 16-bit mode. Five entries
        // therefore belong to X8R8G8B8 and one to R5G6B5, which the enumeration and search tests
        // count on.
        adapter.modes = {Mode(640, 480, 60), Mode(1024, 768, 60), Mode(1024, 768, 75), Mode(1024, 768, 85),
                         Mode(1024, 768, 75), Mode(800, 600, 60, Format::R5G6B5)};
        // The lambda reads the fixture's members when it runs, not when it is installed. Settings
        // changed after a display exists reach just the next display.
        m_PreviousFactory = SetDspSystemFactory([this](gpu::IDspContextProvider*) {
            auto recorder = std::make_unique<gpu::CDspSystemRecorder>();
            recorder->adapters = {adapter, adapter};
            recorder->adapters[1].identifier.description = "Second adapter";
            recorder->caps = caps;
            recorder->refusedFormats = refused;
            recorder->depthFormats = depths;
            recorder->createDeviceResult = createResult;
            // The recorder is handed over to the caller, and this plain pointer is kept for
            // looking at its calls. It is replaced when another display is created and must not be
            // used once its display is gone.
            system = recorder.get();
            return recorder;
        });
    }
    void TearDown() override {
        // The display goes first, while the window, services and log it was built with still
        // exist. This also works when the test has already destroyed it.
        DestroyDisplay();
        SetDspSystemFactory(m_PreviousFactory);
    }

    // Creates the display but no device. The limit caps the shader version, and 0 sets no cap.
    CDspBaseMainDX9& Display(std::uint32_t limit = 0) {
        EXPECT_TRUE(CreateDisplay(0, &window, 0, limit));
        return *CDspBaseMainDX9::GetInstance();
    }
    // Valid only after a successful CreateDevice, since it dereferences the last device the
    // recorder made.
    gpu::CDspDeviceRecorder& Device() { return *system->LastDevice(); }
    std::vector<std::string> LogLines(const std::string& containing) const {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines())
            if (line.find(containing) != std::string::npos) out.push_back(line);
        return out;
    }

    CTestWindow window;
    CTestServices services;
    CTestLog log;
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ok};
    gpu::CDspSystemRecorder::Adapter adapter;
    gpu::Caps caps = [] {
        gpu::Caps c;
        // The low 16 bits hold the version with the major number in the upper byte, so 0x0300 is
        // shader model 3.0. The high half marks the token as vertex or pixel shader.
        c.vertexShaderVersion = 0xFFFE0300u;
        c.pixelShaderVersion = 0xFFFF0300u;
        c.maxTextureBlendStages = 8;
        return c;
    }();
    // Pairs of usage and format that the format query turns down. Empty means that every sRGB
    // check passes.
    std::set<std::pair<std::uint32_t, Format>> refused;
    std::set<Format> depths{Format::D24X8, Format::D24S8, Format::D16};
    gpu::Result createResult = gpu::kOk;
    gpu::CDspSystemRecorder* system = nullptr;

private:
    DspSystemFactory m_PreviousFactory;
};

}  // namespace

TEST_F(DspBaseMainTest, OneDisplayPerProcess) {
    // A first argument of 1 is turned down and leaves no display behind. The other tests pass 0.
    EXPECT_FALSE(CreateDisplay(1, &window, 0, 0));
    EXPECT_EQ(DspGetDisplay(), nullptr);
    CDspBaseMainDX9& display = Display();
    EXPECT_EQ(DspGetDisplay(), &display);
    // The second request fails and the first display stays in place.
    EXPECT_FALSE(CreateDisplay(0, &window, 0, 0));
    EXPECT_EQ(DspGetDisplay(), &display);
    DestroyDisplay();
    EXPECT_EQ(DspGetDisplay(), nullptr);
    EXPECT_EQ(CDspBaseMainDX9::GetInstance(), nullptr);
    DestroyDisplay();  // nothing left to destroy
}

// The display answers GetInstance from the start of its construction (the adapters are enumerated after): a
// construction failing after that leaves no freed display behind as the answer.
TEST_F(DspBaseMainTest, AConstructionThatFailsLeavesNoInstance) {
    const auto make = [&] {
        CreateDisplay(0, &window, 0, 0);
        DestroyDisplay();
    };
    TestExpectEveryRegistrationTakenBack(make, [] { return CDspBaseMainDX9::GetInstance(); }, 1);
    EXPECT_EQ(DspGetDisplay(), nullptr);
    // After the failed constructions an ordinary one must still succeed and be the display that
    // both accessors return.
    Display();
    EXPECT_EQ(CDspBaseMainDX9::GetInstance(), DspGetDisplay());
}

TEST_F(DspBaseMainTest, AdaptersAndModesAreEnumeratedOnce) {
    CDspBaseMainDX9& display = Display();
    ASSERT_EQ(display.GetAdapterCount(), 2u);
    EXPECT_EQ(display.GetAdapterInfo(0)->vendorId, 0x10DEu);
    EXPECT_EQ(display.GetAdapterInfo(1)->description, "Second adapter");
    std::string name;
    display.GetAdapterName(name, 1);
    EXPECT_EQ(name, "Second adapter");
    // An index below zero or past the two adapters gives a placeholder name and replaces whatever
    // the string held.
    for (std::int32_t bad : {-1, 2, 99}) {
        display.GetAdapterName(name, bad);
        EXPECT_EQ(name, "<Invalid adapter>");
    }
    // Adapter -1 is accepted and gives a full list, while 5, which does not exist, gives an empty
    // one. The repeated 75 Hz mode is kept, hence five entries and not four.
    const std::vector<CDspDisplayMode>& modes = display.GetDisplayModes(-1, DSP_FMT_X8R8G8B8);
    ASSERT_EQ(modes.size(), 5u);
    // Each mode also carries a depth format. The fixture accepts D24X8, D24S8 and D16, and D24X8
    // is found first.
    EXPECT_EQ(modes[1], (CDspDisplayMode{1024, 768, 32, 60, DSP_FMT_D24X8}));
    ASSERT_EQ(display.GetDisplayModes(0, DSP_FMT_R5G6B5).size(), 1u);
    EXPECT_EQ(display.GetDisplayModes(0, DSP_FMT_R5G6B5)[0].bitsPerPixel, 16u);
    EXPECT_TRUE(display.GetDisplayModes(0, DSP_FMT_A8R8G8B8).empty());
    EXPECT_TRUE(display.GetDisplayModes(5, DSP_FMT_X8R8G8B8).empty());
}

TEST_F(DspBaseMainTest, DepthFormatIsTheFirstThatFitsInTheSearchOrder) {
    struct SCase {
        std::set<Format> accepted;
        std::uint32_t depth;
    };
    // Read in pairs, the cases fix the order: D32 comes before D16, D24S8 before D24X4S4, and
    // D24X4S4 before D16. With nothing accepted the depth format is 0.
    const SCase cases[] = {{{Format::D32, Format::D16}, DSP_FMT_D32},
                           {{Format::D24S8, Format::D24X4S4}, DSP_FMT_D24S8},
                           {{Format::D24X4S4, Format::D16}, DSP_FMT_D24X4S4},
                           {{Format::D16}, DSP_FMT_D16},
                           {{}, 0}};
    for (const SCase& c : cases) {
        depths = c.accepted;
        // The depth format is settled while the adapters are enumerated, so every case needs a new
        // display.
        CDspBaseMainDX9& display = Display();
        EXPECT_EQ(display.GetDisplayModes(0, DSP_FMT_X8R8G8B8)[0].depthFormat, c.depth);
        DestroyDisplay();
    }
}

TEST_F(DspBaseMainTest, ModeSearchPicksTheFastestRateWithinTheLimit) {
    CDspBaseMainDX9& display = Display();
    struct SCase {
        std::uint32_t format, width, height, limit, rate;
    };
    // The size must match exactly and the format must be one the modes list. Of the rates 60, 75,
    // 85 and 75, a limit of 75 gives 75, a limit of 0 means no limit and gives 85, and a limit of
    // 50 lies below them all, so the answer is 0 for no mode.
    const SCase cases[] = {
        {DSP_FMT_X8R8G8B8, 1024, 768, 75, 75}, {DSP_FMT_X8R8G8B8, 1024, 768, 0, 85},
        {DSP_FMT_X8R8G8B8, 1024, 768, 50, 0},  {DSP_FMT_X8R8G8B8, 800, 600, 0, 0},
        {DSP_FMT_R5G6B5, 800, 600, 0, 60},     {DSP_FMT_A8R8G8B8, 1024, 768, 0, 0},
        {DSP_FMT_X8R8G8B8, 1024, 767, 0, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(display.FindDisplayMode(c.format, c.width, c.height, c.limit), c.rate)
            << c.format << " " << c.width << "x" << c.height << " @" << c.limit;
}

TEST_F(DspBaseMainTest, CreationWithoutAMatchingModeChangesNothing) {
    CDspBaseMainDX9& display = Display();
    // The adapter offers 800x600 just in R5G6B5. Even windowed creation needs a listed mode, and
    // the request ends before the device system is asked.
    EXPECT_FALSE(display.CreateDevice(DSP_FMT_X8R8G8B8, 800, 600, false));
    EXPECT_EQ(display.GetDevice(), nullptr);
    EXPECT_TRUE(system->CallsStartingWith("CreateDevice").empty());

    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    gpu::IDspDevice* device = display.GetDevice();
    const CDspDisplayParameters parameters = display.GetDisplayParameters();
    // A request that fails with a device already present must leave that device, its parameters
    // and the current mode as they were.
    EXPECT_FALSE(display.CreateDevice(DSP_FMT_X8R8G8B8, 800, 600, false));
    EXPECT_EQ(display.GetDevice(), device);
    EXPECT_EQ(display.GetDisplayParameters(), parameters);
    EXPECT_EQ(display.GetCurrentMode().width, 640u);
}

TEST_F(DspBaseMainTest, WindowedCreationLogsServicesAndParameters) {
    window.clientWidth = 0;  // a collapsed window still gets a 1-pixel back buffer
    CDspBaseMainDX9& display = Display();
    EXPECT_EQ(display.GetDisplayParameters(), CDspDisplayParameters{});
    // Discards what the services recorded during construction, so the list compared below starts
    // with CreateDevice.
    services.Take();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));

    // The back buffer follows the client area and not the requested 640x480: the width of 0 is
    // raised to 1 and the height of 480 is the window's own.
    EXPECT_EQ(system->CallsStartingWith("CreateDevice"),
              std::vector<std::string>{"CreateDevice(0,0x50,1x480,21,windowed,0)"});
    const gpu::PresentParameters& pp = display.GetPresentParameters();
    EXPECT_EQ(pp.autoDepthStencilFormat, Format::D24X8);
    EXPECT_FALSE(pp.enableAutoDepthStencil);
    EXPECT_EQ(pp.presentationInterval, gpu::kPresentIntervalImmediate);
    EXPECT_EQ(display.GetCurrentMode().refreshRate, 0u);

    // Seven sRGB checks come before the colour space is chosen, and all must pass for linear. The
    // multiplication sign is a single byte, and the space after it also ends the hex escape, which
    // would otherwise take in following hex digits.
    const std::vector<std::string> expectedLog = {
        "1|Create Device|Switch to display parameters: 1 \xD7 480 @ 0 Hz, windowed.",
        "1|Create Device|Vendor ID = 0x10de",
        "1|Create Device|Device ID = 0x191",
        "1|Create Device|Subsystem ID = 0x1234",
        "1|Create Device|Device name = \\\\.\\DISPLAY1",
        "1|Create Device|Device description = Test adapter",
        "1|Create Device|Driver version = 6.14.11.9745",
        "1|Create Device|Driver description = test.dll",
        "1|Create Device|Vertex shader = 0x300; Pixel shader = 0x300.",
        "1|Create Device|Testing sRGB support for display format 0x15, pass.",
        "1|Create Device|Testing sRGB support for display format 0x16, pass.",
        "1|Create Device|Testing sRGB support for display format 0x15, pass.",
        "1|Create Device|Testing sRGB support for display format 0x16, pass.",
        "1|Create Device|Testing sRGB support for display format 0x31545844, pass.",
        "1|Create Device|Testing sRGB support for display format 0x33545844, pass.",
        "1|Create Device|Testing sRGB support for display format 0x35545844, pass.",
        "1|Create Device|Engine color space is linear.",
    };
    EXPECT_EQ(log.Lines(), expectedLog);

    // Each service is destroyed before it is created, so creating a device twice does not pile up
    // instances. The order counts too: accumulation targets come before the dynamic mesh, and the
    // effects are loaded last, when everything else exists.
    EXPECT_EQ(services.Take(), (std::vector<std::string>{
                                   "Destroy", "RenderState.Create 16 8", "Destroy", "ShaderManager.Create 1000 200",
                                   "Destroy", "Textures.Create 3000", "Destroy", "Buffers.CreateInstance",
                                   "Post.CreateAccumulationTargets", "Destroy", "DynamicMesh.Create 1048576 262144",
                                   "Post.LoadEffects"}));
    // The automatic depth buffer is off, so the display makes its own. It is 1024x1024 here
    // although the back buffer is just 1x480.
    EXPECT_EQ(Device().CallsStartingWith("CreateDepthStencilSurface"),
              std::vector<std::string>{"CreateDepthStencilSurface(1024,1024,77)"});
    EXPECT_EQ(display.GetShaderLevel(), 2u);
    EXPECT_EQ(display.GetColorSpace(), DSP_COLORSPACE_LINEAR);
    EXPECT_EQ(display.GetCapabilityMask(), 0x7BFu);
    // Requested: bits 0 to 6, detail 8, qualities 2; granted within the caps.
    EXPECT_EQ(display.GetDisplayParameters(), (CDspDisplayParameters{0x3F, 0.0f, 8, 2, 2}));
    EXPECT_TRUE(window.clips.empty());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(DspBaseMainTest, FullscreenCreationUsesTheModeAndConfinesTheCursor) {
    CDspBaseMainDX9& display = Display();
    // Of the listed rates 60, 75 and 85, the limit of 80 leaves 75 as the fastest.
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 1024, 768, 80, true));
    EXPECT_EQ(system->CallsStartingWith("CreateDevice"),
              std::vector<std::string>{"CreateDevice(0,0x50,1024x768,21,fullscreen,75)"});
    // Creating the device in fullscreen confines the cursor by itself, without a call from the
    // test.
    EXPECT_EQ(window.clips, std::vector<std::string>{"0,0,1024,768"});
    EXPECT_EQ(LogLines("Switch"),
              std::vector<std::string>{"1|Create Device|Switch to display parameters: 1024 \xD7 768 @ 75 Hz, fullscreen."});
    // Release while fullscreen keeps the cursor on the screen; windowed it is freed.
    display.ConfineCursor(5, 5, 10, 10, true);
    display.ToggleFullscreen();
    EXPECT_EQ(window.clips, (std::vector<std::string>{"0,0,1024,768", "0,0,1024,768", "free"}));
    // The last two numbers are a width and a height. The test window's client area starts at
    // 100,50, so 5,6 becomes 105,56 and the far corner is 105+10, 56+20.
    display.ConfineCursor(5, 6, 10, 20, false);  // client coordinates → screen
    EXPECT_EQ(window.clips.back(), "105,56,115,76");
}

TEST_F(DspBaseMainTest, ShaderVersionLimitSkipsTheSrgbChecks) {
    // The caps still offer 3.0, but the limit cuts it to 1.4. The colour space is then RGB without
    // a single format being tested, and the shader level drops to 1.
    CDspBaseMainDX9& display = Display(0x104);
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    EXPECT_EQ(LogLines("limited"), std::vector<std::string>{"1|Create Device|Shader version has been limited to 0x104."});
    EXPECT_TRUE(LogLines("sRGB").empty());
    EXPECT_EQ(LogLines("color space"), std::vector<std::string>{"1|Create Device|Engine color space is RGB."});
    EXPECT_EQ(display.GetColorSpace(), DSP_COLORSPACE_RGB);
    EXPECT_EQ(display.GetShaderLevel(), 1u);
    EXPECT_EQ(display.GetCapabilityMask(), 0x593u);
    EXPECT_EQ(display.GetPixelShaderVersion32(), 0x104u);
}

TEST_F(DspBaseMainTest, MissingSrgbReadingOfDxt5FallsBackToLevelOne) {
    // Just the sRGB read query for DXT5 is refused. That format is checked last, so the six checks
    // before it pass.
    refused = {{gpu::kUsageQuerySrgbRead, Format::DXT5}};
    caps.pixelShaderVersion = 0xFFFF0200u;
    caps.maxTextureBlendStages = 4;
    CDspBaseMainDX9& display = Display();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    const std::vector<std::string> checks = LogLines("sRGB");
    ASSERT_EQ(checks.size(), 7u);
    EXPECT_EQ(std::count_if(checks.begin(), checks.end(), [](const std::string& l) { return l.ends_with("pass."); }), 6);
    // The number is the four characters DXT5 with the first one in the lowest byte.
    EXPECT_EQ(checks.back(), "1|Create Device|Testing sRGB support for display format 0x35545844, fail.");
    EXPECT_EQ(LogLines("limited"), std::vector<std::string>{"1|Create Device|Shader version has been limited to 0x104."});
    EXPECT_EQ(display.GetColorSpace(), DSP_COLORSPACE_RGB);
    EXPECT_EQ(display.GetShaderLevel(), 1u);
    // The failed check sets the same limit that a caller could have passed in, and the level and
    // colour space follow from it.
    EXPECT_EQ(display.GetShaderVersionLimit(), 0x104u);
    // Below pixel shader 2.0 the samplers are the blend stages.
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "RenderState.Create 4 4"), services.calls.end());
}

TEST_F(DspBaseMainTest, InsufficientShadersAndFailedCreation) {
    // Pixel shader 1.0 is too low for any level. Creation fails with a log line and no device is
    // kept.
    caps.pixelShaderVersion = 0xFFFF0100u;
    CDspBaseMainDX9& display = Display();
    EXPECT_FALSE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    EXPECT_EQ(display.GetDevice(), nullptr);
    EXPECT_EQ(log.Lines().back(), "3|Create Device|Insufficient shader support.");
    DestroyDisplay();

    createResult = gpu::kErrNotAvailable;
    // The new result reaches the device system only through a new display, which is why the first
    // one was destroyed.
    CDspBaseMainDX9& again = Display();
    EXPECT_FALSE(again.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    // A device that the system itself refuses is reported in a message box. The shader refusal
    // before it went to the log alone, so there is exactly one request.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Fatal DX9 Error");
    EXPECT_EQ(boxes.Requests()[0].text, "(D3DERR_NOTAVAILABLE) 'Create D3D Device'\n");
    EXPECT_EQ(boxes.Requests()[0].buttons, os::MessageBoxButtons::Ok);
}

TEST_F(DspBaseMainTest, FatalErrorTextIsCut) {
    // Only the caller's text is cut, from 2100 to 2000 characters. The error name in front and the
    // closing quote are added around it in full.
    const std::string text(2100, 'x');
    EXPECT_EQ(DspFatalErrorText(gpu::kErrDeviceLost, text.c_str()),
              "(D3DERR_DEVICELOST) '" + std::string(2000, 'x') + "'\n");
    EXPECT_EQ(DspFatalErrorText(static_cast<gpu::Result>(0x80001234u), "t"), "(Unknown) 't'\n");
}

TEST_F(DspBaseMainTest, DisplayParameterValidation) {
    struct SCase {
        std::uint32_t pixelShader;
        CDspDisplayParameters requested, granted;
        bool result;
    };
    // The result is true exactly when the granted values equal the requested ones. In the first
    // row the features are masked to 0x593, the detail falls from 8 to 2 and the last quality from
    // 2 to 0, so it is false. Just the upper bounds are applied: -5 and -1 pass through as they
    // are.
    const SCase cases[] = {
        {0x104, {0xFFFFFFFF, 0.5f, 8, 2, 2}, {0x593, 0.5f, 2, 2, 0}, false},
        {0x104, {0x13, -1.0f, 2, 3, 0}, {0x13, -1.0f, 2, 3, 0}, true},
        {0x104, {0x13, 0.0f, 2, 4, 0}, {0x13, 0.0f, 2, 3, 0}, false},
        {0x300, {0x3BF, 0.0f, 9, 2, 2}, {0x3BF, 0.0f, 8, 2, 2}, false},
        {0x300, {0x40, 0.0f, 0, -5, -1}, {0, 0.0f, 0, -5, -1}, false},  // bit 6 is never granted
        {0x300, {0x20, 0.0f, 0, -5, -1}, {0x20, 0.0f, 0, -5, -1}, true},
    };
    for (const SCase& c : cases) {
        // The limits come from the caps that a display gets when it is created, so each row builds
        // its own display and device.
        caps.pixelShaderVersion = 0xFFFF0000u | c.pixelShader;
        CDspBaseMainDX9& display = Display();
        ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
        EXPECT_EQ(display.ValidateDisplayParameters(c.requested), c.result) << c.requested.features;
        EXPECT_EQ(display.GetDisplayParameters(), c.granted) << c.requested.features;
        DestroyDisplay();
    }
}

TEST_F(DspBaseMainTest, GammaRamp) {
    std::uint16_t ramp[256];
    // Gamma 1 gives a straight line through the middle of each step. Entry 0 is 0.5/256 · 65535 +
    // 0.5, cut to 128, and entry 255 comes to 65407.
    CDspBaseMainDX9::BuildGammaRamp(1.0f, ramp);
    EXPECT_EQ(ramp[0], 128);
    EXPECT_EQ(ramp[255], 65407);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ramp[i], static_cast<std::uint16_t>((i + 0.5) / 256.0 * 65535.0 + 0.5)) << i;
    std::uint16_t bright[256];
    CDspBaseMainDX9::BuildGammaRamp(2.0f, bright);
    // The half step keeps both ends off the fixed points of the curve. Sampled at 0 instead, the
    // first entry would be 0 for any gamma and could not be greater.
    for (int i = 0; i < 256; ++i) EXPECT_GT(bright[i], ramp[i]) << i;
    EXPECT_EQ(bright[128], 46293);  // atan(tan(128.5/256 · π/2) · 2) · 2/π

    CDspBaseMainDX9& display = Display();
    display.SetGamma(2.0f);  // no device yet: kept
    EXPECT_EQ(display.GetGamma(), 2.0f);
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    // Set once more now that a device exists, because this call is the one that the check of the
    // device's ramp relies on.
    display.SetGamma(2.0f);
    gpu::GammaRamp onDevice;
    Device().GetGammaRamp(onDevice);
    EXPECT_TRUE(std::equal(std::begin(bright), std::end(bright), onDevice.green.begin()));
    EXPECT_EQ(onDevice.red, onDevice.blue);
}

TEST_F(DspBaseMainTest, FrameBeginAndEnd) {
    CDspBaseMainDX9& display = Display();
    // Starts as true to show that the call clears it even when there is no device.
    bool reset = true;
    EXPECT_FALSE(display.GetValidDevice(reset));  // no device
    EXPECT_FALSE(reset);
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    // The two counters are set to show the difference: draw calls start again from zero with each
    // frame, while the number of live textures carries over.
    display.GetFrameStatistics().drawCalls = 9;
    display.GetFrameStatistics().liveTextures = 4;
    Device().ClearCalls();
    services.Take();
    ASSERT_TRUE(display.GetValidDevice(reset));
    EXPECT_FALSE(reset);
    EXPECT_EQ(display.GetFrameStatistics().drawCalls, 0u);
    EXPECT_EQ(display.GetFrameStatistics().liveTextures, 4u);
    EXPECT_EQ(services.Take(), (std::vector<std::string>{"RenderState.ResetToDefaults", "ShaderManager.ResetCurrent"}));
    // Components are scaled by 255 and cut, not rounded: 0.25 gives 63 or 3f, 0.5 gives 127 or 7f,
    // and 0.75 gives 191 or bf. Alpha takes the top byte.
    EXPECT_EQ(display.ClearColor(std::array<float, 3>{0.25f, 0.5f, 0.75f}.data(), 1.0f), gpu::kOk);
    EXPECT_EQ(display.ClearDepth(), gpu::kOk);
    // Each clear applies the pending render states first, hence one Apply for each of the two
    // calls.
    EXPECT_EQ(services.Take(), (std::vector<std::string>{"RenderState.Apply", "RenderState.Apply"}));
    EXPECT_EQ(display.GetFrameCount(), 0u);
    EXPECT_TRUE(display.EndFrame());
    EXPECT_EQ(display.GetFrameCount(), 1u);
    // Beginning the frame tests the device, binds the depth surface and opens the scene. EndFrame
    // sets the viewport to the whole back buffer, closes the scene, presents and then shows the
    // cursor.
    EXPECT_EQ(Device().Calls(),
              (std::vector<std::string>{"TestCooperativeLevel()", "SetDepthStencilSurface(1024x1024,77)", "BeginScene()",
                                        "Clear(0,1,0xff3f7fbf,1,0)", "Clear(0,2,0x00000000,1,0)",
                                        "SetViewport(0,0,640,480,0,1)", "EndScene()", "Present()", "ShowCursor(1)"}));
}

TEST_F(DspBaseMainTest, ClearColourHoldsOutOfRangeComponents) {
    CDspBaseMainDX9& display = Display();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    struct SCase {
        float r, g, b, a;
        const char* line;
    };
    // Values are held to the range 0 to 1 before scaling, so 1.5 becomes ff and -0.2 becomes 00.
    // Cutting shows in 0.999, which is 254.7 and gives fe, and in 0.1, which is 25.5 and gives 19.
    const SCase cases[] = {
        {1.5f, -0.2f, 0.5f, 2.0f, "Clear(0,1,0xffff007f,1,0)"},
        {0.999f, 1.0f, 0.0f, 0.5f, "Clear(0,1,0x7ffeff00,1,0)"},
        {1.0f / 255.0f, 254.9f / 255.0f, 0.1f, 0.0f, "Clear(0,1,0x0001fe19,1,0)"},
    };
    for (const SCase& c : cases) {
        Device().ClearCalls();
        const float rgb[3] = {c.r, c.g, c.b};
        display.ClearColor(rgb, c.a);
        EXPECT_EQ(Device().Calls(), std::vector<std::string>{c.line});
    }
}

namespace {
// A view that records its calls. It enters itself in the display's table on construction and
// deletes itself in Release, so it has to be made with new.
class CTestView : public IDspRegisteredView {
public:
    CTestView(std::vector<std::string>& calls, TDspHandleTable<IDspRegisteredView*>& table, const char* name)
        : m_Calls(calls), m_Table(table), m_Name(name), m_Index(table.Add(this)) {}
    void Release() override {
        m_Calls.push_back(m_Name + ".Release");
        // The table entry must go before the object does, or the table would keep a pointer to
        // freed memory. Nothing may touch a member after the delete.
        m_Table.Remove(m_Index);
        delete this;
    }
    void BindDevice() override { m_Calls.push_back(m_Name + ".BindDevice"); }

private:
    std::vector<std::string>& m_Calls;
    TDspHandleTable<IDspRegisteredView*>& m_Table;
    std::string m_Name;
    std::int32_t m_Index;
};

// A material handler that records its restoration and its end. The base class constructor
// registers it with the display, so it is made with new and Destroy deletes it.
class CTestHandler : public CDspMaterialHandler {
public:
    CTestHandler(std::vector<std::string>& calls, const char* name) : CDspMaterialHandler(name), m_Calls(calls) {}
    // The name belongs to the base class, which is still whole while this destructor runs.
    ~CTestHandler() override { m_Calls.push_back(GetName() + ".Destroyed"); }
    void Destroy() override { delete this; }
    void OnDeviceRestored() override { m_Calls.push_back(GetName() + ".OnDeviceRestored"); }

private:
    std::vector<std::string>& m_Calls;
};
}  // namespace

TEST_F(DspBaseMainTest, LostDeviceIsReleasedResetAndRestoredInOrder) {
    CDspBaseMainDX9& display = Display();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    // The pointers are not kept: the display's tables hold the two views and the handler, and
    // destroying the display frees them.
    new CTestView(services.calls, display.GetViews(), "ViewA");
    new CTestView(services.calls, display.GetViews(), "ViewB");
    new CTestHandler(services.calls, "Standard");
    bool reset = false;

    Device().SetSimulatedLoss(gpu::SimulatedLoss::Lost);
    EXPECT_FALSE(display.EndFrame());  // present reports the loss
    // While the device is lost, no frame can start and no reset is tried, however often the call
    // is repeated.
    EXPECT_FALSE(display.GetValidDevice(reset));
    EXPECT_FALSE(display.GetValidDevice(reset));
    EXPECT_FALSE(reset);
    EXPECT_FALSE(display.IsDeviceValid());

    // The device can now be reset, and the next GetValidDevice does the whole recovery in one call
    // and reports it through reset.
    Device().SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    services.Take();
    ASSERT_TRUE(display.GetValidDevice(reset));
    EXPECT_TRUE(reset);
    EXPECT_TRUE(boxes.Requests().empty());  // every default-pool resource was released before the reset
    // Direct3D 9 refuses a reset while default-pool resources exist, so effects, shaders, buffers,
    // textures and targets are released first. Rebuilding starts with the targets and textures,
    // then binds the shader manager and the views, refills the buffers, tells the handlers and
    // loads the effects last.
    EXPECT_EQ(services.Take(),
              (std::vector<std::string>{"RenderState.ResetToDefaults", "Post.ReleaseEffects", "ShaderManager.OnLostDevice",
                                        "Buffers.ReleaseDeviceBuffers", "Textures.OnDeviceLost",
                                        "Post.ReleaseAccumulationTargets", "Post.CreateAccumulationTargets",
                                        "Textures.OnDeviceReset", "ShaderManager.SetDevice", "ViewA.BindDevice",
                                        "ViewB.BindDevice", "Buffers.RestoreDeviceBuffers", "Standard.OnDeviceRestored",
                                        "Post.LoadEffects", "ShaderManager.ResetCurrent"}));
    EXPECT_TRUE(display.GetDepthStencilSurface() != nullptr);
    EXPECT_EQ(display.ClearColor(std::array<float, 3>{0, 0, 0}.data(), 1.0f), gpu::kOk);
    EXPECT_TRUE(display.EndFrame());

    // A reset that fails is reported, and the frame goes on.
    Device().SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    // The boxes were empty until now, so the one request below comes from this reset. The call
    // still returns true, so its result does not tell that a reset failed.
    Device().FailNextReset(gpu::kErrDriverInternal);
    EXPECT_TRUE(display.GetValidDevice(reset));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "(D3DERR_DRIVERINTERNALERROR) 'CDspBaseMainDX9::GetValidDevice:Reset()'\n");

    // Destruction: handlers, then views, then the services.
    services.Take();
    DestroyDisplay();
    EXPECT_EQ(services.Take(),
              (std::vector<std::string>{"Post.ReleaseEffects", "Post.ReleaseAccumulationTargets", "Destroy",
                                        "Standard.Destroyed", "ViewA.Release", "ViewB.Release", "Destroy", "Destroy",
                                        "Destroy", "Destroy"}));
}

TEST_F(DspBaseMainTest, ResetsAfterResizeAndFullscreenSwitch) {
    CDspBaseMainDX9& display = Display();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    window.clientWidth = 320;
    window.clientHeight = 200;
    // The new client size is picked up here, since changing the window's fields does not notify
    // the display.
    display.ResetWindowed();
    std::uint32_t w = 0, h = 0;
    display.GetBackBufferSize(w, h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    EXPECT_EQ(Device().CallsStartingWith("Reset("), std::vector<std::string>{"Reset(320x200,windowed,live=0)"});
    // The depth surface was released for the reset and has to be made again, in the same size as
    // before.
    EXPECT_EQ(Device().CallsStartingWith("CreateDepthStencilSurface").back(), "CreateDepthStencilSurface(1024,1024,77)");

    // Fullscreen goes back to the 640x480 given at creation and does not use the 320x200 of the
    // window.
    display.ToggleFullscreen();
    EXPECT_TRUE(display.IsFullscreen());
    display.ResetWindowed();  // nothing while fullscreen
    // ResetDevice works in both modes, unlike ResetWindowed. That makes three resets in all: the
    // resize, the switch and this one.
    display.ResetDevice();
    EXPECT_EQ(Device().CallsStartingWith("Reset("),
              (std::vector<std::string>{"Reset(320x200,windowed,live=0)", "Reset(640x480,fullscreen,live=0)",
                                        "Reset(640x480,fullscreen,live=0)"}));
    EXPECT_TRUE(boxes.Requests().empty());
}

// A fixed back-buffer size holds over the window's client size at every windowed reset until it is cleared.
TEST_F(DspBaseMainTest, AFixedBackBufferSizeHoldsWhateverTheWindowsSize) {
    CDspBaseMainDX9& display = Display();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    // Setting the size does not reset the device by itself. It takes effect at the next reset,
    // through ResetDevice as well as ResetWindowed.
    display.SetFixedBackBufferSize(1024, 768);
    window.clientWidth = 320;
    window.clientHeight = 200;
    display.ResetDevice();
    window.clientWidth = 1500;
    window.clientHeight = 900;
    display.ResetWindowed();
    std::uint32_t w = 0, h = 0;
    display.GetBackBufferSize(w, h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    // Zeros clear the fixed size, and the reset that follows takes the current 1500x900 of the
    // window.
    display.SetFixedBackBufferSize(0, 0);
    display.ResetDevice();
    EXPECT_EQ(Device().CallsStartingWith("Reset("),
              (std::vector<std::string>{"Reset(1024x768,windowed,live=0)", "Reset(1024x768,windowed,live=0)",
                                        "Reset(1500x900,windowed,live=0)"}));
}

TEST_F(DspBaseMainTest, SelectingAnAdapterRecreatesTheDevice) {
    CDspBaseMainDX9& display = Display();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 1024, 768, 0, true));
    // An adapter that does not exist changes nothing. Both calls return 0 here, so the current
    // adapter is what tells whether the selection took effect.
    EXPECT_EQ(display.SelectAdapter(7), 0u);
    EXPECT_EQ(display.GetCurrentAdapter(), 0u);
    system->ClearCalls();
    EXPECT_EQ(display.SelectAdapter(1), 0u);
    EXPECT_EQ(display.GetCurrentAdapter(), 1u);
    // The new device keeps the fullscreen size. The rate is searched again without a limit, which
    // gives 85.
    EXPECT_EQ(system->CallsStartingWith("CreateDevice"),
              std::vector<std::string>{"CreateDevice(1,0x50,1024x768,21,fullscreen,85)"});
    // The modes are read again for the new adapter, once for each of the two display formats.
    EXPECT_EQ(system->CallsStartingWith("GetAdapterModeCount"),
              (std::vector<std::string>{"GetAdapterModeCount(1,22)", "GetAdapterModeCount(1,23)"}));
}

TEST_F(DspBaseMainTest, MaterialHandlersRegisterUntilTheTableIsFull) {
    CDspBaseMainDX9& display = Display();
    // The handlers keep a reference to this local list and write to it when destroyed. The display
    // must therefore be destroyed inside the test, since TearDown runs after the list is gone.
    std::vector<std::string> calls;
    std::vector<CTestHandler*> handlers;
    for (int i = 0; i < 100; ++i) handlers.push_back(new CTestHandler(calls, "H"));
    EXPECT_EQ(handlers[99]->GetIndex(), 99);
    // The table has 100 places. A handler beyond that gets index -1 and does not belong to the
    // display, so the test deletes it itself.
    CTestHandler* extra = new CTestHandler(calls, "Extra");
    EXPECT_EQ(extra->GetIndex(), -1);
    std::int32_t index = 5;
    EXPECT_FALSE(display.RegisterMaterialHandler(extra, index));
    EXPECT_EQ(index, -1);
    delete extra;
    // Deleting a handler takes it out of the table, and the next one to register gets the freed
    // place 3.
    delete handlers[3];
    EXPECT_EQ(display.GetMaterialHandlers().GetCount(), 99);
    CTestHandler* again = new CTestHandler(calls, "Again");
    EXPECT_EQ(again->GetIndex(), 3);
    // Removes the entries of the two handlers deleted above. The remaining 99 and the new one make
    // up the 100 expected.
    calls.clear();
    DestroyDisplay();
    EXPECT_EQ(calls.size(), 100u);  // every registered handler destroyed with the display
}

TEST_F(DspBaseMainTest, CursorDeclarationsAndShadowMapShader) {
    CDspBaseMainDX9& display = Display();
    const std::int32_t handle = 5;
    display.SetCursorTexture(&handle, 1, 2);  // no device: nothing
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    // This is the surface that the services give for handle 5, and its 32x32 size appears in the
    // recorded cursor call.
    Device().CreateOffscreenPlainSurface(32, 32, Format::A8R8G8B8, gpu::Pool::SystemMem, services.cursorSurface);
    Device().ClearCalls();
    display.SetCursorTexture(&handle, 3, 4);
    const std::int32_t dead = 6;
    display.SetCursorTexture(&dead, 3, 4);  // no surface for it: the cursor stays
    // No handle at all also leaves the cursor as it is, so one SetCursorProperties is recorded for
    // the three calls with a device.
    display.SetCursorTexture(nullptr, 3, 4);
    display.SetCursorVisible(false);
    EXPECT_FALSE(display.IsCursorVisible());
    display.SetCursorPosition(10, 20, 1);
    EXPECT_EQ(Device().Calls(), (std::vector<std::string>{"SetCursorProperties(3,4,32x32)", "ShowCursor(0)",
                                                         "SetCursorPosition(10,20)"}));

    services.Take();
    // The nines stand in streams beyond the count passed below and must have no effect on the
    // result.
    const std::uint32_t masks[4] = {0x13, 0x40, 9, 9}, codes[4] = {0x112, 0x4, 9, 9};
    std::int32_t a = -1, b = -1;
    ASSERT_TRUE(display.GetVertexDeclaration(masks, codes, 2, a));
    ASSERT_TRUE(display.GetVertexDeclaration(masks, codes, 2, b));  // cached: streams 2 and 3 count as 0
    EXPECT_EQ(a, b);
    std::int32_t c = -1;
    // With one stream the second mask counts as 0 instead of 0x40. The key differs from the first,
    // so another declaration is built.
    ASSERT_TRUE(display.GetVertexDeclaration(masks, codes, 1, c));
    EXPECT_NE(c, a);
    const std::uint32_t none[4] = {0, 0, 0, 0};
    std::int32_t d = 0;
    // Empty streams are not turned down beforehand: the build is tried, as the last recorded line
    // shows, and its failure is passed on.
    EXPECT_FALSE(display.GetVertexDeclaration(none, none, 1, d));
    // Three lines for four requests, because the second came from the cache. The masks and codes
    // are printed in decimal: 0x13 is 19, 0x112 is 274 and 0x40 is 64.
    EXPECT_EQ(services.Take(), (std::vector<std::string>{"BuildDeclaration 19 274 64 2", "BuildDeclaration 19 274 0 1",
                                                         "BuildDeclaration 0 0 0 1"}));

    // Both arguments are handed on unchanged, including a handle of -1.
    EXPECT_TRUE(display.SetShadowmapPixelShader(12, 0.5f));
    EXPECT_TRUE(display.SetShadowmapPixelShader(-1, 0.0f));
    EXPECT_EQ(services.Take(), (std::vector<std::string>{"Shadowmap.SetPixelShader 12 0.500000",
                                                         "Shadowmap.SetPixelShader -1 0.000000"}));
}

TEST_F(DspBaseMainTest, NoDeviceSystemMeansNoAdapters) {
    // Replaces the fixture's factory with one that gives no device system. TearDown still puts
    // back the one from before the test.
    SetDspSystemFactory([](gpu::IDspContextProvider*) { return nullptr; });
    CDspBaseMainDX9& display = Display();
    EXPECT_EQ(display.GetAdapterCount(), 0u);
    EXPECT_TRUE(display.GetDisplayModes(-1, DSP_FMT_X8R8G8B8).empty());
    // With no adapters no mode can match, so creation fails early. The frame calls report failure,
    // and a clear returns an error code instead of reaching for a device.
    EXPECT_FALSE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    bool reset = false;
    EXPECT_FALSE(display.GetValidDevice(reset));
    EXPECT_FALSE(display.EndFrame());
    EXPECT_EQ(display.ClearDepth(), gpu::kErrInvalidCall);
}
