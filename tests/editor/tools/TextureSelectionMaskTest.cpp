/*
 * Drives the texture selection dialog over a small tree of PNG files and checks its entry list,
 * its 32 slots and what reaches the world. Textures enter by the id of an available entry, while
 * slot buttons are worked by mouse clicks. Names stay in the dialog until OnApply writes them, but
 * a blocked flag goes to the world at the click. The tests therefore compare Slot(), the dialog's
 * view, with SlotName() and SlotValue(), the world's view.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <string>
#include <vector>

#include "EdText.h"
#include "EdTextureSetTestKit.h"
#include "TextureSelectionMask.h"

namespace {

// A dialog over folders "westguards" (three textures) and "steppe" (one) of the base root and "snow" of
// the add-on root.
class TextureSelectionMaskTest : public EdTextureSetFixture {
protected:
    // The files are written before the dialog is built, because the first test expects the folder
    // list and the three westguards entries right after construction.
    TextureSelectionMaskTest() {
        const std::string png = FmtWritePng(EdSolidPicture(4, 4, 9, 9, 9));
        for (const char* file : {"base/gfx/terrain/westguards/terrain_a.png", "base/gfx/terrain/westguards/terrain_b.png",
                                 "base/gfx/terrain/westguards/terrain_c.png", "base/gfx/terrain/steppe/terrain_s.png",
                                 "addon1/gfx/terrain/snow/terrain_snow.png"})
            dir.WriteFile(file, png);
        mask = std::make_unique<CTextureSelectionMask>();
    }
    // The dialog is torn down here while the members of the base fixture still exist, as a base
    // class is destroyed after the derived destructor has run.
    ~TextureSelectionMaskTest() override { mask.reset(); }

    // The available entry whose name ends in `file`.
    int AvailableId(const std::string& file) const {
        // The length check comes first because the start offset is an unsigned subtraction. For
        // "terrain_b" (9 characters) in a 37 character name the comparison starts at 28.
        for (const auto& entry : mask->GetAvailable())
            if (entry.name.size() >= file.size() && entry.name.compare(entry.name.size() - file.size(), file.size(), file) == 0)
                return entry.id;
        // An entry outside the folder now shown also ends here, so a test must switch folders
        // before adding from another one.
        return -1;
    }
    void Add(const std::string& file) { mask->OnTextureAdd(AvailableId(file)); }
    void Press(int slot, Qt::MouseButton button) { EdClickButtonWith(mask->GetSelectedGroup()->button(slot), button); }
    // The index is not checked, so callers keep slot within 0 to 31.
    const CTextureSelectionMask::SEntry& Slot(int slot) const { return mask->GetSelected()[size_t(slot)]; }
    QColor Background(int slot) const {
        return mask->GetSelectedGroup()->button(slot)->palette().color(QPalette::Button);
    }

    std::unique_ptr<CTextureSelectionMask> mask;
};

// Slots hold names from the root folder down and without the file ending, so terrain_a.png is
// expected as ".../terrain_a".
const std::string kA = "base/gfx/terrain/westguards/terrain_a";
const std::string kB = "base/gfx/terrain/westguards/terrain_b";
const std::string kC = "base/gfx/terrain/westguards/terrain_c";

}  // namespace

TEST_F(TextureSelectionMaskTest, FormStartsOnTheWestguardsFolderWithEmptySlots) {
    EXPECT_EQ(mask->windowTitle(), QStringLiteral("Textureselection"));
    // The designed size is the least one; texts that do not fit the font widen the form.
    EXPECT_EQ(mask->minimumSize().height(), 680);
    EXPECT_GE(mask->minimumSize().width(), 420);
    // Equal minimum and maximum heights pin the form at 680, while the width keeps room to grow.
    EXPECT_EQ(mask->maximumSize().height(), 680);
    EXPECT_GE(mask->maximumSize().width(), mask->minimumSize().width());
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } widgets[] = {
        {"m_pAvailableTextureLabel", {10, 10, 100, 21}, "Available textures"},
        {"m_pSelectedTexturesLabel", {10, 330, 100, 21}, "Selected textures"},
        {"m_pClear", {130, 331, 130, 21}, "C&lear selected textures"},
        {"m_pFill", {270, 331, 130, 21}, "&Fill empty fields"},
        {"m_pCancel", {20, 640, 121, 26}, "&Cancel"},
        {"m_pOK", {150, 640, 121, 26}, "&OK"},
        {"m_pApply", {280, 640, 121, 26}, "&Apply"},
    };
    for (const auto& w : widgets) {
        auto* widget = mask->findChild<QWidget*>(QString::fromLatin1(w.name));
        // An assertion stops the test here, since the next line goes through the pointer.
        ASSERT_TRUE(widget) << w.name;
        EXPECT_TRUE(EdPlacedFrom(widget->geometry(), w.geometry)) << w.name;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), QString::fromLatin1(w.text));
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(w.text));
        }
    }
    // Qt derives this shortcut from the ampersand in "&OK", so changing the label's mnemonic
    // changes the key.
    EXPECT_EQ(mask->findChild<QPushButton*>(QStringLiteral("m_pOK"))->shortcut(), QKeySequence(QStringLiteral("Alt+O")));

    auto* combo = mask->findChild<QComboBox*>(QStringLiteral("m_pDirectoryCombo"));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("westguards (base)"));
    ASSERT_EQ(mask->GetAvailable().size(), 3u);
    for (const auto& entry : mask->GetAvailable()) {
        EXPECT_EQ(entry.root, "base");
        auto* button = mask->GetAvailableGroup()->button(entry.id);
        EXPECT_EQ(button->size(), QSize(40, 40));
        // The tool tip is the part after the last slash: "base/gfx/terrain/westguards/terrain_a"
        // gives "terrain_a".
        EXPECT_EQ(EdBytes(button->toolTip()), entry.name.substr(entry.name.rfind('/') + 1));
    }
    // The count is asserted because the loop below indexes slots up to 31.
    ASSERT_EQ(mask->GetSelected().size(), 32u);
    for (int slot = 0; slot < 32; ++slot) {
        EXPECT_FALSE(Slot(slot).used);
        EXPECT_FALSE(mask->GetSelectedGroup()->button(slot)->isEnabled());
    }

    // Another folder replaces the available buttons and keeps the slots.
    Add("terrain_b");
    mask->OnDirectoryChanged(QStringLiteral("snow (addon1)"));
    ASSERT_EQ(mask->GetAvailable().size(), 1u);
    EXPECT_EQ(mask->GetAvailable()[0].name, "addon1/gfx/terrain/snow/terrain_snow");
    // The buttons of the old folder have to leave the group too, or the count would be four here
    // instead of one.
    EXPECT_EQ(mask->GetAvailableGroup()->buttons().size(), 1);
    EXPECT_EQ(Slot(0).name, kB);
}

TEST_F(TextureSelectionMaskTest, AddingFillsTheFirstFreeSlotOnceAndTakesTheWorldFlag) {
    // The flag is put into world slot 1 before anything is added. The name beside it plays no
    // part: terrain_b lands in slot 1 and comes up blocked.
    SetSlot(1, "whatever", 1);
    Add("terrain_a");
    // The second add of the same texture must not take a slot, otherwise terrain_b would end up in
    // slot 2.
    Add("terrain_a");
    Add("terrain_b");
    EXPECT_EQ(Slot(0).name, kA);
    EXPECT_EQ(Slot(1).name, kB);
    EXPECT_FALSE(Slot(2).used);
    EXPECT_TRUE(Slot(1).blocked);
    EXPECT_EQ(Background(1), QColor(255, 0, 0));
    EXPECT_EQ(Background(0), mask->GetDefaultColour());
    EXPECT_TRUE(mask->GetSelectedGroup()->button(0)->isEnabled());
    EXPECT_EQ(EdBytes(mask->GetSelectedGroup()->button(0)->toolTip()), kA);

    // Fill adds what is missing; an unknown id does nothing.
    mask->OnFillSelection();
    EXPECT_EQ(Slot(2).name, kC);
    EXPECT_FALSE(Slot(3).used);
    mask->OnTextureAdd(99);
    EXPECT_FALSE(Slot(3).used);
}

// The right button toggles the blocked flag and the left button empties the slot, with both
// effects visible in the world before OnApply is called.
TEST_F(TextureSelectionMaskTest, ClicksOnSlotsToggleBlockedAndRemove) {
    Add("terrain_a");
    Add("terrain_b");
    Press(1, Qt::RightButton);
    EXPECT_TRUE(Slot(1).blocked);
    EXPECT_TRUE(Slot(1).changed);
    EXPECT_EQ(SlotValue(1), 1u);  // the world has it at once
    // A right click must not leave the button looking pressed.
    EXPECT_FALSE(mask->GetSelectedGroup()->button(1)->isDown());

    // Removing a blocked slot clears the world flag at once.
    Press(1, Qt::LeftButton);
    EXPECT_FALSE(Slot(1).used);
    EXPECT_FALSE(Slot(1).blocked);
    EXPECT_EQ(SlotValue(1), 0u);
    EXPECT_FALSE(mask->GetSelectedGroup()->button(1)->isEnabled());
    EXPECT_TRUE(mask->GetSelectedGroup()->button(1)->toolTip().isEmpty());
    EXPECT_EQ(Background(1), mask->GetDefaultColour());

    // A right click on an empty slot changes nothing; clearing empties every slot.
    Press(1, Qt::RightButton);
    EXPECT_FALSE(Slot(1).blocked);
    mask->OnClearSelection();
    EXPECT_FALSE(Slot(0).used);
}

// The changed mark compares with the state last applied, so two toggles cancel out and Apply
// requests no path refresh.
TEST_F(TextureSelectionMaskTest, ApplyRecomputesBlockingOnlyForChangedFlags) {
    Add("terrain_a");
    Press(0, Qt::RightButton);
    Press(0, Qt::RightButton);
    EXPECT_FALSE(Slot(0).changed);
    // Requests recorded up to this point are dropped, so that the check below sees just what
    // OnApply causes.
    paths.refreshes.clear();
    mask->OnApply();
    EXPECT_TRUE(paths.refreshes.empty());

    Press(0, Qt::RightButton);
    mask->OnApply();
    ASSERT_EQ(paths.refreshes.size(), 1u);
    EXPECT_EQ(paths.refreshes[0].first, (SGdCellRect{0, 0, 63, 63}));
    EXPECT_EQ(paths.refreshes[0].second, IGdPathManager::BLOCKING_RECOMPUTE);
    EXPECT_FALSE(Slot(0).changed);
    EXPECT_EQ(SlotValue(0), 1u);
}

// Empty slots are written with the first used texture. With slots A, empty, C the world gets A, A,
// C and then A up to slot 31; with empty, B, C it gets B, B, C and then B.
TEST_F(TextureSelectionMaskTest, ApplyKeepsEverySlotAtItsPosition) {
    const struct {
        const char* name;
        std::vector<const char*> files;  // files added in slot order; "" leaves the slot empty
        std::vector<std::string> world;  // world slots 0, 1, 2 and 3 afterwards
    } cases[] = {
        {"a gap in the middle", {"terrain_a", "", "terrain_c"}, {kA, kA, kC, kA}},
        {"a gap at the start", {"", "terrain_b", "terrain_c"}, {kB, kB, kC, kB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mask->OnClearSelection();
        // Adding takes the first free slot, so a gap needs a placeholder for now. Without it
        // terrain_c would move up into slot 1 in the first case.
        for (const char* file : c.files) {
            if (file[0]) Add(file);
            else mask->AssignToFreeSlot("gap");
        }
        // The placeholders go in a second pass, because a slot freed during the first would be
        // taken by the next texture.
        for (size_t slot = 0; slot < c.files.size(); ++slot)
            if (!c.files[slot][0]) mask->OnTextureRemove(int(slot));
        SetSlot(2, "before", 1);
        mask->SetSlotBlocked(2, true);
        mask->OnApply();
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(SlotName(slot), c.world[size_t(slot)]) << slot;
        for (int slot = 4; slot < 32; ++slot) EXPECT_EQ(SlotName(slot), c.world[3]) << slot;
        EXPECT_EQ(SlotValue(2), 1u);  // the flag stays with the texture it was set on
    }

    // With no texture at all Apply writes no names.
    mask->OnClearSelection();
    // A name set straight in the world shows whether Apply overwrote it.
    SetSlot(5, "kept");
    mask->OnApply();
    EXPECT_EQ(SlotName(5), "kept");
}

TEST_F(TextureSelectionMaskTest, ReloadShowsTheWorldSlotsAndBareNamesApplyCompleted) {
    SetSlot(0, "grass_a");
    SetSlot(3, "base/gfx/terrain/westguards/terrain_c", 1);
    mask->ReloadFromMap();
    EXPECT_EQ(Slot(0).name, "base/gfx/terrain/grass_a");
    EXPECT_EQ(Slot(3).name, kC);
    EXPECT_TRUE(Slot(3).blocked);
    EXPECT_EQ(Background(3), QColor(255, 0, 0));
    // Reading from the world fills the whole dialog, including slots this test did not set,
    // because the fixture's world already has names in them.
    for (int slot = 0; slot < 32; ++slot) EXPECT_TRUE(Slot(slot).used) << slot;

    // Applying writes the completed name back, so the bare "grass_a" in world slot 0 becomes a
    // full one.
    mask->OnApply();
    EXPECT_EQ(SlotName(0), "base/gfx/terrain/grass_a");
    EXPECT_EQ(SlotName(3), kC);
    EXPECT_EQ(SlotValue(3), 1u);
}

TEST_F(TextureSelectionMaskTest, OkAndCancelOnlyHide) {
    Add("terrain_a");
    for (const char* name : {"m_pOK", "m_pCancel"}) {
        // The dialog is shown again in each round, as it would otherwise be hidden already and the
        // check would prove nothing.
        mask->show();
        mask->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        EXPECT_TRUE(mask->isHidden()) << name;
    }
    EXPECT_EQ(Slot(0).name, kA);
    // OK closes the form without applying: the dialog keeps terrain_a in slot 0, but the world
    // does not have it.
    EXPECT_NE(SlotName(0), kA);
}
