/*
 * Checks that the main window's texture set dialog follows the terrain slots of the current map.
 * Both tests compare names held by the dialog with those in the world, first around toggling it,
 * then across a map change.
 */
#include <gtest/gtest.h>

#include <string>

#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MainWindowTestKit.h"
#include "TextureSelection.h"
#include "TextureSelectionMask.h"

namespace {

class MainWindowTextureSetTest : public MainWindowFixture {
protected:
    // The base constructor has already entered the sample root and emptied the settings when the
    // window is built.
    MainWindowTextureSetTest() { Open(); }
    CTextureSelectionMask* Mask() const {
        return qobject_cast<CTextureSelectionMask*>(window->GetDialog(CMainWindow::kDialogTextureSet));
    }
    static std::string SlotName(uint32_t slot) {
        return CGdIdAdministration::GetInstance().GetWorld()->GetTerrainTexture(slot).Name;
    }
};

}  // namespace

TEST_F(MainWindowTextureSetTest, TheCommandTogglesTheDialogShowingTheMapsSlots) {
    CTextureSelectionMask* mask = Mask();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->isHidden());
    Action("m_pToolsTextureSet")->trigger();
    EXPECT_TRUE(mask->isVisible());
    Action("m_pToolsTextureSet")->trigger();
    EXPECT_TRUE(mask->isHidden());
    EXPECT_EQ(mask->GetSelected()[0].name, SlotName(0));
    EXPECT_EQ(mask->GetSelected()[31].name, SlotName(31));
    EXPECT_TRUE(g_Warnings.empty());
}

TEST_F(MainWindowTextureSetTest, ANewMapAfterALoadedOneAppliesTheNewMapsSlots) {
    CTextureSelectionMask* mask = Mask();
    ASSERT_TRUE(mask);
    // The slots of a map as a load leaves them in the dialog.
    CTextureSelection::GetInstance().SetTextures({"old/gfx/terrain/a"});
    mask->ReloadFromMap();
    // The list holds one name, yet slot 5 must show it too.
    ASSERT_EQ(mask->GetSelected()[5].name, "old/gfx/terrain/a");

    window->OnCreateMap(64, 64);
    // Copied before the apply, so a stale dialog selection written to the world would show as a
    // difference.
    const std::string first = SlotName(0), sixth = SlotName(5);
    ASSERT_NE(first, "old/gfx/terrain/a");
    mask->OnApply();
    EXPECT_EQ(SlotName(0), first);
    EXPECT_EQ(SlotName(5), sixth);
}
