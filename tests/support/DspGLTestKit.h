#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GpuTestContext.h"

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

// An A8R8G8B8 value as r, g, b, a over 255.
inline std::array<float, 4> DspTestUnpackColor(std::uint32_t value) {
    return {static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
            static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>(value >> 24) / 255.0f};
}

// Every texel of a render-target texture of the texture service (of a cube's face) as A8R8G8B8, row by row from
// the top; `width` gets the row length.
inline std::vector<std::uint32_t> DspTestReadTargetTexels(std::int32_t targetHandle, std::uint32_t& width,
                                                          std::uint32_t face = 0) {
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    gpu::IDspDevice& device = textures.GetDevice();
    const std::shared_ptr<gpu::IDspSurface> surface = textures.GetSurface(targetHandle, 0, face);
    const gpu::SurfaceDesc desc = surface->GetDesc();
    std::shared_ptr<gpu::IDspSurface> copy;
    device.CreateOffscreenPlainSurface(desc.width, desc.height, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
    EXPECT_EQ(device.GetRenderTargetData(surface, copy), gpu::kOk);
    gpu::LockedRect locked;
    copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
    std::vector<std::uint32_t> out(std::size_t(desc.width) * desc.height);
    for (std::uint32_t row = 0; row < desc.height; ++row)
        std::memcpy(&out[std::size_t(row) * desc.width], static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch,
                    4 * std::size_t(desc.width));
    copy->UnlockRect();
    width = desc.width;
    return out;
}

// Texel (x, y) of a render-target texture of the texture service (of a cube's face) as r, g, b, a over 255.
inline std::array<float, 4> DspTestReadTargetTexel(std::int32_t targetHandle, std::uint32_t x, std::uint32_t y,
                                                   std::uint32_t face = 0) {
    std::uint32_t width = 0;
    const std::vector<std::uint32_t> texels = DspTestReadTargetTexels(targetHandle, width, face);
    return DspTestUnpackColor(texels[std::size_t(y) * width + x]);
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

// Partners reading and writing every interface variable of the handlers' classes (the shared vertex part and
// pixel prologue), to link one stage's variants against. Call with ASSERT_NO_FATAL_FAILURE.
struct SDspTestPartners {
    std::shared_ptr<gpu::IDspVertexShader> vs;
    std::shared_ptr<gpu::IDspPixelShader> ps;
};
inline void DspTestCreatePartners(gpu::IDspDevice& device, SDspTestPartners& out) {
    ASSERT_EQ(device.CreateVertexShader(DspGenerateShaderSource(true, {0, 0x200, 0, ""}, nullptr, {}) +
                                            DspVertexShaderCommon() +
                                            "void VertexMain() { InitOutputs(); gl_Position = iPosition0; }\n",
                                        out.vs),
              gpu::kOk)
        << device.GetLastShaderLog();
    ASSERT_EQ(device.CreatePixelShader(DspGenerateShaderSource(false, {0, 0x200, 0, ""}, nullptr, {}) +
                                           DspPixelShaderCommon() +
                                           "vec4 PixelMain() { return vT0 + vT1 + vT2 + vT3 + vT4 + vT5 + vT6 + vT7 "
                                           "+ vD0 + vD1; }\n",
                                       out.ps),
              gpu::kOk)
        << device.GetLastShaderLog();
}

// Links every variant of each named class against the partners, one point each into `targetHandle` (a render
// target of the texture service); the class must have `variants` variants. Call with ASSERT_NO_FATAL_FAILURE.
struct SDspTestNamedClass {
    const char* name;
    const SDspShaderClass& table;
    bool vertex;
    std::uint32_t variants;
};
inline void DspTestLinkClasses(gpu::IDspDevice& device, std::int32_t targetHandle,
                               const std::vector<SDspTestNamedClass>& classes);

// Binds one position-only vertex stream (a single point) on `device`; the returned objects outlive the draws.
struct SDspTestPointStream {
    std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
    std::shared_ptr<gpu::IDspVertexBuffer> buffer;
};
inline SDspTestPointStream DspTestBindPointStream(gpu::IDspDevice& device) {
    SDspTestPointStream stream;
    device.CreateVertexDeclaration({{0, 0, gpu::DeclType::Float3, 0, gpu::DeclUsage::Position, 0}}, stream.declaration);
    device.CreateVertexBuffer(12, 0, gpu::Pool::Managed, stream.buffer);
    device.SetVertexDeclaration(stream.declaration);
    device.SetStreamSource(0, stream.buffer, 0, 12);
    return stream;
}

inline void DspTestLinkClasses(gpu::IDspDevice& device, std::int32_t targetHandle,
                               const std::vector<SDspTestNamedClass>& classes) {
    SDspTestPartners partners;
    ASSERT_NO_FATAL_FAILURE(DspTestCreatePartners(device, partners));
    device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(targetHandle, 0, 0));
    const SDspTestPointStream point = DspTestBindPointStream(device);
    for (const SDspTestNamedClass& named : classes) {
        std::unique_ptr<CDspGeneratedShader> shader;
        if (named.vertex)
            shader = std::make_unique<CDspTableVertexShader>(named.table, 0);
        else
            shader = std::make_unique<CDspTablePixelShader>(named.table, 0);
        ASSERT_EQ(shader->GetVariantCount(), named.variants) << named.name;
        for (std::uint32_t i = 0; i < shader->GetVariantCount(); ++i)
            ASSERT_NO_FATAL_FAILURE(DspTestLinkVariant(device, shader->GetVariantSource(i), named.vertex,
                                                       partners.vs, partners.ps,
                                                       std::string(named.name) + " " + std::to_string(i)));
    }
}

// The display on the test binary's EGL context with one texture target and a view on it, begun for pass 1
// with identity matrices (clip space = world space). Open in SetUp (under ASSERT_NO_FATAL_FAILURE), Close in
// TearDown.
class CTestGLView {
public:
    // versionLimit 0: the device's own shader versions.
    void Open(std::uint32_t width, std::uint32_t height, std::uint32_t versionLimit = 0) {
        m_Width = width;
        m_Height = height;
        ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(versionLimit));
        display = CDspBaseMainDX9::GetInstance();
        target = std::make_unique<CDspRendertargetTexture>(width, height, DSP_FMT_A8R8G8B8);
        view = display->CreateView("Probe", target->GetHandle(), 0);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Begin(1));
        view->ResetMatrices();
        view->UpdateMatrices();
    }
    void Close() {
        if (view) {
            view->End();
            view->Release();
            view = nullptr;
        }
        target.reset();
        DestroyDisplay();
        display = nullptr;
    }
    // Clears the target (and, with gpu::kClearZBuffer in flags, the depth to `depth`) to 0.
    void Clear(std::uint32_t flags, float depth = 1.0f) {
        display->GetDevice()->SetRenderTarget(0, Surface());
        display->GetDevice()->Clear({}, flags, 0, depth, 0);
    }
    // Every pixel as A8R8G8B8, row by row from the top.
    std::vector<std::uint32_t> ReadPixels() {
        gpu::IDspDevice& device = *display->GetDevice();
        std::shared_ptr<gpu::IDspSurface> copy;
        device.CreateOffscreenPlainSurface(m_Width, m_Height, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
        EXPECT_EQ(device.GetRenderTargetData(Surface(), copy), gpu::kOk);
        gpu::LockedRect locked;
        copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
        std::vector<std::uint32_t> out(std::size_t(m_Width) * m_Height);
        for (std::uint32_t row = 0; row < m_Height; ++row)
            std::memcpy(&out[std::size_t(row) * m_Width], static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch,
                        4 * std::size_t(m_Width));
        copy->UnlockRect();
        return out;
    }
    // The pixel (x, y) as r, g, b, a in 0..1.
    std::array<float, 4> Pixel(std::uint32_t x, std::uint32_t y) {
        return DspTestUnpackColor(ReadPixels()[std::size_t(y) * m_Width + x]);
    }

    CDspBaseMainDX9* display = nullptr;
    std::unique_ptr<CDspRendertargetTexture> target;
    CDspView* view = nullptr;

private:
    std::shared_ptr<gpu::IDspSurface> Surface() const {
        return CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0);
    }

    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
};

// A 1 × 1 texture holding one A8R8G8B8 value.
inline std::unique_ptr<CDspStdTexture> TestTexelTexture(const std::array<float, 4>& c) {
    auto t = std::make_unique<CDspStdTexture>(1u, 1u, static_cast<std::uint32_t>(DSP_FMT_A8R8G8B8));
    SDspTextureLock lock;
    EXPECT_TRUE(t->Lock(lock, DSP_LOCK_DEFAULT));
    const std::uint32_t value = CDspRenderState::ToColor(c[0], c[1], c[2], c[3]);
    std::memcpy(lock.bits, &value, 4);
    t->Unlock();
    return t;
}

// sRGB to linear, as a sampler of an sRGB texture reads it.
inline float TestSrgbDecode(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Linear to sRGB, as the linear colour space writes it.
inline float TestSrgbEncode(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
