/*
 * Opens a file for reading from disk or, when no disk candidate opens, from a pak archive.
 * CFsFileInput picks the source and keeps it in m_Inner; CFsFileInputReal reads through its own
 * file handle, while CFsFileInputPak asks the pak registry and tracks its position itself. Both
 * limit reading to a window given by a start and a size, which is what makes a sub-stream just
 * another object of the same class.
 */
#include "FsFileInput.h"

#include <algorithm>
#include <optional>

#include "BaseStreamException.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "IFsPakFiles.h"

namespace {
// Window sizes have 32 bits: a negative length becomes 0, and a larger one is capped at UINT32_MAX
// rather than wrapped.
uint32_t ClampSize(int64_t length) {
    return length <= 0 ? 0 : uint32_t(std::min<int64_t>(length, UINT32_MAX));
}
}  // namespace

void CFsFileInputAbstract::ThrowReadError() const {
    throw CFsException(1, GetName(), "Could not read all data.");
}

// --- disk files ---

CFsFileInputReal::CFsFileInputReal(const std::string& path) {
    if (!m_File.Open(path, CFsFile::eRead, CFsFile::eBinary, false, false))
        throw CFsException(7, path, "Could not open file for read (" + path + ")");
    m_WindowSize = ClampSize(m_File.GetLength());
}

CFsFileInputReal::CFsFileInputReal(const CFsFile& file) {
    if (!m_File.Duplicate(file)) throw CFsException(7, file.GetPath(), "Could not duplicate file for read");
    m_WindowSize = ClampSize(m_File.GetLength());
    m_File.Seek(0);
}

std::optional<uint32_t> CFsFileInputReal::BytesLeft() const {
    // The handle's position counts from the start of the file, so the window start is taken off.
    // With a window at 100 of size 50, position 120 leaves 30 bytes; a position outside the window
    // leaves 0.
    const int64_t position = m_File.Tell() - int64_t(m_WindowStart);
    if (position < 0 || position >= int64_t(m_WindowSize)) return 0u;
    return uint32_t(m_WindowSize - position);
}

uint32_t CFsFileInputReal::Read(void* buffer, uint32_t length) {
    const uint32_t count = std::min(length, *BytesLeft());
    uint32_t delivered = 0;
    const bool ok = count == 0 || m_File.Read(buffer, count, &delivered);
    // Recorded before the throw, so a caller that catches the error can see how much arrived:
    // asking for 10 bytes with 4 left reads 4, stores 4 and throws.
    m_LastReadCount = delivered;
    if (!ok || count != length) ThrowReadError();
    return length;
}

// The offset counts from the start of the file, not of this stream's window, and is not checked
// against that window. The caller owns the result; the unique_ptr frees it if duplicating throws.
CFsFileInputReal* CFsFileInputReal::CreateSubStream(uint32_t offset, uint32_t length) {
    std::unique_ptr<CFsFileInputReal> sub(new CFsFileInputReal());
    if (!sub->m_File.Duplicate(m_File)) throw CFsException(7, GetName(), "Could not duplicate file for read");
    sub->m_WindowStart = offset;
    sub->m_WindowSize = length;
    sub->m_LastReadCount = m_LastReadCount;
    sub->m_File.Seek(offset);
    return sub.release();
}

void CFsFileInputReal::SeekEnd() {
    // Added in 64 bits, because start plus size can exceed 32 bits.
    const uint64_t end = uint64_t(m_WindowStart) + m_WindowSize;
    if (int64_t(end) == m_File.GetLength())
        m_File.SeekEnd();
    else
        m_File.Seek(uint32_t(end));
}

// --- packed files ---

CFsFileInputPak::CFsFileInputPak(const std::string& path) : m_Path(path) {
    const SFsPakEntry entry = FsGetPakFiles().GetEntry(path);
    m_Archive = entry.archive;
    m_EntryStart = entry.start;
    m_EntryEnd = entry.end;
    // An entry whose end lies before its start counts as empty; the unsigned subtraction would
    // otherwise wrap to a huge size.
    m_WindowSize = entry.end >= entry.start ? entry.end - entry.start : 0;
}

