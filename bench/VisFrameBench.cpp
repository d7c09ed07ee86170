#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchRecordingDisplay.h"
#include "BenchVisScene.h"
#include "DspBaseMainDX9.h"
#include "DspEglContext.h"
#include "DspRecordingSystem.h"
#include "DspTestDoubles.h"

// One whole frame of the visualisation root (PrepareFrame and Render) as the editor draws it: a 1280 × 720
// back buffer, a 512 × 512 map with 32 layers painted in 8 × 8-cell patches and a hill in the middle, seen by
// the iso camera at its default step (62 units, pitched 46° down), shadow map and water off.
//
// BM_FrameGL draws on llvmpipe through EGL and waits for the picture (glFinish). Its baselines in the same
// iteration: fill9, the ground plane drawn with the near terrain's nine reads per pixel (the terrain's
// floor); and the floor of any textured frame, one draw over a 1280 × 720 sRGB target with eight trilinear
// samples of a mip-mapped texture per pixel. BM_FrameRecording is the same frame on the recording device: the
// CPU time of the frame alone.
namespace bv = benchvis;

namespace {

// The terrain's own baseline: a draw of the ground plane under the timed camera that makes the near terrain
// program's nine reads per pixel with its sampler states (the 4 × 4 transition texture; three sRGB layers at
// the terrain's tiling, anisotropic 4, wrapping; normal map, light map and two sun-shadow reads of map-sized
// textures, linear and clamped; one sRGB read of a cube) into an sRGB target of the frame's size.
struct SSameReadsFill {
    static constexpr float kTiling = 0.166667f;  // the near terrain's layer tiling, in cells

