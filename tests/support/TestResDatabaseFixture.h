#pragma once

// A game database for a test: "base/data/GameData.cff" written into a temporary working folder and loaded
// by CResMain, with critical-error boxes recorded.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FsFileSystem.h"
#include "OsPath.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

inline FmtResChunk ResChunk(uint16_t id, uint16_t version, std::vector<std::string> entries) {
    return FmtResChunk{id, version, std::move(entries), false};
}

// A game database built from files written into a temporary working folder; critical-error boxes are
// recorded and answered with Ignore, so a getter goes on after its report.
class ResDatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        CResMain::DestroyTheInstance();
        CFsFileSystem::GetInstance();
    }
    void TearDown() override { CResMain::DestroyTheInstance(); }

    void Write(const std::string& relative, const std::string& bytes) {
        dir.WriteFile(relative, bytes);
        os::ForgetResolvedPaths();
    }
    void GameData(const std::string& root, const std::vector<FmtResChunk>& chunks) {
        Write(root + "/data/GameData.cff", FmtResWriteFile(chunks));
    }
    CResMain& Db() { return CResMain::GetInstance(); }

    // The "Message: " part of every box shown so far.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const auto& box : boxes.Requests()) {
            const size_t at = box.text.find("Message: ");
            messages.push_back(at == std::string::npos ? box.text : box.text.substr(at + 9));
        }
        return messages;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes;
};
