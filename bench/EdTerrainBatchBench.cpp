#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "DspBaseTexturesDX9.h"
#include "DspFormats.h"
#include "DspImageFile.h"
#include "DspRecordingSystem.h"
#include "DspTestDoubles.h"
#include "DspTexture.h"
#include "EdAutoTexturerMask.h"
#include "EdHeightMapExport.h"
#include "EdHeightMapLoader.h"
#include "EdImageLoader.h"
#include "EdStatusMask.h"
#include "EdUndoRedoManager.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "GdByteGrid.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "TestTempDir.h"

// The editor's whole-map terrain batches on a 512 × 512 map, each against a plain loop doing the physical
// work in the same iteration (Qt's offscreen platform, the recording display's texture service):
// - BM_AutoTexturerRun512: a run of 3 passes × 4 rules through the panel (status steps, the undo record of
//   every cell, skip sets, picks, one grid access per pass) against 12 normal-and-slope computations
//   (GetNormal, acos) and one slot write per inner cell into a byte array; goal ratio ≤ 2.
// - BM_HeightMapExport512: the export's two passes into the locked texture (the target is a folder, so the
//   save stops at its open and nothing is encoded) against the same two column-by-column passes into a fresh
//   array of 32-bit pixels; goal ratio ≤ 3.
// - BM_HeightMapPngWrite512: CDspTexture::SaveToFile of the exported picture against encoding the same
//   surface with gpu::SaveSurfaceToFileInMemory; goal ratio ≤ 1.3.
// - BM_HeightMapImport512: ApplyHeightMap of a 512 × 512 PNG with its undo record of every cell against
//   decoding the PNG and writing the heights through one grid access and commit without recording; goal ≤ 2.
namespace {
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBatchSide = 512;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

QApplication& BatchApplication() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdTerrainBatch";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

float Hill(uint32_t x, uint32_t z) {
    return 40.0f + 30.0f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.03f) + float((x * 7 + z * 13) % 5);
}

// The texture service of a recording device (no GL).
struct SRecordingTextures {
    SRecordingTextures() : previous(TestInstallRecordingSystem(0x300, 0x300, 640, 480)) {
        CreateDisplay(0, &window, 0, 0);
        CDspBaseMainDX9::GetInstance()->CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false);
    }
    ~SRecordingTextures() {
        DestroyDisplay();
        SetDspSystemFactory(previous);
    }
    DspSystemFactory previous;
    CTestWindow window;
};

struct SBatchFixture {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    SRecordingTextures textures;
    CGdWorld* world = nullptr;

    SBatchFixture() {
        BatchApplication();
        CFsFileSystem::GetInstance();
        world = new CGdWorld(kBatchSide, kBatchSide);
        CGdIdAdministration::GetInstance().AddEntity(world);
        CGdWorldGrid grid;
        world->GetGridAccess(grid);
        for (uint32_t z = 0; z < kBatchSide; ++z)
            for (uint32_t x = 0; x < kBatchSide; ++x) {
                grid.SetHeight(CMatVector2(float(x), float(z)), Hill(x, z));
                grid.SetType(CMatVector2(float(x), float(z)), uint8_t((x / 64 + z / 64) % 4));
            }
        world->Commit(grid);
    }
    ~SBatchFixture() {
        CEdStatusMask::Release();
        CBaseSingleton::DestroyAll();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
    }
};

// Four rules per pass, each tested on every inner cell: bands that some cells pass, skip sets, weights.
std::string RuleFile() {
    std::string text;
    for (int pass = 0; pass < 3; ++pass) {
        text += "<pass name=\"p" + std::to_string(pass) + "\">\n";
        text += "  <rule maxslope=\"15\" maxheight=\"45\"><texture id=\"1\" probability=\"60\"/>"
                "<texture id=\"2\" probability=\"40\"/><skiptexture id=\"3\"/></rule>\n";
        text += "  <rule minslope=\"15\" maxslope=\"40\"><texture id=\"4\"/><skiptexture id=\"5\"/></rule>\n";
        text += "  <rule minheight=\"60\"><texture id=\"6\" probability=\"20\"/><texture id=\"7\" probability=\"80\"/>"
                "</rule>\n";
        text += "  <rule minslope=\"40\"><texture id=\"8\"/><skiptexture id=\"1\"/><skiptexture id=\"2\"/></rule>\n";
        text += "</pass>\n";
    }
    return text;
}

