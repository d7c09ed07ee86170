/*
 * Times the visual update of a crowd of walking figures and sets it beside a memcpy of their
 * transforms. The world's constructor writes the database, body and walk, creates the root first
 * and then the figures, and keeps pointers to each figure and its visual. Every frame advances the
 * time by hand; when a new game step falls due the figures are moved, then the shared clock is
 * set, and only then are the visuals updated under the timer. The order matters, because the
 * visuals work from the positions and the clock that precede them.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchVisWorld.h"
#include "Config.h"
#include "FmtDrsFile.h"
#include "FmtResDatabase.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FmtSkaFile.h"
#include "FsFileSystem.h"
#include "GdFigure.h"
#include "ResMain.h"
#include "SkSkeletonInstance.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFigure.h"
#include "VisMainTestKit.h"

// The figures' per-frame step: 2,000 figures of one unit walking (a 20-joint skinned body, one walk loop),
// each frame their visual's Update (catch-up, interpolation, transform, spatial-tree move, animation system);
// the figures take a new step every 2.5 frames as in the game. Baseline in the same iteration: a memcpy of the
// figures' transforms (48 bytes each).
namespace {
using Clock = std::chrono::steady_clock;
constexpr int kFigBenchJoints = 20;
constexpr int kFigBenchFigures = 2000;
constexpr uint32_t kFigBenchUnit = 40;

std::string FigBenchJoint(int j) { return "joint" + std::to_string(j); }

// The body has a bounding box but no geometry of its own filled in here, plus a chain of 20 joints
// in which each offset is 0.1 along y.
std::string FigBenchBody() {
    FmtSkeleton skeleton;
    for (int j = 0; j < kFigBenchJoints; ++j) {
        FmtSkeletonJoint joint;
        joint.parent = j - 1;
        joint.record = uint32_t(j);
        joint.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.1f, 0};
        skeleton.joints.push_back(joint);
        skeleton.records.push_back({FigBenchJoint(j), uint32_t(j), {}});
    }
    FmtMeshFile file;
    file.box = {-0.5f, 0.0f, -0.5f, 0.5f, 2.0f, 0.5f};
    return FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}},
                            {"CSkSkeleton", FmtSkeletonBlob(skeleton), 0, {}}});
}

std::string FigBenchWalk() {
    FmtSka ska;
    ska.duration = 1.0f;
    ska.interpolation = 1;
    for (int j = 0; j < kFigBenchJoints; ++j) {
        // Each joint has one track of four keys in the shared arrays, so joint 3 starts at entry
        // 12.
        const uint32_t first = uint32_t(ska.times.size());
        // The CRC must come from the same name the skeleton stores, or the track would match no
        // joint.
        ska.tracks.push_back({first, 4, 1, FmtCrc32(FigBenchJoint(j))});
        for (int k = 0; k < 4; ++k) {
            // Half the turning angle: the quaternion below rotates by 2a about z, at most 0.6
            // radians either way.
            const float a = 0.3f * std::sin(float(k + j) * 0.7f);
            ska.times.push_back(float(k) / 3.0f);
            ska.keys.push_back({{0.0f, 0.0f, std::sin(a), std::cos(a)}, {}});
        }
    }
    return FmtWriteSka(ska);
}

std::string FigBenchDatabase() {
    FmtUnitBase base;
    base.number = kFigBenchUnit;
    base.kind = 2;
    base.health = 100;
    base.scale = 1.0f;
    base.height = 2;
    base.sizeClass = 1;
    base.race = 3;
    // Matches walker.ams, as the model name below matches walker.drs; the world writes both files
    // under these names.
    base.animationSet = "walker";
    base.models = {FmtModelEntry{0, 5, 0, "walker", ""}};
    FmtRace race;
    // The unit above refers to this race by its id, so the two numbers must agree.
    race.id = 3;
    return FmtResWriteFile({FmtResChunk{9004, 1, {FmtBlob(race)}, false},
                            FmtResChunk{9006, 1, {FmtBlob(base, FmtUnitRTSPart{})}, false}});
}

// A game root over an empty map with the figures placed in a grid.
class CFigBenchWorld : public CBenchVisWorld {
public:
    CFigBenchWorld() {
        dir.WriteFile("base/data/GameData.cff", FigBenchDatabase());
        dir.WriteFile("walker.drs", FigBenchBody());
        dir.WriteFile("walk.ska", FigBenchWalk());
        dir.WriteFile("walker.ams", "<set><animation job=\"0\"><variant>walk.ska</variant></animation>"
                                    "<animation job=\"1\" distance=\"2\"><variant>walk.ska</variant></animation></set>");
        logic = std::make_unique<VisTestLogType>(&trigger, false);
        CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_READY);
        CVisTime::CreateInstance(false);
        // The root exists before the figures here, and the loop relies on it: it fetches a
        // figure's node right after creating the figure.
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        const CResUnitBase& unit = CResMain::GetInstance().UnitGetRTS(kFigBenchUnit);
        for (int i = 0; i < kFigBenchFigures; ++i) {
            CGdFigure* figure = CGdFigure::CreateAndRegister(
                CMatVector3(20.0f + float(i % 50) * 4.0f, 0.0f, 20.0f + float(i / 50) * 4.0f), 0, unit, 4, 1, 0);
            const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
            // The node is found by category, subcategory and id, and the cast yields the concrete
            // visual whose animation system is needed.
            auto* node = dynamic_cast<CVisFigure*>(nodes.at({1, figure->GetSubCategory(), figure->GetID()}));
            // Every figure is set walking at the same moment with no fade, so all of them carry
            // the same animation load.
            node->GetAnimationSystem().PlayMovingState(6, 0, 1, 0.0f);
            node->SetAnimationState(1);
            figures.push_back(figure);
            visuals.push_back(node);
        }
    }

    // As a member of the derived class it is destroyed before the members of the base.
    std::unique_ptr<CVisMain> root;
    // Neither list owns anything; both share an order, so entry i of each belongs to the same
    // figure.
    std::vector<CGdFigure*> figures;
    std::vector<CVisFigure*> visuals;
};
}  // namespace

static void BM_FigureUpdate2000Walking(benchmark::State& state) {
    CFigBenchWorld world;
    CDspView* view = world.display.view;
    std::vector<CMatMatrix43> from(kFigBenchFigures), to(kFigBenchFigures);
    double now = 1.0;
    // Equals the starting time of 1.0 times ten, so the first frames are not mistaken for a new
    // step.
    uint32_t step = 10;
    double updateSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        now += 0.04;
        // Ten steps a second against 0.04 seconds a frame: times 1.04 and 1.08 still give step 10,
        // and 1.12 gives 11.
        const uint32_t due = uint32_t(now * 10.0);
        if (due != step) {
            // A game step: every figure walks 0.15 on (not timed).
            step = due;
            // The logic's step is advanced before the figures move, so both belong to the same
            // step.
            world.trigger.step = step;
            for (CGdFigure* figure : world.figures) {
                const CMatVector3& at = figure->GetVisPosition();
                // 0.15 units a step is 1.5 units a second, along x only.
                figure->SetPosition({at.x + 0.15f, 0.0f, at.z});
            }
        }
        // Runs on every frame, even without a new step, since the visuals interpolate between
        // steps by this time.
        CVisTime::GetInstance()->Update(now, step, 0.0, 10.0f);
        const Clock::time_point t0 = Clock::now();
        for (CVisFigure* node : world.visuals) node->Update(*view);
        const Clock::time_point t1 = Clock::now();
        std::memcpy(to.data(), from.data(), to.size() * sizeof(CMatMatrix43));
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    const CSkSkeletonInstance* sample = world.visuals.front()->GetSkeleton();
    state.counters["joints"] = sample ? double(sample->GetJointCount()) : 0.0;
    state.counters["update_ms"] = 1e3 * updateSeconds / iterations;
    // An average over all figures: 4 ms a frame would be 2 microseconds each.
    state.counters["us_per_figure"] = 1e6 * updateSeconds / iterations / kFigBenchFigures;
    state.counters["memcpy_ms"] = 1e3 * copySeconds / iterations;
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? updateSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_FigureUpdate2000Walking)->Unit(benchmark::kMillisecond);
