/*
 * Drives display views against a recording device and checks what they send to it. The fixture
 * installs its own system factory and services, then creates a display with an 800 × 600 back
 * buffer. A test creates views, begins them, which puts them on the display's view stack, and ends
 * or releases them, which takes them off. Device calls come back as a list of strings, so tests
 * empty that list just before the step they examine. Shader constants are read from the shared
 * render-state block instead, where views store them with a changed range until a draw sends them
 * up. The last test needs no display and checks the camera's pixel rays alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DspBaseMainDX9.h"
#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFormats.h"
#include "DspRenderState.h"
#include "DspStateTestDoubles.h"
#include "DspTestDoubles.h"
#include "DspViewDX9.h"
#include "TestMessageBox.h"

namespace {

// A display over the recording device with an 800 × 600 back buffer, the real render-state block, buffer
// manager and views, and a texture service of render targets the test creates.
class DspViewTest : public ::testing::Test {
protected:
    // The factory and services have to be in place before CreateDisplay, because the display picks
    // up its device system and services from them. What was installed before is kept so that
    // TearDown can put it back. The ASSERT calls stop here when the display or device cannot be
    // made, since the tests use both without further checks.
    void SetUp() override {
        window.clientWidth = 800;
        window.clientHeight = 600;
        m_PreviousFactory = SetDspSystemFactory([this](gpu::IDspContextProvider*) {
            auto recorder = std::make_unique<gpu::CDspSystemRecorder>();
            gpu::CDspSystemRecorder::Adapter adapter;
            adapter.modes = {gpu::DisplayMode{800, 600, 60, gpu::Format::X8R8G8B8}};
            recorder->adapters = {adapter};
            recorder->caps.vertexShaderVersion = 0xFFFE0300u;
            recorder->caps.pixelShaderVersion = 0xFFFF0300u;
            recorder->caps.maxTextureBlendStages = 8;
            // Taken before the return gives the recorder away; afterwards this raw pointer is the
            // test's only way to reach the device.
            system = recorder.get();
            return recorder;
        });
        // No post procedures: their "Accu" view would take a place in the view table.
        CDspDisplayServices services = DspGetDisplayServices();
        services.postEffects = &DspNullPostEffects();
        m_PreviousServices = SetDspDisplayServices(services);
        ASSERT_TRUE(CreateDisplay(0, &window, 0, 0));
        display = CDspBaseMainDX9::GetInstance();
        ASSERT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 800, 600, false));
        bool reset = false;
        ASSERT_TRUE(display->GetValidDevice(reset));
    }
    // The display goes first, while the test's services and factory are still installed, and the
    // former ones return after that. This runs before the fixture's members are destroyed, so the
    // window and texture service still exist while the display shuts down.
    void TearDown() override {
        DestroyDisplay();
        SetDspDisplayServices(m_PreviousServices);
        SetDspSystemFactory(m_PreviousFactory);
    }

    // Looked up on each call, so it follows the system's latest device. It can be used only once
    // CreateDevice has run.
    gpu::CDspDeviceRecorder& Device() { return *system->LastDevice(); }
    CDspRenderState& State() { return *DspGetRenderState(); }
    // A render-target texture of the service under `handle`.
    void Target(std::int32_t handle, std::uint32_t size, bool cube = false) {
        // The local pointer gives up its share on return; the entry in the service's table is what
        // keeps the texture alive. A second call with the same handle replaces the first texture
        // there.
        std::shared_ptr<gpu::IDspTexture> texture;
        if (cube)
            Device().CreateCubeTexture(size, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8,
                                       gpu::Pool::Default, texture);
        else
            Device().CreateTexture(size, size, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8,
                                   gpu::Pool::Default, texture);
        textures.targets[handle] = texture;
    }
    // A texture of −1 selects the back buffer. The cast passes a null result through unchanged,
    // which the full-table check relies on. The views made here share one name, so a message that
    // quotes it does not tell them apart.
    CDspViewDX9* View(std::int32_t texture = -1) {
        return static_cast<CDspViewDX9*>(display->CreateView("View", texture, 0));
    }
    // Reads the render-state block, not the device, so a value is visible before a draw has sent
    // it up. The result is a copy and keeps its numbers when the register is written again later.
    std::array<float, 4> VertexRegister(std::uint32_t r) {
        return {State().vertexConstants[r][0], State().vertexConstants[r][1], State().vertexConstants[r][2],
                State().vertexConstants[r][3]};
    }

    CTestLog log;
    CTestWindow window;
    CTestTextureService textures;
    // Message boxes are recorded and answered with Ignore; tests count the requests to see whether
    // an error was reported.
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    // Not owned. The factory lambda sets it when the display asks for a system.
    gpu::CDspSystemRecorder* system = nullptr;
    CDspBaseMainDX9* display = nullptr;

private:
    DspSystemFactory m_PreviousFactory;
    CDspDisplayServices m_PreviousServices;
};

CMatMatrix43 Camera(const CMatVector3& eye) {
    CMatMatrix43 m;  // axes of the world, eye moved
    m.t = eye;
    return m;
}

}  // namespace

TEST_F(DspViewTest, CreationRegistersAndReleaseUnregisters) {
    CDspViewDX9* whole = View();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetTableIndex(), 0);
    EXPECT_EQ(whole->GetTargetKind(), CDspViewDX9::TARGET_BACKBUFFER);
    EXPECT_EQ(whole->GetViewport(), (CDspViewport{0, 0, 800, 600}));
    auto* rect = static_cast<CDspViewDX9*>(display->CreateView("Rect", 10, 20, 100, 50, -1, 0));
    EXPECT_EQ(rect->GetTargetKind(), CDspViewDX9::TARGET_BACKBUFFER_RECT);
    // The height counts as well as the offset: 600 − 20 − 50 = 530.
    EXPECT_EQ(rect->GetViewport(),
              (CDspViewport{10, 530, 100, 50}));  // y from the top becomes y from the bottom
    Target(3, 256);
    auto* texture = static_cast<CDspViewDX9*>(display->CreateView("Tex", 3, 0));
    EXPECT_EQ(texture->GetTargetKind(), CDspViewDX9::TARGET_TEXTURE);
    EXPECT_EQ(texture->GetViewport(), (CDspViewport{0, 0, 256, 256}));
    EXPECT_EQ(display->GetViews().GetCount(), 3);
    rect->Release();
    EXPECT_EQ(display->GetViews().GetCount(), 2);
    // The rectangle was created second and so held index 1. Its release leaves a gap there; the
    // texture view behind it is not moved down.
    EXPECT_FALSE(display->GetViews().IsUsed(1));

    // The table holds 512 views: the 513th is released and creation gives null.
    std::vector<CDspView*> views;
    // Two views are still alive, so 510 more make 512, which is possible only if the gap at index
    // 1 is filled again.
    for (int i = 0; i < 510; ++i) views.push_back(View());
    EXPECT_EQ(display->GetViews().GetCount(), 512);
    EXPECT_EQ(View(), nullptr);
    // An unchanged count shows that the refused view left no entry behind.
    EXPECT_EQ(display->GetViews().GetCount(), 512);
    for (CDspView* view : views) view->Release();
    whole->Release();
    texture->Release();
    EXPECT_EQ(display->GetViews().GetCount(), 0);
}

TEST_F(DspViewTest, ViewportAndScissorCountFromTheBottom) {
    CDspViewDX9* view = View();
    view->SetViewport(1, 2, 3, 4);  // not begun: stored only
    EXPECT_TRUE(Device().CallsStartingWith("SetViewport").empty());
    ASSERT_TRUE(view->Begin(1));
    // Begin makes device calls of its own, so the list is emptied before the single call under
    // test.
    Device().ClearCalls();
    view->SetViewport(10, 20, 100, 50);
    EXPECT_EQ(Device().Calls(), std::vector<std::string>{"SetViewport(10,530,100,50,0,1)"});
    struct SCase {
        std::uint32_t x, y, w, h;
        std::string rect;
    };
    // The device takes left, top, right and bottom edges, while the view takes a size and counts y
    // from the other end. For {10, 20, 100, 50} the top is 600 − 20 − 50 = 530 and the bottom 530
    // + 50 = 580; for {0, 550, 800, 50} the top becomes 0.
    const SCase cases[] = {{0, 0, 100, 100, "SetScissorRect(0,500,100,600)"},
                           {10, 20, 100, 50, "SetScissorRect(10,530,110,580)"},
                           {0, 550, 800, 50, "SetScissorRect(0,0,800,50)"}};
    for (const SCase& c : cases) {
        Device().ClearCalls();
        view->SetScissorRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(Device().Calls(), std::vector<std::string>{c.rect});
    }
    Device().ClearCalls();
    view->EnableScissor(true);
    view->EnableScissor(false);
    EXPECT_EQ(Device().Calls(), (std::vector<std::string>{"SetRenderState(174,1)", "SetRenderState(174,0)"}));
    view->End();
    view->Release();
}

TEST_F(DspViewTest, BeginBindsClearsOnceAndWritesTheViewConstants) {
    CDspViewDX9* view = View();
    // These settings are put away from their defaults so that the resets done by Begin can be seen
    // further down.
    State().SetTexture(3, 12);
    State().SetDepthBias(1.0f, 0.0f);
    State().SetFillMode(DSP_FILL_WIREFRAME);
    // The setters above may have raised these flags themselves. Clearing them means that whatever
    // is set after Begin was set by Begin.
    State().rasterChanged = false;
    State().changedSamplers = 0;
    CDspGlowParameters glow;
    view->SetGlow(true, glow);
    Device().ClearCalls();
    ASSERT_TRUE(view->Begin(7));
    EXPECT_EQ(view->GetPassKind(), 7u);
    EXPECT_EQ(display->GetViewStack().back(), view);
    // The whole sequence is compared, order and repetition included. In Direct3D 9 binding target
    // 0 resets the viewport to the full surface, and Clear is confined to the viewport, so the
    // target has to come first, then the viewport, then the clear.
    EXPECT_EQ(
        Device().Calls(),
        (std::vector<std::string>{"SetRenderTarget(0,800x600)", "SetViewport(0,0,800,600,0,1)",
                                  "Clear(0,1,0x00000000,1,0)", "SetViewport(0,0,800,600,0,1)",
                                  "SetRenderState(28,0)", "SetRenderState(52,0)", "SetRenderState(152,0)"}));
    EXPECT_TRUE(view->IsCleared());
    // Samplers emptied, bias and fill mode back to their defaults, flagged for the next apply.
    EXPECT_EQ(State().samplers[3].texture, -1);
    // Only bit 3 is set: the samplers that were empty already are not flagged as changed.
    EXPECT_EQ(State().changedSamplers, 1u << 3);
    EXPECT_EQ(State().depthBias, 0.0f);
    EXPECT_EQ(State().fillMode, static_cast<std::uint32_t>(DSP_FILL_SOLID));
    EXPECT_TRUE(State().rasterChanged);
    // Glow: c0 = weights × scale and the offset, c1 = −c0 / 2.
    EXPECT_FLOAT_EQ(State().pixelConstants[0][0], 0.125f);
    EXPECT_FLOAT_EQ(State().pixelConstants[0][1], 0.175f);
    EXPECT_FLOAT_EQ(State().pixelConstants[0][3], 8.0f / 255.0f);
    // c1.z is −0.05, so c0.z must be 0.1; together with the lines above this covers the three
    // weights and the offset.
    EXPECT_FLOAT_EQ(State().pixelConstants[1][2], -0.05f);
    EXPECT_EQ(State().pixelDirtyStart, 0u);
    // The end of the range is exclusive, so c0 and c1 need at least 2. A larger value is accepted
    // because the range may also cover other pending registers.
    EXPECT_GE(State().pixelDirtyEnd, 2u);
    view->End();
    EXPECT_FALSE(view->IsBegun());
    EXPECT_TRUE(display->GetViewStack().empty());

    // The second begin does not clear; a pass kind of 0 does not begin and is not pushed.
    view->SetGlow(false, glow);
    // The view keeps its cleared mark across End, so this second Begin has to leave the picture
    // drawn so far alone.
    Device().ClearCalls();
    ASSERT_TRUE(view->Begin(1));
    EXPECT_TRUE(Device().CallsStartingWith("Clear").empty());
    // With glow off, Begin still writes both registers, which replaces the values left by the
    // first pass: c0.w becomes 1 and c1.x becomes 0.
    EXPECT_EQ(State().pixelConstants[0][3], 1.0f);
    EXPECT_EQ(State().pixelConstants[1][0], 0.0f);
    view->End();
    // A refused Begin needs no matching End, as the empty stack on the next line shows.
    EXPECT_FALSE(view->Begin(0));
    EXPECT_TRUE(display->GetViewStack().empty());
    view->Release();
}

TEST_F(DspViewTest, WorldAndViewConstants) {
    CDspViewDX9* view = View();
    ASSERT_TRUE(view->Begin(1));
    // A rotation about y by 90° with scale 2, moved.
    CMatMatrix43 world;
    // The matrix starts as the identity, so the diagonal entries the rotation does not use must be
    // set to 0 by hand.
    world.m[0][0] = 0;
    world.m[0][2] = -2;
    world.m[1][1] = 2;
    world.m[2][0] = 2;
    world.m[2][2] = 0;
    world.t = {5, 6, 7};
    view->SetWorldMatrix(world);
    // The matrix holds its axes as rows with the translation apart, while a register holds one
    // column: c0 = (m00, m10, m20, t.x) = (0, 0, 2, 5). A shader then gets world x from a single
    // dot product of c0 with (x, y, z, 1).
    EXPECT_EQ(VertexRegister(0), (std::array<float, 4>{0, 0, 2, 5}));
    EXPECT_EQ(VertexRegister(1), (std::array<float, 4>{0, 2, 0, 6}));
    EXPECT_EQ(VertexRegister(2), (std::array<float, 4>{-2, 0, 0, 7}));
    // c8.x is the reciprocal of the world scale, here 1 / 2.
    EXPECT_NEAR(VertexRegister(8)[0], 0.5f, 1e-4f);

    // Camera at (1, 2, −10) looking along +z; default extents on 800 × 600: horizontal 1, vertical 4/3.
    view->SetProjection(Camera({1, 2, -10}), 1.0f, -1.0f);
    const CMatMatrix44 p = view->GetCamera().GetProjectionMatrix();
    // The horizontal extent 1 is used as given. The negative vertical one is taken times the
    // aspect ratio: 1 · 800 / 600 = 4/3.
    EXPECT_FLOAT_EQ(p.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], 800.0f / 600.0f);
    // This 1 copies view depth into w for the perspective division. With m[3][2] at −0.1, clip z
    // reaches 0 at a view depth of about 0.1.
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -0.1f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(VertexRegister(7), (std::array<float, 4>{1, 2, -10, 1}));
    // c9 gives the view depth of a world point; c3 to c6 its clip coordinates with the half-pixel shift.
    const CMatVector3 point{3, -1, 30};
    auto dot = [&](std::uint32_t r) {
        const std::array<float, 4> c = VertexRegister(r);
        return c[0] * point.x + c[1] * point.y + c[2] * point.z + c[3];
    };
    EXPECT_FLOAT_EQ(dot(9), 40.0f);
    EXPECT_FLOAT_EQ(dot(6), 40.0f);                                        // w = view depth
    // The target spans two units of normalised x over 800 pixels, so half a pixel is 1 / 800,
    // multiplied by w because the division comes later: 2 − 0.05 = 1.95. In y the shift has the
    // opposite sign: −4 + 0.0667 = −3.933.
    EXPECT_NEAR(dot(3), 2.0f - 40.0f / 800.0f, 1e-4f);                     // x − w / W
    EXPECT_NEAR(dot(4), -3.0f * 800.0f / 600.0f + 40.0f / 600.0f, 1e-4f);  // y + w / H
    EXPECT_NEAR(dot(5), 40.0f - 0.1f, 1e-4f);
    EXPECT_EQ(State().vertexDirtyStart, 0u);
    // The end is exclusive: c0 to c9 have been written since the range began.
    EXPECT_EQ(State().vertexDirtyEnd, 10u);

    // SetProjection with a negative horizontal extent: m00 = 0.75, m11 = 1.
    view->SetProjection(CMatMatrix43{}, -1.0f, 1.0f);
    // Now the horizontal extent is the derived one, by the inverse ratio: 1 · 600 / 800 = 0.75.
    EXPECT_FLOAT_EQ(view->GetCamera().GetProjectionMatrix().m[0][0], 0.75f);
    EXPECT_FLOAT_EQ(view->GetCamera().GetProjectionMatrix().m[1][1], 1.0f);

    // Explicit columns, reset to identity.
    const CMatVector4 columns[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    view->SetMatricesFromColumns(CMatMatrix43{}, columns);
    // The four vectors are columns, so the third one comes back from GetColumn(2) and not as a
    // row.
    EXPECT_EQ(view->GetCamera().GetProjectionMatrix().GetColumn(2), columns[2]);
    view->ResetMatrices();
    EXPECT_EQ(view->GetCamera().GetProjectionMatrix(), CMatMatrix44{});
    // The world matrix is back to the identity too: c0 is its first column with no translation.
    EXPECT_EQ(VertexRegister(0), (std::array<float, 4>{1, 0, 0, 0}));
    view->End();
    view->Release();
}

TEST_F(DspViewTest, ClipPlaneGoesToTheDeviceInClipSpace) {
    CDspViewDX9* view = View();
    view->SetProjection(Camera({0, 0, -5}), 1.0f, -1.0f);
    const CMatVector4 plane{0, 1, 0, -2};  // y = 2, kept above
    // The view has not begun, so the plane is only kept here; the device receives it during Begin,
    // which is why the list is emptied in between.
    view->SetClipPlane(plane, true);
    Device().ClearCalls();
    ASSERT_TRUE(view->Begin(1));
    const std::vector<std::string> clip = Device().CallsStartingWith("SetClipPlane");
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(Device().GetRenderState(gpu::RenderState::ClipPlaneEnable), 1u);
    float c[4];
    // The plane is read back from the recorded text, so its coefficients carry only the digits
    // printed there. This is one reason why the point on the plane is compared with a tolerance.
    std::sscanf(clip[0].c_str(), "SetClipPlane(0,%f,%f,%f,%f)", &c[0], &c[1], &c[2], &c[3]);
    // Points above, on and below the plane keep their sign in clip space.
    const CMatMatrix44 vp = view->GetCamera().GetViewProjectionMatrix();
    // The plane gives y − 2, so heights of 5, 2 and −1 give 3, 0 and −3. Only the sign is compared
    // in clip space, since the plane may be scaled by a positive factor without changing which
    // side is kept.
    for (const auto& [y, sign] : std::vector<std::pair<float, float>>{{5, 1}, {2, 0}, {-1, -1}}) {
        const CMatVector4 q = vp.Transform(CMatVector4{1, y, 7, 1});
        const float d = c[0] * q.x + c[1] * q.y + c[2] * q.z + c[3] * q.w;
        if (sign == 0)
            EXPECT_NEAR(d, 0.0f, 1e-3f);
        else
            EXPECT_GT(d * sign, 0.0f) << y;
    }
    view->End();
    // End switches the clip plane off again, so it does not cut what is drawn after this view.
    EXPECT_EQ(Device().GetRenderState(gpu::RenderState::ClipPlaneEnable), 0u);
    view->Release();
}

TEST_F(DspViewTest, StreamIndexAndDeclarationCaches) {
    CDspBufferDX9* buffers = CDspBufferDX9::GetInstance();
    std::int32_t vb = -1, ib = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(256, 0, 0, 16, vb));
    ASSERT_TRUE(buffers->CreateIndexBuffer(30, 0, 0, ib));
    CDspViewDX9* view = View();
    ASSERT_TRUE(view->Begin(1));
    Device().ClearCalls();
    // A stride of 0 takes the one given when the buffer was created, here 16. The repeated call is
    // dropped because nothing differs, while the changed offset of 32 makes a new device call.
    view->SetStreamSource(0, vb, 0, 0);
    view->SetStreamSource(0, vb, 0, 0);
    view->SetStreamSource(0, -1, 0, 0);  // ignored
    view->SetStreamSource(0, vb, 32, 0);
    // The index offset is no part of the device binding. The view keeps it for the draws, so the
    // second call only replaces 8 by 12 and SetIndices reaches the device once.
    view->SetIndices(ib, 8);
    view->SetIndices(ib, 12);
    EXPECT_EQ(Device().Calls(), (std::vector<std::string>{"SetStreamSource(0,vb,0,16)",
                                                          "SetStreamSource(0,vb,32,16)", "SetIndices(ib)"}));
    Device().ClearCalls();
    display->GetFrameStatistics().ResetFrameCounters();
    // The arguments are vertex count, primitive count, base vertex and type. The byte offset 12
    // divided by 2 bytes per index gives start index 6, which the next indexed draw uses as well.
    view->DrawIndexed(0, 10, 4, DSP_PRIM_TRIANGLELIST);  // start index 12 / 2
    view->DrawIndexed(20, 5, 0, DSP_PRIM_TRIANGLESTRIP);
    view->Draw(4, 2, DSP_PRIM_LINELIST);
    EXPECT_EQ(Device().CallsStartingWith("Draw"),
              (std::vector<std::string>{"DrawIndexedPrimitive(4,4,0,0,6,10)",
                                        "DrawIndexedPrimitive(5,0,0,20,6,5)", "DrawPrimitive(2,2,4)"}));
    EXPECT_EQ(display->GetFrameStatistics().drawCalls, 3u);
    // 10 + 5 + 4 primitives over the three draws.
    EXPECT_EQ(display->GetFrameStatistics().primitives, 19u);
    // The strip passes its own count of 20 vertices. The draws without one are counted as three
    // per primitive: 10 · 3 = 30 and 4 · 3 = 12.
    EXPECT_EQ(display->GetFrameStatistics().vertices, 30u + 20u + 12u);
    // Each draw applies the render state first: the begin's constants went up before the first draw.
    EXPECT_FALSE(Device().CallsStartingWith("SetVertexShaderConstantF").empty());
    EXPECT_EQ(Device().Calls().back(), "DrawPrimitive(2,2,4)");

    // After End the same bindings are made again; the stream cache reset forgets streams only.
    view->End();
    ASSERT_TRUE(view->Begin(1));
    Device().ClearCalls();
    view->SetStreamSource(0, vb, 32, 0);
    view->SetIndices(ib, 0);
    // The index binding survives this reset, so the second SetIndices below adds no call while the
    // stream is bound again.
    view->ResetStreamCache();
    view->SetStreamSource(0, vb, 32, 0);
    view->SetIndices(ib, 0);
    EXPECT_EQ(Device().Calls(), (std::vector<std::string>{"SetStreamSource(0,vb,32,16)", "SetIndices(ib)",
                                                          "SetStreamSource(0,vb,32,16)"}));
    // Declarations go through the shader manager, which has no declaration here: nothing is cached.
    EXPECT_FALSE(view->SetVertexDeclaration(4));
    view->End();
    view->Release();
}

// A handle released and handed out again names a new device buffer: the view binds it again, and the
// device keeps nothing of the released one.
TEST_F(DspViewTest, HandleReusedAfterReleaseIsBoundAgain) {
    CDspBufferDX9* buffers = CDspBufferDX9::GetInstance();
    std::int32_t vb = -1, ib = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(256, 0, 0, 16, vb));
    ASSERT_TRUE(buffers->CreateIndexBuffer(30, 0, 0, ib));
    CDspViewDX9* view = View();
    ASSERT_TRUE(view->Begin(1));
    view->SetStreamSource(0, vb, 0, 0);
    view->SetIndices(ib, 0);
    view->DrawIndexed(0, 10, 0, DSP_PRIM_TRIANGLELIST);
    // Weak pointers do not keep the buffers alive, so expired() later tells whether the last owner
    // has let go.
    const std::weak_ptr<gpu::IDspVertexBuffer> oldVertices = buffers->GetVertexEntry(vb)->buffer;
    const std::weak_ptr<gpu::IDspIndexBuffer> oldIndices = buffers->GetIndexEntry(ib)->buffer;

    // The view is still begun and both buffers are still bound, so its caches hold these handles
    // at the moment they become free.
    ASSERT_TRUE(buffers->ReleaseVertexBuffer(vb));
    ASSERT_TRUE(buffers->ReleaseIndexBuffer(ib));
    std::int32_t vb2 = -1, ib2 = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(512, 0, 0, 32, vb2));
    ASSERT_TRUE(buffers->CreateIndexBuffer(60, 0, 0, ib2));
    // The test depends on the handles being handed out again; with different numbers a cache that
    // compares handles alone would pass as well.
    ASSERT_EQ(vb2, vb);
    ASSERT_EQ(ib2, ib);

    Device().ClearCalls();
    view->SetStreamSource(0, vb2, 0, 0);
    view->SetIndices(ib2, 0);
    view->DrawIndexed(0, 20, 0, DSP_PRIM_TRIANGLELIST);
    // The stride of 32 belongs to the new buffer, so this is a fresh binding and not the old one
    // repeated.
    EXPECT_EQ(Device().CallsStartingWith("SetStreamSource"),
              std::vector<std::string>{"SetStreamSource(0,vb,0,32)"});
    EXPECT_EQ(Device().CallsStartingWith("SetIndices"), std::vector<std::string>{"SetIndices(ib)"});
    // Only the device held the released buffers; rebinding let them go.
    EXPECT_TRUE(oldVertices.expired());
    EXPECT_TRUE(oldIndices.expired());

    // A reset re-creates the default-pool buffer under the same handle: bound again as well.
    std::int32_t dynamic = -1;
    // Direct3D 9 requires default-pool resources to be released before a device reset and created
    // again afterwards; the two calls below play both halves without a real reset.
    ASSERT_TRUE(buffers->CreateVertexBuffer(64, 0, DSP_USAGE_DEFAULTPOOL, 16, dynamic));
    view->SetStreamSource(1, dynamic, 0, 0);
    const std::weak_ptr<gpu::IDspVertexBuffer> beforeReset = buffers->GetVertexEntry(dynamic)->buffer;
    buffers->ReleaseDeviceBuffers();
    buffers->RestoreDeviceBuffers(Device());
    Device().ClearCalls();
    view->SetStreamSource(1, dynamic, 0, 0);
    EXPECT_EQ(Device().Calls(), std::vector<std::string>{"SetStreamSource(1,vb,0,16)"});
    EXPECT_TRUE(beforeReset.expired());
    view->End();
    view->Release();
}

TEST_F(DspViewTest, TextureViewsAreClippedAndNestedViewsRestoreTheOuterOne) {
    Target(8, 512);
    CDspViewDX9* outer = View();
    auto* inner = static_cast<CDspViewDX9*>(display->CreateView("Shadow", 400, 212, 300, 300, 8, 0));
    // On the 512-high texture the y from the bottom is 512 − 212 − 300 = 0. The stored width stays
    // 300 although it runs past the right edge.
    EXPECT_EQ(inner->GetViewport(), (CDspViewport{400, 0, 300, 300}));
    outer->SetProjection(Camera({1, 2, 3}), 1.0f, -1.0f);
    inner->SetProjection(Camera({-4, 5, 6}), 1.0f, 1.0f);
    ASSERT_TRUE(outer->Begin(1));
    outer->SetViewport(100, 100, 200, 100);
    // Kept by value, because the inner view overwrites the same register when it begins.
    const std::array<float, 4> outerClipX = VertexRegister(3);

    Device().ClearCalls();
    ASSERT_TRUE(inner->Begin(2));
    EXPECT_EQ(Device().Calls().front(), "SetRenderTarget(0,512x512)");
    // Only 512 − 400 = 112 columns remain on the texture. The y is 212 again because the device
    // counts from the top.
    EXPECT_EQ(Device().GetViewport(), (gpu::Viewport{400, 212, 112, 300, 0, 1}));  // clipped to the texture
    EXPECT_EQ(VertexRegister(7), (std::array<float, 4>{-4, 5, 6, 1}));
    EXPECT_EQ(display->GetViewStack().size(), 2u);

    // An empty range makes sure that the one read after End comes from restoring the outer view
    // alone.
    State().vertexDirtyStart = State().vertexDirtyEnd = 0;
    Device().ClearCalls();
    inner->End();
    // The back buffer is target 0 again, with the outer view's viewport and constants.
    EXPECT_EQ(Device().CallsStartingWith("SetRenderTarget"),
              (std::vector<std::string>{"SetRenderTarget(0,800x600)", "SetRenderTarget(0,800x600)"}));
    // A back-buffer view takes the whole back buffer again when it is activated.
    EXPECT_EQ(Device().GetViewport(), (gpu::Viewport{0, 0, 800, 600, 0, 1}));
    EXPECT_EQ(VertexRegister(7), (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_EQ(VertexRegister(3), outerClipX);
    // The range covers c3 to c9. The world matrix in c0 to c2 is not written again by the return
    // to the outer view.
    EXPECT_EQ(State().vertexDirtyStart, 3u);
    EXPECT_EQ(State().vertexDirtyEnd, 10u);
    EXPECT_EQ(display->GetViewStack(), std::deque<CDspViewDX9*>{outer});
    EXPECT_TRUE(outer->IsBegun());
    EXPECT_FALSE(inner->IsBegun());
    // Ending the innermost view is the proper order, so nothing is reported.
    EXPECT_TRUE(boxes.Requests().empty());
    outer->End();
    EXPECT_TRUE(display->GetViewStack().empty());

    // A cube face is its own target.
    Target(9, 64, true);
    // The last argument picks the face of the cube, here face 3; the bound surface has the face's
    // size of 64 × 64.
    auto* face = static_cast<CDspViewDX9*>(display->CreateView("Face", 9, 3));
    Device().ClearCalls();
    ASSERT_TRUE(face->Begin(1));
    EXPECT_EQ(Device().Calls().front(), "SetRenderTarget(0,64x64)");
    face->End();
    // Without a surface the view does not begin.
    auto* missing = static_cast<CDspViewDX9*>(display->CreateView("Missing", 77, 0));
    EXPECT_FALSE(missing->Begin(1));
    EXPECT_TRUE(display->GetViewStack().empty());
    for (CDspViewDX9* view : {outer, inner, face, missing}) view->Release();
}

TEST_F(DspViewTest, EndingAViewThatIsNotCurrentIsReportedAndOnlyThatViewLeaves) {
    CDspViewDX9* a = View();
    CDspViewDX9* b = View();
    ASSERT_TRUE(a->Begin(1));
    ASSERT_TRUE(b->Begin(1));
    // b was begun last and is therefore the current view. Ending a is reported, but a still leaves
    // the stack and b stays on it.
    a->End();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Critical Error");
    EXPECT_NE(boxes.Requests()[0].text.find("View 'View' is not the current view"), std::string::npos);
    EXPECT_EQ(display->GetViewStack(), std::deque<CDspViewDX9*>{b});
    b->End();
    EXPECT_TRUE(display->GetViewStack().empty());
    b->End();  // not begun, not on the stack: nothing to report
    EXPECT_EQ(boxes.Requests().size(), 1u);
    // A released view leaves the stack.
    ASSERT_TRUE(a->Begin(1));
    // Released while still begun: without leaving the stack, the display would keep a pointer to a
    // view that is gone.
    a->Release();
    EXPECT_TRUE(display->GetViewStack().empty());
    b->Release();
}

TEST_F(DspViewTest, ResetRebindsBackBufferViewsWithTheProjectionFormula) {
    CDspViewDX9* view = View();
    view->SetProjection(CMatMatrix43{}, -1.0f, 1.0f);  // m00 = 600 / 800
    EXPECT_FLOAT_EQ(view->GetCamera().GetProjectionMatrix().m[0][0], 0.75f);
    CDspViewDX9* kept = View();
    // Gives this view two positive extents. SetMatrices then replaces the matrix they produced, so
    // a recomputation during the reset would show as 2 and 3 instead of 5 and 7.
    kept->SetProjection(CMatMatrix43{}, 2.0f, 3.0f);
    CMatMatrix44 explicitProjection;
    explicitProjection.m[0][0] = 5.0f;
    explicitProjection.m[1][1] = 7.0f;
    kept->SetMatrices(CMatMatrix43{}, explicitProjection);
    // The new client size has no effect until ResetWindowed takes it over as the size of the back
    // buffer.
    window.clientWidth = 400;
    window.clientHeight = 200;
    display->ResetWindowed();
    EXPECT_EQ(view->GetViewport(), (CDspViewport{0, 0, 400, 200}));
    EXPECT_EQ(view->GetTargetHeight(), 200u);
    // The same value SetProjection gives on the new size.
    const float rebound = view->GetCamera().GetProjectionMatrix().m[0][0];
    // The extent is still −1 and the height-to-width ratio is now 200 / 400, which gives 0.5.
    EXPECT_FLOAT_EQ(rebound, 0.5f);
    view->SetProjection(CMatMatrix43{}, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ(view->GetCamera().GetProjectionMatrix().m[0][0], rebound);
    // Positive extents leave an explicit projection alone.
    EXPECT_EQ(kept->GetCamera().GetProjectionMatrix(), explicitProjection);
    EXPECT_EQ(kept->GetViewport(), (CDspViewport{0, 0, 400, 200}));
    view->Release();
    kept->Release();
}

TEST(DspCamera, ScreenToWorldGoesThroughThePixelWithUnitDepth) {
    CDspCamera camera;
    // On a 2 × 2 target one pixel is one unit of normalised space, so the results can be read off
    // directly. Pixel y grows downwards and world y upwards, hence y = 1 for the top row.
    camera.SetTargetSize(2, 2);
    EXPECT_EQ(camera.ScreenToWorld(0, 0), CMatVector3(-1, 1, 1));
    EXPECT_EQ(camera.ScreenToWorld(2, 2), CMatVector3(1, -1, 1));
    EXPECT_EQ(camera.ScreenToWorld(1, 1), CMatVector3(0, 0, 1));

    // A turned, moved camera with the view's perspective: every point eye + t·direction lands on the pixel,
    // and the centre gives the viewing axis.
    CMatMatrix43 turned;
    turned.RotateAxis(CMatVector3(0.3f, 1.0f, -0.2f).GetNormalized(), 0.9f);
    turned.t = {12, 5, -3};
    const std::uint32_t width = 640, height = 480;
    camera.SetCameraMatrix(turned);
    camera.SetProjectionMatrix(DspPerspectiveProjection(1.0f / std::tan(0.4f), -1.0f, width, height));
    camera.SetTargetSize(width, height);
    // The centre of 640 × 480; the ray through it has to equal the camera's z axis, row 2 of its
    // matrix.
    const CMatVector3 axis = camera.ScreenToWorld(320, 240);
    EXPECT_NEAR(axis.Distance(turned.GetRow(2)), 0.0f, 1e-6f);
    for (const float px : {0.0f, 100.5f, 640.0f}) {
        for (const float py : {0.0f, 333.0f, 480.0f}) {
            const CMatVector3 d = camera.ScreenToWorld(px, py);
            // The direction has depth 1 along the viewing axis, not length 1, so it gets longer
            // towards the corners of the picture.
            EXPECT_NEAR(d.Dot(turned.GetRow(2)), 1.0f, 1e-5f);
            // Two distances along the same ray must give the same pixel, which checks the
            // direction apart from its length.
            for (const float t : {0.5f, 20.0f}) {
                const CMatVector3 p = turned.t + d * t;
                const CMatMatrix44& m = camera.GetViewProjectionMatrix();
                float clip[4];
                // Multiplies the point as a row vector with w = 1, so the fourth row is the
                // translation.
                for (int c = 0; c < 4; ++c) clip[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
                // Normalised x from −1 to 1 becomes 0 to 640, and y is turned over for rows
                // counted from the top. There is no half-pixel shift here, unlike in the view's
                // shader constants.
                EXPECT_NEAR((clip[0] / clip[3] + 1.0f) * width * 0.5f, px, 2e-3f);
                EXPECT_NEAR((1.0f - clip[1] / clip[3]) * height * 0.5f, py, 2e-3f);
            }
        }
    }
}
