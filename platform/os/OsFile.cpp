/*
 * File operations on POSIX descriptors with Windows-like rules added on top: a file without the
 * owner's write bit counts as read-only, opens take advisory locks as sharing modes, and text
 * calls convert line ends. Most calls that take a path pass it through ResolvePath first, while
 * FileOpenRegular walks the path itself and checks what it opened. Failures are reported by the
 * return value with the reason in errno, so clean-up must not disturb errno before the caller
 * reads it. Handles are plain descriptors that the caller closes with FileClose.
 */
#include "OsFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "OsPath.h"

namespace os {
namespace {

// Judged by the mode bit and not by access(), which would let the superuser write anyway. Folders
// and missing files count as writable here, leaving it to the later call to report them.
bool IsReadOnlyFile(const std::string& resolved) {
    struct stat st {};
    return ::stat(resolved.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Restores errno around clean-up calls so the caller sees the first failure.
void CloseKeepingError(int handle) {
    const int saved = errno;
    ::close(handle);
    errno = saved;
}

// Repeats until everything is written, since write may take only part. After an error the bytes
// already written are returned; -1 means that nothing was.
int64_t WriteAll(int handle, const char* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? int64_t(done) : -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

// Repeats short reads until the buffer is full or the file ends, so a result below count means end
// of file or an error after some data.
int64_t ReadAll(int handle, char* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(handle, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? int64_t(done) : -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

}  // namespace

int FileOpen(const std::string& path, const FileOpenOptions& options) {
    const std::string resolved = ResolvePath(path);
    if (resolved.empty()) {
        errno = ENOENT;
        return -1;
    }
    int flags = O_CLOEXEC;
    switch (options.mode) {
        case FileOpenMode::Read:
            flags |= O_RDONLY;
            break;
        case FileOpenMode::Write:
            // O_TRUNC is left out on purpose: the file may only be cut after the lock below is
            // held.
            flags |= O_RDWR | O_CREAT;
            break;
        case FileOpenMode::Append:
            flags |= O_RDWR | O_CREAT | O_APPEND;
            break;
    }
    if (options.mode != FileOpenMode::Read && IsReadOnlyFile(resolved)) {
        errno = EACCES;
        return -1;
    }
    const int handle = ::open(resolved.c_str(), flags, 0666);
    if (handle < 0) return -1;
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
        CloseKeepingError(handle);
        return -1;
    }
    // Opening a folder for reading succeeds on POSIX, so it has to be refused explicitly.
    if (S_ISDIR(st.st_mode)) {
        ::close(handle);
        errno = EISDIR;
        return -1;
    }
    // A reader asking for exclusive use still gets a shared lock.
    const bool exclusive = options.exclusive && options.mode != FileOpenMode::Read;
    // Only a conflicting lock is a sharing violation; file systems without locks open unshared.
    if (::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(handle);
        errno = EACCES;
        return -1;
    }
    // Truncate only once the lock is ours: never cut a file somebody holds exclusively.
    if (options.mode == FileOpenMode::Write && !options.keepContents && ::ftruncate(handle, 0) != 0) {
        CloseKeepingError(handle);
        return -1;
    }
    return handle;
}

// Opens a regular file for reading in steps: walk to the folder, look at the last name, open it
// relative to that folder, then compare the two looks. Each step relies on the descriptor from the
// walk, so renaming a parent folder cannot redirect the open.
int FileOpenRegular(const std::string& path, std::string& realPath, const PathFence* fence) {
    // A link put in the last component's place between the walk and the open is walked again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        PathWalk walk;
        WalkPath(path, walk, fence);
        // Set before the failure checks, so the caller learns where the path led even when the
        // result is -1; a retry overwrites it.
        realPath = walk.leadsTo;
        if (walk.folder < 0) {
            errno = walk.error ? walk.error : EINVAL;  // no error: the path names a folder ("/", "x/..")
            return -1;
        }
        struct stat named {};
        if (::fstatat(walk.folder, walk.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(named.st_mode)) continue;
        if (!S_ISREG(named.st_mode)) {
            errno = EINVAL;
            return -1;
        }
        // Neither waiting on a FIFO nor following a link put there since: what opens must be the file looked
        // at (a node swapped in meanwhile is refused by its identity).
        const int handle = ::openat(walk.folder, walk.leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (handle < 0) {
            // With O_NOFOLLOW this error means that the name has become a link since the look
            // above.
            if (errno == ELOOP) continue;
            return -1;
        }
        struct stat opened {};
        // Device and inode together identify a file, so a different file under the same name is
        // noticed.
        if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            ::close(handle);
            errno = EINVAL;
            return -1;
        }
        // The folder the file was opened in, where it is now: renamed out of the fence since the walk, the
        // file is not read.
        if (fence && !fence->Holds(walk.folder)) {
            ::close(handle);
            errno = EXDEV;
            return -1;
        }
        if (::flock(handle, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(handle);
            errno = EACCES;
            return -1;
        }
        return handle;
    }
    // Four walks in a row ended at a link.
    errno = ELOOP;
    return -1;
}

bool FileClose(int handle) {
    return ::close(handle) == 0;
}

// Gives a second handle with its own position, which dup would not do because its descriptors
// share one.
int FileDuplicate(int handle, const std::string& path) {
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0) return -1;
    // Keeps the read/write mode and appending, and drops the other status flags.
    const int access = (flags & (O_ACCMODE | O_APPEND)) | O_CLOEXEC;
    // Reopening through /proc gives a file description of its own, hence a position of its own.
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    const int reopened = ::open(link.c_str(), access);
    // Only a missing link leads to the fallback; any other failure is returned with its errno.
    if (reopened >= 0 || errno != ENOENT) return reopened;
    // No /proc (a container, a chroot): the name it was opened by, while that leads to the same file.
    struct stat held {};
    if (::fstat(handle, &held) != 0) return -1;
    PathWalk walk;
    WalkPath(path, walk);
    if (walk.folder < 0) {
        errno = walk.error ? walk.error : EINVAL;
        return -1;
    }
    const int byName = ::openat(walk.folder, walk.leaf.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (byName < 0) return -1;
    struct stat opened {};
    // Besides comparing identities, this clears the O_NONBLOCK used for the open, while appending
    // stays on if the first handle had it.
    if (::fstat(byName, &opened) != 0 || opened.st_dev != held.st_dev || opened.st_ino != held.st_ino ||
        ::fcntl(byName, F_SETFL, access & O_APPEND) != 0) {
        ::close(byName);
        errno = ENOENT;
        return -1;
    }
    return byName;
}

int64_t FileRead(int handle, void* buffer, size_t count) {
    return ReadAll(handle, static_cast<char*>(buffer), count);
}

int64_t FileWrite(int handle, const void* buffer, size_t count) {
    return WriteAll(handle, static_cast<const char*>(buffer), count);
}

// Writes LF as CR LF but reports source bytes: "a\nb" goes out as four bytes and returns 3. A CR
// already in the source is not looked at, so "\r\n" goes out as "\r\r\n".
int64_t FileWriteText(int handle, const void* buffer, size_t count) {
    const char* data = static_cast<const char*>(buffer);
    std::string expanded;
    expanded.reserve(count + count / 16);
    for (size_t i = 0; i < count; ++i) {
        if (data[i] == '\n') expanded += '\r';
        expanded += data[i];
    }
    const int64_t written = WriteAll(handle, expanded.data(), expanded.size());
    if (written < 0) return -1;
    if (size_t(written) == expanded.size()) return int64_t(count);
    // Short write: count the source bytes that reached the disk whole.
    int64_t source = 0;
    for (int64_t out = 0; out < written; ++source) out += data[source] == '\n' ? 2 : 1;
    return source;
}

// Turns CR LF into LF within the caller's buffer, which works because the write index never passes
// the read index. The result can be below count before the file ends: "a\r\nb" read with count 4
// returns 3.
int64_t FileReadText(int handle, void* buffer, size_t count) {
    char* data = static_cast<char*>(buffer);
    const int64_t got = ReadAll(handle, data, count);
    if (got <= 0) return got;
    size_t out = 0;
    for (size_t i = 0; i < size_t(got); ++i) {
        if (data[i] == '\r' && i + 1 < size_t(got) && data[i + 1] == '\n') continue;
        data[out++] = data[i];
    }
    // At least one byte is always kept here, since a CR is dropped only when an LF follows it in
    // the block. A block shorter than count has no next byte to look at. Reading "a\r\nb" with
    // count 2 gets "a\r", finds the LF and returns "a\n"; any other byte is given back by seeking.
    if (data[out - 1] == '\r' && size_t(got) == count) {
        // A CR at the end of the block: look at the next byte to see whether it starts a CR LF.
        char next = 0;
        const int64_t peek = ReadAll(handle, &next, 1);
        if (peek == 1 && next == '\n')
            data[out - 1] = '\n';
        else if (peek == 1)
            ::lseek(handle, -1, SEEK_CUR);
    }
    return int64_t(out);
}

int64_t FileSeek(int handle, int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    return ::lseek(handle, off_t(offset), whence);
}

int64_t FileTell(int handle) {
    // Moving by zero reports the position without changing it.
    return ::lseek(handle, 0, SEEK_CUR);
}

int64_t FileLength(int handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return -1;
    return st.st_size;
}

int FileIsEof(int handle) {
    const int64_t position = FileTell(handle);
    const int64_t length = FileLength(handle);
    if (position < 0 || length < 0) return -1;
    // The position can lie beyond the length, because seeking past the end is allowed.
    return position >= length ? 1 : 0;
}

bool FileAccess(const std::string& path, FileAccessCheck check) {
    const std::string resolved = ResolvePath(path);
    switch (check) {
        case FileAccessCheck::Exists:
            return ::access(resolved.c_str(), F_OK) == 0;
        case FileAccessCheck::Read:
            return ::access(resolved.c_str(), R_OK) == 0;
        case FileAccessCheck::Write:
            // The same test as in FileOpen, so both agree about read-only files.
            if (IsReadOnlyFile(resolved)) {
                errno = EACCES;
                return false;
            }
            return ::access(resolved.c_str(), W_OK) == 0;
    }
    return false;
}

bool FileSetReadOnly(const std::string& path, bool readOnly) {
    const std::string resolved = ResolvePath(path);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0) return false;
    // Drops the file type, keeping the permission and set-id bits that chmod takes.
    mode_t mode = st.st_mode & 07777;
    if (readOnly) {
        mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
        // Only the owner gets write access back: 0664 made read-only is 0444, and writable again
        // it is 0644.
        mode |= S_IWUSR;
    }
    return ::chmod(resolved.c_str(), mode) == 0;
}

bool FileRemove(const std::string& path) {
    const std::string resolved = ResolvePath(path);
    struct stat st {};
    if (::lstat(resolved.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // unlink looks at the folder's permissions and not the file's, so a read-only file must be
    // refused here.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(resolved.c_str()) == 0;
}

bool FileRename(const std::string& oldPath, const std::string& newPath) {
    const std::string from = ResolvePath(oldPath);
    const std::string to = ResolvePath(newPath);
    // The kernel checks and renames in one step, failing with EEXIST when the target exists; plain
    // rename would replace it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: check first (a narrow race, as good as it gets there).
    struct stat st {};
    // lstat also finds a link that leads nowhere, which rename would replace.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool DirectoryCreate(const std::string& path) {
    return ::mkdir(ResolvePath(path).c_str(), 0777) == 0;
}

bool FileIsSame(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(ResolvePath(a).c_str(), &sa) != 0 || ::stat(ResolvePath(b).c_str(), &sb) != 0) return false;
    // Comparing identities instead of text makes hard links and different spellings of a path
    // count as the same file.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string TempFileName(const std::string& prefix, const std::string& directory) {
    std::string folder = directory;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    folder = ResolvePath(folder);
    std::string name = folder;
    if (name.back() != '/') name += '/';
    name += prefix + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemp fills in the X characters in place, hence the writable, terminated buffer. It also
    // creates the file, which stays behind empty to reserve the name; the caller has to remove it.
    const int handle = ::mkstemp(buffer.data());
    if (handle < 0) return {};
    ::close(handle);
    return std::string(buffer.data());
}

std::string CurrentDirectory() {
    std::vector<char> buffer(256);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means that the buffer is too small, so it doubles from 256 to 512 and on; other
        // errors give an empty string.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// Works on the text alone apart from asking for the current folder, so the path need not exist and
// links are not followed: "/a/link/../b" becomes "/a/b".
std::string FullPath(const std::string& path) {
    if (path.empty()) return {};
    std::filesystem::path p(ToNativeSeparators(path));
    if (!p.is_absolute()) {
        const std::string cwd = CurrentDirectory();
        if (cwd.empty()) return {};
        p = std::filesystem::path(cwd) / p;
    }
    std::string out = p.lexically_normal().string();
    // Normalizing keeps a trailing slash, as in "/a/b/.." giving "/a/"; the root keeps its own.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

int LastError() {
    // errno belongs to the calling thread and later calls may overwrite it, so read it right after
    // the failure.
    return errno;
}

}  // namespace os
