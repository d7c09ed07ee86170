// The mass level and roaming change over selected figures and buildings: the undo entry, the boxes, the
// type switch and stale references in the selection.
// First: the figure kit inside has a field named `slots`, which Qt's headers would take for their keyword.
#include "EdEntityPanelsTestKit.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "EdMassChangeLevelMask.h"
#include "EdUndoRedoEntity.h"
#include "GdAspectRoam.h"
#include "SignalHandler.h"

namespace {

// The helpers press the form's real buttons, so the connected slots run just as they do for a
// user.
class TestMask : public CEdMassChangeLevelMask {
public:
    TestMask() : CEdMassChangeLevelMask(nullptr) {}
    void Units() { m_pBtnFigures->click(); }
    void Buildings() { m_pBtnBuildings->click(); }
    // The value passes through the spin box, which clamps it to its range before the button
    // applies it.
    void ApplyLevel(int level) {
        m_pLevel->setValue(level);
        m_pBtnApplyLevel->click();
    }
    void ApplyRoaming(bool on) {
        // Ticking the box changes nothing on the entities; the press on the apply button does.
        m_pRoaming->setChecked(on);
        m_pBtnApplyRoaming->click();
    }
    QSpinBox* Level() const { return m_pLevel; }
    QFrame* RoamingFrame() const { return m_pFrameRoaming; }
};

class EdMassChangeLevelMaskTest : public EdEntityPanelsTest {
protected:
    void SetUp() override {
        EdEntityPanelsTest::SetUp();
        mask = std::make_unique<TestMask>();
        // Counts the signal, so a test can tell one notice for a whole batch from one per entity
        // or none.
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigEntityPropertyChanges,
                         [this] { ++propertyChanges; });
    }
    void TearDown() override {
        mask.reset();
        EdEntityPanelsTest::TearDown();
    }
    static QString Success() { return QStringLiteral("Successful: Changes have been applied."); }
    static QString Nothing() {
        return QStringLiteral("Nothing done!: No entities of specified type selected. None changed.");
    }
    // Null when there is no entry to undo or when it is of another kind, so check the result
    // before reading records from it.
    const CEdUndoRedoEntity* Entry() const {
        return dynamic_cast<const CEdUndoRedoEntity*>(CEdUndoRedoManager::GetInstance().GetUndoEntry());
    }

    std::unique_ptr<TestMask> mask;
    int propertyChanges = 0;
};

}  // namespace

TEST_F(EdMassChangeLevelMaskTest, TheFormStartsHiddenInUnitsModeAndTheTypeSwitchesTheRoamingControls) {
    EXPECT_TRUE(mask->isHidden());
    EXPECT_EQ(mask->windowTitle(), EdText("Mass Change Level"));
    EXPECT_FALSE(mask->isModal());
    // The form opens in units mode, so the switch to buildings has to come first for the change to
    // show. Roaming is for figures, and its frame is disabled for buildings.
    mask->Buildings();
    EXPECT_FALSE(mask->RoamingFrame()->isEnabled());
    mask->Units();
    EXPECT_TRUE(mask->RoamingFrame()->isEnabled());
    // The spin box keeps levels within 1 to 30: 0 becomes 1, 31 becomes 30 and 17 stays.
    for (const auto& [typed, kept] : {std::pair{0, 1}, {31, 30}, {17, 17}}) {
        mask->Level()->setValue(typed);
        EXPECT_EQ(mask->Level()->value(), kept) << typed;
    }
}

TEST_F(EdMassChangeLevelMaskTest, NothingOfTheChosenKindSelectedReportsAndLeavesNoEntry) {
    CGdFigure* figure = Figure(3);
    // The first pass has an empty selection and tries both kinds and both buttons, which gives
    // three boxes. The second selects a figure while buildings are chosen and gives one; units
    // mode is left out there because the figure would then be changed.
    for (const bool withUnit : {false, true}) {
        Select(withUnit ? std::vector<const CGdEntity*>{figure} : std::vector<const CGdEntity*>{});
        mask->Buildings();
        mask->ApplyLevel(9);
        if (!withUnit) {
            mask->Units();
            mask->ApplyLevel(9);
            mask->ApplyRoaming(true);
        }
        const QStringList expected =
            withUnit ? QStringList{Nothing()} : QStringList{Nothing(), Nothing(), Nothing()};
        EXPECT_EQ(Boxes(), expected) << withUnit;
    }
    EXPECT_EQ(figure->GetLevel(), 3);
    // An apply that finds no entity must leave neither an undo step nor a change signal behind.
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_EQ(propertyChanges, 0);
}

