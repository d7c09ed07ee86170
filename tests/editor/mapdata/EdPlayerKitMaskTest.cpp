/*
 * Operates the player kit dialog through its own widgets and compares what it shows with the kits
 * behind it. Values go in as key strokes, button clicks and row selections, answers to its
 * questions are queued in a scripted prompt before the click that asks, and results are read from
 * the fields, the kits' goods lists and the change signal. The tests also cover how edits are
 * grouped for undo, from opening the dialog to closing it. The last test looks at the bare form,
 * without a map or a prompt.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "EdFormTestKit.h"
#include "EdPlayerKitAccess.h"
#include "EdPlayerKitMask.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTestKit.h"
#include "GdAspectPlayerKit.h"
#include "GdPlayerKit.h"

namespace {

using Goods = std::vector<CGdPlayerKit::SGood>;

// The kits a test needs are made before SetVisible(true), because opening the dialog is what fills
// the list and the fields. The dialog itself already exists by then, hidden.
class EdPlayerKitMaskTest : public ::testing::Test {
protected:
    // The empty map comes with kits of its own; each test brings the ones it needs.
    EdPlayerKitMaskTest() {
        // The kits are collected first and deleted from that separate vector, so the loop doesn't
        // walk a container that the deletions change.
        std::vector<CGdPlayerKit*> kits;
        CEdPlayerKitAccess::GetInstance().PlayerKitGetAll(kits);
        for (CGdPlayerKit* kit : kits) delete kit;
    }
    // Members are destroyed only after this body, so the dialog goes while the prompt and the map
    // are still there.
    ~EdPlayerKitMaskTest() override { mask.reset(); }

    // Goods are appended in the order given, which lets a test set up a certain order and check
    // what saving does to it.
    CGdPlayerKit* Kit(const char* name, Goods goods, uint32_t active = 1) {
        CGdPlayerKit* kit = CreatePlayerKit(name);
        for (const CGdPlayerKit::SGood& good : goods) kit->AddGood(good.Type, good.Amount);
        kit->SetActive(active);
        return kit;
    }
    template <typename T>
    T* Child(const char* name) const {
        // The lookup needs both the object name and the widget type to match; a miss is reported
        // with the name that was asked for.
        T* child = mask->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    QStringList Amounts() const {
        return {Edit("m_pStone")->text(), Edit("m_pIron")->text(), Edit("m_pLenya")->text()};
    }
    QListWidget* List() const { return Child<QListWidget>("m_pPlayerKitList"); }
    void Click(const char* button) { Child<QPushButton>(button)->click(); }
    void Select(int row) { List()->setCurrentRow(row); }
    // Key strokes pass through the field's validator and length limit as a user's typing does,
    // which setText would not do for the validator. The field is cleared first because typing
    // inserts into the text already there.
    void Type(const char* edit, const QString& text) {
        Edit(edit)->clear();
        QTest::keyClicks(Edit(edit), text);
    }

    // The order of these members matters: no widget may be built before the application exists, so
    // it comes first and the dialog last.
    QApplication& app = EdFormApplication();
    EdUndoRedoMapFixture map;
    CEdScriptedPrompt prompt;
    std::unique_ptr<CEdPlayerKitMask> mask = std::make_unique<CEdPlayerKitMask>();
};

TEST_F(EdPlayerKitMaskTest, OpeningShowsTheFirstKitWithItsRealAmountsAndSavingThenKeepsThem) {
    CGdPlayerKit* first = Kit("pk_first", {{2, 9}, {1, 100}, {4, 50}, {5, 7}}, 0);
    Kit("pk_second", {{1, 3}});
    mask->SetVisible(true);

    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->windowTitle(), QStringLiteral("Player Kit"));
    EXPECT_EQ(List()->count(), 2);
    EXPECT_EQ(Edit("m_pPlayerKitName")->text(), QStringLiteral("pk_first"));
    EXPECT_FALSE(Child<QCheckBox>("m_pActiveFlag")->isChecked());
    // The three fields show kinds 1, 4 and 5. Kind 2 has no field, and its amount 9 has to survive
    // the save below.
    EXPECT_EQ(Amounts(), (QStringList{QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("7")}));

    QSignalSpy changed(mask.get(), &CEdPlayerKitMask::Sig_GameDataChanged);
    Click("m_pSave");
    EXPECT_EQ(first->GetGoods(), (Goods{{2, 9}, {1, 100}, {4, 50}, {5, 7}}));
    EXPECT_EQ(first->GetActive(), 0u);
    EXPECT_EQ(changed.count(), 1);

    Select(1);
    EXPECT_EQ(Edit("m_pPlayerKitName")->text(), QStringLiteral("pk_second"));
    EXPECT_EQ(Amounts(), (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_TRUE(Child<QCheckBox>("m_pActiveFlag")->isChecked());
}

TEST_F(EdPlayerKitMaskTest, SavedAmountsMoveToTheEndAndTooLargeOnesKeepTheKitsAmount) {
    CGdPlayerKit* kit = Kit("pk_a", {{1, 100}, {4, 50}, {5, 7}});
    mask->SetVisible(true);

    // A sixth digit cannot be typed; five digits above the top stay intermediate input.
    Type("m_pStone", QStringLiteral("400000"));
    // 40000 is above 32767, the largest signed 16-bit amount, so saving has to fall back to the
    // kit's 100.
    EXPECT_EQ(Edit("m_pStone")->text(), QStringLiteral("40000"));
    Type("m_pIron", QStringLiteral("60"));
    Edit("m_pLenya")->clear();
    Child<QCheckBox>("m_pActiveFlag")->setChecked(false);
    Click("m_pSave");

    // Iron becomes 60, and the cleared m_pLenya field counts as 0, which removes kind 5. After the
    // save the fields show the kit's values again, so the refused 40000 turns back into 100.
    EXPECT_EQ(kit->GetGoods(), (Goods{{1, 100}, {4, 60}}));
    EXPECT_EQ(kit->GetActive(), 0u);
    EXPECT_EQ(Amounts(), (QStringList{QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("0")}));

    Type("m_pStone", QStringLiteral("32767"));
    Click("m_pSave");
    // Only the changed amount is written: stone moves behind iron. Had the unchanged 60 been set
    // again after it, kind 4 would have ended up last.
    EXPECT_EQ(kit->GetGoods(), (Goods{{4, 60}, {1, 32767}}));
}

TEST_F(EdPlayerKitMaskTest, KitsOfOneNameAreShownAndChangedThroughTheOlderOne) {
    CGdPlayerKit* older = Kit("pk_twin", {{1, 1}});
    CGdPlayerKit* newer = Kit("pk_twin", {{1, 2}});
    mask->SetVisible(true);
    ASSERT_EQ(List()->count(), 2);

    // A row leads to its kit by name, and a lookup by name finds the kit with the lower id. The
    // second row therefore shows the older kit's 1 and not the newer kit's 2.
    Select(1);
    EXPECT_EQ(Amounts()[0], QStringLiteral("1"));
    Type("m_pStone", QStringLiteral("5"));
    Click("m_pSave");
    EXPECT_EQ(older->GetGoods(), (Goods{{1, 5}}));
    EXPECT_EQ(newer->GetGoods(), (Goods{{1, 2}}));

    // Deleting needs a selected row, so the row is chosen again after the save. The default answer
    // is button 0, "Yes".
    Select(1);
    prompt.PushDefault();
    Click("m_pDelete");
    std::vector<CGdPlayerKit*> kits;
    CEdPlayerKitAccess::GetInstance().PlayerKitGetAll(kits);
    EXPECT_EQ(kits, (std::vector<CGdPlayerKit*>{newer}));
}

TEST_F(EdPlayerKitMaskTest, RenamingMovesTheMembersButNotTheTeamSetupPlayers) {
    Kit("pk_old", {});
    CGdPlayerKit* member = Kit("pk_member", {});
    // The pointer isn't kept because the aspect attaches itself to the member it is given;
    // GetAspect finds it there below.
    new CGdAspectPlayerKit(*member, "pk_old");
    mask->SetVisible(true);

    Edit("m_pPlayerKitName")->setText(QStringLiteral("pk_new"));
    Click("m_pSave");
    const auto* aspect = dynamic_cast<CGdAspectPlayerKit*>(member->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    ASSERT_NE(aspect, nullptr);
    // The member refers to its kit by name, so a rename that left this text alone would leave it
    // pointing at a kit that no longer exists.
    EXPECT_EQ(aspect->GetPlayerKit(), "pk_new");
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("pk_new"));
}

TEST_F(EdPlayerKitMaskTest, DeletingAsksAndEscapeKeepsTheKit) {
    Kit("pk_a", {});
    mask->SetVisible(true);

    // Opening shows the first kit in the fields but selects no row, and without a selected row the
    // button doesn't even ask.
    Click("m_pDelete");  // nothing selected yet
    EXPECT_TRUE(prompt.Records().empty());

    Select(0);
    prompt.PushEscape();
    Click("m_pDelete");
    const CEdScriptedPrompt::SRecord& question = prompt.Last();
    EXPECT_EQ(question.boxKind, CEdPrompt::EBoxKind::Question);
    EXPECT_EQ(question.parent, nullptr);
    EXPECT_EQ(question.caption, QStringLiteral("Really delete PlayerKit?"));
    EXPECT_EQ(question.text, QStringLiteral("pk_a"));
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(question.defaultButton, 0);
    // Button 1 is "No", so Escape means keeping the kit, while Return would take the default
    // "Yes".
    EXPECT_EQ(question.escapeButton, 1);
    EXPECT_EQ(List()->count(), 1);

    // The spy starts after the refused attempt, so its single count belongs to the confirmed
    // deletion.
    QSignalSpy changed(mask.get(), &CEdPlayerKitMask::Sig_GameDataChanged);
    Select(0);
    prompt.PushButton(0);
    Click("m_pDelete");
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EdPlayerKitMaskTest, WithoutKitsOnlyCreatingIsPossible) {
    mask->SetVisible(true);
    // Asking for the base type QWidget finds line edits, the check box and the button alike, so
    // one loop can cover them.
    for (const char* name : {"m_pPlayerKitName", "m_pStone", "m_pIron", "m_pLenya", "m_pActiveFlag", "m_pSave"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Child<QWidget>(name)->isEnabled());
    }
    EXPECT_EQ(Amounts(), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));

    // The prompt is answered as accepted, so it is the empty text, and not a cancel, that stops
    // the creation.
    prompt.PushText(QString(), true);  // an empty name creates nothing
    Click("m_pNew");
    EXPECT_EQ(List()->count(), 0);

    QSignalSpy changed(mask.get(), &CEdPlayerKitMask::Sig_GameDataChanged);
    prompt.PushText(QStringLiteral("pk_made"));
    Click("m_pNew");
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("New PlayerKit"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Enter PlayerKit Name:"));
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("pk_made"));
    // The new kit is shown at once, which enables the fields without a row being selected by the
    // test.
    EXPECT_TRUE(Edit("m_pStone")->isEnabled());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EdPlayerKitMaskTest, OneUndoEntryPerOpeningRestoresCreateChangeAndDelete) {
    CGdPlayerKit* changed = Kit("pk_changed", {{1, 10}});
    Kit("pk_deleted", {{5, 3}});
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    // The count is taken before the dialog opens, so entries that already exist don't matter to
    // the check below.
    const size_t before = undo.GetCount();
    mask->SetVisible(true);

    // No row is selected here because opening already shows the first kit, pk_changed.
    Type("m_pStone", QStringLiteral("20"));
    Click("m_pSave");
    Select(1);
    prompt.PushButton(0);
    Click("m_pDelete");
    // Called directly with the name, so no answer has to be queued for the name prompt.
    mask->OnCreate(QStringLiteral("pk_created"));

    // The window's close button does not close the dialog.
    QCloseEvent close;
    // A close event starts out accepted, so the dialog has to refuse it explicitly. sendEvent
    // delivers it before returning, which is why the result can be read on the next line.
    QCoreApplication::sendEvent(mask.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(mask->isVisible());

    Click("m_pClose");
    EXPECT_FALSE(mask->isVisible());
    // A save, a deletion and a creation between opening and closing add one undo entry together,
    // not three.
    ASSERT_EQ(undo.GetCount(), before + 1);

    undo.Undo();
    std::vector<std::string> names;
    CEdPlayerKitAccess::GetInstance().PlayerKitGetNames(names);
    // Sorted because the place of a restored kit in the list isn't what is checked here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pk_changed", "pk_deleted"}));
    // The pointer from before the undo is still used, so a changed kit must be restored in place.
    // The deleted kit is a new object and has to be looked up by name.
    EXPECT_EQ(changed->GetGoods(), (Goods{{1, 10}}));
    CGdPlayerKit* restored = nullptr;
    ASSERT_TRUE(CEdPlayerKitAccess::GetInstance().PlayerKitGet("pk_deleted", restored));
    EXPECT_EQ(restored->GetGoods(), (Goods{{5, 3}}));
}

TEST(EdPlayerKitMaskBaseTest, TheFormsSlotsOnlyWarn) {
    EdFormApplication();
    CEdPlayerKitMaskBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdPlayerKitMaskBase"));
    EXPECT_TRUE(EdPlacedFrom(form.geometry(), QRect(0, 0, 499, 290)));
    // The catcher has to exist before the slots are called; it hands the warnings back in call
    // order.
    CEdWarningCatcher warnings;
    form.OnCreate(QStringLiteral("x"));
    form.OnToggleActive(true);
    EXPECT_EQ(warnings.Take(), (QStringList{QStringLiteral("CEdPlayerKitMaskBase::OnCreate(QString): Not implemented yet"),
                                            QStringLiteral("CEdPlayerKitMaskBase::OnToggleActive(bool): Not implemented yet")}));
}

}  // namespace
