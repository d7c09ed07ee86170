/*
 * Answers questions about paths by asking the operating system and, where packed files count, the
 * pak registry. Failures of the system calls become CFsExceptions or plain return values,
 * depending on the operation. Access recording runs from RecordFileAccess through
 * GetDiagnosticsPath to GetHomeDirectory, which creates the folders on first need. The diagnostics
 * folder and the started flag of the access list belong to the process, while the set of recorded
 * paths belongs to the instance.
 */
#include "FsFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "BaseStreamException.h"
#include "FsFile.h"
#include "FsFileInput.h"
#include "FsFileOutput.h"
#include "IFsPakFiles.h"
#include "OsDirectory.h"
#include "OsDocuments.h"
#include "OsFile.h"
#include "OsPath.h"

namespace {
// Process-wide: fixed by the first home-folder request, kept across file-system instances.
std::string g_DiagnosticsDirectory;
// Set once the access list has been emptied; a later file-system instance then appends instead of
// wiping it.
bool g_AccessListStarted = false;

constexpr uint32_t kCopyBlock = 1048576;

void CreateFolder(const std::string& path) {
    if (!os::DirectoryCreate(path))
        throw CFsException(11, path, "Cannot create path. Code: " + std::to_string(os::LastError()));
}
}  // namespace

CFsFileSystem::~CFsFileSystem() {
    FsGetPakFiles().CloseAll();
}

void CFsFileSystem::ResetProcessState() {
    g_DiagnosticsDirectory.clear();
    g_AccessListStarted = false;
}

std::string CFsFileSystem::GetHomeDirectory(const std::string& folderName) {
    std::string documents;
    if (!os::GetDocumentsFolder(documents)) throw CFsException(10, folderName, "Homedoc directory.");
    std::string result = documents;
    // An empty folder name creates nothing and leaves the diagnostics folder unset; the result is
    // the documents folder itself.
    if (!folderName.empty()) {
        result += "\\" + folderName;
        if (!DirectoryExists(result)) CreateFolder(result);
        if (g_DiagnosticsDirectory.empty()) {
            const std::string diagnostics = result + "\\Diag";
            if (!DirectoryExists(diagnostics)) CreateFolder(diagnostics);
            // Stored only after the folder exists: if creation throws, the next call tries again.
            g_DiagnosticsDirectory = diagnostics;
        }
    }
    return result + "\\";
}

std::string CFsFileSystem::GetDiagnosticsPath(const std::string& fileName) {
    // Called for its side effect: it either sets g_DiagnosticsDirectory or throws.
    if (g_DiagnosticsDirectory.empty()) GetHomeDirectory(kGameFolderName);
    return g_DiagnosticsDirectory + "\\" + fileName;
}

void CFsFileSystem::SetFallbackDirectory() {
    m_FallbackDirectory = os::CurrentDirectory();
}

std::vector<std::string> CFsFileSystem::GetDiskPaths(const std::string& path) const {
    // FileExists relies on the positions: index 0 is the path as given, index 1 exists only when
    // the fallback applies.
    std::vector<std::string> paths{path};
    if (!m_FallbackDirectory.empty() && !os::IsAbsolutePath(path))
        paths.push_back(m_FallbackDirectory + "\\" + path);
    return paths;
}

bool CFsFileSystem::DiskFileReadable(const std::string& path) const {
    // A name with wildcards can be searched for but never opened.
    if (path.find_first_of("*?") != std::string::npos) return false;
    CFsFile file;
    // Opening is the test, so a file that exists but cannot be opened for reading counts as not
    // readable.
    return file.Open(path, CFsFile::eRead, CFsFile::eBinary, false, false);
}

bool CFsFileSystem::FileExists(const std::string& path) {
    const std::vector<std::string> disk = GetDiskPaths(path);
    // Any hit gives true, so the order of the three checks does not change the answer.
    if (DiskFileReadable(disk[0])) return true;
    if (FsGetPakFiles().HasFile(path)) return true;
    return disk.size() > 1 && DiskFileReadable(disk[1]);
}

bool CFsFileSystem::DirectoryExists(const std::string& path) {
    std::vector<os::DirectoryEntry> entries;
    // The first entry is looked at only after Found. A plain file of that name falls through to
    // the pak registry.
    if (os::FindFiles(path, entries) == os::FindResult::Found && entries.front().directory) return true;
    return FsGetPakFiles().HasDirectory(path);
}

