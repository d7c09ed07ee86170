/*
 * Opens disk files for binary or text output and turns a failed open or write into a CFsException,
 * so callers need not check for short writes. Binary blocks go to the file object unchanged, while
 * the text class opens in text mode and flattens wide strings to bytes first.
 */
#include "FsFileOutput.h"

#include "BaseStreamException.h"

namespace {
[[noreturn]] void ThrowWriteError() {
    throw CFsException(8, "", "Could not write all data");
}
}  // namespace

CFsFileOutput::CFsFileOutput(const std::string& path, bool append, bool exclusive, bool keepContents) {
    if (!m_File.Open(path, append ? CFsFile::eAppend : CFsFile::eWrite, CFsFile::eBinary, exclusive,
                     keepContents))
        throw CFsException(7, path, "Could not open file for write/append (" + path + ")");
}

uint32_t CFsFileOutput::Write(const void* buffer, uint32_t length) {
    if (!m_File.Write(buffer, length)) ThrowWriteError();
    return 1;
}

CFsFileTextOutput::CFsFileTextOutput(const std::string& path, bool append) {
    if (!m_File.Open(path, append ? CFsFile::eAppend : CFsFile::eWrite, CFsFile::eText, false, false))
        throw CFsException(7, path, "Could not open file for write/append");
}

void CFsFileTextOutput::Write(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Each unit goes out low byte first: 0x20AC becomes AC 20. Units are split one by one, so a
    // surrogate pair gives four bytes.
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    if (!m_File.Write(bytes.data(), uint32_t(bytes.size()))) ThrowWriteError();
}

void CFsFileTextOutput::Write(const std::string& text) {
    if (!m_File.Write(text.data(), uint32_t(text.size()))) ThrowWriteError();
}
