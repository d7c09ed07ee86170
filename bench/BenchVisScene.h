#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "BaseTimer.h"
#include "Config.h"
#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspEglContext.h"
#include "DspFormats.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatVector2.h"
#include "TestTempDir.h"
#include "VisIsoCameraController.h"
#include "VisMain.h"
#include "VisMainTestKit.h"
#include "VisTime.h"

// The frame the visualisation benchmarks time, as the editor draws it: a 1280 × 720 back buffer, a 512 × 512
// map with 32 layers painted in 8 × 8-cell patches and a hill in the middle, seen by the iso camera at its
// default step (62 units, pitched 46° down), shadow map and water off; and the baseline of such a frame, a
// textured fill of the whole target.
namespace benchvis {

inline constexpr std::uint32_t kWidth = 1280, kHeight = 720;
inline constexpr std::uint32_t kMapSize = 512;
inline constexpr std::uint32_t kLayers = 32;

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// CPU seconds of every thread of the process (llvmpipe's rasterizer threads included): the work of a frame,
// which a loaded machine stretches in wall time but does not change.
inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// An EGL context of the benchmark's size and the display on it. "" when both stand; otherwise why not (the
// display is gone again).
inline std::string OpenGlDisplay(gpu::CDspEglContext& context) {
    context.SetClientSize(kWidth, kHeight);
    context.SetScreenSize(1920, 1080);
    if (!context.Create()) return "no EGL context: " + context.GetError();
    if (!CreateDisplay(0, &context, 0, 0) ||
        !CDspBaseMainDX9::GetInstance()->CreateDevice(DSP_FMT_X8R8G8B8, kWidth, kHeight, false)) {
        DestroyDisplay();
        return "no display";
    }
    return "";
}

// Wall and process CPU time per drawing step of the frame, each step closed by a glFinish (which serialises
// llvmpipe's scenes, so the frame figures of such a run are not the frame's own).
struct SPassTimes {
    struct SStep {
        double wall = 0.0, cpu = 0.0;
    };
    void Mark(const std::string& step) {
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        const double cpu = ProcessCpuSeconds();
        if (!current.empty()) {
            SStep& s = steps[current];
            s.wall += std::chrono::duration<double>(now - since).count();
            s.cpu += cpu - sinceCpu;
        }
        current = step;
        since = now;
        sinceCpu = cpu;
    }
    void EndFrame() {
        Mark({});
        current.clear();
    }
    void Print(std::uint64_t frames) const {
        for (const auto& [step, s] : steps)
            std::fprintf(stderr, "%-28s wall %8.2f ms  cpu %8.2f ms\n", step.c_str(), 1000.0 * s.wall / double(frames),
                         1000.0 * s.cpu / double(frames));
    }

    std::map<std::string, SStep> steps;
    std::string current;
    std::chrono::steady_clock::time_point since;
    double sinceCpu = 0.0;
};

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// 32 layer textures of 256 × 256 (a colour of their own with a grain) and the transition texture, as a data
// root in the working directory.
inline void WriteTerrainTextures(const std::filesystem::path& root) {
    for (std::uint32_t j = 0; j < kLayers; ++j) {
        FmtImage image;
        image.width = image.height = 256;
        const std::uint8_t r = std::uint8_t(40 + (j * 53) % 160), g = std::uint8_t(60 + (j * 97) % 150),
                           b = std::uint8_t(30 + (j * 31) % 120);
        std::uint32_t seed = 12345u + j;
        for (std::uint32_t i = 0; i < 256u * 256u; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 27) - 16;
            image.rgba.insert(image.rgba.end(), {std::uint8_t(std::clamp(r + grain, 0, 255)),
                                                 std::uint8_t(std::clamp(g + grain, 0, 255)),
                                                 std::uint8_t(std::clamp(b + grain, 0, 255)), 255});
        }
        Write(root / ("base/gfx/terrain/layer" + std::to_string(j) + ".tga"), FmtWriteTga(image, true));
    }
    FmtDdsDescription d;
    d.width = d.height = 4;
    d.format = FmtDds::A8R8G8B8();
    std::string weights;
    for (int i = 0; i < 16; ++i) weights += std::string("\x40\x60\xa0\xff", 4);
    Write(root / "base/gfx/terrain/smooth_transition.dds", FmtWriteDds(d, weights));
}

