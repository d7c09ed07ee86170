// The selection tool in the central view: picking, clicks, the rubber band, double clicks, moving, rotating
// and the keys.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <map>
#include <vector>

#include "BaseTimer.h"
#include "DspTestDoubles.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdID.h"
#include "EdMouseToolSelect.h"
#include "EdRubberBand.h"
#include "EdSelectionTestKit.h"
#include "EdUndoRedoManager.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// Picks answer from a table of pixels, the band from a fixed list; both name entities, the nodes are the
// map's own.
class CTestSelectTool : public CEdMouseToolSelect {
public:
    // Every hit gets the same distance, so the order of the list in the table decides which entity
    // comes first. Looking up a pixel that has no entry adds an empty list, so such a pixel reads
    // as empty ground.
    void PickNodes(int x, int y, SPickList& out) override {
        out.clear();
        for (CGdEntity* entity : picks[{x, y}]) out.push_back({1.0f, Node(entity)});
    }
    // The result ignores the rectangle: it is the whole of inRect, in its order. View and
    // rectangle are recorded on each call, so a test can check both what was asked and how often.
    void NodesInRect(const QRect& view, const QRect& rect, SPickList& out) override {
        views.push_back(view);
        rects.push_back(rect);
        out.clear();
        for (CGdEntity* entity : inRect) out.push_back({1.0f, Node(entity)});
    }
    // The nodes are keyed by category, subcategory and id. An entity without a node makes at()
    // throw, which fails the test instead of handing the tool a null node.
    static CVisNode* Node(CGdEntity* entity) {
        return CVisManager::GetInstance()->GetEntityNodes().at(
            {entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
    }
    std::map<std::pair<int, int>, std::vector<CGdEntity*>> picks;
    std::vector<CGdEntity*> inRect;
    // Both grow by one entry per band query, so equal indexes belong to the same query.
    std::vector<QRect> views, rects;
};

// The central view on an empty 64 × 64 map with placed test entities of several categories.
class EdMouseToolSelectTest : public ::testing::Test {
protected:
    // The application has to exist before any widget is made. The widget comes before the tool
    // because the tool is added to it; the fixture keeps a plain pointer to the tool and does not
    // delete it.
    EdMouseToolSelectTest() {
        EdTestApplication();
        // Whole steps of 0.01 s from here on: the timer averages its last three steps.
        CBaseTimer& timer = CBaseTimer::GetInstance();
        timer.SetFixedDelta(0.01f);
        for (int i = 0; i < 3; ++i) timer.Update();
        VisRegisterTestRows();
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
        tool = new CTestSelectTool;
        widget->AddMouseTool(tool);
        CEdEntitySelection::ResetPreviousSelection();
        selection = &CEdEntitySelection::GetInstance();
        // The x position follows from the category: 1 stands at (11, 20) and 13 at (23, 20). The
        // move tests calculate with these numbers.
        for (uint32_t category : {1u, 2u, 3u, 5u, 13u, 19u, 22u})
            placed[category] = VisNewPlaced(category, 10.0f + float(category), 20.0f);
        // The map holds one entity per category, so the second one of category 1 needs its own
        // member.
        figure2 = VisNewPlaced(1, 40.0f, 40.0f);
        // The connection has no context object, so it lasts until the signal handler is destroyed.
        // The destructor does that while the fixture the lambda points to still exists.
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigEntityDoubleClicked,
                         [this] { ++doubleClicks; });
    }
    // The widget goes first, while the singletons are still there, and only if a test has not
    // released it already. The previous selection is reset at both ends, so that no test starts
    // with what another one left.
    ~EdMouseToolSelectTest() override {
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CEdEntitySelection::DestroyTheInstance();
        CEdUndoRedoManager::DestroyTheInstance();
        CSignalHandler::DestroyTheInstance();
        CEdID::DestroyTheInstance();
        CEdEntitySelection::ResetPreviousSelection();
        CBaseTimer::DestroyTheInstance();
    }
    // sendEvent delivers before it returns, so the key state has changed when the next statement
    // runs. What the tool does about a held key mostly shows only after its Update.
    void Key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->GetViewWindow(), &event);
    }
    // Calls the tool directly, past the widget. The widget's pick therefore does not follow these
    // coordinates, and a test that needs a ground position sets it with SetPick first.
    void Mouse(QEvent::Type type, Qt::MouseButton button, int x, int y) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, at, at, button, button, Qt::NoModifier);
        if (type == QEvent::MouseMove) tool->MouseMove(&event);
        if (type == QEvent::MouseButtonPress) tool->MousePress(&event);
        if (type == QEvent::MouseButtonRelease) tool->MouseRelease(&event);
    }
    void Click(int x, int y) {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, x, y);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, x, y);
    }
    // Adding 0.5 rounds to the nearest whole step instead of cutting off: 0.55 s gives int(55.5),
    // which is 55 updates of 0.01 s.
    void Advance(float seconds) {
        for (int i = 0; i < int(seconds * 100.0f + 0.5f); ++i) CBaseTimer::GetInstance().Update();
    }
    static std::vector<uint32_t> Categories() { return EdSelectedCategories(); }
    // Replaces the whole record: fields not named here, such as snapToGrid, return to their
    // defaults with each call.
    void SetRecord(int32_t stepMode, float rotationStep, uint16_t filter = 31, int32_t ctrlToggles = 0) {
        CEdMouseTool::SToolValue value;
        value.stepMode = stepMode;
        value.rotationStep = rotationStep;
        value.categoryFilter = filter;
        value.ctrlToggles = ctrlToggles;
        tool->SetValue(value);
    }

    // These four are constructed before the constructor's body runs and destroyed after the
    // destructor's body, so they cover the whole life of the widget and the singletons.
    CVisTestClock clock;
    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CEdGameWidget* widget = nullptr;
    CTestSelectTool* tool = nullptr;
    CEdEntitySelection* selection = nullptr;
    std::map<uint32_t, VisTestPlaced*> placed;
    VisTestPlaced* figure2 = nullptr;
    int doubleClicks = 0;
};

}  // namespace

