/*
 * Writes small pak archives into a temporary directory, opens them through the process-wide
 * registry, and checks what comes back from lookups, directory listings, reads and the log.
 * FmtPakWriter supplies the archive bytes, either well formed or with one part deliberately wrong.
 * Some tests go through CFsFileInput and the file system, where loose files also count; others
 * call the registry directly with archive numbers and offsets measured from the start of the
 * archive. Registrations last until CloseAll or ClosePaks, so a test that reuses an archive name
 * closes first and then opens again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "DiagTestHome.h"
#include "FmtPakFile.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"
#include "FsPakFiles.h"
#include "IFsPakFiles.h"
#include "TestTempDir.h"

namespace {

// A given seed yields the same bytes on each run, so a failed comparison can be repeated.
// Different seeds make the bytes of one file recognisable when they turn up in place of another's.
std::string Pattern(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Archives are written below m_Dir but opened by relative name, so these tests rely on the
// temporary directory being the working directory.
class FsPakFilesTest : public DiagTestHome {
protected:

    void Write(const std::string& relative, const FmtPakWriter& pak) { m_Dir.WriteFile(relative, pak.Build()); }

    // Reads through CFsFileInput rather than the registry, so the result shows which source, loose
    // or packed, the file system picked for the path.
    static std::string ReadAll(const std::string& path) {
        CFsFileInput in(path);
        std::string bytes(in.GetSize(), '\0');
        in.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    // Returns the pak warnings in logged order without their 13-character prefix, so tests compare
    // bare messages. A logger that does not exist counts as an empty log.
    static std::vector<std::string> PakLog() {
        std::vector<std::string> lines;
        if (!CDbgLogger::HasInstance()) return lines;
        const CDbgLogger& log = CDbgLogger::GetInstance();
        for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) {
            const std::string line = log.GetConsoleLine(i);
            if (line.rfind("[WARN][PAK]: ", 0) == 0) lines.push_back(line.substr(13));
        }
        return lines;
    }

    static CFsPakFiles& Paks() { return CFsPakFiles::GetInstance(); }
};

}  // namespace

TEST(FsPakFilesNormalizeTest, NormalForm) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Base/Texture//Grass.DDS", "base\\texture\\grass.dds"},
        {"base\\texture\\.\\grass.dds", "base\\texture\\grass.dds"},
        {"base\\water\\..\\texture\\grass.dds", "base\\texture\\grass.dds"},
        {"a\\b\\c\\..\\..\\d", "a\\d"},
        {"BASE///MAP\\\\\\X.MAP", "base\\map\\x.map"},
        // A ".." with nothing before it to fold stays; the ".\" removal then eats into it.
        {"..\\x", ".x"},
        {"x\\..\\y", "x\\.y"},
        {"", ""},
    };
    // NormalizePath edits its argument in place, hence the copy. In "a\b\c\..\..\d" the first ".."
    // folds c and the second folds b, leaving "a\d". In "x\..\y" the x has no backslash before it
    // and is not folded; removing ".\" then takes the second dot and its backslash, leaving
    // "x\.y".
    for (const Case& c : cases) {
        std::string path = c.in;
        CFsPakFiles::NormalizePath(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST_F(FsPakFilesTest, PackedFilesReadLikeLooseOnesAndALooseFileOverridesThem) {
    Write("data.pak", FmtPakWriter()
                          .AddFile("base\\texture\\grass.dds", "packed grass")
                          .AddFile("Base/Map/X.map", "a map"));
    Paks().OpenPakFile("data.pak");

    EXPECT_EQ(ReadAll("BASE/TEXTURE/GRASS.DDS"), "packed grass");
    // The folder "water" exists neither on disk nor in the archive: ".." is folded in the text of
    // the path, before any lookup.
    EXPECT_EQ(ReadAll("base\\water\\..\\map\\x.map"), "a map");
    CFsFileSystem& fileSystem = CFsFileSystem::GetInstance();
    EXPECT_TRUE(fileSystem.FileExists("base/texture/grass.dds"));
    EXPECT_EQ(fileSystem.GetFileAccess("base/texture/grass.dds"), 3);
    EXPECT_TRUE(fileSystem.DirectoryExists("base/map"));
    EXPECT_TRUE(CFsFileInput("base/map/x.map").IsPacked());

    // No archive is reopened between these reads, so the choice between loose and packed is made
    // as each file is opened. The loose file hides the packed one at once, and removing it
    // uncovers the packed one again.
    m_Dir.WriteFile("base/texture/grass.dds", "loose grass");
    EXPECT_EQ(ReadAll("base/texture/grass.dds"), "loose grass");
    std::filesystem::remove(m_Dir / "base/texture/grass.dds");
    EXPECT_EQ(ReadAll("base/texture/grass.dds"), "packed grass");
    EXPECT_TRUE(PakLog().empty());
}

TEST_F(FsPakFilesTest, RegisterPaksProbesZeroToNinetyEightAndLaterRegistrationsWin) {
    const struct {
        const char* number;
        const char* shared;
    } archives[] = {{"00", "from 00"}, {"07", "from 07"}, {"98", "from 98"}, {"99", "from 99"}};
    for (const auto& a : archives) {
        // The shared path carries a different text in each archive, so the text read back names
        // the winner. The path of its own shows whether an archive was opened at all.
        Write(std::string("base/pak/kv2_base") + a.number + ".pak",
              FmtPakWriter().AddFile("base\\a.txt", a.shared).AddFile(std::string("base\\only") + a.number, "x"));
    }
    // Within one archive the later entry of a path wins.
    Write("base/pak/kv2_base03.pak",
          FmtPakWriter().AddFile("base\\twice.txt", "first").AddFile("BASE/TWICE.TXT", "second"));

    // The argument is a prefix, completed with a two-digit number and ".pak". Numbers without an
    // archive are passed over.
    CFsFileSystem::GetInstance().RegisterPaks("base/pak/kv2_base");

    EXPECT_EQ(ReadAll("base/a.txt"), "from 98");
    // Gaps use up no archive number: 00 gets 1, 03 gets 2, 07 gets 3 and 98 gets 4.
    EXPECT_EQ(Paks().GetEntry("BASE/A.TXT").archive, 4);  // 00, 03, 07, 98: the fourth opened
    EXPECT_EQ(ReadAll("base/twice.txt"), "second");
    for (const char* present : {"base\\only00", "base\\only07", "base\\only98"}) EXPECT_TRUE(Paks().HasFile(present));
    EXPECT_FALSE(Paks().HasFile("base\\only99"));

    // Closing forgets everything; numbers go on from where they were.
    CFsFileSystem::GetInstance().ClosePaks();
    EXPECT_FALSE(Paks().HasFile("base\\a.txt"));
    EXPECT_FALSE(Paks().HasDirectory("base"));
    // The same archive that was number 1 now gets 5, so an entry fetched before the close cannot
    // be mistaken for one of the reopened archive.
    Paks().OpenPakFile("base/pak/kv2_base00.pak");
    EXPECT_EQ(Paks().GetEntry("base\\a.txt").archive, 5);
}

TEST_F(FsPakFilesTest, DirectoryTreeAndLookUpFailures) {
    Write("d.pak", FmtPakWriter()
                       .AddFile("base\\map\\x.map", "12345")
                       .AddFile("base\\map\\sub\\y.map", "1")
                       .AddFile("base\\map\\x.map", "1234567")  // a repeated file takes the new size
                       .AddFile("base\\texture\\t.dds", "tt"));
    Paks().OpenPakFile("d.pak");

    // The archive lists only files; the directories are derived from their paths. Registering
    // base\map\sub\y.map is enough to make "sub" a child of base\map.
    const SFsPakDirectory base = Paks().GetDirectoryContents("BASE");
    EXPECT_EQ(base.subDirectories, (std::vector<std::string>{".", "..", "map", "texture"}));
    EXPECT_TRUE(base.files.empty());
    const SFsPakDirectory map = Paks().GetDirectoryContents("base/map");
    EXPECT_EQ(map.subDirectories, (std::vector<std::string>{".", "..", "sub"}));
    // The path added twice gives one listing entry, with the 7 bytes of the later "1234567" rather
    // than the 5 of "12345".
    ASSERT_EQ(map.files.size(), 1u);
    EXPECT_EQ(map.files.at("x.map"), 7u);
    EXPECT_TRUE(Paks().HasDirectory("Base\\Map\\Sub"));
    // A directory matches by whole path components, so the beginning of "map" is not found.
    EXPECT_FALSE(Paks().HasDirectory("base\\ma"));

    // Caught by hand because the code, file name and message all matter. The name comes back
    // normalised, not as the caller spelled it.
    try {
        Paks().GetEntry("Base/Missing.TXT");
        FAIL() << "no exception";
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 6);
        EXPECT_EQ(e.GetFileName(), "base\\missing.txt");
        EXPECT_EQ(e.GetMessage(), "file not registered with pak system (base\\missing.txt)");
    }
    try {
        Paks().GetDirectoryContents("Base/Sound");
        FAIL() << "no exception";
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 5);
        EXPECT_EQ(e.GetFileName(), "base\\sound");
        EXPECT_EQ(e.GetMessage(), "directory not registered with pak system (base\\sound)");
    }
}

TEST_F(FsPakFilesTest, BrokenArchivesAreLoggedAndSkipped) {
    const std::string prefix = "CFsPakFiles::OpenPakFile(): (p.pak) Stream exception: ";
    // Each case starts from a fresh valid archive and spoils one part of it, so the logged message
    // can be put down to that part.
    auto good = [] { return FmtPakWriter().AddFile("base\\good.txt", "good"); };
    // A table whose count promises more entries than it holds.
    std::string shortTable = FmtPakWriter().AddEntry("base\\kept.txt", 16, 16).InflatedTable();
    // The table begins with its entry count, low byte first. One entry was added, so the byte goes
    // from 1 to 2 and the reader runs out of table at the second entry. The entry itself spans 16
    // to 16, an empty range that is valid even in an archive without file data.
    shortTable[0] = 2;

    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
        std::vector<std::string> log;
        bool goodRegistered;
    } cases[] = {
        {"wrong magic", good().SetMagic("PAC").Build(), {prefix + "Not a valid pak file."}, false},
        {"wrong version", good().SetVersion(2).Build(), {prefix + "Unsupported pak file version."}, false},
        {"never finalised", good().SetHeaderWords(0, 0, 0).Build(), {prefix + "pak wasn't finalized and is unusable."},
         false},
        {"table not zlib", good().SetPackedTable(std::string(40, '\x55')).Build(),
         {prefix + "decompressing TOC failed."}, false},
        // Claims more than zlib can ever inflate from the packed bytes: refused before allocating.
        {"table size beyond zlib's ratio", good().SetHeaderWords(20, 0xFFFFFFF0u, 8).Build(),
         {prefix + "decompressing TOC failed."}, false},
        {"packed table past the end", good().SetHeaderWords(20, 100, 0x7FFFFFFFu).Build(),
         {prefix + "Could not read all data."}, false},
        {"too short for a header", "PAK", {prefix + "Could not read all data."}, false},
        {"missing", "", {"CFsPakFiles::OpenPakFile(): (p.pak) Stream exception: Could not open file for read (p.pak)"},
         false},
        // The entries before the break stay registered.
        {"table breaks off", FmtPakWriter().AddFile("base\\good.txt", "good").SetInflatedTable(shortTable).Build(),
         {prefix + "Could not read all data!"}, false},
        {"entries outside the archive",
         good().AddEntry("base\\backwards.txt", 20, 18).AddEntry("base\\beyond.txt", 16, 1u << 20).Build(),
         {"CFsPakFiles::OpenPakFile(): (p.pak) entry outside of the pak file skipped: base\\backwards.txt",
          "CFsPakFiles::OpenPakFile(): (p.pak) entry outside of the pak file skipped: base\\beyond.txt"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Order matters here: the old archive goes first so that the "missing" case finds none,
        // CloseAll drops what the previous case registered, and clearing the console leaves only
        // this case's warnings to compare.
        std::filesystem::remove(m_Dir / "p.pak");
        if (!c.bytes.empty()) m_Dir.WriteFile("p.pak", c.bytes);
        Paks().CloseAll();
        if (CDbgLogger::HasInstance()) CDbgLogger::GetInstance().ClearConsole();

        // A broken archive is reported through the log alone; an exception here would stop the
        // caller from opening the remaining archives.
        EXPECT_NO_THROW(Paks().OpenPakFile("p.pak"));
        EXPECT_EQ(PakLog(), c.log);
        EXPECT_EQ(Paks().HasFile("base\\good.txt"), c.goodRegistered);
        EXPECT_FALSE(Paks().HasFile("base\\backwards.txt"));
        EXPECT_FALSE(Paks().HasFile("base\\beyond.txt"));
    }
    // Nothing was closed after the last case, whose two bad entries were skipped while the good
    // one beside them was kept.
    EXPECT_TRUE(Paks().HasFile("base\\good.txt"));
    // The table that broke off kept its first entry (checked here after its own case ran).
    m_Dir.WriteFile("p.pak", FmtPakWriter().SetInflatedTable(shortTable).Build());
    Paks().CloseAll();
    Paks().OpenPakFile("p.pak");
    EXPECT_TRUE(Paks().HasFile("base\\kept.txt"));

    // Start-up goes on past a broken archive.
    m_Dir.WriteFile("base/pak/kv2_base00.pak", FmtPakWriter().SetInflatedTable(shortTable).Build());
    // Archive 01 is opened after the broken 00, so reading its file proves that the loop over the
    // numbers was not cut short.
    Write("base/pak/kv2_base01.pak", good());
    Paks().CloseAll();
    EXPECT_NO_THROW(CFsFileSystem::GetInstance().RegisterPaks("base/pak/kv2_base"));
    EXPECT_EQ(ReadAll("base/good.txt"), "good");
}

TEST_F(FsPakFilesTest, ReadCacheServesSmallReadsFromOneWindowAndLargeReadsFromTheFile) {
    const std::string data = Pattern(140000, 7);
    Write("c.pak", FmtPakWriter().AddFile("base\\big.bin", data));
    Paks().OpenPakFile("c.pak");
    const SFsPakEntry entry = Paks().GetEntry("base\\big.bin");
    // The lambdas below take archive offsets, while the pattern is indexed from 0. Subtracting 16
    // converts between them and holds only while the file data starts there.
    ASSERT_EQ(entry.start, 16u);
    auto original = [&](uint32_t offset, uint32_t count) { return data.substr(offset - 16, count); };
    auto read = [&](uint32_t offset, uint32_t count) {
        std::string bytes(count, '\0');
        Paks().Read(entry.archive, offset, bytes.data(), count);
        return bytes;
    };
    // Changes the archive on disk behind the registry's back; what it still returns came from its cache.
    auto overwrite = [&](uint32_t offset, uint32_t count) {
        // Opening for both input and output changes bytes in place; output alone would truncate
        // the archive. The stream closes at the end of the lambda, so the change is on disk before
        // the next read.
        std::fstream file(m_Dir / "c.pak", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offset);
        file.write(std::string(count, '#').data(), count);
    };

    EXPECT_EQ(read(8190, 100), original(8190, 100));  // refills the window [4096, 4096 + 65536)
    // The window ends at 4096 + 65536 = 69632, so all three changed ranges lie inside it, the last
    // one ending at 69100. Getting the old bytes back therefore proves that the file was not read
    // again.
    overwrite(4096, 8);
    overwrite(9000, 100);
    overwrite(69000, 100);
    EXPECT_EQ(read(9000, 100), original(9000, 100));
    EXPECT_EQ(read(4096, 8), original(4096, 8));
    EXPECT_EQ(read(69000, 100), original(69000, 100));  // the window's last bytes

    // Too large for a window: straight from the file, the window stays.
    const std::string large = read(1000, 70000);
    // The large read began at archive offset 1000, so archive offset 9000 is at index 8000 of the
    // result. It shows the changed bytes, while the small read after it still gets the old ones
    // from the window.
    EXPECT_EQ(large.substr(9000 - 1000, 100), std::string(100, '#'));
    EXPECT_EQ(read(9000, 100), original(9000, 100));

    // Below the window: a new one from offset 0, which now sees the changed bytes.
    EXPECT_EQ(read(4000, 10), original(4000, 10));
    EXPECT_EQ(read(4096, 8), std::string(8, '#'));
}

TEST_F(FsPakFilesTest, ReadsPastTheArchiveThrowTheReadError) {
    const std::string data = Pattern(5000, 3);
    Write("r.pak", FmtPakWriter().AddFile("base\\r.bin", data));
    Paks().OpenPakFile("r.pak");
    const int archive = Paks().GetEntry("base\\r.bin").archive;
    const uint32_t archiveSize = static_cast<uint32_t>(std::filesystem::file_size(m_Dir / "r.pak"));

    char buffer[200];
    Paks().Read(archive, 16, buffer, 100);  // a window over the whole (small) archive
    // The four offsets start 10 bytes before the end, exactly at the end, well past it, and near
    // the 32-bit limit. For the last, 0xFFFFFFF0 + 50 would wrap to 34 in 32 bits and look like a
    // valid position, so the range check must not overflow.
    for (uint32_t offset : {archiveSize - 10, archiveSize, archiveSize + 5000, 0xFFFFFFF0u}) {
        try {
            Paks().Read(archive, offset, buffer, 50);
            FAIL() << "no exception at " << offset;
        } catch (const CFsException& e) {
            EXPECT_EQ(e.GetCode(), 1);
            EXPECT_EQ(e.GetMessage(), "Could not read all data.");
            EXPECT_EQ(e.GetFileName(), "r.pak");
        }
    }
    // A failed read must leave the archive usable: a valid read afterwards still returns the right
    // bytes.
    Paks().Read(archive, 16, buffer, 100);
    EXPECT_EQ(std::string(buffer, 100), data.substr(0, 100));

    // An archive cut short after it was opened: reading the lost part fails instead of returning old bytes.
    Paks().CloseAll();
    // Closing also discards the window filled above, which covered the whole archive and could
    // have served the lost bytes from memory.
    Paks().OpenPakFile("r.pak");
    std::filesystem::resize_file(m_Dir / "r.pak", 2000);
    // The registered entry still promises 5000 bytes from offset 16, but only 2000 - 16 = 1984 of
    // them are left on disk.
    CFsFileInput in("base/r.bin");
    std::string bytes(5000, '\0');
    EXPECT_THROW(in.Read(bytes.data(), 5000), CFsException);
}

TEST_F(FsPakFilesTest, AReaderThreadAndTheMainThreadReadPackedFilesAtOnce) {
    FmtPakWriter pak;
    std::vector<std::string> contents;
    for (unsigned i = 0; i < 6; ++i) {
        // Sizes run from 30000 to 65005 bytes and add up to 285015, far more than one 65536-byte
        // window, so random picks keep moving it. The seed differs per file, so bytes from the
        // wrong file count as a mismatch.
        contents.push_back(Pattern(30000 + i * 7001, i));
        pak.AddFile("base\\sound\\s" + std::to_string(i) + ".wav", contents.back());
    }
    Write("t.pak", pak);
    Paks().OpenPakFile("t.pak");
    CFsFileSystem::GetInstance();  // created on the main thread before any reader

    // Each reader walks the files in small slices, so both keep refilling the one cache of the archive.
    auto reader = [&](unsigned seed, int rounds) {
        // Generator, input and counter are local to each call; the readers share only the
        // contents, which no one changes by then, and the registry under test.
        std::mt19937 random(seed);
        int mismatches = 0;
        for (int round = 0; round < rounds; ++round) {
            const unsigned file = random() % contents.size();
            CFsFileInput in("base/sound/s" + std::to_string(file) + ".wav");
            // The offset is at most size - 3001 and the slice at most 3000 bytes, so a read ends
            // inside the file. The smallest file, 30000 bytes, keeps the subtraction positive.
            const uint32_t offset = random() % (in.GetSize() - 3000);
            std::string slice(1 + random() % 3000, '\0');
            in.Seek(offset);
            in.Read(slice.data(), static_cast<uint32_t>(slice.size()));
            if (slice != contents[file].substr(offset, slice.size())) ++mismatches;
        }
        return mismatches;
    };
    int threadMismatches = -1;
    std::thread other([&] { threadMismatches = reader(1, 400); });
    const int mainMismatches = reader(2, 400);
    // The thread writes threadMismatches without a lock, so it may be read only after the join.
    // The initial -1 fails the check if no result was stored.
    other.join();
    EXPECT_EQ(mainMismatches, 0);
    EXPECT_EQ(threadMismatches, 0);
}
