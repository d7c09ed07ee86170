/*
 * Checks the device that writes its calls down as text and draws nothing, so no GL context is
 * needed here. Calls go in through the device interface, and the log, the stored state and the
 * draw count are then compared. The second test follows the loss and reset rules, which depend on
 * how many default-pool resources are still held.
 */
#include <gtest/gtest.h>

#include "DspDeviceRecorder.h"

using namespace gpu;

TEST(DspDeviceRecorder, LogsCallsAndKeepsState) {
    PresentParameters pp;
    pp.backBufferWidth = 20;
    pp.backBufferHeight = 10;
    CDspDeviceRecorder device(Caps{}, pp);
    device.SetRenderState(RenderState::ZFunc, 4);
    const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device.SetPixelShaderConstantF(7, c, 2);
    device.Clear({}, kClearTarget, 0xFF3F7FBFu, 1.0f, 0);
    device.DrawPrimitive(PrimitiveType::TriangleList, 3, 2);
    // Enums are logged as their numbers, and constants as first register and count without the
    // values. Clear begins with the number of rectangles, 0 here.
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"SetRenderState(23,4)", "SetPixelShaderConstantF(7,2)",
                                                        "Clear(0,1,0xff3f7fbf,1,0)", "DrawPrimitive(4,3,2)"}));
    EXPECT_EQ(device.GetRenderState(RenderState::ZFunc), 4u);
    float back[4];
    // Two registers were written from 7 on, so register 8 holds the second four floats, starting
    // at 5.
    ASSERT_EQ(device.GetPixelShaderConstantF(8, back, 1), kOk);
    EXPECT_EQ(back[0], 5.0f);
    EXPECT_EQ(device.DrawCount(), 1u);
    EXPECT_EQ(device.GetViewport(), (Viewport{0, 0, 20, 10, 0, 1}));

    // With the log off the state and the counts still follow; nothing is written.
    device.ClearCalls();
    device.SetLogging(false);
    device.SetRenderState(RenderState::ZFunc, 6);
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    std::shared_ptr<IDspEffect> effect;
    device.CreateEffectFromFile("fx", effect);
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_EQ(device.GetRenderState(RenderState::ZFunc), 6u);
    EXPECT_EQ(device.DrawCount(), 2u);
    device.SetLogging(true);
    device.CreateEffectFromFile("fx", effect);
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"CreateEffectFromFile(fx)"}));
}

TEST(DspDeviceRecorder, ResetNeedsTheDefaultPoolEmpty) {
    CDspDeviceRecorder device(Caps{}, PresentParameters{});
    std::shared_ptr<IDspTexture> managed, target;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, managed), kOk);
    ASSERT_EQ(device.CreateTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, target), kOk);
    // The managed texture does not count.
    EXPECT_EQ(device.LiveDefaultPoolResources(), 1u);
    device.SetSimulatedLoss(SimulatedLoss::NotReset);
    EXPECT_EQ(device.TestCooperativeLevel(), kErrDeviceNotReset);
    // Present reports the loss even in the state where TestCooperativeLevel already asks for a
    // reset.
    EXPECT_EQ(device.Present(), kErrDeviceLost);
    EXPECT_EQ(device.Reset(PresentParameters{}), kErrInvalidCall);
    target.reset();
    EXPECT_EQ(device.Reset(PresentParameters{}), kOk);
    EXPECT_EQ(device.TestCooperativeLevel(), kOk);
}
