#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "OsPath.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

TEST(OsPath, SeparatorsAndAbsolutePaths) {
    EXPECT_EQ(os::ToNativeSeparators("base\\\\texture//a.dds"), "base/texture/a.dds");
    EXPECT_EQ(os::ToNativeSeparators("\\abs\\x"), "/abs/x");
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {{"/x", true},    {"\\x", true},  {"C:\\x", true}, {"c:/x", true},
                 {"x\\y", false}, {"C:x", false}, {"", false},     {".\\x", false}};
    for (const Case& c : cases) EXPECT_EQ(os::IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(OsPath, ResolvesEachComponentIgnoringCase) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("Base/Texture/Grass.DDS", "g");
    EXPECT_EQ(os::ResolvePath("base\\texture\\grass.dds"), "Base/Texture/Grass.DDS");
    EXPECT_EQ(os::ResolvePath("BASE/TEXTURE/GRASS.dds"), "Base/Texture/Grass.DDS");
    // Components from the first missing one on stay as given, for creating files.
    EXPECT_EQ(os::ResolvePath("base\\TEXTURE\\new\\x.dds"), "Base/Texture/new/x.dds");
    EXPECT_EQ(os::ResolvePath("base\\.\\missing\\..\\texture\\grass.dds"), "Base/Texture/Grass.DDS");
    EXPECT_EQ(os::ResolvePath("..\\x\\..\\y\\"), "../y/");
    const std::string absolute = dir.Path().string() + "\\base\\texture\\GRASS.dds";
    EXPECT_EQ(os::ResolvePath(absolute), (dir.Path() / "Base/Texture/Grass.DDS").string());
}

TEST(OsPath, ExactNameWinsOverCaseVariants) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("x.txt", "lower");
    dir.WriteFile("X.TXT", "upper");
    EXPECT_EQ(os::ResolvePath("x.txt"), "x.txt");
    EXPECT_EQ(os::ResolvePath("X.TXT"), "X.TXT");
    EXPECT_EQ(os::ResolvePath("x.TXT"), "X.TXT");  // no exact match: the lowest in byte order
}

TEST(OsPath, CachedFoldersSeeLaterChanges) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("Data/one.txt", "1");
    EXPECT_EQ(os::ResolvePath("DATA\\ONE.TXT"), "Data/one.txt");
    EXPECT_EQ(os::ResolvePath("data\\two.txt"), "Data/two.txt");  // missing, kept as given
    // Made behind the cache's back, within the same clock tick as the listing.
    dir.WriteFile("Data/Two.TXT", "2");
    EXPECT_EQ(os::ResolvePath("data\\two.txt"), "Data/Two.TXT");
    fs::rename(dir / "Data/one.txt", dir / "Data/Uno.txt");
    EXPECT_EQ(os::ResolvePath("data\\uno.TXT"), "Data/Uno.txt");
    EXPECT_EQ(os::ResolvePath("data\\one.txt"), "Data/one.txt");  // gone: as given
}

namespace {
// Sets the listing cache's limits for a scope and empties it before and after.
struct OsPathCacheLimitsScope {
    explicit OsPathCacheLimitsScope(const os::ResolveCacheLimits& limits) : old(os::SetResolvedPathCacheLimits(limits)) {
        os::ForgetResolvedPaths();
    }
    ~OsPathCacheLimitsScope() {
        os::SetResolvedPathCacheLimits(old);
        os::ForgetResolvedPaths();
    }
    os::ResolveCacheLimits old;
};
}  // namespace

