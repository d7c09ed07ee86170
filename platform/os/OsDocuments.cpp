/*
 * Finds the documents folder by trying the environment, the user-dirs.dirs file and a default
 * below the home folder, in that order. The first usable answer is created if needed, and the
 * caller's string is assigned only once the folder is known to exist.
 */
#include "OsDocuments.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace os {
namespace {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Holds the text that the entry's pointers refer to, so pw_dir has to be copied into the
    // returned string before this goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves result null.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir)
        return result->pw_dir;
    return {};
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a quoted "$HOME/..." or absolute path; empty otherwise.
std::string FromUserDirs(const std::string& home) {
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/')
        config = c;
    else
        config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // Commented-out and other lines fail this comparison; malformed values further down are
        // skipped too, and the search goes on.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        const size_t close = value.rfind('"');
        // The only quote is the opening one, so the value is unterminated.
        if (close == 0) continue;
        std::string raw = value.substr(1, close - 1), unescaped;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            unescaped += raw[i];
        }
        // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs".
        if (unescaped.rfind("$HOME", 0) == 0) return home + unescaped.substr(5);
        if (!unescaped.empty() && unescaped[0] == '/') return unescaped;
    }
    return {};
}

}  // namespace

bool GetDocumentsFolder(std::string& folder) {
    std::string result;
    if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env == '/') result = env;
    const std::string home = HomeFolder();
    if (result.empty() && !home.empty()) result = FromUserDirs(home);
    if (result.empty() && !home.empty()) result = home + "/Documents";
    if (result.empty()) return false;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(result, ec);
    // This check decides the outcome, whatever error the creation reported.
    if (!std::filesystem::is_directory(result, ec)) return false;
    folder = result;
    return true;
}

}  // namespace os
