/*
 * Checks two readers of sound bytes on images built in memory: the probe that tells a file's kind
 * from its first bytes, and the reader that takes the format and the data range from a WAV image.
 * Both get a pointer and a size, so short and cut images are among the cases. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include "AudFileType.h"
#include "TestSoundFiles.h"

namespace {

std::string FileTypeWav(uint16_t formatTag, int channels = 1) {
    return TestWavImage(TestSineFrames(440, 22050, 16, 0.5, channels), channels, 22050, formatTag);
}

}  // namespace

TEST(AudFileTypeTest, ProbeNamesTheKindFromTheFirstBytes) {
    using namespace std::string_literals;
    const std::string noFormat = "RIFF\x04\x00\x00\x00WAVEdata\x00\x00\x00\x00"s;
    // An MPEG frame sync is eleven set bits: FF FB has them, FF C0 stops after ten. Literals with
    // embedded zero bytes need the s suffix, or the string would end at the first zero.
    struct Case {
        const char* name;
        std::string bytes;
        int type;
    } cases[] = {
        {"PCM wave", FileTypeWav(1), kAudFileWavPcm},
        {"Microsoft ADPCM", FileTypeWav(2), kAudFileWavAdpcm},
        {"IMA ADPCM", FileTypeWav(0x11), kAudFileWavAdpcm},
        {"float wave", FileTypeWav(3), kAudFileWavOther},
        {"wave without fmt", noFormat, kAudFileUnknown},
        {"ID3 tag", "ID3\x04rest", kAudFileMp3},
        {"MPEG frame sync", "\xFF\xFB\x90\x00"s, kAudFileMp3},
        {"ten sync bits only", "\xFF\xC0", kAudFileUnknown},
        {"Ogg", "OggS\x00\x02"s, kAudFileOgg},
        {"RIFF of another kind",
         "RIFF\x04\x00\x00\x00"
         "AVI LIST"s,
         kAudFileUnknown},
        {"one byte", "\xFF", kAudFileUnknown},
        {"empty", "", kAudFileUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudProbeFileType(c.bytes.data(), uint32_t(c.bytes.size())), c.type);
    }
}

TEST(AudFileTypeTest, WavInfoReadsFmtAndClipsTheDataToTheImage) {
    const std::string mono = FileTypeWav(1, 1);
    SAudWavInfo info;
    ASSERT_TRUE(AudReadWavInfo(mono.data(), uint32_t(mono.size()), info));
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.dataOffset, 44u);
    // 16 mono frames of 2 bytes each.
    EXPECT_EQ(info.dataSize, 32u);

    const std::string stereo = FileTypeWav(1, 2);
    ASSERT_TRUE(AudReadWavInfo(stereo.data(), uint32_t(stereo.size()), info));
    EXPECT_EQ(info.channels, 2);

    // A chunk before "fmt " (odd size, padded) is stepped over; a data chunk claiming more than there is
    // ends at the image's end.
    std::string padded =
        mono.substr(0, 12) + std::string("LIST\x03\x00\x00\x00xyz\x00", 12) + mono.substr(12);
    padded.resize(padded.size() - 8);
    ASSERT_TRUE(AudReadWavInfo(padded.data(), uint32_t(padded.size()), info));
    // The inserted 12 bytes move the data from 44 to 56; with the last 8 bytes gone, 24 of its 32
    // remain.
    EXPECT_EQ(info.dataOffset, 56u);
    EXPECT_EQ(info.dataSize, 24u);

    // A cut "fmt " chunk is no WAV info; the output stays as it was.
    const std::string cut = mono.substr(0, 30);
    SAudWavInfo untouched;
    untouched.channels = 7;
    // 30 bytes end 10 bytes into the 16-byte "fmt " body.
    EXPECT_FALSE(AudReadWavInfo(cut.data(), uint32_t(cut.size()), untouched));
    EXPECT_EQ(untouched.channels, 7);
}
