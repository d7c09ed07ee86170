#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "DrwAtmosphere.h"
#include "DrwRenderContext.h"
#include "DrwSkyRadianceTable.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GpuTestContext.h"
#include "MatMatrix43.h"
#include "VisLitEnviroment.h"

// The dome drawn on Mesa with a known sky table: looking straight up, the centre pixel shows the decoded texel
// times the material's colour factor (±2/255 after the sRGB target's encoding).
namespace {
constexpr std::uint32_t kSize = 64;

float SrgbEncode(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

class DrwSkyDomeGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
        ASSERT_TRUE(CreateDisplay(0, &GpuTestContext(), 0, 0));
        display = CDspBaseMainDX9::GetInstance();
        ASSERT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false));
        bool reset = false;
        ASSERT_TRUE(display->GetValidDevice(reset));
        target = std::make_unique<CDspRendertargetTexture>(kSize, kSize, DSP_FMT_A8R8G8B8);
        view = display->CreateView("Sky", target->GetHandle(), 0);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Begin(1));
    }
    void TearDown() override {
        if (view) {
            view->End();
            view->Release();
        }
        target.reset();
        DestroyDisplay();
    }
    // Camera at the origin looking up (+y), 90° wide.
    void LookUp() {
        CMatMatrix43 camera;
        const float rows[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};  // right, up, forward
        std::memcpy(camera.m, rows, sizeof(rows));
        view->SetProjection(camera, 1.0f, 1.0f);
        view->UpdateMatrices();
        display->GetDevice()->SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0));
        display->GetDevice()->Clear({}, gpu::kClearTarget | gpu::kClearZBuffer, 0, 1.0f, 0);
    }
    std::array<float, 3> Pixel(std::uint32_t x, std::uint32_t y) {
        gpu::IDspDevice& device = *display->GetDevice();
        std::shared_ptr<gpu::IDspSurface> copy;
        device.CreateOffscreenPlainSurface(kSize, kSize, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
        EXPECT_EQ(device.GetRenderTargetData(CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0),
                                             copy),
                  gpu::kOk);
        gpu::LockedRect locked;
        copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        copy->UnlockRect();
        return {float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f, float(value & 0xFF) / 255.0f};
    }

    CDspBaseMainDX9* display = nullptr;
    std::unique_ptr<CDspRendertargetTexture> target;
    CDspView* view = nullptr;
};
}  // namespace

TEST_F(DrwSkyDomeGLTest, ZenithShowsTheDecodedTableTimesTheColourFactor) {
    CDrwAtmosphere atmosphere(64, 32);
    atmosphere.SetEnvironment(SVisLitEnviroment());
    atmosphere.SetExposure(0.5f);
    CDrwSkyRadianceTable& table = atmosphere.GetSkyTable();
    // Two finished tables of one known colour, so every texel the dome samples is the same.
    const CMatVector3 colour(0.6f, 0.3f, 0.08f);
    for (int i = 0; i < 2; ++i) {
        for (CMatVector3& t : table.GetBuffer(table.GetSlot())) t = colour;
        table.Begin(atmosphere.GetModel(), 1.0f, 1.0f);
    }
    const float p = 0.25f;
    while (table.GetProgress() < p) table.Advance(0);  // the running rows go to a buffer not yet shown
    ASSERT_EQ(table.GetProgress(), p);
    CDrwRenderContext context;
    for (bool linear : {true, false}) {
        atmosphere.SetLinearColour(linear);
        LookUp();
        atmosphere.RenderSkyDome(*view, context);
        // The shader squares the bytes: a²·c² = decoded / 4, weighted by both colours.
        const CMatVector3 decoded = CDrwSkyRadianceTable::DecodeTexel(CDrwSkyRadianceTable::EncodeTexel(colour));
        const std::array<float, 2> f = atmosphere.GetDomeColourFactors();
        const std::array<float, 3> pixel = Pixel(kSize / 2, kSize / 2);
        for (int k = 0; k < 3; ++k) {
            const float expected = decoded[k] / 4.0f * (f[0] * (1 - p) + f[1] * p);
            EXPECT_NEAR(pixel[k], SrgbEncode(expected), 2.0f / 255.0f) << "linear " << linear << " channel " << k;
        }
    }
}
