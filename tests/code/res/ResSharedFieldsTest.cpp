/*
 * Checks the small types that several resource records embed: unit ids, item ids, texts, model
 * lists and the shared cost, requirement, id, ability and start item lists. Bytes built with
 * FmtBlobWriter go through ResTestStream into Load, and the getters are compared with what was
 * written. Where several lists share one stream, the Load calls must follow the order of the
 * writes, because a list that read too little or too much would shift those after it.
 */
#include <gtest/gtest.h>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "FmtResRecords.h"
#include "ResGenericItemID.h"
#include "ResLocaStrings.h"
#include "ResModelList.h"
#include "ResSharedFields.h"
#include "ResSkill.h"
#include "ResTestStream.h"
#include "ResUnitID.h"

TEST(ResUnitID, OrdersByKindThenNumberAndRoundTripsTwoWords) {
    // The constructor takes the number first, but the comparison starts with the kind: number 5 of
    // kind 1 sorts before number 2 of kind 2. The number decides only between equal kinds.
    EXPECT_TRUE(CResUnitID(5, 1) < CResUnitID(2, 2));
    EXPECT_FALSE(CResUnitID(2, 2) < CResUnitID(5, 1));
    EXPECT_TRUE(CResUnitID(2, 2) < CResUnitID(5, 2));
    EXPECT_FALSE(CResUnitID(5, 2) < CResUnitID(5, 2));
    EXPECT_TRUE(CResUnitID(0xFFFFFFF0u, 1) < CResUnitID(0, 2));  // unsigned

    CBaseMemoryStreamOutput out;
    CResUnitID(0x01020304u, 3).Save(out);
    ASSERT_EQ(out.GetSize(), 8u);
    // The number comes first and both words are stored low byte first. The explicit length 8 is
    // needed because the literal holds zero bytes, at which std::string would otherwise stop.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), 8), std::string("\x04\x03\x02\x01\x03\0\0\0", 8));
    CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
    const CResUnitID back(in);
    EXPECT_EQ(back.GetNumber(), 0x01020304u);
    EXPECT_EQ(back.GetKind(), 3u);
}

TEST(ResLocaStrings, DefaultsUntilALanguageFileSetsThem) {
    CResLocaStrings texts;
    // The placeholders are not empty, so an empty check does not reveal a missing text.
    EXPECT_EQ(texts.GetName(), u"no string");
    EXPECT_EQ(texts.GetDescription(), u"no description");
    CResSkill skill;
    EXPECT_EQ(skill.GetInGameItemType(), u"no InGameItemType");
    skill.SetTexts(u"Fire", u"Burns", u"Scroll");
    EXPECT_EQ(skill.GetName(), u"Fire");
    EXPECT_EQ(skill.GetDescription(), u"Burns");
    EXPECT_EQ(skill.GetInGameItemType(), u"Scroll");
}

namespace {
// Sends the entries through the writer and back through Load, so its callers also check that Load
// stops right after the last entry.
CResModelList ReadModels(const std::vector<FmtModelEntry>& entries) {
    FmtBlobWriter w;
    FmtWriteModelList(w, entries);
    w.U8(0xAB);  // the next field of the record must stay unread
    auto in = ResTestStream(w.Data());
    CResModelList list;
    list.Load(in);
    uint8_t next = 0;
    in >> next;
    EXPECT_EQ(next, 0xAB);
    return list;
}
}  // namespace

TEST(ResModelList, KeepsStreamOrderAndFindsByKindFlagAndExtension) {
    // The second number of an entry is its kind and the third its flag; the lookups below depend
    // on these two and the name.
    const CResModelList list = ReadModels({
        {7, 2, 1, "fx/fire.xml", ""},
        {9, 1, 0, "units/orc_a", "anims/orc_idle"},
        {10, 1, 1, "units/orc_b", ""},
        {11, 3, 0, "path.x/name", ""},
        {12, 2, 0, "fx/SMOKE.XML", ""},
    });
    ASSERT_EQ(list.GetEntries().size(), 5u);
    EXPECT_EQ(list.GetEntries()[1], (CResModelEntry{9, 1, 0, "units/orc_a", "anims/orc_idle"}));

    EXPECT_EQ(list.GetModelName(1), "units/orc_a");  // two kind-1 entries: the first counts
    EXPECT_EQ(list.GetModelName(4), "");
    EXPECT_EQ(list.FindEntry(1, true)->name, "units/orc_b");
    EXPECT_EQ(list.FindEntry(1, false)->name, "units/orc_a");
    // fx/fire.xml is the first entry of kind 2 but has flag 1, so it is passed over: false asks
    // for flag 0, not for either flag.
    EXPECT_EQ(list.FindEntry(2, false)->name, "fx/SMOKE.XML");
    EXPECT_EQ(list.FindEntry(4, false), nullptr);

    // Extensions compare with case, so .xml and .XML find different entries of the same kind.
    EXPECT_EQ(list.FindEntryByExtension(2, ".xml")->name, "fx/fire.xml");
    EXPECT_EQ(list.FindEntryByExtension(2, ".XML")->name, "fx/SMOKE.XML");
    EXPECT_EQ(list.FindEntryByExtension(1, ".xml"), nullptr);
    EXPECT_EQ(list.FindEntryByExtension(3, ".x"), nullptr);  // the dot of a folder is no extension
    EXPECT_EQ(list.FindEntryByExtension(3, "")->name, "path.x/name");

    const CResModelList flagged = list.SelectByFlag(true);
    ASSERT_EQ(flagged.GetEntries().size(), 2u);
    EXPECT_EQ(flagged.GetEntries()[0].name, "fx/fire.xml");
    EXPECT_EQ(flagged.GetEntries()[1].name, "units/orc_b");
    // This selection ignores the kind, yet fx/SMOKE.XML is left out because of its case.
    const CResModelList effects = list.SelectByExtension(".xml");
    ASSERT_EQ(effects.GetEntries().size(), 1u);
    EXPECT_EQ(effects.GetEntries()[0].name, "fx/fire.xml");
}