TEST_F(EdMassChangeLevelMaskTest, TheLevelGoesToEverySelectedEntityOfTheKindInOneEntry) {
    CGdFigure* first = Figure(3);
    CGdFigure* second = Figure(5);
    CGdBuilding* tower = Building();
    // The building sits between the two figures, so the loop has to skip it and carry on.
    Select({first, tower, second});

    // Relies on the form starting in units mode, which is why the tower keeps its level.
    mask->ApplyLevel(12);
    EXPECT_EQ(first->GetLevel(), 12);
    EXPECT_EQ(second->GetLevel(), 12);
    EXPECT_EQ(tower->GetLevel(), 2);
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Last().parent, mask.get());
    EXPECT_EQ(Boxes(), QStringList{Success()});
    // One signal for the batch, although two figures changed.
    EXPECT_EQ(propertyChanges, 1);
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()->GetLabel(), "Undo mass change level");
    EXPECT_EQ(Entry()->GetRecords().size(), 2u);

    // A single undo restores both figures, each to its own former level, 3 and 5.
    Undo().Undo();
    EXPECT_EQ(first->GetLevel(), 3);
    EXPECT_EQ(second->GetLevel(), 5);

    mask->Buildings();
    mask->ApplyLevel(4);
    EXPECT_EQ(tower->GetLevel(), 4);
    EXPECT_EQ(first->GetLevel(), 3);
    EXPECT_EQ(Boxes(), QStringList{Success()});
}

TEST_F(EdMassChangeLevelMaskTest, RoamingChangesOnlyTheFiguresThatDifferButCountsThemAll) {
    CGdFigure* roamer = Figure();
    // The constructor attaches the aspect to the figure it is given, so the pointer is not kept
    // here.
    new CGdAspectRoam(*roamer);
    CGdFigure* a = Figure();
    CGdFigure* b = Figure();
    Select({roamer, a, b, Building()});

    mask->ApplyRoaming(true);
    for (const CGdFigure* figure : {roamer, a, b}) EXPECT_TRUE(figure->HasAspect(CGdAspect::TYPE_ROAM));
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()->GetLabel(), "Undo mass change roaming");
    // Three figures are selected but `roamer` already roams, so just `a` and `b` need a record.
    // The building counts for nothing in units mode.
    EXPECT_EQ(Entry()->GetRecords().size(), 2u);
    EXPECT_EQ(Boxes(), QStringList{Success()});
    const size_t entries = Undo().GetCount();

    // Already as wanted: reported as applied, and the empty entry is dropped.
    mask->ApplyRoaming(true);
    EXPECT_EQ(Boxes(), QStringList{Success()});
    EXPECT_EQ(Undo().GetCount(), entries);

    mask->ApplyRoaming(false);
    for (const CGdFigure* figure : {roamer, a, b}) EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_ROAM));
    // All three roam by now, so switching it off records all three, including the one skipped
    // before.
    EXPECT_EQ(Entry()->GetRecords().size(), 3u);
    Undo().Undo();
    EXPECT_TRUE(a->HasAspect(CGdAspect::TYPE_ROAM));
}

TEST_F(EdMassChangeLevelMaskTest, AReferenceWhoseEntityIsGoneIsPassedOver) {
    CGdFigure* kept = Figure(3);
    CGdFigure* gone = Figure(3);
    // The figure to be deleted comes first, so passing over it must not end the loop before `kept`
    // is reached.
    Select({gone, kept});
    delete gone;
    mask->ApplyLevel(8);
    EXPECT_EQ(kept->GetLevel(), 8);
    // The box reports success for what remains, and the entry holds a record for the living figure
    // alone.
    EXPECT_EQ(Entry()->GetRecords().size(), 1u);
    mask->ApplyRoaming(true);
    EXPECT_EQ(Entry()->GetRecords().size(), 1u);
    EXPECT_EQ(Boxes(), (QStringList{Success(), Success()}));

    // Only gone entities selected: nothing of the kind.
    Select({kept});
    // Deleted after it was selected, so the selection is not empty but leads to no entity. The
    // result is the same message as for an empty selection.
    delete kept;
    mask->ApplyLevel(9);
    EXPECT_EQ(Boxes(), QStringList{Nothing()});
}