int CFsFileSystem::GetFileAccess(const std::string& path) {
    // A packed file is reported as 1 + 2, readable but not writable. The fallback directory is not
    // consulted here.
    if (!os::FileAccess(path, os::FileAccessCheck::Exists)) return FsGetPakFiles().HasFile(path) ? 3 : 0;
    int access = 1;
    if (os::FileAccess(path, os::FileAccessCheck::Read)) access += 2;
    if (os::FileAccess(path, os::FileAccessCheck::Write)) access += 4;
    return access;
}

bool CFsFileSystem::SetFileAttributes(const std::string& path, int access) {
    // Only bit 4 counts: 7 makes the file writable, 3 makes it read-only.
    return os::FileSetReadOnly(path, (access & 4) == 0);
}

int CFsFileSystem::DeleteFile(const std::string& path) {
    if (os::FileRemove(path)) return 1;
    // Only a failed existence check with ENOENT counts as "no such file"; every other failed
    // removal throws.
    if (!os::FileAccess(path, os::FileAccessCheck::Exists) && os::LastError() == ENOENT) return 0;
    throw CFsException(9, path, "File could not be deleted");
}

int CFsFileSystem::RenameFile(const std::string& oldPath, const std::string& newPath) {
    if (!os::FileRename(oldPath, newPath)) throw CFsException(12, oldPath, "File could not be renamed");
    return 1;
}

std::string CFsFileSystem::GetTempFileName(const std::string& prefix, const std::string& directory) {
    return os::TempFileName(prefix, directory);
}

uint32_t CFsFileSystem::GetFileSize(const std::string& path) {
    return CFsFileInput(path).GetSize();
}

void CFsFileSystem::CopyFile(const std::string& source, const std::string& destination) {
    // The source is opened before the destination, so a missing source throws while the
    // destination is still untouched.
    CFsFileInput in(source);
    // Truncating the destination would destroy the source.
    if (!in.IsPacked() && os::FileIsSame(in.GetName(), destination)) return;
    CFsFileOutput out(destination);
    // At least one byte, so an empty source still has a valid block. A source of 3000000 bytes is
    // copied as 1048576, 1048576 and 902848.
    std::vector<char> block(std::min(kCopyBlock, std::max(in.GetSize(), 1u)));
    for (uint32_t left = in.GetSize(); left > 0;) {
        const uint32_t count = std::min(left, uint32_t(block.size()));
        in.Read(block.data(), count);
        out.Write(block.data(), count);
        left -= count;
    }
}

void CFsFileSystem::RegisterPaks(const std::string& base) {
    // A gap in the numbering is skipped and does not end the search. Ascending order matters
    // because a later archive overrides the same paths of an earlier one.
    for (int n = 0; n <= 98; ++n) {
        const std::string name = base + (n < 10 ? "0" : "") + std::to_string(n) + ".pak";
        if (FileExists(name)) FsGetPakFiles().OpenPakFile(name);
    }
}

void CFsFileSystem::ClosePaks() {
    FsGetPakFiles().CloseAll();
}

void CFsFileSystem::SetFileAccessRecording(bool on, const std::string& listName) {
    // RecordFileAccess does not test this flag; callers ask IsRecordingFileAccess first.
    m_Recording = on;
    m_AccessListName = listName.empty() ? "FileAccessLog.txt" : listName;
}

bool CFsFileSystem::HasRecordedFileAccess(const std::string& path) const {
    std::string normal = path;
    IFsPakFiles::NormalizePath(normal);
    return m_RecordedPaths.count(normal) != 0;
}

void CFsFileSystem::RecordFileAccess(const std::string& path) {
    std::string normal = path;
    IFsPakFiles::NormalizePath(normal);
    if (m_RecordedPaths.count(normal)) return;
    const std::string list = GetDiagnosticsPath(m_AccessListName);
    if (!g_AccessListStarted) {
        // Opening without append empties the list. The object's scope ends before the list is
        // opened again for appending.
        CFsFileTextOutput truncate(list);
        g_AccessListStarted = true;
    }
    {
        CFsFileTextOutput out(list, true);
        out.Write(normal + "\n");
    }
    // Remembered only after the write succeeded; if it throws, the next access to the path tries
    // again.
    m_RecordedPaths.insert(normal);
}