TEST_F(EdMouseToolSelectTest, TheSelectToolIsToolOneAndStartsWithAllFourKindsInTheBand) {
    EXPECT_EQ(widget->GetSelectTool(), tool);
    EXPECT_EQ(widget->GetCurrentMouseTool(), tool);
    EXPECT_EQ(tool->GetCursor().shape(), Qt::PointingHandCursor);
    CEdMouseToolSelect fresh;
    EXPECT_EQ(fresh.GetCategoryFilter(), 31);
    struct SCase {
        uint32_t category;
        uint16_t bit;
    };
    // With a single bit set exactly one category passes, for instance 8 lets only category 3
    // through. The categories 13, 17, 19 and 22 pass with none of these bits.
    for (const SCase c : {SCase{1, 4}, SCase{2, 2}, SCase{3, 8}, SCase{5, 16}}) {
        SetRecord(0, 0.0f, c.bit);
        for (uint32_t category : {1u, 2u, 3u, 5u, 13u, 17u, 19u, 22u})
            EXPECT_EQ(tool->IsCategoryAccepted(category), category == c.category) << category << " " << c.bit;
    }
}

TEST_F(EdMouseToolSelectTest, ClicksReplaceOrWithShiftExtendTheSelectionAndEmptyGroundClearsIt) {
    tool->picks[{5, 5}] = {placed[1]};
    tool->picks[{6, 6}] = {placed[3]};
    Click(5, 5);
    Click(6, 6);
    EXPECT_EQ(Categories(), std::vector<uint32_t>{3});
    Key(QEvent::KeyPress, Qt::Key_Shift);
    Click(5, 5);
    // The comparison depends on order: an entity added with Shift goes behind those already
    // selected.
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{3, 1}));
    Click(6, 6);  // Shift on a selected entity takes it out
    EXPECT_EQ(Categories(), std::vector<uint32_t>{1});
    Click(50, 50);  // empty ground with Shift keeps
    EXPECT_EQ(Categories(), std::vector<uint32_t>{1});
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    Click(5, 5);  // selected, no Shift: unchanged
    EXPECT_EQ(Categories(), std::vector<uint32_t>{1});
    // Empty ground clears at the release, not at the press.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 50, 50);
    // A press on empty ground may still become a band, so the selection has to survive until the
    // release.
    EXPECT_EQ(selection->GetCount(), 1u);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 50, 50);
    EXPECT_EQ(selection->GetCount(), 0u);
}