// A folder has as many names as links lead to it ("/proc/self/root" leads to "/" in a process, so 16 of them
// name one folder in 65,536 ways): a listing kept per name once grew the process by gigabytes. Every name of a
// folder shares its one listing.
TEST(OsPath, EveryNameOfAFolderSharesOneListing) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("Real/Script.lua", "s");
    for (int i = 0; i < 40; ++i) fs::create_directory_symlink(dir / "Real", dir / ("alias" + std::to_string(i)));
    fs::create_directory_symlink(dir.Path(), dir / "Real/up");
    // Aged, so a missing name does not take a listing again (one within the clock's resolution of a change).
    for (const fs::path& folder : {dir.Path(), dir / "Real"})
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    OsPathCacheLimitsScope scope(os::ResolveCacheLimits{});
    // Each name of the folder, as given and as the disk spells it.
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < 40; ++i) names.emplace_back("alias" + std::to_string(i) + "/", "alias" + std::to_string(i) + "/");
    names.emplace_back("real/up/real/", "Real/up/Real/");
    names.emplace_back("Real/up/alias3/up/alias7/", "Real/up/alias3/up/alias7/");
    const std::uint64_t workBefore = os::PathLookupWork();
    std::uint64_t components = 0;
    for (const auto& [name, spelt] : names) {
        EXPECT_EQ(os::ResolvePath(name + "SCRIPT.LUA"), spelt + "Script.lua");
        EXPECT_EQ(os::ResolvePath(name + "missing.lua"), spelt + "missing.lua");
        components += 2 * std::uint64_t(std::count(name.begin(), name.end(), '/') + 1);
    }
    // The working folder's listing (for "real") and Real's, each read once: 43 and 4 entries.
    EXPECT_LE(os::ResolvedPathCacheUse().folders, 2u);
    EXPECT_EQ(os::PathLookupWork() - workBefore, components + 43 + 4);
}

// The cache keeps the most recently used listings within its limits of folders and bytes; a folder whose
// names would take a quarter of its bytes is searched at each look-up and never kept. Names resolve alike.
TEST(OsPath, TheListingCacheStaysWithinItsLimits) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    const os::ResolveCacheLimits limits{8, 16 * 1024};
    for (int i = 0; i < 20; ++i)
        for (int f = 0; f < 10; ++f) dir.WriteFile("F" + std::to_string(i) + "/File" + std::to_string(f) + ".txt", "x");
    for (int f = 0; f < 400; ++f) dir.WriteFile("Large/" + std::string(20, 'n') + std::to_string(f) + ".Txt", "x");
    OsPathCacheLimitsScope scope(limits);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i) {
            const std::string folder = "F" + std::to_string(i);
            EXPECT_EQ(os::ResolvePath(folder + "/file3.TXT"), folder + "/File3.txt");
            EXPECT_EQ(os::ResolvePath(folder + "/none.txt"), folder + "/none.txt");
            const os::ResolveCacheUse use = os::ResolvedPathCacheUse();
            EXPECT_LE(use.folders, limits.folders);
            EXPECT_LE(use.bytes, limits.bytes);
        }
    }
    const std::uint64_t before = os::PathLookupWork();
    const std::string large = "Large/" + std::string(20, 'n') + "7.Txt";
    EXPECT_EQ(os::ResolvePath("LARGE/" + std::string(20, 'N') + "7.TXT"), large);
    EXPECT_EQ(os::ResolvePath("large/" + std::string(20, 'n') + "7.txt"), large);
    // Listed at each look-up, kept by none.
    EXPECT_GE(os::PathLookupWork() - before, 2u * 400);
    EXPECT_LE(os::ResolvedPathCacheUse().bytes, limits.bytes);
}

// A walk finds where a name leads without /proc: every link resolved, the last one's too even where its target
// is missing (a name must not read differently as its target comes and goes), the missing rest as given, and
// a loop of links ends.
TEST(OsPath, AWalkFindsWhereANameLeads) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    TestTempDir outside;
    dir.WriteFile("Data/Lib.lua", "x");
    fs::create_symlink(dir / "Data/Lib.lua", dir / "alias.lua");
    fs::create_symlink(outside / "gone.lua", dir / "Data/gone.lua");
    fs::create_directory_symlink("../Data", dir / "Data/up");
    fs::create_symlink("loop", dir / "loop");
    const std::string data = fs::canonical(dir / "Data").string();
    const std::string away = fs::canonical(outside.Path()).string();
    const struct {
        std::string name, leadsTo;
        int error;
        bool opened;
    } cases[] = {{"data/lib.lua", data + "/Lib.lua", 0, true},
                 {"ALIAS.LUA", data + "/Lib.lua", 0, true},
                 {"data/up/up/LIB.lua", data + "/Lib.lua", 0, true},
                 // ".." folds before the disk is asked, as Windows does: not the link's parent.
                 {(dir / "Data/up/../Data/Lib.lua").string(), data + "/Data/Lib.lua", ENOENT, false},
                 {"data/gone.lua", away + "/gone.lua", ENOENT, false},
                 {"data/new/x.lua", data + "/new/x.lua", ENOENT, false},
                 {"data/lib.lua/x.lua", data + "/Lib.lua/x.lua", ENOTDIR, false},
                 {"loop", data.substr(0, data.size() - 5) + "/loop", ELOOP, false},
                 {"data/..", data.substr(0, data.size() - 5), 0, false}};
    for (const auto& c : cases) {
        os::PathWalk walk;
        os::WalkPath(c.name, walk);
        EXPECT_EQ(walk.leadsTo, c.leadsTo) << c.name;
        EXPECT_EQ(walk.error, c.error) << c.name;
        EXPECT_EQ(walk.folder >= 0, c.opened) << c.name;
        if (c.opened) {
            EXPECT_EQ(walk.leaf, "Lib.lua") << c.name;
        }
        EXPECT_EQ(os::PathLeadsTo(c.name), c.leadsTo) << c.name;
    }
}

