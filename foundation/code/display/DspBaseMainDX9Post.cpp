/*
 * Forwards post-effect calls to the display services and copies rendered pictures out of the
 * device. The back buffer can go into a new pixel buffer that the caller then owns, or be
 * stretched into an existing texture, as can the target of the view on top of the stack; depth
 * values go into a float vector. The copies need a device and give up early without one. The grab
 * and the depth read report failure through their result, the stretch copies through the fatal
 * report.
 */
#include <memory>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "DspViewDX9.h"

// The post procedures and the copies of rendered pictures into textures.

std::int32_t CDspBaseMainDX9::RunPostProcedure(const std::string& name) {
    return DspGetDisplayServices().postEffects->RunPostProcedure(name);
}

void CDspBaseMainDX9::SetEffectTexture(std::int32_t textureHandle, const std::string& parameter) {
    DspGetDisplayServices().postEffects->SetEffectTexture(textureHandle, parameter);
}

std::int32_t CDspBaseMainDX9::GrabBackBuffer() {
    CDspBaseTexturesDX9* textures = CDspBaseTexturesDX9::GetInstance();
    if (!m_Device || !textures) return -1;
    std::shared_ptr<gpu::IDspSurface> backBuffer;
    if (gpu::Failed(m_Device->GetBackBuffer(backBuffer)) || !backBuffer) return -1;
    std::uint32_t format = DSP_FMT_A1R5G5B5;
    switch (m_PresentParameters.backBufferFormat) {
        case gpu::Format::A8R8G8B8: format = DSP_FMT_A8R8G8B8; break;
        case gpu::Format::X8R8G8B8: format = DSP_FMT_X8R8G8B8; break;
        case gpu::Format::R5G6B5: format = DSP_FMT_R5G6B5; break;
        default: break;
    }
    const gpu::SurfaceDesc desc = backBuffer->GetDesc();
    const std::int32_t buffer = textures->CreatePixelBuffer(desc.width, desc.height, format);
    if (buffer < 0) return -1;
    textures->GetRenderTargetData(buffer, backBuffer);
    // The caller's reference replaces the creation reference.
    const std::int32_t handle = textures->AddRefHandle(buffer);
    // The count runs 1, 2, 1: this drops the reference left by CreatePixelBuffer, and the buffer
    // lives on until the caller releases the handle.
    textures->Release(buffer);
    return handle;
}

void CDspBaseMainDX9::CopyBackBuffer(const CDspTexture& texture) {
    if (!m_Device) return;
    std::shared_ptr<gpu::IDspSurface> backBuffer;
    m_Device->GetBackBuffer(backBuffer);
    const std::shared_ptr<gpu::IDspSurface> dest =
        DspGetDisplayServices().textureService->GetSurface(texture.GetHandle(), 0, 0);
    // Null rectangles mean the whole surfaces, so a texture of another size receives a scaled
    // picture.
    const gpu::Result r = m_Device->StretchRect(backBuffer, nullptr, dest, nullptr, gpu::TextureFilter::Linear);
    if (gpu::Failed(r)) DspFatalError(r, "in CDspBaseMainDX9::CopyBackBuffer()");
}

bool CDspBaseMainDX9::ReadDepth(std::uint32_t width, std::uint32_t height, std::vector<float>& out) {
    out.clear();
    if (!m_Device || !m_DepthStencil || width == 0 || height == 0) return false;
    const gpu::Rect rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    if (gpu::Failed(m_Device->GetDepthStencilData(m_DepthStencil, &rect, out))) {
        // A failed read may have filled part of the vector; the caller gets an empty one whenever
        // the result is false.
        out.clear();
        return false;
    }
    return true;
}

void CDspBaseMainDX9::CopyRenderTarget(const CDspTexture& texture) {
    // The view pushed last supplies the picture; with an empty stack the texture is left as it was
    // and nothing is reported.
    if (!m_Device || m_ViewStack.empty() || !m_ViewStack.back()) return;
    const std::shared_ptr<gpu::IDspSurface> source = m_ViewStack.back()->GetTargetSurface();
    const std::shared_ptr<gpu::IDspSurface> dest =
        DspGetDisplayServices().textureService->GetSurface(texture.GetHandle(), 0, 0);
    const gpu::Result r = m_Device->StretchRect(source, nullptr, dest, nullptr, gpu::TextureFilter::Linear);
    if (gpu::Failed(r)) DspFatalError(r, "in CDspBaseMainDX9::CopyRenderTarget()");
}
