/*
 * Draws a full-target quad through the display's render-state block and checks the outcome both as
 * queried OpenGL state and as pixels read back. The fixture prepares the display, the shaders, the
 * quad and a begun view; Fill then sets a colour and draws. States set in the block reach OpenGL
 * with a draw, so a query has to come after a Fill. For blending, the expected colour is computed
 * on the CPU from the block's own mode table. The macro must stand before the GL header, which
 * declares the function prototypes only when it is defined.
 */
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GpuTestContext.h"
#include "DspBaseMainDX9.h"
#include "DspBufferDX9.h"
#include "DspDevice.h"
#include "DspEglContext.h"
#include "DspFormats.h"
#include "DspRenderState.h"
#include "DspStateTestDoubles.h"
#include "DspTestDoubles.h"
#include "DspViewDX9.h"
#include "MatVector4.h"

// The render-state block, buffers and views over the OpenGL device on a headless EGL context.
namespace {

// The position passes through unchanged, so the quad's corners are already clip coordinates and no
// view or camera constant affects them.
const char* const kVertexShader = "in vec4 iPosition0;\nvoid VertexMain() { gl_Position = iPosition0; }\n";
// Register 3 is the one Fill writes, so the whole quad gets that single colour.
const char* const kPixelShader = "vec4 PixelMain() { return pc[3]; }\n";

// Channels run from 0 to 1, in doubles for the expected values; Fill narrows them to float for the
// shader.
struct SColor {
    double r, g, b, a;
};

// A display on the context with one back-buffer view begun, a full-target quad and a constant-colour shader.
class DspRenderStateGLTest : public ::testing::Test {
protected:
    // The order matters: the context comes before the display, the display before its device, and
    // the device before the shaders and buffers. A failed assertion skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
        ASSERT_TRUE(CreateDisplay(0, &GpuTestContext(), 0, 0));
        display = CDspBaseMainDX9::GetInstance();
        ASSERT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false));
        bool reset = false;
        ASSERT_TRUE(display->GetValidDevice(reset));
        device = display->GetDevice();
        ASSERT_EQ(device->CreateVertexShader(kVertexShader, vertexShader), gpu::kOk)
            << device->GetLastShaderLog();
        ASSERT_EQ(device->CreatePixelShader(kPixelShader, pixelShader), gpu::kOk)
            << device->GetLastShaderLog();
        ASSERT_EQ(device->CreateVertexDeclaration(
                      {{0, 0, gpu::DeclType::Float4, 0, gpu::DeclUsage::Position, 0}}, declaration),
                  gpu::kOk);
        device->SetVertexShader(vertexShader);
        device->SetPixelShader(pixelShader);
        device->SetVertexDeclaration(declaration);
        CDspBufferDX9* buffers = CDspBufferDX9::GetInstance();
        // Six vertices of 16 bytes, one Float4 each, matching the declaration above and exactly
        // filled by the 96 bytes copied below.
        ASSERT_TRUE(buffers->CreateVertexBuffer(6 * 16, 0, DSP_USAGE_WRITEONLY, 16, quad));
        void* data = nullptr;
        ASSERT_TRUE(buffers->LockVertexBuffer(quad, data, 0, 0, false));
        // Two triangles, both clockwise with y pointing up, cover the whole target. The depth 0.5
        // with w = 1 lies well inside the clip range.
        const float corners[6][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1},  {-1, -1, 0.5f, 1},
                                     {1, 1, 0.5f, 1},  {1, -1, 0.5f, 1}, {-1, -1, 0.5f, 1}};
        std::memcpy(data, corners, sizeof corners);
        buffers->UnlockVertexBuffer(quad);
        view = static_cast<CDspViewDX9*>(display->CreateView("Main", -1, 0));
        ASSERT_TRUE(view->Begin(1));
        // With depth testing and culling off, every Fill reaches its pixels whatever the depth
        // buffer holds and however the quad winds.
        State().SetDepthTest(DSP_CMP_OFF, false);
        State().SetCullMode(DSP_CULL_NONE);
    }
    void TearDown() override {
        // The view is still null if SetUp failed before creating it.
        if (view) {
            view->End();
            view->Release();
        }
        // The fixture's references are dropped before the display goes, so that they do not
        // outlive the device that made them.
        vertexShader.reset();
        pixelShader.reset();
        declaration.reset();
        DestroyDisplay();
    }

    CDspRenderState& State() { return *DspGetRenderState(); }
    // Draws the two triangles through the member view, not through whichever view is innermost. A
    // test that wants another view has to put it into that member first.
    void Fill(const SColor& c) {
        const float rgba[4] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                               static_cast<float>(c.a)};
        State().SetPixelConstants(3, rgba, 1);
        view->SetStreamSource(0, quad, 0, 0);
        view->Draw(2, 0, DSP_PRIM_TRIANGLELIST);
    }
    // The empty rectangle list means the whole target. Only colour is cleared; depth is left as it
    // was.
    void ClearTo(std::uint32_t argb) { device->Clear({}, gpu::kClearTarget, argb, 1.0f, 0); }
    // Reads one pixel as 0xAARRGGBB by copying the entire back buffer into a system-memory surface
    // that can be locked. Rows are located by the pitch, which may exceed width × 4. The
    // coordinates are not checked, so they must stay below 64 and 48.
    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) {
        std::shared_ptr<gpu::IDspSurface> backBuffer, copy;
        EXPECT_EQ(device->GetBackBuffer(backBuffer), gpu::kOk);
        const gpu::SurfaceDesc desc = backBuffer->GetDesc();
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.width, desc.height, gpu::Format::A8R8G8B8,
                                                      gpu::Pool::SystemMem, copy),
                  gpu::kOk);
        EXPECT_EQ(device->GetRenderTargetData(backBuffer, copy), gpu::kOk);
        gpu::LockedRect locked;
        EXPECT_EQ(copy->LockRect(locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        copy->UnlockRect();
        return pixel;
    }
    // Some states write more than one value, so the query gets room for four and the first is
    // returned.
    static GLint Get(GLenum name) {
        GLint value[4] = {};
        glGetIntegerv(name, value);
        return value[0];
    }

    CDspBaseMainDX9* display = nullptr;
    // Borrowed from the display, which DestroyDisplay ends; the fixture does not release it.
    gpu::IDspDevice* device = nullptr;
    CDspViewDX9* view = nullptr;
    std::int32_t quad = -1;
    std::shared_ptr<gpu::IDspVertexShader> vertexShader;
    std::shared_ptr<gpu::IDspPixelShader> pixelShader;
    std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
    CTestLog log;
};