// A fenced walk keeps to its roots: inside them, and above them only on its way down to one. A link that steps
// out is refused where it would come back, whether the folder it passes outside exists or not, and where a
// folder stands is judged by its handle, so one renamed out of the roots is out.
TEST(OsPath, AFencedWalkKeepsToItsRoots) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    TestTempDir outside;
    fs::create_directory(outside / "there");
    dir.WriteFile("Data/Lib.lua", "x");
    dir.WriteFile("Data/Map/M.lua", "m");
    dir.WriteFile("Above.lua", "a");
    fs::create_directory(dir / "Data/sub");
    const std::string back = dir.Path().filename().string() + "/Data/Lib.lua";
    const std::pair<const char*, std::string> links[] = {
        {"Data/down-up.lua", "sub/../Lib.lua"},
        {"Data/alias.lua", (dir / "Data/Lib.lua").string()},
        {"Data/Map/up.lua", "../Lib.lua"},
        {"Data/up.lua", "../Data/Lib.lua"},
        {"Data/rel-there.lua", "../../" + outside.Path().filename().string() + "/there/../../" + back},
        {"Data/rel-nothere.lua", "../../" + outside.Path().filename().string() + "/nothere/../../" + back},
        {"Data/abs-there.lua", (outside / "there").string() + "/../../" + back},
        {"Data/abs-nothere.lua", (outside / "nothere").string() + "/../../" + back},
        {"Data/out", outside.Path().string()},
    };
    for (const auto& [link, target] : links) fs::create_symlink(target, dir / link);
    os::PathFence fence;
    ASSERT_TRUE(fence.AddRoot("data"));
    ASSERT_TRUE(fence.AddRoot((dir / "Data/Map").string()));
    EXPECT_FALSE(fence.AddRoot("missing"));
    const struct {
        const char* name;
        int error;
    } cases[] = {{"data/lib.lua", 0},           {"data/down-up.lua", 0},       {"data/alias.lua", 0},
                 {"data/map/up.lua", 0},        {"data/missing.lua", ENOENT},  {"above.lua", EXDEV},
                 {"missing/x.lua", EXDEV},      {"data/up.lua", EXDEV},        {"data/rel-there.lua", EXDEV},
                 {"data/rel-nothere.lua", EXDEV}, {"data/abs-there.lua", EXDEV}, {"data/abs-nothere.lua", EXDEV},
                 {"data/out/there/x", EXDEV},   {"data/out/nothere/x", EXDEV}};
    for (const auto& c : cases) {
        os::PathWalk walk;
        os::WalkPath(c.name, walk, &fence);
        EXPECT_EQ(walk.error, c.error) << c.name;
        EXPECT_EQ(walk.folder >= 0, c.error == 0) << c.name;
    }
    // Unfenced, the links that come back still lead where they always did.
    EXPECT_EQ(os::PathLeadsTo("data/rel-there.lua"), fs::canonical(dir / "Data/Lib.lua").string());

    const int sub = ::open((dir / "Data/sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sub, 0);
    int depth = -1;
    EXPECT_TRUE(fence.Holds(sub, &depth));
    EXPECT_EQ(depth, 1);
    fs::rename(dir / "Data/sub", outside / "sub");
    EXPECT_FALSE(fence.Holds(sub));
    fs::rename(outside / "sub", dir / "Data/Map/sub");
    EXPECT_TRUE(fence.Holds(sub, &depth));
    EXPECT_EQ(depth, 1);
    ::close(sub);
}