TEST_F(EdMouseToolSelectTest, SecuredZonesArePassedOverByPickingButPortalPointsNever) {
    tool->picks[{5, 5}] = {placed[22], placed[1]};
    tool->picks[{6, 6}] = {placed[22]};
    tool->picks[{7, 7}] = {placed[19], placed[1]};
    struct SCase {
        b32 secure;
        int x;
        CGdEntity* picked;
    };
    // The one x serves as both coordinates. With secured zones, pixel 5 falls through from
    // category 22 to the next entity in its list, and pixel 6 has nothing behind the zone and
    // yields null. Pixel 9 is not in the table.
    const SCase cases[] = {
        {0, 5, placed[22]}, {1, 5, placed[1]}, {1, 6, nullptr}, {1, 7, placed[19]}, {0, 9, nullptr},
    };
    for (const SCase& c : cases) {
        selection->SetSecureZones(c.secure);
        EXPECT_EQ(tool->PickEntity(c.x, c.x), c.picked) << c.secure << " " << c.x;
    }
}

TEST_F(EdMouseToolSelectTest, TheBandTakesOnlyTheFilteredKindsOfEntitiesInsideIt) {
    tool->inRect = {placed[1], placed[22], placed[13], placed[2], figure2, placed[19], placed[3], placed[5]};
    Click(6, 6);  // a band needs a drag: a plain click only clears
    EXPECT_TRUE(tool->rects.empty());

    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 40, 10);
    EXPECT_FALSE(tool->IsBandVisible());
    Mouse(QEvent::MouseMove, Qt::LeftButton, 10, 30);
    EXPECT_TRUE(tool->IsBandVisible());
    // The band is normalised whichever way the mouse goes: from (40, 10) to (10, 30) the left top
    // corner is (10, 10) and the size 30 by 20.
    EXPECT_EQ(tool->GetBandRect(), QRect(10, 10, 30, 20));
    Mouse(QEvent::MouseMove, Qt::LeftButton, 50, 5);
    // The start stays at (40, 10) when the mouse changes direction, so with the cursor at (50, 5)
    // the rectangle spans x 40 to 50 and y 5 to 10.
    EXPECT_EQ(tool->GetBandRect(), QRect(40, 5, 10, 5));
    tool->Update();  // draws it
    ASSERT_NE(tool->GetBandWindow(), nullptr);
    EXPECT_EQ(tool->GetBandWindow()->GetRect(), QRect(40, 5, 10, 5));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 50, 5);
    EXPECT_FALSE(tool->IsBandVisible());
    EXPECT_EQ(tool->GetBandWindow(), nullptr);
    // Two moves and a release made one query: entities are looked up at the release only, with the
    // final rectangle.
    ASSERT_EQ(tool->rects.size(), 1u);
    EXPECT_EQ(tool->rects[0], QRect(40, 5, 10, 5));
    EXPECT_EQ(tool->views[0], QRect(0, 0, widget->GetViewContainer()->width(), widget->GetViewContainer()->height()));
    // The order of the list is kept and 22, 13 and 19 drop out. The second 1 is figure2.
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{1, 2, 1, 3, 5}));

    // Figures and resources only; without Shift the band replaces, with Shift it adds.
    SetRecord(0, 0.0f, 4 | 16);
    selection->SetSelection({placed[22]->GetRef()});
    tool->inRect = {placed[1], placed[2], placed[5]};
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 40, 10);
    Mouse(QEvent::MouseMove, Qt::LeftButton, 10, 30);
    // Shift goes down only after the drag has begun, so its state at the release is what counts.
    // The 22 selected before stays although the filter would not take it from a band.
    Key(QEvent::KeyPress, Qt::Key_Shift);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 10, 30);
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{22, 1, 5}));

    // Another tool taken mid-drag drops the band: its release selects nothing.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 40, 10);
    Mouse(QEvent::MouseMove, Qt::LeftButton, 10, 30);
    tool->Update();
    ASSERT_NE(tool->GetBandWindow(), nullptr);
    widget->SetMouseTool(CEdMouseTool::eHeightAdditive);
    EXPECT_EQ(tool->GetBandWindow(), nullptr);
    widget->SetMouseTool(CEdMouseTool::eSelect);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 10, 30);
    // The two queries are those of the earlier bands; the dropped one added none.
    EXPECT_EQ(tool->rects.size(), 2u);
}