// Gives one channel's factor, where s and d are that channel's source and destination, sa is the
// source alpha and bf the blend factor's channel. Destination-alpha codes are not covered: a table
// row using one ends in the default branch and fails the test.
double Factor(std::uint32_t code, double s, double d, double sa, double bf) {
    switch (code) {
        case DSP_BLEND_ZERO:
            return 0.0;
        case DSP_BLEND_ONE:
            return 1.0;
        case DSP_BLEND_SRCCOLOR:
            return s;
        case DSP_BLEND_INVSRCCOLOR:
            return 1.0 - s;
        case DSP_BLEND_SRCALPHA:
            return sa;
        case DSP_BLEND_INVSRCALPHA:
            return 1.0 - sa;
        case DSP_BLEND_DESTCOLOR:
            return d;
        case DSP_BLEND_INVDESTCOLOR:
            return 1.0 - d;
        case DSP_BLEND_BLENDFACTOR:
            return bf;
        case DSP_BLEND_INVBLENDFACTOR:
            return 1.0 - bf;
        default:
            ADD_FAILURE() << code;
            return 0.0;
    }
}

// The blend equation of a table row, per channel, on values in 0 to 1.
double Blend(const CDspRenderState::SBlendModeRow& row, double s, double d, double sa, double bf) {
    // Starting from the source gives the result for blending switched off, where the switch
    // changes nothing.
    double r = s;
    switch (row.operation) {
        case DSP_BLENDOP_ADD:
            // For example, source alpha with its inverse on red 0.8 over 230 / 255 at alpha 0.6
            // gives 0.48 + 0.361 = 0.841, which is byte 214.
            r = s * Factor(row.source, s, d, sa, bf) + d * Factor(row.destination, s, d, sa, bf);
            break;
        case DSP_BLENDOP_REVSUBTRACT:
            // The source is taken from the destination, so the difference can be negative; the
            // clamp at the end turns that into 0.
            r = d * Factor(row.destination, s, d, sa, bf) - s * Factor(row.source, s, d, sa, bf);
            break;
        case DSP_BLENDOP_MIN:
            // Minimum and maximum compare the raw values; the row's factors play no part.
            r = std::min(s, d);
            break;
        case DSP_BLENDOP_MAX:
            r = std::max(s, d);
            break;
        default:
            break;  // off: the source
    }
    // An 8-bit target cannot hold values outside 0 to 1, so sums above 1 saturate.
    return std::clamp(r, 0.0, 1.0);
}

}  // namespace

