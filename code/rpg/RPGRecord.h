#pragma once

#include <cstdint>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

// Shared pieces of the RPG records' stream, checksum and dump forms.

// The register of a fresh checksum fed by `feed` (a callable taking the checksum stream).
template <class Feed>
uint32_t RpgChecksum(Feed&& feed) {
    CBaseChecksum32 crc;
    feed(crc);
    return crc.GetRegister();
}

// "# <label> #\n" and "Crc: <register>\n".
inline void RpgDumpHeader(CBaseStreamTextOutput& out, const char* label, uint32_t crc) {
    out << "# " << label << " #\n" << "Crc: " << unsigned(crc) << "\n";
}

// "# \<label> #\n".
inline void RpgDumpFooter(CBaseStreamTextOutput& out, const char* label) {
    out << "# \\" << label << " #\n";
}

// The version errors of the records, "<where>: wrong file version! (Version: N)\n".
[[noreturn]] void RpgThrowWrongFileVersion(const char* where, unsigned version);
