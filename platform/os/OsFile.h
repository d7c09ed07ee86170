#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The low-level file services the engine's file streams and file system stand on, in place of the C
// runtime's low-level file interface. Paths are the engine's: either separator, any case; each is resolved
// case-insensitively on the way in (OsPath.h). Handles are plain integers, -1 when invalid. Functions that
// fail return -1 / false and leave the reason in LastError(); none throws.
//
// Sharing: Linux has no share modes. Every open by path takes an advisory lock on the file for the handle's
// lifetime: shared for ordinary opens, exclusive for exclusive ones, both non-blocking, so an exclusive open
// fails while anybody else has the file open and nobody opens a file held exclusively. Duplicates take none.
//
// Read-only attribute: a file without its owner-write permission bit is read-only. Opening it for writing,
// deleting it and the write-access test fail with EACCES even for the superuser, as on Windows.
//
// Thread-safe: every function may be called from any thread (handles are used by one thread at a time).
namespace os {

class PathFence;

enum class FileOpenMode { Read, Write, Append };

struct FileOpenOptions {
    FileOpenMode mode = FileOpenMode::Read;
    // Write/Append: deny everybody else reading and writing while open.
    bool exclusive = false;
    // Write: keep the existing contents instead of truncating.
    bool keepContents = false;
};

enum class SeekOrigin { Begin, Current, End };

// Opens a regular file (directories are refused). Write and Append create a missing file (writable);
// Append makes every write land at the end.
int FileOpen(const std::string& path, const FileOpenOptions& options);
// Opens for reading a regular file only, whatever the path leads to, and needs no /proc: the path is walked
// through folder handles (WalkPath, OsPath.h), the entry it leads to is looked at before anything is opened
// (a FIFO, a device, a folder, or a link to one fails with EINVAL), then opened without following a link and
// without waiting, and the open file must be the regular file looked at (same device and inode). `realPath`
// receives the path the walk found, every link resolved: the folders on the way were held open, so a link
// changed meanwhile cannot make it name another file. On a failure it receives where the name leads, as far
// as the disk has it (PathLeadsTo). Shares as FileOpen. With a fence, the walk keeps to it (PathFence) and
// the folder the file was opened in must lie in it once the file is open, judged by handle; else EXDEV.
int FileOpenRegular(const std::string& path, std::string& realPath, const PathFence* fence = nullptr);
bool FileClose(int handle);
// An independent handle on the same open file with the same access and its own file position, starting at
// 0 (unlike dup, whose handles share one position). Reopened through /proc/self/fd; where /proc is not
// mounted, by `path`, the name the handle was opened by, while that leads to the same file. -1 on failure.
int FileDuplicate(int handle, const std::string& path);

// Raw transfers: the byte count moved, -1 on error.
int64_t FileRead(int handle, void* buffer, size_t count);
int64_t FileWrite(int handle, const void* buffer, size_t count);
// Text-mode transfers. Writing turns every line-feed byte into a carriage return and a line feed and
// returns the count of source bytes written. Reading turns CR LF into LF, so it may deliver fewer bytes than
// asked before the end of the file.
int64_t FileWriteText(int handle, const void* buffer, size_t count);
int64_t FileReadText(int handle, void* buffer, size_t count);

// 64-bit seek; the new position, or -1.
int64_t FileSeek(int handle, int64_t offset, SeekOrigin origin);
int64_t FileTell(int handle);
int64_t FileLength(int handle);
// 1 at or past the end, 0 before it, -1 on error.
int FileIsEof(int handle);

// Access tests on a file or directory: exists, may be read, may be written (false for read-only files).
enum class FileAccessCheck { Exists, Read, Write };
bool FileAccess(const std::string& path, FileAccessCheck check);
// Sets the read-only attribute (clears every write bit) or clears it (sets the owner-write bit).
bool FileSetReadOnly(const std::string& path, bool readOnly);
// Deletes a file (not a directory); ENOENT when there is none, EACCES when it is read-only.
bool FileRemove(const std::string& path);
// Renames a file or directory; fails (EEXIST) when the new path exists, as on Windows.
bool FileRename(const std::string& oldPath, const std::string& newPath);
bool DirectoryCreate(const std::string& path);
// True when both paths name the same existing file.
bool FileIsSame(const std::string& a, const std::string& b);

// A new empty file "<directory>/<prefix>XXXXXX" with a unique suffix, created so nobody else can take the
// name; an empty directory means the platform's temporary folder ($TMPDIR, else /tmp). Empty on failure.
std::string TempFileName(const std::string& prefix, const std::string& directory);

// The absolute, lexically normalised form of the path against the working directory, with "/" separators;
// empty when the working directory cannot be read or the path is empty.
std::string FullPath(const std::string& path);
// The working directory; empty when it cannot be read.
std::string CurrentDirectory();

// The error number of the calling thread's last failure.
int LastError();

}  // namespace os