TEST(ResModelList, ExtensionAsAPathSplitterYieldsIt) {
    // The extension runs from the last dot of the file name, dot included, and both slashes end a
    // folder. So a.b.c gives .c, and a trailing dot gives just the dot.
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.drs", ".drs"}, {"a.b.c", ".c"}, {"dir.d\\file", ""}, {"dir.d/file.", "."}, {"noext", ""}, {".xml", ".xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(CResModelList::GetExtension(c.name), c.extension) << c.name;
}

TEST(ResModelList, EmptyListAnswersEmptyAndNull) {
    const CResModelList list = ReadModels({});
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetModelName(1), "");
    EXPECT_EQ(list.FindEntry(1, false), nullptr);
    EXPECT_EQ(list.GetCollisionShape(), nullptr);
    EXPECT_EQ(list.GetCollisionTree(), nullptr);
    EXPECT_EQ(list.GetPlacementShape(), nullptr);
}

TEST(ResSharedFields, SharedListsReadTheirStreamForms) {
    FmtBlobWriter w;
    FmtWriteCosts(w, {{3, 250}, {1, 65535}});
    // Repeats are dropped and the first occurrence keeps its place: {9, 8, 9} becomes {9, 8},
    // unsorted. The plain id list below keeps its repeated 4.
    FmtRequirements{{5, 5, 6}, {9, 8, 9}}.Write(w);
    FmtWriteIdList(w, {4, 4, 0xFFFFFFFFu});
    // Only the first number of a pair is kept as an ability id, so 99 must not be found later.
    FmtWriteAbilities(w, {{7, 99}, {12, 0}});
    FmtWriteStartItems(w, {{3, 0, 11, 22, 33, 30}, {5, 1234, 0, 0, 0, 0}});
    auto in = ResTestStream(w.Data());

    CResCostList costs;
    costs.Load(in);
    EXPECT_EQ(costs.GetEntries(), (std::vector<SResCost>{{3, 250}, {1, 65535}}));

    CResRequirements requirements;
    requirements.Load(in);
    EXPECT_EQ(requirements.GetRequiredBuildings(), (std::vector<uint16_t>{5, 6}));
    EXPECT_EQ(requirements.GetRequiredIds(), (std::vector<uint16_t>{9, 8}));
    EXPECT_TRUE(requirements.HasRequiredBuildings());
    EXPECT_TRUE(requirements.HasRequiredIds());
    EXPECT_TRUE(requirements.IsIdRequired(8));
    EXPECT_FALSE(requirements.IsIdRequired(5));

    CResIdList ids;
    ids.Load(in);
    EXPECT_EQ(ids.GetIds(), (std::vector<uint32_t>{4, 4, 0xFFFFFFFFu}));
    EXPECT_TRUE(ids.Has(0xFFFFFFFFu));
    EXPECT_FALSE(ids.Has(5));

    CResAbilityList abilities;
    abilities.Load(in);
    EXPECT_EQ(abilities.GetIds(), (std::vector<uint32_t>{7, 12}));
    EXPECT_FALSE(abilities.Has(99));

    CResStartItemList items;
    items.Load(in);
    EXPECT_EQ(items.GetEntries(), (std::vector<SResStartItem>{{3, 0, CResGenericItemID(11, 22, 33, 30)},
                                                              {5, 1234, CResGenericItemID()}}));
    EXPECT_TRUE(in.IsEof());

    CResRequirements none;
    auto empty = ResTestStream(FmtBlob(FmtRequirements{}));
    none.Load(empty);
    EXPECT_FALSE(none.HasRequiredBuildings());
    EXPECT_FALSE(none.HasRequiredIds());
}

TEST(ResSharedFields, CountsBeyondTheDataFailWithTheStreamError) {
    FmtBlobWriter w;
    // Only three bytes follow the count. The failure must be the stream's error, not one from
    // trying to allocate that many entries.
    w.U32(0x40000000u).U8(1).U16(2);  // a cost list claiming a billion entries
    auto in = ResTestStream(w.Data());
    CResCostList costs;
    EXPECT_THROW(costs.Load(in), CBaseStreamException);
}

TEST(ResGenericItemID, LoadSaveClear) {
    FmtBlobWriter w;
    w.U32(101).U32(202).U32(303).U16(17);
    auto in = ResTestStream(w.Data());
    CResGenericItemID id;
    id.Load(in);
    EXPECT_EQ(id, CResGenericItemID(101, 202, 303, 17));
    CBaseMemoryStreamOutput out;
    id.Save(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()), w.Data());
    id.Clear();
    EXPECT_EQ(id, CResGenericItemID(0, 0, 0, 0));

    // A short stream leaves the id as it was.
    CResGenericItemID kept(1, 2, 3, 4);
    // The full form has 14 bytes, three words of four and one of two. With 13, the first three
    // still read well and the last fails, so Load may change the id only after the last read has
    // succeeded.
    auto shortIn = ResTestStream(w.Data().substr(0, 13));
    EXPECT_THROW(kept.Load(shortIn), CBaseStreamException);
    EXPECT_EQ(kept, CResGenericItemID(1, 2, 3, 4));
}
