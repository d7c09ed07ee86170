#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "FuzzTargets.h"

// Replays the committed corpus of every fuzz target through the same entry points the fuzzers use, so a
// reader that regresses on an input that once found a fault (or on a seed) fails the ordinary test run.
// The CTest entry caps single allocations (ASan's max_allocation_size_mb), so an unbounded allocation
// aborts here instead of passing.
namespace {

const std::filesystem::path kCorpus = KV2_FUZZ_CORPUS;
const std::filesystem::path kGaps = KV2_FUZZ_GAPS;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Replay(const SFuzzTarget& target, const std::string& bytes) {
    target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The CPU seconds this thread spends in `work`: the bounds below hold on a busy machine too, where the wall
// clock runs on while other processes have the cores (the GL targets draw on this thread: LP_NUM_THREADS=0).
template <typename Work>
double ThreadCpuSeconds(Work&& work) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

namespace {

// One corpus input. Each is a test of its own, so the CTest shards spread the slow ones and a failure names
// its input.
struct SCorpusInput {
    const SFuzzTarget* target;
    std::filesystem::path file;
};

void PrintTo(const SCorpusInput& input, std::ostream* out) {
    *out << input.target->name << "/" << input.file.filename().string();
}

std::vector<SCorpusInput> CorpusInputs() {
    std::vector<SCorpusInput> inputs;
    for (const SFuzzTarget& target : FuzzTargets()) {
        const std::filesystem::path folder = kCorpus / target.name;
        if (!std::filesystem::is_directory(folder)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (std::filesystem::path& file : files) inputs.push_back({&target, std::move(file)});
    }
    return inputs;
}

std::string CorpusInputName(const testing::TestParamInfo<SCorpusInput>& info) {
    std::string name = std::string(info.param.target->name) + "_" + std::to_string(info.index) + "_" +
                       info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

class FuzzReplayInput : public testing::TestWithParam<SCorpusInput> {};

TEST_P(FuzzReplayInput, ReplaysClean) {
    Replay(*GetParam().target, ReadFile(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplayInput, testing::ValuesIn(CorpusInputs()), CorpusInputName);

TEST(FuzzReplay, EveryTargetHasACorpus) {
    for (const SFuzzTarget& target : FuzzTargets()) {
        SCOPED_TRACE(target.name);
        const std::filesystem::path folder = kCorpus / target.name;
        ASSERT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_FALSE(std::filesystem::is_empty(folder));
    }
}

// Every seed the writer makes is committed (run kv2_fuzz_seeds tests/fuzz/corpus after adding one).
TEST(FuzzReplay, EverySeedIsCommitted) {
    for (const SFuzzTarget& target : FuzzTargets()) {
        for (const SFuzzSeed& seed : FuzzSeeds(target.name)) {
            const std::filesystem::path path = kCorpus / target.name / seed.name;
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
        }
    }
}

// Headers that claim huge pictures and hold none of them once took seconds and gigabytes: a map whose
// minimap is such a header, such an image file, and DDS textures whose linear size fits 2 KB of data to
// 16384 x 16384 and larger. All now fail cleanly, fast and small.
TEST(FuzzReplay, ImageHeadersWithoutTheirPixelsFailFastAndSmall) {
    const struct {
        const char* target;
        const char* file;
    } cases[] = {{"map", "huge_minimap_header"},
                 {"image", "huge_header_16384.tga"},
                 {"textures", "dds_dxt1_16384_linear_size_2048"},
                 {"textures", "dds_dxt1_23296x16448_linear_size_2048"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SFuzzTarget* target = FindFuzzTarget(c.target);
        ASSERT_NE(target, nullptr);
        const std::string bytes = ReadFile(kCorpus / c.target / c.file);
        ASSERT_FALSE(bytes.empty());
        Replay(*target, bytes);  // warm-up: one-time set-up is not the reader's cost
        const long peakBefore = PeakResidentKb();
        const double seconds = ThreadCpuSeconds([&] { Replay(*target, bytes); });
        EXPECT_LT(seconds, 1.0);
        EXPECT_LT(PeakResidentKb() - peakBefore, 100 * 1024);
    }
}

// Map scripts that once ended the process (a global table whose look-up raised under a condition's call), ran
// for minutes (string.rep of an empty text, texts copied to the host, files read whole, a long table shifted,
// sorted or measured by rawlen) or grew it by gigabytes outside Lua's cap (also through the folder listings
// of its file look-ups): each now ends fast and small.
TEST(FuzzReplay, MapScriptsThatStoppedOrExhaustedTheHostEndFastAndSmall) {
    const SFuzzTarget* target = FindFuzzTarget("map_script");
    ASSERT_NE(target, nullptr);
    Replay(*target, ReadFile(kCorpus / "map_script" / "machine"));  // warm-up: one-time set-up
    for (const char* file : {"abort-global-index-budget-in-step", "abort-global-index-error-in-step",
                             "hang-host-string-copies", "hang-loadfile-large-file", "hang-string-rep-empty",
                             "oom-host-copies-outside-lua-cap",
                             // Handles of deleted objects, constructors on anything, uncharged host work, a
                             // leaked error text.
                             "uaf-condition-added-to-running-transition", "uaf-finished-machine-used-later",
                             "uaf-host-collected-during-its-step", "uaf-machine-of-collected-host",
                             "uaf-machine-replaced-during-its-step", "uaf-state-of-replaced-machine",
                             "segv-constructor-called-on-a-table", "typeconfusion-constructor-called-on-a-class",
                             "hang-variable-mask-search", "hang-logged-transitions-search-all-machines",
                             "hang-plain-find", "leak-luabind-length-of-transition",
                             // Finalisers that ran at the close after the host, operators of classes a
                             // script made.
                             "ub-host-method-from-finaliser-at-close",
                             "ub-host-made-and-called-in-finaliser-at-close",
                             "segv-constructor-in-finaliser-at-close", "leak-host-made-in-finaliser-at-close",
                             "leak-luabind-operator-on-script-class",
                             // Table library work inside one call, a sort's middle element, the length
                             // of a table whose border Lua finds by a scan, handles made at the close
                             // through a host the script made.
                             "hang-table-insert-shifts", "hang-table-sort-long-strings",
                             "ub-table-sort-midpoint-overflow", "hang-length-insert-remove",
                             "leak-handle-made-through-lua-host-at-close",
                             // A folder listed for every name that leads to it; a class's name collected under
                             // it; classes made up to the memory cap.
                             "oom-resolve-cache-per-name", "uaf-class-name-collected",
                             "leak-class-made-at-memory-cap",
                             // The border scan through rawlen, also as the __len the table functions take.
                             "hang-rawlen-linear-scan", "hang-unpack-rawlen-len-metamethod",
                             "hang-insert-remove-rawlen-len-metamethod"}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFile(kCorpus / "map_script" / file);
        ASSERT_FALSE(bytes.empty());
        const long peakBefore = PeakResidentKb();
        // Within the replay's margin for a map script (about 10 s of CPU; see MapScriptGapsAreNamed).
        const double seconds = ThreadCpuSeconds([&] { Replay(*target, bytes); });
        EXPECT_LT(seconds, 10.0);
        EXPECT_LT(PeakResidentKb() - peakBefore, 100 * 1024);
    }
}

// Map scripts that still run for minutes, or past the replay's margin on two busy cores (about 10 s of CPU),
// each on a road code/script/README.md names as not bounded (the interpreter's own work inside one
// instruction or one C call, a finaliser Lua runs with hooks off). They are kept in gaps/map_script/ to replay
// by hand with the fuzz program, not in the corpus: every one is listed here with the words the README names
// it by, and every one listed is kept.
TEST(FuzzReplay, MapScriptGapsAreNamed) {
    const std::map<std::string, std::string> gaps = {
        {"hang-length-linear-search", "`#t` of a table built so that the border search scans from 1"},
        {"hang-pattern-match", "a single long pattern match, which runs inside one C call"},
        {"hang-luabind-finalize", "the finaliser (`__finalize`) of a luabind class a script defines"},
        {"hang-long-string-compare", "the interpreter's own comparison of two long texts"},
        {"hang-long-key-collisions", "keys that share one hash chain"},
        {"hang-short-key-collisions", "keys that share one hash chain"},
    };
    std::set<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(kGaps / "map_script"))
        kept.insert(entry.path().filename().string());
    std::set<std::string> listed;
    for (const auto& [file, words] : gaps) listed.insert(file);
    EXPECT_EQ(kept, listed);
    // The README's lines wrap anywhere: one blank between words.
    std::string readme;
    for (const char c : ReadFile(KV2_SCRIPT_README)) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!readme.empty() && readme.back() != ' ')) readme += blank ? ' ' : c;
    }
    for (const auto& [file, words] : gaps) {
        EXPECT_NE(readme.find(words), std::string::npos) << file << ": " << words;
        EXPECT_FALSE(std::filesystem::exists(kCorpus / "map_script" / file)) << file;
    }
}

// A machine:Log loop that once copied a 4 KB name into 3,000 transitions at every call now ends at once. What
// it keeps (12 MB of log names, counted against its cap) is saved with the game, so its peak is not small.
TEST(FuzzReplay, MapScriptLogLoopEndsFast) {
    const SFuzzTarget* target = FindFuzzTarget("map_script");
    ASSERT_NE(target, nullptr);
    const std::string bytes = ReadFile(kCorpus / "map_script" / "hang-machine-log-renames");
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(ThreadCpuSeconds([&] { Replay(*target, bytes); }), 5.0);
}

// Maps from other disks that once ended the process under the sanitizers (a building's and a water's position
// NaN, converted to integer cells; a world size no map has; a NaN height sample in the terrain's normal map;
// a height field of a tiny extent, whose grass window did not fit 32 bits or took gigabytes, or whose failed
// terrain visual stayed a listener of the world), saved what did not open again as it was read (more aspects
// than a record counts, a figure of an unknown unit kind, a second world), or changed the map without a word
// (a field of no extent stood every entity on NaN, a NaN water level flooded the map): each now opens, draws,
// saves and opens again fast and small, or is refused.
TEST(FuzzReplay, MapsThatEndedTheEditorsOpenOpenFastAndSmall) {
    const SFuzzTarget* target = FindFuzzTarget("map_open");
    ASSERT_NE(target, nullptr);
    Replay(*target, ReadFile(kCorpus / "map_open" / "lake_map"));  // warm-up: one-time set-up
    for (const char* file :
         {"building-position-nan", "water-position-nan", "abort-world-size-not-power-of-two",
          "terrain-height-sample-nan", "entity-aspects-over-65535-corrupt-save",
          "aspect-count-over-65535-corrupts-save", "figure-unit-kind-7-rewritten",
          "second-world-in-object-chunk", "height-field-size-tiny-grass-overflow",
          "height-field-size-small-dangling-terrain-listener",
          "height-field-size-small-grass-sectors-exhaust-memory", "height-field-size-zero-nan-heights",
          "water-level-nan-floods-map"}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFile(kCorpus / "map_open" / file);
        ASSERT_FALSE(bytes.empty());
        const long peakBefore = PeakResidentKb();
        const double seconds = ThreadCpuSeconds([&] { Replay(*target, bytes); });
        // Each once took minutes or never ended.
        EXPECT_LT(seconds, 60.0);
        EXPECT_LT(PeakResidentKb() - peakBefore, 200 * 1024);
    }
}

// A hostile save game whose links put a dialog condition (a player listener) into a player kit's entity
// listener list: the kit's teardown called the condition as an entity listener. The file is refused, naming
// the link, before any link is attached.
TEST(FuzzReplay, ASaveGameLinkingAListenerIntoAListOfAnotherInterfaceIsRefused) {
    const std::string hostile =
        ReadFile(kCorpus / "save_game" / "listener-link-into-a-list-of-another-interface");
    ASSERT_FALSE(hostile.empty());
    const std::string shortfall = FuzzSaveGameShortfall(hostile.substr(1));
    EXPECT_NE(shortfall.find("CGdListenerLoadSaveLoad::AllEntitiesLoaded: sink id "), std::string::npos) << shortfall;
    EXPECT_NE(shortfall.find(" does not listen to source id "), std::string::npos) << shortfall;
}

// The save_game target's seed from before bare conditions had a marker: a bare condition under type id 8, the
// last condition of the chunk, which the class of id 8 would read past the chunk's end. It reads back whole;
// only the script host's chunk is written in the newer form.
TEST(FuzzReplay, AnOlderSeedSaveGameWithABareConditionReadsBackWhole) {
    const std::string older = ReadFile(kCorpus / "save_game" / "script-bare-condition-save-does-not-read-back");
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(FuzzSaveGameShortfall(older.substr(1), {4000}), "");
    // The seed of now holds every chunk anything reads and an entity of every kind, and reads back into the
    // same bytes.
    const std::string seed = FuzzSeeds("save_game").front().bytes.substr(1);
    EXPECT_EQ(FuzzSaveGameShortfall(seed), "");
    EXPECT_EQ(FuzzSaveGameMissingCategories(seed), std::vector<std::uint32_t>{});
}
