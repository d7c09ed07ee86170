#pragma once

#include <cstdint>
#include <string>

// Owner of one open file handle of the platform's low-level file interface (OsFile.h). A new file is
// closed; the destructor closes an open handle. Not copyable; one thread at a time.
class CFsFile {
public:
    enum EMode { eRead = 0, eWrite = 1, eAppend = 2, eClosed = 3 };
    enum ETranslation { eBinary = 0, eText = 1 };

    CFsFile() = default;
    virtual ~CFsFile();
    CFsFile(const CFsFile&) = delete;
    CFsFile& operator=(const CFsFile&) = delete;

    // Closes an open handle first, then opens `path`: read only (eRead); read and write, created when
    // missing, truncated unless `keepContents` (eWrite); read and write, created when missing, every write at
    // the end (eAppend). `exclusive` denies everybody else for eWrite and eAppend. eText makes every line
    // feed written reach the disk as CR LF (and CR LF read back as LF). False on failure (handle -1).
    bool Open(const std::string& path, int mode, int translation, bool exclusive, bool keepContents);
    void Close();
    // Copies the other file's path, mode and translation and takes a handle of its own on the same open
    // file (with a position of its own, at 0). False when that fails.
    bool Duplicate(const CFsFile& other);

    // True when exactly `n` bytes were transferred; `delivered` (when given) receives the count read.
    bool Read(void* buffer, uint32_t n, uint32_t* delivered = nullptr);
    bool Write(const void* buffer, uint32_t n);
    // Absolute seek; landing elsewhere is a critical error (the caller goes on when the user lets it).
    void Seek(uint32_t position);
    void SeekEnd();
    int64_t Tell() const;
    int64_t GetLength() const;
    bool IsEof() const;

    bool IsOpen() const { return m_Handle >= 0; }
    const std::string& GetPath() const { return m_Path; }
    int GetMode() const { return m_Mode; }
    int GetTranslation() const { return m_Translation; }

private:
    int m_Handle = -1;
    std::string m_Path;
    int m_Mode = eClosed;
    int m_Translation = eBinary;
};
