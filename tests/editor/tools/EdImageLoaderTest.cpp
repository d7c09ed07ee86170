/*
 * Checks how pictures are found, decoded and brought to size by the image loader. Each fixture
 * test writes small files into a temporary folder, or into a pak, and loads them by a relative
 * name, with or without an extension. A name that leads to no readable picture still yields a grey
 * one, so a load is judged by size and colour and not by null. The last test stands apart from the
 * fixture and follows the count shared by all loaders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "EdImageLoader.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "FmtPakFile.h"
#include "FsPakFiles.h"
#include "TestTempDir.h"

namespace {

FmtImage Solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    FmtImage image{width, height, {}};
    for (uint32_t i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

// Widens the bytes to int so that a failed comparison prints numbers instead of characters. Alpha
// is left out.
std::vector<int> Rgb(const CEdImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.GetPixel(x, y);
    return {p[0], p[1], p[2]};
}

// One step of difference per channel is allowed, for rounding in decoding and stretching.
void ExpectNear(const std::vector<int>& got, const std::vector<int>& want) {
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1) << "channel " << c;
}

// Pictures in a temporary working folder, read through the file system.
class EdImageLoaderTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the singletons go while the
    // folder and the home setting still exist.
    ~EdImageLoaderTest() override { CBaseSingleton::DestroyAll(); }

    TestTempDir dir;
    // Built from dir, so it has to be declared after it; members are created in order of
    // declaration and destroyed in reverse.
    TestScopedHome home{dir.Path()};
    CEdImageLoader loader;
};

}  // namespace

TEST_F(EdImageLoaderTest, NamesAreTriedInOrderAndTheFirstThatDecodesWins) {
    const std::string red = FmtWriteTga(Solid(4, 4, 200, 0, 0), false);
    const std::string green = FmtWritePng(Solid(4, 4, 0, 200, 0));
    const std::string blue = FmtWriteBmp(Solid(4, 4, 0, 0, 200));
    // All cases share one folder and files of earlier cases stay there, so each case uses its own
    // letter. Each format has its own colour, which tells which file was chosen.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<int> colour;
    } cases[] = {
        {"only the png, at the sixth try", {{"a.png", green}}, {0, 200, 0}},
        {"the tga before the png", {{"b.tga", red}, {"b.png", green}}, {200, 0, 0}},
        {"the path itself first", {{"c", blue}, {"c.tga", red}}, {0, 0, 200}},
        {"a broken tga passes on to the png", {{"d.tga", "no picture here"}, {"d.png", green}}, {0, 200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, bytes] : c.files) dir.WriteFile(file, bytes);
        // The first letter is the name without extension: "a.png" is asked for as "a". In the
        // third case the file itself is called "c", so its format has to be found from its
        // content.
        const std::string stem = c.files.front().first.substr(0, 1);
        const std::unique_ptr<CEdImage> image = loader.Load(stem);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetWidth(), 4u);
        ExpectNear(Rgb(*image, 3, 3), c.colour);
    }
}

// Sides grow to the next power of two, 200 to 256 and 120 to 128. The source corner (199, 119)
// must land exactly on (255, 127), not be blended with its neighbours.
TEST_F(EdImageLoaderTest, PicturesArriveAtPowerOfTwoSizesWithTheirCorners) {
    FmtImage picture = Solid(200, 120, 50, 60, 70);
    auto set = [&picture](uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = picture.rgba.data() + (size_t(y) * picture.width + x) * 4;
        p[0] = r, p[1] = g, p[2] = b;
    };
    set(0, 0, 255, 0, 0);
    set(199, 0, 0, 255, 0);
    set(0, 119, 0, 0, 255);
    set(199, 119, 255, 255, 255);
    dir.WriteFile("wide.png", FmtWritePng(picture));
    const std::unique_ptr<CEdImage> image = loader.Load("wide.png");
    ASSERT_EQ(image->GetWidth(), 256u);
    ASSERT_EQ(image->GetHeight(), 128u);
    ExpectNear(Rgb(*image, 0, 0), {255, 0, 0});
    ExpectNear(Rgb(*image, 255, 0), {0, 255, 0});
    ExpectNear(Rgb(*image, 0, 127), {0, 0, 255});
    ExpectNear(Rgb(*image, 255, 127), {255, 255, 255});
    ExpectNear(Rgb(*image, 128, 64), {50, 60, 70});
}

TEST_F(EdImageLoaderTest, PakFilesAndDxtPicturesAreRead) {
    std::string blocks;
    // An 8 x 8 picture takes four 4 x 4 blocks of 8 bytes each. The braces build the string byte
    // by byte, so the zero bytes stay in it.
    for (int i = 0; i < 4; ++i) blocks += std::string{char(0x00), char(0xF8), 0, 0, 0, 0, 0, 0};  // DXT1 red
    dir.WriteFile("textures.pak", FmtPakWriter()
                                      .AddFile("gfx\\terrain\\packed.dds",
                                               FmtWriteDds({8, 8, 0, 0, false, FmtDds::Dxt(1)}, blocks))
                                      .Build());
    CFsPakFiles::GetInstance().OpenPakFile("textures.pak");
    // The entry was packed with backslashes and the .dds ending; it is asked for with slashes and
    // no ending, and both spellings must meet.
    const std::unique_ptr<CEdImage> image = loader.Load("gfx/terrain/packed");
    ASSERT_EQ(image->GetWidth(), 8u);
    ASSERT_EQ(image->GetHeight(), 8u);
    ExpectNear(Rgb(*image, 0, 0), {255, 0, 0});
    ExpectNear(Rgb(*image, 7, 7), {255, 0, 0});
}

TEST_F(EdImageLoaderTest, NothingReadableGivesTheGreyStandIn) {
    dir.WriteFile("text.png", "only words, renamed");
    // Covers a file that does not exist, one that cannot be decoded, and the same file reached by
    // trying endings.
    for (const char* path : {"missing", "text.png", "text"}) {
        SCOPED_TRACE(path);
        const std::unique_ptr<CEdImage> image = loader.Load(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 10u);
        EXPECT_EQ(image->GetHeight(), 10u);
        EXPECT_EQ(Rgb(*image, 9, 9), (std::vector<int>{128, 128, 128}));
    }
}

TEST_F(EdImageLoaderTest, CornersAreTheWholePicturesTopLeft) {
    FmtImage picture = Solid(40, 30, 50, 60, 70);
    // A step of 7 over 4 bytes per pixel touches each channel in turn, and the cast wraps the
    // values at 256. The uneven pattern makes a shifted or separately scaled corner visible.
    for (uint32_t i = 0; i < picture.width * picture.height * 4; i += 7) picture.rgba[i] = uint8_t(i);
    dir.WriteFile("plain.png", FmtWritePng(Solid(32, 32, 9, 8, 7)));
    dir.WriteFile("stretched.png", FmtWritePng(picture));
    dir.WriteFile("text.png", "only words, renamed");
    const struct {
        const char* path;
        uint32_t width, height;  // of the corner
    } cases[] = {
        {"plain", 28, 20}, {"stretched", 28, 28}, {"plain.png", 64, 64}, {"text", 28, 28}, {"text", 4, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::unique_ptr<CEdImage> whole = loader.Load(c.path);
        const std::unique_ptr<CEdImage> corner = loader.LoadCorner(c.path, c.width, c.height);
        // A corner is never larger than the picture: asking for 64 x 64 of a 32 x 32 file gives 32
        // x 32.
        ASSERT_EQ(corner->GetWidth(), std::min(c.width, whole->GetWidth()));
        ASSERT_EQ(corner->GetHeight(), std::min(c.height, whole->GetHeight()));
        for (uint32_t y = 0; y < corner->GetHeight(); ++y)
            for (uint32_t x = 0; x < corner->GetWidth(); ++x)
                ASSERT_EQ(Rgb(*corner, x, y), Rgb(*whole, x, y)) << x << ", " << y;
    }
}

// Uses no fixture, because its loader member would already raise the count to 1.
TEST(EdImageLoaderCount, LoadersShareOneCountInAnyOrder) {
    ASSERT_EQ(CEdImageLoader::GetReferenceCount(), 0);
    // Releases the loaders in different orders, so the count may not depend on the first or the
    // last one created. It has to reach 0 each time, and the next round starts again at 1.
    for (const auto& order : std::vector<std::vector<int>>{{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}) {
        std::unique_ptr<CEdImageLoader> loaders[3];
        loaders[0] = std::make_unique<CEdImageLoader>();
        EXPECT_EQ(CEdImageLoader::GetReferenceCount(), 1);
        loaders[1] = std::make_unique<CEdImageLoader>();
        loaders[2] = std::make_unique<CEdImageLoader>();
        EXPECT_EQ(CEdImageLoader::GetReferenceCount(), 3);
        for (int i : order) loaders[i].reset();
        EXPECT_EQ(CEdImageLoader::GetReferenceCount(), 0);
    }
}
