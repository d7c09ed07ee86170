/*
 * Checks the texture selection that sits between the editor and the world's 32 texture slots.
 * Names and blocked flags are read from and written to the world, and registered listeners are
 * told slot by slot. The later tests cover the file side: which endings count as images, how
 * folders and textures are listed under the roots, and how previews are cut from pictures.
 * Selection() is reached as a singleton in the leaving listener, so each test takes its local
 * listeners off again before they go out of scope.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <string>
#include <vector>

#include "EdTextureSetTestKit.h"
#include "GdWorld.h"
#include "GdWorldListener.h"

namespace {

using TextureSelectionTest = EdTextureSetFixture;

// The slots 0 to 31 in rising order, which is also the order in which a full report is expected.
std::vector<int> AllSlots() {
    std::vector<int> all(32);
    for (int i = 0; i < 32; ++i) all[size_t(i)] = i;
    return all;
}

// Used where the tests leave the order of a listing open. The list is taken by value, so the
// caller's copy is not reordered.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Removes itself from the selection at its first report.
class CLeavingListener : public CEdRecordingTextureListener {
public:
    // The slot is recorded before the listener leaves, so that its list ends up holding exactly
    // slot 0.
    void OnTextureChanged(int slot) override {
        CEdRecordingTextureListener::OnTextureChanged(slot);
        CTextureSelection::GetInstance().RemoveListener(this);
    }
};

}  // namespace

TEST_F(TextureSelectionTest, SlotNamesAndBlockedFlags) {
    SetSlot(0, "base/gfx/terrain/westguards/terrain_a");
    // Valid slots run from 0 to 31, so 32 is the first one past the end. Names do not wrap round
    // as the blocked flags below do.
    for (int slot : {-1, 32, 300}) EXPECT_EQ(Selection().GetTextureName(slot), "Error") << slot;
    EXPECT_EQ(Selection().GetTextureName(0), "base/gfx/terrain/westguards/terrain_a");

    // Blocked flags wrap at 256, and writing one leaves the name alone.
    Selection().SetBlocked(256 + 3, 1);
    // Slot 259 wraps to 259 - 256 = 3, so writing through it shows up in slot 3 of the world.
    EXPECT_EQ(SlotValue(3), 1u);
    EXPECT_EQ(Selection().IsBlocked(3), 1);
    EXPECT_EQ(Selection().IsBlocked(256 + 3), 1);
    EXPECT_EQ(Selection().GetTextureName(3), "base/gfx/terrain/westguards/terrain_westguards_04");
    Selection().SetBlocked(3, 0);
    EXPECT_EQ(SlotValue(3), 0u);
}

TEST_F(TextureSelectionTest, OnlyAChangedBlockedFlagTellsTheWorldsListeners) {
    struct CSlotListener : CGdWorldListener {
        void OnTextureChanged(CGdWorld*, uint32_t slot) override { heard.push_back(int(slot)); }
        std::vector<int> heard;
    } listener;
    World().AddListener(&listener, "slots");
    Selection().SetBlocked(5, 0);
    Selection().SetBlocked(5, 1);
    Selection().SetBlocked(256 + 5, 1);
    Selection().SetBlocked(5, 0);
    World().RemoveListener(&listener);
    // Four writes give two reports. Writing 0 over 0 is silent, 0 to 1 is heard, writing 1 through
    // slot 261 (again slot 5) is silent, and 1 to 0 is heard.
    EXPECT_EQ(listener.heard, (std::vector<int>{5, 5}));
    EXPECT_EQ(SlotValue(5), 0u);
}

TEST_F(TextureSelectionTest, BareNamesAreCompletedAndListenersHearEverySlotInOrder) {
    CEdRecordingTextureListener first, second;
    Selection().AddListener(&first, "first");
    Selection().AddListener(&second, "second");
    SetSlot(0, "grass_a");
    Selection().ReadFromWorld();
    const std::vector<std::string> names = Selection().GetSelection();
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[0], "base/gfx/terrain/grass_a");
    EXPECT_EQ(names[1], "base/gfx/terrain/westguards/terrain_westguards_02");
    // The report covers all slots, not just slot 0 whose name was set here.
    EXPECT_EQ(first.heard, AllSlots());
    EXPECT_EQ(second.heard, AllSlots());

    // Writing tells all 32 slots again; a removed listener hears nothing more.
    Selection().RemoveListener(&second);
    Selection().SetTextures({"x/gfx/a", "x/gfx/b"});
    // 32 reports from reading plus 32 from writing, although just two names were passed in.
    EXPECT_EQ(first.heard.size(), 64u);
    EXPECT_TRUE(std::equal(first.heard.begin() + 32, first.heard.end(), AllSlots().begin()));
    EXPECT_EQ(second.heard.size(), 32u);
    Selection().RemoveListener(&first);
}

TEST_F(TextureSelectionTest, AListenerLeavingDuringAReportDoesNotDisturbTheWalk) {
    CLeavingListener leaving;
    CEdRecordingTextureListener staying;
    Selection().AddListener(&leaving, "leaving");
    Selection().AddListener(&staying, "staying");
    Selection().GetTextures();
    // GetTextures reports as well. The first listener drops out during slot 0, and the second must
    // still hear every slot, so removal must not upset the running loop.
    EXPECT_EQ(leaving.heard, std::vector<int>{0});
    EXPECT_EQ(staying.heard, AllSlots());
    Selection().RemoveListener(&staying);
}

// A file ending is cut off, so "one.dds" is stored as "one", but a leading dot is part of the name
// and ".hidden" stays whole. Three names go to slots 0 to 2, and slots 3 to 31 repeat the first.
TEST_F(TextureSelectionTest, WritingFillsTheRestWithTheFirstNameAndKeepsTheFlags) {
    SetSlot(1, "old", 1);
    Selection().SetSelection({"root/gfx/terrain/f/one.dds", "root/gfx/terrain/f/two", ".hidden"});
    // The selection reports the three names it was given, without the repeats that fill the
    // world's remaining slots.
    EXPECT_EQ(Selection().GetSelection(),
              (std::vector<std::string>{"root/gfx/terrain/f/one", "root/gfx/terrain/f/two", ".hidden"}));
    EXPECT_EQ(SlotName(0), "root/gfx/terrain/f/one");
    EXPECT_EQ(SlotName(1), "root/gfx/terrain/f/two");
    EXPECT_EQ(SlotValue(1), 1u);
    EXPECT_EQ(SlotName(2), ".hidden");
    for (int slot = 3; slot < 32; ++slot) EXPECT_EQ(SlotName(slot), "root/gfx/terrain/f/one") << slot;

    // Nothing to write leaves the world as it is.
    Selection().SetTextures({});
    EXPECT_EQ(SlotName(1), "root/gfx/terrain/f/two");
}

// The last ending decides, its case matters and it needs a dot: "a.b.png" passes, while
// "a.png.bak", "a.DDS" and plain "dds" do not.
TEST_F(TextureSelectionTest, ImageFilesAreKnownByTheirExactLowerCaseEnding) {
    const struct {
        const char* name;
        bool image;
    } cases[] = {{"a.dds", true},  {"a.tga", true},   {"a.bmp", true},     {"a.jpg", true},  {"a.png", true},
                 {"a.gif", true},  {"a.DDS", false},  {"a.jpeg", false},   {"a.txt", false}, {"dds", false},
                 {"a.b.png", true}, {"a.png.bak", false}, {"a.", false}};
    for (const auto& c : cases) EXPECT_EQ(CTextureSelection::IsImageFile(c.name), c.image) << c.name;
}

// Each file holds PNG data whatever its ending, so the listing is seen to go by name. Left out are
// the ending in capitals, the name without the "terrain_" start and the text file.
TEST_F(TextureSelectionTest, FoldersAndTexturesAreListedUnderEveryRoot) {
    const std::string png = FmtWritePng(EdSolidPicture(4, 4, 1, 2, 3));
    for (const char* file : {"base/gfx/terrain/westguards/terrain_a.png", "base/gfx/terrain/westguards/terrain_b.dds",
                             "base/gfx/terrain/westguards/Terrain_X.DDS", "base/gfx/terrain/westguards/rock.dds",
                             "base/gfx/terrain/westguards/terrain_notes.txt", "base/gfx/terrain/steppe/terrain_s.tga",
                             "base/gfx/terrain/terrain_top.png", "addon1/gfx/terrain/snow/terrain_snow.jpg"})
        dir.WriteFile(file, png);
    EXPECT_EQ(Sorted(Selection().ListDirectories()),
              (std::vector<std::string>{"snow (addon1)", "steppe (base)", "westguards (base)"}));
    // The root in brackets is matched without regard to case, so "Base" finds "base".
    EXPECT_EQ(Sorted(Selection().ListTextures("westguards (Base)", "", "*.*")),
              (std::vector<std::string>{"terrain_a", "terrain_b"}));
    EXPECT_EQ(Selection().ListTextures("snow (addon1)", "", "*.*"), std::vector<std::string>{"terrain_snow"});
    // A dot as folder name stands for the terrain folder itself, whose own pictures do not make it
    // an entry in the folder list.
    EXPECT_EQ(Selection().ListTextures(". (base)", "", "*.png"), std::vector<std::string>{"terrain_top"});
    EXPECT_TRUE(Selection().ListTextures("nowhere (base)", "", "*.*").empty());
}

TEST_F(TextureSelectionTest, PreviewsAreTheTopLeftPixelsUnscaled) {
    // A 64 × 64 picture whose top-left quadrant alone is red.
    FmtImage picture = EdSolidPicture(64, 64, 0, 0, 255);
    // The pixel at (x, y) starts at byte (y * 64 + x) * 4, so (1, 1) starts at 260. Offset 0 is
    // red and offset 2 is blue.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) picture.rgba[(size_t(y) * 64 + x) * 4 + 0] = 255, picture.rgba[(size_t(y) * 64 + x) * 4 + 2] = 0;
    dir.WriteFile("base/gfx/terrain/westguards/terrain_q.png", FmtWritePng(picture));
    dir.WriteFile("base/gfx/terrain/westguards/terrain_small.png", FmtWritePng(EdSolidPicture(16, 8, 0, 255, 0)));

    // A 28 × 28 cut lies wholly inside the red 32 × 32 corner, whereas a scaled-down picture would
    // show blue as well.
    const QImage preview = Selection().MakePreview("base/gfx/terrain/westguards/terrain_q", 28, 28).toImage();
    ASSERT_EQ(preview.size(), QSize(28, 28));
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x) ASSERT_EQ(preview.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
    // Backslashes and capitals in the path still find the file, and a picture smaller than the
    // request keeps its own size.
    EXPECT_EQ(Selection().MakePreview("BASE\\gfx\\terrain\\westguards\\terrain_small", 28, 28).size(), QSize(16, 8));
}

TEST_F(TextureSelectionTest, SlotPreviewsSearchTheRootsInOrder) {
    dir.WriteFile("addon1/gfx/terrain/frost.png", FmtWritePng(EdSolidPicture(8, 8, 0, 255, 0)));
    dir.WriteFile("base/gfx/terrain/westguards/terrain_westguards_01.png",
                  FmtWritePng(EdSolidPicture(32, 32, 255, 255, 0)));
    // Only the second root holds the bare name; the first gives the stand-in and the search goes on.
    const QImage frost = Selection().GetPreview("frost", 28, 28).toImage();
    ASSERT_EQ(frost.size(), QSize(8, 8));
    EXPECT_EQ(frost.pixel(7, 7), qRgb(0, 255, 0));
    // A name found nowhere is the grey stand-in.
    const QImage missing = Selection().GetPreview("nothing", 28, 28).toImage();
    ASSERT_EQ(missing.size(), QSize(10, 10));
    EXPECT_EQ(missing.pixel(0, 0), qRgb(128, 128, 128));
    // A slot name with "gfx" is taken as it stands.
    EXPECT_EQ(Selection().GetSlotPreview(0, 28, 28).size(), QSize(28, 28));
}
