#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "BaseSingleton.h"

// Questions about files by path, answered from the disk and the pak archives (IFsPakFiles.h): existence,
// access, the user's game folder and its diagnostics folder, deleting, renaming, copying, temporary names,
// the fallback directory and the file-access list. Paths are the engine's (Windows form, either separator,
// any case). Main thread only; the pak registry locks itself.
class CFsFileSystem : public TBaseSingleton<CFsFileSystem> {
public:
    // The game's folder in the user's documents; the diagnostics folder is fixed below it when nothing
    // asked for the home folder before the diagnostics folder was needed.
    static constexpr const char* kGameFolderName = "Korvath2";

    CFsFileSystem() = default;
    ~CFsFileSystem() override;  // closes every pak archive

    // The user's documents folder + "\" + `folderName` + "\", creating the folder and its "Diag" sub-folder;
    // the first call with a folder name fixes the diagnostics folder for the process. Throws CFsException
    // 10 "Homedoc directory." (no documents folder) or 11 "Cannot create path. Code: <errno>".
    std::string GetHomeDirectory(const std::string& folderName);
    // The diagnostics folder + "\" + `fileName`. When no home folder was asked for yet, the game's folder
    // (kGameFolderName) is set up first, so the file never lands at the root of the file system; its errors
    // pass through.
    std::string GetDiagnosticsPath(const std::string& fileName);

    void SetFallbackDirectory();  // the current working directory
    void SetFallbackDirectoryPath(const std::string& path) { m_FallbackDirectory = path; }
    void ClearFallbackDirectory() { m_FallbackDirectory.clear(); }
    const std::string& GetFallbackDirectory() const { return m_FallbackDirectory; }
    bool HasFallbackDirectory() const { return !m_FallbackDirectory.empty(); }
    // The disk paths a file input tries for `path`, in order: the path itself, then (relative paths only,
    // with a fallback directory set) the fallback directory + "\" + path. The pak archives come after them.
    std::vector<std::string> GetDiskPaths(const std::string& path) const;

    // A regular file on disk that opens for reading (not held exclusively by anybody), a packed file, or
    // such a file below the fallback directory.
    bool FileExists(const std::string& path);
    bool DirectoryExists(const std::string& path);
    // 1 exists + 2 readable + 4 writable for a disk path; 3 for a file only a pak archive holds; 0 when
    // missing.
    int GetFileAccess(const std::string& path);
    // Writable when `access` has bit 4, read-only otherwise. False when the disk file cannot be changed.
    bool SetFileAttributes(const std::string& path, int access);
    // 1 when deleted, 0 when there was no such file; throws CFsException 9 "File could not be deleted".
    int DeleteFile(const std::string& path);
    // 1; throws CFsException 12 "File could not be renamed" (also when the new path exists).
    int RenameFile(const std::string& oldPath, const std::string& newPath);
    // A new empty file with a unique name in `directory` (the temporary folder when empty); empty on failure.
    std::string GetTempFileName(const std::string& prefix, const std::string& directory);
    // The size as CFsFileInput sees it (disk, fallback, pak); its open errors pass through.
    uint32_t GetFileSize(const std::string& path);
    // Copies through CFsFileInput and CFsFileOutput in blocks of at most 1 MiB; the destination is created or
    // truncated. Copying a disk file onto itself leaves it as it is. Stream errors pass through.
    void CopyFile(const std::string& source, const std::string& destination);

    // Opens base00.pak .. base98.pak (those FileExists finds) in ascending order.
    void RegisterPaks(const std::string& base);
    void ClosePaks();

    // An empty list name selects "FileAccessLog.txt" (in the diagnostics folder).
    void SetFileAccessRecording(bool on, const std::string& listName);
    bool IsRecordingFileAccess() const { return m_Recording; }
    // Appends the normalised path and a line break to the access list, once per path and run; the list is
    // truncated by the first write of the run. File errors pass through.
    void RecordFileAccess(const std::string& path);
    // Whether the access list holds the path already (RecordFileAccess then adds nothing).
    bool HasRecordedFileAccess(const std::string& path) const;

    // Forgets the process-wide diagnostics folder and the access-list start (for tests, which set up
    // several homes in one process).
    static void ResetProcessState();

private:
    bool DiskFileReadable(const std::string& path) const;

    std::string m_FallbackDirectory;
    bool m_Recording = false;
    std::string m_AccessListName;
    std::unordered_set<std::string> m_RecordedPaths;
};
