/*
 * Holds the recorder and the GL device to one set of rules, so that code tested against the
 * recorder meets the same refusals as on GL. Each test runs once per device kind: SetUp makes the
 * device named by the parameter and the same resources on it, and the test then works through the
 * common IDspDevice interface. Results are compared with a fixed expected value, not between the
 * two devices. The first test is one long sequence on a single device, in which earlier calls
 * prepare later ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DspDeviceRecorder.h"
#include "DspSystemGL.h"
#include "GpuTestContext.h"

using namespace gpu;

namespace {

enum class DeviceKind { Recorder, GL };

// The same calls against the GL device and the recording device: both must accept and refuse alike.
class DspDeviceValidationTest : public ::testing::TestWithParam<DeviceKind> {
protected:
    // The recorder is made directly, while the GL device needs a valid context and a system. The
    // resources after the branch are the same for both kinds and are not bound yet, which the
    // first refusals in the table rely on.
    void SetUp() override {
        PresentParameters pp;
        pp.backBufferWidth = 16;
        pp.backBufferHeight = 8;
        pp.backBufferFormat = Format::A8R8G8B8;
        if (GetParam() == DeviceKind::Recorder) {
            device = std::make_unique<CDspDeviceRecorder>(Caps{}, pp);
        } else {
            ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
            system = std::make_unique<CDspSystemGL>(GpuTestContext());
            ASSERT_EQ(system->CreateDevice(0, kCreateHardwareVertexProcessing, pp, device), kOk);
        }
        ASSERT_EQ(device->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, target), kOk);
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, plain), kOk);
        ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, Format::D16, depthOnly), kOk);
        ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, Format::D24S8, depthStencil), kOk);
        // With indices 0 to 5, a triangle from start index 4 would need index 6 and is refused,
        // while start index 6 with no triangles reads nothing and is accepted.
        ASSERT_EQ(device->CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, indices), kOk);  // 6 indices
    }

    // Stays null for the recorder. Declared before device so that it is destroyed after it.
    std::unique_ptr<CDspSystemGL> system;
    std::unique_ptr<IDspDevice> device;
    std::shared_ptr<IDspTexture> target, plain;
    std::shared_ptr<IDspSurface> depthOnly, depthStencil;
    std::shared_ptr<IDspIndexBuffer> indices;
};

TEST_P(DspDeviceValidationTest, RefusesAndAcceptsTheSameCalls) {
    // Eight values make two registers of four, enough for the cases that set two constants at
    // once.
    const float four[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float out[8] = {};
    // The call is stored and not yet made when the table is built; it runs in the loop at the end.
    struct Case {
        const char* what;
        std::function<Result()> call;
        Result expected;
    };
    IDspDevice& d = *device;
    // The order is part of the test. Clearing depth has to fail before a depth surface is bound,
    // clearing stencil has to fail on D16 and pass once D24S8 replaces it, and the second
    // BeginScene fails because the first is still open. A new case belongs where the state it
    // needs holds, and must not upset those after it.
    const std::vector<Case> cases = {
        {"target index past the last", [&] { return d.SetRenderTarget(kMaxRenderTargets, target->GetSurfaceLevel(0)); }, kErrInvalidCall},
        {"no target 0", [&] { return d.SetRenderTarget(0, nullptr); }, kErrInvalidCall},
        {"target without render-target usage", [&] { return d.SetRenderTarget(1, plain->GetSurfaceLevel(0)); }, kErrInvalidCall},
        {"render target", [&] { return d.SetRenderTarget(0, target->GetSurfaceLevel(0)); }, kOk},
        {"colour surface as depth", [&] { return d.SetDepthStencilSurface(plain->GetSurfaceLevel(0)); }, kErrInvalidCall},
        {"empty viewport", [&] { return d.SetViewport(Viewport{0, 0, 0, 4, 0, 1}); }, kErrInvalidCall},
        {"clip plane 6", [&] { return d.SetClipPlane(6, four); }, kErrInvalidCall},
        {"stream past the last", [&] { return d.SetStreamSource(kMaxStreams, nullptr, 0, 0); }, kErrInvalidCall},
        {"render state past the last", [&] { return d.SetRenderState(static_cast<RenderState>(kRenderStateCount), 1); }, kErrInvalidCall},
        {"sampler past the last", [&] { return d.SetSamplerState(kMaxSamplers, SamplerState::MinFilter, 1); }, kErrInvalidCall},
        {"sampler state past the last", [&] { return d.SetSamplerState(0, static_cast<SamplerState>(kSamplerStateCount), 1); }, kErrInvalidCall},
        {"stage 8", [&] { return d.SetTextureStageState(8, 0, 0); }, kErrInvalidCall},
        {"texture sampler past the last", [&] { return d.SetTexture(kMaxSamplers, plain); }, kErrInvalidCall},
        {"texture", [&] { return d.SetTexture(0, plain); }, kOk},
        {"constants past the end", [&] { return d.SetVertexShaderConstantF(kShaderConstantCount - 1, four, 2); }, kErrInvalidCall},
        {"constants without data", [&] { return d.SetPixelShaderConstantF(0, nullptr, 1); }, kErrInvalidCall},
        {"last two constants", [&] { return d.SetPixelShaderConstantF(kShaderConstantCount - 2, four, 2); }, kOk},
        {"read past the end", [&] { return d.GetPixelShaderConstantF(kShaderConstantCount, out, 1); }, kErrInvalidCall},
        {"end without begin", [&] { return d.EndScene(); }, kErrInvalidCall},
        {"begin", [&] { return d.BeginScene(); }, kOk},
        {"begin twice", [&] { return d.BeginScene(); }, kErrInvalidCall},
        {"end", [&] { return d.EndScene(); }, kOk},
        {"depth clear without depth", [&] { return d.Clear({}, kClearZBuffer, 0, 1.0f, 0); }, kErrInvalidCall},
        {"depth surface", [&] { return d.SetDepthStencilSurface(depthOnly); }, kOk},
        {"stencil clear without stencil", [&] { return d.Clear({}, kClearStencil, 0, 1.0f, 0); }, kErrInvalidCall},
        {"depth clear", [&] { return d.Clear({}, kClearTarget | kClearZBuffer, 0, 1.0f, 0); }, kOk},
        {"depth-stencil surface", [&] { return d.SetDepthStencilSurface(depthStencil); }, kOk},
        {"stencil clear", [&] { return d.Clear({}, kClearStencil, 0, 1.0f, 0); }, kOk},
        {"primitive type 0", [&] { return d.DrawPrimitive(static_cast<PrimitiveType>(0), 0, 1); }, kErrInvalidCall},
        {"indexed draw without indices", [&] { return d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1); }, kErrInvalidCall},
        {"indices", [&] { return d.SetIndices(indices); }, kOk},
        {"indexed draw past the indices", [&] { return d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 4, 1); }, kErrInvalidCall},
        {"empty indexed draw", [&] { return d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 6, 0); }, kOk},
    };
    // EXPECT lets the rest of the table run after a mismatch, and the message names the case. A
    // call with the wrong outcome can make later cases fail too, so look at the first failure
    // first.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
}

// Reads the defaults before anything is set, so a device that starts with other values fails here
// and not in some later drawing test.
TEST_P(DspDeviceValidationTest, StartsWithTheSameStatesAndTarget0ResetsTheViewport) {
    EXPECT_EQ(device->GetRenderState(RenderState::ZFunc), static_cast<std::uint32_t>(Cmp::LessEqual));
    // One bit for each of the four colour channels, all writable.
    EXPECT_EQ(device->GetRenderState(RenderState::ColorWriteEnable), 0xFu);
    EXPECT_EQ(device->GetSamplerState(3, SamplerState::AddressU), static_cast<std::uint32_t>(TextureAddress::Wrap));
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 16, 8, 0, 1}));
    // A viewport unlike both the old and the new full size, so the 4 × 4 result below can come
    // from nothing but SetRenderTarget.
    ASSERT_EQ(device->SetViewport(Viewport{1, 1, 2, 2, 0, 1}), kOk);
    ASSERT_EQ(device->SetRenderTarget(0, target->GetSurfaceLevel(0)), kOk);
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 4, 4, 0, 1}));
}

// The lambda replaces gtest's numbered suffixes by GL and Recorder. Such names must be unique and
// made of letters and digits, so a new DeviceKind needs its own name here.
INSTANTIATE_TEST_SUITE_P(Devices, DspDeviceValidationTest, ::testing::Values(DeviceKind::Recorder, DeviceKind::GL),
                         [](const auto& p) { return std::string(p.param == DeviceKind::GL ? "GL" : "Recorder"); });

}  // namespace
