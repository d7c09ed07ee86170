#pragma once

#include <cstdint>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "FsFile.h"

// A binary file written through the platform's low-level file interface, straight to the disk path given
// (never below the fallback directory, never into an archive). One thread at a time.
class CFsFileOutput : public CBaseStreamOutputSeekable {
public:
    // Creates or truncates the file (keeps its bytes with `keepContents`; appends with `append`);
    // `exclusive` denies everybody else while it is open. Throws CFsException 7
    // "Could not open file for write/append (<path>)".
    explicit CFsFileOutput(const std::string& path, bool append = false, bool exclusive = false,
                           bool keepContents = false);

    // Returns 1; a short write throws CFsException 8 "Could not write all data" (empty file name).
    uint32_t Write(const void* buffer, uint32_t length) override;
    void Skip(int32_t delta) override { Seek(Tell() + uint32_t(delta)); }
    void Seek(uint32_t position) override { m_File.Seek(position); }
    uint32_t Tell() override { return uint32_t(m_File.Tell()); }
    // The file's current length.
    uint32_t GetSize() { return uint32_t(m_File.GetLength()); }

    const CFsFile& GetFile() const { return m_File; }

private:
    CFsFile m_File;
};

// A text file: every line feed reaches the disk as CR LF (also inside wide strings, byte by byte).
class CFsFileTextOutput : public CBaseStreamTextOutput {
public:
    // Creates or truncates (or appends to) the file. Throws CFsException 7 "Could not open file for
    // write/append" (file name = path).
    explicit CFsFileTextOutput(const std::string& path, bool append = false);

    // Both throw CFsException 8 "Could not write all data" when short. No terminator, no line break added.
    void Write(const std::u16string& text) override;
    void Write(const std::string& text) override;

    CFsFile& GetFile() { return m_File; }

private:
    CFsFile m_File;
};
