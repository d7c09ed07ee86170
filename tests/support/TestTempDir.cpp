/*
 * Gives tests a private folder and a private home. The folder's object creates it and deletes it
 * at the end of its scope. The scoped home saves the environment, redirects it, and puts it back
 * when destroyed. The environment and the working directory belong to the whole process, so scopes
 * must end in reverse order of their start.
 */
#include "TestTempDir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "Config.h"
#include "FsFileSystem.h"

namespace fs = std::filesystem;

TestTempDir::TestTempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("kv2test-" + std::to_string(rd()));
        // Returns false when the folder already exists, so an existing one is not taken over and
        // another name is tried.
        if (fs::create_directory(candidate)) {
            m_Path = candidate;
            return;
        }
    }
    throw std::runtime_error("TestTempDir: cannot create a temporary folder");
}

TestTempDir::~TestTempDir() {
    std::error_code ec;
    // Read-only files left by tests must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(m_Path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Runs before the iterator steps into a folder, so one left without owner access can still
        // be entered.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The error code form does not throw, as a destructor must not.
    fs::remove_all(m_Path, ec);
}

void TestTempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
    const fs::path target = m_Path / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open shows here too, since the stream stays in its failed state.
    if (!out) throw std::runtime_error("TestTempDir: cannot write " + target.string());
}

std::string TestTempDir::ReadFile(const std::string& relative) const {
    std::ifstream in(m_Path / relative, std::ios::binary);
    if (!in) throw std::runtime_error("TestTempDir: cannot read " + relative);
    std::ostringstream s;
    // An empty file sets the fail bit on the string stream, but the result is still an empty
    // string.
    s << in.rdbuf();
    return s.str();
}

TestScopedHome::TestScopedHome(const fs::path& home, bool alsoChangeWorkingDirectory)
    : m_ChangedCwd(alsoChangeWorkingDirectory) {
    // The flag tells an unset variable from an empty one, and the text is copied because setenv
    // may invalidate the pointer.
    if (const char* h = std::getenv("HOME")) m_HadHome = true, m_OldHome = h;
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR")) m_HadDocs = true, m_OldDocs = d;
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) m_HadConfig = true, m_OldConfig = c;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    // The configuration keeps the path of the home it was first made in, and the file system the diagnostics
    // folder it first found; both follow the home instead, so no later test writes into a removed folder.
    CConfig::DestroyTheInstance();
    CFsFileSystem::ResetProcessState();
    if (m_ChangedCwd) {
        m_OldCwd = fs::current_path();
        // The folder must already exist, or this throws.
        fs::current_path(home);
    }
}

TestScopedHome::~TestScopedHome() {
    // Leaves the temporary folder first, so its removal afterwards does not take away the current
    // directory.
    if (m_ChangedCwd) {
        std::error_code ec;
        fs::current_path(m_OldCwd, ec);
    }
    if (m_HadHome) setenv("HOME", m_OldHome.c_str(), 1);
    else unsetenv("HOME");
    if (m_HadDocs) setenv("XDG_DOCUMENTS_DIR", m_OldDocs.c_str(), 1);
    else unsetenv("XDG_DOCUMENTS_DIR");
    if (m_HadConfig) setenv("XDG_CONFIG_HOME", m_OldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    // Dropped again once the variables are back, so nothing made during the scope keeps the
    // temporary home.
    CConfig::DestroyTheInstance();
    CFsFileSystem::ResetProcessState();
}