TEST_F(EdMouseToolSelectTest, TwoClicksOnEntitiesBetweenATenthAndSixTenthsOfASecondAreADoubleClick) {
    tool->picks[{5, 5}] = {placed[1]};
    struct SCase {
        float gap;
        int doubleClicks;
    };
    // 0.15 and 0.55 lie just inside the limits, 0.05 and 0.7 outside them.
    for (const SCase c : {SCase{0.3f, 1}, SCase{0.05f, 0}, SCase{0.7f, 0}, SCase{0.15f, 1}, SCase{0.55f, 1}}) {
        doubleClicks = 0;
        Click(50, 50);  // empty ground forgets the first click
        Click(5, 5);
        Advance(c.gap);
        Click(5, 5);
        EXPECT_EQ(doubleClicks, c.doubleClicks) << c.gap;
    }
    // A third quick click starts a new pair.
    doubleClicks = 0;
    Click(50, 50);
    // The clicks come at 0, 0.2 and 0.4 s. The third is also 0.2 s after the second, but the
    // second was used up by the first pair, so only one double click is counted.
    for (int i = 0; i < 3; ++i) {
        Click(5, 5);
        Advance(0.2f);
    }
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(EdMouseToolSelectTest, TheRightButtonMovesTheSelectionUnderTheMouse) {
    selection->SetSelection({placed[1]->GetRef(), figure2->GetRef()});  // centre (25.5, 30)
    SPickResult pick;
    pick.hitX = 26.5f;
    pick.hitZ = 28.0f;
    pick.cellX = 20;
    pick.cellY = 21;
    widget->SetPick(pick);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 5, 5);
    // The offset is the hit minus the centre: 26.5 - 25.5 = 1 and 28 - 30 = -2. It is kept during
    // the drag so that the selection does not jump to the mouse.
    EXPECT_EQ(tool->GetGrabOffset(), CMatVector3(1.0f, 0.0f, -2.0f));
    pick.hitX = 36.5f;
    pick.hitZ = 18.0f;
    widget->SetPick(pick);
    Mouse(QEvent::MouseMove, Qt::RightButton, 9, 9);
    // The new centre is the hit minus the offset, (36.5 - 1, 18 + 2) = (35.5, 20). Both entities
    // shift by (10, -10) and keep their distance to each other.
    EXPECT_EQ(placed[1]->GetWorldPosition().x, 21.0f);
    EXPECT_EQ(placed[1]->GetWorldPosition().z, 10.0f);
    EXPECT_EQ(figure2->GetWorldPosition().x, 50.0f);
    EXPECT_EQ(figure2->GetWorldPosition().z, 30.0f);
    EXPECT_EQ(tool->GetCursor().shape(), Qt::PointingHandCursor);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, 9, 9);
    EXPECT_EQ(selection->GetPendingUndo(), nullptr);

    // Snapped to the grid the cell corner counts; with nothing to centre on no move starts.
    SetRecord(0, 0.0f);
    CEdMouseTool::SToolValue value;
    value.snapToGrid = 1;
    tool->SetValue(value);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 5, 5);
    // The centre is (35.5, 20) after the first move. A cell measures 1.4, so the corner of cell
    // (20, 21) is (28, 29.4) and the offset (-7.5, 9.4).
    EXPECT_EQ(tool->GetGrabOffset(), CMatVector3(20 * 1.4f - 35.5f, 0.0f, 21 * 1.4f - 20.0f));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, 5, 5);
    // Category 13 gives no centre, so the press opens no undo step and the following move leaves
    // the entity at its x of 10 + 13.
    selection->SetSelection({placed[13]->GetRef()});
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 5, 5);
    EXPECT_EQ(selection->GetPendingUndo(), nullptr);
    Mouse(QEvent::MouseMove, Qt::RightButton, 9, 9);
    EXPECT_EQ(placed[13]->GetWorldPosition().x, 23.0f);
}

