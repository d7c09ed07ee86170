/*
 * Drives the GL device through draws, clears, copies, locks and resets and compares pixels, depths
 * and result codes with worked-out values. The fixture builds a fresh device for each test, with a
 * 4 × 4 render target and a vertex buffer bound; a test then sets shader and states, calls
 * DrawRect and looks at the result through Read. States and constants stay in the device between
 * draws, so the order of steps within a test counts. The last test checks the arithmetic of
 * PresentRect without a device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DspDevice.h"
#include "DspSystemGL.h"
#include "GpuTestContext.h"

using namespace gpu;

namespace {

// vc is not declared here, so the device has to supply it when it compiles the source. SetUp
// leaves vc[5] unset, so unshifted drawing relies on constants starting at zero.
const char* const kVertexShader = R"(
in vec4 iPosition0;
in vec2 iTexCoord0;
out vec2 vTex;
void VertexMain() { gl_Position = iPosition0 + vec4(vc[5].xy, 0.0, 0.0); vTex = iTexCoord0; }
)";

// Reads the register that SetColor writes, so the two numbers have to change together.
const char* const kConstantPixelShader = "vec4 PixelMain() { return pc[3]; }\n";
const char* const kTexturePixelShader = "uniform sampler2D s0;\nin vec2 vTex;\nvec4 PixelMain() { return texture(s0, vTex); }\n";
// The four pixel centres of a row have u 0.125, 0.375, 0.625 and 0.875, so columns 0 and 1 look
// along +X and columns 2 and 3 along −Y.
const char* const kCubePixelShader =
    "uniform samplerCube s0;\nin vec2 vTex;\n"
    "vec4 PixelMain() { return texture(s0, vTex.x < 0.5 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, -1.0, 0.0)); }\n";

// 24 bytes: the position at offset 0, the texture coordinate at 16. The declaration and the stride
// in SetUp describe the same layout and have to change with it.
struct SVertex {
    float x, y, z, w, u, v;
};

// Draws on a small render target with the pixel conventions of the original API, and reads pixels back.
class DspDeviceGLTest : public ::testing::Test {
protected:
    // Many expectations hold this size as a literal, such as 16 pixels or edges at 3.5, and would
    // need changing with it.
    static constexpr std::uint32_t kSize = 4;

    // A failed assertion here keeps the test body from running, so tests use the members without
    // null checks.
    void SetUp() override {
        ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
        system = std::make_unique<CDspSystemGL>(GpuTestContext());
        PresentParameters pp;
        pp.backBufferWidth = 16;
        pp.backBufferHeight = 8;
        pp.backBufferFormat = Format::A8R8G8B8;
        ASSERT_EQ(system->CreateDevice(0, kCreateHardwareVertexProcessing, pp, device), kOk);
        ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, target), kOk);
        // Binding target 0 also sets the viewport to the whole 4 × 4 surface. With the 16 × 8
        // viewport of the back buffer, DrawRect's arithmetic would not hold.
        ASSERT_EQ(device->SetRenderTarget(0, target->GetSurfaceLevel(0)), kOk);
        ASSERT_EQ(device->CreateVertexShader(kVertexShader, vertexShader), kOk) << device->GetLastShaderLog();
        ASSERT_EQ(device->CreateVertexDeclaration({{0, 0, DeclType::Float4, 0, DeclUsage::Position, 0},
                                                   {0, 16, DeclType::Float2, 0, DeclUsage::TexCoord, 0}},
                                                  declaration),
                  kOk);
        // Holds 64 vertices, of which DrawRect fills the first 6. Like target it is in the default
        // pool, so it has to be released before a Reset.
        ASSERT_EQ(device->CreateVertexBuffer(sizeof(SVertex) * 64, kUsageDynamic, Pool::Default, vertices), kOk);
        device->SetVertexShader(vertexShader);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, vertices, 0, sizeof(SVertex));
    }

    // Uses EXPECT because gtest's ASSERT macros do not compile in a function that returns a value.
    // After a compile error the caller goes on with a null shader.
    std::shared_ptr<IDspPixelShader> PixelShader(const char* source) {
        std::shared_ptr<IDspPixelShader> shader;
        EXPECT_EQ(device->CreatePixelShader(source, shader), kOk) << device->GetLastShaderLog();
        return shader;
    }

    void SetColor(float r, float g, float b, float a) {
        const float c[4] = {r, g, b, a};
        device->SetPixelShaderConstantF(3, c, 1);
    }

    // A rectangle in the original API's screen pixels (x right, y down), at depth z.
    void DrawRect(float left, float top, float right, float bottom, float z = 0.5f, bool clockwise = true) {
        // No half-pixel shift is added: x 0.5 gives −0.75 and x 2.5 gives 0.25. Pixel centres lie
        // at whole numbers in this convention, so the full target spans −0.5 to 3.5, and the
        // device has to make up for GL's centres at halves.
        auto X = [](float x) { return x / kSize * 2.0f - 1.0f; };
        auto Y = [](float y) { return 1.0f - y / kSize * 2.0f; };
        SVertex quad[6] = {{X(left), Y(top), z, 1, 0, 0},     {X(right), Y(top), z, 1, 1, 0},
                           {X(left), Y(bottom), z, 1, 0, 1},  {X(right), Y(top), z, 1, 1, 0},
                           {X(right), Y(bottom), z, 1, 1, 1}, {X(left), Y(bottom), z, 1, 0, 1}};
        // Exchanging two corners reverses a triangle's winding and covers the same area. Both
        // triangles need it, or culling would keep one half. Texture coordinates move with their
        // vertices, so the picture is unchanged.
        if (!clockwise) {
            std::swap(quad[1], quad[2]);
            std::swap(quad[4], quad[5]);
        }
        void* data = nullptr;
        // Discard fits because nothing earlier in the buffer is needed again. A failure returns
        // from DrawRect but not from the calling test.
        ASSERT_EQ(vertices->Lock(0, sizeof quad, &data, kLockDiscard), kOk);
        std::memcpy(data, quad, sizeof quad);
        vertices->Unlock();
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), kOk);
    }

    // Copies the target into a system-memory surface and locks that. Width and height must be
    // those of the texture's level 0. Pixel (x, y), counted from the top left, ends up at y *
    // width + x as 0xAARRGGBB.
    std::vector<std::uint32_t> ReadTarget(const std::shared_ptr<IDspTexture>& texture, std::uint32_t width,
                                          std::uint32_t height) {
        std::shared_ptr<IDspSurface> copy;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, Format::A8R8G8B8, Pool::SystemMem, copy), kOk);
        EXPECT_EQ(device->GetRenderTargetData(texture->GetSurfaceLevel(0), copy), kOk);
        LockedRect locked;
        EXPECT_EQ(copy->LockRect(locked, nullptr, kLockReadOnly), kOk);
        std::vector<std::uint32_t> pixels(width * height);
        // Locked rows are pitch bytes apart, which may exceed width * 4, so they are copied one by
        // one.
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(&pixels[y * width], static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, width * 4);
        copy->UnlockRect();
        return pixels;
    }
    std::vector<std::uint32_t> Read() { return ReadTarget(target, kSize, kSize); }

    // The bytes are copied in one run, so they must be laid out like the locked level: at width 4
    // that is 4 bytes a row for L8, 8 for A8L8, 16 for four-byte texels, and one 8-byte block for
    // DXT1.
    std::shared_ptr<IDspTexture> Texture(Format format, const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                         std::uint32_t height) {
        std::shared_ptr<IDspTexture> texture;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, Pool::Managed, texture), kOk);
        LockedRect locked;
        EXPECT_EQ(texture->GetSurfaceLevel(0)->LockRect(locked, nullptr, 0), kOk);
        std::memcpy(locked.bits, bytes.data(), bytes.size());
        texture->GetSurfaceLevel(0)->UnlockRect();
        return texture;
    }

    // Members are destroyed in reverse order: resources first, then the device, the system last.
    // New resources belong below device.
    std::unique_ptr<CDspSystemGL> system;
    std::unique_ptr<IDspDevice> device;
    std::shared_ptr<IDspTexture> target;
    std::shared_ptr<IDspVertexShader> vertexShader;
    std::shared_ptr<IDspVertexDeclaration> declaration;
    std::shared_ptr<IDspVertexBuffer> vertices;
};

}  // namespace

TEST_F(DspDeviceGLTest, ClearWritesTheColourBytesInsideViewportAndScissor) {
    ASSERT_EQ(device->Clear({}, kClearTarget, 0xFF3F7FBFu, 1.0f, 0), kOk);
    EXPECT_EQ(Read(), std::vector<std::uint32_t>(16, 0xFF3F7FBFu));

    // sRGB write does not touch cleared bytes; the scissor and viewport limit the clear.
    device->SetRenderState(RenderState::SrgbWriteEnable, 1);
    // The viewport allows columns 1 to 3, the scissor row 2 alone, as its bottom is exclusive.
    // Three pixels change and thirteen keep the first colour.
    device->SetViewport(Viewport{1, 0, 3, 4, 0, 1});
    device->SetRenderState(RenderState::ScissorTestEnable, 1);
    device->SetScissorRect(Rect{0, 2, 4, 3});
    ASSERT_EQ(device->Clear({}, kClearTarget, 0x80102030u, 1.0f, 0), kOk);
    const std::vector<std::uint32_t> pixels = Read();
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
            EXPECT_EQ(pixels[y * kSize + x], (y == 2 && x >= 1) ? 0x80102030u : 0xFF3F7FBFu) << x << "," << y;

    // Depth needs a depth surface.
    EXPECT_EQ(device->Clear({}, kClearZBuffer, 0, 1.0f, 0), kErrInvalidCall);
}

// An upside-down image would light row 2 instead of row 1, and with GL's own centres the edges at
// 0.5 and 2.5 would run through the centres of columns 0 and 2.
TEST_F(DspDeviceGLTest, PixelCentresRowsAndConstantsFollowTheOriginalConventions) {
    device->Clear({}, kClearTarget, 0xFF000000u, 1.0f, 0);
    device->SetPixelShader(PixelShader(kConstantPixelShader));
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    SetColor(1.0f, 0.2f, 0.0f, 1.0f);
    // Pixels 1 and 2 of row 1, counted from the top: a rectangle from −0.5 before to −0.5 after them.
    DrawRect(0.5f, 0.5f, 2.5f, 1.5f);
    std::vector<std::uint32_t> pixels = Read();
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
            EXPECT_EQ(pixels[y * kSize + x], (y == 1 && (x == 1 || x == 2)) ? 0xFFFF3300u : 0xFF000000u) << x << "," << y;

    // Vertex constants move the geometry: vc[5] shifts one pixel right (2/4 in clip space).
    const float shift[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    device->SetVertexShaderConstantF(5, shift, 1);
    float readBack[4] = {};
    ASSERT_EQ(device->GetVertexShaderConstantF(5, readBack, 1), kOk);
    EXPECT_EQ(readBack[0], 0.5f);
    device->Clear({}, kClearTarget, 0xFF000000u, 1.0f, 0);
    // Unshifted, this covers pixel (0, 3). Checking that it stays black shows that the rectangle
    // moved and did not just grow.
    DrawRect(-0.5f, 2.5f, 0.5f, 3.5f);
    pixels = Read();
    EXPECT_EQ(pixels[3 * kSize + 1], 0xFFFF3300u);
    EXPECT_EQ(pixels[3 * kSize + 0], 0xFF000000u);
    EXPECT_EQ(device->SetVertexShaderConstantF(255, shift, 2), kErrInvalidCall);
}

// The cull mode names the winding that is thrown away, as seen on the screen: Ccw keeps clockwise
// triangles. Rendering with y flipped mirrors the winding, so a device that does so has to allow
// for it here.
TEST_F(DspDeviceGLTest, CullingFollowsScreenWinding) {
    device->SetPixelShader(PixelShader(kConstantPixelShader));
    SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    struct SCase {
        Cull cull;
        bool clockwise;
        bool drawn;
    };
    const SCase cases[] = {{Cull::Ccw, true, true},  {Cull::Ccw, false, false}, {Cull::Cw, true, false},
                           {Cull::Cw, false, true},  {Cull::None, true, true},  {Cull::None, false, true}};
    for (const SCase& c : cases) {
        // Without this, green left by the case before would pass for a drawn rectangle.
        device->Clear({}, kClearTarget, 0xFF000000u, 1.0f, 0);
        device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(c.cull));
        DrawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f, c.clockwise);
        EXPECT_EQ(Read()[5], c.drawn ? 0xFF00FF00u : 0xFF000000u)
            << static_cast<int>(c.cull) << " clockwise " << c.clockwise;
    }
}

TEST_F(DspDeviceGLTest, TexturesSampleTopRowFirstWithTheirFormatsSwizzles) {
    device->SetPixelShader(PixelShader(kTexturePixelShader));
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    // The channels follow different formulas, so swapped channels or rows show up. Texel 5 is the
    // bytes 50 05 FA 28, which read as the little-endian word 0x28FA0550.
    std::vector<std::uint8_t> texels(kSize * kSize * 4);
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
        texels[i * 4 + 0] = static_cast<std::uint8_t>(i * 16);  // blue
        texels[i * 4 + 1] = static_cast<std::uint8_t>(i);       // green
        texels[i * 4 + 2] = static_cast<std::uint8_t>(255 - i); // red
        texels[i * 4 + 3] = static_cast<std::uint8_t>(i * 8);   // alpha
    }
    struct SCase {
        Format format;
        std::vector<std::uint8_t> bytes;
        std::uint32_t (*expected)(std::uint32_t index, const std::vector<std::uint8_t>& bytes);
    };
    const SCase cases[] = {
        {Format::A8R8G8B8, texels,
         [](std::uint32_t i, const std::vector<std::uint8_t>& b) {
             std::uint32_t v;
             std::memcpy(&v, &b[i * 4], 4);
             return v;
         }},
        {Format::X8R8G8B8, texels,
         [](std::uint32_t i, const std::vector<std::uint8_t>& b) {
             std::uint32_t v;
             std::memcpy(&v, &b[i * 4], 4);
             // The X byte must not come through as alpha: texel 5 is expected as 0xFFFA0550.
             return v | 0xFF000000u;
         }},
        {Format::L8, std::vector<std::uint8_t>(texels.begin(), texels.begin() + 16),
         [](std::uint32_t i, const std::vector<std::uint8_t>& b) {
             const std::uint32_t l = b[i];
             return 0xFF000000u | l << 16 | l << 8 | l;
         }},
        {Format::A8L8, std::vector<std::uint8_t>(texels.begin(), texels.begin() + 32),
         [](std::uint32_t i, const std::vector<std::uint8_t>& b) {
             // Luminance is the low byte, alpha the high one. Pixel 3 uses bytes 6 and 7, which
             // are 254 and 8, and is expected as 0x08FEFEFE.
             const std::uint32_t l = b[i * 2], a = b[i * 2 + 1];
             return a << 24 | l << 16 | l << 8 | l;
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.format));
        device->SetTexture(0, Texture(c.format, c.bytes, kSize, kSize));
        // Texture and target have the same size, so pixel centres fall on texel centres and point
        // and linear filtering give the same texel.
        DrawRect(-0.5f, -0.5f, 3.5f, 3.5f);
        const std::vector<std::uint32_t> pixels = Read();
        for (std::uint32_t i = 0; i < kSize * kSize; ++i) EXPECT_EQ(pixels[i], c.expected(i, c.bytes)) << i;
    }

    // A DXT1 block of pure red (colour 0 = 0xF800 > colour 1, indices 0) decodes to red.
    const std::vector<std::uint8_t> block = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    device->SetTexture(0, Texture(Format::DXT1, block, kSize, kSize));
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f);
    EXPECT_EQ(Read(), std::vector<std::uint32_t>(16, 0xFFFF0000u));

    // sRGB read decodes: 0x80 → about 0x37 in linear.
    std::vector<std::uint8_t> grey(kSize * kSize * 4, 0x80);
    device->SetTexture(0, Texture(Format::A8R8G8B8, grey, kSize, kSize));
    device->SetSamplerState(0, SamplerState::SrgbTexture, 1);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f);
    // 0x80 is 0.502, which decodes to about 0.216, and 0.216 × 255 is 55, or 0x37. The tolerance
    // covers rounding.
    EXPECT_NEAR(static_cast<int>(Read()[0] & 0xFF), 0x37, 1);
}

TEST_F(DspDeviceGLTest, AlphaTestBlendingAndDepth) {
    device->SetPixelShader(PixelShader(kConstantPixelShader));
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    device->Clear({}, kClearTarget, 0xFF0000FFu, 1.0f, 0);

    // Alpha test: 102 > 128 fails, 153 > 128 passes.
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaFunc, static_cast<std::uint32_t>(Cmp::Greater));
    device->SetRenderState(RenderState::AlphaRef, 128);
    SetColor(1, 1, 1, 0.4f);
    DrawRect(-0.5f, -0.5f, 0.5f, 0.5f);
    SetColor(1, 1, 1, 0.6f);
    DrawRect(0.5f, -0.5f, 1.5f, 0.5f);
    std::vector<std::uint32_t> pixels = Read();
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[1], 0x99FFFFFFu);
    // Left on, the test would reject the next draw, whose alpha of 0.2 is 51 against the reference
    // of 128.
    device->SetRenderState(RenderState::AlphaTestEnable, 0);

    // Blending source alpha 0.2 of red over blue.
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
    SetColor(1, 0, 0, 0.2f);
    DrawRect(1.5f, -0.5f, 2.5f, 0.5f);
    const std::uint32_t blended = Read()[2];
    // Red gets 0.2 × 255 = 51, and the blue beneath keeps 0.8 × 255 = 204.
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 51, 1);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 204, 1);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);

    // Depth: a nearer rectangle wins, a farther one does not.
    std::shared_ptr<IDspSurface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, Format::D24S8, depth), kOk);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), kOk);
    // Depth starts at 1.0, the farthest value, so the first rectangle at 0.5 passes LessEqual.
    ASSERT_EQ(device->Clear({}, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 1.0f, 0), kOk);
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZFunc, static_cast<std::uint32_t>(Cmp::LessEqual));
    SetColor(1, 0, 0, 1);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f);
    SetColor(0, 1, 0, 1);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0.7f);
    EXPECT_EQ(Read()[0], 0xFFFF0000u);
    SetColor(0, 0, 1, 1);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0.3f);
    EXPECT_EQ(Read()[0], 0xFF0000FFu);

    // The depth reads back as drawn; a cleared corner and a rectangle of it read alone.
    std::vector<float> values;
    ASSERT_EQ(device->GetDepthStencilData(depth, nullptr, values), kOk);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kSize * kSize));
    // The z given to DrawRect is the stored depth itself. Treated as GL clip-space z from −1 to 1,
    // 0.3 would be stored as 0.65.
    for (float v : values) EXPECT_NEAR(v, 0.3f, 1e-5f);
    const std::int32_t last = static_cast<std::int32_t>(kSize) - 1;
    // Right and bottom are exclusive, so this is the single pixel (3, 3), and its readback has one
    // value.
    const Rect corner{last, last, last + 1, last + 1};
    ASSERT_EQ(device->Clear({corner}, kClearZBuffer, 0, 0.25f, 0), kOk);
    ASSERT_EQ(device->GetDepthStencilData(depth, &corner, values), kOk);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.25f, 1e-5f);
    // Right is 5 on a surface 4 wide; the request is refused, not clipped.
    const Rect outside{0, 0, last + 2, 1};
    EXPECT_EQ(device->GetDepthStencilData(depth, &outside, values), kErrInvalidCall);
    EXPECT_EQ(device->GetDepthStencilData(target->GetSurfaceLevel(0), nullptr, values), kErrInvalidCall);
}

TEST_F(DspDeviceGLTest, CopiesBetweenSurfaces) {
    // StretchRect of a 2 × 2 target onto the 4 × 4 one doubles each pixel.
    std::shared_ptr<IDspTexture> small;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, small), kOk);
    device->SetRenderTarget(0, small->GetSurfaceLevel(0));
    const std::uint32_t colours[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
    // Clears of one-pixel rectangles paint the small target without a draw; i = 3 gives the
    // rectangle from (1, 1) to (2, 2).
    for (std::int32_t i = 0; i < 4; ++i) {
        const Rect r{i % 2, i / 2, i % 2 + 1, i / 2 + 1};
        device->Clear({r}, kClearTarget, colours[i], 1.0f, 0);
    }
    // Null rectangles stand for the whole surfaces. Point filtering keeps the colours unmixed, so
    // pixel (3, 1) is exactly colours[1].
    ASSERT_EQ(device->StretchRect(small->GetSurfaceLevel(0), nullptr, target->GetSurfaceLevel(0), nullptr,
                                  TextureFilter::Point),
              kOk);
    const std::vector<std::uint32_t> pixels = Read();
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) EXPECT_EQ(pixels[y * kSize + x], colours[(y / 2) * 2 + x / 2]);

    // UpdateSurface copies a system-memory rectangle into a default-pool texture that is then drawn.
    std::shared_ptr<IDspTexture> staging, texture;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::SystemMem, staging), kOk);
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, Format::A8R8G8B8, Pool::Default, texture), kOk);
    LockedRect locked;
    ASSERT_EQ(staging->GetSurfaceLevel(0)->LockRect(locked, nullptr, 0), kOk);
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, &colours[y * 2], 8);
    staging->GetSurfaceLevel(0)->UnlockRect();
    const Rect oneTexel{1, 1, 2, 2};
    // Puts texel (1, 1), which is colours[3], at (3, 0), seen after the draw as pixel 3 of the top
    // row. The other texels are never written, so they are not checked.
    ASSERT_EQ(device->UpdateSurface(staging->GetSurfaceLevel(0), &oneTexel, texture->GetSurfaceLevel(0), 3, 0), kOk);
    EXPECT_EQ(device->UpdateSurface(staging->GetSurfaceLevel(0), nullptr, texture->GetSurfaceLevel(0), 3, 3),
              kErrInvalidCall);  // would run past the destination
    // The small texture is still bound from the first part and would otherwise receive the draw.
    device->SetRenderTarget(0, target->GetSurfaceLevel(0));
    device->SetPixelShader(PixelShader(kTexturePixelShader));
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    device->SetTexture(0, texture);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f);
    EXPECT_EQ(Read()[3], 0xFFAABBCCu);
}

TEST_F(DspDeviceGLTest, CubeFacesFillAndVolumes) {
    std::shared_ptr<IDspTexture> cube;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, Format::A8R8G8B8, Pool::Managed, cube), kOk);
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Red tells the faces apart, from 0 to 200 in steps of 40. The texels of a face are alike,
        // so it does not matter where on it the direction lands.
        const std::uint32_t colour = 0xFF000000u | (face * 40u) << 16;
        LockedRect locked;
        auto surface = cube->GetCubeMapSurface(static_cast<CubeFace>(face), 0);
        ASSERT_EQ(surface->LockRect(locked, nullptr, 0), kOk);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &colour, 4);
        surface->UnlockRect();
    }
    EXPECT_EQ(cube->GetSurfaceLevel(0), nullptr);
    device->SetPixelShader(PixelShader(kCubePixelShader));
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    device->SetTexture(0, cube);
    DrawRect(-0.5f, -0.5f, 3.5f, 3.5f);
    const std::vector<std::uint32_t> pixels = Read();
    EXPECT_EQ(pixels[0], 0xFF000000u);               // +X, face 0
    EXPECT_EQ(pixels[3], 0xFF000000u | 120u << 16);  // −Y, face 3

    // Procedural fill: each texel gets the function of its centre.
    std::shared_ptr<IDspTexture> filled;
    ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, filled), kOk);
    ASSERT_EQ(device->FillTexture(filled, [](const TexelFillInput& in, float out[4]) {
        out[0] = in.u;
        out[1] = in.v;
        out[2] = in.sizeU;
        out[3] = 1.0f;
    }), kOk);
    LockedRect locked;
    ASSERT_EQ(filled->GetSurfaceLevel(0)->LockRect(locked, nullptr, kLockReadOnly), kOk);
    std::uint32_t texel;
    std::memcpy(&texel, static_cast<std::uint8_t*>(locked.bits) + locked.pitch + 4, 4);  // (1, 1): u 0.375, v 0.75
    filled->GetSurfaceLevel(0)->UnlockRect();
    // u 0.375 × 255 is 95.6, rounded to 0x60; v 0.75 gives 191.25 and 0xBF; sizeU is one texel's
    // width, 1/4, giving 63.75 and 0x40. Cutting off fractions would give 0x5F and 0x3F.
    EXPECT_EQ(texel, 0xFF60BF40u);

    std::shared_ptr<IDspTexture> volume;
    // Level count 0 asks for the full chain: 4 × 4 × 2, 2 × 2 × 1 and 1 × 1 × 1. Depth halves too,
    // but not below 1.
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 2, 0, 0, Format::L8, Pool::Managed, volume), kOk);
    EXPECT_EQ(volume->GetLevelCount(), 3u);
    EXPECT_EQ(volume->GetDepth(1), 1u);
    LockedBox box;
    ASSERT_EQ(volume->LockBox(0, box, 0), kOk);
    EXPECT_EQ(box.rowPitch, 4);
    EXPECT_EQ(box.slicePitch, 16);
    EXPECT_EQ(volume->LockBox(0, box, 0), kErrInvalidCall);  // already locked
    EXPECT_EQ(volume->UnlockBox(0), kOk);
}

// While the device is Lost, Present and Reset both fail. From NotReset, Reset can succeed and
// return the device to normal.
TEST_F(DspDeviceGLTest, SimulatedLossAndReset) {
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    device->SetSimulatedLoss(SimulatedLoss::Lost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->Present(), kErrDeviceLost);
    PresentParameters pp;
    pp.backBufferWidth = 32;
    pp.backBufferHeight = 24;
    EXPECT_EQ(device->Reset(pp), kErrDeviceLost);
    device->SetSimulatedLoss(SimulatedLoss::NotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    // Default-pool resources must all be gone first.
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall);
    // Dropping the fixture's pointers is enough, although SetUp bound both to the device, so the
    // device's own bindings must not block the reset.
    target.reset();
    vertices.reset();
    ASSERT_EQ(device->Reset(pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    std::shared_ptr<IDspSurface> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(backBuffer), kOk);
    EXPECT_EQ(backBuffer->GetDesc().width, 32u);
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 32, 24, 0, 1}));
    // Compared as a difference, so it does not matter whether the refused Present above was
    // counted.
    const std::uint64_t presents = device->GetPresentCount();
    EXPECT_EQ(device->Present(), kOk);
    EXPECT_EQ(device->GetPresentCount(), presents + 1);
    // Managed resources survive.
    std::shared_ptr<IDspTexture> managed;
    ASSERT_EQ(device->CreateTexture(2, 2, 0, 0, Format::DXT5, Pool::Managed, managed), kOk);
    // Succeeds with managed and backBuffer still held, unlike target and vertices above.
    EXPECT_EQ(device->Reset(pp), kOk);
}

TEST_F(DspDeviceGLTest, InvalidRequestsAreRefused) {
    std::shared_ptr<IDspTexture> texture;
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Managed, texture),
              kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::DXT1, Pool::Default, texture), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, Format::Unknown, Pool::Managed, texture), kErrInvalidCall);
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, Format::DXT1, Pool::Managed, texture), kOk);
    // The sizes 8, 4, 2 and 1 make four levels, so index 4 below is the first out of range.
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    LockedRect locked;
    // DXT1 is stored in 4 × 4 blocks, so a locked rectangle has to start on a multiple of 4. The
    // second rectangle does, but its right edge passes the width of 8.
    const Rect unaligned{1, 0, 4, 4};
    EXPECT_EQ(texture->GetSurfaceLevel(0)->LockRect(locked, &unaligned, 0), kErrInvalidCall);
    const Rect outside{0, 0, 9, 4};
    EXPECT_EQ(texture->GetSurfaceLevel(0)->LockRect(locked, &outside, 0), kErrInvalidCall);
    EXPECT_EQ(texture->GetSurfaceLevel(4), nullptr);

    void* data = nullptr;
    // The buffer is 1536 bytes; 8 bytes from 1532 would end at 1540.
    EXPECT_EQ(vertices->Lock(sizeof(SVertex) * 64 - 4, 8, &data, 0), kErrInvalidCall);
    // Size 0 at offset 0 asks for the whole buffer. It stays locked until Unlock, so a second Lock
    // fails.
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), kOk);
    EXPECT_EQ(vertices->Lock(0, 0, &data, 0), kErrInvalidCall);
    EXPECT_EQ(vertices->Unlock(), kOk);

    std::shared_ptr<IDspPixelShader> broken;
    // A source that does not compile gives kErrFail, not the result for bad arguments. The output
    // is null, and the log names the unknown identifier.
    EXPECT_EQ(device->CreatePixelShader("vec4 PixelMain() { return undefinedThing; }", broken), kErrFail);
    EXPECT_EQ(broken, nullptr);
    EXPECT_NE(device->GetLastShaderLog().find("undefinedThing"), std::string::npos);
    // Drawing without a pixel shader is refused rather than guessed.
    device->SetPixelShader(nullptr);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kErrInvalidCall);
    EXPECT_EQ(device->DrawPrimitive(static_cast<PrimitiveType>(0), 0, 1), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), kErrInvalidCall);
}

TEST_F(DspDeviceGLTest, EffectsLoadByNameAndKeepTheirValues) {
    std::shared_ptr<IDspEffect> effect;
    ASSERT_EQ(device->CreateEffectFromFile("shader/glowProcedure.fx", effect), kOk);
    EXPECT_EQ(effect->GetName(), "shader/glowProcedure.fx");
    // A successful lookup gives a nonzero handle, and the same name gives the same one again.
    // Handle 0 is refused below, as is 99, which no lookup returned.
    const std::uint32_t technique = effect->GetTechniqueByName("Glow");
    EXPECT_NE(technique, 0u);
    EXPECT_EQ(effect->GetTechniqueByName("Glow"), technique);
    EXPECT_EQ(effect->SetTechnique(technique), kOk);
    EXPECT_EQ(effect->SetTechnique(99), kErrInvalidCall);
    const std::uint32_t time = effect->GetParameterByName("gTime");
    EXPECT_EQ(effect->SetFloat(time, 2.5f), kOk);
    float value = 0;
    EXPECT_EQ(effect->GetFloat(time, value), kOk);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(effect->SetFloat(0, 1.0f), kErrInvalidCall);
}

// Present shows a back buffer of another size than the window whole: centred at its own size where the window holds
// it, else scaled down to the window with its aspect kept, never scaled up.
TEST(DspPresentRect, ShowsTheBackBufferWholeCentredAndNeverLarger) {
    struct SCase {
        std::uint32_t backWidth, backHeight, clientWidth, clientHeight;
        Rect shown;
    };
    // In 1500 × 900 the margins are (1500 − 1024) / 2 = 238 and (900 − 768) / 2 = 66. In 333 × 999
    // half of the 749 spare rows, 374.5, is cut to 374. In 1024 × 700 the width 933.33 becomes 933
    // and the margin 45.5 becomes 45.
    for (const SCase& c : {
             SCase{800, 600, 800, 600, {0, 0, 800, 600}},          // the same size: 1:1, as always
             SCase{1024, 768, 1500, 900, {238, 66, 1262, 834}},    // room to spare: its own size, centred
             SCase{1024, 768, 800, 900, {0, 150, 800, 750}},       // too wide: as wide as the window
             SCase{1024, 768, 1300, 600, {250, 0, 1050, 600}},     // too high: as high as the window
             SCase{1024, 768, 333, 999, {0, 374, 333, 624}},       // 249.75 rows round to 250
             SCase{1024, 768, 1024, 700, {45, 0, 978, 700}},       // one side short: scaled all the same
             SCase{1024, 768, 0, 0, {0, 0, 1024, 768}},            // no window size known: the back buffer's own
         }) {
        EXPECT_EQ(PresentRect(c.backWidth, c.backHeight, c.clientWidth, c.clientHeight), c.shown)
            << c.backWidth << "x" << c.backHeight << " in " << c.clientWidth << "x" << c.clientHeight;
    }
}
