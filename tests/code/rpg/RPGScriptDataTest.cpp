/*
 * Checks script variables, time stamps and the CRPGScriptData record that holds both, from single
 * values up to whole saves and dumps. The record tests write the stored bytes by hand with
 * FmtBlobWriter, pass them through RpgLoadBytes, and compare the object or its RpgSavedBytes with
 * what the fields should give. Checksums are compared in the same way, with the CRC of a
 * hand-written feed, so layout and feed order are pinned independently of the class's own code. A
 * change to a field's width or position therefore shows up here first.
 */
#include <gtest/gtest.h>

#include <climits>

#include "BaseStreamTextOutput.h"
#include "RPGRecordTestKit.h"
#include "RPGScriptData.h"

namespace {
using TimeStamp = CRPGScriptData::SRPGScriptTimeStamp;

// A variable record as stored: version byte, name, type, text, integer.
void WriteScriptVariableRecord(FmtBlobWriter& w, uint8_t version, const std::string& name, uint8_t type,
                               const std::string& text, int32_t value) {
    // Text and integer are both written whatever the type, so a type 1 record still carries a
    // string and a type 2 record still carries a number.
    w.U8(version).Str(name).U8(type).Str(text).I32(value);
}
}  // namespace

TEST(RPGScriptVariableTest, IntegerValueFollowsTypeAndLeadingNumber) {
    struct Case {
        CRPGScriptVariable variable;
        int32_t expected;
    };
    // A text variable is parsed from its start: " \t+17 apples" skips the blanks, takes the sign
    // and digits and stops at the space, giving 17. Text without a leading number gives 0, and
    // numbers beyond 32 bits clamp to INT_MAX or INT_MIN. The last case has type 3, which is
    // neither integer nor text, so both its "5" and its 9 are passed over.
    const Case cases[] = {
        {CRPGScriptVariable("a", 7), 7},
        {CRPGScriptVariable("a", std::string("abc")), 0},
        {CRPGScriptVariable("a", std::string("-42")), -42},
        {CRPGScriptVariable("a", std::string(" \t+17 apples")), 17},
        {CRPGScriptVariable("a", std::string("")), 0},
        {CRPGScriptVariable("a", std::string("99999999999")), INT_MAX},
        {CRPGScriptVariable("a", std::string("-99999999999")), INT_MIN},
        {CRPGScriptVariable("a", 3, "5", 9), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.GetStringValue() + " type " + std::to_string(c.variable.GetType()));
        EXPECT_EQ(c.variable.GetIntegerValue(), c.expected);
    }
}

