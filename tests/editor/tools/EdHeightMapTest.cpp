/*
 * Drives the height map export and import dialogs against a small world and checks their widgets,
 * pictures, heights and undo entries. Widgets are looked up by object name, and pictures travel as
 * PNG files through a temporary folder. An export turns cell heights into grey, scaled to the
 * highest cell; an import turns red into heights, multiplied by the factor in the spin box. Both
 * directions flip the rows, so picture row 0 is the last z row of the map. A recording display has
 * to exist before an export can succeed.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>
#include <functional>
#include <memory>

#include "DspShaderTestKit.h"
#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdHeightMapExport.h"
#include "EdHeightMapLoader.h"
#include "EdImageLoader.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdUndoRedoTestKit.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "TestTempDir.h"

namespace {

// The callback gives each pixel as 0xRRGGBB, with row 0 at the top. For example, 0x804020 is
// stored as the bytes 0x80, 0x40, 0x20 and an opaque alpha of 255.
FmtImage Picture(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& rgb) {
    FmtImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
            p[3] = 255;
        }
    return image;
}

class EdHeightMapTest : public ::testing::Test {
protected:
    // The forms are Qt widgets, so the application has to be there before a test builds one.
    // Taking the warnings here drops those from start-up, so a test sees its own.
    void SetUp() override {
        EdFormApplication();
        warnings.Take();
    }
    // Runs after the test's own dialogs and maps are gone but before the fixture's members are
    // destroyed, so the file system is shut down while the temporary folder still exists.
    // Resetting the process state keeps settings such as the fallback directory from reaching the
    // next test.
    void TearDown() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    // The heights are set on a grid taken from the world and handed back in one Commit after the
    // loops. Coordinates are whole cells, and the world's Y size counts the z rows.
    static void SetHeights(CGdWorld& world, const std::function<float(uint32_t, uint32_t)>& height) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t z = 0; z < world.GetWorldSizeY(); ++z)
            for (uint32_t x = 0; x < world.GetWorldSizeX(); ++x)
                grid.SetHeight(CMatVector2(float(x), float(z)), height(x, z));
        world.Commit(grid);
    }
    // Reads the world's height field directly, so a check sees what was committed and not what a
    // dialog displays.
    static float Height(const CGdWorld& world, uint32_t x, uint32_t z) {
        return world.GetHeightField().GetSample(x, z);
    }
    std::string WritePicture(const std::string& name, const FmtImage& image) {
        dir.WriteFile(name, FmtWritePng(image));
        return (dir / name).string();
    }
    // Runs an export into the test folder; the picture comes back through the program's own decoder.
    std::unique_ptr<CEdImage> Export(CEdHeightMapExport& dialog, const std::string& name) {
        // The name has to be set before Export, which writes to it. An unreadable file does not
        // come back as null here: the loader then returns a 10 x 10 grey picture, so a failed
        // export shows up as a wrong size or colour.
        dialog.SetFileName((dir / name).string());
        dialog.Export();
        return CEdImageLoader().Load((dir / name).string());
    }
    // The name must belong to a line edit of the dialog, because the result is used at once.
    static QString Field(const QWidget& dialog, const char* name) {
        return EdChildOrNull<QLineEdit>(dialog, name)->text();
    }

    CEdWarningCatcher warnings;
    TestTempDir dir;
};

TEST_F(EdHeightMapTest, TheExportFormIsFixedWithReadOnlyFieldsAndCloseAccepts) {
    // Builds the base form directly, which shows that layout, texts and the Close button work
    // without the export logic of the derived dialog.
    CEdHeightMapExportBase form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Heightmap Exporter"));
    EXPECT_EQ(form.minimumSize(), QSize(350, 180));
    EXPECT_EQ(form.maximumSize(), QSize(350, 180));
    // Each row ties a caption label to its expected text and to the value field that belongs to
    // it.
    const struct {
        const char* label;
        const char* text;
        const char* field;
    } rows[] = {{"m_pLabelSizeGridX", "Grid X", "m_pGridX"},    {"m_pLabelSizeGridZ", "Grid Z", "m_pGridZ"},
                {"m_pLabelSizeMeterX", "Meter X", "m_pMeterX"}, {"m_pLabelSizeMeterZ", "Meter Z", "m_pMeterZ"},
                {"m_pLabelMaxHeight", "Max Height", "m_pMaxHeight"}};
    for (const auto& row : rows) {
        // Stops the test on a missing label, since the next checks use the pointer.
        ASSERT_NE(EdChildOrNull<QLabel>(form, row.label), nullptr) << row.label;
        EXPECT_EQ(EdChildOrNull<QLabel>(form, row.label)->text(), QString::fromLatin1(row.text));
        EXPECT_EQ(EdChildOrNull<QLabel>(form, row.label)->frameShape(), QFrame::Box);
        EXPECT_TRUE(EdChildOrNull<QLineEdit>(form, row.field)->isReadOnly()) << row.field;
    }
    EXPECT_FALSE(EdChildOrNull<QProgressBar>(form, "m_pProgress")->isTextVisible());
    EXPECT_EQ(EdChildOrNull<QPushButton>(form, "m_pBtnClose")->text(), QStringLiteral("Close"));
    // The form must be visible first. A dialog that was never shown is hidden anyway, and the last
    // check would then pass even if Close did nothing.
    form.show();
    EdChildOrNull<QPushButton>(form, "m_pBtnClose")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(EdHeightMapTest, AFlatMapExportsBlackAndTheFieldsShowItsSizes) {
    // The export depends on this display: the same steps without one end in the plain "failed"
    // status, as a later test checks.
    CTestRecordingDisplay display(0x300, 0x300);
    EdUndoRedoMapFixture map(64, 32);
    CEdHeightMapExport dialog(nullptr);
    std::unique_ptr<CEdImage> picture = Export(dialog, "flat.png");
    EXPECT_EQ(EdChildOrNull<QLabel>(dialog, "m_pStatus")->text(),
              QStringLiteral("Exporting heightmap... done."));
    // A new map is flat at height 0, so there is no highest cell to scale by. The picture must
    // still come out black at the size of the map.
    EXPECT_EQ(Field(dialog, "m_pMaxHeight"), QStringLiteral("0.000"));
    EXPECT_EQ(Field(dialog, "m_pGridX"), QStringLiteral("64"));
    EXPECT_EQ(Field(dialog, "m_pGridZ"), QStringLiteral("32"));
    // Sizes in metres are cells times 1.4: 64 cells give 89.6 and 32 cells give 44.8.
    EXPECT_EQ(Field(dialog, "m_pMeterX"), QStringLiteral("89.600"));
    EXPECT_EQ(Field(dialog, "m_pMeterZ"), QStringLiteral("44.800"));
    EXPECT_EQ(EdChildOrNull<QProgressBar>(dialog, "m_pProgress")->maximum(), 128);
    // The bar has to end exactly at its maximum, so a finished export does not look stuck.
    EXPECT_EQ(EdChildOrNull<QProgressBar>(dialog, "m_pProgress")->value(), 128);
    EXPECT_TRUE(EdChildOrNull<QPushButton>(dialog, "m_pBtnClose")->isEnabled());
    ASSERT_EQ(picture->GetWidth(), 64u);
    ASSERT_EQ(picture->GetHeight(), 32u);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(picture->GetPixel(x, y)[0], 0) << x << "," << y;

    // Reset returns the dialog to its state before an export: Close is locked and the texts are
    // empty. Qt treats a null QString and an empty one as equal, so comparing with QString() is
    // enough.
    dialog.Reset();
    EXPECT_FALSE(EdChildOrNull<QPushButton>(dialog, "m_pBtnClose")->isEnabled());
    EXPECT_EQ(Field(dialog, "m_pGridX"), QString());
    EXPECT_EQ(EdChildOrNull<QLabel>(dialog, "m_pStatus")->text(), QString());
}

TEST_F(EdHeightMapTest, ATallMapExportsUprightGreyScaledToItsHighestCell) {
    CTestRecordingDisplay display(0x300, 0x300);
    EdUndoRedoMapFixture map(256, 512);
    // Three cells stand out from a zero map, at places that no mirrored or swapped axis would map
    // onto each other. The highest, 10, sets the scale for the other two.
    SetHeights(map.World(), [](uint32_t x, uint32_t z) {
        if (x == 0 && z == 0) return 5.0f;
        if (x == 3 && z == 400) return 10.0f;
        return x == 255 && z == 511 ? 2.5f : 0.0f;
    });
    CEdHeightMapExport dialog(nullptr);
    std::unique_ptr<CEdImage> picture = Export(dialog, "tall.png");
    EXPECT_EQ(Field(dialog, "m_pMaxHeight"), QStringLiteral("10.000"));
    ASSERT_EQ(picture->GetWidth(), 256u);
    ASSERT_EQ(picture->GetHeight(), 512u);
    // Cell (0, 0) belongs at the bottom left, which is picture row 511. Its height 5 of 10 gives
    // 127.5, cut down to 127, in all three channels.
    const uint8_t* bottomLeft = picture->GetPixel(0, 511);
    EXPECT_EQ(bottomLeft[0], 127);
    EXPECT_EQ(bottomLeft[1], 127);
    EXPECT_EQ(bottomLeft[2], 127);
    // Cell z 400 lands on row 511 - 400 = 111. The highest cell should be white, but a value of
    // 254 is accepted to leave room for rounding.
    EXPECT_GE(picture->GetPixel(3, 111)[0], 254);
    // Cell (255, 511) is the top right pixel: 2.5 of 10 times 255 is 63.75, cut down to 63.
    EXPECT_EQ(picture->GetPixel(255, 0)[0], 63);
    EXPECT_EQ(picture->GetPixel(1, 511)[0], 0);
}

TEST_F(EdHeightMapTest, ATargetThatCannotBeWrittenIsReportedInTheStatusLine) {
    CTestRecordingDisplay display(0x300, 0x300);
    EdUndoRedoMapFixture map(64, 64);
    CEdHeightMapExport dialog(nullptr);
    dialog.SetFileName(dir.Path().string());  // a folder
    dialog.Export();
    const QString status = EdChildOrNull<QLabel>(dialog, "m_pStatus")->text();
    // Compares the start of the message and leaves open what follows the reason.
    EXPECT_TRUE(status.startsWith(QStringLiteral("Exporting heightmap... failed: Could not open file for write")))
        << status.toStdString();
    // Close must be usable after a failure too, or the user could not leave the dialog by its
    // button.
    EXPECT_TRUE(EdChildOrNull<QPushButton>(dialog, "m_pBtnClose")->isEnabled());
}

TEST_F(EdHeightMapTest, WithoutATextureServiceTheExportFailsAndWritesNothing) {
    // No display is created here, unlike in the other export tests. The export must fail before it
    // creates the target file.
    EdUndoRedoMapFixture map(64, 64);
    CEdHeightMapExport dialog(nullptr);
    dialog.SetFileName((dir / "none.png").string());
    dialog.Export();
    EXPECT_EQ(EdChildOrNull<QLabel>(dialog, "m_pStatus")->text(),
              QStringLiteral("Exporting heightmap... failed"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
    EXPECT_TRUE(EdChildOrNull<QPushButton>(dialog, "m_pBtnClose")->isEnabled());
}

TEST_F(EdHeightMapTest, TheLoaderFormKeepsSliderAndSpinBoxTogetherAndAtLeastOne) {
    CEdHeightMapLoaderBase form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Choose HeightMap"));
    EXPECT_EQ(form.minimumSize(), QSize(256, 320));
    EXPECT_GE(form.height(), 323);
    EXPECT_EQ(EdChildOrNull<QLabel>(form, "m_pLabelSize")->text(), QStringLiteral("Size:"));
    EXPECT_EQ(EdChildOrNull<QLabel>(form, "m_pLabelFactor")->text(), QStringLiteral("HeightFactor"));
    EXPECT_EQ(EdChildOrNull<QLabel>(form, "m_pHeightMapPreview")->minimumSize(), QSize(256, 256));
    auto* spin = EdChildOrNull<QSpinBox>(form, "m_pSpinFactor");
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 99);
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(spin->prefix(), QStringLiteral("1pxl = "));
    EXPECT_EQ(spin->suffix(), QStringLiteral(" cm"));
    auto* slider = EdChildOrNull<QSlider>(form, "m_pSliderFactor");
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 99);
    QStringList slotNames;
    // Counting from methodOffset leaves out everything inherited from Qt's classes, so the list
    // holds the slots this form declares itself, in order of declaration.
    const QMetaObject* meta = form.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot) slotNames << QString::fromLatin1(meta->method(i).name());
    EXPECT_EQ(slotNames, EdTexts({"languageChange", "OnSliderMoved", "OnValueChanged"}));
    // Drops whatever building the form logged, so that the next Take holds the two messages caused
    // below.
    warnings.Take();
    // Qt sends sliderMoved while a handle is being dragged, so the test emits it by hand. The spin
    // box needs no such help, because going from 1 to 6 fires its change signal.
    emit slider->sliderMoved(5);
    spin->setValue(6);
    EXPECT_EQ(warnings.Take(), EdTexts({"CEdHeightMapLoaderBase::OnSliderMoved(int): Not implemented yet",
                                        "CEdHeightMapLoaderBase::OnValueChanged(int): Not implemented yet"}));

    // The derived loader replaces both placeholder slots, so each control now drives the other.
    CEdHeightMapLoader loader;
    auto* loaderSpin = EdChildOrNull<QSpinBox>(loader, "m_pSpinFactor");
    auto* loaderSlider = EdChildOrNull<QSlider>(loader, "m_pSliderFactor");
    loaderSpin->setValue(40);
    EXPECT_EQ(loaderSlider->value(), 40);
    // Setting the value in code does not count as dragging and leaves the spin box alone; the
    // emitted signal is what carries 70 across.
    loaderSlider->setValue(70);
    emit loaderSlider->sliderMoved(70);
    EXPECT_EQ(loaderSpin->value(), 70);
    EXPECT_EQ(loader.GetHeightFactor(), 70);
    // The spin box clamps 0 to its minimum of 1, and the slider follows the clamped value.
    loaderSpin->setValue(0);
    EXPECT_EQ(loaderSpin->value(), 1);
    EXPECT_EQ(loaderSlider->value(), 1);
}

TEST_F(EdHeightMapTest, ThePreviewShowsTheStretchedSizeAndKeepsTheFallbackDirectory) {
    CEdHeightMapLoader loader;
    // The image loader stretches 200 x 100 up to the powers of two 256 x 128, and the label shows
    // that size, not the one in the file. One solid colour stays the same through all scaling, so
    // a single pixel can be compared.
    const std::string path = WritePicture("wide.png", Picture(200, 100, [](uint32_t, uint32_t) { return 0x804020u; }));
    // Set beforehand so the check after the preview can tell whether loading a local file left
    // this process-wide setting as it was.
    CFsFileSystem::GetInstance().SetFallbackDirectoryPath("somewhere");
    loader.previewUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    EXPECT_EQ(CFsFileSystem::GetInstance().GetFallbackDirectory(), "somewhere");
    EXPECT_EQ(EdChildOrNull<QLabel>(loader, "m_pLabelSize")->text(), QStringLiteral("Size: 256 x 128"));
    const QPixmap preview = EdChildOrNull<QLabel>(loader, "m_pHeightMapPreview")->pixmap();
    EXPECT_EQ(preview.size(), QSize(256, 256));
    EXPECT_EQ(preview.toImage().pixel(100, 100), qRgb(0x80, 0x40, 0x20));
}

TEST_F(EdHeightMapTest, ImportSetsFactorTimesRedPerCellAsOneUndoStep) {
    // Must exist before the loader shows a message: it records the text, caption and parent of
    // each prompt for the checks below.
    CEdScriptedPrompt prompt;
    EdUndoRedoMapFixture map(256, 256);
    CGdWorld& world = map.World();
    // Starting at 7 makes undo provable, as the old height is neither zero nor a result of any
    // import below.
    SetHeights(world, [](uint32_t, uint32_t) { return 7.0f; });
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    CEdHeightMapLoader loader;

    // White with the default factor: 255 × 0.01f everywhere.
    loader.ApplyHeightMap(WritePicture("white.png", Picture(256, 256, [](uint32_t, uint32_t) { return 0xFFFFFFu; })));
    EXPECT_EQ(Height(world, 17, 200), 2.55f);
    ASSERT_EQ(undo.GetCount(), 1u);
    // A single entry has to hold all 65536 cells, so one undo step restores the whole map.
    auto* entry = dynamic_cast<CEdUndoRedoModifyTerrain*>(undo.GetUndoEntry());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLabel(), "Undo load heighmap");
    EXPECT_EQ(entry->GetHeightCells().size(), 256u * 256u);
    undo.Undo();
    EXPECT_EQ(Height(world, 17, 200), 7.0f);
    EXPECT_EQ(Height(world, 255, 0), 7.0f);

    // Colour: red only; the top row of the picture is the last cell row. 200 × 200 arrives stretched to 256.
    EdChildOrNull<QSpinBox>(loader, "m_pSpinFactor")->setValue(40);
    // Green and blue are set high on purpose, so a greyscale average would give wrong heights.
    // With factor 40, red 0x0A gives 40 x 10 x 0.01 = 4 and red 3 gives 1.2.
    loader.ApplyHeightMap(WritePicture("colour.png", Picture(256, 256, [](uint32_t x, uint32_t y) {
        return y == 0 && x == 9 ? 0x0AFFFFu : 0x03FF00u;
    })));
    EXPECT_EQ(Height(world, 9, 255), float(40 * 10) * 0.01f);
    EXPECT_EQ(Height(world, 9, 0), float(40 * 3) * 0.01f);
    loader.ApplyHeightMap(WritePicture("small.png", Picture(200, 200, [](uint32_t, uint32_t) { return 0x640000u; })));
    EXPECT_EQ(Height(world, 128, 128), float(40 * 100) * 0.01f);
    // The white import was undone and no longer counts, which leaves the coloured and the
    // stretched one.
    EXPECT_EQ(undo.GetCount(), 2u);
    EXPECT_TRUE(prompt.Records().empty());

    // 512 is already a power of two, so it is not scaled and cannot match the 256 cells. The
    // refusal must come before any change: no new undo entry, and the heights of the last import
    // stay.
    loader.ApplyHeightMap(WritePicture("big.png", Picture(512, 512, [](uint32_t, uint32_t) { return 0xFF0000u; })));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Heightmap size doesn't fit worldmap size!"));
    EXPECT_EQ(prompt.Last().parent, &loader);
    EXPECT_EQ(undo.GetCount(), 2u);
    EXPECT_EQ(Height(world, 128, 128), float(40 * 100) * 0.01f);
}

TEST_F(EdHeightMapTest, ExportThenImportGivesFactorTimesGreyOverAHundred) {
    CTestRecordingDisplay display(0x300, 0x300);
    EdUndoRedoMapFixture map(64, 64);
    CGdWorld& world = map.World();
    // Heights rise along both axes to 63 at cell (63, 63), which becomes white.
    SetHeights(world, [](uint32_t x, uint32_t z) { return float(x + z) * 0.5f; });
    CEdHeightMapExport dialog(nullptr);
    std::unique_ptr<CEdImage> picture = Export(dialog, "round.png");
    CEdHeightMapLoader loader;
    EdChildOrNull<QSpinBox>(loader, "m_pSpinFactor")->setValue(25);
    loader.ApplyHeightMap((dir / "round.png").string());
    // Samples some of the cells and flips the row, 63 - z, as the picture is upright. The original
    // heights do not return: the factor decides the new scale, so the highest cell goes from 63 to
    // 25 x 255 x 0.01 = 63.75.
    for (uint32_t z = 0; z < 64; z += 7)
        for (uint32_t x = 0; x < 64; x += 5)
            ASSERT_EQ(Height(world, x, z), float(25 * picture->GetPixel(x, 63 - z)[0]) * 0.01f) << x << "," << z;
    EXPECT_EQ(Height(world, 63, 63), float(25 * 255) * 0.01f);
}

}  // namespace
