/*
 * Compares what the OpenGL device samples and stores with values known on the CPU. The fixture
 * builds a system, a device and the texture service, in that order. The first test packs libsquish
 * blocks into a DDS file in memory, loads it through the service, draws it with Draw and compares
 * each channel with libsquish's own decoding. The second fills a pixel buffer, copies it into a
 * render target and checks all 64 × 64 texels.
 */
#include <gtest/gtest.h>

#include <squish.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BaseMemoryStream.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspEglContext.h"
#include "DspFormats.h"
#include "DspSystemGL.h"
#include "DspTexture.h"
#include "FmtDdsFile.h"
#include "GpuTestContext.h"

// Textures of the service on the OpenGL device: what the GPU samples and what lands in default-pool textures.
namespace {

// Positions arrive in clip space, so the shader hands them on unchanged.
const char* const kVertexShader = R"(
in vec4 iPosition0;
in vec2 iTexCoord0;
out vec2 vTex;
void VertexMain() { gl_Position = iPosition0; vTex = iTexCoord0; }
)";
const char* const kPixelShader = "uniform sampler2D s0;\nin vec2 vTex;\nvec4 PixelMain() { return texture(s0, vTex); }\n";

class DspTextureGLTest : public ::testing::Test {
protected:
    // Size of both the DDS textures and Draw's target, which makes one texel fall on one pixel.
    static constexpr std::uint32_t kSize = 16;

    void SetUp() override {
        // Stops here without a usable context, since the system is built on it.
        ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
        system = std::make_unique<gpu::CDspSystemGL>(GpuTestContext());
        gpu::PresentParameters pp;
        pp.backBufferWidth = 16;
        pp.backBufferHeight = 16;
        pp.backBufferFormat = gpu::Format::A8R8G8B8;
        ASSERT_EQ(system->CreateDevice(0, gpu::kCreateHardwareVertexProcessing, pp, device), gpu::kOk);
        CDspBaseTexturesDX9::Create(*device, 3000);
    }
    // The service goes before the device it was created on; the fixture's destructor releases the
    // device afterwards.
    void TearDown() override { CDspBaseTexturesDX9::Destroy(); }