// A selection off the map (where a map from elsewhere put it) is grabbed at its centre, so the move brings it to
// the mouse on the map; grabbed by the offset it would stay off the map, where the move leaves entities alone.
TEST_F(EdMouseToolSelectTest, ASelectionOffTheMapComesToTheMouse) {
    placed[1]->SetPosition(CMatVector3(CGdEntityPositioned::kOffMap, 0.0f, 20.0f));
    selection->SetSelection({placed[1]->GetRef()});
    SPickResult pick;
    pick.hitX = 26.5f;
    pick.hitZ = 28.0f;
    widget->SetPick(pick);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 5, 5);
    EXPECT_EQ(tool->GetGrabOffset(), CMatVector3(0.0f, 0.0f, 0.0f));
    pick.hitX = 36.5f;
    pick.hitZ = 18.0f;
    widget->SetPick(pick);
    Mouse(QEvent::MouseMove, Qt::RightButton, 9, 9);
    // With a zero offset the centre lands exactly on the hit.
    EXPECT_EQ(placed[1]->GetWorldPosition().x, 36.5f);
    EXPECT_EQ(placed[1]->GetWorldPosition().z, 18.0f);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, 9, 9);
}

TEST_F(EdMouseToolSelectTest, TheMiddleButtonTurnsTheSelectionByMouseMovement) {
    selection->SetSelection({placed[3]->GetRef()});
    // Continuous: 0.1 per event, a sideways move backwards; Shift at the last update turns the pitch.
    Mouse(QEvent::MouseMove, Qt::NoButton, 5, 100);
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, 5, 100);
    ASSERT_NE(selection->GetPendingUndo(), nullptr);
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 5, 99);
    EXPECT_FLOAT_EQ(placed[3]->GetAngle().y, 0.1f);
    // The distance does not matter in continuous mode: 25 pixels sideways take back the same 0.1
    // that one pixel upwards gave.
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 30, 99);
    EXPECT_NEAR(placed[3]->GetAngle().y, 0.0f, 1e-6f);
    Key(QEvent::KeyPress, Qt::Key_Shift);
    // The tool takes over the Shift state in Update; without this call the next move would still
    // turn y.
    tool->Update();
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 30, 90);
    EXPECT_FLOAT_EQ(placed[3]->GetAngle().x, 0.1f);
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    tool->Update();

    // Stepped: once the movement passes 10 pixels, by the step, signed by the last move.
    SetRecord(1, 0.5f);
    // Ten moves of one pixel add up to exactly 10, which is not yet past the threshold. The
    // eleventh, to row 79, triggers one step of 0.5.
    for (int i = 1; i <= 10; ++i) Mouse(QEvent::MouseMove, Qt::MiddleButton, 30, 90 - i);
    EXPECT_NEAR(placed[3]->GetAngle().y, 0.0f, 1e-6f);
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 30, 79);
    EXPECT_FLOAT_EQ(placed[3]->GetAngle().y, 0.5f);
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, 30, 79);
    EXPECT_EQ(selection->GetPendingUndo(), nullptr);
    Mouse(QEvent::MouseMove, Qt::NoButton, 30, 10);
    EXPECT_FLOAT_EQ(placed[3]->GetAngle().y, 0.5f);
}

