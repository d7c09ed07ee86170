#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseSingleton.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "Config.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "LogTestKit.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"

namespace {
FmtCnkChunk Chunk(uint16_t id, uint16_t version, std::string payload) {
    FmtCnkChunk chunk;
    chunk.id = id;
    chunk.version = version;
    chunk.payload = std::move(payload);
    return chunk;
}
}  // namespace

TEST(LogMapLoad, AFileWithoutTheWorldIsRefusedAndLeavesNothingBehind) {
    // The map information as the editor stores it: type, value, three names, level range, no image.
    const std::string mapInfo =
        FmtBlobWriter().U8(1).U32(7).Str("save").Str("in game").Str("loading").U32(1).U32(5).U32(0).Data();
    const struct {
        const char* name;
        std::vector<FmtCnkChunk> chunks;
    } cases[] = {
        {"no chunks", {}},
        {"only the map information", {Chunk(9010, 1, mapInfo)}},
        {"an empty world chunk", {Chunk(9010, 1, mapInfo), Chunk(1000, 2, "")}},
        {"a world chunk of an unknown version", {Chunk(1000, 7, "whatever")}},
    };
    // The process-wide file system and log, which the AI data store opens when it reads its data files on the
    // way, and the configuration, which the script host reads, are not the map's.
    CFsFileSystem::GetInstance();
    CDbgLogger::GetInstance();
    CConfig::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogWorldGuard guard;
        const size_t singletons = CBaseSingleton::GetRegistry().size();
        const std::string bytes = FmtCnkWriteFile({}, c.chunks);
        CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                             "broken.map");
        CLogTriggerEditor trigger(10.0f);
        try {
            CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
            ADD_FAILURE() << "a map without a world was opened";
        } catch (const CBaseFileError& e) {
            EXPECT_EQ(e.GetFileName(), "broken.map");
            const std::string text = BaseDescribeException(e);
            EXPECT_NE(text.find("broken.map: "), std::string::npos) << text;
            EXPECT_NE(text.find("chunk 1000"), std::string::npos) << text;
        }
        EXPECT_FALSE(CGdIdAdministration::HasInstance());
        EXPECT_FALSE(CGdTriggerManager::HasInstance());
        EXPECT_EQ(CBaseSingleton::GetRegistry().size(), singletons);
    }
}
