/*
 * Generates 64 picture files in a temporary data root, lets the texture mask list and load them,
 * then reads and decodes the same files directly. Both halves run in each iteration over the same
 * files, so their summed times can be divided by each other. The contents come from plain
 * arithmetic on a seed and are the same from run to run. The files and the application object are
 * made before the mask, and the mask goes before the singletons are destroyed.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <bit>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "DspImageFile.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "TestTempDir.h"
#include "TextureSelectionMask.h"

// The texture-set dialog's switch to a folder of 64 textures of 512 × 512 (32 DXT1 DDS, 32 PNG): the listing,
// the previews (each picture read and decoded whole), the pixmaps and the buttons. "ratio" sets it against
// decoding the same 64 files with the platform decoder alone, timed in the same iteration; goal ≤ 1.2, and the
// switch ≤ 250 ms. Runs on Qt's offscreen platform.
namespace {
using Clock = std::chrono::steady_clock;

double PreviewMilliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// QApplication keeps references to argc and argv, so they are static and live as long as it does.
// The platform is chosen while the object is constructed, so the variable has to be set first. The
// object is never deleted, and later calls return the same one.
QApplication& PreviewApplication() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdTexturePreview";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

constexpr uint32_t kPreviewSide = 512;

std::string DxtFile(uint32_t seed) {
    std::string blocks;
    blocks.reserve(size_t(kPreviewSide / 4) * (kPreviewSide / 4) * 8);
    for (uint32_t i = 0; i < (kPreviewSide / 4) * (kPreviewSide / 4); ++i) {
        // Setting bit 15 in c0 and clearing it in c1 keeps c0 the larger 16-bit colour, which DXT1
        // reads as a block of four opaque colours. For i = 0 and seed 0, c0 is 0x8000 and c1 is
        // 0x1000, stored low byte first as 00 80 00 10.
        const uint32_t c0 = (i * 2654435761u + seed) | 0x8000u, c1 = (c0 >> 3) & 0x7FFFu;
        const uint32_t bits = i * 40503u + seed;
        for (uint32_t v : {c0 & 0xFFu, c0 >> 8 & 0xFFu, c1 & 0xFFu, c1 >> 8 & 0xFFu})
            blocks.push_back(char(v));
        for (int b = 0; b < 4; ++b) blocks.push_back(char(bits >> (8 * b)));
    }
    return FmtWriteDds({kPreviewSide, kPreviewSide, 0, 0, false, FmtDds::Dxt(1)}, blocks);
}

// The casts to uint8_t wrap: in row 86 the green value is 258 - 256 = 2.
std::string PngFile(uint32_t seed) {
    FmtImage image{kPreviewSide, kPreviewSide, {}};
    image.rgba.reserve(size_t(kPreviewSide) * kPreviewSide * 4);
    for (uint32_t y = 0; y < kPreviewSide; ++y)
        for (uint32_t x = 0; x < kPreviewSide; ++x)
            image.rgba.insert(image.rgba.end(), {uint8_t(x + seed), uint8_t(y * 3), uint8_t((x ^ y) + seed), 255});
    return FmtWritePng(image);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

static void BM_TextureFolderSwitch64(benchmark::State& state) {
    TestTempDir root;
    TestScopedHome home(root.Path());
    std::vector<std::filesystem::path> files;
    for (uint32_t i = 0; i < 32; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "base/gfx/terrain/bench/terrain_d%02u.dds", i);
        root.WriteFile(name, DxtFile(i));
        files.push_back(root / name);
        std::snprintf(name, sizeof name, "base/gfx/terrain/bench/terrain_p%02u.png", i);
        root.WriteFile(name, PngFile(i));
        files.push_back(root / name);
    }
    PreviewApplication();
    {
        CTextureSelectionMask mask;
        double build = 0.0, decode = 0.0;
        for (auto _ : state) {
            auto start = Clock::now();
            mask.BuildAvailable(QStringLiteral("bench (base)"));
            build += PreviewMilliseconds(Clock::now() - start);
            if (mask.GetAvailable().size() != files.size()) state.SkipWithError("the folder lists other files");

            start = Clock::now();
            for (const auto& file : files) {
                const std::vector<uint8_t> bytes = ReadFile(file);
                gpu::ImageInfo info;
                gpu::GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), info);
                std::vector<uint8_t> rgba;
                // The target size is rounded up to a power of two: 512 stays 512, while 500 would
                // become 512.
                gpu::DecodeImageFromFileInMemory(bytes.data(), bytes.size(), std::bit_ceil(info.width),
                                                 std::bit_ceil(info.height), gpu::ImageFilter::Linear, rgba);
                benchmark::DoNotOptimize(rgba.data());
            }
            decode += PreviewMilliseconds(Clock::now() - start);
        }
        const double n = double(state.iterations());
        state.counters["switch_ms"] = build / n;
        state.counters["decode_ms"] = decode / n;
        state.counters["ratio"] = decode > 0.0 ? build / decode : 0.0;
    }
    CBaseSingleton::DestroyAll();
}
// The time the framework reports covers both halves; only the counters tell them apart.
BENCHMARK(BM_TextureFolderSwitch64)->Unit(benchmark::kMillisecond)->Iterations(3);
