#include "TestResDatabase.h"

#include "FsFileSystem.h"
#include "OsPath.h"
#include "ResMain.h"
#include "TestChunkFile.h"
#include "TestTempDir.h"

std::string TestResChunkPayload(const std::vector<std::string>& entries) {
    TestBlobWriter w;
    w.U32(uint32_t(entries.size()));
    for (const std::string& e : entries) w.Bytes(e);
    return w.Data();
}

std::string TestResWriteFile(const std::vector<TestResChunk>& chunks) {
    std::vector<TestCnkChunk> out;
    for (const TestResChunk& c : chunks) {
        TestCnkChunk chunk;
        chunk.id = c.id;
        chunk.key = 0;
        chunk.version = c.version;
        chunk.payload = TestResChunkPayload(c.entries);
        chunk.compressed = c.compressed;
        out.push_back(chunk);
    }
    out.push_back(TestCnkChunk{});  // id 0 ends a format-3 file
    return TestCnkWriteFile(TestCnkFileHeader{}, out);
}

std::string TestResTextEntry(uint32_t id, const std::vector<std::u16string>& texts) {
    TestBlobWriter w;
    w.U32(id);
    for (const std::u16string& t : texts) w.WStr(t);
    return w.Data();
}

TestResFigureData::TestResFigureData(uint8_t raceId, uint32_t unitNumber) {
    race.id = raceId;
    unit.number = unitNumber;
    unit.kind = 2;
    unit.health = 100;
    unit.race = raceId;
}

std::string TestResFigureData::File() const {
    std::vector<TestResChunk> chunks = {TestResChunk{9004, 1, {TestBlob(race)}, false},
                                        TestResChunk{9006, 1, {TestBlob(unit, part)}, false}};
    chunks.insert(chunks.end(), more.begin(), more.end());
    return TestResWriteFile(chunks);
}

void TestResLoadGameData(const TestTempDir& dir, const std::string& gameData) {
    CResMain::DestroyTheInstance();
    CFsFileSystem::GetInstance();
    dir.WriteFile("base/data/GameData.cff", gameData);
    os::ForgetResolvedPaths();
    CResMain::GetInstance();
}
