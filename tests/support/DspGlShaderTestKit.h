#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "GpuTestContext.h"

// Helpers of the GL shader tests: reading back a render target and linking each variant of a shader class with a
// partner program of the other stage.

// Creates the display on the test binary's EGL context with a 64 × 48 device, its shader versions limited to
// `versionLimit` (0: the device's own). Call with ASSERT_NO_FATAL_FAILURE; DestroyDisplay ends it.
inline void DspTestCreateGlDisplay(std::uint32_t versionLimit) {
    ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
    ASSERT_TRUE(CreateDisplay(0, &GpuTestContext(), 0, 0));
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    display->SetShaderVersionLimit(versionLimit);
    ASSERT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false));
    bool reset = false;
    ASSERT_TRUE(display->GetValidDevice(reset));
}

// Texel (x, y) of a render-target texture of the texture service as r, g, b, a over 255.
inline std::array<float, 4> DspTestReadTargetTexel(std::int32_t targetHandle, std::uint32_t x, std::uint32_t y) {
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    gpu::IDspDevice& device = textures.GetDevice();
    const std::shared_ptr<gpu::IDspSurface> surface = textures.GetSurface(targetHandle, 0, 0);
    const gpu::SurfaceDesc desc = surface->GetDesc();
    std::shared_ptr<gpu::IDspSurface> copy;
    device.CreateOffscreenPlainSurface(desc.width, desc.height, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
    EXPECT_EQ(device.GetRenderTargetData(surface, copy), gpu::kOk);
    gpu::LockedRect locked;
    copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
    copy->UnlockRect();
    return {static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
            static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>(value >> 24) / 255.0f};
}

// Compiles one variant's program and draws a point with it and the partner of the other stage, so the pair must
// link; failures name `what` with the compiler's log. The caller sets the target, declaration and stream.
inline void DspTestLinkVariant(gpu::IDspDevice& device, const std::string& source, bool vertex,
                               const std::shared_ptr<gpu::IDspVertexShader>& vsPartner,
                               const std::shared_ptr<gpu::IDspPixelShader>& psPartner, const std::string& what) {
    if (vertex) {
        std::shared_ptr<gpu::IDspVertexShader> vs;
        ASSERT_EQ(device.CreateVertexShader(source, vs), gpu::kOk) << what << "\n" << device.GetLastShaderLog();
        device.SetVertexShader(vs);
        device.SetPixelShader(psPartner);
    } else {
        std::shared_ptr<gpu::IDspPixelShader> ps;
        ASSERT_EQ(device.CreatePixelShader(source, ps), gpu::kOk) << what << "\n" << device.GetLastShaderLog();
        device.SetVertexShader(vsPartner);
        device.SetPixelShader(ps);
    }
    EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk)
        << what << "\n" << device.GetLastShaderLog();
}