// The editor's map: heights with a hill of 30 units in the middle, the layers in hashed 8 × 8 patches.
inline void PaintWorld(CGdWorld& world) {
    for (std::uint32_t j = 0; j < kLayers; ++j) world.SetTerrainTexture(j, {"layer" + std::to_string(j), 0});
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    const float centre = kMapSize * 0.5f;
    for (std::uint32_t z = 0; z <= kMapSize; ++z)
        for (std::uint32_t x = 0; x <= kMapSize; ++x) {
            const float dx = (float(x) - centre) / 40.0f, dz = (float(z) - centre) / 40.0f;
            grid.SetHeight(CMatVector2(float(x), float(z)), 30.0f * std::exp(-(dx * dx + dz * dz)));
            if (x < kMapSize && z < kMapSize) {
                const std::uint32_t patch = ((z / 8) * 64 + x / 8) * 2654435761u;
                grid.SetType(CMatVector2(float(x), float(z)), std::uint8_t(patch >> 27));
            }
        }
    world.Commit(grid);
}

// The map, the root and the iso camera on the display that exists when it is built.
struct SScene {
    explicit SScene(const std::filesystem::path& root) {
        WriteTerrainTextures(root);
        CConfig& config = CConfig::GetInstance();
        config.SetBool("VisMain", "OptionShadowMap", false);
        config.SetInt("VisMain", "OptionWaterQuality", 0);
        logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, kMapSize, kMapSize, 0);
        PaintWorld(*CGdIdAdministration::GetInstance().GetWorld());
        vis = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        vis->SetAutoLighting(false);
        vis->SetFarDistance(1000.0f);
        CDspBaseMain* display = DspGetDisplay();
        view = display->CreateView("Main", -1, 0);
        view->SetViewport(0, 0, kWidth, kHeight);
        const float middle = kMapSize * CGdWorld::kCellSize * 0.5f;
        camera = std::make_unique<CVisIsoCameraController>(view, "Iso", CMatVector3(middle, 0.0f, middle));
        // The start is only the eye; without a target the camera settles over the map's corner.
        camera->SetTarget(CMatVector3(middle, 0.0f, middle));
        if (CVisTime* clock = CVisTime::GetInstance()) clock->SetTime(0.5f);
        // Let the camera settle on its step and the lighting do its first full upload.
        CBaseTimer& timer = CBaseTimer::GetInstance();
        timer.SetFixedDelta(0.04f);
        for (int i = 0; i < 100; ++i) {
            timer.Update();
            camera->Update();
        }
        for (int i = 0; i < 3; ++i) Frame();
    }
    ~SScene() {
        camera.reset();
        vis.reset();
        logic.reset();
        view->Release();
        CBaseTimer::GetInstance().ClearFixedDelta();
    }
    void Frame() {
        CDspBaseMain& display = *DspGetDisplay();
        bool reset = false;
        if (!display.GetValidDevice(reset)) return;
        CBaseTimer::GetInstance().Update();
        vis->Update();
        camera->Update();
        vis->PrepareFrame(*camera);
        vis->Render(*camera, 1);
        display.EndFrame();
    }

    VisWorldGuard guard;  // what the world leaves behind goes last
    CLogTriggerEditor trigger{10.0f};
    std::unique_ptr<CLogTypeEditorEmptyMap> logic;
    std::unique_ptr<CVisMain> vis;
    CDspView* view = nullptr;
    std::unique_ptr<CVisIsoCameraController> camera;
};

