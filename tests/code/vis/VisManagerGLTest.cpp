/*
 * These tests run the visual manager over a live GL display, so that a texture request passes
 * through the texture service and its stored entry can be read back. Each test writes its image
 * files into a temporary folder that acts as the game folder, creates the manager, and then asks
 * it for decal textures or the health bar material. The files have to be in place before they are
 * first requested.
 */
#include <gtest/gtest.h>

#include <string>

#include "DrwBatchRenderer.h"
#include "DspBaseTexturesDX9.h"
#include "DspGLTestKit.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "GpuTestContext.h"
#include "TestTempDir.h"
#include "VisManager.h"

// The manager's shared textures over the texture service of a GL display, with the image files written into a
// temporary game folder.
namespace {

class VisManagerGLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0)); }
    void TearDown() override {
        // The manager goes before the display because its textures hold handles into the display's
        // texture service.
        CVisManager::DestroyInstance();
        DestroyDisplay();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    void WriteDds(const std::string& name) {
        FmtDdsDescription d;
        d.width = d.height = 4;
        d.format = FmtDds::A8R8G8B8();
        // One 4 by 4 level at four bytes a pixel makes 64 bytes, all 0x7f.
        dir.WriteFile("base/gfx/selection/" + name, FmtWriteDds(d, std::string(FmtDdsLevelSize(d.format, 4, 4), '\x7f')));
    }
    static const SDspTextureEntry* Entry(const CDspTexture* texture) {
        return texture ? CDspBaseTexturesDX9::GetInstance()->GetEntry(texture->GetHandle()) : nullptr;
    }

    TestTempDir dir;
    // Built from dir's path, so dir has to stay declared above it; destruction then runs in
    // reverse, home before folder.
    TestScopedHome home{dir.Path()};
};

TEST_F(VisManagerGLTest, SelectionDecalTexturesAreClampedLinearWithAGreyTransparentBorder) {
    WriteDds("selection_decal_avatar.dds");
    WriteDds("selection_decal_size2.dds");
    CVisManager* manager = CVisManager::CreateInstance();
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    // Counted after the manager exists, so the later difference of 2 comes from the two decals
    // alone.
    const std::int32_t before = textures.GetCount();

    for (CDspStdTexture* texture : {manager->GetSelectionDecalTexture(true), manager->GetSizeDecalTexture(2)}) {
        const SDspTextureEntry* entry = Entry(texture);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(texture->GetFlags(), 1u << 30);
        EXPECT_TRUE(entry->useOwnSamplerStates);
        const SDspSamplerStates& states = entry->samplerStates;
        EXPECT_EQ(states.magFilter, 0x603u);
        EXPECT_EQ(states.minFilter, 0x603u);
        for (const std::uint32_t address : {states.addressU, states.addressV, states.addressW})
            EXPECT_EQ(address, 0x503u);
        EXPECT_EQ(states.borderColor[0], 0.5f);
        EXPECT_EQ(states.borderColor[1], 0.5f);
        EXPECT_EQ(states.borderColor[2], 0.5f);
        EXPECT_EQ(states.borderColor[3], 0.0f);
    }
    // Slot 1 follows the request: the health bar test finds its own folder in this same slot.
    EXPECT_EQ(textures.GetSearchPath(1), "base\\gfx\\selection\\");
    EXPECT_EQ(textures.GetCount(), before + 2);
    manager->GetSelectionDecalTexture(true);  // loaded once
    EXPECT_EQ(textures.GetCount(), before + 2);
    // A missing file leaves a texture without an entry; the sampler calls pass it by.
    EXPECT_EQ(manager->GetSelectionDecalTexture(false)->GetHandle(), -1);
}

TEST_F(VisManagerGLTest, HealthBarMaterialLoadsItsTextureFromItsOwnFolder) {
    FmtImage image;
    image.width = image.height = 2;
    // 2 by 2 pixels of four channels need 16 bytes.
    image.rgba.assign(16, 200);
    dir.WriteFile("base/gfx/ui/healthbar/healthbar_shaded.tga", FmtWriteTga(image, true));
    CVisManager* manager = CVisManager::CreateInstance();

    CDspTexturedMaterial* material = manager->GetHealthBarMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->texture, nullptr);
    EXPECT_NE(material->texture->GetHandle(), -1);
    // One image serves both slots, so this compares pointers: a second load of the same file would
    // fail here.
    EXPECT_EQ(material->alphaTexture, material->texture);
    EXPECT_EQ(material->blendMode, 770u);
    EXPECT_EQ(material->renderKeys[0], 1024u);
    EXPECT_TRUE(material->useVertexColor);
    EXPECT_EQ(CDspBaseTexturesDX9::GetInstance()->GetSearchPath(1), "base\\gfx\\ui\\healthbar\\");
    ASSERT_NE(manager->GetBatchRenderer(), nullptr);
    // Fetching the material must not queue anything for drawing.
    EXPECT_TRUE(manager->GetBatchRenderer()->GetBatches().empty());
    EXPECT_EQ(manager->GetFontManager(), nullptr);
}

}  // namespace