uint32_t CFsFileInputPak::Available() const {
    if (m_Position < m_WindowStart) return 0;
    const uint64_t windowEnd = uint64_t(m_WindowStart) + m_WindowSize;
    const uint64_t entrySize = m_EntryEnd >= m_EntryStart ? m_EntryEnd - m_EntryStart : 0;
    // A window reaching past the entry must not read the neighbouring entries.
    const uint64_t end = std::min(windowEnd, entrySize);
    return m_Position >= end ? 0 : uint32_t(end - m_Position);
}

std::optional<uint32_t> CFsFileInputPak::BytesLeft() const {
    return Available();
}

uint32_t CFsFileInputPak::Read(void* buffer, uint32_t length) {
    const uint32_t count = std::min(length, Available());
    // m_Position is relative to the entry, so the entry's start is added to get the offset in the
    // archive. If this call throws, the position has not moved.
    if (count > 0) FsGetPakFiles().Read(m_Archive, m_EntryStart + m_Position, buffer, count);
    m_Position += count;
    m_LastReadCount = count;
    if (count != length) ThrowReadError();
    return length;
}

CFsFileInputPak* CFsFileInputPak::CreateSubStream(uint32_t offset, uint32_t length) {
    std::unique_ptr<CFsFileInputPak> sub(new CFsFileInputPak());
    sub->m_Path = m_Path;
    sub->m_Archive = m_Archive;
    sub->m_EntryStart = m_EntryStart;
    sub->m_EntryEnd = m_EntryEnd;
    sub->m_WindowStart = offset;
    sub->m_WindowSize = length;
    sub->m_Position = offset;
    sub->m_LastReadCount = m_LastReadCount;
    return sub.release();
}

// --- the file input ---

CFsFileInput::CFsFileInput(const std::string& path) {
    CFsFileSystem& fileSystem = CFsFileSystem::GetInstance();
    if (fileSystem.IsRecordingFileAccess()) fileSystem.RecordFileAccess(path);
    std::optional<CFsException> diskError;
    // The first candidate that opens wins and ends the constructor, so a disk file hides a packed
    // one of the same path.
    for (const std::string& diskPath : fileSystem.GetDiskPaths(path)) {
        try {
            m_Inner = std::make_unique<CFsFileInputReal>(diskPath);
            return;
        } catch (const CFsException& e) {
            diskError = e;
        }
    }
    if (FsGetPakFiles().HasFile(path)) {
        m_Inner = std::make_unique<CFsFileInputPak>(path);
        return;
    }
    // Reports the last candidate's error. Only a failed open fills diskError, so this relies on
    // GetDiskPaths giving at least one path.
    throw *diskError;
}

CFsFileInput::CFsFileInput(const CFsFileOutput& output)
    : m_Inner(std::make_unique<CFsFileInputReal>(output.GetFile())) {}

CFsFileInput::CFsFileInput(std::unique_ptr<CFsFileInputAbstract> inner) : m_Inner(std::move(inner)) {}

CFsFileInput::~CFsFileInput() = default;

CFsFileInput* CFsFileInput::CreateSubStream(uint32_t offset, uint32_t length) {
    // Held by a unique_ptr at once, so the inner stream is freed if creating the wrapper throws.
    // The caller owns the returned wrapper.
    std::unique_ptr<CFsFileInputAbstract> inner(m_Inner->CreateSubStream(offset, length));
    return new CFsFileInput(std::move(inner));
}

bool CFsFileInput::IsPacked() const {
    // The type of the inner stream is the only record of which source was chosen.
    return dynamic_cast<const CFsFileInputPak*>(m_Inner.get()) != nullptr;
}
