// The property page over a small map of crates: the display states, the undo cycle of one shown entity, the
// position and angle fields with the map-border test, the tag and the clipboard.
#include <gtest/gtest.h>

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <memory>

#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "EdPropertyPageTestKit.h"
#include "EdID.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdEntityZone.h"
#include "GdObject.h"
#include "SignalHandler.h"

namespace {


// The page with its widgets reachable and the view's frame counted.
class TestPage : public CEdEntityPropertyWidget {
public:
    // The page has no parent widget, so the fixture's unique_ptr is its sole owner.
    TestPage() : CEdEntityPropertyWidget(nullptr) {}
    using CEdEntityPropertyWidget::OnMapChanged;
    using CEdEntityPropertyWidget::OnUpdateEntity;
    using CEdEntityPropertyWidget::ResetUndo;
    using CEdEntityPropertyWidget::UpdateEntityWorldData;
    QLineEdit* Line(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Labels are tried first because the rows mix both kinds: m_pType is a label and m_pValueX a
    // line edit. The name must belong to one of the two, since a missing line edit is not checked
    // for.
    QString Text(const char* name) const {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
        return Line(name)->text();
    }
    QTabWidget* Tab() const { return m_pTab; }
    // An upgrade check box as the building rows put them on their page.
    QPointer<QCheckBox> AddUpgradeBox(int id) {
        // The box is entered in each place that knows it: its parent widget, the layout, the
        // button group and the page's own list. Emptying the page has to deal with all of them.
        // The returned QPointer turns null once the box is deleted.
        auto* box = new QCheckBox(m_pLayoutBuildingUpgrades);
        m_pBuildingUpgradesLayout->addWidget(box);
        m_pUpgradeButtons->addButton(box, id);
        m_UpgradeBoxes.push_back(box);
        return box;
    }
    // Types the text and presses Return.
    void Type(const char* name, const QString& text) {
        QLineEdit* edit = Line(name);
        // Setting the text does not write anything back. The Return key does, and it takes along
        // the texts of the other fields too.
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    int frames = 0;

protected:
    // Counts the call instead of drawing, so the tests need no view, and records the state of the
    // selection at that moment.
    void DrawFrame() override {
        ++frames;
        // The entity is out of the selection while the frame is drawn.
        framedWithout = CEdEntitySelection::GetInstance().GetCount() == 0;
    }

public:
    bool framedWithout = false;
};

class EdPropertyPageTest : public EdCrateMapTest {
protected:
    // The page is created before the crates and nothing is selected, so each test starts with an
    // empty page and two crates, a at (20, 30) and b at (40, 30).
    void SetUp() override {
        EdCrateMapTest::SetUp();
        selection = &CEdEntitySelection::GetInstance();
        page = std::make_unique<TestPage>();
        a = Crate(20.0f, 30.0f);
        b = Crate(40.0f, 30.0f);
    }
    void TearDown() override {
        // The page is destroyed before the singletons it uses. In the test that has already
        // destroyed it, this reset does nothing.
        page.reset();
        CBaseSingleton::DestroyAll();
        CEdEntitySelection::ResetPreviousSelection();
        FigureTest::TearDown();
    }
    // A crate with a box 4 wide and deep.
    CGdObject* Crate(float x, float z) {
        CGdObject* crate = CreateObject(kCrate, CMatVector3(x, 0.0f, z), 0.0f);
        // The box reaches 2 to each side of the crate's position. The map-border test builds its
        // limits on that half width.
        crate->SetBoundingBox(CGeoAABox(-2.0f, 0.0f, -2.0f, 2.0f, 3.0f, 2.0f));
        return crate;
    }
    // One entity makes the page show it; more than one leads to the multiple selection state.
    void Select(std::initializer_list<const CGdEntity*> entities) {
        std::vector<CGdID> refs;
        for (const CGdEntity* e : entities) refs.push_back(e->GetRef());
        selection->SetSelection(refs);
    }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    uint32_t EditorIdOf(const CGdEntity& entity) { return CEdID::GetInstance().FindEntity(entity.GetRef()); }
    // The editor id the pending snapshot records, 0 without one.
    uint32_t PendingId() {
        // Guards against both a missing snapshot and one without records, and reports each as 0.
        CEdUndoRedoEntity* pending = page->GetPendingUndo();
        return pending && !pending->GetRecords().empty() ? pending->GetRecords()[0].EditorID : 0;
    }

    CEdEntitySelection* selection = nullptr;
    std::unique_ptr<TestPage> page;
    CGdObject* a = nullptr;
    CGdObject* b = nullptr;
};

}  // namespace

TEST_F(EdPropertyPageTest, AFreshPageIsEmpty) {
    EXPECT_EQ(page->Text("m_pEntityId"), EdText("0"));
    EXPECT_EQ(page->Text("m_pType"), EdText(""));
    EXPECT_EQ(page->GetShownEntity(), nullptr);
    EXPECT_EQ(page->GetPendingUndo(), nullptr);
    // With no entity shown, the fields must not accept input, and the copy button is off for the
    // same reason.
    for (const char* name : {"m_pValueX", "m_pValueZ", "m_pAngleX", "m_pTag"}) EXPECT_FALSE(page->Line(name)->isEnabled()) << name;
    EXPECT_FALSE(page->findChild<QPushButton*>(EdText("m_pCopyPos"))->isEnabled());
    EXPECT_TRUE(page->findChild<QWidget*>(EdText("m_pFrameValueAngleY"))->isHidden());
    EXPECT_TRUE(page->Tab()->isTabEnabled(CEdEntityPropertyWidgetBase::PAGE_GAMEDATA));
    EXPECT_FALSE(page->Tab()->isTabEnabled(CEdEntityPropertyWidgetBase::PAGE_LOOT));
    EXPECT_EQ(page->findChild<QLineEdit*>(EdText("m_pTimeStart"))->inputMask(), EdText("99:99"));
    QStringList columns;
    auto* loot = page->findChild<QTreeWidget*>(EdText("m_pLstLoot"));
    for (int i = 0; i < loot->columnCount(); ++i) columns << loot->headerItem()->text(i);
    EXPECT_EQ(columns, (EdTexts({"Index", "Type", "Loot", "ID", "DropChance"})));
    // A class without its own Q_OBJECT reports the name of its nearest base that has one. The test
    // page and the class above it therefore both answer with the base's name.
    EXPECT_STREQ(page->metaObject()->className(), "CEdEntityPropertyWidgetBase");
    // Nothing shown: a write-back does nothing.
    page->Line("m_pValueX")->setText(EdText("50"));
    page->OnUpdateEntity();
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdPropertyPageTest, SelectingShowsTheEntityAndTakesASnapshot) {
    // 1.5707964 radians is a quarter turn, which the page shows as 90.
    a->SetAngle(1.5707964f, true);
    new CGdAspectNPCTag(*a, "Crate_A");
    Select({a});
    EXPECT_EQ(page->GetShownEntity(), a);
    EXPECT_EQ(page->Text("m_pType"), EdText("Object"));
    EXPECT_EQ(page->Text("m_pValueX"), EdText("20"));
    EXPECT_EQ(page->Text("m_pValueZ"), EdText("30"));
    EXPECT_EQ(page->Text("m_pAngleY"), EdText("90"));
    EXPECT_EQ(page->Text("m_pAngleX"), EdText("0"));
    EXPECT_EQ(page->Text("m_pTag"), EdText("Crate_A"));
    for (const char* name : {"m_pValueX", "m_pValueZ", "m_pAngleX", "m_pAngleY", "m_pAngleZ", "m_pTag"})
        EXPECT_TRUE(page->Line(name)->isEnabled()) << name;
    EXPECT_FALSE(page->findChild<QWidget*>(EdText("m_pFrameValueAngleY"))->isHidden());
    // Selecting alone takes the snapshot, before any edit, so that it holds the state to go back
    // to.
    EXPECT_EQ(PendingId(), EditorIdOf(*a));

    // Changing nothing leaves the undo list alone and keeps the snapshot.
    CEdUndoRedoEntity* pending = page->GetPendingUndo();
    page->Type("m_pValueX", EdText("20"));
    page->Type("m_pAngleY", EdText("90"));
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_EQ(page->GetPendingUndo(), pending);

    // Another entity: the first snapshot is dropped, not pushed.
    Select({b});
    EXPECT_EQ(page->GetShownEntity(), b);
    // The pending snapshot now belongs to b. The one for a recorded no change, so it must not turn
    // up as an undo step.
    EXPECT_EQ(PendingId(), EditorIdOf(*b));
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdPropertyPageTest, ReselectingTheShownEntityRefreshesAndKeepsTheSnapshot) {
    Select({a});
    CEdUndoRedoEntity* pending = page->GetPendingUndo();
    // The crate is moved behind the page's back, so the fields are out of date until the signal
    // asks for a refresh.
    a->SetPosition(CMatVector3(25.0f, 0.0f, 35.0f));
    a->SetPitch(0.5f, true);
    CSignalHandler::GetInstance().EmitEntityPropertyChanges();
    EXPECT_EQ(page->Text("m_pValueX"), EdText("25"));
    EXPECT_EQ(page->Text("m_pValueZ"), EdText("35"));
    // The page shows degrees with six significant digits: 0.5 radians is 28.6479.
    EXPECT_EQ(page->Text("m_pAngleX"), QString::number(0.5f * 57.29578f, 'g', 6));
    // The same entity is still selected, so the page refreshes and does not start a new snapshot.
    // Otherwise, undo would lose the state from before the first edit.
    CSignalHandler::GetInstance().EmitSelectionChanged();
    EXPECT_EQ(page->GetPendingUndo(), pending);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdPropertyPageTest, EditsOfOneEntityAreOneUndoStep) {
    Select({a});
    // Picks a tab other than the first, to prove later that undo does not switch tabs.
    page->Tab()->setCurrentIndex(CEdEntityPropertyWidgetBase::PAGE_MERCHANT);
    page->Type("m_pValueX", EdText("24"));
    page->Type("m_pAngleY", EdText("90"));
    EXPECT_FLOAT_EQ(a->GetWorldPosition().x, 24.0f);
    EXPECT_EQ(a->GetAngle().y, 1.5707964f);
    EXPECT_EQ(page->Text("m_pAngleY"), EdText("90"));
    // The first real change handed the snapshot to the undo list. The second edit found none
    // pending and so added no step, which is how several edits become one.
    EXPECT_EQ(page->GetPendingUndo(), nullptr);
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo entity modifications");

    // Undoing restores both values; the page takes a new snapshot and stays on its tab.
    Undo().Undo();
    // The snapshot dates from before both edits, so a single undo restores the position and the
    // angle together.
    EXPECT_FLOAT_EQ(a->GetWorldPosition().x, 20.0f);
    EXPECT_EQ(a->GetAngle().y, 0.0f);
    EXPECT_EQ(page->GetShownEntity(), a);
    EXPECT_EQ(page->Text("m_pValueX"), EdText("20"));
    // The undo touched the shown entity, so the page has taken a fresh snapshot and is ready to
    // record the next edit.
    EXPECT_EQ(PendingId(), EditorIdOf(*a));
    EXPECT_EQ(page->Tab()->currentIndex(), CEdEntityPropertyWidgetBase::PAGE_MERCHANT);

    // The next edit is a step of its own.
    page->Type("m_pValueZ", EdText("40"));
    EXPECT_EQ(Undo().GetCount(), 1u);  // the undone step was replaced
    EXPECT_TRUE(Undo().CanUndo());
    EXPECT_FALSE(Undo().CanRedo());
    Undo().Undo();
    EXPECT_FLOAT_EQ(a->GetWorldPosition().z, 30.0f);
}

TEST_F(EdPropertyPageTest, AnUndoneOtherEntityLeavesTheSnapshot) {
    Select({a});
    CEdUndoRedoEntity* pending = page->GetPendingUndo();
    // The page is told which entity an undo touched. Neither another entity nor none at all may
    // replace the snapshot of the one on show.
    page->ResetUndo(b);
    page->ResetUndo(nullptr);
    EXPECT_EQ(page->GetPendingUndo(), pending);
}

TEST_F(EdPropertyPageTest, SeveralSelectedShowOnlyTheMultipleSelection) {
    Select({a, b});
    EXPECT_EQ(page->Text("m_pName"), EdText("(multiple selection)"));
    EXPECT_EQ(page->Text("m_pType"), EdText("(multiple selection)"));
    EXPECT_EQ(page->GetShownEntity(), nullptr);
    for (const char* name : {"m_pValueX", "m_pValueZ", "m_pAngleX", "m_pAngleY", "m_pAngleZ", "m_pTag"}) {
        EXPECT_TRUE(page->Text(name).isEmpty()) << name;
        EXPECT_FALSE(page->Line(name)->isEnabled()) << name;
    }
    for (const char* frame : {"m_pFrameValueAngleX", "m_pFrameValueLevel", "m_pFrameValueHeight"})
        EXPECT_TRUE(page->findChild<QWidget*>(EdText(frame))->isHidden()) << frame;
    // Text can still be set on a disabled field by program. The write-back must ignore it, because
    // with several entities selected there is none that it belongs to.
    page->Line("m_pValueX")->setText(EdText("50"));
    page->OnUpdateEntity();
    EXPECT_FLOAT_EQ(a->GetWorldPosition().x, 20.0f);
}

TEST_F(EdPropertyPageTest, DeletingOrAMapChangeEmptiesThePage) {
    Select({a});
    // The crate no longer exists after this, so the rest of the test works with b.
    selection->DeleteSelected();
    EXPECT_EQ(page->GetShownEntity(), nullptr);
    EXPECT_EQ(page->Text("m_pType"), EdText(""));
    Select({b});
    page->OnMapChanged();
    EXPECT_EQ(page->GetShownEntity(), nullptr);
    EXPECT_TRUE(page->Text("m_pValueX").isEmpty());
}

TEST(EdPropertyPageAngles, ConvertAngleWrapsIntoAFullTurn) {
    // Degrees between -360 and 360 become one positive turn, so -90 gives 270 degrees or 4.712389.
    // Values at or beyond those ends give 0 and not the remainder: 400 yields 0, not 40 degrees.
    // NaN also yields 0.
    const struct {
        float degrees;
        float radians;
    } cases[] = {
        {90.0f, 1.5707964f}, {-90.0f, 4.712389f}, {0.0f, 0.0f},     {360.0f, 0.0f},
        {400.0f, 0.0f},      {-360.0f, 0.0f},     {-400.0f, 0.0f},  {359.9f, 6.2814f},
        {180.0f, 3.1415927f}, {NAN, 0.0f},
    };
    for (const auto& c : cases) {
        const float r = CEdEntityPropertyWidget::ConvertAngle(c.degrees);
        EXPECT_NEAR(r, c.radians, 1e-4) << c.degrees;
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 6.2831855f);
    }
    // These two are compared exactly, not within a tolerance, because the tests of the angle
    // fields expect these very floats in the entity.
    EXPECT_EQ(CEdEntityPropertyWidget::ConvertAngle(90.0f), 1.5707964f);
    EXPECT_EQ(CEdEntityPropertyWidget::ConvertAngle(-90.0f), 4.712389f);
}

TEST_F(EdPropertyPageTest, NegativeAngleIsStoredAsItsPositiveTurn) {
    Select({a});
    // The entity stores the positive turn, 360 - 90 = 270 degrees, and the field is refilled from
    // it, so the typed -90 disappears.
    page->Type("m_pAngleY", EdText("-90"));
    EXPECT_EQ(a->GetAngle().y, 4.712389f);
    EXPECT_EQ(page->Text("m_pAngleY"), EdText("270"));
    // Unreadable text counts as 0.
    page->Type("m_pAngleY", EdText("abc"));
    EXPECT_EQ(a->GetAngle().y, 0.0f);
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyPageTest, PositionsOffTheMapAreRefusedSilently) {
    const CGdWorld& world = *Admin().GetWorld();
    // The box is 4 wide: its centre must stay 2 from the near edges and 2 + 5 short of the far ones.
    const float farX = world.GetWorldSizeXMeter() - 5.0f - 2.0f;
    const float farZ = world.GetWorldSizeYMeter() - 5.0f - 2.0f;
    // Nine significant digits are enough to carry a float through text and back unchanged, so the
    // accepted values can be compared exactly.
    auto text = [](float v) { return QString::number(double(v), 'g', 9); };
    // The near limit is inclusive and the far one is not: 2 is accepted and 1.9 refused, while
    // farX itself is refused and a tenth less accepted. Z follows the same rule.
    const struct {
        const char* field;
        QString value;
        bool accepted;
    } cases[] = {
        {"m_pValueX", EdText("2"), true},
        {"m_pValueX", EdText("1.9"), false},
        {"m_pValueX", text(farX - 0.1f), true},
        {"m_pValueX", text(farX), false},
        {"m_pValueZ", EdText("2"), true},
        {"m_pValueZ", EdText("1.9"), false},
        {"m_pValueZ", text(farZ - 0.1f), true},
        {"m_pValueZ", text(farZ), false},
        {"m_pValueX", EdText(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.value.toStdString());
        // Each case gets a new crate at (30, 30), so no case depends on the one before it, and
        // each accepted edit is a first change with its own undo step.
        CGdObject* crate = Crate(30.0f, 30.0f);
        Select({crate});
        CEdUndoRedoEntity* pending = page->GetPendingUndo();
        page->Type(c.field, c.value);
        const CMatVector3& p = crate->GetWorldPosition();
        if (c.accepted) {
            EXPECT_EQ(c.field == std::string("m_pValueX") ? p.x : p.z, float(c.value.toDouble()));
            // The accepted edit has passed the snapshot on to the undo list.
            EXPECT_EQ(page->GetPendingUndo(), nullptr);
        } else {
            EXPECT_EQ(p.x, 30.0f);
            EXPECT_EQ(p.z, 30.0f);
            // A refusal puts both fields back to the crate's real position and keeps the snapshot,
            // as nothing was changed.
            EXPECT_EQ(page->Text("m_pValueX"), EdText("30"));
            EXPECT_EQ(page->Text("m_pValueZ"), EdText("30"));
            EXPECT_EQ(page->GetPendingUndo(), pending);
        }
    }
    // One step for each of the four accepted cases; the refused ones add none.
    EXPECT_EQ(Undo().GetCount(), 4u);
    // The test takes the box from the entity and the position from the argument, so the crate
    // itself stays at (20, 30).
    EXPECT_TRUE(CEdEntityPropertyWidget::IsInsideMap(*a, CMatVector3(2.0f, 0.0f, 2.0f)));
    EXPECT_FALSE(CEdEntityPropertyWidget::IsInsideMap(*a, CMatVector3(2.0f, 0.0f, 1.9f)));
}

TEST_F(EdPropertyPageTest, CopyPutsTheFieldsOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(EdText("before"));
    // With no entity shown, copying must leave the clipboard as it was.
    page->OnCopyPos();
    EXPECT_EQ(clipboard->text(), EdText("before"));

    Select({a});
    page->Line("m_pValueX")->setText(EdText("10"));
    page->Line("m_pValueZ")->setText(EdText("20"));
    page->findChild<QPushButton*>(EdText("m_pCopyPos"))->click();
    // The copied text calls the second value Y, although it comes from the Z field.
    EXPECT_EQ(clipboard->text(), EdText("X = 10, Y = 20, "));
    // The texts are taken as they stand, not from the entity.
    EXPECT_FLOAT_EQ(a->GetWorldPosition().x, 20.0f);
}

TEST_F(EdPropertyPageTest, TagsAreWrittenBackUnlessTakenElsewhere) {
    CEdScriptedPrompt prompt;
    // The tag aspect attaches itself to b, which makes the name unavailable to other entities.
    new CGdAspectNPCTag(*b, "Taken");
    Select({a});
    page->Type("m_pTag", EdText("Mine"));
    // A dash stands for an entity without a tag aspect, so a removed tag can be told from a stored
    // one.
    auto tagOf = [](const CGdEntity& e) {
        const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(e.GetAspect(CGdAspect::TYPE_NPC_TAG));
        return tag ? tag->GetNPCTag() : std::string("-");
    };
    EXPECT_EQ(tagOf(*a), "Mine");
    EXPECT_EQ(Undo().GetCount(), 1u);

    page->Type("m_pTag", EdText("Taken"));
    // The refused name leaves the earlier tag in place, and the user gets exactly one message.
    EXPECT_EQ(tagOf(*a), "Mine");
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Records()[0].caption, EdText("Error"));
    EXPECT_EQ(prompt.Records()[0].text, EdText("Tag already exists!"));
    EXPECT_EQ(prompt.Records()[0].parent, nullptr);

    // Emptying the field removes the tag.
    page->Type("m_pTag", EdText(""));
    EXPECT_EQ(tagOf(*a), "-");
    Undo().Undo();
    EXPECT_EQ(tagOf(*a), "-");  // the snapshot was taken before the first change of this showing
}

TEST_F(EdPropertyPageTest, ReselectDrawsOneFrameWithoutTheEntity) {
    Select({a});
    page->Tab()->setCurrentIndex(CEdEntityPropertyWidgetBase::PAGE_PORTAL);
    // The entity is taken out of the selection, one frame is drawn, and the entity is selected
    // again. Afterwards the selection, the shown entity and the open tab must look as if nothing
    // had happened.
    page->Reselect(a->GetRef());
    EXPECT_EQ(page->frames, 1);
    EXPECT_TRUE(page->framedWithout);
    EXPECT_TRUE(selection->IsSelected(a->GetRef()));
    EXPECT_EQ(page->GetShownEntity(), a);
    EXPECT_EQ(page->Tab()->currentIndex(), CEdEntityPropertyWidgetBase::PAGE_PORTAL);
}

// With the address sanitizer's leak check this shows that the snapshot of the last shown entity is freed.
TEST_F(EdPropertyPageTest, DestroyingThePageFreesItsSnapshot) {
    Select({a});
    ASSERT_NE(page->GetPendingUndo(), nullptr);
    page.reset();
    // The selection still changes after the page is gone, so this also shows that the destroyed
    // page is no longer called.
    Select({b});
}

TEST_F(EdPropertyPageTest, ChoosingATeamOrKitWritesThePageBack) {
    Select({a});
    auto* team = page->findChild<QComboBox*>(EdText("m_pTeam"));
    auto* kit = page->findChild<QComboBox*>(EdText("m_pPlayerKit"));
    page->Line("m_pValueX")->setText(EdText("24"));
    // The signal is sent by hand, as if the user had picked an entry. X was typed without Return,
    // so it reaches the crate just because the choice writes the whole page.
    emit team->textActivated(EdText("none"));
    EXPECT_FLOAT_EQ(a->GetWorldPosition().x, 24.0f);
    page->Line("m_pValueZ")->setText(EdText("36"));
    emit kit->textActivated(EdText("none"));
    EXPECT_FLOAT_EQ(a->GetWorldPosition().z, 36.0f);
    EXPECT_EQ(page->GetShownEntity(), a);
    EXPECT_EQ(page->Text("m_pValueZ"), EdText("36"));
    // Both choices fall into one showing of the crate, so they share one undo step.
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyPageTest, ZonesTakeAPositionButNoAngles) {
    CGdEntityScriptZone* zone = CreateScriptZone(CMatVector3(30.0f, 0.0f, 30.0f), CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f));
    Select({zone});
    EXPECT_EQ(page->Text("m_pType"), EdText("ScriptZone"));
    // The angle field is disabled for a zone, but its text can still be set by program. Return in
    // the X field then writes the page back, and the zone's angle must stay at 0.
    EXPECT_FALSE(page->Line("m_pAngleY")->isEnabled());
    page->Line("m_pAngleY")->setText(EdText("90"));
    page->Type("m_pValueX", EdText("35"));
    EXPECT_FLOAT_EQ(zone->GetWorldPosition().x, 35.0f);
    EXPECT_EQ(zone->GetAngle().y, 0.0f);
    // The refresh leaves the angle rows of a zone alone (they carry its sizes).
    EXPECT_EQ(page->Text("m_pAngleY"), EdText("90"));
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyPageTest, EmptyingThePageDeletesTheUpgradeBoxes) {
    Select({a});
    // The ids are arbitrary but different. The QPointers let the test look at the boxes after
    // their deletion without touching freed memory.
    QPointer<QCheckBox> first = page->AddUpgradeBox(12), second = page->AddUpgradeBox(13);
    // Before the page shows b it is emptied, and that step deletes the boxes made for the entity
    // shown before.
    Select({b});
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // The button group must not keep entries for the deleted boxes either.
    EXPECT_TRUE(page->findChild<QButtonGroup*>(EdText("m_pUpgradeButtons"))->buttons().isEmpty());
    // A page emptied twice deletes nothing twice.
    page->ClearPage();
}
