/*
 * Builds a WAV file in memory: a 44-byte header, then the samples.
 */
#include "FmtWavFile.h"

#include "FmtBlobWriter.h"

std::string FmtWavImage(const std::vector<int16_t>& samples, int channels, int rate, uint16_t formatTag) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    FmtBlobWriter out;
    // The RIFF size leaves out its own first 8 bytes: 100 samples give 36 + 200 = 236.
    out.Bytes("RIFF").U32(36 + dataBytes).Bytes("WAVEfmt ").U32(16);
    out.U16(formatTag).U16(uint16_t(channels)).U32(uint32_t(rate));
    // Unsigned arithmetic wraps instead of overflowing.
    out.U32(uint32_t(rate) * uint32_t(channels) * 2u);  // a claimed rate may be huge
    out.U16(uint16_t(channels * 2)).U16(16);
    out.Bytes("data").U32(dataBytes);
    for (int16_t sample : samples) out.U16(uint16_t(sample));
    return out.Data();
}
