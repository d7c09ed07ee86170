/*
 * Checks opening, reading and writing through the stream classes. An input tries the path as
 * given, then the fallback directory, then the paks, and afterwards behaves the same for either
 * source, which is why some tests run one body over a disk file and a packed one. Failures arrive
 * as exceptions, caught by the Catch helper so that code, message and file name can be compared.
 */
#include <memory>

#include "BaseStreamException.h"
#include "FsFileInput.h"
#include "FsFileOutput.h"
#include "FsTestFixture.h"

namespace fs = std::filesystem;

namespace {
// Sized to what is left from the current position, because asking for more than that throws.
std::string ReadAll(CFsFileInputAbstract& in) {
    std::string bytes(in.GetSize() - in.Tell(), '\0');
    in.Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

}  // namespace

TEST_F(FsTest, DiskBeatsPakAndPakServesWhatTheDiskLacks) {
    dir.WriteFile("Base/Data/Both.txt", "from disk");
    paks.Add("base\\data\\both.txt", "from pak");
    {
        CFsFileInput in("base\\data\\both.txt");
        EXPECT_FALSE(in.IsPacked());
        EXPECT_EQ(ReadAll(in), "from disk");
    }
    fs::remove(dir / "Base/Data/Both.txt");
    CFsFileInput in("BASE/DATA/BOTH.TXT");
    EXPECT_TRUE(in.IsPacked());
    // The name stays as the caller wrote it, although the lookup folds case and slashes.
    EXPECT_EQ(in.GetName(), "BASE/DATA/BOTH.TXT");
    EXPECT_EQ(ReadAll(in), "from pak");
}

TEST_F(FsTest, OpenOrderUnchangedThenFallbackThenPak) {
    dir.WriteFile("Game/base/a.txt", "fallback");
    dir.WriteFile("Game/base/b.txt", "fallback b");
    dir.WriteFile("base/b.txt", "working directory");
    paks.Add("base\\a.txt", "pak");
    paks.Add("base\\c.txt", "pak c");
    Fs().SetFallbackDirectoryPath((dir / "Game").string());
    // Dereferencing the temporary pointer gives the lvalue that ReadAll takes, and the stream
    // lives until the end of the statement.
    EXPECT_EQ(ReadAll(*std::make_unique<CFsFileInput>("base\\b.txt")), "working directory");
    EXPECT_EQ(ReadAll(*std::make_unique<CFsFileInput>("base\\a.txt")), "fallback");
    EXPECT_EQ(ReadAll(*std::make_unique<CFsFileInput>("base\\c.txt")), "pak c");
    const std::string absolute = (dir / "base/b.txt").string();
    EXPECT_EQ(ReadAll(*std::make_unique<CFsFileInput>(absolute)), "working directory");
    // Whatever FileExists reports opens.
    for (const char* p : {"base\\a.txt", "base\\b.txt", "base\\c.txt"}) {
        EXPECT_TRUE(Fs().FileExists(p));
        EXPECT_NO_THROW(CFsFileInput{p});
    }
}

TEST_F(FsTest, MissingFileThrowsCodeSeven) {
    CFsException e = Catch([] { CFsFileInput in("base\\missing.txt"); });
    EXPECT_EQ(e.GetCode(), 7);
    EXPECT_EQ(e.GetFileName(), "base\\missing.txt");
    EXPECT_EQ(e.GetMessage(), "Could not open file for read (base\\missing.txt)");
    EXPECT_STREQ(e.what(), "Stream exception: Could not open file for read (base\\missing.txt)");
    Fs().SetFallbackDirectoryPath("/fb");
    e = Catch([] { CFsFileInput in("missing.txt"); });
    // With a fallback directory set, the message names the path below it, joined with a backslash.
    EXPECT_EQ(e.GetMessage(), "Could not open file for read (/fb\\missing.txt)");
}

TEST_F(FsTest, ShortReadsKeepWhatWasThereOnDiskAndInPaks) {
    dir.WriteFile("d.bin", "0123456789");
    paks.Add("p\\d.bin", "0123456789");
    for (const char* path : {"d.bin", "p\\d.bin"}) {
        SCOPED_TRACE(path);
        CFsFileInput in(path);
        EXPECT_EQ(in.GetSize(), 10u);
        char buffer[10] = {};
        in.Read(buffer, 6);
        in.Skip(-2);
        EXPECT_EQ(in.Tell(), 4u);
        in.Seek(6);
        EXPECT_EQ(in.Tell(), 6u);
        // Ten bytes are asked for at position 6 of 10: the four that exist are delivered before
        // the throw.
        CFsException e = Catch([&] { in.Read(buffer, 10); });
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetMessage(), "Could not read all data.");
        EXPECT_EQ(e.GetFileName(), path);
        EXPECT_EQ(in.GetLastReadCount(), 4u);
        EXPECT_EQ(std::string(buffer, 4), "6789");
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(in.BytesLeft(), 0u);
        in.SeekEnd();
        EXPECT_EQ(in.Tell(), 10u);
        // Before the window start: nothing left, never a wrapped-around count.
        in.Seek(0);
        in.Skip(-3);
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(Catch([&] { in.Read(buffer, 1); }).GetCode(), 1);
        EXPECT_EQ(in.GetLastReadCount(), 0u);
    }
}

