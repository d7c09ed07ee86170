/*
 * Drives the texture panel with synthetic clicks and enter events and checks what it sends, draws
 * and listens to. A press on a slot button travels from the panel to the recording view, which
 * collects the tool switches and the values sent. In the other direction, names and blocked marks
 * set in the world reach the panel when the shared texture selection reads them and tells its
 * listeners. That selection outlives a panel, so the last tests check that a destroyed or
 * half-built panel is no longer registered there.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <memory>
#include <string>

#include "EdFindChild.h"
#include "EdRecordingToolView.h"
#include "EdTextureSetTestKit.h"
#include "EdTextureSettings.h"
#include "TestRegistrationFaults.h"
#include "TextureSelection.h"

namespace {

// Slots count from 0 but the file numbers count from 1, with two digits: slot 3 gives
// terrain_westguards_04.png.
std::string SlotFile(int slot) {
    char name[80];
    std::snprintf(name, sizeof name, "base/gfx/terrain/westguards/terrain_westguards_%02d.png", slot + 1);
    return name;
}

// The panel over a 64 × 64 map with the default texture names; slots 3 and 4 have pictures (red, blue).
class EdTextureSettingsTest : public EdTextureSetFixture {
protected:
    // The pictures are written before the panel is made, because making the panel reads the slot
    // names from the world and fills the buttons.
    EdTextureSettingsTest() {
        dir.WriteFile(SlotFile(3), FmtWritePng(EdSolidPicture(32, 32, 255, 0, 0)));
        dir.WriteFile(SlotFile(4), FmtWritePng(EdSolidPicture(32, 32, 0, 0, 255)));
        panel = std::make_unique<CEdTextureSettings>(nullptr);
    }
    // The panel goes before the view and before the base fixture destroys the singletons it
    // listens to. A test may already have reset it; a second reset does nothing.
    ~EdTextureSettingsTest() override { panel.reset(); }

    QAbstractButton* Button(int slot) const { return panel->GetButtonGroup()->button(slot); }
    void Press(int slot, Qt::MouseButton button) { EdClickButtonWith(Button(slot), button); }
    // Sends the event straight to the button, so the test depends neither on the real cursor nor
    // on the panel being shown.
    void Enter(int slot) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(Button(slot), &enter);
    }
    // Takes 0, 1 or 2, for the slot held by the left, middle or right mouse button.
    QLabel* Label(int i) const {
        const char* names[3] = {"m_pTexture0", "m_pTexture1", "m_pTexture2"};
        return EdFindChild<QLabel>(*panel, names[i]);
    }
    // Counts by object name among the top-level widgets and skips hidden ones, so a window that
    // was closed but still exists is not counted.
    static int PreviewWindows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("CEdTexturePreview") && widget->isVisible()) ++count;
        return count;
    }

    // Declared before the panel so that it is there when the panel is made and still there when
    // the panel is destroyed.
    CRecordingView view;
    std::unique_ptr<CEdTextureSettings> panel;
};

TEST_F(EdTextureSettingsTest, TheFormHoldsThirtyTwoSlotButtonsFilledFromTheMap) {
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Textures"));
    EXPECT_EQ(panel->minimumHeight(), 285);
    EXPECT_GE(panel->minimumWidth(), 120);
    EXPECT_GE(panel->width(), 122);
    EXPECT_GE(panel->height(), 326);
    EXPECT_EQ(panel->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(panel->font().pointSize(), 7);
    EXPECT_EQ(EdFindChild<QCheckBox>(*panel, "m_pPreview")->text(), QStringLiteral("Preview"));
    EXPECT_EQ(EdFindChild<QLabel>(*panel, "m_pTexture2Label")->text(), QStringLiteral("2"));
    EXPECT_EQ(panel->GetButtonGroup()->buttons().size(), 32);
    for (int slot = 0; slot < 32; ++slot) {
        ASSERT_NE(Button(slot), nullptr);
        EXPECT_EQ(Button(slot)->size(), QSize(28, 28));
    }
    // The four columns fit beside the scroll bar.
    panel->show();
    // The layout has to settle before positions are read.
    QCoreApplication::processEvents();
    // The button's parent is the scrolled content, and the parent of that is the viewport. Button
    // 3 ends the first row of four, so its right edge is the one the scroll bar could cover.
    const QWidget* viewport = Button(3)->parentWidget()->parentWidget();
    EXPECT_LE(Button(3)->geometry().right(), viewport->width());
    // The bracket holds the slot index counted from 0, while the texture name ends in the number
    // counted from 1; the name carries no file extension.
    EXPECT_EQ(Button(7)->toolTip(), QStringLiteral("[7] base/gfx/terrain/westguards/terrain_westguards_08"));
    EXPECT_FALSE(Button(3)->icon().isNull());
    EXPECT_EQ(panel->GetToolType(), CEdMouseTool::eTexture);
}

TEST_F(EdTextureSettingsTest, NothingIsSentUntilASlotIsPressedThenTheThreeSlots) {
    EXPECT_TRUE(view.values.empty());
    EXPECT_TRUE(view.switches.empty());
    panel->OnMouseToolChange(CEdMouseTool::eSmooth);
    EXPECT_TRUE(view.values.empty());
    // Becoming the active tool is enough to send the default slots 0, 1 and 2 without a press; the
    // change to the smooth tool above sent nothing.
    panel->OnMouseToolChange(CEdMouseTool::eTexture);
    ASSERT_EQ(view.values.size(), 1u);
    EXPECT_EQ(view.values[0].first, CEdMouseTool::eTexture);
    EXPECT_EQ(view.values[0].second.slot[0], 0);
    EXPECT_EQ(view.values[0].second.slot[1], 1);
    EXPECT_EQ(view.values[0].second.slot[2], 2);

    struct SCase {
        int slot;
        Qt::MouseButton button;
        uint8_t left, middle, right;
    };
    // The cases build on each other, so their order matters: each press replaces one of the three
    // slots and keeps the other two. From 0, 1, 2 the right press on 7 gives 0, 1, 7, the left
    // press on 3 gives 3, 1, 7, and the middle press on 31 gives 3, 31, 7.
    for (const SCase& c : {SCase{7, Qt::RightButton, 0, 1, 7}, SCase{3, Qt::LeftButton, 3, 1, 7},
                           SCase{31, Qt::MiddleButton, 3, 31, 7}}) {
        view.values.clear();
        view.switches.clear();
        Press(c.slot, c.button);
        EXPECT_EQ(view.switches, std::vector<int>{CEdMouseTool::eTexture});
        ASSERT_EQ(view.values.size(), 1u);
        EXPECT_EQ(view.values[0].first, CEdMouseTool::eTexture);
        EXPECT_EQ(view.values[0].second.slot[0], c.left);
        EXPECT_EQ(view.values[0].second.slot[1], c.middle);
        EXPECT_EQ(view.values[0].second.slot[2], c.right);
        EXPECT_FALSE(Button(c.slot)->isDown());
    }
    // The left button still holds slot 3, whose picture is red.
    EXPECT_EQ(Label(0)->pixmap().toImage().pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(EdTextureSettingsTest, AChangedSlotUpdatesOnlyTheFirstLabelShowingIt) {
    Press(3, Qt::LeftButton);
    Press(3, Qt::RightButton);
    // The slots are now 3, 1, 3. Emptying the labels makes a picture found later proof that the
    // notification drew it.
    for (int i = 0; i < 3; ++i) Label(i)->setPixmap(QPixmap());
    panel->OnTextureChanged(3);
    EXPECT_FALSE(Label(0)->pixmap().isNull());
    EXPECT_TRUE(Label(1)->pixmap().isNull());
    EXPECT_TRUE(Label(2)->pixmap().isNull());
    panel->OnTextureChanged(1);  // the middle button's slot
    EXPECT_FALSE(Label(1)->pixmap().isNull());
    EXPECT_TRUE(Label(2)->pixmap().isNull());
}

TEST_F(EdTextureSettingsTest, ThePreviewFollowsTheButtonUnderTheMouseWhileSwitchedOn) {
    Enter(3);
    EXPECT_EQ(PreviewWindows(), 0);
    EdFindChild<QCheckBox>(*panel, "m_pPreview")->setChecked(true);
    Enter(3);
    // Moving from slot 3 to slot 4 must leave one window, not one for each button visited.
    Enter(4);
    EXPECT_EQ(PreviewWindows(), 1);
    ASSERT_NE(panel->GetPreviewWindow(), nullptr);
    EXPECT_EQ(panel->GetPreviewId(), 4);
    QDialog* shown = panel->GetPreviewWindow();
    EXPECT_EQ(shown->size(), QSize(512, 512));
    EXPECT_TRUE(shown->isWindow());
    // The preview paints its picture as the texture of the window brush, so the picture is read
    // back from the palette; blue is slot 4.
    const QImage background = shown->palette().brush(QPalette::Window).texture().toImage();
    ASSERT_FALSE(background.isNull());
    EXPECT_EQ(background.pixel(0, 0), qRgb(0, 0, 255));
    // Entering the same button again keeps the very same dialog instead of making a new one.
    Enter(4);
    EXPECT_EQ(panel->GetPreviewWindow(), shown);
    EXPECT_EQ(PreviewWindows(), 1);

    // A window the user closed opens again on the same button.
    shown->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(PreviewWindows(), 0);
    Enter(4);
    EXPECT_EQ(PreviewWindows(), 1);

    EdFindChild<QCheckBox>(*panel, "m_pPreview")->setChecked(false);
    Enter(5);
    EXPECT_EQ(PreviewWindows(), 0);
    EXPECT_EQ(panel->GetPreviewId(), -1);

    EdFindChild<QCheckBox>(*panel, "m_pPreview")->setChecked(true);
    Enter(6);
    // A QPointer becomes null when its dialog is deleted, which shows that no preview outlives the
    // panel.
    QPointer<QDialog> last = panel->GetPreviewWindow();
    panel.reset();
    EXPECT_TRUE(last.isNull());
}

TEST_F(EdTextureSettingsTest, BlockedSlotsAreRedAndAGonePanelHearsNothing) {
    SetSlot(5, "base/gfx/terrain/westguards/terrain_westguards_06", 1);
    // Changing the world alone does not tell the panel; this read makes the selection notify its
    // listeners, and the button is recoloured then.
    Selection().ReadFromWorld();
    EXPECT_EQ(Button(5)->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_NE(Button(6)->palette().color(QPalette::Button), QColor(255, 0, 0));
    SetSlot(5, "base/gfx/terrain/westguards/terrain_westguards_06", 0);
    Selection().ReadFromWorld();
    EXPECT_NE(Button(5)->palette().color(QPalette::Button), QColor(255, 0, 0));

    // The texture set outlives the panel: it must not report to a deleted one.
    panel.reset();
    CEdRecordingTextureListener other;
    Selection().AddListener(&other, "other");
    Selection().ReadFromWorld();
    EXPECT_EQ(other.heard.size(), 32u);
    // The listener is a local, while the selection lives until the fixture is torn down, so it has
    // to be taken out here.
    Selection().RemoveListener(&other);
}

}  // namespace

// The panel listens to the texture set before it reads the world's names into it: that step failing leaves
// the set no freed panel to tell.
TEST_F(EdTextureSettingsTest, APanelThatFailsAfterListeningLeavesTheTextureSet) {
    // The fixture's own panel is a listener too and would otherwise be part of the count below.
    panel.reset();
    CTextureSelection& set = CTextureSelection::GetInstance();
    // The first lambda makes a panel that is destroyed at once if it gets that far; the second
    // reports how many listeners the selection holds.
    TestExpectEveryRegistrationTakenBack([] { CEdTextureSettings failing(nullptr); },
                                         [&] { return set.GetListenerCount(); }, 1);
    set.ReadFromWorld();  // tells every listener
}
