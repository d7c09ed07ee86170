#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "GdAspect.h"
#include "GdAspectDialog.h"
#include "GdAspectNPCTag.h"
#include "GdPlayerTestKit.h"
#include "ScriptActionsDialog.h"

namespace {

// Tagged entities and players read from records; the dialog actions act on them through the script commands.
class ScriptActionsDialogTest : public testing::Test {
protected:
    TagTestEntity* Tagged(const std::string& tag) {
        TagTestEntity* entity = world.NewEntity();
        new CGdAspectNPCTag(*entity, tag);
        return entity;
    }
    static const CGdAspectDialog* DialogOf(const CGdEntity& entity) {
        return dynamic_cast<const CGdAspectDialog*>(entity.GetAspect(CGdAspect::TYPE_DIALOG));
    }

    PlayerWorld world;
};

}  // namespace

TEST_F(ScriptActionsDialogTest, DialogsAreMadeSwitchedAndRetyped) {
    const TagTestEntity* smith = Tagged("smith");
    CScriptActionDialogEnable("smith", 0).Execute();
    const CGdAspectDialog* dialog = DialogOf(*smith);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetType(), 2u);  // important, even when switched off
    EXPECT_EQ(dialog->GetEnabled(), 0);

    // A dialog that exists keeps its aspect and its switch; only the type changes.
    CScriptActionSetDialog("smith", CScriptActionSetDialog::Normal).Execute();
    EXPECT_EQ(DialogOf(*smith), dialog);
    EXPECT_EQ(dialog->GetType(), 1u);
    EXPECT_EQ(dialog->GetEnabled(), 0);
    CScriptActionDialogEnable("smith", -5).Execute();  // any number but 0 switches on
    EXPECT_EQ(dialog->GetEnabled(), 1);
    EXPECT_EQ(dialog->GetType(), 1u);

    // Without one, SetDialog attaches an enabled dialog of the type, stored unchanged.
    const TagTestEntity* baker = Tagged("baker");
    CScriptActionSetDialog("baker", 4294967295u).Execute();
    ASSERT_NE(DialogOf(*baker), nullptr);
    EXPECT_EQ(DialogOf(*baker)->GetType(), 4294967295u);
    EXPECT_EQ(DialogOf(*baker)->GetEnabled(), 1);

    // A tag that names nothing does nothing.
    CScriptActionSetDialog("nobody", 1).Execute();
    CScriptActionDialogEnable("nobody", 1).Execute();
    EXPECT_EQ(world.Admin().GetEntityByTag("nobody"), nullptr);
}

TEST_F(ScriptActionsDialogTest, ATalkRequestOfAPlayerWithoutAvatarChangesNothing) {
    TestPlayerRecord record;
    record.id = 100;  // avatar figure 0: none
    CGdPlayer* player = world.ReadPlayer(record);
    world.Admin().AddTag("pl_Human", player->GetID());
    const TagTestEntity* smith = Tagged("smith");
    const std::string playerBefore = Saved(*player, 2);
    const std::string smithBefore = SavedBase(*smith, 2);

    const std::pair<const char*, const char*> requests[] = {{"pl_Human", "smith"}, {"smith", "pl_Human"}};
    for (const auto& [playerTag, tag] : requests) CScriptActionRequestDialogBegin(playerTag, tag).Execute();
    EXPECT_EQ(Saved(*player, 2), playerBefore);
    EXPECT_EQ(SavedBase(*smith, 2), smithBefore);
    EXPECT_EQ(DialogOf(*smith), nullptr);
}
