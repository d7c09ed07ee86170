#include <gtest/gtest.h>

#include <string>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "TestTempDir.h"

// The chunk files over real files: opened by name through the file system.

TEST(CnkFileDisk, WritesAndReadsBackAFile) {
    TestTempDir dir;
    const std::string path = (dir / "a.map").string();
    {
        CCnkFileOutput writer(path, 1, 42, true);
        writer.BeginChunk(9000, 0, 3, 0x40000)->Write("setup", 5);
        EXPECT_TRUE(writer.EndChunk());
        writer.BeginChunk(1000, 0, 2, 0)->Write("world", 5);
        EXPECT_TRUE(writer.EndChunk());
        EXPECT_TRUE(writer.IsEof());
    }
    const FmtCnkFile parsed = FmtCnkReadFile(dir.ReadFile("a.map"));
    EXPECT_EQ(parsed.header.callerWordB, 42u);
    ASSERT_EQ(parsed.chunks.size(), 2u);
    EXPECT_EQ(parsed.chunks[1].payload, "world");

    CCnkFileInput reader(path);
    EXPECT_EQ(reader.GetFileName(), path);
    EXPECT_EQ(reader.GetCallerWordB(), 42u);
    CBaseMemoryStreamInput* in = reader.OpenChunk(9000, 0, 3);
    ASSERT_NE(in, nullptr);
    char text[5];
    in->Read(text, 5);
    EXPECT_EQ(std::string(text, 5), "setup");
}

TEST(CnkFileDisk, OpenErrors) {
    TestTempDir dir;
    const std::string missing = (dir / "missing.map").string();
    try {
        CCnkFileInput reader(missing);
        FAIL();
    } catch (const CCnkException& e) {
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_EQ(e.GetMessage(), "File not found");
        EXPECT_EQ(e.GetFileName(), missing);
    }

    FmtCnkChunk chunk;
    chunk.id = 1;
    chunk.payload = "abc";
    dir.WriteFile("cut.map", FmtCnkWriteFile({}, {chunk}).substr(0, 30));
    try {
        CCnkFileInput reader((dir / "cut.map").string());
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetMessage(), "Could not read all data.");
    }

    EXPECT_THROW(CCnkFileOutput((dir / "no/such/folder/x.map").string(), 1, 0, false), CFsException);
    CFsFileSystem::DestroyTheInstance();
}
