/*
 * Gives each test an empty home and a process without leftover singletons. Set-up and tear-down
 * both destroy the singletons, then reset the file system's process-wide state; the home is made
 * after that and released after it, so no singleton outlives the home it was used with.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BaseSingleton.h"
#include "FsFileSystem.h"
#include "TestTempDir.h"

// A fresh home (documents folder, game folder, working directory) with no singletons alive, per test.
class DiagTestHome : public testing::Test {
protected:
    void SetUp() override {
        CBaseSingleton::DestroyAll();
        CFsFileSystem::ResetProcessState();
        m_Home = std::make_unique<TestScopedHome>(m_Dir.Path());
    }
    void TearDown() override {
        CBaseSingleton::DestroyAll();
        CFsFileSystem::ResetProcessState();
        m_Home.reset();
    }

    // Starts afresh in an emptied home folder (for tables of cases).
    void Restart() {
        // Singletons go before their files do.
        TearDown();
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path())) std::filesystem::remove_all(entry);
        SetUp();
    }

    std::filesystem::path GameFolder() const { return m_Dir.Path() / "Documents" / "Korvath2"; }
    std::filesystem::path DiagFile(const std::string& name) const { return GameFolder() / "Diag" / name; }

    TestTempDir m_Dir;
    std::unique_ptr<TestScopedHome> m_Home;
};

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}
