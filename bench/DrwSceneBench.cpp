#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchZlibBaseline.h"
#include "DrwNode.h"
#include "DrwRenderQueue.h"
#include "DrwScene.h"
#include "DspBaseMainDX9.h"
#include "DspFormats.h"
#include "DspRecordingSystem.h"
#include "DspTestDoubles.h"
#include "DspView.h"
#include "GeoFrustum.h"
#include "SceDAQ.h"

// Gathering the main view of a 512 × 512 map holding 10,000 draw nodes, seen by the iso camera's default
// view (step 8: distance 62, pitch −46°) over the map's centre, beside the physical baseline of the same
// selection: every node's box tested against the six frustum planes in one flat loop, in the same iteration.
namespace {

// A draw node with a box of its own, as mesh nodes have.
class CBenchNode : public CDrwNode {
public:
    CBenchNode(IDrwScene* scene, const CGeoAABox& box) : CDrwNode(scene), m_Box(box) {
        SetFlags(GetFlags() | FlagOwnEntry);
        UpdateWorldTransform();
    }
    void UpdateVolumes() override {
        m_Volumes.Clear();
        m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
    }

private:
    CGeoAABox m_Box;
};

// The display over the recording device (views and the frame counter, no GL).
struct SRecordingDisplay {
    SRecordingDisplay() {
        previous = TestInstallRecordingSystem(0x300, 0x300, 1280, 720);
        window.clientWidth = 1280;
        window.clientHeight = 720;
        CreateDisplay(0, &window, 0, 0);
        CDspBaseMainDX9::GetInstance()->CreateDevice(DSP_FMT_X8R8G8B8, 1280, 720, false);
    }
    ~SRecordingDisplay() {
        DestroyDisplay();
        SetDspSystemFactory(previous);
    }
    CTestWindow window;
    DspSystemFactory previous;
};

// Plane test of a box: outside when its farthest corner along a plane's normal lies behind the plane.
std::uint32_t CountInside(const CGeoFrustum& frustum, const std::vector<CGeoAABox>& boxes) {
    std::uint32_t inside = 0;
    for (const CGeoAABox& b : boxes) {
        bool in = true;
        for (int i = 0; i < 6 && in; ++i) {
            const CMatVector4& p = frustum.GetPlane(i);
            const float x = p.x >= 0.0f ? b.max.x : b.min.x, y = p.y >= 0.0f ? b.max.y : b.min.y,
                        z = p.z >= 0.0f ? b.max.z : b.min.z;
            in = p.x * x + p.y * y + p.z * z + p.w >= 0.0f;
        }
        inside += in ? 1u : 0u;
    }
    return inside;
}

}  // namespace

static void BM_GatherVisible10000(benchmark::State& state) {
    SRecordingDisplay display;
    CDrwScene scene(CDrwSceneConfig::ForVisualisation());
    std::vector<CGeoAABox> boxes;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 10000; ++i) {
        const float x = 512.0f * next(), z = 512.0f * next(), ground = 20.0f * next();
        const float half = 0.3f + 3.0f * next() * next();  // mostly small, a few houses
        boxes.emplace_back(x - half, ground, z - half, x + half, ground + 2.0f * half, z + half);
        scene.GetDAQ().AddElement(new CBenchNode(&scene, boxes.back()), 0, boxes.back());
    }

    const float pitch = 46.0f * 3.14159265f / 180.0f;
    const CMatVector3 forward(0.0f, -std::sin(pitch), std::cos(pitch));
    CMatMatrix43 camera;
    camera.SetRows({1, 0, 0}, {0, std::cos(pitch), std::sin(pitch)}, forward);
    camera.t = CMatVector3(256.0f, 10.0f, 256.0f) - forward * 62.0f;
    CDspView* view = CDspBaseMainDX9::GetInstance()->CreateView("Main", -1, 0);
    view->SetProjection(camera, 1.0f, -1.0f);
    CDrwRenderQueue queue(view);
    const SDrwVisibilityFilter filter{250.0f, 2e-5f, 30.0f};
    CGeoFrustum frustum = view->GetFrustum();
    frustum.AdjustProjection(filter.farDistance);

    double gatherSeconds = 0.0, baselineSeconds = 0.0;
    std::uint32_t inside = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.GatherVisible(queue, 1, filter);
        const double seconds = BenchSeconds(start);
        state.SetIterationTime(seconds);
        gatherSeconds += seconds;
        CDspBaseMainDX9::GetInstance()->EndFrame();  // every gathering is a new frame's
        start = std::chrono::steady_clock::now();
        inside = CountInside(frustum, boxes);
        benchmark::DoNotOptimize(inside);
        baselineSeconds += BenchSeconds(start);
    }
    state.counters["ratio_vs_plane_test"] = gatherSeconds / baselineSeconds;
    state.counters["plane_test_ms"] = 1000.0 * baselineSeconds / double(state.iterations());
    state.counters["in_frustum"] = double(inside);
    state.counters["queued"] = double(queue.GetEntries().size());
    view->Release();
}
BENCHMARK(BM_GatherVisible10000)->UseManualTime()->Unit(benchmark::kMillisecond);
