/*
 * Loads the tables of pak archives into lookup maps and serves byte ranges out of the archives.
 * OpenPakFile checks the signature and version, then ReadTable inflates the table and enters each
 * accepted entry in the file map and, through RegisterFile, in the directory tree. A reader first
 * gets an entry with its archive number and range, then passes that number and an absolute offset
 * to Read. The maps, the archives and their caches share one lock.
 */
#include "FsPakFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "FsFileInput.h"

namespace {

// Four bytes of signature and version, then three 32-bit numbers.
constexpr uint32_t kHeaderSize = 16;
// zlib cannot inflate one byte into more than 1032: a larger claim is a broken header.
constexpr uint64_t kMaxPakInflateRatio = 1032;

// "a\b\c.txt" gives head "a\b" and tail "c.txt"; without a separator the head is empty. `path`
// must not be the same string as `head` or `tail`, because `head` is assigned before the tail is
// cut from `path`.
void SplitAtLastSeparator(const std::string& path, std::string& head, std::string& tail) {
    const size_t at = path.rfind('\\');
    if (at == std::string::npos) {
        head.clear();
        tail = path;
    } else {
        head = path.substr(0, at);
        tail = path.substr(at + 1);
    }
}

}  // namespace

CFsPakFiles::CFsPakFiles() = default;

CFsPakFiles::~CFsPakFiles() { CloseAll(); }

void CFsPakFiles::OpenPakFile(const std::string& path) {
    // Held for the whole load, so other threads never query a half-filled table. Opening the file
    // may ask this registry for the path, which is why the lock has to be re-entrant.
    CThrLock lock(m_Lock);
    try {
        auto file = std::make_unique<CFsFileInput>(path);
        char magic[4];
        file->Read(magic, 4);
        // Only the three letters are compared; the fourth byte is the version, checked below as
        // the number 1, not the character.
        if (std::memcmp(magic, "PAK", 3) != 0) throw CFsException(4, path, "Not a valid pak file.");

        const int number = static_cast<int>(++m_ArchiveCounter);
        // The archive is stored before its table is read, so entries registered ahead of a break
        // in the table can still be read.
        SArchive& archive = m_Archives[number];
        archive.file = std::move(file);
        archive.cache.assign(kCacheSize, 0);
        CFsFileInput& input = *archive.file;

        if (static_cast<uint8_t>(magic[3]) != 1) throw CFsException(3, path, "Unsupported pak file version.");
        ReadTable(number, path, input);
    } catch (const CFsException& e) {
        LogWarning("CFsPakFiles::OpenPakFile(): (" + e.GetFileName() + ") " + e.what());
    } catch (const CBaseStreamException& e) {
        // A table that breaks off inside: keep what was registered, report it like the file errors.
        LogWarning("CFsPakFiles::OpenPakFile(): (" + path + ") " + e.what());
    }
}

void CFsPakFiles::ReadTable(int number, const std::string& path, CFsFileInput& file) {
    uint32_t tableOffset = 0, tableSize = 0, packedSize = 0;
    file >> tableOffset >> tableSize >> packedSize;
    if (tableOffset == 0 && tableSize == 0 && packedSize == 0)
        throw CFsException(2, path, "pak wasn't finalized and is unusable.");

    const uint32_t archiveSize = file.GetSize();
    // Added in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    if (static_cast<uint64_t>(tableOffset) + packedSize > archiveSize) file.ThrowReadError();
    // Tested before the table is allocated, so a broken header cannot demand a huge buffer: 100
    // packed bytes allow at most 103200.
    if (tableSize > static_cast<uint64_t>(packedSize) * kMaxPakInflateRatio)
        throw CFsException(2, file.GetName(), "decompressing TOC failed.");

    file.Seek(tableOffset);
    std::vector<uint8_t> packed(packedSize ? packedSize : 1);
    file.Read(packed.data(), packedSize);
    std::vector<uint8_t> table(tableSize ? tableSize : 1);
    // Goes in as the room in `table` and comes back as the bytes actually produced; the stream
    // below covers only those.
    uLongf inflated = tableSize;
    if (uncompress(table.data(), &inflated, packed.data(), packedSize) != Z_OK)
        throw CFsException(2, file.GetName(), "decompressing TOC failed.");

    CBaseMemoryStreamInput in(table.data(), static_cast<uint32_t>(inflated), false);
    uint32_t count = 0;
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        uint32_t start = 0, end = 0;
        in >> name >> start >> end;
        // `end` is exclusive. Refusing end < start also keeps end - start from wrapping to a huge
        // size.
        if (end < start || end > archiveSize) {
            LogWarning("CFsPakFiles::OpenPakFile(): (" + path + ") entry outside of the pak file skipped: " + name);
            continue;
        }
        NormalizePath(name);
        // Assignment replaces an existing entry, which is how a later archive, or a later
        // duplicate in the same table, wins.
        m_Files[name] = SFsPakEntry{number, start, end};
        RegisterFile(name, end - start);
    }
    file.Seek(kHeaderSize);
}