    // Draws the texture 1:1 over a 16 × 16 target with point sampling and reads it back (bytes B, G, R, A).
    std::vector<std::uint8_t> Draw(const std::shared_ptr<gpu::IDspTexture>& texture) {
        std::shared_ptr<gpu::IDspTexture> target;
        std::shared_ptr<gpu::IDspVertexShader> vs;
        std::shared_ptr<gpu::IDspPixelShader> ps;
        std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
        std::shared_ptr<gpu::IDspVertexBuffer> vertices;
        // The checks here are non-fatal, since GoogleTest's ASSERT macros can't be used in a
        // function that returns a value.
        EXPECT_EQ(device->CreateTexture(kSize, kSize, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8,
                                        gpu::Pool::Default, target), gpu::kOk);
        EXPECT_EQ(device->CreateVertexShader(kVertexShader, vs), gpu::kOk) << device->GetLastShaderLog();
        EXPECT_EQ(device->CreatePixelShader(kPixelShader, ps), gpu::kOk) << device->GetLastShaderLog();
        // A Float4 position at byte 0 and a Float2 coordinate at byte 16 make 24 bytes, matching
        // the six floats of a quad row that serve as the stride.
        EXPECT_EQ(device->CreateVertexDeclaration({{0, 0, gpu::DeclType::Float4, 0, gpu::DeclUsage::Position, 0},
                                                   {0, 16, gpu::DeclType::Float2, 0, gpu::DeclUsage::TexCoord, 0}},
                                                  declaration), gpu::kOk);
        // Pixel edges lie half a pixel before the centres, as on the original API.
        const float l = -1.0f - 1.0f / kSize, r = 1.0f - 1.0f / kSize, t = 1.0f + 1.0f / kSize, b = -1.0f + 1.0f / kSize;
        // One pixel is 2/16 wide in clip space, so the half-pixel shift is 1/16: the corners lie
        // at −1.0625 and 0.9375 across, 1.0625 and −0.9375 down. Shifted this way, each pixel
        // centre samples a texel centre; otherwise point sampling would sit on texel borders and
        // could pick a neighbour.
        const float quad[6][6] = {{l, t, 0.5f, 1, 0, 0}, {r, t, 0.5f, 1, 1, 0}, {l, b, 0.5f, 1, 0, 1},
                                  {r, t, 0.5f, 1, 1, 0}, {r, b, 0.5f, 1, 1, 1}, {l, b, 0.5f, 1, 0, 1}};
        EXPECT_EQ(device->CreateVertexBuffer(sizeof quad, gpu::kUsageDynamic, gpu::Pool::Default, vertices), gpu::kOk);
        void* data = nullptr;
        vertices->Lock(0, sizeof quad, &data, gpu::kLockDiscard);
        std::memcpy(data, quad, sizeof quad);
        vertices->Unlock();
        device->SetRenderTarget(0, target->GetSurfaceLevel(0));
        // Neither triangle may be dropped, whatever its winding.
        device->SetRenderState(gpu::RenderState::CullMode, static_cast<std::uint32_t>(gpu::Cull::None));
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, vertices, 0, sizeof quad[0]);
        device->SetTexture(0, texture);
        // Point filtering without mip levels returns single texels of level 0; a blend of
        // neighbours would no longer match the decoded reference.
        device->SetSamplerState(0, gpu::SamplerState::MagFilter, static_cast<std::uint32_t>(gpu::TextureFilter::Point));
        device->SetSamplerState(0, gpu::SamplerState::MinFilter, static_cast<std::uint32_t>(gpu::TextureFilter::Point));
        device->SetSamplerState(0, gpu::SamplerState::MipFilter, static_cast<std::uint32_t>(gpu::TextureFilter::None));
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(gpu::PrimitiveType::TriangleList, 0, 2), gpu::kOk);
        device->EndScene();
        std::shared_ptr<gpu::IDspSurface> copy;
        // As in Direct3D 9, the render target is read by copying it into a system-memory surface
        // of the same size and format, which can then be locked.
        device->CreateOffscreenPlainSurface(kSize, kSize, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
        EXPECT_EQ(device->GetRenderTargetData(target->GetSurfaceLevel(0), copy), gpu::kOk);
        gpu::LockedRect locked;
        copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
        std::vector<std::uint8_t> out(kSize * kSize * 4);
        // Copied row by row, as the surface's pitch may be larger than the 64 bytes of a row.
        for (std::uint32_t y = 0; y < kSize; ++y)
            std::memcpy(&out[y * kSize * 4], static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, kSize * 4);
        copy->UnlockRect();
        return out;
    }

    // Declared before device, so it is destroyed after it.
    std::unique_ptr<gpu::CDspSystemGL> system;
    std::unique_ptr<gpu::IDspDevice> device;
};

}  // namespace

