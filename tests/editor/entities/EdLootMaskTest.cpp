/*
 * Exercises the dialog that builds one loot slot of type equipment (1), generic (2) or misc (3),
 * with a drop value, a level and, for generic slots, an optional required skill. Exec and the
 * choosers fill the controls; Add then checks them and either shows a refusal box or accepts the
 * slot that GetLootSlot returns. Because nested dialogs would block, a test queues their outcome
 * on `prompt`, or names a row with Choose, before the press or Exec call that opens them. Boxes
 * hands back the messages shown since it was last asked.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QRadioButton>
#include <QSpinBox>
#include <memory>

#include "EdItemDialogTestKit.h"
#include "EdLootMask.h"

namespace {

// The complete set of skills the chooser may offer. It is compared with the chooser's rows, and
// each id is also run through Add, so a change to the skill table has to be repeated here.
constexpr uint32_t kTableSkills[] = {6,  9,  12, 15, 19, 23, 27, 30, 34, 38, 42,  45,
                                     48, 52, 56, 60, 63, 67, 71, 75, 81, 96, 114, 129};

class EdLootMaskTest : public EdItemDialogTest {
protected:
    void SetUp() override {
        EdItemDialogTest::SetUp();
        mask = std::make_unique<CEdLootMask>(nullptr);
    }
    void TearDown() override {
        // The mask goes before the base fixture is torn down, the reverse of the order in SetUp.
        mask.reset();
        EdItemDialogTest::TearDown();
    }

    CEdListView& Chooser(int index) const {
        // Searching direct children keeps out list views nested deeper, and findChildren returns
        // siblings in the order they were created, so the index is stable as long as that order
        // is.
        QList<CEdListView*> choosers =
            mask->findChildren<CEdListView*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(choosers.size(), 3);
        return *choosers.at(index);  // equipment, skills, misc: the order they are made
    }
    QLineEdit* Level() const { return Child<QLineEdit>(*mask, "m_pLevel"); }
    // Presets a generic slot with `skill` (no preset skill when the id is unknown), without running it.
    void PresetGeneric(int32_t skill) {
        // The queued rejection ends Exec with false, yet the controls keep what Exec preset. That
        // leaves a filled form on which the test can change the level and press Add.
        prompt.PushDialog(QDialog::Rejected);
        // The arguments are id, drop, type and level. For type 2 the first one is the skill, here
        // with drop 100 and level 1.
        EXPECT_FALSE(mask->Exec(skill, 100, 2, 1));
        // Forgets this run, so that Boxes later reports just what Add shows.
        prompt.Clear();
    }

    std::unique_ptr<CEdLootMask> mask;
};

TEST_F(EdLootMaskTest, FormTextsIdsAndDefaultSlots) {
    CEdLootMaskBase form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Add Loot"));
    // Takes the larger value per dimension, since fonts and styles may need more room: a minimum
    // hint of 300 by 200 would give 300 by 249.
    EXPECT_EQ(form.size(), QSize(278, 249).expandedTo(form.minimumSizeHint()));
    auto* group = Child<QButtonGroup>(form, "m_pItemTypeButtons");
    // The button ids are the same numbers as the slot types, so they must stay 1 for equipment, 2
    // for generic and 3 for misc.
    EXPECT_EQ(group->id(Child<QRadioButton>(form, "m_pBtnEquipment")), 1);
    EXPECT_EQ(group->id(Child<QRadioButton>(form, "m_pBtnMisc")), 3);
    EXPECT_EQ(group->id(Child<QRadioButton>(form, "m_pBtnGeneric")), 2);
    EXPECT_TRUE(Child<QRadioButton>(form, "m_pBtnEquipment")->isChecked());
    auto* drop = Child<QSpinBox>(form, "m_pLineDrop");
    EXPECT_EQ((std::vector<int>{drop->minimum(), drop->maximum(), drop->value()}),
              (std::vector<int>{1, 100, 100}));
    EXPECT_EQ(Child<QLineEdit>(form, "m_pLevel")->text(), QStringLiteral("1"));
    // Without a validator any text can be typed, so range checks have to happen when Add is
    // pressed.
    EXPECT_EQ(Child<QLineEdit>(form, "m_pLevel")->validator(), nullptr);
    EXPECT_TRUE(Child<QLabel>(form, "m_pMinLevel")->text().isEmpty());
    EXPECT_TRUE(Child<QPushButton>(form, "m_pBtnEquipmentItem")->isFlat());
    EXPECT_EQ(Child<QPushButton>(form, "m_pBtnSkill")->text(), QStringLiteral("Required Skill"));

    QStringList names;
    const QMetaObject* meta = form.metaObject();
    // methodOffset skips the inherited methods, leaving those this class declares, in declaration
    // order. Renaming or reordering a slot changes the list.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        names << QString::fromLatin1(meta->method(i).methodSignature());
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("languageChange()"), QStringLiteral("OnSelectEquipmentItem()"),
                           QStringLiteral("OnSelectMiscItem()"), QStringLiteral("OnAddGenericSkill()"),
                           QStringLiteral("OnAdd()"), QStringLiteral("OnItemTypeChanged(int)"),
                           QStringLiteral("OnClearSkill()")}));
    CEdWarningCatcher warnings;
    // Equipment is checked at first, so this click changes two buttons, but the type slot is
    // expected to run just once.
    Child<QRadioButton>(form, "m_pBtnGeneric")->click();
    for (const char* button :
         {"m_pBtnEquipmentItem", "m_pBtnMiscItem", "m_pBtnSkill", "m_pBtnClrSkill", "m_pBtnAdd"})
        Child<QPushButton>(form, button)->click();
    // The warnings are expected in the order of the presses, which ties each button to its own
    // slot.
    EXPECT_EQ(warnings.Take(),
              (QStringList{QStringLiteral("CEdLootMaskBase::OnItemTypeChanged(int): Not implemented yet"),
                           QStringLiteral("CEdLootMaskBase::OnSelectEquipmentItem(): Not implemented yet"),
                           QStringLiteral("CEdLootMaskBase::OnSelectMiscItem(): Not implemented yet"),
                           QStringLiteral("CEdLootMaskBase::OnAddGenericSkill(): Not implemented yet"),
                           QStringLiteral("CEdLootMaskBase::OnClearSkill(): Not implemented yet"),
                           QStringLiteral("CEdLootMaskBase::OnAdd(): Not implemented yet")}));
}

TEST_F(EdLootMaskTest, ChoosersListTheRecordsAndOnlyTheTablesSkills) {
    CEdListView& equipment = Chooser(0);
    QTreeWidgetItem* sword = Row(equipment, QStringLiteral("Sword"));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->text(1), QStringLiteral("10"));
    // A record sits three levels below the root: Equipment Item, Weapons, Blades, Sword.
    EXPECT_EQ(sword->parent()->text(0), QStringLiteral("Blades"));
    EXPECT_EQ(sword->parent()->parent()->text(0), QStringLiteral("Weapons"));
    EXPECT_EQ(sword->parent()->parent()->parent()->text(0), QStringLiteral("Equipment Item"));
    // Ring has no group name, so a placeholder row stands at the level where Sword has Weapons.
    EXPECT_EQ(Row(equipment, QStringLiteral("Ring"))->parent()->parent()->text(0),
              QStringLiteral("<no group>"));
    EXPECT_EQ(Row(Chooser(2), QStringLiteral("Potion"))->parent()->parent()->parent()->text(0),
              QStringLiteral("Misc Item"));

    QTreeWidget* skills = Chooser(1).m_pListView;
    QStringList ids;
    for (int i = 0; i < skills->topLevelItemCount(); ++i) {
        // Skills form a flat list, unlike the trees of the two item choosers.
        EXPECT_EQ(skills->topLevelItem(i)->childCount(), 0);
        ids << skills->topLevelItem(i)->text(1);
    }
    // Both lists are sorted as text, which puts "114" before "12". That is fine because the same
    // order applies to both sides, and the chooser's own order does not matter.
    ids.sort();
    QStringList expected;
    for (uint32_t id : kTableSkills) expected << QString::number(id);
    expected.sort();
    EXPECT_EQ(ids, expected);
    // Skill 15 needs level 20. The ids 0 and 1 are not in the table and fall back to the general
    // minimum of 1.
    EXPECT_EQ(mask->GetMinLevel(15), 20u);
    EXPECT_EQ(mask->GetMinLevel(0), 1u);
    EXPECT_EQ(mask->GetMinLevel(1), 1u);
}

TEST_F(EdLootMaskTest, GenericSlotsAreCheckedAgainstRangeAndSkillMinimum) {
    // The cases sit on both sides of each limit: 1 and 30 pass without a skill while 0 and 31
    // fail, and skill 15 turns 19 away but takes 20. "abc" is refused as too low and "-1" as too
    // high, so the two kinds of bad text end in different messages.
    const struct {
        int32_t skill;  // 0: none
        const char* level;
        const char* refusal;  // empty: accepted
    } cases[] = {
        {0, "0", "GenericItem Level is lower than the needed minimum (1)."},
        {0, "abc", "GenericItem Level is lower than the needed minimum (1)."},
        {0, "31", "GenericItem Level must not be > 30."},
        {0, "-1", "GenericItem Level must not be > 30."},
        {0, "1", ""},
        {0, "30", ""},
        {15, "19", "GenericItem Level is lower than the needed minimum (20)."},
        {15, "20", ""},
        {6, "1", "GenericItem Level is lower than the needed minimum (2)."},
        {6, "2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " skill " + std::to_string(c.skill));
        // Every case starts from a fresh preset, so a skill or level left by the case before
        // cannot leak in.
        PresetGeneric(c.skill);
        Level()->setText(QString::fromLatin1(c.level));
        const bool accepted = Add(*mask);
        // Looks at the first character: an empty refusal text means the slot is accepted.
        EXPECT_EQ(accepted, *c.refusal == 0);
        EXPECT_EQ(Boxes(), *c.refusal ? QStringList{QString::fromLatin1(c.refusal)} : QStringList());
        const CGdLootEntry& slot = mask->GetLootSlot();
        EXPECT_EQ(slot.ItemType, 2);
        EXPECT_EQ(slot.ItemID, 0u);
        // Type and id hold for refused slots too, but the skill is compared only after an accepted
        // Add.
        if (accepted) {
            EXPECT_EQ(slot.Skill, uint32_t(c.skill));
        }
    }
    for (uint32_t skill : kTableSkills) {
        PresetGeneric(int32_t(skill));
        // 30 is the highest level allowed, so passing here shows that no skill's minimum lies
        // above the limit.
        Level()->setText(QStringLiteral("30"));
        EXPECT_TRUE(Add(*mask)) << skill;
        EXPECT_EQ(mask->GetLootSlot().Skill, skill);
        EXPECT_EQ(mask->GetLootSlot().Level, 30);
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(EdLootMaskTest, SkillChoiceShowsItsMinimumAndClearingForgetsIt) {
    // Choosing a type enables its own group box and disables the equipment one.
    Child<QRadioButton>(*mask, "m_pBtnGeneric")->click();
    EXPECT_TRUE(Child<QGroupBox>(*mask, "m_pGrpGeneric")->isEnabled());
    EXPECT_FALSE(Child<QGroupBox>(*mask, "m_pGrpEquipment")->isEnabled());
    // Whichever skill comes first is used, so the expected name, minimum and id are read from the
    // row instead of being written out.
    QTreeWidgetItem* skill = Chooser(1).m_pListView->topLevelItem(0);
    const QString name = skill->text(0);
    // The callback plays the user inside the chooser: it makes the row current before the dialog
    // ends as accepted. The cast relies on the skill button opening a CEdListView.
    prompt.PushDialog(QDialog::Accepted, [skill](QDialog& dialog) {
        static_cast<CEdListView&>(dialog).m_pListView->setCurrentItem(skill);
    });
    Child<QPushButton>(*mask, "m_pBtnSkill")->click();
    EXPECT_EQ(Child<QPushButton>(*mask, "m_pBtnSkill")->text(), name);
    EXPECT_EQ(Child<QLabel>(*mask, "m_pMinLevel")->text(),
              QStringLiteral("min. %1").arg(mask->GetMinLevel(skill->text(1).toUInt())));
    // The level has to reach the minimum of the skill that happens to be first, or Add would
    // refuse it.
    Level()->setText(QStringLiteral("25"));
    EXPECT_TRUE(Add(*mask));
    EXPECT_EQ(mask->GetLootSlot().Skill, skill->text(1).toUInt());

    Child<QPushButton>(*mask, "m_pBtnClrSkill")->click();
    EXPECT_EQ(Child<QPushButton>(*mask, "m_pBtnSkill")->text(), QStringLiteral("Required Skill"));
    EXPECT_TRUE(Child<QLabel>(*mask, "m_pMinLevel")->text().isEmpty());
    // The level field still holds 25. With the skill cleared the slot is accepted again and
    // carries 0, which stands for no skill.
    EXPECT_TRUE(Add(*mask));
    EXPECT_EQ(mask->GetLootSlot().Skill, 0u);
}

TEST_F(EdLootMaskTest, EquipmentAndMiscSlotsNeedARecordRow) {
    // Nothing chosen, then the root, then a group: all refused.
    EXPECT_FALSE(Add(*mask));
    for (const char* row : {"Equipment Item", "Weapons", "Blades"}) {
        Choose(row);
        Child<QPushButton>(*mask, "m_pBtnEquipmentItem")->click();
        EXPECT_FALSE(Add(*mask)) << row;
    }
    // One refusal for the untouched form and one for each of the three rows that are not records.
    EXPECT_EQ(Boxes(), QStringList(4, QStringLiteral("No Equipment Item selected.")));

    Choose("Axe");
    Child<QPushButton>(*mask, "m_pBtnEquipmentItem")->click();
    EXPECT_EQ(Child<QPushButton>(*mask, "m_pBtnEquipmentItem")->text(), QStringLiteral("Axe"));
    // The limit of 30 belongs to generic slots. An equipment level is stored in sixteen bits, so
    // 70000 becomes 70000 - 65536 = 4464.
    Level()->setText(QStringLiteral("70000"));
    Child<QSpinBox>(*mask, "m_pLineDrop")->setValue(35);
    prompt.Clear();
    ASSERT_TRUE(Add(*mask));
    const CGdLootEntry& slot = mask->GetLootSlot();
    // The fields are drop, type, id, level and skill; 11 is the id of Axe.
    EXPECT_EQ(slot, (CGdLootEntry{35, 1, 11, uint16_t(70000), 0}));

    Child<QRadioButton>(*mask, "m_pBtnMisc")->click();
    // Misc has its own choice: the Axe picked for equipment does not satisfy it. Together with the
    // group row Drinks this makes two refusals.
    EXPECT_FALSE(Add(*mask));
    Choose("Drinks");
    Child<QPushButton>(*mask, "m_pBtnMiscItem")->click();
    EXPECT_FALSE(Add(*mask));
    EXPECT_EQ(Boxes(), QStringList(2, QStringLiteral("No Misc Item selected.")));
    Choose("Potion");
    Child<QPushButton>(*mask, "m_pBtnMiscItem")->click();
    Level()->setText(QStringLiteral("4"));
    ASSERT_TRUE(Add(*mask));
    // The drop of 35 was set for the equipment slot and survives the change of type.
    EXPECT_EQ(mask->GetLootSlot(), (CGdLootEntry{35, 3, 200, 4, 0}));
}

TEST_F(EdLootMaskTest, ExecPresetsByIdOrKeepsTheLastState) {
    prompt.PushDialog(QDialog::Rejected);
    EXPECT_FALSE(mask->Exec(10, 50, 1, 3));
    EXPECT_EQ(Child<QPushButton>(*mask, "m_pBtnEquipmentItem")->text(), QStringLiteral("Sword"));
    EXPECT_EQ(Child<QSpinBox>(*mask, "m_pLineDrop")->value(), 50);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Add Loot"));

    // A negative id presets nothing: the dialog shows the previous slot.
    prompt.PushDialog(QDialog::Accepted, [](QDialog& dialog) { Add(dialog); });
    EXPECT_TRUE(mask->Exec(-1, 99, 3, 9));
    EXPECT_EQ(Child<QSpinBox>(*mask, "m_pLineDrop")->value(), 50);
    EXPECT_TRUE(Child<QRadioButton>(*mask, "m_pBtnEquipment")->isChecked());
    // Drop 50 and id 10 come from the first Exec. The level is 1, the field's default, not the 3
    // passed then, so an equipment preset leaves the level field alone.
    EXPECT_EQ(mask->GetLootSlot(), (CGdLootEntry{50, 1, 10, 1, 0}));

    // An id the database lacks: "Select" and no choice.
    prompt.PushDialog(QDialog::Rejected);
    mask->Exec(999, 20, 1, 1);
    EXPECT_EQ(Child<QPushButton>(*mask, "m_pBtnEquipmentItem")->text(), QStringLiteral("Select"));
    // The unknown id also takes away the earlier selection of Sword, which could otherwise be
    // added by mistake.
    EXPECT_EQ(Chooser(0).GetSelectedItem(), nullptr);

    // A generic preset fills skill, minimum and level; misc selects its row.
    prompt.PushDialog(QDialog::Rejected);
    // With type 2 the first argument is a skill id: 15 brings its minimum of 20, and the level 22
    // is shown this time.
    mask->Exec(15, 20, 2, 22);
    EXPECT_EQ(Level()->text(), QStringLiteral("22"));
    EXPECT_EQ(Child<QLabel>(*mask, "m_pMinLevel")->text(), QStringLiteral("min. 20"));
    EXPECT_TRUE(Child<QRadioButton>(*mask, "m_pBtnGeneric")->isChecked());
    prompt.PushDialog(QDialog::Rejected);
    mask->Exec(201, 20, 3, 22);
    EXPECT_EQ(Child<QPushButton>(*mask, "m_pBtnMiscItem")->text(), QStringLiteral("Key"));
    EXPECT_TRUE(Child<QGroupBox>(*mask, "m_pGrpMiscItem")->isEnabled());
    EXPECT_FALSE(Child<QGroupBox>(*mask, "m_pGrpGeneric")->isEnabled());
}

}  // namespace
