#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BaseStream.h"
#include "FsFile.h"

class CFsFileOutput;

// A seekable input over a window [window start, window start + window size) of a disk file or a packed
// file. Positions are relative to the window; sizes are 32-bit (files of 4 GiB or more are outside the
// contract). Reads past the window deliver what is left, then throw CFsException 1 "Could not read all
// data." with the file's name; a position outside the window counts as nothing left. One thread at a time.
class CFsFileInputAbstract : public CBaseStreamInputSeekable {
public:
    // A new input over [offset, offset + length) counted from the start of the whole file or packed file
    // (not from this window), positioned at its start; owned by the caller, independent of this stream.
    CFsFileInputAbstract* CreateSubStream(uint32_t offset, uint32_t length) override = 0;
    virtual uint32_t GetSize() = 0;
    virtual void SeekEnd() = 0;
    virtual const std::string& GetName() const = 0;
    // Bytes the most recent Read delivered (also when it threw).
    virtual uint32_t GetLastReadCount() const { return m_LastReadCount; }
    [[noreturn]] void ThrowReadError() const override;

protected:
    uint32_t m_WindowStart = 0;
    uint32_t m_WindowSize = 0;
    uint32_t m_LastReadCount = 0;
};

// A disk file. Opened by path: window [0, file length).
class CFsFileInputReal : public CFsFileInputAbstract {
public:
    // Throws CFsException 7 "Could not open file for read (<path>)".
    explicit CFsFileInputReal(const std::string& path);
    // Reads `file` through a handle of its own; window [0, its current length). Throws CFsException 7
    // "Could not duplicate file for read".
    explicit CFsFileInputReal(const CFsFile& file);

    uint32_t Read(void* buffer, uint32_t length) override;
    bool IsEof() override { return Tell() >= m_WindowSize; }
    std::optional<uint32_t> BytesLeft() const override;
    CFsFileInputReal* CreateSubStream(uint32_t offset, uint32_t length) override;
    void Skip(int32_t delta) override { Seek(Tell() + uint32_t(delta)); }
    void Seek(uint32_t position) override { m_File.Seek(m_WindowStart + position); }
    uint32_t Tell() override { return Position(); }
    uint32_t GetSize() override { return m_WindowSize; }
    void SeekEnd() override;
    const std::string& GetName() const override { return m_File.GetPath(); }

private:
    CFsFileInputReal() = default;
    uint32_t Position() const { return uint32_t(m_File.Tell() - int64_t(m_WindowStart)); }

    CFsFile m_File;
};

// A file inside a pak archive, read through the pak registry. Opened by path: window [0, entry size).
class CFsFileInputPak : public CFsFileInputAbstract {
public:
    // Throws CFsException 6 when the registry does not hold the path.
    explicit CFsFileInputPak(const std::string& path);

    uint32_t Read(void* buffer, uint32_t length) override;
    bool IsEof() override { return uint64_t(m_Position) >= uint64_t(m_WindowStart) + m_WindowSize; }
    std::optional<uint32_t> BytesLeft() const override;
    CFsFileInputPak* CreateSubStream(uint32_t offset, uint32_t length) override;
    void Skip(int32_t delta) override { m_Position += uint32_t(delta); }
    void Seek(uint32_t position) override { m_Position = m_WindowStart + position; }
    uint32_t Tell() override { return m_Position - m_WindowStart; }
    uint32_t GetSize() override { return m_WindowSize; }
    void SeekEnd() override { m_Position = m_WindowStart + m_WindowSize; }
    const std::string& GetName() const override { return m_Path; }

private:
    CFsFileInputPak() = default;
    // Bytes that may still be read: within the window and within the entry.
    uint32_t Available() const;

    std::string m_Path;
    int m_Archive = 0;
    uint32_t m_EntryStart = 0;
    uint32_t m_EntryEnd = 0;
    uint32_t m_Position = 0;  // relative to the entry start
};

// The file input the whole system uses: opens a path from the disk or, when the disk does not have it,
// from the pak archives (a loose file overrides a packed one), then reads alike from either.
class CFsFileInput : public CFsFileInputAbstract {
public:
    // Tries the path on disk; a relative path then below the file system's fallback directory; then the
    // pak registry. Records the path while the file system records accesses. Throws the last disk error
    // (CFsException 7 "Could not open file for read (<disk path>)") when nothing has it.
    explicit CFsFileInput(const std::string& path);
    // Reads the output's file through a handle of its own, window [0, its current length).
    explicit CFsFileInput(const CFsFileOutput& output);
    ~CFsFileInput() override;

    uint32_t Read(void* buffer, uint32_t length) override { return m_Inner->Read(buffer, length); }
    bool IsEof() override { return m_Inner->IsEof(); }
    std::optional<uint32_t> BytesLeft() const override { return m_Inner->BytesLeft(); }
    CFsFileInput* CreateSubStream(uint32_t offset, uint32_t length) override;
    void Skip(int32_t delta) override { m_Inner->Skip(delta); }
    void Seek(uint32_t position) override { m_Inner->Seek(position); }
    uint32_t Tell() override { return m_Inner->Tell(); }
    uint32_t GetSize() override { return m_Inner->GetSize(); }
    void SeekEnd() override { m_Inner->SeekEnd(); }
    const std::string& GetName() const override { return m_Inner->GetName(); }
    uint32_t GetLastReadCount() const override { return m_Inner->GetLastReadCount(); }

    // True when the data come from a pak archive.
    bool IsPacked() const;

private:
    explicit CFsFileInput(std::unique_ptr<CFsFileInputAbstract> inner);

    std::unique_ptr<CFsFileInputAbstract> m_Inner;
};