TEST_F(DspTextureGLTest, CompressedDdsFilesSampleAsLibsquishDecodesThem) {
    // A colourful 16 × 16 source with varying alpha, compressed by libsquish into each block format.
    std::vector<std::uint8_t> rgba(kSize * kSize * 4);
    // Red rises with x, green with y, and blue falls with x, so swapped channels or axes stand
    // out. Alpha is opaque on the left half and follows y on the right: texel (10, 3) is (160, 48,
    // 175, 48).
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
        const std::uint32_t x = i % kSize, y = i / kSize;
        rgba[i * 4 + 0] = static_cast<std::uint8_t>(x * 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(y * 16);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(255 - x * 8);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(x < 8 ? 255 : y * 16);
    }
    const std::pair<int, int> formats[] = {{1, squish::kDxt1}, {3, squish::kDxt3}, {5, squish::kDxt5}};
    for (const auto& [n, flags] : formats) {
        SCOPED_TRACE(n);
        const FmtDdsPixelFormat format = FmtDds::Dxt(n);
        std::string blocks(FmtDdsLevelSize(format, kSize, kSize), '\0');
        squish::CompressImage(rgba.data(), kSize, kSize, blocks.data(), flags);
        std::string mips;
        // Adds levels of 8, 4, 2 and 1 pixels, filled with zeros; with the top level that makes
        // the 5 given in the header. Integer division takes 1 to 0 and ends the loop.
        for (std::uint32_t size = kSize / 2; size >= 1; size /= 2) mips += std::string(FmtDdsLevelSize(format, size, size), '\0');
        const std::string file = FmtWriteDds({kSize, kSize, 0, 5, false, format}, blocks + mips);
        std::vector<std::uint8_t> decoded(kSize * kSize * 4);
        // The reference is decoded from the same blocks the file holds, so compression loss
        // affects both sides equally.
        squish::DecompressImage(decoded.data(), kSize, kSize, blocks.data(), flags);

        CBaseMemoryStreamInput in(file.data(), static_cast<std::uint32_t>(file.size()), false);
        const std::int32_t handle = CDspBaseTexturesDX9::GetInstance()->LoadFromStream(
            in, static_cast<std::uint32_t>(file.size()), 0, 0.0f);
        // Fatal, since the lookup and the draw need a valid handle.
        ASSERT_GE(handle, 0);
        std::shared_ptr<gpu::IDspTexture> texture;
        ASSERT_TRUE(CDspBaseTexturesDX9::GetInstance()->GetTexture2D(handle, texture));
        const std::vector<std::uint8_t> drawn = Draw(texture);
        int worst = 0;
        for (std::uint32_t i = 0; i < kSize * kSize; ++i)
            for (int c = 0; c < 4; ++c) {
                const int expected = decoded[i * 4 + (c == 3 ? 3 : 2 - c)];  // B, G, R, A from R, G, B, A
                worst = std::max(worst, std::abs(expected - int(drawn[i * 4 + c])));
            }
        // One step per channel is allowed, because decoders may round interpolated colours
        // differently.
        EXPECT_LE(worst, 1);
    }
}

TEST_F(DspTextureGLTest, PixelBuffersGoIntoDefaultPoolTexturesFromTheBottom) {
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    const std::int32_t buffer = textures.CreatePixelBuffer(16, 16, DSP_FMT_A8R8G8B8);
    auto* texels = static_cast<std::uint32_t*>(textures.LockPixelBuffer(buffer, 0));
    ASSERT_NE(texels, nullptr);
    // Each texel carries its own index and a full alpha, so all 256 differ and none equals the
    // cleared background.
    for (std::uint32_t i = 0; i < 256; ++i) texels[i] = 0xFF000000u | i;
    textures.UnlockPixelBuffer(buffer);
    CDspRendertargetTexture target(64, 64, DSP_FMT_A8R8G8B8);
    device->SetRenderTarget(0, textures.GetSurface(target.GetHandle(), 0, 0));
    // A known zero everywhere lets the check also cover the texels that the copy must leave alone.
    device->Clear({}, gpu::kClearTarget, 0, 1.0f, 0);
    // With the last two arguments at 0 the 16 × 16 block lands in the bottom-left corner, rows 48
    // to 63 and columns 0 to 15. Its own row order is kept: buffer row 0 appears at row 48.
    textures.CopyPixelBufferToTexture(buffer, target.GetHandle(), 0, 0);

    std::shared_ptr<gpu::IDspSurface> copy;
    device->CreateOffscreenPlainSurface(64, 64, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
    ASSERT_EQ(device->GetRenderTargetData(textures.GetSurface(target.GetHandle(), 0, 0), copy), gpu::kOk);
    gpu::LockedRect locked;
    copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
    for (std::uint32_t row = 0; row < 64; ++row)
        for (std::uint32_t column = 0; column < 64; ++column) {
            std::uint32_t texel;
            std::memcpy(&texel, static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch + column * 4, 4);
            const bool inside = row >= 48 && column < 16;
            // Row 50, column 3, for example, must hold index 2 · 16 + 3 = 35, that is 0xFF000023.
            ASSERT_EQ(texel, inside ? 0xFF000000u | ((row - 48) * 16 + column) : 0u) << row << "," << column;
        }
    copy->UnlockRect();
}