TEST_F(EdMouseToolSelectTest, PlusTurnsOncePerPressWhenSteppedAndPerUpdateWhenContinuous) {
    selection->SetSelection({placed[3]->GetRef()});
    SetRecord(1, 0.2617994f);  // 15°
    Key(QEvent::KeyPress, '+');
    for (int i = 0; i < 40; ++i) tool->Update();
    EXPECT_FLOAT_EQ(placed[3]->GetAngle().y, 0.2617994f);
    Key(QEvent::KeyRelease, '+');
    // An update with the key up ends the press, so that a later one can turn again.
    tool->Update();
    Key(QEvent::KeyPress, '<');
    Key(QEvent::KeyPress, '-');
    tool->Update();
    // With '<' held the turn goes about z. One step back from 0 wraps into the full circle: 6.2832
    // - 0.2618 = 6.0214.
    EXPECT_FLOAT_EQ(placed[3]->GetAngle().z, 6.2831855f - 0.2617994f);
    Key(QEvent::KeyRelease, '-');
    Key(QEvent::KeyRelease, '<');

    SetRecord(0, 0.2617994f);
    Key(QEvent::KeyPress, '+');
    for (int i = 0; i < 40; ++i) tool->Update();
    Key(QEvent::KeyRelease, '+');
    // The angle starts at the 0.2617994 left by the stepped part. Forty updates add 0.01 each, and
    // the step in the record plays no part.
    EXPECT_NEAR(placed[3]->GetAngle().y, 0.2617994f + 0.4f, 1e-5f);
}

TEST_F(EdMouseToolSelectTest, BackspaceHeldDeletesTheSelectionOnce) {
    // The reference is copied before the delete, because the entity behind placed[1] is gone
    // afterwards and only a lookup by reference can show that.
    const CGdID ref = placed[1]->GetRef();
    selection->SetSelection({ref, placed[19]->GetRef()});
    Key(QEvent::KeyPress, Qt::Key_Backspace);
    tool->Update();
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetEntityByRef(ref), nullptr);
    EXPECT_EQ(selection->GetCount(), 0u);
    // The key is still down here and the selection already empty; the unselected category 3 must
    // survive this second update.
    tool->Update();
    Key(QEvent::KeyRelease, Qt::Key_Backspace);
    EXPECT_EQ(selection->GetCount(), 0u);
    EXPECT_NE(CGdIdAdministration::GetInstance().GetEntityByRef(placed[3]->GetRef()), nullptr);
}

TEST_F(EdMouseToolSelectTest, ControlGivesFreePlacementWhileHeldOrTogglesItOnRelease) {
    struct SStep {
        bool control;
        int32_t heldRule, toggleRule;
    };
    // The first step is a release without a press before it and changes nothing under either rule.
    // Under the toggle rule the value flips only when a held key comes up, so it reads 0, 0, 0, 1,
    // 1, 0. Both columns end at 0, so the second pass starts from the same state as the first.
    const SStep steps[] = {{false, 0, 0}, {true, 1, 0}, {true, 1, 0}, {false, 0, 1}, {true, 1, 1}, {false, 0, 0}};
    for (int32_t toggles : {0, 1}) {
        SetRecord(0, 0.0f, 31, toggles);
        for (const SStep& s : steps) {
            Key(s.control ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control);
            tool->Update();
            EXPECT_EQ(tool->GetFreePlacement(), toggles ? s.toggleRule : s.heldRule) << toggles;
        }
    }
}