void ReportRatio(benchmark::State& state, double measured, double baseline, const char* ratioName) {
    const double iterations = double(state.iterations());
    state.counters["editor_ms"] = 1e3 * measured / iterations;
    state.counters["baseline_ms"] = 1e3 * baseline / iterations;
    state.counters[ratioName] = baseline > 0.0 ? measured / baseline : 0.0;
}
}  // namespace

static void BM_AutoTexturerRun512(benchmark::State& state) {
    SBatchFixture fixture;
    fixture.dir.WriteFile("bench.at", RuleFile());
    CEdAutoTexturerMask mask(nullptr);
    mask.findChild<QLineEdit*>(QStringLiteral("m_pPath"))->setText(QString::fromStdString(fixture.dir.Path().string()));
    mask.findChild<QComboBox*>(QStringLiteral("m_pCurrentFile"))->setEditText(QStringLiteral("bench.at"));
    mask.OnLoad();
    const CGeoHeightField& heights = fixture.world->GetHeightField();
    std::vector<uint8_t> cellSlots(size_t(kBatchSide) * kBatchSide);
    double runSeconds = 0.0, loopSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        mask.OnRun();
        const Clock::time_point t1 = Clock::now();
        float sum = 0.0f;
        for (int rule = 0; rule < 12; ++rule)
            for (uint32_t y = 1; y < kBatchSide - 1; ++y)
                for (uint32_t x = 1; x < kBatchSide - 1; ++x) {
                    const CMatVector3 n = heights.GetNormal(x, y);
                    const float slope = std::acos(n.y) * 57.29578f;
                    if (rule == 11) cellSlots[size_t(y) * kBatchSide + x] = uint8_t(slope > 30.0f);
                    sum += slope;
                }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(cellSlots.data());
        const Clock::time_point t2 = Clock::now();
        runSeconds += Seconds(t1 - t0);
        loopSeconds += Seconds(t2 - t1);
        CEdUndoRedoManager::GetInstance().Undo();  // the next run starts from the same slots
        CEdUndoRedoManager::GetInstance().Clear();
    }
    ReportRatio(state, runSeconds, loopSeconds, "ratio_vs_slope_loop");
}
BENCHMARK(BM_AutoTexturerRun512)->Unit(benchmark::kMillisecond);

static void BM_HeightMapExport512(benchmark::State& state) {
    SBatchFixture fixture;
    CEdHeightMapExport dialog(nullptr);
    dialog.SetFileName(fixture.dir.Path().string());  // a folder: the save stops at its open
    const CGeoHeightField& heights = fixture.world->GetHeightField();
    double exportSeconds = 0.0, loopSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        dialog.Export();
        const Clock::time_point t1 = Clock::now();
        // A fresh picture of 32-bit pixels, as the export's texture is.
        std::vector<uint32_t> grey(size_t(kBatchSide) * kBatchSide);
        float highest = 0.0f;
        for (uint32_t x = 0; x < kBatchSide; ++x)
            for (uint32_t z = 0; z < kBatchSide; ++z) highest = std::max(highest, heights.GetSample(x, z));
        const float scale = highest != 0.0f ? float(1.0 / double(highest)) : 0.0f;
        for (uint32_t x = 0; x < kBatchSide; ++x)
            for (uint32_t z = 0; z < kBatchSide; ++z)
                grey[size_t(kBatchSide - 1 - z) * kBatchSide + x] =
                    0xFF000000u |
                    0x10101u * (uint32_t(int32_t(heights.GetSample(x, z) * scale * 255.0f)) & 0xFFu);
        benchmark::DoNotOptimize(grey.data());
        const Clock::time_point t2 = Clock::now();
        exportSeconds += Seconds(t1 - t0);
        loopSeconds += Seconds(t2 - t1);
    }
    ReportRatio(state, exportSeconds, loopSeconds, "ratio_vs_byte_passes");
}
BENCHMARK(BM_HeightMapExport512)->Unit(benchmark::kMillisecond);

