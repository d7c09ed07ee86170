/*
 * Wraps one low-level file handle together with the path, mode and translation it was opened with.
 * Open and Duplicate close the current handle before anything else, so a failure never leaves the
 * old file open. The transfer, seek and query methods pass the handle on without testing it, so
 * the file must be open before they are called.
 */
#include "FsFile.h"

#include "BaseAssert.h"
#include "OsFile.h"

CFsFile::~CFsFile() {
    Close();
}

bool CFsFile::Open(const std::string& path, int mode, int translation, bool exclusive, bool keepContents) {
    Close();
    os::FileOpenOptions options;
    switch (mode) {
        case eRead:
            options.mode = os::FileOpenMode::Read;
            break;
        case eWrite:
            options.mode = os::FileOpenMode::Write;
            break;
        case eAppend:
            options.mode = os::FileOpenMode::Append;
            break;
        default:
            return false;
    }
    options.exclusive = exclusive;
    options.keepContents = keepContents;
    const int handle = os::FileOpen(path, options);
    // The members are set only after this test, so a failed open leaves the file closed with the
    // previous path still in m_Path.
    if (handle < 0) return false;
    m_Handle = handle;
    m_Path = path;
    m_Mode = mode;
    m_Translation = translation;
    return true;
}

void CFsFile::Close() {
    if (m_Handle >= 0) os::FileClose(m_Handle);
    m_Handle = -1;
    m_Mode = eClosed;
}

bool CFsFile::Duplicate(const CFsFile& other) {
    Close();
    m_Path = other.m_Path;
    m_Mode = other.m_Mode;
    m_Translation = other.m_Translation;
    // A closed source has the mode eClosed, so the mode just copied already fits the missing
    // handle.
    if (other.m_Handle < 0) return false;
    m_Handle = os::FileDuplicate(other.m_Handle, other.m_Path);
    if (m_Handle < 0) {
        m_Mode = eClosed;
        return false;
    }
    return true;
}

bool CFsFile::Read(void* buffer, uint32_t n, uint32_t* delivered) {
    const int64_t got =
        m_Translation == eText ? os::FileReadText(m_Handle, buffer, n) : os::FileRead(m_Handle, buffer, n);
    // A short read returns false but still reports its count: asking for 100 bytes and getting 40
    // delivers 40. A negative result is reported as 0.
    if (delivered) *delivered = got > 0 ? uint32_t(got) : 0;
    return got == int64_t(n);
}

bool CFsFile::Write(const void* buffer, uint32_t n) {
    const int64_t put =
        m_Translation == eText ? os::FileWriteText(m_Handle, buffer, n) : os::FileWrite(m_Handle, buffer, n);
    return put == int64_t(n);
}

void CFsFile::Seek(uint32_t position) {
    if (os::FileSeek(m_Handle, position, os::SeekOrigin::Begin) != int64_t(position))
        AssertFailed(".\\FsFile.cpp", 39, "");
}

void CFsFile::SeekEnd() {
    if (os::FileSeek(m_Handle, 0, os::SeekOrigin::End) < 0) AssertFailed(".\\FsFile.cpp", 45, "");
}

int64_t CFsFile::Tell() const {
    return os::FileTell(m_Handle);
}

int64_t CFsFile::GetLength() const {
    return os::FileLength(m_Handle);
}

bool CFsFile::IsEof() const {
    return os::FileIsEof(m_Handle) == 1;
}
