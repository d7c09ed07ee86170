/*
 * Exercises the dialog that builds one merchant item: equipment (type 1), misc (3) or a generic
 * item (2) made of a base, a prefix and a suffix id, with a count. SetItem, the choosers and the
 * id fields fill the form; Add reads it into the item, shows a box for what it refuses, and
 * GetItem returns the item. The slot machine button instead draws the three ids at random and
 * writes them to the form. As in any blocking dialog test, the outcome of a chooser or of Exec is
 * queued before the call that opens it.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "EdItemDialogTestKit.h"
#include "EdMerchantMask.h"
#include "EdProductHub.h"
#include "GtRandomSource.h"

namespace {

// Always draws 0: the first candidate of every weighted choice.
class CFixedRandom : public IGtRandomSource {
public:
    // Ignores the bound it is given, since 0 fits any range that is not empty. Repeated draws
    // therefore give the same item.
    uint16_t Next(uint16_t) override { return 0; }
};

class EdMerchantMaskTest : public EdItemDialogTest {
protected:
    void SetUp() override {
        EdItemDialogTest::SetUp();
        mask = std::make_unique<CEdMerchantMask>(nullptr);
    }
    void TearDown() override {
        mask.reset();
        // The hub is released through a static call, so it is shared between tests. It goes after
        // the mask and before the base tear-down, and the next test starts without this one's
        // products.
        CEdProductHub::Release();
        EdItemDialogTest::TearDown();
    }

    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(*mask, name); }
    QString ButtonText(const char* name) const { return Child<QPushButton>(*mask, name)->text(); }
    // Takes the ids in the order base, prefix, suffix, as CResGenericItemID does. Setting text
    // does not count as pressing Return, so the captions stay as they are and Add has to read the
    // fields themselves.
    void Generic(uint32_t base, uint32_t prefix, uint32_t suffix, const char* level) {
        Field("m_pGenBaseId")->setText(QString::number(base));
        Field("m_pGenPrefixId")->setText(QString::number(prefix));
        Field("m_pGenSuffixId")->setText(QString::number(suffix));
        Field("m_pLevel")->setText(QString::fromLatin1(level));
    }

    std::unique_ptr<CEdMerchantMask> mask;
};

TEST_F(EdMerchantMaskTest, FormTextsAndDefaultSlots) {
    CEdMerchantMaskBase form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Add Merchant Item"));
    EXPECT_EQ(form.minimumSize(), QSize(315, 280));
    // The designed size gives way where the platform's fonts or style need more room in either
    // dimension.
    EXPECT_EQ(form.size(), QSize(315, 347).expandedTo(form.minimumSizeHint()));
    auto* group = Child<QButtonGroup>(form, "m_pItemTypeButtons");
    // As the button ids double as item types, they must match the type passed to CResItemSlot.
    EXPECT_EQ(group->id(Child<QRadioButton>(form, "m_pBtnMisc")), 3);
    EXPECT_EQ(group->id(Child<QRadioButton>(form, "m_pBtnGeneric")), 2);
    EXPECT_EQ(Child<QPushButton>(form, "m_pSlotMachine")->toolTip(), QStringLiteral("Are you lucky?"));
    for (const char* field : {"m_pGenBaseId", "m_pGenPrefixId", "m_pGenSuffixId"})
        EXPECT_EQ(Child<QLineEdit>(form, field)->text(), QStringLiteral("0")) << field;
    EXPECT_EQ(Child<QLabel>(form, "m_pLblLevel_2")->text(), QStringLiteral("Product"));

    QStringList names;
    const QMetaObject* meta = form.metaObject();
    // Starts behind the inherited methods, so just the slots of this form are listed, in the order
    // they are declared.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        names << QString::fromLatin1(meta->method(i).methodSignature());
    // The trailing underscore keeps the name clear of `slots`, which Qt's headers define as a
    // macro.
    const QStringList slots_{QStringLiteral("languageChange()"),
                             QStringLiteral("OnSelectEquipmentItem()"),
                             QStringLiteral("OnSelectMiscItem()"),
                             QStringLiteral("OnItemTypeChanged(int)"),
                             QStringLiteral("OnSelectGenItem()"),
                             QStringLiteral("OnSelectPrefix()"),
                             QStringLiteral("OnSelectSuffix()"),
                             QStringLiteral("OnGenBaseIdChanged()"),
                             QStringLiteral("OnGenPrefixIdChanged()"),
                             QStringLiteral("OnGenSuffixIdChanged()"),
                             QStringLiteral("OnAdd()"),
                             QStringLiteral("OnSlotMachine()")};
    EXPECT_EQ(names, slots_);
    CEdWarningCatcher warnings;
    Child<QRadioButton>(form, "m_pBtnMisc")->click();
    for (const char* button : {"m_pBtnEquipmentItem", "m_pBtnMiscItem", "m_pBtnGenItem", "m_pBtnPrefix",
                               "m_pBtnSuffix", "m_pBtnAdd", "m_pSlotMachine"})
        Child<QPushButton>(form, button)->click();
    // The id fields react to the Return key, not to a button, so they are triggered by a simulated
    // key press.
    for (const char* field : {"m_pGenBaseId", "m_pGenPrefixId", "m_pGenSuffixId"})
        QTest::keyClick(Child<QLineEdit>(form, field), Qt::Key_Return);
    QStringList expected;
    for (const char* slot :
         {"OnItemTypeChanged(int)", "OnSelectEquipmentItem()", "OnSelectMiscItem()", "OnSelectGenItem()",
          "OnSelectPrefix()", "OnSelectSuffix()", "OnAdd()", "OnSlotMachine()", "OnGenBaseIdChanged()",
          "OnGenPrefixIdChanged()", "OnGenSuffixIdChanged()"})
        expected << QStringLiteral("CEdMerchantMaskBase::%1: Not implemented yet").arg(QLatin1String(slot));
    // The expected list follows the order of the actions above, so a control wired to the wrong
    // slot, or to two slots, shows up here.
    EXPECT_EQ(warnings.Take(), expected);
}

TEST_F(EdMerchantMaskTest, ChoosersShowPricesAndTheProductComboFollowsTheHub) {
    auto* combo = Child<QComboBox>(*mask, "m_pProductComboBox");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("base"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("addon1"));
    // The last product in the list is preselected, not the first.
    EXPECT_EQ(combo->currentText(), QStringLiteral("addon1"));

    const QList<CEdListView*> choosers =
        mask->findChildren<CEdListView*>(QString(), Qt::FindDirectChildrenOnly);
    // The choosers come in creation order: 0 is equipment, 1 misc, 2 the generic bases, and 3 and
    // 4 are the two flat lists without groups.
    ASSERT_EQ(choosers.size(), 5);
    QTreeWidgetItem* sword = Row(*choosers[0], QStringLiteral("Sword"));
    ASSERT_NE(sword, nullptr);
    // Behind the name come the id 10 and the two prices, 100 and 40, the last being the buy price.
    EXPECT_EQ((QStringList{sword->text(1), sword->text(2), sword->text(3)}),
              (QStringList{QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("40")}));
    EXPECT_EQ(choosers[0]->m_pListView->headerItem()->text(3), QStringLiteral("Buy Price"));
    // 201 is Potion's price in column 2. It happens to equal the id of another misc item, Key, so
    // do not take it for an id.
    EXPECT_EQ(Row(*choosers[1], QStringLiteral("Potion"))->text(2), QStringLiteral("201"));
    EXPECT_EQ(Row(*choosers[2], QStringLiteral("Blade"))->parent()->parent()->parent()->text(0),
              QStringLiteral("Generic Item"));
    for (int i : {3, 4}) {
        EXPECT_EQ(choosers[i]->m_pListView->topLevelItemCount(), 2);
        EXPECT_EQ(choosers[i]->m_pListView->topLevelItem(0)->childCount(), 0);
    }
    // Fresh: equipment, count 1, the generic captions.
    EXPECT_TRUE(Child<QGroupBox>(*mask, "m_pGrpEquipment")->isEnabled());
    EXPECT_FALSE(Child<QGroupBox>(*mask, "m_pGrpGeneric")->isEnabled());
    // The item already has type 1 before anything is added, in line with the equipment group being
    // the enabled one.
    EXPECT_EQ(mask->GetItem().GetType(), 1u);
    EXPECT_EQ(ButtonText("m_pBtnGenItem"), QStringLiteral("Base"));
}

TEST_F(EdMerchantMaskTest, CountIsCheckedFirstAndKeptWithinSixteenBits) {
    Field("m_pCount")->setText(QStringLiteral("0"));
    // For equipment a bad count does not stop the check of the item, so both boxes appear.
    EXPECT_FALSE(Add(*mask));
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Count must be > 0!"),
                                    QStringLiteral("No Equipment Item selected.")}));

    Child<QRadioButton>(*mask, "m_pBtnGeneric")->click();
    // For a generic item the count refusal stands alone, although the ids are still 0 and would be
    // refused as well.
    EXPECT_FALSE(Add(*mask));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Count must be > 0!")});

    Child<QRadioButton>(*mask, "m_pBtnEquipment")->click();
    Choose("Sword");
    Child<QPushButton>(*mask, "m_pBtnEquipmentItem")->click();
    // The field takes five digits, so 65536 can be entered although sixteen bits would wrap it to
    // 0. The check has to catch everything from 65536 to 99999; 65535 is the last count accepted.
    Field("m_pCount")->setText(QStringLiteral("65536"));
    EXPECT_FALSE(Add(*mask));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Count must be <= 65535!")});
    Field("m_pCount")->setText(QStringLiteral("65535"));
    EXPECT_TRUE(Add(*mask));
    // The arguments are type, id, generic ids and count.
    EXPECT_EQ(mask->GetItem(), CResItemSlot(1, 10, CResGenericItemID(), 65535));

    // A sixth digit cannot be typed.
    Field("m_pCount")->clear();
    // Typed key by key, because the limit under test is the one on user input.
    QTest::keyClicks(Field("m_pCount"), QStringLiteral("123456"));
    EXPECT_EQ(Field("m_pCount")->text(), QStringLiteral("12345"));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(EdMerchantMaskTest, SetItemPresetsTheSlotAndAnAcceptedItemDropsTheGenericIds) {
    // The database lacks 999, so the button falls back to "Select" and Add refuses, while the
    // count of 3 is still shown.
    mask->SetItem(CResItemSlot(1, 999, CResGenericItemID(300, 400, 500, 7), 3));
    EXPECT_EQ(ButtonText("m_pBtnEquipmentItem"), QStringLiteral("Select"));
    EXPECT_EQ(Field("m_pCount")->text(), QStringLiteral("3"));
    EXPECT_FALSE(Add(*mask));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("No Equipment Item selected.")});

    mask->SetItem(CResItemSlot(3, 201, CResGenericItemID(300, 400, 500, 7), 4));
    EXPECT_EQ(ButtonText("m_pBtnMiscItem"), QStringLiteral("Key"));
    EXPECT_TRUE(Child<QGroupBox>(*mask, "m_pGrpMiscItem")->isEnabled());
    EXPECT_TRUE(Add(*mask));
    // The ids 300, 400 and 500 are gone because the item is not generic. The 7 stays, as the level
    // is read from its field for every type.
    EXPECT_EQ(mask->GetItem(), CResItemSlot(3, 201, CResGenericItemID(0, 0, 0, 7), 4));

    // For a generic item the second argument, the record id, is 0 and the three ids name the
    // parts. Level 15 lies above the minimum of 12 that this combination needs.
    mask->SetItem(CResItemSlot(2, 0, CResGenericItemID(301, 401, 501, 15), 2));
    EXPECT_TRUE(Child<QRadioButton>(*mask, "m_pBtnGeneric")->isChecked());
    EXPECT_EQ(
        (QStringList{ButtonText("m_pBtnGenItem"), ButtonText("m_pBtnPrefix"), ButtonText("m_pBtnSuffix")}),
        (QStringList{QStringLiteral("Hammer"), QStringLiteral("Heavy"), QStringLiteral("of Ice")}));
    EXPECT_EQ(Field("m_pLevel")->text(), QStringLiteral("15"));
    EXPECT_TRUE(Add(*mask));
    EXPECT_EQ(mask->GetItem(), CResItemSlot(2, 0, CResGenericItemID(301, 401, 501, 15), 2));

    // Cancel through Exec adds nothing.
    prompt.PushDialog(QDialog::Rejected);
    // Exec returns false for a rejected dialog, which is how a caller learns not to use the item.
    EXPECT_FALSE(mask->Exec());
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Add Merchant Item"));
}

TEST_F(EdMerchantMaskTest, GenericItemChecksRunInOrderAndStopAtTheFirstRefusal) {
    Child<QRadioButton>(*mask, "m_pBtnGeneric")->click();
    const QString invalid =
        QStringLiteral("The Generic Item is invalid!\nGeneric Items need a valid Prefix, Base & Suffix.");
    // The order is ids, upper level limit, lower level limit, prefix, suffix. 300/401/501 shows
    // the stop: both parts are wrong for base 300, as the next case proves for 501, yet only the
    // prefix is reported. 301/401/501 needs level 12 and fails at 11, while 301/401/500 passes at
    // 12.
    const struct {
        uint32_t base, prefix, suffix;
        const char* level;
        QString refusal;  // empty: accepted
    } cases[] = {
        {0, 400, 500, "5", invalid},
        {300, 0, 500, "5", invalid},
        {300, 400, 999, "5", invalid},  // an id the database lacks
        {300, 400, 500, "31", QStringLiteral("GenericItem Level must not be > 30.")},
        {300, 400, 500, "0", QStringLiteral("GenericItem Level is lower than needed minimum (1).")},
        {301, 401, 501, "11", QStringLiteral("GenericItem Level is lower than needed minimum (12).")},
        {300, 401, 501, "5", QStringLiteral("Selected Prefix is incompatible to the Generic Base item.")},
        {300, 400, 501, "5", QStringLiteral("Selected Suffix is incompatible to the Generic Base item.")},
        {301, 401, 500, "12", QString()},
        {300, 400, 500, "30", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + "/" + std::to_string(c.prefix) + "/" +
                     std::to_string(c.suffix) + " level " + c.level);
        Generic(c.base, c.prefix, c.suffix, c.level);
        EXPECT_EQ(Add(*mask), c.refusal.isEmpty());
        EXPECT_EQ(Boxes(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        // The item holds what was read, refused or not.
        const CResGenericItemID& read = mask->GetItem().GetGenericItem();
        EXPECT_EQ(read,
                  CResGenericItemID(c.base, c.prefix, c.suffix, uint16_t(QByteArray(c.level).toUInt())));
    }
}

TEST_F(EdMerchantMaskTest, IdFieldsRefreshTheirCaptionsAndChoosersFillThem) {
    Child<QRadioButton>(*mask, "m_pBtnGeneric")->click();
    QLineEdit* suffix = Field("m_pGenSuffixId");
    suffix->setText(QStringLiteral("500"));
    // The caption is looked up on Return; setText alone would leave the old one.
    QTest::keyClick(suffix, Qt::Key_Return);
    EXPECT_EQ(ButtonText("m_pBtnSuffix"), QStringLiteral("of Fire"));
    suffix->setText(QStringLiteral("999"));
    QTest::keyClick(suffix, Qt::Key_Return);
    // An unknown id resets the caption and also rewrites the field to 0, so 999 cannot stay behind
    // and be added.
    EXPECT_EQ(ButtonText("m_pBtnSuffix"), QStringLiteral("Suffix"));
    EXPECT_EQ(suffix->text(), QStringLiteral("0"));

    Choose("Heavy");
    Child<QPushButton>(*mask, "m_pBtnPrefix")->click();
    EXPECT_EQ(ButtonText("m_pBtnPrefix"), QStringLiteral("Heavy"));
    // Picking from a chooser updates the caption and the id field together, which keeps what is
    // shown in step with what Add reads.
    EXPECT_EQ(Field("m_pGenPrefixId")->text(), QStringLiteral("401"));
    Choose("Hammer");
    Child<QPushButton>(*mask, "m_pBtnGenItem")->click();
    EXPECT_EQ(Field("m_pGenBaseId")->text(), QStringLiteral("301"));
    // A cancelled chooser changes nothing.
    prompt.PushDialog(QDialog::Rejected);
    Child<QPushButton>(*mask, "m_pBtnGenItem")->click();
    EXPECT_EQ(ButtonText("m_pBtnGenItem"), QStringLiteral("Hammer"));
}

TEST_F(EdMerchantMaskTest, SlotMachineChecksLevelAndProductAndFillsOnlyTheIds) {
    CFixedRandom random;
    // With the fixed source in place the drawn ids can be compared with exact values.
    mask->SetRandomSource(&random);
    mask->SetItem(CResItemSlot(2, 0, CResGenericItemID(0, 0, 0, 9), 5));
    // A copy, not a reference, so the comparison at the end would notice a change in the mask's
    // own item.
    const CResItemSlot before = mask->GetItem();
    // The values just outside 1 to 30. The level is checked before any draw takes place.
    for (const char* level : {"0", "31"}) {
        Field("m_pLevel")->setText(QString::fromLatin1(level));
        Child<QPushButton>(*mask, "m_pSlotMachine")->click();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("GenericItem Level must be in range of 1 to 30.")})
            << level;
    }
    Field("m_pLevel")->setText(QStringLiteral("10"));
    auto* combo = Child<QComboBox>(*mask, "m_pProductComboBox");
    // Adds a product the hub does not hold as the third entry, index 2. Nothing can be drawn for
    // it, so the base id remains 0.
    combo->addItem(QStringLiteral("elsewhere"));
    combo->setCurrentIndex(2);
    Child<QPushButton>(*mask, "m_pSlotMachine")->click();
    EXPECT_EQ(
        Boxes(),
        QStringList{QStringLiteral("Product wrong, no Generic Item could be calculated. Please retry.")});
    EXPECT_EQ(Field("m_pGenBaseId")->text(), QStringLiteral("0"));

    // Index 0 is the product "base".
    combo->setCurrentIndex(0);
    Child<QPushButton>(*mask, "m_pSlotMachine")->click();
    EXPECT_TRUE(Boxes().isEmpty());
    // Class 5 is drawn first, so the blade with its only prefix and first suffix.
    EXPECT_EQ((QStringList{Field("m_pGenBaseId")->text(), Field("m_pGenPrefixId")->text(),
                           Field("m_pGenSuffixId")->text()}),
              (QStringList{QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500")}));
    EXPECT_EQ(
        (QStringList{ButtonText("m_pBtnGenItem"), ButtonText("m_pBtnPrefix"), ButtonText("m_pBtnSuffix")}),
        (QStringList{QStringLiteral("Blade"), QStringLiteral("Sharp"), QStringLiteral("of Fire")}));
    // The level is an input to the draw and stays as typed.
    EXPECT_EQ(Field("m_pLevel")->text(), QStringLiteral("10"));
    EXPECT_TRUE(Child<QRadioButton>(*mask, "m_pBtnGeneric")->isChecked());
    // The draw touches only the form. The item still has level 9 and zero ids, while the fields
    // show 10 and 300/400/500, until Add is pressed.
    EXPECT_EQ(mask->GetItem(), before);
}

}  // namespace