static void BM_HeightMapPngWrite512(benchmark::State& state) {
    SBatchFixture fixture;
    CDspStdSysMemTexture texture(kBatchSide, kBatchSide, DSP_FMT_X8R8G8B8);
    SDspTextureLock lock;
    if (!texture.Lock(lock)) {
        state.SkipWithError("no lock");
        return;
    }
    for (uint32_t y = 0; y < kBatchSide; ++y)
        for (uint32_t x = 0; x < kBatchSide; ++x) {
            const uint32_t v = uint32_t(Hill(x, y) * 3.0f) & 0xFFu;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.bits) + size_t(y) * lock.pitch)[x] =
                0xFF000000u | v << 16 | v << 8 | v;
        }
    texture.Unlock();
    const std::shared_ptr<gpu::IDspSurface> surface =
        CDspBaseTexturesDX9::GetInstance()->GetEntry(texture.GetHandle())->texture->GetSurfaceLevel(0);
    const std::string path = (fixture.dir / "h.png").string();
    double saveSeconds = 0.0, encodeSeconds = 0.0;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        texture.SaveToFile(path, DSP_IFF_PNG, false);
        const Clock::time_point t1 = Clock::now();
        bytes.clear();
        gpu::SaveSurfaceToFileInMemory(bytes, gpu::ImageFileFormat::Png, surface, nullptr);
        benchmark::DoNotOptimize(bytes.data());
        const Clock::time_point t2 = Clock::now();
        saveSeconds += Seconds(t1 - t0);
        encodeSeconds += Seconds(t2 - t1);
    }
    ReportRatio(state, saveSeconds, encodeSeconds, "ratio_vs_encode");
}
BENCHMARK(BM_HeightMapPngWrite512)->Unit(benchmark::kMillisecond);

static void BM_HeightMapImport512(benchmark::State& state) {
    SBatchFixture fixture;
    FmtImage image{kBatchSide, kBatchSide, {}};
    image.rgba.reserve(size_t(kBatchSide) * kBatchSide * 4);
    for (uint32_t y = 0; y < kBatchSide; ++y)
        for (uint32_t x = 0; x < kBatchSide; ++x) {
            const uint8_t v = uint8_t(Hill(x, y) * 3.0f);
            image.rgba.insert(image.rgba.end(), {v, v, v, 255});
        }
    fixture.dir.WriteFile("import.png", FmtWritePng(image));
    const std::string path = (fixture.dir / "import.png").string();
    CEdHeightMapLoader loader;
    CEdImageLoader decoder;
    double importSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        loader.ApplyHeightMap(path);
        const Clock::time_point t1 = Clock::now();
        std::unique_ptr<CEdImage> picture = decoder.Load(path);
        CGdWorldGrid grid;
        fixture.world->GetGridAccess(grid);
        for (uint32_t c = 0; c < kBatchSide; ++c)
            for (uint32_t r = 0; r < kBatchSide; ++r)
                grid.SetHeight(CMatVector2(float(c), float(kBatchSide - 1 - r)),
                               float(picture->GetPixel(c, r)[0]) * 0.01f);
        fixture.world->Commit(grid);
        const Clock::time_point t2 = Clock::now();
        importSeconds += Seconds(t1 - t0);
        plainSeconds += Seconds(t2 - t1);
        CEdUndoRedoManager::GetInstance().Clear();
    }
    ReportRatio(state, importSeconds, plainSeconds, "ratio_vs_plain_import");
}
BENCHMARK(BM_HeightMapImport512)->Unit(benchmark::kMillisecond);
