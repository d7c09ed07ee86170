#pragma once

#include <filesystem>
#include <string>

// A fresh temporary folder, removed with everything in it when the object goes.
class TestTempDir {
public:
    TestTempDir();
    ~TestTempDir();
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& relative) const { return m_Path / relative; }

    // Writes `bytes` to the relative path, creating folders on the way.
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;

private:
    std::filesystem::path m_Path;
};

// Points HOME and the working directory at a temporary folder for the scope; XDG_DOCUMENTS_DIR and
// XDG_CONFIG_HOME are unset, so the documents folder is found below the temporary HOME.
class TestScopedHome {
public:
    explicit TestScopedHome(const std::filesystem::path& home, bool alsoChangeWorkingDirectory = true);
    ~TestScopedHome();

private:
    std::string m_OldHome, m_OldDocs, m_OldConfig;
    bool m_HadHome = false, m_HadDocs = false, m_HadConfig = false;
    std::filesystem::path m_OldCwd;
    bool m_ChangedCwd;
};
