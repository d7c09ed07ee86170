#pragma once

#include <string>

// A path split into its parts by the Windows rules ("\" and "/" both separate): for C:\maps\old\tower.map
// the drive C:, the directory \maps\old\, the title tower and the extension .map. Never normalises.
class CFsPath {
public:
    explicit CFsPath(const std::string& path) : m_Path(path) {}

    std::string GetString() const { return m_Path; }
    std::string GetDrive() const;
    // Without the drive, with the trailing separator; empty when the path has no separator.
    std::string GetDirectory() const;
    // The file name without directory and extension.
    std::string GetFileTitle() const;
    // From the last dot of the file name on; empty when it has none.
    std::string GetExtension() const;
    // The absolute form against the working directory (native separators); empty when that fails.
    std::string GetFullPath() const;

private:
    std::string m_Path;
};
