/*
 * Checks the byte format and the failure behaviour of typed stream reading and writing. Values go
 * through an output stream into memory, the raw bytes are compared, and an input stream over the
 * same bytes must return the values in the order they were written. The rest feeds in hand-made
 * bytes whose length or count exceeds the data. Such input must end in CBaseStreamException before
 * memory for the claimed size is taken, whether or not the stream knows its length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"

TEST(BaseStream, TypedValuesRoundTripLittleEndian) {
    CBaseMemoryStreamOutput out;
    out << uint8_t(0xAB) << uint16_t(0x1234) << 0xDEADBEEFu << -2 << 0.5f << std::string("abc")
        << std::u16string(u"\u00e9x") << true;
    // A string is a 32-bit count followed by its characters. For the UTF-16 string the count is in
    // units, not bytes: 2, then the four bytes E9 00 78 00. The whole sequence is 1+2+4+4+4+7+8+1
    // = 31 bytes, with no padding between values.
    const uint8_t expectedHead[] = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF, 0xFF,
                                    0x00, 0x00, 0x00, 0x3F, 3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 0xE9, 0, 'x', 0, 1};
    ASSERT_EQ(out.GetSize(), sizeof expectedHead);
    EXPECT_EQ(std::memcmp(out.GetData(), expectedHead, sizeof expectedHead), 0);

    CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), true);
    uint8_t a;
    uint16_t b;
    uint32_t c;
    int d;
    float e;
    std::string f;
    std::u16string g;
    bool h;
    in >> a >> b >> c >> d >> e >> f >> g >> h;
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0xDEADBEEFu);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(e, 0.5f);
    EXPECT_EQ(f, "abc");
    EXPECT_EQ(g, u"\u00e9x");
    EXPECT_TRUE(h);
    EXPECT_TRUE(in.IsEof());
}

TEST(BaseStream, EmptyStringIsFourZeroBytes) {
    CBaseMemoryStreamOutput out;
    out << std::string();
    ASSERT_EQ(out.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(out.GetData(), "\0\0\0\0", 4), 0);
    CBaseMemoryStreamInput in(out.GetData(), 4, false);
    // Starts non-empty, so a reader that returned early on length 0 without clearing the string
    // would be noticed.
    std::string s = "old";
    in >> s;
    EXPECT_EQ(s, "");
}

TEST(BaseStream, CorruptStringLengthFailsWithTheReadErrorInsteadOfAllocating) {
    // The length field reads 0x7FFFFFFF, about 2 GiB, while two characters follow.
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    CBaseMemoryStreamInput in(data, sizeof data, false);
    std::string s;
    try {
        in >> s;
        // Reached when the read does not throw; the catch below then has nothing to check.
        FAIL();
    } catch (const CBaseStreamException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetMessage(), "Could not read all data!");
    }
    // The bound is 4 MiB, far below the claimed 2 GiB, so some block-wise growth is allowed but
    // not the full size.
    EXPECT_LT(s.capacity(), 1u << 22);
}

namespace {
// A stream that does not know its length: the string reader must still not allocate the claimed size.
class CUnsizedInput : public CBaseStreamInput {
public:
    // Keeps a reference, so the inner stream must outlive this wrapper. Both share one read
    // position.
    explicit CUnsizedInput(CBaseMemoryStreamInput& inner) : m_Inner(inner) {}
    uint32_t Read(void* b, uint32_t n) override { return m_Inner.Read(b, n); }
    bool IsEof() override { return m_Inner.IsEof(); }

private:
    CBaseMemoryStreamInput& m_Inner;
};
}  // namespace

TEST(BaseStream, UnsizedStreamReadsLongStringsInBoundedBlocks) {
    // Claims 0x70000000 characters and supplies two. With no length to compare against, the error
    // can come only from a read that falls short.
    const uint8_t data[] = {0x00, 0x00, 0x00, 0x70, 'a', 'b'};
    CBaseMemoryStreamInput mem(data, sizeof data, false);
    CUnsizedInput in(mem);
    std::string s;
    EXPECT_THROW(in >> s, CBaseStreamException);
}

TEST(BaseStream, RequireBytesChecksCountsAgainstWhatIsLeft) {
    const uint8_t data[8] = {};
    CBaseMemoryStreamInput in(data, 8, false);
    EXPECT_NO_THROW(BaseRequireBytes(in, 2, 4));
    EXPECT_THROW(BaseRequireBytes(in, 3, 4), CBaseStreamException);
    // Count times size does not fit in 64 bits here, so the check must hold without relying on a
    // plain multiplication.
    EXPECT_THROW(BaseRequireBytes(in, UINT64_MAX / 2, 4), CBaseStreamException);
}

TEST(BaseStream, ReadCountChecksTheCountAgainstWhatIsLeft) {
    // A count of 2 followed by 8 bytes: items of 4 need exactly 8 and pass, items of 5 need 10 and
    // fail. Each try gets a new stream because reading the count moves the position.
    const uint8_t data[] = {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    {
        CBaseMemoryStreamInput in(data, sizeof data, false);
        EXPECT_EQ(BaseReadCount(in, 4), 2u);
    }
    CBaseMemoryStreamInput in(data, sizeof data, false);
    EXPECT_THROW(BaseReadCount(in, 5), CBaseStreamException);
}

TEST(BaseStream, ReadArrayReadsItemsAsStoredAndWriteArrayWritesThem) {
    const std::vector<uint32_t> words = {0x04030201u, 0xDEADBEEFu, 7};
    CBaseMemoryStreamOutput out;
    BaseWriteArray(out, words);
    // Three items of 4 bytes and nothing else: no count is written, so the reader must be told the
    // 3.
    ASSERT_EQ(out.GetSize(), 12u);
    EXPECT_EQ(out.GetData()[0], 0x01);
    CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
    // The leftover 99 must be replaced, not kept in front of the items read.
    std::vector<uint32_t> read = {99};
    BaseReadArray(in, 3, read);
    EXPECT_EQ(read, words);
    EXPECT_TRUE(in.IsEof());
}

TEST(BaseStream, ReadArrayOfACorruptCountFailsBeforeAllocatingMoreThanABlock) {
    const uint8_t data[16] = {};
    {
        CBaseMemoryStreamInput in(data, sizeof data, false);
        std::vector<uint32_t> items;
        EXPECT_THROW(BaseReadArray(in, 5, items), CBaseStreamException);
        EXPECT_EQ(items.capacity(), 0u);  // the stream knows its length: nothing allocated
    }
    CBaseMemoryStreamInput mem(data, sizeof data, false);
    CUnsizedInput in(mem);
    std::vector<uint32_t> items;
    // 2^40 items would take 4 TiB. The vector may have grown by one block when the read fails, but
    // no further.
    EXPECT_THROW(BaseReadArray(in, uint64_t(1) << 40, items), CBaseStreamException);
    EXPECT_LE(items.size() * sizeof(uint32_t), kBaseReadBlockBytes);
}

TEST(BaseStreamException, FsExceptionCaughtAsStreamException) {
    try {
        throw CFsException(7, "a.txt", "Could not open file for read (a.txt)");
    } catch (const CBaseStreamException& e) {
        EXPECT_EQ(e.GetCode(), 7);
        EXPECT_EQ(e.GetMessage(), "Could not open file for read (a.txt)");
        // rfind with position 0 matches at the very start or not at all, which makes it a prefix
        // test.
        EXPECT_EQ(std::string(e.what()).rfind("Stream exception: ", 0), 0u);
        EXPECT_EQ(dynamic_cast<const CFsException&>(e).GetFileName(), "a.txt");
    }
    CCnkException cnk(3, "m.map", "bad");
    EXPECT_STREQ(cnk.what(), "Chunk file exception");
    EXPECT_EQ(cnk.GetCode(), 3);
    EXPECT_EQ(cnk.GetFileName(), "m.map");
    EXPECT_EQ(cnk.GetMessage(), "bad");
}