TEST_F(DspRenderStateGLTest, GlStatesFollowTheBlock) {
    struct SCase {
        const char* what;
        // From here to the mask are the values put into the block; the gl fields and the two write
        // flags after them are what OpenGL must report.
        std::uint32_t op, src, dst;
        bool separate;
        std::uint32_t srcAlpha, dstAlpha, opAlpha;
        std::uint32_t depthFunc;
        bool depthWrite;
        std::uint32_t cull, fill, mask;
        // Holds -1 where blending is off and the value is not compared; the depth function and
        // front face below do the same.
        GLint glSrc, glDst, glEquation, glSrcAlpha, glDstAlpha, glEquationAlpha;
        bool glBlend, glDepth;
        GLint glDepthFunc, glDepthMask;
        bool glCull;
        GLint glFrontFace, glPolygonMode;
        bool redWrite, alphaWrite;
    };
    // Culling counter-clockwise faces is expected as a clockwise front face, and the reverse.
    // Where separate alpha is off, the alpha codes in the block are 0 and OpenGL must show the
    // colour factors and equation for alpha too.
    const SCase cases[] = {
        {"alpha blending, less-equal depth, cull counter-clockwise",
         DSP_BLENDOP_ADD,
         DSP_BLEND_SRCALPHA,
         DSP_BLEND_INVSRCALPHA,
         false,
         0,
         0,
         0,
         DSP_CMP_LESSEQUAL,
         true,
         DSP_CULL_CCW,
         DSP_FILL_SOLID,
         DSP_COLORWRITE_ALL,
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA,
         GL_FUNC_ADD,
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA,
         GL_FUNC_ADD,
         true,
         true,
         GL_LEQUAL,
         GL_TRUE,
         true,
         GL_CW,
         GL_FILL,
         true,
         true},
        {"separate alpha, greater depth without writes, cull clockwise, wireframe",
         DSP_BLENDOP_REVSUBTRACT,
         DSP_BLEND_DESTCOLOR,
         DSP_BLEND_BLENDFACTOR,
         true,
         DSP_BLEND_INVDESTALPHA,
         DSP_BLEND_SRCALPHA,
         DSP_BLENDOP_MAX,
         DSP_CMP_GREATER,
         false,
         DSP_CULL_CW,
         DSP_FILL_WIREFRAME,
         DSP_COLORWRITE_GREEN | DSP_COLORWRITE_BLUE,
         GL_DST_COLOR,
         GL_CONSTANT_COLOR,
         GL_FUNC_REVERSE_SUBTRACT,
         GL_ONE_MINUS_DST_ALPHA,
         GL_SRC_ALPHA,
         GL_MAX,
         true,
         true,
         GL_GREATER,
         GL_FALSE,
         true,
         GL_CCW,
         GL_LINE,
         false,
         false},
        {"blending and depth off, no culling, points",
         DSP_BLENDOP_OFF,
         DSP_BLEND_ONE,
         DSP_BLEND_ONE,
         false,
         0,
         0,
         0,
         DSP_CMP_OFF,
         true,
         DSP_CULL_NONE,
         DSP_FILL_POINT,
         DSP_COLORWRITE_RED,
         -1,
         -1,
         -1,
         -1,
         -1,
         -1,
         false,
         false,
         -1,
         GL_FALSE,
         false,
         -1,
         GL_POINT,
         true,
         false},
    };
    for (const SCase& c : cases) {
        CDspRenderState& s = State();
        s.blendOp = c.op;
        s.srcBlend = c.src;
        s.destBlend = c.dst;
        s.separateAlphaBlend = c.separate;
        s.srcBlendAlpha = c.srcAlpha;
        s.destBlendAlpha = c.dstAlpha;
        s.blendOpAlpha = c.opAlpha;
        s.colorWriteMask = c.mask;
        s.blendColor[0] = 0.25f;
        // The blend fields above are written directly and not through a setter, so the change has
        // to be flagged by hand for the block to pass them on.
        s.blendChanged = true;
        s.SetDepthTest(c.depthFunc, c.depthWrite);
        s.SetCullMode(c.cull);
        s.SetFillMode(c.fill);
        s.SetDepthBias(0.0f, 0.0f);
        Fill({0.5, 0.5, 0.5, 1.0});  // the device applies its states on the draw
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.glBlend) << c.what;
        // The factors and equations have no effect while blending is disabled, so they are
        // compared only when it is on.
        if (c.glBlend) {
            EXPECT_EQ(Get(GL_BLEND_SRC_RGB), c.glSrc) << c.what;
            EXPECT_EQ(Get(GL_BLEND_DST_RGB), c.glDst) << c.what;
            EXPECT_EQ(Get(GL_BLEND_EQUATION_RGB), c.glEquation) << c.what;
            EXPECT_EQ(Get(GL_BLEND_SRC_ALPHA), c.glSrcAlpha) << c.what;
            EXPECT_EQ(Get(GL_BLEND_DST_ALPHA), c.glDstAlpha) << c.what;
            EXPECT_EQ(Get(GL_BLEND_EQUATION_ALPHA), c.glEquationAlpha) << c.what;
            GLfloat colour[4];
            glGetFloatv(GL_BLEND_COLOR, colour);
            EXPECT_NEAR(colour[0], 63.0 / 255.0, 1e-6) << c.what;  // 0.25 × 255 truncated
            EXPECT_NEAR(colour[3], 1.0, 1e-6) << c.what;
        }
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.glDepth) << c.what;
        if (c.glDepth) {
            EXPECT_EQ(Get(GL_DEPTH_FUNC), c.glDepthFunc) << c.what;
        }
        // The last case asks for depth writes with the test off and still expects the mask to be
        // false: switching depth off also stops the writes.
        EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), c.glDepthMask) << c.what;
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.glCull) << c.what;
        if (c.glCull) {
            EXPECT_EQ(Get(GL_FRONT_FACE), c.glFrontFace) << c.what;
        }
        EXPECT_EQ(Get(GL_POLYGON_MODE), c.glPolygonMode) << c.what;
        GLboolean mask[4];
        // The values come in the order red, green, blue, alpha, so index 0 is red and 3 is alpha.
        // The second case enables only green and blue, hence both checks are false there.
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_EQ(mask[0] == GL_TRUE, c.redWrite) << c.what;
        EXPECT_EQ(mask[3] == GL_TRUE, c.alphaWrite) << c.what;
        EXPECT_FALSE(glIsEnabled(GL_FRAMEBUFFER_SRGB)) << c.what;  // colour space "RGB"
    }
    // Linear colour space at pixel shader 2.0 writes sRGB; a depth bias becomes a polygon offset.
    State().SetColorSpace(0x802);
    // The last case left point mode behind, while the offset checked below is the one for filled
    // polygons.
    State().SetFillMode(DSP_FILL_SOLID);
    // The second argument is the slope-dependent part and must arrive unchanged as the polygon
    // offset factor.
    State().SetDepthBias(0.0f, 2.0f);
    Fill({0.5, 0.5, 0.5, 1.0});
    EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat factor = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    EXPECT_EQ(factor, 2.0f);
}

