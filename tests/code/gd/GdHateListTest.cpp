/*
 * Checks a list that keeps entities sorted by rising hate value, with values held as whole 32-bit
 * numbers. The set and add tests run tables of cases: a fresh list, one call, then a comparison of
 * the whole content, so that order, truncation and removal show together. The other tests pin down
 * the bytes of the saved record, its checksum and text dump, and how loading treats another
 * version, a long list and an impossible count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdHateList.h"

namespace {
CGdEntityRef E(uint32_t id) {
    return CGdEntityRef(1, 0, id);
}

// The list as (id, value) pairs in list order.
std::vector<std::pair<uint32_t, uint32_t>> Contents(const CGdHateList& list) {
    std::vector<std::pair<uint32_t, uint32_t>> result;
    for (const auto& entry : list.GetEntries()) result.emplace_back(entry.Entity.ID, entry.HateValue);
    return result;
}

// Filling goes through SetHate, so its rules shape the starting content too: {7, 9}, {5, 2}, {6,
// 9} comes out in the order 5, 7, 6.
CGdHateList Filled(const std::vector<std::pair<uint32_t, float>>& entries) {
    CGdHateList list;
    for (const auto& [id, value] : entries) list.SetHate(E(id), value);
    return list;
}

using Contents_t = std::vector<std::pair<uint32_t, uint32_t>>;
}  // namespace

TEST(GdHateList, SetHate) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, float>> before;
        uint32_t id;
        float value;
        Contents_t after;
    };
    const std::vector<std::pair<uint32_t, float>> full = {{1, 5},  {2, 8},  {3, 8},  {4, 12}, {5, 13},
                                                          {6, 14}, {7, 15}, {8, 16}, {9, 17}, {10, 18}};
    const Contents_t fullContents = {{1, 5},  {2, 8},  {3, 8},  {4, 12}, {5, 13},
                                     {6, 14}, {7, 15}, {8, 16}, {9, 17}, {10, 18}};
    // In a full list the smallest entry is at stake: 6 beats entity 1 with its 5 and takes its
    // place, while 5 just ties and is turned away. A listed entity moves without pushing anyone
    // out, since the count stays at ten. The 32-bit maximum itself rounds to 2^32 as a float, so a
    // cap that tested for "greater than" in float would miss that case.
    const std::vector<Case> cases = {
        {"small values are ignored", {}, 1, 0.5f, {}},
        {"negative small values too", {{1, 4}}, 1, -0.99f, {{1, 4}}},
        {"one enters", {}, 1, 1.0f, {{1, 1}}},
        {"truncated toward zero", {{1, 1}}, 1, 7.9f, {{1, 7}}},
        {"minus three removes", {{1, 4}, {2, 5}}, 1, -3.0f, {{2, 5}}},
        {"minus three for an unlisted entity", {{1, 4}}, 2, -3.0f, {{1, 4}}},
        {"equal values keep insertion order", {{1, 4}, {2, 4}}, 3, 4.0f, {{1, 4}, {2, 4}, {3, 4}}},
        {"beyond 32 bits is capped", {}, 1, 5e9f, {{1, 4294967295u}}},
        {"2^32 is capped", {}, 1, 4294967296.0f, {{1, 4294967295u}}},
        {"full list: a newcomer beating the smallest replaces it",
         full,
         11,
         6.0f,
         {{11, 6}, {2, 8}, {3, 8}, {4, 12}, {5, 13}, {6, 14}, {7, 15}, {8, 16}, {9, 17}, {10, 18}}},
        {"full list: equal does not displace", full, 11, 5.0f, fullContents},
        {"full list: a listed entity takes its new value",
         full,
         9,
         2.0f,
         {{9, 2}, {1, 5}, {2, 8}, {3, 8}, {4, 12}, {5, 13}, {6, 14}, {7, 15}, {8, 16}, {10, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdHateList list = Filled(c.before);
        list.SetHate(E(c.id), c.value);
        EXPECT_EQ(Contents(list), c.after);
    }
}

TEST(GdHateList, AddHate) {
    // The hate aspect's decay: minus one per cent of the value with the single-precision 0.01, the product
    // in double (rounded to float, 100 × 0.01f would be exactly 1).
    auto decay = [](uint32_t value) { return -(double(value) * double(0.01f)); };
    struct Case {
        const char* name;
        uint32_t value;
        uint32_t id;  // 1 is listed
        double delta;
        Contents_t after;
    };
    // Deltas smaller than one in size are dropped instead of being added. The decay of 100 is
    // about -0.99999998; added, it would give 99.00000002 and truncate to 99, yet the value stays
    // 100, so decay comes to rest there. For 150 the delta is about -1.49999997, and 148.50000003
    // truncates to 148.
    const std::vector<Case> cases = {
        {"half a point changes nothing", 5, 1, -0.5f, {{1, 5}}},
        {"falling to zero removes", 2, 1, -2.0f, {}},
        {"an unlisted entity changes nothing", 5, 2, 3.0f, {{1, 5}}},
        {"decay of 500", 500, 1, decay(500), {{1, 495}}},
        {"decay of 150 truncates", 150, 1, decay(150), {{1, 148}}},
        {"a delta just above minus one", 100, 1, std::nextafter(-1.0f, 0.0f), {{1, 100}}},
        {"minus one", 100, 1, -1.0f, {{1, 99}}},
        {"decay of 100", 100, 1, decay(100), {{1, 100}}},
        {"decay of 99", 99, 1, decay(99), {{1, 99}}},
        {"a raise", 5, 1, 3.5f, {{1, 8}}},
        // In float arithmetic 16777217 + 1 would stay 16777216; the sum is formed in double.
        {"sum in double precision", 16777217, 1, 1.0f, {{1, 16777218}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdHateList list;
        // The entry is loaded from a record (version, count, value, category, a further number,
        // id) because the floats that Filled takes cannot hold 16777217.
        const std::string record = FmtBlobWriter().U8(1).U32(1).U32(c.value).U32(1).U32(0).U32(1).Data();
        CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
        list.Load(in);
        list.AddHate(E(c.id), c.delta);
        EXPECT_EQ(Contents(list), c.after);
    }
    CGdHateList ordered = Filled({{1, 3}, {2, 5}, {3, 9}});
    ordered.AddHate(E(1), 2.0f);  // now equal to entity 2, goes behind it
    EXPECT_EQ(Contents(ordered), (Contents_t{{2, 5}, {1, 5}, {3, 9}}));
    EXPECT_EQ(ordered.GetHate(E(3)), 9u);
    // An unlisted entity has a hate of 0, and removing one changes nothing.
    EXPECT_EQ(ordered.GetHate(E(4)), 0u);
    ordered.Remove(E(2));
    ordered.Remove(E(4));
    EXPECT_EQ(Contents(ordered), (Contents_t{{1, 5}, {3, 9}}));
}

TEST(GdHateList, RecordChecksumAndDump) {
    // Entity 8 with 4 goes between 5 and 7. Once 5 is gone the order is 8, 7, 6, with 7 before 6
    // because it reached 9 first.
    CGdHateList list = Filled({{7, 9}, {5, 2}, {6, 9}});
    list.SetHate(CGdEntityRef(2, 3, 8), 4.0f);
    list.Remove(E(5));
    CBaseMemoryStreamOutput out;
    list.Save(out);
    const std::string entries = FmtBlobWriter()
                                    .U32(4)
                                    .U32(2)
                                    .U32(3)
                                    .U32(8)
                                    .U32(9)
                                    .U32(1)
                                    .U32(0)
                                    .U32(7)
                                    .U32(9)
                                    .U32(1)
                                    .U32(0)
                                    .U32(6)
                                    .Data();
    const std::string record = FmtBlobWriter().U8(1).U32(3).Bytes(entries).Data();
    // One version byte, four bytes of count and three entries of 16 bytes: 1 + 4 + 48 = 53.
    ASSERT_EQ(record.size(), 53u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()), record);

    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    CGdHateList loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded.GetEntries(), list.GetEntries());
    // The checksum covers the entries alone, without version and count.
    const uint32_t crc = CBaseChecksum32(entries.data(), uint32_t(entries.size()), 0).GetRegister();
    CBaseChecksum32 fed;
    loaded.Crc(fed);
    EXPECT_EQ(fed.GetRegister(), crc);

    CBaseStringTextOutput dump;
    loaded.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# CGdHateList #\nCrc: " + std::to_string(crc) +
                                  "\nEntity (Id, Category): 8, 2\nHateValue: 4\n"
                                  "Entity (Id, Category): 7, 1\nHateValue: 9\n"
                                  "Entity (Id, Category): 6, 1\nHateValue: 9\n"
                                  "# \\CGdHateList #\n");
}

TEST(GdHateList, LoadRules) {
    // Another version: nothing more is read and the list stays as it was.
    CGdHateList list = Filled({{1, 3}});
    const std::string other = FmtBlobWriter().U8(2).U32(1).Data();
    CBaseMemoryStreamInput otherIn(other.data(), uint32_t(other.size()), false);
    list.Load(otherIn);
    EXPECT_EQ(Contents(list), (Contents_t{{1, 3}}));
    // Position 1 shows that reading stopped right after the version byte.
    EXPECT_EQ(otherIn.Tell(), 1u);

    // Loading adds what the file holds, without the limit of ten.
    FmtBlobWriter eleven;
    eleven.U8(1).U32(11);
    // Values run from 20 down to 10 under the ids 100 to 110. With the one entry kept from before
    // that makes 12, two more than SetHate would allow.
    for (uint32_t i = 0; i < 11; ++i) eleven.U32(20 - i).U32(1).U32(0).U32(100 + i);
    CBaseMemoryStreamInput in(eleven.Data().data(), uint32_t(eleven.Size()), false);
    list.Load(in);
    EXPECT_EQ(list.GetEntries().size(), 12u);
    EXPECT_EQ(list.GetEntries().front().HateValue, 3u);

    // A count the data cannot hold fails before anything is allocated for it.
    const std::string corrupt = FmtBlobWriter().U8(1).U32(0x10000000).U32(1).Data();
    CBaseMemoryStreamInput corruptIn(corrupt.data(), uint32_t(corrupt.size()), false);
    CGdHateList empty;
    EXPECT_ANY_THROW(empty.Load(corruptIn));
}