    SSameReadsFill(gpu::IDspDevice& d, const CDspCamera& camera, bool cells) : device(d) {
        using namespace gpu;
        device.CreateTexture(bv::kWidth, bv::kHeight, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default,
                             target);
        std::uint32_t seed = 11;
        auto fill = [&seed](const std::shared_ptr<IDspSurface>& surface, std::uint32_t texelBytes) {
            const SurfaceDesc desc = surface->GetDesc();
            LockedRect locked;
            if (surface->LockRect(locked, nullptr, 0) != kOk) return;
            for (std::uint32_t y = 0; y < desc.height; ++y) {
                auto* row = static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch;
                for (std::uint32_t x = 0; x < desc.width * texelBytes; ++x)
                    row[x] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
            }
            surface->UnlockRect();
        };
        auto make2d = [&](std::uint32_t size, std::uint32_t levels, Format format, std::uint32_t texelBytes) {
            std::shared_ptr<IDspTexture> t;
            device.CreateTexture(size, size, levels, 0, format, Pool::Managed, t);
            for (std::uint32_t level = 0; level < t->GetLevelCount(); ++level)
                fill(t->GetSurfaceLevel(level), texelBytes);
            return t;
        };
        transition = make2d(4, 1, Format::A8R8G8B8, 4);
        for (auto& layer : layers) layer = make2d(256, 0, Format::A8R8G8B8, 4);
        normalMap = make2d(bv::kMapSize, 1, Format::A8R8G8B8, 4);
        lightMap = make2d(bv::kMapSize, 1, Format::A8R8G8B8, 4);
        sunShadow = make2d(bv::kMapSize, 1, Format::A8L8, 2);
        device.CreateCubeTexture(64, 1, 0, Format::A8R8G8B8, Pool::Managed, cube);
        for (std::uint32_t face = 0; face < 6; ++face) fill(cube->GetCubeMapSurface(CubeFace(face), 0), 4);

        device.CreateVertexShader(R"(
in vec4 iPosition0;
in vec3 iTexCoord0;
out vec2 vGrid;
out vec3 vEye;
void VertexMain() {
    gl_Position = iPosition0;
    vGrid = iTexCoord0.xz * vc[0].x;
    vEye = iTexCoord0 - vc[1].xyz;
}
)",
                                  vertexShader);
        device.CreatePixelShader(R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
uniform sampler2D s6;
uniform samplerCube s7;
in vec2 vGrid;
in vec3 vEye;
vec4 PixelMain() {
    vec4 W = texture(s0, fract(vGrid));
    vec2 uv = vGrid * pc[0].x;
    vec4 col = texture(s1, uv) * W.r + texture(s2, uv) * W.b + texture(s3, uv) * W.g;
    vec2 map = vGrid * pc[0].y;
    vec4 N = texture(s4, map);
    vec4 lm = texture(s5, map + pc[0].zz);
    float h = (1.0 - pc[0].w) * texture(s6, map + pc[1].xy).a + pc[0].w * texture(s6, map + pc[1].zw).b;
    vec3 lit = col.rgb * (N.a + 9.0 * lm.rgb * lm.rgb + h * (2.0 * N.rgb - 1.0));
    vec3 rgb = mix(texture(s7, vEye).rgb, lit, 0.9) * lm.a;
    return vec4(rgb, 1.0);
}
)",
                                 pixelShader);
        device.CreateVertexDeclaration({{0, 0, DeclType::Float4, 0, DeclUsage::Position, 0},
                                        {0, 16, DeclType::Float3, 0, DeclUsage::TexCoord, 0}},
                                       declaration);
        // The whole map at height 0 in the camera's clip space; the rasterizer clips it to the screen. With
        // `cells`, the same plane as two triangles per map cell (those in view), the size of the near
        // terrain's.
        const float side = float(bv::kMapSize) * CGdWorld::kCellSize;
        const CMatMatrix44 viewProjection = camera.GetViewProjectionMatrix();
        std::vector<float> mesh;
        auto corner = [&](float x, float z) {
            const CMatVector4 clip = viewProjection.Transform(CMatVector4(x, 0.0f, z, 1.0f));
            mesh.insert(mesh.end(), {clip.x, clip.y, clip.z, clip.w, x, 0.0f, z});
        };
        auto square = [&](float x0, float z0, float x1, float z1) {
            for (const auto& [x, z] : {std::pair{x0, z0}, {x0, z1}, {x1, z0}, {x1, z0}, {x0, z1}, {x1, z1}})
                corner(x, z);
        };
        if (!cells) {
            square(0.0f, 0.0f, side, side);
        } else {
            const float cell = CGdWorld::kCellSize;
            for (std::uint32_t cz = 0; cz < bv::kMapSize; ++cz)
                for (std::uint32_t cx = 0; cx < bv::kMapSize; ++cx) {
                    const float x0 = float(cx) * cell, z0 = float(cz) * cell;
                    // Left out when all four corners are beyond one clip plane.
                    std::uint32_t outside = 0x3F;
                    for (const auto& [x, z] :
                         {std::pair{x0, z0}, {x0 + cell, z0}, {x0, z0 + cell}, {x0 + cell, z0 + cell}}) {
                        const CMatVector4 c = viewProjection.Transform(CMatVector4(x, 0.0f, z, 1.0f));
                        outside &= (c.x < -c.w ? 1u : 0u) | (c.x > c.w ? 2u : 0u) | (c.y < -c.w ? 4u : 0u) |
                                   (c.y > c.w ? 8u : 0u) | (c.z < 0.0f ? 16u : 0u) | (c.z > c.w ? 32u : 0u);
                    }
                    if (outside == 0) square(x0, z0, x0 + cell, z0 + cell);
                }
        }
        triangles = std::uint32_t(mesh.size() / 21);
        eye = camera.GetCameraMatrix().t;
        const std::uint32_t bytes = std::uint32_t(mesh.size() * sizeof(float));
        device.CreateVertexBuffer(bytes, 0, Pool::Managed, vertices);
        void* data = nullptr;
        vertices->Lock(0, bytes, &data, 0);
        std::memcpy(data, mesh.data(), bytes);
        vertices->Unlock();
    }

    void Draw() {
        using namespace gpu;
        bv::BeginTargetFill(device, *target);
        device.SetVertexShader(vertexShader);
        device.SetPixelShader(pixelShader);
        device.SetVertexDeclaration(declaration);
        device.SetStreamSource(0, vertices, 0, 28);
        const float cell = 1.0f / CGdWorld::kCellSize, inverseMap = 1.0f / float(bv::kMapSize);
        const float vs[8] = {cell, 0, 0, 0, eye.x, eye.y, eye.z, 0};
        const float ps[8] = {kTiling,           inverseMap,        0.5f * inverseMap, 0.5f,
                             0.3f * inverseMap, 0.2f * inverseMap, 0.1f * inverseMap, 0.4f * inverseMap};
        device.SetVertexShaderConstantF(0, vs, 2);
        device.SetPixelShaderConstantF(0, ps, 2);
        // Stage, texture, filter, anisotropy, address, sRGB: as the terrain's textures set them.
        auto stage = [&](std::uint32_t j, const std::shared_ptr<IDspTexture>& texture, TextureFilter filter,
                         TextureFilter mip, std::uint32_t anisotropy, TextureAddress address, bool srgb) {
            device.SetTexture(j, texture);
            device.SetSamplerState(j, SamplerState::MinFilter, std::uint32_t(filter));
            device.SetSamplerState(j, SamplerState::MagFilter, std::uint32_t(filter));
            device.SetSamplerState(j, SamplerState::MipFilter, std::uint32_t(mip));
            device.SetSamplerState(j, SamplerState::MaxAnisotropy, anisotropy);
            for (SamplerState a : {SamplerState::AddressU, SamplerState::AddressV, SamplerState::AddressW})
                device.SetSamplerState(j, a, std::uint32_t(address));
            device.SetSamplerState(j, SamplerState::SrgbTexture, srgb ? 1u : 0u);
        };
        const auto linear = TextureFilter::Linear, none = TextureFilter::None,
                   aniso = TextureFilter::Anisotropic;
        stage(0, transition, linear, none, 1, TextureAddress::Clamp, false);
        for (std::uint32_t j = 0; j < 3; ++j)
            stage(1 + j, layers[j], aniso, aniso, 4, TextureAddress::Wrap, true);
        stage(4, normalMap, linear, none, 1, TextureAddress::Clamp, false);
        stage(5, lightMap, linear, none, 1, TextureAddress::Border, false);
        stage(6, sunShadow, linear, none, 1, TextureAddress::Clamp, false);
        stage(7, cube, linear, none, 1, TextureAddress::Clamp, true);
        device.DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
        glFinish();
        for (std::uint32_t j = 0; j < 8; ++j) device.SetTexture(j, nullptr);
    }

    gpu::IDspDevice& device;
    std::shared_ptr<gpu::IDspTexture> target, transition, layers[3], normalMap, lightMap, sunShadow, cube;
    std::shared_ptr<gpu::IDspVertexShader> vertexShader;
    std::shared_ptr<gpu::IDspPixelShader> pixelShader;
    std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
    std::shared_ptr<gpu::IDspVertexBuffer> vertices;
    CMatVector3 eye;
    std::uint32_t triangles = 0;
};

}  // namespace

