/*
 * Checks the file system service on a real temporary folder plus a test set of paks. Callers pass
 * Windows-style names in any letter case; the service looks for a matching disk file, then below
 * the fallback directory if one is set, then in the paks. Its state sits in one shared instance:
 * the diagnostics folder, fallback directory, open archives and access list last from call to
 * call, so the order of calls inside a test matters. The closing tests cover path splitting and
 * the normal form of pak names.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FsDirectoryListing.h"
#include "FsFileInput.h"
#include "FsFileOutput.h"
#include "FsPath.h"
#include "FsTestFixture.h"

namespace fs = std::filesystem;

TEST_F(FsTest, HomeDirectoryCreatesGameAndDiagnosticsFolders) {
    const std::string docs = (dir / "Documents").string();
    // The documents path keeps the host's slashes and the rest is joined with backslashes; the
    // trailing one lets callers append a file name directly.
    EXPECT_EQ(Fs().GetHomeDirectory("Korvath2"), docs + "\\Korvath2\\");
    EXPECT_TRUE(fs::is_directory(dir / "Documents/Korvath2/Diag"));
    EXPECT_EQ(Fs().GetDiagnosticsPath("log.txt"), docs + "\\Korvath2\\Diag\\log.txt");
    // The first call fixes the diagnostics folder; other games' folders do not move it.
    EXPECT_EQ(Fs().GetHomeDirectory("Other"), docs + "\\Other\\");
    EXPECT_FALSE(fs::exists(dir / "Documents/Other/Diag"));
    EXPECT_EQ(Fs().GetDiagnosticsPath("x"), docs + "\\Korvath2\\Diag\\x");
    EXPECT_EQ(Fs().GetHomeDirectory(""), docs + "\\");
}

TEST_F(FsTest, DiagnosticsPathBeforeHomeDirectoryStaysInTheGameFolder) {
    // No home was requested yet, so the service picks the Korvath2 folder and creates it on its
    // own.
    const std::string path = Fs().GetDiagnosticsPath("log.txt");
    EXPECT_EQ(path, (dir / "Documents").string() + "\\Korvath2\\Diag\\log.txt");
    EXPECT_TRUE(fs::is_directory(dir / "Documents/Korvath2/Diag"));
}

TEST_F(FsTest, HomeDirectoryErrors) {
    // A plain file where the game folder belongs makes creating the folder fail, and the system's
    // error number goes into the message.
    dir.WriteFile("Documents/Korvath2", "a file, not a folder");
    CFsException e = Catch([&] { Fs().GetHomeDirectory("Korvath2"); });
    EXPECT_EQ(e.GetCode(), 11);
    EXPECT_EQ(e.GetFileName(), (dir / "Documents").string() + "\\Korvath2");
    EXPECT_EQ(e.GetMessage(), "Cannot create path. Code: 17");  // EEXIST
    // A failed call leaves the diagnostics folder unset: the next request still sets it up.
    fs::remove(dir / "Documents/Korvath2");
    EXPECT_EQ(Fs().GetDiagnosticsPath("a"), (dir / "Documents").string() + "\\Korvath2\\Diag\\a");

    dir.WriteFile("home2/Documents", "in the way");
    // Now the documents folder itself cannot be used, which is a different failure: code 10, with
    // the game name in place of a path.
    setenv("HOME", (dir / "home2").c_str(), 1);
    e = Catch([&] { Fs().GetHomeDirectory("Korvath2"); });
    EXPECT_EQ(e.GetCode(), 10);
    EXPECT_EQ(e.GetFileName(), "Korvath2");
    EXPECT_EQ(e.GetMessage(), "Homedoc directory.");
}

TEST_F(FsTest, FileExistsOnDiskInPaksAndBelowTheFallbackDirectory) {
    dir.WriteFile("Base/Texture/Grass.DDS", "g");
    dir.WriteFile("Base/Folder/x", "");
    paks.Add("base\\packed\\only.xml", "<a/>");
    dir.WriteFile("game/Base/Far.dds", "f");
    EXPECT_TRUE(Fs().FileExists("base\\texture\\grass.dds"));
    EXPECT_TRUE(Fs().FileExists("BASE/PACKED/ONLY.XML"));
    EXPECT_FALSE(Fs().FileExists("base\\folder"));  // a directory
    EXPECT_FALSE(Fs().FileExists("base\\texture\\*.dds"));
    EXPECT_FALSE(Fs().FileExists("base\\far.dds"));
    Fs().SetFallbackDirectoryPath((dir / "game").string());
    EXPECT_TRUE(Fs().HasFallbackDirectory());
    EXPECT_TRUE(Fs().FileExists("base\\far.dds"));
    // An absolute path is never looked for below the fallback directory.
    EXPECT_FALSE(Fs().FileExists("/base/far.dds"));
    Fs().ClearFallbackDirectory();
    EXPECT_FALSE(Fs().FileExists("base\\far.dds"));

    // Held exclusively by somebody else: cannot be opened, counts as missing.
    const int other = ::open((dir / "Base/Texture/Grass.DDS").c_str(), O_RDONLY);
    // A flock lock belongs to the open file description, so one taken through a separate open
    // conflicts even within this process. Closing the descriptor releases it, and the file is
    // found again.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(Fs().FileExists("base\\texture\\grass.dds"));
    ::close(other);
    EXPECT_TRUE(Fs().FileExists("base\\texture\\grass.dds"));
}

TEST_F(FsTest, DirectoryExistsAndFileAccess) {
    dir.WriteFile("Base/Map/rw.map", "");
    dir.WriteFile("Base/Map/ro.map", "");
    fs::permissions(dir / "Base/Map/ro.map",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    paks.Add("base\\pak\\p.map", "p");
    EXPECT_TRUE(Fs().DirectoryExists("BASE\\map"));
    EXPECT_TRUE(Fs().DirectoryExists("base\\pak"));
    EXPECT_FALSE(Fs().DirectoryExists("base\\map\\rw.map"));
    EXPECT_FALSE(Fs().DirectoryExists("base\\none"));
    // As the rows show, 7 stands for readable and writable, 3 for read-only and 0 for missing; the
    // packed file is read-only and the folder reports 7.
    struct Case {
        const char* path;
        int access;
    } cases[] = {{"base\\map\\rw.map", 7},
                 {"base\\map\\RO.map", 3},
                 {"base\\pak\\p.map", 3},
                 {"base\\none", 0},
                 {"base\\map", 7}};
    for (const Case& c : cases) EXPECT_EQ(Fs().GetFileAccess(c.path), c.access) << c.path;
    EXPECT_TRUE(Fs().SetFileAttributes("base\\map\\ro.map", 7));
    EXPECT_EQ(Fs().GetFileAccess("base\\map\\ro.map"), 7);
    EXPECT_TRUE(Fs().SetFileAttributes("base\\map\\rw.map", 3));
    EXPECT_EQ(Fs().GetFileAccess("base\\map\\rw.map"), 3);
}

TEST_F(FsTest, DeleteRenameAndTemporaryNames) {
    dir.WriteFile("Maps/a.map", "a");
    dir.WriteFile("Maps/b.map", "b");
    EXPECT_EQ(Fs().DeleteFile("maps\\missing.map"), 0);
    EXPECT_TRUE(Fs().SetFileAttributes("maps\\b.map", 3));
    // POSIX unlink looks at the folder's permissions, not the file's, so this refusal has to come
    // from a check of the file itself.
    CFsException e = Catch([&] { Fs().DeleteFile("maps\\b.map"); });
    EXPECT_EQ(e.GetCode(), 9);
    EXPECT_EQ(e.GetMessage(), "File could not be deleted");
    EXPECT_TRUE(fs::exists(dir / "Maps/b.map"));

    // A plain POSIX rename would replace b.map silently; here an existing target is an error,
    // reported under the source name.
    e = Catch([&] { Fs().RenameFile("maps\\a.map", "maps\\b.map"); });
    EXPECT_EQ(e.GetCode(), 12);
    EXPECT_EQ(e.GetFileName(), "maps\\a.map");
    EXPECT_EQ(e.GetMessage(), "File could not be renamed");
    EXPECT_EQ(Fs().RenameFile("maps\\a.map", "maps\\a.bak"), 1);
    EXPECT_EQ(Fs().DeleteFile("MAPS\\A.BAK"), 1);
    EXPECT_FALSE(fs::exists(dir / "Maps/a.bak"));

    const std::string temp = Fs().GetTempFileName("kv2", "maps");
    // Finding the text at position 0 means "starts with". The result carries the folder's spelling
    // on disk, Maps, not the one asked for.
    EXPECT_EQ(temp.rfind("Maps/kv2", 0), 0u) << temp;
    EXPECT_NE(temp, Fs().GetTempFileName("kv2", "maps"));
}

// File names are the file system's bytes: every service carries them unchanged (UTF-8 names, and a name in
// the game's code page that is no UTF-8), folding only the ASCII letters of Windows-style paths.
TEST_F(FsTest, FileNamesOutsideAsciiKeepTheirBytesThroughEveryService) {
    fs::create_directory(dir / "Maps");
    for (const std::string name : {"Kärte_Öl", "Карта", "Kärte_地图", "K\xE4rte"}) {
        SCOPED_TRACE(name);
        const std::string map = "maps\\" + name + ".map";
        {
            CCnkFileOutput writer(map, 1, 2, true);
            CBaseMemoryStreamOutput* chunk = writer.BeginChunk(7, 0, 1, 16);
            ASSERT_NE(chunk, nullptr);
            chunk->Write("x", 1);
            ASSERT_TRUE(writer.EndChunk());
        }
        ASSERT_TRUE(fs::exists(dir / "Maps" / (name + ".map")));
        // Just the ASCII parts around the name change case; the name itself is given byte for
        // byte.
        EXPECT_TRUE(Fs().FileExists("MAPS\\" + name + ".MAP"));
        EXPECT_EQ(Fs().GetFileAccess(map), 7);
        EXPECT_EQ(CCnkFileInput(map).GetCallerWordB(), 2u);
        EXPECT_EQ(Fs().RenameFile(map, "maps\\" + name + ".bak"), 1);
        const CFsDirectoryListing listing("maps\\*.bak");
        ASSERT_EQ(listing.GetEntries().size(), 1u);
        EXPECT_EQ(listing.GetEntries().front().name, name + ".bak");
        { CFsFileOutput("maps\\" + name + ".txt").Write("y", 1); }
        EXPECT_EQ(dir.ReadFile("Maps/" + name + ".txt"), "y");
        EXPECT_EQ(Fs().DeleteFile("maps\\" + name + ".bak"), 1);
        EXPECT_EQ(Fs().DeleteFile("maps\\" + name + ".txt"), 1);
        // Each round has to leave the folder empty, because the listing above expects exactly one
        // .bak.
        EXPECT_TRUE(fs::is_empty(dir / "Maps"));
    }
}

TEST_F(FsTest, RegisterPaksProbesZeroToNinetyEight) {
    for (const char* name :
         {"kv2_base00.pak", "kv2_base07.pak", "kv2_base98.pak", "kv2_base99.pak", "kv2_base100.pak"})
        dir.WriteFile(std::string("Base/Pak/") + name, "PAK");
    paks.Add("base\\pak\\kv2_base05.pak", "packed archives are found too");
    Fs().RegisterPaks("base/pak/kv2_base");
    // Numbers have two digits and end at 98, so 99 and 100 are passed over; 05 exists solely in
    // the paks.
    EXPECT_EQ(paks.opened, (std::vector<std::string>{"base/pak/kv2_base00.pak", "base/pak/kv2_base05.pak",
                                                     "base/pak/kv2_base07.pak", "base/pak/kv2_base98.pak"}));
    Fs().ClosePaks();
    EXPECT_EQ(paks.closed, 1);
    CFsFileSystem::DestroyTheInstance();
    EXPECT_EQ(paks.closed, 2);  // the file system closes the archives when it goes
}

TEST_F(FsTest, FileAccessListRecordsEachNormalisedPathOnce) {
    dir.WriteFile("base/texture/a.dds", "a");
    dir.WriteFile("Documents/Korvath2/Diag/access.txt", "left over from an earlier run\r\n");
    Fs().GetHomeDirectory("Korvath2");
    EXPECT_FALSE(Fs().IsRecordingFileAccess());
    // Starting to record empties the old list, which is why the left-over line is absent below.
    Fs().SetFileAccessRecording(true, "access.txt");
    EXPECT_TRUE(Fs().IsRecordingFileAccess());
    // Opening an input records its path; the second spelling normalises to the same entry and adds
    // no line.
    CFsFileInput first("base\\texture\\a.dds");
    CFsFileInput again("Base/Texture/A.dds");
    Fs().RecordFileAccess("base\\x\\..\\y.txt");
    EXPECT_EQ(dir.ReadFile("Documents/Korvath2/Diag/access.txt"), "base\\texture\\a.dds\r\nbase\\y.txt\r\n");
    // Asked in any form of the name, as the list keeps it.
    EXPECT_TRUE(Fs().HasRecordedFileAccess("BASE/Y.TXT"));
    EXPECT_FALSE(Fs().HasRecordedFileAccess("base\\z.txt"));

    Fs().SetFileAccessRecording(false, "");
    CFsFileInput unrecorded("base\\texture\\a.dds");
    // An empty name selects FileAccessLog.txt, and the new list holds just z, as nothing was
    // recorded while recording was off.
    Fs().SetFileAccessRecording(true, "");
    Fs().RecordFileAccess("z");
    EXPECT_EQ(dir.ReadFile("Documents/Korvath2/Diag/FileAccessLog.txt"), "z\r\n");
}

TEST_F(FsTest, CopyFileInBlocksFromDiskOrPak) {
    // 3145745 bytes, 17 past three mebibytes, so a copy in blocks of an even size ends with a
    // partial one.
    std::string big(3 * 1048576 + 17, '\0');
    // The i * 7 part alone repeats every 256 bytes; i / 1000 shifts the pattern so that swapped or
    // repeated blocks show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 1000);
    dir.WriteFile("Big.bin", big);
    dir.WriteFile("dest.bin", "old contents that are longer than the packed file");
    Fs().CopyFile("big.bin", "copy.bin");
    EXPECT_EQ(dir.ReadFile("copy.bin"), big);
    EXPECT_EQ(Fs().GetFileSize("BIG.BIN"), big.size());

    paks.Add("base\\packed.txt", "packed");
    Fs().CopyFile("base/packed.txt", "dest.bin");
    EXPECT_EQ(dir.ReadFile("dest.bin"), "packed");
    EXPECT_EQ(Fs().GetFileSize("base\\packed.txt"), 6u);

    // Both names mean one file, so opening the target for writing would empty the source.
    Fs().CopyFile("dest.bin", "DEST.BIN");  // onto itself: left whole
    EXPECT_EQ(dir.ReadFile("dest.bin"), "packed");
    EXPECT_EQ(Catch([&] { Fs().CopyFile("missing.bin", "x.bin"); }).GetCode(), 7);
    // The failure comes before the target is created, so no empty file is left behind.
    EXPECT_FALSE(fs::exists(dir / "x.bin"));
}

TEST_F(FsTest, FallbackDirectoryFromTheWorkingDirectory) {
    Fs().SetFallbackDirectory();
    EXPECT_EQ(Fs().GetFallbackDirectory(), fs::current_path().string());
    // The path as given comes first, then the one below the fallback directory; a rooted path has
    // no second place.
    EXPECT_EQ(Fs().GetDiskPaths("a\\b"),
              (std::vector<std::string>{"a\\b", fs::current_path().string() + "\\a\\b"}));
    EXPECT_EQ(Fs().GetDiskPaths("\\a"), (std::vector<std::string>{"\\a"}));
}

// The extension begins at the last dot after the last separator: a.b.map gives .map, dir.x\file
// gives none, and .hidden is all extension with an empty title. The four parts joined give back
// the path.
TEST(FsPath, SplitsByTheWindowsRules) {
    struct Case {
        const char* path;
        const char *drive, *directory, *title, *extension;
    } cases[] = {
        {"C:\\maps\\old\\tower.map", "C:", "\\maps\\old\\", "tower", ".map"},
        {"maps\\tower", "", "maps\\", "tower", ""},
        {"base/map/a.b.map", "", "base/map/", "a.b", ".map"},
        {"tower.map", "", "", "tower", ".map"},
        {"dir.x\\file", "", "dir.x\\", "file", ""},
        {"D:file.txt", "D:", "", "file", ".txt"},
        {"a\\.hidden", "", "a\\", "", ".hidden"},
    };
    for (const Case& c : cases) {
        const CFsPath p(c.path);
        EXPECT_EQ(p.GetString(), c.path);
        EXPECT_EQ(p.GetDrive(), c.drive) << c.path;
        EXPECT_EQ(p.GetDirectory(), c.directory) << c.path;
        EXPECT_EQ(p.GetFileTitle(), c.title) << c.path;
        EXPECT_EQ(p.GetExtension(), c.extension) << c.path;
    }
    // The folder x need not exist: ".." is resolved without it, and the result uses the host's
    // slash.
    EXPECT_EQ(CFsPath("x\\..\\y.map").GetFullPath(), fs::current_path().string() + "/y.map");
}

// In these rows ".." removes the folder before it when that folder has a backslash in front, so
// a\b\c\..\..\d folds to a\d. Otherwise one dot and the backslash after it go: x\..\y becomes
// x\.y.
TEST(FsPakNormalForm, NormalizePathFolds) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Base/Texture//Grass.DDS", "base\\texture\\grass.dds"},
        {"base\\texture\\.\\grass.dds", "base\\texture\\grass.dds"},
        {"base\\water\\..\\texture\\grass.dds", "base\\texture\\grass.dds"},
        {"..\\x", ".x"},
        {"x\\..\\y", "x\\.y"},
        {"a\\b\\c\\..\\..\\d", "a\\d"},
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        IFsPakFiles::NormalizePath(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}