TEST_F(DspRenderStateGLTest, BlendModesDrawTheirEquations) {
    // Destination and blend factor as bytes, the source as the shader's float colour.
    const std::uint32_t destination = 0x66E68033u;  // a 0.4, r 0.9, g 0.5, b 0.2
    // The same four bytes as fractions: 0xE6 is 230, 0x80 is 128, 0x33 is 51 and the alpha 0x66 is
    // 102.
    const SColor d{230 / 255.0, 128 / 255.0, 51 / 255.0, 102 / 255.0};
    const SColor s{0.8, 0.4, 0.2, 0.6};
    const float factor[4] = {0.25f, 0.5f, 0.75f, 0.5f};  // bytes 63, 127, 191, 127
    const SColor bf{63 / 255.0, 127 / 255.0, 191 / 255.0, 127 / 255.0};
    auto expected = [&](std::uint32_t mode) {
        // The row comes from the block's own table, so the test shows that drawing follows the
        // table, not that the table's entries are the intended ones. The pointer is used
        // unchecked, so every mode passed in must have a row.
        const CDspRenderState::SBlendModeRow& row = *CDspRenderState::GetBlendModeRow(mode);
        auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
        // For the alpha channel the source alpha serves both as the value being blended and as the
        // factor. The four bytes are joined in the order Pixel returns.
        return byte(Blend(row, s.a, d.a, s.a, bf.a)) << 24 | byte(Blend(row, s.r, d.r, s.a, bf.r)) << 16 |
               byte(Blend(row, s.g, d.g, s.a, bf.g)) << 8 | byte(Blend(row, s.b, d.b, s.a, bf.b));
    };
    // Allows one unit per channel for rounding in the blend unit. Comparing whole numbers would
    // not do: 0x00010000 and 0x0000FFFF differ by one, yet two of their channels differ by 255.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
                return false;
        return true;
    };
    for (std::uint32_t mode = 770; mode <= 783; ++mode) {
        State().ApplyBlendMode(mode);
        State().SetBlendColor(factor[0], factor[1], factor[2], factor[3]);
        // The destination is laid down afresh for every mode, as each draw would otherwise blend
        // with the result of the one before.
        ClearTo(destination);
        Fill(s);
        const std::uint32_t pixel = Pixel(32, 24);
        EXPECT_TRUE(near(pixel, expected(mode)))
            << mode << std::hex << ": 0x" << pixel << " expected 0x" << expected(mode);
    }
    // 768 and 769 keep whatever blending was set before.
    for (std::uint32_t keep : {768u, 769u})
        for (std::uint32_t previous : {771u, 776u, 782u}) {
            State().ApplyBlendMode(previous);
            // This draw makes the device take over the earlier mode before the keeping mode is
            // applied. Its pixels do not matter, because the clear below overwrites them.
            Fill(s);
            State().ApplyBlendMode(keep);
            ClearTo(destination);
            Fill(s);
            EXPECT_TRUE(near(Pixel(10, 10), expected(previous))) << keep << " after " << previous;
        }
}

