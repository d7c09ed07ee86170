#include "TestResDatabase.h"

#include "FsFileSystem.h"
#include "OsPath.h"
#include "ResMain.h"
#include "TestTempDir.h"

TestResFigureData::TestResFigureData(uint8_t raceId, uint32_t unitNumber) {
    race.id = raceId;
    unit.number = unitNumber;
    unit.kind = 2;
    unit.health = 100;
    unit.race = raceId;
}

std::string TestResFigureData::File() const {
    std::vector<FmtResChunk> chunks = {FmtResChunk{9004, 1, {FmtBlob(race)}, false},
                                       FmtResChunk{9006, 1, {FmtBlob(unit, part)}, false}};
    chunks.insert(chunks.end(), more.begin(), more.end());
    return FmtResWriteFile(chunks);
}

void TestResLoadGameData(const TestTempDir& dir, const std::string& gameData) {
    CResMain::DestroyTheInstance();
    CFsFileSystem::GetInstance();
    dir.WriteFile("base/data/GameData.cff", gameData);
    os::ForgetResolvedPaths();
    CResMain::GetInstance();
}
