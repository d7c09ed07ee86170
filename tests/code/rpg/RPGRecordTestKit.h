#pragma once

// Byte helpers of the RPG record tests: saving into a string, reading from one, and the checksum of bytes
// written by hand.

#include <cstdint>
#include <memory>
#include <string>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"

template <class Record>
std::string RpgSavedBytes(const Record& record) {
    CBaseMemoryStreamOutput out;
    record.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

template <class Record>
uint32_t RpgCrcOf(const Record& record) {
    CBaseChecksum32 crc;
    record.Crc(crc);
    return crc.GetRegister();
}

// Loads `bytes` into `record`; the number of bytes left unread.
template <class Record>
uint32_t RpgLoadBytes(Record& record, const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    record.Load(in);
    return *in.BytesLeft();
}

inline uint32_t RpgCrcOfBytes(const std::string& bytes) {
    return CBaseChecksum32::Update(0, bytes.data(), uint32_t(bytes.size()));
}