TEST_F(DspRenderStateGLTest, NestedTextureViewDrawsIntoItsOwnTargetAndRestoresTheBackBuffer) {
    // A render target through a texture service standing in for the real one.
    std::shared_ptr<gpu::IDspTexture> target;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8,
                                    gpu::Pool::Default, target),
              gpu::kOk);
    State().ApplyBlendMode(770);
    ClearTo(0xFF000000u);
    CTestTextureService targets;
    // Handle 1 is what the inner view is given as its target below, so the service resolves it to
    // this texture.
    targets.targets[1] = target;

    auto* inner = static_cast<CDspViewDX9*>(display->CreateView("Target", 0, 0, 8, 8, 1, 0));
    ASSERT_TRUE(inner->Begin(1));
    // Set again after the inner Begin, so that this Fill too depends on neither depth nor winding.
    State().SetDepthTest(DSP_CMP_OFF, false);
    State().SetCullMode(DSP_CULL_NONE);
    // Fill draws through the member, so the inner view takes its place for one draw. It is swapped
    // back before anything can leave the test, since TearDown ends and releases whatever the
    // member holds.
    std::swap(view, inner);
    Fill({0.0, 1.0, 0.0, 1.0});  // the top-left 8 × 8 of the texture
    std::swap(view, inner);
    inner->End();
    Fill({0.0, 0.0, 1.0, 1.0});  // the whole back buffer again
    // The bottom-right pixel lies far outside the inner 8 × 8 area, so it turns blue only if both
    // the target and the full viewport were restored.
    EXPECT_EQ(Pixel(63, 47), 0xFF0000FFu);

    std::shared_ptr<gpu::IDspSurface> copy;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy),
              gpu::kOk);
    ASSERT_EQ(device->GetRenderTargetData(target->GetSurfaceLevel(0), copy), gpu::kOk);
    gpu::LockedRect locked;
    ASSERT_EQ(copy->LockRect(locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    // Reads from the locked copy, so it may be called only before UnlockRect.
    auto texel = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        return v;
    };
    // The quad's edges lie on pixel centres (its vertices are not shifted by the view constants): look
    // inside.
    EXPECT_EQ(texel(1, 1), 0xFF00FF00u);
    // Green inside the 8 × 8 area also shows that the later blue Fill went to the back buffer and
    // not into this texture.
    EXPECT_EQ(texel(6, 6), 0xFF00FF00u);
    EXPECT_EQ(texel(10, 10), 0u);  // cleared once by the view's first begin
    // Together with the texel below it, this checks the areas to the right of and beneath the
    // view: the draw must be confined in both directions.
    EXPECT_EQ(texel(14, 1), 0u);
    EXPECT_EQ(texel(1, 14), 0u);
    copy->UnlockRect();
    inner->Release();
}