// A temporary home and data root as the working directory, and the file system's state cleared around it.
struct SFolder {
    SFolder() : home(dir.Path()) {}
    ~SFolder() {
        CConfig::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    TestTempDir dir;
    TestScopedHome home;
};

// The states of a baseline fill: the whole of `target` as an sRGB target, no depth, no blending, no culling.
inline void BeginTargetFill(gpu::IDspDevice& device, gpu::IDspTexture& target) {
    using namespace gpu;
    device.SetRenderTarget(0, target.GetSurfaceLevel(0));
    device.SetDepthStencilSurface(nullptr);
    device.SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::ZWriteEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::AlphaTestEnable, 0);
    device.SetRenderState(RenderState::CullMode, std::uint32_t(Cull::None));
    device.SetRenderState(RenderState::SrgbWriteEnable, 1);
}

// The baseline: a full-target draw with eight trilinear samples per pixel into an sRGB target of the frame's
// size, on the same device.
struct STexturedFill {
    explicit STexturedFill(gpu::IDspDevice& d) : device(d) {
        using namespace gpu;
        device.CreateTexture(kWidth, kHeight, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, target);
        device.CreateTexture(512, 512, 0, 0, Format::A8R8G8B8, Pool::Managed, texture);
        std::uint32_t seed = 7;
        for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
            const SurfaceDesc desc = texture->GetSurfaceLevel(level)->GetDesc();
            LockedRect locked;
            texture->GetSurfaceLevel(level)->LockRect(locked, nullptr, 0);
            for (std::uint32_t y = 0; y < desc.height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) +
                                                             y * locked.pitch);
                for (std::uint32_t x = 0; x < desc.width; ++x)
                    row[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
            }
            texture->GetSurfaceLevel(level)->UnlockRect();
        }
        device.CreateVertexShader(R"(
in vec4 iPosition0;
in vec2 iTexCoord0;
out vec2 vTex;
void VertexMain() { gl_Position = iPosition0; vTex = iTexCoord0; }
)",
                                  vertexShader);
        device.CreatePixelShader(R"(
uniform sampler2D s0;
in vec2 vTex;
vec4 PixelMain() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) sum += texture(s0, vTex * (2.0 + 0.37 * float(i)) + vec2(0.11, 0.07) * float(i));
    return sum * 0.125;
}
)",
                                 pixelShader);
        device.CreateVertexDeclaration({{0, 0, DeclType::Float4, 0, DeclUsage::Position, 0},
                                        {0, 16, DeclType::Float2, 0, DeclUsage::TexCoord, 0}},
                                       declaration);
        const float quad[6][6] = {{-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0},  {-1, -1, 0.5f, 1, 0, 1},
                                  {1, 1, 0.5f, 1, 1, 0},  {1, -1, 0.5f, 1, 1, 1}, {-1, -1, 0.5f, 1, 0, 1}};
        device.CreateVertexBuffer(sizeof quad, 0, Pool::Managed, vertices);
        void* data = nullptr;
        vertices->Lock(0, sizeof quad, &data, 0);
        std::memcpy(data, quad, sizeof quad);
        vertices->Unlock();
    }
    void Draw() {
        using namespace gpu;
        BeginTargetFill(device, *target);
        device.SetVertexShader(vertexShader);
        device.SetPixelShader(pixelShader);
        device.SetVertexDeclaration(declaration);
        device.SetStreamSource(0, vertices, 0, 24);
        device.SetTexture(0, texture);
        device.SetSamplerState(0, SamplerState::MinFilter, std::uint32_t(TextureFilter::Linear));
        device.SetSamplerState(0, SamplerState::MagFilter, std::uint32_t(TextureFilter::Linear));
        device.SetSamplerState(0, SamplerState::MipFilter, std::uint32_t(TextureFilter::Linear));
        device.SetSamplerState(0, SamplerState::AddressU, std::uint32_t(TextureAddress::Wrap));
        device.SetSamplerState(0, SamplerState::AddressV, std::uint32_t(TextureAddress::Wrap));
        device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        glFinish();
    }

    gpu::IDspDevice& device;
    std::shared_ptr<gpu::IDspTexture> target, texture;
    std::shared_ptr<gpu::IDspVertexShader> vertexShader;
    std::shared_ptr<gpu::IDspPixelShader> pixelShader;
    std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
    std::shared_ptr<gpu::IDspVertexBuffer> vertices;
};

}  // namespace benchvis
