#pragma once

// The sample data root the tool tests read: one root for the whole test binary, the fixture that makes it
// the working directory, and the one that also opens maps there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AiServices.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"
#include "GdWaterRegistry.h"
#include "OsPath.h"
#include "ResMain.h"
#include "SampleData.h"
#include "ScriptServices.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

inline std::string ReadDisk(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One root for the whole binary, written through the entry point ./run.sh uses into a missing folder.
inline const std::filesystem::path& SampleFolder() {
    static std::unique_ptr<TestTempDir> dir;
    static std::filesystem::path folder;
    if (!dir) {
        dir = std::make_unique<TestTempDir>();
        folder = dir->Path() / "root";
        std::string message;
        EXPECT_EQ(SampleRun(folder, message), ESampleRun::GENERATED) << message;
        os::ForgetResolvedPaths();
    }
    return folder;
}

// The messages of the critical-error boxes shown.
inline std::vector<std::string> Reports(const TestMessageBoxRecorder& boxes) {
    std::vector<std::string> out;
    for (const os::MessageBoxRequest& r : boxes.Requests()) out.push_back(r.text);
    return out;
}

// The root as working directory (and a temporary home) for the scope; archives closed and game-data
// singletons gone at the end.
class SampleRootTest : public testing::Test {
protected:
    void SetUp() override {
        root = SampleFolder();
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
        os::ForgetResolvedPaths();
        CResMain::DestroyTheInstance();
    }
    void TearDown() override {
        CFsFileSystem::GetInstance().ClosePaks();
        SampleReleaseGameData();
        std::filesystem::current_path(oldCwd);
        os::ForgetResolvedPaths();
    }
    static std::string ReadFs(const std::string& path) {
        CFsFileInput in(path);
        std::string bytes(in.GetSize(), '\0');
        in.Read(bytes.data(), uint32_t(bytes.size()));
        return bytes;
    }

    std::filesystem::path root, oldCwd;
    TestTempDir home;
    TestScopedHome homeScope{home.Path(), false};
    TestMessageBoxRecorder boxes;
};

// The root with the game's AI and script services, as an open of a map needs them. The last water id is
// counted for the whole process and saved with every map: the maps written after the test (the sample root's)
// must not see the waters it made.
class SampleMapOpenTest : public SampleRootTest {
protected:
    void SetUp() override {
        SampleRootTest::SetUp();
        AiInstallServices();
        ScriptInstallServices();
    }
    void TearDown() override {
        CGdWaterRegistry::SetLastWaterId(m_LastWaterId);
        SampleRootTest::TearDown();
    }
    const uint16_t m_LastWaterId = CGdWaterRegistry::GetLastWaterId();
};
