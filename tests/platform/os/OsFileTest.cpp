/*
 * Exercises the file functions on real files in a temporary folder: open modes, text translation,
 * sharing, duplicates, the read-only attribute, renaming, temporary names and the opening of
 * regular files only. Names are mostly given in another case or with backslashes, while contents
 * are checked through the spelling on the disk. Handles are held in scopes, because a file has to
 * be closed before the next step may open it otherwise or read what was written. Two helpers hold
 * checks that run twice, once directly and once in a child process that hides /proc.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "OsFile.h"
#include "OsPath.h"
#include "TestChildProcess.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {
// With the defaults an open is shared, and Write empties an existing file; keep is what preserves
// its contents.
os::FileOpenOptions Options(os::FileOpenMode mode, bool exclusive = false, bool keep = false) {
    os::FileOpenOptions o;
    o.mode = mode;
    o.exclusive = exclusive;
    o.keepContents = keep;
    return o;
}

// Closes on scope exit.
struct Handle {
    int h;
    ~Handle() {
        // A failed open gives -1, which is not closed, so a Handle can wrap the result of an open
        // before it is checked.
        if (h >= 0) os::FileClose(h);
    }
};
}  // namespace

class OsFileTest : public testing::Test {
protected:
    // Must stay ahead of home, which is built from its path; members are destroyed in reverse, so
    // the folder also outlives home.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
};

TEST_F(OsFileTest, WriteModesTruncateKeepAndAppend) {
    dir.WriteFile("Data/F.bin", "abcdef");
    {
        // Kept contents are overwritten from the start: two bytes turn "abcdef" into "XYcdef".
        Handle f{os::FileOpen("data\\f.bin", Options(os::FileOpenMode::Write, false, true))};
        ASSERT_GE(f.h, 0);
        EXPECT_EQ(os::FileWrite(f.h, "XY", 2), 2);
    }
    EXPECT_EQ(dir.ReadFile("Data/F.bin"), "XYcdef");
    {
        Handle f{os::FileOpen("DATA/f.BIN", Options(os::FileOpenMode::Append))};
        // Append writes at the end wherever the position stands, so this seek must not make "!"
        // replace the "X".
        os::FileSeek(f.h, 0, os::SeekOrigin::Begin);
        EXPECT_EQ(os::FileWrite(f.h, "!", 1), 1);
    }
    EXPECT_EQ(dir.ReadFile("Data/F.bin"), "XYcdef!");
    {
        Handle f{os::FileOpen("data/f.bin", Options(os::FileOpenMode::Write))};
        // The open itself truncates; nothing has been written yet.
        EXPECT_EQ(os::FileLength(f.h), 0);
    }
    {
        Handle f{os::FileOpen("data/new.bin", Options(os::FileOpenMode::Write))};
        EXPECT_GE(f.h, 0);
    }
    EXPECT_TRUE(fs::exists(dir / "Data/new.bin"));  // created in the folder as the disk spells it
}

TEST_F(OsFileTest, TextModeWritesCrLfAndReadsLf) {
    {
        Handle f{os::FileOpen("t.txt", Options(os::FileOpenMode::Write))};
        // The count is in the caller's bytes: 5 are reported although the three added CRs make 8
        // on the disk.
        EXPECT_EQ(os::FileWriteText(f.h, "a\nb\n\n", 5), 5);
    }
    EXPECT_EQ(dir.ReadFile("t.txt"), "a\r\nb\r\n\r\n");
    Handle f{os::FileOpen("t.txt", Options(os::FileOpenMode::Read))};
    char buffer[8] = {};
    // A block ending between CR and LF: the LF is fetched so the pair still reads as one line feed.
    EXPECT_EQ(os::FileReadText(f.h, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "a\n");
    // Five bytes are left, "b\r\n\r\n", and they read as three characters; fewer than the 8 asked
    // for, as the end is reached.
    EXPECT_EQ(os::FileReadText(f.h, buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "b\n\n");
    EXPECT_EQ(os::FileIsEof(f.h), 1);
}

TEST_F(OsFileTest, SharingFollowsExclusiveOpens) {
    dir.WriteFile("s.bin", "x");
    {
        // Opened with keep, so that the "x" checked below can only be lost through the refused
        // opens.
        Handle writer{os::FileOpen("s.bin", Options(os::FileOpenMode::Write, true, true))};
        ASSERT_GE(writer.h, 0);
        EXPECT_EQ(os::FileOpen("s.bin", Options(os::FileOpenMode::Read)), -1);
        // This open would truncate if it succeeded, so sharing has to be checked before the
        // contents are touched.
        EXPECT_EQ(os::FileOpen("s.bin", Options(os::FileOpenMode::Write)), -1);  // and nothing truncated
    }
    EXPECT_EQ(dir.ReadFile("s.bin"), "x");
    Handle reader{os::FileOpen("s.bin", Options(os::FileOpenMode::Read))};
    Handle second{os::FileOpen("s.bin", Options(os::FileOpenMode::Read))};
    EXPECT_GE(second.h, 0);
    // Sharing works both ways: an exclusive open also fails while others hold the file, even if
    // they only read.
    EXPECT_EQ(os::FileOpen("s.bin", Options(os::FileOpenMode::Append, true)), -1);
}

namespace {
void OsFileExpectDuplicateHasItsOwnPosition(const TestTempDir& dir) {
    dir.WriteFile("D.bin", "0123456789");
    Handle f{os::FileOpen("d.bin", Options(os::FileOpenMode::Read))};
    os::FileSeek(f.h, 7, os::SeekOrigin::Begin);
    // A POSIX dup would share one position between both handles. Here the duplicate starts at 0
    // and reading from it leaves the first handle at 7.
    Handle d{os::FileDuplicate(f.h, "d.bin")};
    ASSERT_GE(d.h, 0);
    EXPECT_EQ(os::FileTell(d.h), 0);
    char c = 0;
    os::FileRead(d.h, &c, 1);
    EXPECT_EQ(c, '0');
    EXPECT_EQ(os::FileTell(f.h), 7);
    // The target lies past the end of the ten-byte file and beyond 32 bits; seeking there is
    // allowed and does not grow the file.
    EXPECT_EQ(os::FileSeek(f.h, 5'000'000'000LL, os::SeekOrigin::Begin),
              5'000'000'000LL);  // 64-bit positions
    // Appending stays appending.
    Handle a{os::FileOpen("d.bin", Options(os::FileOpenMode::Append))};
    Handle da{os::FileDuplicate(a.h, "D.BIN")};
    ASSERT_GE(da.h, 0);
    // A duplicate that lost the append mode would start at 0 and turn the first "0" into "!".
    EXPECT_EQ(os::FileWrite(da.h, "!", 1), 1);
    EXPECT_EQ(dir.ReadFile("D.bin"), "0123456789!");
}
}  // namespace

TEST_F(OsFileTest, DuplicateHasItsOwnPosition) {
    OsFileExpectDuplicateHasItsOwnPosition(dir);
}

// The kernel lets root past permission bits, and removing a file depends on its folder's
// permissions, not its own. The refusals expected here therefore have to come from the os
// functions themselves.
TEST_F(OsFileTest, ReadOnlyAttributeHoldsEvenForTheSuperuser) {
    dir.WriteFile("Ro.txt", "keep");
    ASSERT_TRUE(os::FileSetReadOnly("ro.txt", true));
    EXPECT_TRUE(os::FileAccess("RO.TXT", os::FileAccessCheck::Exists));
    EXPECT_TRUE(os::FileAccess("ro.txt", os::FileAccessCheck::Read));
    EXPECT_FALSE(os::FileAccess("ro.txt", os::FileAccessCheck::Write));
    EXPECT_EQ(os::FileOpen("ro.txt", Options(os::FileOpenMode::Write)), -1);
    EXPECT_FALSE(os::FileRemove("ro.txt"));
    EXPECT_EQ(os::LastError(), EACCES);
    // The refused Write open must not have truncated the file first.
    EXPECT_EQ(dir.ReadFile("Ro.txt"), "keep");
    ASSERT_TRUE(os::FileSetReadOnly("ro.txt", false));
    EXPECT_TRUE(os::FileAccess("ro.txt", os::FileAccessCheck::Write));
    EXPECT_TRUE(os::FileRemove("ro.txt"));
    // A second removal tells a missing file (ENOENT) from a protected one (EACCES).
    EXPECT_FALSE(os::FileRemove("ro.txt"));
    EXPECT_EQ(os::LastError(), ENOENT);
}

TEST_F(OsFileTest, DirectoriesRenameAndSameFile) {
    std::filesystem::create_directories(dir / "Folder");
    // POSIX open would accept a folder for reading; FileOpen must refuse it.
    EXPECT_EQ(os::FileOpen("folder", Options(os::FileOpenMode::Read)), -1);
    EXPECT_FALSE(os::FileRemove("folder"));
    EXPECT_FALSE(os::DirectoryCreate("FOLDER"));  // exists already, in another case
    EXPECT_TRUE(os::DirectoryCreate("folder\\Sub"));
    EXPECT_TRUE(fs::is_directory(dir / "Folder/Sub"));

    dir.WriteFile("a.map", "A");
    dir.WriteFile("b.map", "B");
    // POSIX rename silently replaces its target, so the existing b.map has to be noticed
    // beforehand, and in spite of the other case.
    EXPECT_FALSE(os::FileRename("a.map", "B.MAP"));  // never replaces
    EXPECT_EQ(os::LastError(), EEXIST);
    EXPECT_TRUE(os::FileRename("A.MAP", "c.map"));
    EXPECT_EQ(dir.ReadFile("c.map"), "A");
    // One name is relative and in another case, the other absolute: the file counts, not the
    // spelling.
    EXPECT_TRUE(os::FileIsSame("C.MAP", (dir / "c.map").string()));
    EXPECT_FALSE(os::FileIsSame("c.map", "b.map"));
}

TEST_F(OsFileTest, TempNamesAndFullPaths) {
    const std::string a = os::TempFileName("kv2", "");
    const std::string b = os::TempFileName("kv2", "");
    ASSERT_FALSE(a.empty());
    // The same prefix gives two names, and the file already exists when its name is returned.
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_regular_file(a));
    fs::remove(a);
    fs::remove(b);
    std::filesystem::create_directories(dir / "Tmp");
    const std::string c = os::TempFileName("map", "tmp");
    // Searching backwards from position 0 makes rfind a test for a prefix; the folder comes back
    // as the disk spells it.
    EXPECT_EQ(c.rfind("Tmp/map", 0), 0u) << c;
    EXPECT_EQ(fs::file_size(c), 0u);
    EXPECT_TRUE(os::TempFileName("x", "missing\\folder").empty());

    const std::string cwd = fs::current_path().string();
    // None of these folders exists, so ".." is folded in the text alone: "old\\.." drops out.
    EXPECT_EQ(os::FullPath("maps\\old\\..\\tower.map"), cwd + "/maps/tower.map");
    EXPECT_EQ(os::FullPath("/a/./b/"), "/a/b");
    EXPECT_EQ(os::FullPath(""), "");
    EXPECT_EQ(os::CurrentDirectory(), cwd);
}

namespace {
// Only a regular file opens, at once, with the path it has on the disk: a FIFO without a writer, a device, a
// folder and links to them fail with EINVAL; nothing else is opened first.
void OsFileExpectOpenRegularOpensRegularFilesOnly(const TestTempDir& dir) {
    dir.WriteFile("Data/Lib.lua", "return 1");
    fs::create_symlink(dir / "Data/Lib.lua", dir / "alias.lua");
    // Opening a FIFO to read waits for a writer, so code that opened it before checking its type
    // would hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe");
    fs::create_symlink("/dev/zero", dir / "zero");
    // Canonical, so the comparison holds even where the temporary folder is itself reached through
    // a link.
    const std::string real = fs::canonical(dir / "Data/Lib.lua").string();
    for (const char* name : {"data\\lib.lua", "ALIAS.lua"}) {
        std::string path;
        Handle f{os::FileOpenRegular(name, path)};
        ASSERT_GE(f.h, 0) << name;
        EXPECT_EQ(path, real) << name;
        // One byte more than is read, so the text stays terminated.
        char text[9] = {};
        EXPECT_EQ(os::FileRead(f.h, text, 8), 8);
        EXPECT_EQ(std::string(text), "return 1");
    }
    // A shared open, as FileOpen's: no exclusive writer meanwhile.
    {
        std::string path;
        Handle reader{os::FileOpenRegular("data/lib.lua", path)};
        EXPECT_EQ(os::FileOpen("data/lib.lua", Options(os::FileOpenMode::Write, true, true)), -1);
    }
    for (const std::string name : {"pipe", "to-pipe", "zero", "/dev/zero", "/dev/stdin", "Data"}) {
        // Without /proc, /dev/stdin (a link into it) leads nowhere.
        if (name == "/dev/stdin" && !fs::exists("/proc/self")) continue;
        std::string path;
        EXPECT_EQ(os::FileOpenRegular(name, path), -1) << name;
        EXPECT_EQ(os::LastError(), EINVAL) << name;
        // Where the name leads, as a failure tells it.
        EXPECT_EQ(path, os::PathLeadsTo(name)) << name;
    }
    std::string path;
    // A missing name is told apart from one of the wrong kind, and path is still filled in, with
    // the missing part as given.
    EXPECT_EQ(os::FileOpenRegular("missing.lua", path), -1);
    EXPECT_EQ(os::LastError(), ENOENT);
    EXPECT_EQ(path, fs::canonical(dir.Path()).string() + "/missing.lua");
}
}  // namespace

TEST_F(OsFileTest, OpenRegularOpensRegularFilesOnlyAndNamesThem) {
    OsFileExpectOpenRegularOpensRegularFilesOnly(dir);
}

// Where /proc is not mounted (a container, a chroot) a regular file opens, and a duplicate reopens, alike: they
// once reopened through /proc/self/fd only, so every script file a map script loaded failed there.
TEST_F(OsFileTest, OpenRegularAndDuplicateNeedNoProc) {
    // The child reports by exit code: 77 if /proc cannot be hidden, 1 if a check failed, 0
    // otherwise. A failed ASSERT only returns from its helper, so HasFailure is what decides.
    // Leaving by _exit runs no destructors, so the fixture's folder is left to the parent.
    const TestChildResult child = TestRunChild([this] {
        if (!TestHideProc()) _exit(77);
        OsFileExpectOpenRegularOpensRegularFilesOnly(dir);
        OsFileExpectDuplicateHasItsOwnPosition(dir);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    });
    // Comes before the check for 0, or a system that cannot hide /proc would count as a failure.
    if (child.exited && child.exitCode == 77) GTEST_SKIP() << "this system lets no process hide /proc";
    EXPECT_TRUE(child.exited && child.exitCode == 0) << "signal " << child.signal << ", exit " << child.exitCode;
}