TEST_F(FsTest, SubStreamsCountFromTheWholeFile) {
    dir.WriteFile("s.bin", "abcdefghij");
    paks.Add("p\\first.bin", "ABCDEFGHIJ");
    paks.Add("p\\second.bin", "neighbour");
    for (const char* path : {"s.bin", "p\\first.bin"}) {
        SCOPED_TRACE(path);
        CFsFileInput in(path);
        // Moved to 8 to show that the sub-stream's offset 2 counts from the start of the file,
        // giving c to g, not from the parent's position.
        in.Seek(8);
        std::unique_ptr<CFsFileInput> sub(in.CreateSubStream(2, 5));
        EXPECT_EQ(sub->GetSize(), 5u);
        EXPECT_EQ(sub->Tell(), 0u);
        EXPECT_EQ(ReadAll(*sub), std::string(path[0] == 's' ? "cdefg" : "CDEFG"));
        EXPECT_EQ(in.Tell(), 8u);  // the parent keeps its position
        // The window claims bytes 8 to 17 of a 10-byte file, so 2 can be read.
        std::unique_ptr<CFsFileInput> past(in.CreateSubStream(8, 10));
        char buffer[10] = {};
        EXPECT_EQ(Catch([&] { past->Read(buffer, 10); }).GetCode(), 1);
        EXPECT_EQ(past->GetLastReadCount(), 2u);  // a window past the entry never reads the neighbour
    }
}

TEST_F(FsTest, CountsReadFromFilesAreBounded) {
    // A string whose length claims more than the file holds fails with the file's read error.
    dir.WriteFile("s.bin", std::string("\xff\xff\xff\x7f", 4) + "abc");
    // The four length bytes, low byte first, are 0x7FFFFFFF or 2147483647, with three bytes behind
    // them.
    CFsFileInput in("s.bin");
    std::string text;
    CFsException e = Catch([&] { in >> text; });
    EXPECT_EQ(e.GetCode(), 1);
    EXPECT_EQ(e.GetMessage(), "Could not read all data.");
}

TEST_F(FsTest, OutputsTruncateKeepAppendAndReadBack) {
    dir.WriteFile("o.bin", "abcdef");
    {
        // The last argument keeps the old contents: XY overwrites ab, "!" replaces e at 4, and
        // position 5 less 3 is 2.
        CFsFileOutput out("O.BIN", false, false, true);
        out.Write("XY", 2);
        EXPECT_EQ(out.GetSize(), 6u);
        out.Seek(4);
        out << (unsigned char)'!';
        out.Skip(-3);
        EXPECT_EQ(out.Tell(), 2u);
    }
    EXPECT_EQ(dir.ReadFile("o.bin"), "XYcd!f");
    {
        // The second argument asks for appending; opening without flags, as further down, empties
        // the file.
        CFsFileOutput out("o.bin", true);
        out.Write("+", 1);
        // Reads from the start of the file while the output is still open, so the "+" must already
        // be visible.
        CFsFileInput back(out);
        EXPECT_EQ(back.GetSize(), 7u);
        EXPECT_EQ(back.GetName(), "o.bin");
        EXPECT_EQ(ReadAll(back), "XYcd!f+");
    }
    { CFsFileOutput out("o.bin"); }
    EXPECT_EQ(dir.ReadFile("o.bin"), "");

    CFsException e = Catch([] { CFsFileOutput out("missing\\dir\\o.bin"); });
    EXPECT_EQ(e.GetCode(), 7);
    EXPECT_EQ(e.GetMessage(), "Could not open file for write/append (missing\\dir\\o.bin)");
    // A text output leaves the path out of its message and gives it solely as the file name.
    e = Catch([] { CFsFileTextOutput out("missing\\dir\\o.txt"); });
    EXPECT_EQ(e.GetCode(), 7);
    EXPECT_EQ(e.GetFileName(), "missing\\dir\\o.txt");
    EXPECT_EQ(e.GetMessage(), "Could not open file for write/append");

    // Linux's /dev/full opens normally and refuses writes for lack of space, so the error has to
    // come from Write itself.
    CFsFileOutput full("/dev/full", false, false, true);
    e = Catch([&] { full.Write("x", 1); });
    EXPECT_EQ(e.GetCode(), 8);
    EXPECT_EQ(e.GetFileName(), "");
    EXPECT_EQ(e.GetMessage(), "Could not write all data");
}

TEST_F(FsTest, TextOutputWritesCrLf) {
    {
        CFsFileTextOutput out("t.txt");
        out.Write(std::string("a\nb"));
        // UTF-16 text goes out as two bytes a character, so this adds c and a zero byte.
        out.Write(std::u16string(u"c"));
    }
    // The explicit length keeps the zero byte, at which a plain literal would be cut.
    EXPECT_EQ(dir.ReadFile("t.txt"), std::string("a\r\nbc\0", 6));
    {
        CFsFileTextOutput out("T.TXT", true);
        out << "line " << 7 << '\n';
    }
    EXPECT_EQ(dir.ReadFile("t.txt"), std::string("a\r\nbc\0line 7\r\n", 14));
}