constexpr int kSettleFrames = 120;

static void BM_FrameGL(benchmark::State& state) {
    bv::SFolder folder;
    gpu::CDspEglContext context;
    if (const std::string error = bv::OpenGlDisplay(context); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        bv::SScene scene(folder.dir.Path());
        bv::STexturedFill fill(*DspGetDisplay()->GetDevice());
        fill.Draw();  // compiles its program
        // KV2_BENCH_FILL9_CELLS=1: fill9 drawn as two triangles per map cell (the near terrain's size)
        // instead of two over the whole plane, to tell the cost of the reads from that of shading small
        // triangles.
        SSameReadsFill fill9(*DspGetDisplay()->GetDevice(), scene.view->GetCamera(),
                             std::getenv("KV2_BENCH_FILL9_CELLS") != nullptr);
        fill9.Draw();
        // The editor's frame while the view stays: auto exposure has settled (about 90 frames after the
        // start here), and so has the sky that follows it.
        for (int i = 0; i < kSettleFrames; ++i) scene.Frame();
        // Where a frame's time goes: KV2_BENCH_PASSES=1 prints each drawing step's wall and CPU time.
        bv::SPassTimes passes;
        const bool tracePasses = std::getenv("KV2_BENCH_PASSES") != nullptr;
        if (tracePasses) scene.vis->SetPassTrace([&passes](const std::string& step) { passes.Mark(step); });
        double frame = 0.0, baseline = 0.0, frameCpu = 0.0, baselineCpu = 0.0, mainCpu = 0.0;
        double same = 0.0, sameCpu = 0.0;
        for (auto _ : state) {
            const double m0 = bv::ThreadCpuSeconds();
            const double c0 = bv::ProcessCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            scene.Frame();
            if (tracePasses) passes.EndFrame();
            glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            const double c1 = bv::ProcessCpuSeconds();
            mainCpu += bv::ThreadCpuSeconds() - m0;
            fill.Draw();
            const auto t2 = std::chrono::steady_clock::now();
            frame += bv::Seconds(t0, t1);
            baseline += bv::Seconds(t1, t2);
            frameCpu += c1 - c0;
            const double c2 = bv::ProcessCpuSeconds();
            baselineCpu += c2 - c1;
            fill9.Draw();
            same += bv::Seconds(t2, std::chrono::steady_clock::now());
            sameCpu += bv::ProcessCpuSeconds() - c2;
        }
        const double n = double(state.iterations());
        state.counters["ratio_vs_fill9"] = same > 0.0 ? frame / same : 0.0;
        state.counters["cpu_ratio_vs_fill9"] = sameCpu > 0.0 ? frameCpu / sameCpu : 0.0;
        state.counters["fill9_ms"] = 1000.0 * same / n;
        state.counters["fill9_cpu_ms"] = 1000.0 * sameCpu / n;
        state.counters["ratio_vs_fill"] = baseline > 0.0 ? frame / baseline : 0.0;
        state.counters["fill_ms"] = 1000.0 * baseline / double(state.iterations());
        state.counters["frame_ms"] = 1000.0 * frame / double(state.iterations());
        state.counters["frame_cpu_ms"] = 1000.0 * frameCpu / double(state.iterations());
        state.counters["cpu_ratio_vs_fill"] = baselineCpu > 0.0 ? frameCpu / baselineCpu : 0.0;
        state.counters["main_cpu_ms"] = 1000.0 * mainCpu / double(state.iterations());
        state.counters["nodes"] = scene.vis->GetFrameStatistics()[0];
        if (tracePasses) {
            scene.vis->SetPassTrace({});
            passes.Print(state.iterations());
        }
        // To look at what was timed: KV2_BENCH_GRAB=<file.png> (one iteration, then a 1024 × 720 shot).
        if (const char* grab = std::getenv("KV2_BENCH_GRAB")) {
            scene.vis->TakeScreenshotNamed(*scene.camera, grab, 1024, 720);
        }
    }
    DestroyDisplay();
}
BENCHMARK(BM_FrameGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(std::getenv("KV2_BENCH_GRAB") ? 1 : 20);

static void BM_FrameRecording(benchmark::State& state) {
    bv::SFolder folder;
    // The device's call log off: it grows by every call of every frame, and formatting it and faulting in its
    // pages took four fifths of the timed frame.
    SBenchRecordingDisplay display(0x300, bv::kWidth, bv::kHeight, false, true);
    {
        bv::SScene scene(folder.dir.Path());
        for (auto _ : state) scene.Frame();
        state.counters["nodes"] = scene.vis->GetFrameStatistics()[0];
    }
}
BENCHMARK(BM_FrameRecording)->Unit(benchmark::kMillisecond);
