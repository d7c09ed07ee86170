#include <gtest/gtest.h>

#include "FmtBlobWriter.h"
#include "GdScriptGroup.h"
#include "GdTagIterator.h"
#include "GdTagTestKit.h"

namespace {
class TagIteratorTest : public ::testing::Test {
protected:
    // A new entity carrying the tag.
    CGdEntity* Tagged(const std::string& tag) {
        CGdEntity* entity = world.NewEntity();
        world.Admin().AddTag(tag, entity->GetID());
        return entity;
    }
    CGdScriptGroup* Group(const std::string& name, const std::vector<std::string>& members) {
        auto* group = world.Add(new CGdScriptGroup(name));
        for (const std::string& member : members) group->AddMember(member);
        return group;
    }
    // Everything the iterator yields for the tag, and the null after it twice.
    static std::vector<CGdEntity*> All(const std::string& tag) {
        CGdTagIterator it(tag);
        std::vector<CGdEntity*> out;
        while (CGdEntity* entity = it.Next()) out.push_back(entity);
        EXPECT_EQ(it.Next(), nullptr);
        return out;
    }

    TagWorld world;
};
}  // namespace

TEST_F(TagIteratorTest, ATagYieldsItsEntityOrTheResolvableMembersOfItsGroup) {
    CGdEntity* a = Tagged("A");
    CGdEntity* c = Tagged("C");
    CGdScriptGroup* inner = Group("inner", {"A"});
    Group("grp", {"A", "B", "C", "inner"});
    using List = std::vector<CGdEntity*>;
    EXPECT_EQ(All("A"), List{a});
    EXPECT_EQ(All("nothing"), List{});
    // B names nothing; the inner group yields itself, not its members.
    EXPECT_EQ(All("grp"), (List{a, c, inner}));
    EXPECT_EQ(All("inner"), List{a});
}

TEST_F(TagIteratorTest, MembersAreCopiedOnceButLookedUpWhenReached) {
    CGdEntity* a = Tagged("A");
    CGdEntity* b = Tagged("B");
    CGdEntity* c = Tagged("C");
    CGdScriptGroup* group = Group("grp", {"A", "B", "C"});
    CGdTagIterator it("grp");
    EXPECT_EQ(it.Next(), a);
    group->ClearMembers();  // does not reach the copy
    delete b;               // is skipped
    EXPECT_EQ(it.Next(), c);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);

    // A member listed twice (as a saved group may hold it) yields twice.
    std::string base;
    {
        CGdScriptGroup model("twice");
        base = SavedBase(model, 1);
    }
    FmtBlobWriter record;
    record.Bytes(base).U8(1).U16(2).Str("C").Str("C");
    world.Read<CGdScriptGroup>(record.Data(), 1);
    EXPECT_EQ(All("twice"), (std::vector<CGdEntity*>{c, c}));
}
