/*
 * Measures two stages of character animation, sampling with blending and skinning on the
 * processor, each beside a memcpy in the same iteration. For the first, a skeleton and two cycles
 * are generated in memory, the cycles go through files in a temporary directory, and a thousand
 * systems share the one skeleton. The second needs no world: it hands the same generated vertices
 * to interchangeable skinning routines. Both add up their own clock readings and report averages
 * per iteration along with the ratio of the two sums.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtDrsFile.h"
#include "FmtSkaFile.h"
#include "FsFileSystem.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"
#include "SkSkinInfo.h"
#include "TestTempDir.h"
#include "VisAnimationSystem.h"
#include "VisManager.h"
#include "VisTime.h"

// The figures' animation step: 1,000 animation systems, each cross-fading a walk into a run on a 40-joint
// skeleton (two samples and a blend per joint, then the joint, skin and constant matrices), one frame per
// iteration. Baseline in the same iteration: a memcpy of the matrix bytes that frame writes (64 + 64 + 48
// bytes a joint). And the processor skinning of 100,000 vertices with four influences each, vectorised and
// scalar, beside a memcpy of the bytes the routine reads and writes: 64 a vertex (32-byte record, 16-byte source
// and the 16-byte record of the skinned position).
namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBenchJoints = 40;
constexpr int kBenchFigures = 1000;

std::string BenchJointName(int j) { return "joint" + std::to_string(j); }

// Builds a single chain: joint 0 has parent -1 and every other joint hangs from the one before it,
// so parents precede their children.
FmtSkeleton BenchSkeleton() {
    FmtSkeleton s;
    for (int j = 0; j < kBenchJoints; ++j) {
        FmtSkeletonJoint joint;
        joint.parent = j - 1;
        joint.record = uint32_t(j);
        // Three identity rows followed by an offset, which for joint 10 is -1.0 along y.
        joint.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -0.1f * float(j), 0};
        s.joints.push_back(joint);
        s.records.push_back({BenchJointName(j), uint32_t(j), {}});
    }
    return s;
}

// A looping cycle: every joint swings about z through four keys.
std::string BenchCycle(float duration, float swing) {
    FmtSka ska;
    ska.duration = duration;
    ska.interpolation = 1;
    for (int j = 0; j < kBenchJoints; ++j) {
        // All tracks share one pair of arrays for times and keys, and a track names its first
        // entry and its length. Joint 0 takes entries 0 and 4 for its two tracks, joint 1 takes 8
        // and 12. Times and keys must therefore grow together.
        const uint32_t first = uint32_t(ska.times.size());
        // Tracks refer to a joint by the CRC of its name, so the cycle and the skeleton must both
        // take names from BenchJointName.
        ska.tracks.push_back({first, 4, 0, FmtCrc32(BenchJointName(j))});
        for (int k = 0; k < 4; ++k) {
            // Key times run from 0 to 1 whatever the duration, so the walk and the run differ in
            // length and swing but not in key spacing.
            ska.times.push_back(float(k) / 3.0f);
            ska.keys.push_back({{0.0f, 0.1f, 0.0f, 0.0f}, {}});
        }
        const uint32_t rotations = uint32_t(ska.times.size());
        ska.tracks.push_back({rotations, 4, 1, FmtCrc32(BenchJointName(j))});
        for (int k = 0; k < 4; ++k) {
            // The key (0, 0, sin a, cos a) is a unit quaternion turning by 2a about z. A swing of
            // 0.3 thus turns a joint by at most 0.6 radians, and adding j shifts the phase from
            // joint to joint.
            const float a = swing * std::sin(float(k + j) * 0.7f);
            ska.times.push_back(float(k) / 3.0f);
            ska.keys.push_back({{0.0f, 0.0f, std::sin(a), std::cos(a)}, {}});
        }
    }
    return FmtWriteSka(ska);
}

class CBenchFigureWorld {
public:
    // The files are written first because each system loads the set by path. The clock is created
    // and given a time before any state is played.
    CBenchFigureWorld() {
        dir.WriteFile("walk.ska", BenchCycle(1.0f, 0.3f));
        dir.WriteFile("run.ska", BenchCycle(0.6f, 0.5f));
        dir.WriteFile("figure.ams", "<set><animation job=\"1\" distance=\"2\"><variant>walk.ska</variant></animation>"
                                    "<animation job=\"2\" distance=\"5\"><variant>run.ska</variant></animation></set>");
        CVisManager::CreateInstance();
        clock = CVisTime::CreateInstance(false);
        clock->Update(1.0, 20, 0.0, 10.0f);
        const std::string bytes = FmtSkeletonBlob(BenchSkeleton());
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), true);
        skeleton = std::make_unique<CSkSkeleton>(in);
        for (int i = 0; i < kBenchFigures; ++i) {
            auto system = std::make_unique<CVisAnimationSystem>(nullptr, 10);
            system->LoadAnimationSet((dir / "figure.ams").string());
            system->CreateSkeletonInstance(skeleton.get());
            system->CreateCharacterSoundSet("figure");
            system->PlayMovingState(6, 0, 1, 0.0f);
            system->PlayMovingState(6, 0, 2, 1e6f);  // a fade that lasts the whole run
            systems.push_back(std::move(system));
        }
    }
    ~CBenchFigureWorld() {
        // The systems go before the clock and the manager, and before the skeleton they were given
        // as a raw pointer.
        systems.clear();
        CVisTime::DestroyInstance();
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    // Declared ahead of the home, which is initialised from its path, and so destroyed after it.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // Not owned here: the instance is released through DestroyInstance in the destructor.
    CVisTime* clock = nullptr;
    std::unique_ptr<CSkSkeleton> skeleton;
    std::vector<std::unique_ptr<CVisAnimationSystem>> systems;
};
}  // namespace

static void BM_AnimationUpdate1000Figures(benchmark::State& state) {
    CBenchFigureWorld world;
    // 1,000 figures × 40 joints × 176 bytes make 7,040,000 bytes a frame.
    const std::size_t frameBytes = std::size_t(kBenchFigures) * kBenchJoints * (64 + 64 + 48);
    std::vector<char> from(frameBytes, 1), to(frameBytes);
    double now = 1.0, travelled = 0.0;
    double updateSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        // A frame is 0.04 seconds, and 0.16 units travelled in it make a speed of 4 units a
        // second.
        now += 0.04;
        travelled += 0.16;
        world.clock->Update(now, uint32_t(now * 10.0) + 2, 0.0, 10.0f);
        const Clock::time_point t0 = Clock::now();
        for (const auto& system : world.systems) system->Update(CMatVector3(), float(travelled), true);
        const Clock::time_point t1 = Clock::now();
        std::memcpy(to.data(), from.data(), frameBytes);
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(to.data());
        // Together with the line above, this keeps the compiler from dropping a copy whose result
        // nobody reads.
        benchmark::ClobberMemory();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    const CSkSkeletonInstance* sample = world.systems.front()->GetSkeletonInstance();
    // Without a skeleton instance this reports 0, which tells a row that animated nothing from a
    // real one.
    state.counters["joints"] = sample ? double(sample->GetJointCount()) : 0.0;
    state.counters["update_ms"] = 1e3 * updateSeconds / iterations;
    state.counters["memcpy_ms"] = 1e3 * copySeconds / iterations;
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? updateSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_AnimationUpdate1000Figures)->Unit(benchmark::kMillisecond);

namespace {
struct SBenchSkinData {
    static constexpr uint32_t kVertices = 100000;
    // Positions take three floats each in the output. The four spare floats at the end leave room
    // for a routine that stores four at a time, which would run one float past the last position.
    SBenchSkinData() : records(kVertices), source(4 * std::size_t(kVertices)), out(3 * std::size_t(kVertices) + 4) {
        uint32_t seed = 7u;
        auto next = [&seed] {
            // A linear congruential step that wraps modulo 2^32. The upper 24 bits fit a float
            // exactly, so the result lies in 0 to just under 1, and the fixed seed repeats the
            // same data.
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (CMatMatrix44& m : skin)
            for (auto& row : m.m)
                for (float& v : row) v = next() - 0.5f;
        for (uint32_t i = 0; i < kVertices; ++i) {
            for (int k = 0; k < 4; ++k) {
                records[i].weights[k] = 0.25f;
                // Scaling by 39.99 and truncating gives 0 to 39, so an index never reaches past
                // the 40 skin matrices. The four weights of 0.25 add up to 1.
                records[i].joints[k] = uint32_t(next() * (kBenchJoints - 0.01f));
            }
            for (int c = 0; c < 3; ++c) source[4 * i + c] = next() * 4.0f - 2.0f;
            // The fourth component is 1, as for a point in homogeneous coordinates.
            source[4 * i + 3] = 1.0f;
        }
    }
    CMatMatrix44 skin[kBenchJoints];
    std::vector<CSkSkinInfo::SRecord> records;
    std::vector<float> source;
    std::vector<float> out;
};

using SkinRoutine = uint32_t (*)(float*, const float*, uint32_t, const void*, const CMatMatrix44*, uint32_t);

void RunSkinBench(benchmark::State& state, SkinRoutine routine) {
    // Built on the first call and kept, so all three rows skin identical input and its creation is
    // not timed.
    static SBenchSkinData data;
    // 100,000 vertices × 64 bytes make 6,400,000 bytes.
    constexpr std::size_t kCopyBytes = std::size_t(SBenchSkinData::kVertices) * (32 + 16 + 16);
    std::vector<char> from(kCopyBytes, 1), to(kCopyBytes);
    double skinSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        routine(data.out.data(), data.source.data(), SBenchSkinData::kVertices, data.records.data(), data.skin,
                kBenchJoints);
        const Clock::time_point t1 = Clock::now();
        std::memcpy(to.data(), from.data(), kCopyBytes);
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(data.out.data());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        skinSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["skin_ms"] = 1e3 * skinSeconds / iterations;
    state.counters["memcpy_ms"] = 1e3 * copySeconds / iterations;
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? skinSeconds / copySeconds : 0.0;
}
}  // namespace

static void BM_SkinPositionsVectorised100k(benchmark::State& state) { RunSkinBench(state, &SkSkinPositionsVectorised); }
BENCHMARK(BM_SkinPositionsVectorised100k)->Unit(benchmark::kMicrosecond);

// The form the vectorised row falls back to on processors without AVX2.
static void BM_SkinPositionsSse2_100k(benchmark::State& state) { RunSkinBench(state, &SkSkinPositionsSse2); }
BENCHMARK(BM_SkinPositionsSse2_100k)->Unit(benchmark::kMicrosecond);

// The plain form, run on the same data, is the reference for what the other two rows gain.
static void BM_SkinPositionsScalar100k(benchmark::State& state) { RunSkinBench(state, &SkSkinPositionsScalar); }
BENCHMARK(BM_SkinPositionsScalar100k)->Unit(benchmark::kMicrosecond);
