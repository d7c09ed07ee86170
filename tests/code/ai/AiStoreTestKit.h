#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AiDataStore.h"
#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "OsPath.h"
#include "TestTempDir.h"

// A working folder of its own (the AI's data files go below it) and no store left from another test.
class AiStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        CAiDataStore::DestroyInstance();
        CFsFileSystem::GetInstance();
        CDbgLogger::GetInstance().ClearConsole();
    }
    void TearDown() override { CAiDataStore::DestroyInstance(); }

    void Write(const std::string& relative, const std::string& bytes) {
        dir.WriteFile(relative, bytes);
        os::ForgetResolvedPaths();
    }
    static std::vector<std::string> ConsoleLines() {
        const CDbgLogger& log = CDbgLogger::GetInstance();
        std::vector<std::string> lines;
        for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) lines.push_back(log.GetConsoleLine(i));
        return lines;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
};

// The chunk file the store writes in `mode`.
inline std::string AiSavedFile(const CAiDataStore& store, int mode) {
    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 1, 1, false);
        store.Save(writer, mode);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// A chunk file holding one chunk 3000 of that version.
inline std::string AiChunkFile(uint16_t version, const std::string& payload) {
    return FmtCnkWriteFile({}, {FmtCnkChunk{CAiDataStore::kChunk, 0, version, payload, false, {}, {}, {}}});
}

inline void AiLoadFile(CAiDataStore& store, const std::string& bytes, int mode) {
    CCnkFileInput in(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "ai.map");
    store.Load(in, mode);
}
