/*
 * Takes one display through its life on a real OpenGL device: create, clear, read back, present,
 * lose the device, recover, destroy. Pixels are checked by copying the back buffer into system
 * memory, and the order of the recovery steps is checked through the calls that CTestServices
 * records. The steps build on each other, since the frame and present counts at each point depend
 * on the EndFrame calls made before.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GpuTestContext.h"
#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspEglContext.h"
#include "DspFormats.h"
#include "DspTestDoubles.h"

// The display over the OpenGL device on a headless EGL context (one per test binary).
namespace {

// The back buffer is copied to a system memory surface first, and that copy is locked. Rows are
// addressed by the pitch, which may be larger than width × 4.
std::uint32_t ReadBackBufferPixel(gpu::IDspDevice& device, std::uint32_t x, std::uint32_t y) {
    std::shared_ptr<gpu::IDspSurface> backBuffer, copy;
    EXPECT_EQ(device.GetBackBuffer(backBuffer), gpu::kOk);
    const gpu::SurfaceDesc desc = backBuffer->GetDesc();
    EXPECT_EQ(device.CreateOffscreenPlainSurface(desc.width, desc.height, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem,
                                                 copy),
              gpu::kOk);
    EXPECT_EQ(device.GetRenderTargetData(backBuffer, copy), gpu::kOk);
    gpu::LockedRect locked;
    EXPECT_EQ(copy->LockRect(locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
    copy->UnlockRect();
    return pixel;
}

}  // namespace

TEST(DspDisplayGL, CreatesOnTheWindowClearsAndSurvivesALoss) {
    ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
    CTestServices services;
    CTestLog log;
    ASSERT_TRUE(CreateDisplay(0, &GpuTestContext(), 0, 0));
    CDspBaseMainDX9& display = *CDspBaseMainDX9::GetInstance();
    ASSERT_EQ(display.GetAdapterCount(), 1u);
    std::string name;
    display.GetAdapterName(name, 0);
    EXPECT_FALSE(name.empty());
    // The window's size is a mode, so the windowed creation at the view's size succeeds.
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false));
    EXPECT_EQ(display.GetColorSpace(), DSP_COLORSPACE_LINEAR);
    EXPECT_EQ(display.GetShaderLevel(), 2u);
    EXPECT_EQ(display.GetDisplayModes(0, DSP_FMT_X8R8G8B8)[0].depthFormat, static_cast<std::uint32_t>(DSP_FMT_D24X8));
    gpu::IDspDevice& device = *display.GetDevice();

    // Starts as true so that the false expected below proves the call wrote it.
    bool reset = true;
    ASSERT_TRUE(display.GetValidDevice(reset));
    EXPECT_FALSE(reset);
    EXPECT_EQ(device.GetRenderState(gpu::RenderState::SrgbWriteEnable), 0u);
    const float colour[3] = {0.25f, 0.5f, 0.75f};
    ASSERT_EQ(display.ClearColor(colour, 1.0f), gpu::kOk);
    ASSERT_EQ(display.ClearDepth(), gpu::kOk);
    // The clear cuts fractions off: 0.25 × 255 = 63.75 becomes 63 or 0x3F, and the second argument
    // of ClearColor becomes the alpha byte.
    EXPECT_EQ(ReadBackBufferPixel(device, 0, 0), 0xFF3F7FBFu);  // 63, 127, 191
    EXPECT_EQ(ReadBackBufferPixel(device, 63, 47), 0xFF3F7FBFu);
    EXPECT_TRUE(display.EndFrame());
    EXPECT_EQ(device.GetPresentCount(), 1u);

    // Loss: frames are skipped, then the reset releases and restores everything, and clearing works again.
    device.SetSimulatedLoss(gpu::SimulatedLoss::Lost);
    EXPECT_FALSE(display.EndFrame());
    EXPECT_FALSE(display.GetValidDevice(reset));
    device.SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    // Drops the calls recorded up to here, so that the first entry taken afterwards belongs to the
    // reset.
    services.Take();
    ASSERT_TRUE(display.GetValidDevice(reset));
    EXPECT_TRUE(reset);
    const std::vector<std::string> calls = services.Take();
    EXPECT_EQ(calls.front(), "RenderState.ResetToDefaults");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Textures.OnDeviceReset"), calls.end());
    const float green[3] = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(display.ClearColor(green, 0.5f), gpu::kOk);
    // Alpha 0.5 gives 127.5, cut to 0x7F.
    EXPECT_EQ(ReadBackBufferPixel(device, 10, 10), 0x7F00FF00u);
    EXPECT_TRUE(display.EndFrame());
    // Three EndFrame calls were made, and the one that failed during the loss counts too.
    EXPECT_EQ(display.GetFrameCount(), 3u);
    DestroyDisplay();
    EXPECT_EQ(DspGetDisplay(), nullptr);
}
