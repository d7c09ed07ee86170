/*
 * Identifies a sound file from its bytes alone, without its name. AudProbeFileType tests for a
 * RIFF WAVE header first and takes the format tag from AudReadWavInfo, then tries the Ogg, ID3 and
 * MPEG marks. Sizes are checked before bytes are read, so a short image ends as unknown or false.
 */
#include "AudFileType.h"

#include <cstring>

namespace {

uint32_t ReadLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

bool IsRiffWave(const uint8_t* bytes, uint32_t size) {
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

}  // namespace

bool AudReadWavInfo(const void* image, uint32_t size, SAudWavInfo& info) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || !IsRiffWave(bytes, size)) return false;
    // Filled locally and copied out at the end, so a failure halfway leaves the caller's struct as
    // it was.
    SAudWavInfo found;
    bool haveFormat = false;
    // Chunks are padded to even sizes; 64-bit offsets so a huge size cannot wrap.
    uint64_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t* header = bytes + offset;
        const uint64_t chunkSize = ReadLe32(header + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
            // The fields read below take 16 bytes; a longer chunk is accepted and its extra bytes
            // are skipped.
            if (chunkSize < 16 || body + 16 > size) return false;
            const uint8_t* fmt = bytes + body;
            found.formatTag = ReadLe16(fmt);
            found.channels = ReadLe16(fmt + 2);
            found.rate = ReadLe32(fmt + 4);
            found.bytesPerSecond = ReadLe32(fmt + 8);
            found.blockAlign = ReadLe16(fmt + 12);
            found.bits = ReadLe16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0 && found.dataOffset == 0) {
            // Offset 0 doubles as "not found yet", since a chunk body cannot start before byte 20.
            found.dataOffset = uint32_t(body);
            found.dataSize = uint32_t(body + chunkSize > size ? size - body : chunkSize);
        }
        // The pad byte is not counted in the chunk size: 5 bytes at body 20 put the next header at
        // 26.
        offset = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) return false;
    info = found;
    return true;
}

int AudProbeFileType(const void* image, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes) return kAudFileUnknown;
    if (IsRiffWave(bytes, size)) {
        SAudWavInfo info;
        if (!AudReadWavInfo(image, size, info)) return kAudFileUnknown;
        if (info.formatTag == 1) return kAudFileWavPcm;
        // Microsoft and IMA ADPCM.
        if (info.formatTag == 2 || info.formatTag == 0x11) return kAudFileWavAdpcm;
        return kAudFileWavOther;
    }
    if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return kAudFileOgg;
    if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0) return kAudFileMp3;
    // MPEG audio frame sync: eleven set bits.
    if (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) return kAudFileMp3;
    return kAudFileUnknown;
}
