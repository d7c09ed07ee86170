/*
 * Times two operations on effect nodes: copying a template master with 30 elements, and updating
 * one master that holds 60 tracks itself. The first gets its template from CFxCache, with a reader
 * set beforehand that builds the elements in code; the second adds its tracks directly. Both size
 * a memcpy by the bytes of the tracks involved and time it right after the operation, so the ratio
 * relates the work to plainly moving that much data.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <type_traits>
#include <memory>
#include <vector>

#include "BaseTimer.h"
#include "BenchRecordingDisplay.h"
#include "DspView.h"
#include "FxCache.h"
#include "FxNodeLink.h"
#include "FxNodeMaster.h"
#include "FxTrack.h"

// Effect instancing and the master's frame update, each beside a memcpy of the bytes of the track tables
// the work copies or reads (keys and values), in the same iteration.
namespace {
using Clock = std::chrono::steady_clock;

// An element kind that keeps the last value it was given.
class CFxBenchElement : public CFxNode, public CDrwNode {
public:
    explicit CFxBenchElement(IDrwScene* scene) : CDrwNode(scene) {}
    void ApplyScalar(int32_t, float value) override { last = value; }
    void ApplyVector(int32_t, const CMatVector3& value) override { last = value.x; }
    // Uses plain new because the copying constructor is private and std::make_unique could not
    // reach it.
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override {
        return std::unique_ptr<CDrwNode>(new CFxBenchElement(*this, scene));
    }
    float last = 0.0f;

private:
    // Leaves last out of the copy, so a clone starts with 0 and not with the value of its source.
    CFxBenchElement(const CFxBenchElement& other, IDrwScene* scene) : CFxNode(other), CDrwNode(other, scene) {}
};

// Picks the float track for a float value and the vector track for other types. The keys are i /
// entries, so four entries lie at 0, 0.25, 0.5 and 0.75 and none at 1; all hold the same value.
template <typename T>
std::unique_ptr<CFxTrack> FxBenchTrack(int32_t id, int entries, T value) {
    auto track = std::make_unique<std::conditional_t<std::is_same_v<T, float>, CFxTrackFloat, CFxTrackVector3>>(id);
    for (int i = 0; i < entries; ++i) track->SetValue(float(i) / float(entries), value);
    track->SetDimension(CFxTrack::TimeElapsed);
    return track;
}

// Each entry counts as a float key plus its value. If CMatVector3 takes 12 bytes, a vector track
// of 4 entries counts 4 · (4 + 12) = 64 bytes and a float track 4 · (4 + 4) = 32, so an element of
// CFxBenchReader comes to 64 + 32 + 32 = 128.
size_t FxBenchTableBytes(const CFxNode& node) {
    size_t bytes = 0;
    for (const auto* list : {&node.GetAnimatedTracks(), &node.GetConstantTracks()})
        for (const auto& track : *list)
            bytes += track->GetEntryCount() * (sizeof(float) + (track->IsVector() ? sizeof(CMatVector3) : sizeof(float)));
    return bytes;
}

// 30 elements, each with a colour, a size and an alpha table of 4 entries, linked as the reader links them.
class CFxBenchReader : public IFxEffectFileReader {
public:
    void Read(CFxNodeMaster& master, const std::string&) override {
        master.GetOwnContext().endTime = 5.0f;
        for (int i = 0; i < 30; ++i) {
            // Nothing here keeps the pointer: the link ties the element to the master, and the
            // benchmark finds it again through GetChildren.
            auto* element = new CFxBenchElement(master.GetScene());
            element->SetLink(std::make_unique<CFxNodeLink>(&master, "", CFxNodeLink::FlagWorld, "", "", "", ""));
            element->AddTrack(FxBenchTrack(4, 4, CMatVector3(1, 0.5f, 0.25f)));
            element->AddTrack(FxBenchTrack(6, 4, 2.0f));
            element->AddTrack(FxBenchTrack(5, 4, 0.5f));
            element->SetContext(master.GetContext());
        }
    }
};
}  // namespace

static void BM_FxInstanceTemplate30(benchmark::State& state) {
    CFxBenchReader reader;
    // Has to precede GetMaster, so that this reader fills the template. The registered address is
    // that of a local, so the registration is cleared before the function returns.
    IFxEffectFileReader::Set(&reader);
    CFxNodeMaster* effectTemplate = CFxCache::GetInstance().GetMaster("fx/bench.xml", nullptr, nullptr, nullptr,
                                                                      nullptr, nullptr, nullptr, false);
    size_t bytes = FxBenchTableBytes(*effectTemplate);
    // The children are listed as CDrwNode, a separate base from CFxNode, so reaching the tracks
    // takes a dynamic_cast. Its result is dereferenced at once, so every child must be a CFxNode.
    for (const CDrwNode* child : effectTemplate->GetChildren()) bytes += FxBenchTableBytes(*dynamic_cast<const CFxNode*>(child));
    std::vector<char> from(bytes, 1), to(bytes);
    double instanceSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        auto instance = std::make_unique<CFxNodeMaster>(*effectTemplate, nullptr, nullptr);
        const Clock::time_point t1 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(instance.get());
        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
        instanceSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["instance_us"] = 1e6 * instanceSeconds / iterations;
    state.counters["memcpy_us"] = 1e6 * copySeconds / iterations;
    state.counters["table_bytes"] = double(bytes);
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? instanceSeconds / copySeconds : 0.0;
    CFxCache::DestroyTheInstance();
    IFxEffectFileReader::Set(nullptr);
}
BENCHMARK(BM_FxInstanceTemplate30)->Unit(benchmark::kMicrosecond);

static void BM_FxMasterUpdate60Tracks(benchmark::State& state) {
    SBenchRecordingDisplay display;
    CFxNodeMaster master(nullptr, nullptr, nullptr, nullptr, 0);
    master.SetContext(&master.GetOwnContext());
    // The three ids repeat, so the master ends up with 20 tracks for each of them.
    for (int i = 0; i < 20; ++i) {
        master.AddTrack(FxBenchTrack(0, 4, CMatVector3(0.1f, 0, 0)));
        master.AddTrack(FxBenchTrack(1, 4, CMatVector3(0, 0.01f, 0)));
        master.AddTrack(FxBenchTrack(2, 4, CMatVector3(1, 1, 1)));
    }
    const size_t bytes = FxBenchTableBytes(master);
    std::vector<char> from(bytes, 1), to(bytes);
    // The timer is updated once before the loop and not between iterations, so its cost stays out
    // of the timed part.
    CBaseTimer::GetInstance().Update();
    double updateSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        master.Update(*display.view);
        const Clock::time_point t1 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        const Clock::time_point t2 = Clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(master.GetLocalTransform());
    const double iterations = double(state.iterations());
    state.counters["update_us"] = 1e6 * updateSeconds / iterations;
    state.counters["memcpy_us"] = 1e6 * copySeconds / iterations;
    state.counters["table_bytes"] = double(bytes);
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? updateSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_FxMasterUpdate60Tracks)->Unit(benchmark::kMicrosecond);
