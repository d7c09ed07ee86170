/*
 * Checks the records of the larger resource tables: player templates, quests, races, objects,
 * resources and a few short ones, plus the version checks of the item records. A Fmt struct is
 * filled, written by FmtBlob and passed as a stream to the constructor of the matching Res type,
 * which does all its reading there. The tests then compare getters and often check that the stream
 * is used up. The last two tests cover refused versions and data that ends too early, which must
 * fail with different errors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseStreamException.h"
#include "FmtResTableRecords.h"
#include "ResItemEquipment.h"
#include "ResItemGenericBase.h"
#include "ResItemGenericPrefix.h"
#include "ResItemGenericSuffix.h"
#include "ResItemMisc.h"
#include "ResItemSet.h"
#include "ResObject.h"
#include "ResPlayerTemplate.h"
#include "ResQuest.h"
#include "ResRace.h"
#include "ResResource.h"
#include "ResSmallRecords.h"
#include "ResTestStream.h"
#include "ResTextRecord.h"

namespace {
// Builds a Record from the blob and returns the text of the exception it throws. Extra arguments
// follow the stream in the constructor call. A record that wrongly accepts its version yields "no
// error", so the comparison with the expected text fails.
template <typename Record, typename... Args>
std::string ReadError(const std::string& blob, Args... args) {
    auto in = ResTestStream(blob);
    try {
        Record record(in, args...);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}
}  // namespace

TEST(ResPlayerTemplate, ReadsListsInStreamOrderAndListTwoOnlyInVersionFour) {
    // The same struct is read under both versions. In version 3 the second list must come back
    // empty while the items and lists behind it still match, so the reader has to skip that list
    // entirely rather than read it and throw it away.
    for (uint8_t version : {uint8_t(3), uint8_t(4)}) {
        SCOPED_TRACE(int(version));
        FmtPlayerTemplate t;
        t.version = version;
        t.id = 12;
        t.word = 99;
        t.name = "Warlord";
        t.list1 = {{3, 300}, {1, 100}};
        t.list2 = {7, 5};
        // The second number is a plain item id, the next four make up the generic item id and the
        // last is the count. The first entry uses the plain id 405, the second the generic id 9,
        // 31, 44, 12.
        t.items = {{1, 405, 0, 0, 0, 0, 1}, {2, 0, 9, 31, 44, 12, 3}};
        t.list3 = {{50, 2}};
        // Equal entries are kept here, and the first list keeps 3 before 1: the lists are neither
        // sorted nor freed of repeats.
        t.list4 = {8, 8};
        auto in = ResTestStream(FmtBlob(t));
        CResPlayerTemplate record(in);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(record.GetID(), 12u);
        EXPECT_EQ(record.GetWord(), 99u);
        EXPECT_EQ(record.GetName(), "Warlord");
        EXPECT_EQ(record.GetList1(), (std::vector<CResPlayerTemplate::SEntry1>{{3, 300}, {1, 100}}));
        EXPECT_EQ(record.GetList2(), (version == 4 ? std::vector<uint32_t>{7, 5} : std::vector<uint32_t>{}));
        ASSERT_EQ(record.GetItems().size(), 2u);
        EXPECT_EQ(record.GetItems()[1].generic, CResGenericItemID(9, 31, 44, 12));
        EXPECT_EQ(record.GetItems()[1].count, 3);
        EXPECT_EQ(record.GetItems()[0].item, 405u);
        EXPECT_EQ(record.GetList3(), (std::vector<CResPlayerTemplate::SEntry3>{{50, 2}}));
        EXPECT_EQ(record.GetList4(), (std::vector<uint32_t>{8, 8}));
    }
}

TEST(ResQuest, ReadsRewardsUpperCasesTheTagAndKeepsTheFirstEntryOfAUnit) {
    FmtQuest q;
    q.id = 600;
    q.word1 = 1;
    q.word2 = 2;
    q.byte1 = 3;
    q.experience = 5000;
    q.coins = 250;
    q.byte2 = 4;
    q.string = "script";
    // The last byte is a letter with an umlaut in Latin-1, which a conversion that follows the
    // locale could change. Only a to z may be raised.
    q.tag = "Find_the_Ring\xE4";
    q.list1 = {{10, 11}};
    q.rewardItems = {{0, 12, 3}, {405, 0, 0}};
    q.miscRewards = {{77, 2}};
    q.stringPairs = {{"a", "b"}};
    // An entry is number, kind and value. Number 5 of kind 2 comes twice, and the first value,
    // 100, stays while 300 is dropped. Storing with the map's index operator would keep 300
    // instead.
    q.units = {{5, 2, 100}, {5, 1, 200}, {5, 2, 300}};
    auto in = ResTestStream(FmtBlob(q));
    CResQuest quest(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(quest.GetID(), 600u);
    EXPECT_EQ(quest.GetWord1(), 1u);
    EXPECT_EQ(quest.GetWord2(), 2u);
    EXPECT_EQ(quest.GetByte1(), 3);
    EXPECT_EQ(quest.GetExperience(), 5000u);
    EXPECT_EQ(quest.GetCoins(), 250u);
    EXPECT_EQ(quest.GetByte2(), 4);
    EXPECT_EQ(quest.GetString(), "script");
    EXPECT_EQ(quest.GetTag(), "FIND_THE_RING\xE4");  // bytes above 0x7F stay
    EXPECT_EQ(quest.GetList1(), (std::vector<CResQuest::SEntry1>{{10, 11}}));
    EXPECT_EQ(quest.GetRewardItems(), (std::vector<CResQuest::SRewardItem>{{0, 12, 3}, {405, 0, 0}}));
    EXPECT_EQ(quest.GetMiscRewards(), (std::vector<CResQuest::SMiscReward>{{77, 2}}));
    EXPECT_EQ(quest.GetStringPairs().at(0), std::make_pair(std::string("a"), std::string("b")));
    EXPECT_EQ(quest.GetUnitMap(),
              (std::map<CResUnitID, uint16_t>{{CResUnitID(5, 1), 200}, {CResUnitID(5, 2), 100}}));
    // The quest's text does not come from this record and starts out empty, unlike the "no string"
    // placeholder of an object.
    EXPECT_EQ(quest.GetText1(), u"");
}

TEST(ResRace, ReadsTheByteKeyTheByteRowsAndAbilities) {
    FmtRace r;
    r.id = 44;
    // The values equal their offsets in the record, so a reader that is off by one gives a number
    // that shows by how much: index 3 must return 5.
    r.bytes = {2, 3, 4, 5, 6, 7, 8, 9, 10};
    r.word1 = 0x1234;
    r.bytes2 = {20, 21, 22, 23};
    r.word2 = 2;
    r.word3 = 3;
    r.word4 = 4;
    // The top bit is set, so a reader that narrows the word or treats it as signed is likely to be
    // noticed.
    r.word5 = 0xDEADBEEFu;
    r.abilities = {{15, 0}, {16, 0}};
    auto in = ResTestStream(FmtBlob(r));
    CResRace race(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(race.GetID(), 44);
    // Index i is the byte at record offset i + 2.
    EXPECT_EQ(race.GetByte(3), 5);
    EXPECT_EQ(race.GetByte(5), 7);
    EXPECT_EQ(race.GetByte(8), 10);
    EXPECT_EQ(race.GetWord1(), 0x1234);
    EXPECT_EQ(race.GetBytes2()[3], 23);
    EXPECT_EQ(race.GetWord4(), 4);
    EXPECT_EQ(race.GetWord5(), 0xDEADBEEFu);
    EXPECT_EQ(race.GetAbilities().GetIds(), (std::vector<uint32_t>{15, 16}));
}

TEST(ResObjectAndResource, ReadEveryFieldAndTheModelList) {
    // The braces fill the struct by position, so a new or moved field in FmtObject shifts the
    // values here.
    FmtObject o{3, 1001, 0x23, 7, "Lever", "s2", "Mechanics", "Levers", {{0, 1, 0, "objects/lever", "pull"}}};
    auto in = ResTestStream(FmtBlob(o));
    CResObject object(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(object.GetID(), 1001u);
    EXPECT_EQ(object.GetFlags(), 0x23);
    EXPECT_EQ(object.GetByte1(), 7u);
    EXPECT_EQ(object.GetEditorName(), "Lever");
    EXPECT_EQ(object.GetString2(), "s2");
    EXPECT_EQ(object.GetEditorGroup(), "Mechanics");
    EXPECT_EQ(object.GetEditorSubgroup(), "Levers");
    // Goes through the base class to show that code which knows only CResBase sees the model list
    // loaded by the object.
    EXPECT_EQ(static_cast<const CResBase&>(object).GetModelList().GetEntries().at(0).secondName, "pull");
    EXPECT_EQ(object.GetName(), u"no string");

    // The first number is the id. None of these values is a version, so resources do not take part
    // in the version test below.
    FmtResource r{77, 2, 500, 3.5f, 1.25f, "Gold", "s2", "Mines", "Gold", {{0, 1, 0, "res/gold", ""}}};
    auto in2 = ResTestStream(FmtBlob(r));
    CResResource resource(in2);
    EXPECT_TRUE(in2.IsEof());
    EXPECT_EQ(resource.GetID(), 77u);
    EXPECT_EQ(resource.GetKind(), 2u);
    EXPECT_EQ(resource.GetAmount(), 500);
    EXPECT_EQ(resource.GetHeight(), 3.5f);
    EXPECT_EQ(resource.GetRadius(), 1.25f);
    EXPECT_EQ(resource.GetEditorName(), "Gold");
    EXPECT_EQ(resource.GetEditorSubgroup(), "Gold");
    EXPECT_EQ(resource.GetModelList().GetModelName(1), "res/gold");
}

TEST(ResSmallRecords, TextRecordOfAnotherVersionReadsOnlyItsVersionByte) {
    FmtTextRecord other;
    // An unknown version raises no error here, unlike in the records tested further down. The
    // reader takes one byte and leaves tag and text empty, and the third record reads correctly
    // only if exactly that byte was taken.
    other.version = 2;
    auto in = ResTestStream(
        FmtBlob(FmtTextRecord{1, "Tag", u"\u00c4rger"}, other, FmtTextRecord{1, "Next", u"n"}));
    CResTextRecord first(in);
    EXPECT_EQ(first.GetTag(), "Tag");
    EXPECT_EQ(first.GetText(), u"\u00c4rger");
    CResTextRecord second(in);
    EXPECT_EQ(second.GetVersion(), 2);
    EXPECT_EQ(second.GetTag(), "");
    EXPECT_EQ(second.GetText(), u"");
    CResTextRecord third(in);
    EXPECT_EQ(third.GetTag(), "Next");
    EXPECT_TRUE(in.IsEof());

    FmtFortyByteRecord f;
    f.key = 3;
    // The product wraps at 256, but since 7 is odd no value repeats within 256 bytes, so swapped
    // or shifted bytes are noticed.
    for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = uint8_t(i * 7);
    // Two different records share the stream. The second one matches only if the first read
    // exactly its own length.
    auto in2 = ResTestStream(FmtBlob(f, FmtXPEntry{50, 123456}));
    CResFortyByteRecord forty(in2);
    EXPECT_EQ(forty.GetID(), 3u);
    EXPECT_EQ(forty.data, f.data);
    CResXPEntry xp(in2);
    EXPECT_EQ(xp, CResXPEntry(50, 123456));
    EXPECT_TRUE(in2.IsEof());
}

// Every record that carries a version refuses the versions it does not know with its own text; quests,
// races and objects too, since their fields could not be told from the next record's.
TEST(ResTableRecords, UnknownVersionsThrowTheRecordsText) {
    // Pairs a blob with a reader for its type. Storing the reader as a std::function lets one
    // table hold record types that have no common constructor.
    struct Case {
        std::string blob;
        std::function<std::string(const std::string&)> read;
        std::string text;
    };
    FmtItemEquipment equipment;
    // Known versions differ from type to type: 4 is refused here, while a player template accepts
    // it.
    equipment.version = 4;
    FmtItemGenericBase base;
    base.version = 5;
    FmtItemGenericPrefix prefix;
    prefix.version = 6;
    FmtItemGenericSuffix suffix;
    suffix.version = 8;
    FmtItemSet set;
    set.version = 3;
    FmtPlayerTemplate playerTemplate;
    playerTemplate.version = 5;
    FmtQuest quest;
    quest.version = 1;
    FmtRace race;
    race.version = 2;
    FmtObject object;
    object.version = 2;
    FmtItemMisc misc;
    misc.version = 0;
    // The three generic item records need a further byte in their constructor, so they are wrapped
    // in lambdas that pass 1. The others can use ReadError directly.
    const std::vector<Case> cases = {
        {FmtBlob(equipment), ReadError<CResItemEquipment>,
         "CResItemEquipment::CResItemEquipment: unhandled version (Version: 4)"},
        {FmtBlob(misc), ReadError<CResItemMisc>, "CResItemMisc::CResItemMisc: unhandled version (Version: 0)"},
        {FmtBlob(base), [](const std::string& b) { return ReadError<CResItemGenericBase>(b, uint8_t(1)); },
         "CResItemGenericBase::CResItemGenericBase: unhandled version (Version: 5)"},
        {FmtBlob(prefix), [](const std::string& b) { return ReadError<CResItemGenericPrefix>(b, uint8_t(1)); },
         "CResItemGenericPrefix::CResItemGenericPrefix: unhandled version (Version: 6)"},
        {FmtBlob(suffix), [](const std::string& b) { return ReadError<CResItemGenericSuffix>(b, uint8_t(1)); },
         "CResItemGenericSuffix::CResItemGenericSuffix: unhandled version (Version: 8)"},
        {FmtBlob(set), ReadError<CResItemSet>, "CResItemSet::CResItemSet: unhandled version (Version: 3)"},
        {FmtBlob(playerTemplate), ReadError<CResPlayerTemplate>,
         "CResPlayerTemplate::CResPlayerTemplate: unhandled version (Version: 5)"},
        {FmtBlob(quest), ReadError<CResQuest>, "CResQuest::CResQuest: unhandled version (Version: 1)"},
        {FmtBlob(race), ReadError<CResRace>, "CResRace::CResRace: unhandled version (Version: 2)"},
        {FmtBlob(object), ReadError<CResObject>, "CResObject::CResObject: unhandled version (Version: 2)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.blob), c.text);
}

// A record cut short fails with the stream's error, whichever field it ends in.
TEST(ResTableRecords, TruncatedRecordsThrowTheStreamError) {
    FmtQuest quest;
    quest.tag = "t";
    quest.units = {{1, 2, 3}};
    const std::string questBlob = FmtBlob(quest);
    const std::string setBlob = FmtBlob(FmtItemSet{});
    const std::string resourceBlob = FmtBlob(FmtResource{});
    // The cuts are taken from the end. Each blob must be longer than the largest cut, or the
    // subtraction wraps, substr returns the whole blob and nothing is thrown.
    for (size_t cut : {size_t(1), size_t(5), size_t(20)}) {
        SCOPED_TRACE(cut);
        auto q = ResTestStream(questBlob.substr(0, questBlob.size() - cut));
        // The braces matter: CResQuest(q) with round brackets would declare a new variable q
        // instead of reading from the stream.
        EXPECT_THROW(CResQuest{q}, CBaseStreamException);
        auto s = ResTestStream(setBlob.substr(0, setBlob.size() - cut));
        EXPECT_THROW(CResItemSet{s}, CBaseStreamException);
        auto r = ResTestStream(resourceBlob.substr(0, resourceBlob.size() - cut));
        EXPECT_THROW(CResResource{r}, CBaseStreamException);
    }
    // A count no data can hold is refused before anything is reserved for it.
    FmtBlobWriter w;
    // A valid start with version 4 and an empty name leads up to the count of the first list,
    // which claims 1,073,741,824 entries. The data ends right there.
    w.U8(4).U32(1).U32(0).Str("").U32(0x40000000u);
    auto in = ResTestStream(w.Data());
    EXPECT_THROW(CResPlayerTemplate{in}, CBaseStreamException);
}