TEST(RPGScriptDataTest, SetVariableKeepsTypeAndFindOrAddNeverOverwrites) {
    CRPGScriptData data;
    // A name not yet present becomes an integer variable: "12abc" is stored as 12 and the text is
    // dropped, as the empty GetStringValue below shows.
    data.SetVariable("count", "12abc");
    const CRPGScriptVariable* count = data.GetVariable("count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetType(), CRPGScriptVariable::TYPE_INTEGER);
    EXPECT_EQ(count->GetIntegerValue(), 12);
    EXPECT_EQ(count->GetStringValue(), "");

    data.FindOrAddVariable("word", CRPGScriptVariable("word", std::string("old")));
    // An existing text variable stays type 2. It takes the new text whole, and its integer field
    // follows the leading number, here 12.
    data.SetVariable("word", "12abc");
    EXPECT_EQ(*data.GetVariable("word"), CRPGScriptVariable("word", 2, "12abc", 12));
    EXPECT_EQ(data.GetVariable("word")->GetIntegerValue(), 12);

    // The name is taken, so the offered integer 99 is discarded and the stored text survives.
    data.FindOrAddVariable("word", CRPGScriptVariable("word", 99));
    EXPECT_EQ(data.GetVariable("word")->GetStringValue(), "12abc");
    EXPECT_EQ(data.GetVariable("missing"), nullptr);
}

TEST(RPGScriptDataTest, TimeStampsRestartAndDisableKeepingTheStep) {
    TimeStamp stamp("timer", 40);
    EXPECT_EQ(stamp.Enabled, 1u);
    // Disabling clears only the flag. The time stays at 40 until Restart writes a new one and sets
    // the flag again.
    stamp.Disable();
    EXPECT_EQ(stamp.Time, 40u);
    EXPECT_EQ(stamp.Enabled, 0u);
    stamp.Restart(75);
    EXPECT_EQ(stamp.Time, 75u);
    EXPECT_EQ(stamp.Enabled, 1u);
}

TEST(RPGScriptDataTest, VariableMaskSelectsBySubstringInNameOrder) {
    CRPGScriptData data;
    // Inserted out of alphabetical order, so the sorted results below must come from the class and
    // not from the test.
    for (const char* name : {"star", "moon", "car", "arrow"}) data.SetVariable(name, "1");
    struct Case {
        std::string mask;
        std::vector<std::string> selected;
    };
    // The mask is a plain substring test at any position: "ar" hits arrow, car and star but not
    // moon. An empty mask selects every variable, and one that matches nothing gives an empty
    // list.
    const Case cases[] = {
        {"ar", {"arrow", "car", "star"}},
        {"", {"arrow", "car", "moon", "star"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        data.SetVariableMask(c.mask);
        EXPECT_EQ(data.GetSelectedNames(), c.selected);
        EXPECT_EQ(data.GetVariableMask(), c.mask);
    }
}

// The record as the fields give it; the variable's own version byte is read and ignored, and a load saves
// back with version 0 in name order.
TEST(RPGScriptDataTest, RecordLoadsAndSavesFieldByField) {
    FmtBlobWriter stored;
    // Record version 0, then a 16-bit count of variables. Zeta comes before Alpha and carries
    // version byte 7, so the save below has both an order and a version to normalise.
    stored.U8(0).U16(2);
    WriteScriptVariableRecord(stored, 7, "Zeta", 2, "hello", 0);
    WriteScriptVariableRecord(stored, 0, "Alpha", 1, "", -5);
    // Stamps follow with their own 16-bit count. Each is a name, a 32-bit time and a 32-bit
    // enabled flag, with no version byte of its own.
    stored.U16(1).Str("clock").U32(300).U32(0);

    CRPGScriptData data;
    EXPECT_EQ(RpgLoadBytes(data, stored.Data()), 0u);
    EXPECT_EQ(*data.GetVariable("Zeta"), CRPGScriptVariable("Zeta", std::string("hello")));
    EXPECT_EQ(*data.GetVariable("Alpha"), CRPGScriptVariable("Alpha", -5));
    ASSERT_EQ(data.GetTimeStamps().count("clock"), 1u);
    EXPECT_EQ(data.GetTimeStamps().at("clock").Time, 300u);
    EXPECT_EQ(data.GetTimeStamps().at("clock").Enabled, 0u);

    FmtBlobWriter saved;
    saved.U8(0).U16(2);
    WriteScriptVariableRecord(saved, 0, "Alpha", 1, "", -5);
    WriteScriptVariableRecord(saved, 0, "Zeta", 2, "hello", 0);
    saved.U16(1).Str("clock").U32(300).U32(0);
    EXPECT_EQ(RpgSavedBytes(data), saved.Data());
}

// Loading into a filled object treats the two lists differently: variables are merged and the
// existing value wins, while the stamps are replaced as a whole.
TEST(RPGScriptDataTest, LoadKeepsExistingNamesAndReplacesEveryStamp) {
    CRPGScriptData data;
    data.SetVariable("kept", "1");
    data.GetTimeStamps().emplace("old", TimeStamp("old", 5));

    FmtBlobWriter stored;
    stored.U8(0).U16(2);
    // The record offers 50 for a name already set to 1, and the 1 must remain.
    WriteScriptVariableRecord(stored, 0, "kept", 1, "", 50);
    WriteScriptVariableRecord(stored, 0, "new", 1, "", 60);
    stored.U16(1).Str("fresh").U32(9).U32(1);
    RpgLoadBytes(data, stored.Data());

    EXPECT_EQ(data.GetVariable("kept")->GetIntegerValue(), 1);
    EXPECT_EQ(data.GetVariable("new")->GetIntegerValue(), 60);
    ASSERT_EQ(data.GetTimeStamps().size(), 1u);
    EXPECT_EQ(data.GetTimeStamps().begin()->first, "fresh");
}

TEST(RPGScriptDataTest, WrongVersionThrowsAndChangesNothing) {
    CRPGScriptData data;
    data.GetTimeStamps().emplace("old", TimeStamp("old", 5));
    FmtBlobWriter stored;
    // Both lists are empty and well formed, so the version byte 1 is the only thing that can be
    // rejected.
    stored.U8(1).U16(0).U16(0);
    try {
        RpgLoadBytes(data, stored.Data());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CRPGScriptData::Load: wrong version!");
    }
    // Truncated inside the stamps: the variables read before are not taken either.
    FmtBlobWriter truncated;
    truncated.U8(0).U16(1);
    WriteScriptVariableRecord(truncated, 0, "x", 1, "", 1);
    // The count promises two stamps, but the data ends inside the first, after its time and before
    // its flag. Variable "x" has been read completely by then, so Load must gather everything
    // before it touches the object.
    truncated.U16(2).Str("s").U32(1);
    EXPECT_ANY_THROW(RpgLoadBytes(data, truncated.Data()));
    EXPECT_TRUE(data.GetVariables().empty());
    EXPECT_EQ(data.GetTimeStamps().count("old"), 1u);
}

// The same variables and stamps, filled in different orders, save the same bytes and checksum.
TEST(RPGScriptDataTest, SaveAndChecksumDoNotDependOnInsertionOrder) {
    const std::vector<std::string> names = {"b", "delta", "a", "charlie", "echo", "z", "m"};
    CRPGScriptData forward, backward;
    for (const std::string& name : names) {
        forward.SetVariable(name, name);
        forward.GetTimeStamps().emplace(name, TimeStamp(name, uint32_t(name.size())));
    }
    // Walks the same names backwards, so the two objects differ only in the order of insertion.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        backward.SetVariable(*it, *it);
        backward.GetTimeStamps().emplace(*it, TimeStamp(*it, uint32_t(it->size())));
    }
    EXPECT_EQ(RpgSavedBytes(forward), RpgSavedBytes(backward));
    EXPECT_EQ(RpgCrcOf(forward), RpgCrcOf(backward));
}

TEST(RPGScriptDataTest, DumpPrintsEveryEntryWithItsChecksum) {
    CRPGScriptData data;
    data.FindOrAddVariable("Gold", CRPGScriptVariable("Gold", -3));
    data.GetTimeStamps().emplace("T", TimeStamp("T", 12));

    // The feeds leave out the version bytes of the stored record. The data feed embeds the raw
    // bytes of its entries behind 16-bit counts, not their finished checksums.
    FmtBlobWriter variableFeed, stampFeed, dataFeed;
    variableFeed.Str("Gold").U8(1).Str("").I32(-3);
    stampFeed.Str("T").U32(12).U32(1);
    dataFeed.U16(1).Bytes(variableFeed.Data()).U16(1).Bytes(stampFeed.Data());
    EXPECT_EQ(RpgCrcOf(data), RpgCrcOfBytes(dataFeed.Data()));

    CBaseStringTextOutput dump;
    data.Dump(dump);
    // The outer checksum covers the whole data feed, while each nested block prints the checksum
    // of its own entry alone. A line of 89 dashes separates the variables from the stamps.
    const std::string expected =
        "# CRPGScriptData #\nCrc: " + std::to_string(RpgCrcOfBytes(dataFeed.Data())) +
        "\nNum script variables: 1\nScript variable name: Gold \n"
        "# CRPGScriptVariable #\nCrc: " + std::to_string(RpgCrcOfBytes(variableFeed.Data())) +
        "\nName: Gold\nType: 1\nStringValue: \nIntegerValue: -3\n# \\CRPGScriptVariable #\n" +
        std::string(89, '-') +
        "\nNum time stamps: 1\ntime stamp name: T \n"
        "# CRPGScriptData::SRPGScriptTimeStamp #\nCrc: " + std::to_string(RpgCrcOfBytes(stampFeed.Data())) +
        "\nName: T\nTime: 12\nEnabled: 1\n# \\CRPGScriptData::SRPGScriptTimeStamp #\n"
        "# \\CRPGScriptData #\n";
    EXPECT_EQ(dump.GetText(), expected);
}