void CFsPakFiles::RegisterFile(const std::string& normalisedPath, uint32_t size) {
    std::string directory, name;
    SplitAtLastSeparator(normalisedPath, directory, name);
    auto found = m_Directories.find(directory);
    if (found == m_Directories.end()) {
        SFsPakDirectory record;
        record.subDirectories = {".", ".."};
        record.files[name] = size;
        m_Directories.emplace(directory, std::move(record));
    } else {
        found->second.files[name] = size;
    }

    // Links each directory into its parent: for "a\b\c\x.txt" it adds "c" to "a\b", then "b" to
    // "a". It stops at "a", so top-level directories are not listed under an empty root.
    while (directory.find('\\') != std::string::npos) {
        std::string parent, child;
        SplitAtLastSeparator(directory, parent, child);
        SFsPakDirectory& record = m_Directories[parent];
        // Records in use hold at least the two dot names, so an empty list means the record was
        // just created.
        if (record.subDirectories.empty()) record.subDirectories = {".", ".."};
        // Every file below a directory walks the same chain, so the child is often listed already.
        if (std::find(record.subDirectories.begin(), record.subDirectories.end(), child) ==
            record.subDirectories.end())
            record.subDirectories.push_back(child);
        directory = std::move(parent);
    }
}

bool CFsPakFiles::HasFile(const std::string& path) {
    std::string key = path;
    NormalizePath(key);
    CThrLock lock(m_Lock);
    return m_Files.count(key) != 0;
}

bool CFsPakFiles::HasDirectory(const std::string& path) {
    std::string key = path;
    NormalizePath(key);
    CThrLock lock(m_Lock);
    return m_Directories.count(key) != 0;
}

SFsPakEntry CFsPakFiles::GetEntry(const std::string& path) {
    std::string key = path;
    NormalizePath(key);
    CThrLock lock(m_Lock);
    auto found = m_Files.find(key);
    if (found == m_Files.end()) throw CFsException(6, key, "file not registered with pak system (" + key + ")");
    // Returned by value, so the result stays usable after the lock is released.
    return found->second;
}

SFsPakDirectory CFsPakFiles::GetDirectoryContents(const std::string& path) {
    std::string key = path;
    NormalizePath(key);
    CThrLock lock(m_Lock);
    auto found = m_Directories.find(key);
    if (found == m_Directories.end())
        throw CFsException(5, key, "directory not registered with pak system (" + key + ")");
    return found->second;
}

// Takes one of three ways: copy from the cached window, read directly when the request cannot fit
// an aligned window, or refill the window and copy from it.
void CFsPakFiles::Read(int archiveNumber, uint32_t offset, void* buffer, uint32_t count) {
    CThrLock lock(m_Lock);
    auto found = m_Archives.find(archiveNumber);
    if (found == m_Archives.end())
        throw CFsException(6, std::to_string(archiveNumber), "pak file not registered with pak system");
    SArchive& archive = found->second;
    CFsFileInput& file = *archive.file;
    auto* out = static_cast<uint8_t*>(buffer);

    const uint64_t end = static_cast<uint64_t>(offset) + count;
    if (offset >= archive.cacheStart && end <= static_cast<uint64_t>(archive.cacheStart) + archive.cacheValid) {
        if (count) std::memcpy(out, archive.cache.data() + (offset - archive.cacheStart), count);
        return;
    }
    // Offset 5000 lies 904 bytes past its 4096 boundary, so 64000 bytes still fit the window
    // (64904), while 65000 (65904) go straight to the buffer and leave the cache as it was.
    if (static_cast<uint64_t>(offset % kCacheAlignment) + count > kCacheSize) {
        file.Seek(offset);
        file.Read(out, count);
        return;
    }

    const uint32_t start = offset - offset % kCacheAlignment;
    const uint32_t size = file.GetSize();
    // Forget the old window first: a failed refill must not leave it looking valid.
    archive.cacheValid = 0;
    archive.cacheStart = start;
    // Shorter near the end of the archive: with 70000 bytes and a start of 65536 the window holds
    // 4464.
    const uint32_t fill = start < size ? std::min(size - start, kCacheSize) : 0;
    // A window that cannot hold the whole read would hand out bytes the archive does not have.
    if (end > static_cast<uint64_t>(start) + fill) file.ThrowReadError();
    file.Seek(start);
    file.Read(archive.cache.data(), fill);
    // Set last, so the window counts as valid only after the read went through.
    archive.cacheValid = fill;
    if (count) std::memcpy(out, archive.cache.data() + (offset - start), count);
}

void CFsPakFiles::CloseAll() {
    CThrLock lock(m_Lock);
    m_Files.clear();
    m_Directories.clear();
    // The counter is left alone, so an entry fetched before closing names an archive that no
    // longer exists, and Read throws instead of serving bytes of a newer one.
    m_Archives.clear();
}

void CFsPakFiles::LogWarning(const std::string& text) {
    CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_WARN, "PAK", text);
}
