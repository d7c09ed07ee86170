/*
 * Cuts a path into drive, directory, title and extension, where the four joined again give the
 * original string. Each part getter splits the stored path afresh; only the full path comes from
 * the operating system.
 */
#include "FsPath.h"

#include "OsFile.h"

namespace {
struct SParts {
    std::string drive, directory, title, extension;
};

SParts Split(const std::string& path) {
    SParts parts;
    size_t start = 0;
    // Any second-character colon marks a drive, so C:tower.map gives C:, no directory and tower.
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    const size_t lastSeparator = path.find_last_of("\\/");
    size_t nameStart = start;
    if (lastSeparator != std::string::npos && lastSeparator >= start) {
        parts.directory = path.substr(start, lastSeparator + 1 - start);
        nameStart = lastSeparator + 1;
    }
    const std::string name = path.substr(nameStart);
    // Searching the name alone keeps directory dots out: \maps.old\tower has no extension, while
    // .map is all extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        parts.title = name;
    } else {
        parts.title = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
    return parts;
}
}  // namespace

std::string CFsPath::GetDrive() const {
    return Split(m_Path).drive;
}
std::string CFsPath::GetDirectory() const {
    return Split(m_Path).directory;
}
std::string CFsPath::GetFileTitle() const {
    return Split(m_Path).title;
}
std::string CFsPath::GetExtension() const {
    return Split(m_Path).extension;
}
std::string CFsPath::GetFullPath() const {
    return os::FullPath(m_Path);
}
