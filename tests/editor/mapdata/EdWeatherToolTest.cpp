/*
 * Drives the weather tool against a visualisation that keeps one weather record and uses the
 * lit-configuration reader and writer, so save and load are checked with files on disk. Controls
 * are filled from a record by FromVisWeather() and read back by ToVisWeather(); editing one
 * changes nothing in the visualisation until a button such as Preview applies it. Preview and
 * Default also add to a limited history that Undo and Redo walk through. File dialogs and
 * questions are answered from a scripted prompt, queued before the click that needs them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolBox>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DrwAtmosphere.h"
#include "DrwClouds.h"
#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdSessionData.h"
#include "EdWeatherClouds.h"
#include "EdWeatherTexture.h"
#include "EdWeatherTextureBase.h"
#include "EdWeatherTool.h"
#include "EdWeatherToolBase.h"
#include "TestMessageBox.h"
#include "VisLitConfig.h"

namespace {

namespace fs = std::filesystem;
using TWeather = SVisLitWeather;

// Stands in for the visualisation: keeps one record, counts what is set, and reads and writes weather files
// with the lit-configuration reader and writer the way the visualisation root does (clouds on).
class CFileBackedVisualisation : public IEdWeatherVisualisation {
public:
    void GetWeather(TWeather& weather) const override { weather = current; }
    // The count tells a click that applied an equal record from one that applied nothing, which
    // the record alone cannot show.
    void SetWeather(const TWeather& weather) override {
        current = weather;
        ++setCount;
    }
    // Reads into local objects and rebuilds the record from them. `clouds` refers to `atmosphere`
    // and is declared after it; the callback handing out its address is valid only during this
    // call.
    void LoadLitEnvironment(const std::string& weatherFile) override {
        loaded.push_back(weatherFile);
        SVisLitEnviroment environment;
        SVisLitSettings settings;
        CDrwAtmosphere atmosphere;
        CDrwClouds clouds(atmosphere);
        VisLitConfig::Read(weatherFile, environment, 0.0f, {&settings, nullptr, [&] { return &clouds; }});
        // Starts from an empty record, so no layer or texture of the previous weather remains.
        current = TWeather{};
        current.environment = environment;
        current.exposureAdjust = settings.exposureAdjust;
        // The ambient influence exists both in the record and in its environment. It is copied out
        // here and copied back in before writing.
        current.ambientInfluence = environment.ambientInfluence;
        VisLitConfig::GetWeatherClouds(clouds, current);
    }
    // The reverse of loading: the parts of the record are spread over the objects the writer
    // expects, and the writer's result is returned.
    bool WriteLitConfig(const std::string& path) override {
        // Noted before the write is tried, so an empty `written` means that the tool never asked
        // for one.
        written.push_back(path);
        SVisLitSettings settings;
        settings.exposureAdjust = current.exposureAdjust;
        // A copy, because the ambient influence is put into it while the kept record must stay as
        // it is.
        SVisLitEnviroment environment = current.environment;
        environment.ambientInfluence = current.ambientInfluence;
        CDrwAtmosphere atmosphere;
        CDrwClouds clouds(atmosphere);
        VisLitConfig::ApplyWeatherClouds(clouds, current);
        return VisLitConfig::Write(path, environment, settings, nullptr, &clouds);
    }

    TWeather current;
    int setCount = 0;
    std::vector<std::string> loaded, written;
};

// Nine different consecutive values, so swapped fields are noticed. Layer(2.0f) runs from 2 to 10;
// its first value is the average cloud number and its third shows as 4 in the Y velocity edit.
TWeather::SCloudLayer Layer(float base) {
    return {base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, base + 7, base + 8};
}

// `layer` is the position in the record's layer list, which can differ from the tool's page
// number. The fixed values are exact in single precision, so they can be compared without a
// tolerance.
TWeather::SCloudTexture Texture(const char* name, std::int32_t layer, float density = 0.5f) {
    TWeather::SCloudTexture t;
    t.name = name;
    t.density = density;
    t.minU = 0.25f;
    t.minV = 0.125f;
    t.maxU = 0.75f;
    t.maxV = 1.5f;
    t.layer = layer;
    return t;
}

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tool over a file-backed visualisation, a session whose fog display is off, and a scripted prompt.
class EdWeatherToolTest : public ::testing::Test {
protected:
    EdWeatherToolTest() {
        EdFormApplication();
        // The process id keeps test processes that run at the same time out of each other's
        // folder; the removal below clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("kv2-weather-tool-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The record is filled before the tool is made, because the tool takes its starting
        // weather from the visualisation when it is built.
        vis.current.environment.airColor = {0.5f, 0.25f, 0.75f};
        vis.current.environment.density = 1.25f;
        vis.current.exposureAdjust = 0.71f;
        vis.current.layers = {Layer(1.0f)};
        vis.current.textures = {Texture("base/gfx/common/start.tga", 0)};
        start = vis.current;
        MakeTool();
    }
    // The tool holds the addresses of the visualisation and the session, so it goes first.
    ~EdWeatherToolTest() override {
        tool.reset();
        fs::remove_all(folder);
    }
    // Destroys the old tool before building the next, so two never share the visualisation. Tests
    // call it again to see how a new tool picks up the current state.
    void MakeTool() {
        tool.reset();
        tool = std::make_unique<CEdWeatherTool>(nullptr, &vis, &session);
    }

    void Click(const char* button) { EdChildOrNull<QPushButton>(*tool, button)->click(); }
    QSlider* Slider(const char* name) { return EdChildOrNull<QSlider>(*tool, name); }
    QLineEdit* Edit(const char* name) { return EdChildOrNull<QLineEdit>(*tool, name); }
    // Previews with the atmosphere density edit set to `density`.
    void PreviewDensity(int density) {
        // Setting the text alone leaves the visualisation as it was; the Preview click reads the
        // controls and applies them.
        Edit("m_pAtmoDensity")->setText(QString::number(density));
        Click("m_pPreview");
    }
    float Density() const { return vis.current.environment.density; }
    std::string Path(const char* name) const { return (folder / name).string(); }
    QString QPath(const char* name) const { return QString::fromStdString(Path(name)); }

    // Layers and slots count from 0, while the tabs count from 1: layer 3 is the tab "Layer 4".
    QLineEdit* LayerEdit(int layer, CEdWeatherClouds::EValue value) {
        return tool->GetCloudPanel(layer)->GetEdit(value);
    }
    // Searches inside one panel, because every texture panel uses the same child names.
    QLineEdit* TextureEdit(int layer, int slot, const char* name) {
        return EdChildOrNull<QLineEdit>(*tool->GetTexturePanel(layer, slot), name);
    }
    // Gives page `layer` one texture in slot 0 and average number `clouds`.
    void FillPage(int layer, const char* file, const char* clouds) {
        LayerEdit(layer, CEdWeatherClouds::kAverageNumber)->setText(EdText(clouds));
        tool->GetTexturePanel(layer, 0)->SetFilename(EdText(file));
        TextureEdit(layer, 0, "m_pTextureDensity")->setText(QStringLiteral("0.5"));
    }

    TestMessageBoxRecorder criticalErrors;
    CEdScriptedPrompt prompt;
    CEdSessionData session{nullptr};
    CFileBackedVisualisation vis;
    // The weather the first tool was built on, kept for comparison after tests have changed the
    // record.
    TWeather start;
    fs::path folder;
    std::unique_ptr<CEdWeatherTool> tool;
};

TEST_F(EdWeatherToolTest, FormHasItsPagesControlsAndSizes) {
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("Weather Tool"));
    // Lower bounds only, as fonts and style may make the form larger than designed.
    EXPECT_GE(tool->width(), 578);
    EXPECT_GE(tool->height(), 553);
    auto* sections = EdChildOrNull<QTabWidget>(*tool, "m_pSectionTab");
    ASSERT_EQ(sections->count(), 3);
    const char* pages[][2] = {{"tab", "Basic"}, {"TabPage", "Lighting"}, {"TabPage_2", "Clouds"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sections->widget(i)->objectName(), EdText(pages[i][0]));
        EXPECT_EQ(sections->tabText(i), EdText(pages[i][1]));
    }
    // The colour sliders start at 1, so a colour part of 0 cannot be shown. The fog blue shift
    // slider below does reach 0.
    for (const char* name : {"m_pAlbedoRed", "m_pAircolorGreen", "m_pFogcolorBlue"}) {
        QSlider* slider = Slider(name);
        EXPECT_EQ(slider->minimum(), 1) << name;
        EXPECT_EQ(slider->maximum(), 100) << name;
        EXPECT_EQ(slider->tickInterval(), 10) << name;
    }
    EXPECT_EQ(Slider("m_pFogBlueshift")->minimum(), 0);
    EXPECT_EQ(Slider("m_pFogBlueshift")->tickInterval(), 50);
    EXPECT_EQ(Edit("m_pExposureAdjust")->toolTip(),
              QStringLiteral("Brightness modifier to compensate glow,  1 is neutral,  0.71 is default "));
    for (const char* name : {"m_pAtmoDensity", "m_pFog", "m_pExposureAdjust"})
        EXPECT_NE(Edit(name)->validator(), nullptr) << name;
    // Without a validator this edit can hold text that is not a number, which is read as zero.
    EXPECT_EQ(Edit("m_pSkyModifierDay")->validator(), nullptr);

    auto* layers = EdChildOrNull<QTabWidget>(*tool, "m_pTabLayer");
    ASSERT_EQ(layers->count(), 4);
    EXPECT_EQ(layers->tabText(3), QStringLiteral("Layer 4"));
    QToolBox* box = tool->GetCloudPanel(2)->GetTextureToolbox();
    const char* boxPages[][2] = {{"page1", "Texture 1"}, {"page2", "Texture 2"}, {"page", "Texture 3"},
                                 {"page_2", "Texture 4"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box->widget(i)->objectName(), EdText(boxPages[i][0]));
        EXPECT_EQ(box->itemText(i), EdText(boxPages[i][1]));
        // Each panel must know its own layer and sit on the toolbox page of its slot.
        EXPECT_EQ(tool->GetTexturePanel(2, i)->GetLayer(), 2);
        EXPECT_EQ(tool->GetTexturePanel(2, i)->parentWidget(), box->widget(i));
    }
    EXPECT_TRUE(EdChildOrNull<QLineEdit>(*tool->GetTexturePanel(0, 0), "m_pFilename")->isReadOnly());
    EXPECT_TRUE(criticalErrors.Requests().empty());
}

TEST_F(EdWeatherToolTest, TheGeneratedFormsSlotsOnlyWarn) {
    CEdWarningCatcher warnings;
    CEdWeatherToolBase form;
    form.OnColorChange(3);
    form.OnPreview();
    CEdWeatherTextureBase texture;
    EdChildOrNull<QPushButton>(texture, "m_pDelete")->click();
    EXPECT_EQ(warnings.Take(), EdTexts({"CEdWeatherToolBase::OnColorChange(int): Not implemented yet",
                                        "CEdWeatherToolBase::OnPreview(): Not implemented yet",
                                        "CEdWeatherTextureBase::OnDelete(): Not implemented yet"}));
}

// Passing a record through the controls can change it: sliders hold whole hundredths, and the
// colour sliders cannot go below 1.
TEST_F(EdWeatherToolTest, SlidersTruncateHundredthsAndEditsReadNonNumbersAsZero) {
    TWeather weather = start;
    // 0.29 is stored slightly below its value in single precision, so a hundred times it is just
    // under 29 and truncates to 28.
    weather.environment.airColor = {0.29f, 0.0f, 1.0f};
    weather.environment.fogBlueShift = 0.0f;
    weather.environment.daySkyModifier = 1.0f / 3.0f;
    tool->FromVisWeather(weather);
    EXPECT_EQ(Slider("m_pAircolorRed")->value(), 28);
    EXPECT_EQ(Slider("m_pAircolorGreen")->value(), 1);  // the slider's minimum
    EXPECT_EQ(Slider("m_pAircolorBlue")->value(), 100);
    EXPECT_EQ(Slider("m_pFogBlueshift")->value(), 0);
    EXPECT_EQ(Edit("m_pSkyModifierDay")->text(), QStringLiteral("0.333333"));
    EXPECT_EQ(Edit("m_pExposureAdjust")->text(), QStringLiteral("0.71"));

    Edit("m_pSkyModifierNight")->setText(QStringLiteral("bright"));
    Edit("m_pExposureTargetDay")->setText(QStringLiteral("1.5"));
    vis.current.environment.windStrength = 0.9f;  // no control: carried through
    Click("m_pPreview");
    const SVisLitEnviroment& e = vis.current.environment;
    // Slider 28 gives 0.28, so the 0.29 has lost one step on the way through. The zero in the next
    // part comes back as 0.01.
    EXPECT_EQ(e.airColor[0], 0.28f);
    EXPECT_EQ(e.airColor[1], 0.01f);
    EXPECT_EQ(e.airColor[2], 1.0f);
    // The word "bright" was typed into this edit.
    EXPECT_EQ(e.nightSkyModifier, 0.0f);
    EXPECT_EQ(e.dayExposureTarget, 1.5f);
    EXPECT_EQ(e.windStrength, 0.9f);
    EXPECT_EQ(vis.current.exposureAdjust, 0.71f);
}

// 1 gives 2.55 and becomes 2, 50 gives 127.5 and becomes 127, and 100 gives 254 because the
// product falls just short of 255. The swatch follows the slider at once, without a Preview.
TEST_F(EdWeatherToolTest, SwatchesAreSliderTimesTwoPointFiveFiveTruncated) {
    Slider("m_pAircolorRed")->setValue(1);
    Slider("m_pAircolorGreen")->setValue(100);
    Slider("m_pAircolorBlue")->setValue(50);
    EXPECT_EQ(EdChildOrNull<QLabel>(*tool, "m_pAircolorField")->palette().color(QPalette::Window),
              QColor(2, 254, 127));
    Slider("m_pAlbedoRed")->setValue(10);
    EXPECT_EQ(EdChildOrNull<QLabel>(*tool, "m_pAllbedoColorField")->palette().color(QPalette::Window).red(),
              25);
}

TEST_F(EdWeatherToolTest, FogWarningFollowsTheSessionsFogDisplay) {
    QLabel* warning = EdChildOrNull<QLabel>(*tool, "m_pFogWarningLabel");
    // The tool is not shown in this test, so isVisible() would be false in either case; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(warning->isHidden());
    session.SetFogDisplay(true);
    EXPECT_TRUE(warning->isHidden());
    session.SetFogDisplay(false);
    EXPECT_FALSE(warning->isHidden());
    session.SetFogDisplay(true);
    // A tool built while the fog display is already on has to ask for the state, since no change
    // will announce it.
    MakeTool();
    EXPECT_TRUE(EdChildOrNull<QLabel>(*tool, "m_pFogWarningLabel")->isHidden());
}

// Eleven previews leave the states 2 to 11. Nine undos go from 11 to 2, and a tenth finds nothing
// older.
TEST_F(EdWeatherToolTest, HistoryKeepsTenAndUndoStopsAtTheOldest) {
    for (int i = 1; i <= 11; ++i) PreviewDensity(i);
    EXPECT_EQ(tool->GetHistorySize(), 10u);
    for (int i = 0; i < 9; ++i) Click("m_pUndo");
    EXPECT_EQ(Density(), 2.0f);  // the first preview fell out
    EXPECT_EQ(Edit("m_pAtmoDensity")->text(), QStringLiteral("2"));
    const int sets = vis.setCount;
    Click("m_pUndo");
    // At the oldest state nothing is applied again. The redo that follows gives 3, so the extra
    // undo did not move the position either.
    EXPECT_EQ(vis.setCount, sets);
    Click("m_pRedo");
    EXPECT_EQ(Density(), 3.0f);
}

// After 1, 2, 3, 4 and two undos the position is at 2. The new preview replaces 3 and 4, leaving
// 1, 2, 7.
TEST_F(EdWeatherToolTest, PreviewAfterUndoDropsTheUndoneStates) {
    for (int i = 1; i <= 4; ++i) PreviewDensity(i);
    Click("m_pUndo");
    Click("m_pUndo");
    EXPECT_EQ(Density(), 2.0f);
    PreviewDensity(7);
    EXPECT_EQ(tool->GetHistorySize(), 3u);
    const int sets = vis.setCount;
    Click("m_pRedo");
    // 7 is the newest state, so Redo has nothing to apply; Undo then goes to 2, its direct
    // predecessor.
    EXPECT_EQ(vis.setCount, sets);
    Click("m_pUndo");
    EXPECT_EQ(Density(), 2.0f);
}

TEST_F(EdWeatherToolTest, DefaultAppliesAndRecordsTheStartEnvironment) {
    Edit("m_pAtmoDensity")->setText(QStringLiteral("9"));
    // Both the edit and the record now differ from the start, so the 1.25 below can only come from
    // the weather the tool remembered when it was built.
    vis.current.environment.density = 5.0f;
    Click("m_pDefault");
    EXPECT_EQ(Density(), 1.25f);
    EXPECT_EQ(Edit("m_pAtmoDensity")->text(), QStringLiteral("1.25"));
    EXPECT_EQ(vis.current.textures, start.textures);
    // The history was empty until now, so Default's own entry is also the oldest and the Undo
    // below applies nothing.
    EXPECT_EQ(tool->GetHistorySize(), 1u);
    const int sets = vis.setCount;
    Click("m_pUndo");
    EXPECT_EQ(vis.setCount, sets);
}

TEST_F(EdWeatherToolTest, EmptyPagesGiveNoLayerAndTexturesTakeTheirLayersPosition) {
    // Only "Layer 2" is used: one layer, its textures numbered 0 so the visualisation attaches them.
    tool->GetTexturePanel(0, 0)->OnDelete();
    // Deleting page 0's one texture is enough to keep its layer out of the record, so this page
    // becomes the first and only layer.
    FillPage(1, "base/gfx/common/b.tga", "7");
    Click("m_pPreview");
    ASSERT_EQ(vis.current.layers.size(), 1u);
    EXPECT_EQ(vis.current.layers[0].avgNumClouds, 7.0f);
    ASSERT_EQ(vis.current.textures.size(), 1u);
    EXPECT_EQ(vis.current.textures[0].name, "base/gfx/common/b.tga");
    // The texture sits on page 1 but its layer is at position 0, as unused pages leave no gap in
    // the list.
    EXPECT_EQ(vis.current.textures[0].layer, 0);
    EXPECT_EQ(vis.current.textures[0].density, 0.5f);

    // All four pages used: the numbers are the pages' own.
    for (int i = 0; i < 4; ++i) FillPage(i, "base/gfx/common/c.tga", "3");
    // Slot 1 of this page stays empty, which does not stop the texture in slot 2 from being sent.
    // It explains the second 3 in the expected numbers.
    tool->GetTexturePanel(3, 2)->SetFilename(QStringLiteral("base/gfx/common/d.tga"));
    Click("m_pPreview");
    ASSERT_EQ(vis.current.layers.size(), 4u);
    std::vector<std::int32_t> numbers;
    for (const TWeather::SCloudTexture& t : vis.current.textures) numbers.push_back(t.layer);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{0, 1, 2, 3, 3}));
}

// A record with two layers overwrites pages 0 and 1 and leaves pages 2 and 3 alone, so the next
// Preview sends four layers, not two.
TEST_F(EdWeatherToolTest, PagesBeyondTheRecordsLayersKeepTheirValuesAndAreSentAgain) {
    for (int i = 0; i < 4; ++i) FillPage(i, "base/gfx/common/c.tga", "5");
    TWeather two = start;
    two.layers = {Layer(1.0f), Layer(2.0f)};
    two.textures = {Texture("one.tga", 0), Texture("two.tga", 1), Texture("two-b.tga", 1)};
    tool->FromVisWeather(two);
    EXPECT_EQ(LayerEdit(1, CEdWeatherClouds::kVelocityY)->text(), QStringLiteral("4"));
    // Textures go to the page of their layer and fill its slots in record order: "two.tga" takes
    // slot 0 and this one slot 1.
    EXPECT_EQ(tool->GetTexturePanel(1, 1)->GetFilename(), QStringLiteral("two-b.tga"));
    EXPECT_EQ(LayerEdit(2, CEdWeatherClouds::kAverageNumber)->text(), QStringLiteral("5"));
    EXPECT_EQ(tool->GetTexturePanel(3, 0)->GetFilename(), QStringLiteral("base/gfx/common/c.tga"));
    Click("m_pPreview");
    ASSERT_EQ(vis.current.layers.size(), 4u);
    EXPECT_EQ(vis.current.layers[1], Layer(2.0f));
    EXPECT_EQ(vis.current.layers[3].avgNumClouds, 5.0f);
}

// The tool has four layer pages. A fifth layer raises one critical error, and the remaining layers
// are still shown: the last page holds layer 4's value.
TEST_F(EdWeatherToolTest, TooManyLayersIsReportedAndTheFirstFourShown) {
    TWeather five = start;
    five.layers = {Layer(1), Layer(2), Layer(3), Layer(4), Layer(5)};
    tool->FromVisWeather(five);
    ASSERT_EQ(criticalErrors.Requests().size(), 1u);
    EXPECT_NE(criticalErrors.Requests()[0].text.find("Too much layers in Vis"), std::string::npos);
    EXPECT_EQ(LayerEdit(3, CEdWeatherClouds::kAverageNumber)->text(), QStringLiteral("4"));
}

TEST_F(EdWeatherToolTest, TextureFileDialogKeepsThePartAfterRedistAndCancelEmpties) {
    CEdWeatherTexture& texture = *tool->GetTexturePanel(0, 1);
    const struct {
        const char* chosen;
        const char* stored;
    } cases[] = {{"C:/game/redist/base/gfx/common/clouds.tga", "base/gfx/common/clouds.tga"},
                 {"/data/clouds/thin.tga", "/data/clouds/thin.tga"},
                 {"", ""}};
    for (const auto& c : cases) {
        // Set again for every case, so the cancelled choice is seen to clear a name.
        texture.SetFilename(QStringLiteral("old.tga"));
        prompt.PushFile(EdText(c.chosen));
        EdChildOrNull<QPushButton>(texture, "m_pFileButton")->click();
        EXPECT_EQ(texture.GetFilename(), EdText(c.stored)) << c.chosen;
    }
    const CEdScriptedPrompt::SRecord& request = prompt.Last();
    EXPECT_EQ(request.caption, QStringLiteral("Enter Filename"));
    EXPECT_EQ(request.startFolder, QStringLiteral("base/gfx/common"));
    EXPECT_EQ(request.filter, QStringLiteral("*.tga"));
    EXPECT_EQ(request.objectName, QStringLiteral("Open cloud texture"));
    // This panel was filled with start.tga from the fixture's record, so Delete has something to
    // clear.
    EdChildOrNull<QPushButton>(*tool->GetTexturePanel(0, 0), "m_pDelete")->click();
    EXPECT_TRUE(tool->GetTexturePanel(0, 0)->GetFilename().isEmpty());
}

// ".xml" is appended only when the chosen name does not exist as it stands; the question about
// overwriting then concerns the final name.
TEST_F(EdWeatherToolTest, SaveAppendsXmlToANewNameAndAsksForExistingOnes) {
    // A new name without extension: "<name>.xml" with the declaration and the sections.
    prompt.PushFile(QPath("storm"));
    Click("m_pSave");
    ASSERT_EQ(vis.written, std::vector<std::string>{Path("storm.xml")});
    const std::string text = ReadFile(folder / "storm.xml");
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?>", 0), 0u) << text;
    EXPECT_NE(text.find("<clouds"), std::string::npos) << text;
    // Looking for the name as typed must not leave a file behind.
    EXPECT_FALSE(fs::exists(folder / "storm"));
    EXPECT_EQ(prompt.Last().filter, QStringLiteral("XML (*.xml)"));

    // An existing name without extension stays as chosen, after the question; "&No" writes nothing.
    std::ofstream(folder / "plain") << "x";
    prompt.PushFile(QPath("plain"));
    prompt.PushEscape();
    Click("m_pSave");
    // Still just the first save: the refused one never reached the visualisation.
    EXPECT_EQ(vis.written.size(), 1u);
    EXPECT_EQ(ReadFile(folder / "plain"), "x");
    const CEdScriptedPrompt::SRecord& question = prompt.Last();
    EXPECT_EQ(question.caption, QStringLiteral("Overwrite File?"));
    EXPECT_EQ(question.text,
              QStringLiteral("A file called %1 already exists.Do you want to overwrite it?").arg(QPath("plain")));
    EXPECT_EQ(question.buttons, EdTexts({"&Yes", "&No"}));
    // "&Yes" is the default, so PushDefault() below agrees to overwrite, while PushEscape() stands
    // for "&No".
    EXPECT_EQ(question.defaultButton, 0);
    EXPECT_EQ(question.escapeButton, 1);
    prompt.PushFile(QPath("plain"));
    prompt.PushDefault();
    Click("m_pSave");
    EXPECT_EQ(vis.written.back(), Path("plain"));

    // ".xml" appended onto a name that exists asks first.
    prompt.PushFile(QPath("storm"));
    // "storm" itself does not exist, so the extension is added, and only then is the existing
    // storm.xml found.
    prompt.PushEscape();
    Click("m_pSave");
    EXPECT_EQ(prompt.Last().text,
              QStringLiteral("A file called %1 already exists.Do you want to overwrite it?").arg(QPath("storm.xml")));
    EXPECT_EQ(vis.written.size(), 2u);
    // The refused overwrite has left the first save's bytes in place.
    EXPECT_EQ(ReadFile(folder / "storm.xml"), text);
}

// Weather files are named by the file system: a name outside the game's code page is the file written and
// read (two names the code page would both spell "??" are two files, so the second asks nothing). A name the
// game's paths cannot hold ("\\" is their folder separator) is refused and asked again.
TEST_F(EdWeatherToolTest, WeatherFilesNamedOutsideTheCodePageAreWrittenAndReadAsTyped) {
    const std::vector<std::string> names = {"Wetter_Öl", "Погода", "天气", "天空"};
    for (const std::string& name : names) {
        prompt.PushFile(QPath(name.c_str()));
        Click("m_pSave");
        EXPECT_EQ(vis.written.back(), Path((name + ".xml").c_str()));
        EXPECT_TRUE(fs::exists(folder / (name + ".xml"))) << name;
    }
    // One file dialog for each name and no question, so no name was taken for another.
    EXPECT_EQ(prompt.Records().size(), names.size());
    for (const std::string& name : names) {
        prompt.PushFile(QPath((name + ".xml").c_str()));
        Click("m_pLoad");
        EXPECT_EQ(vis.loaded.back(), Path((name + ".xml").c_str()));
    }
    EXPECT_EQ(prompt.Records().size(), 2 * names.size());

    prompt.PushFile(QPath("a\\b"));
    prompt.PushDefault();
    prompt.PushFile(QString());
    Click("m_pSave");
    // Four saves and four loads made 8 records. The refused name adds a file dialog, an error box
    // and the second dialog, which is cancelled, for 11 in all; the box is at index 9.
    ASSERT_EQ(prompt.Records().size(), 2 * names.size() + 3);
    EXPECT_EQ(prompt.Records()[2 * names.size() + 1].caption, QStringLiteral("Error"));
    EXPECT_EQ(vis.written.size(), names.size());
    // Four files, one for each name. A backslash is an ordinary file name character on Unix, so
    // the file system alone would not have refused the other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
              std::ptrdiff_t(names.size()));
}

// The folder "missing" is never created. The tool has to find this out before it calls the
// visualisation, which would have recorded the path, and it answers with a warning box, not a
// critical error.
TEST_F(EdWeatherToolTest, AFileThatCannotBeCreatedWarnsAndWritesNothing) {
    prompt.PushFile(QString::fromStdString((folder / "missing" / "storm.xml").string()));
    Click("m_pSave");
    EXPECT_TRUE(vis.written.empty());
    EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Warning);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_TRUE(criticalErrors.Requests().empty());
}

// Compares the controls before saving with those of a new tool after loading, so the trip covers
// both the file format and the conversion to and from the controls.
TEST_F(EdWeatherToolTest, SaveThenLoadGivesTheSameControls) {
    FillPage(1, "base/gfx/common/b.tga", "6");
    LayerEdit(1, CEdWeatherClouds::kVelocityY)->setText(QStringLiteral("-2.5"));
    // Hundredths that are exact in single precision: others, such as 0.42, are stored a little low and
    // show one step lower after the trip, as any shown value does.
    Slider("m_pFogcolorGreen")->setValue(25);
    Edit("m_pCloudsAmbientInfluence")->setText(QStringLiteral("0.45"));
    Click("m_pPreview");
    prompt.PushFile(QPath("round.xml"));
    Click("m_pSave");
    // The panel's Y velocity is stored under the file's velocity_z, with nine decimals.
    EXPECT_NE(ReadFile(folder / "round.xml").find("velocity_z=\"-2.500000000\""), std::string::npos);

    // Reads the controls, not the visualisation's record, so it shows what a user would see.
    auto snapshot = [this] {
        TWeather shown;
        tool->ToVisWeather(shown);
        return shown;
    };
    const TWeather before = snapshot();
    // Both the record and the tool are emptied, so the values found later can come only from the
    // file.
    vis.current = TWeather{};
    MakeTool();  // empty controls
    const std::size_t history = tool->GetHistorySize();
    prompt.PushFile(QPath("round.xml"));
    Click("m_pLoad");
    ASSERT_EQ(vis.loaded, std::vector<std::string>{Path("round.xml")});
    const TWeather after = snapshot();
    EXPECT_EQ(after.environment, before.environment);
    EXPECT_EQ(after.exposureAdjust, before.exposureAdjust);
    EXPECT_EQ(after.ambientInfluence, 0.45f);
    EXPECT_EQ(after.layers, before.layers);
    // An assertion, because the loop below indexes both lists by the first one's size.
    ASSERT_EQ(after.textures.size(), before.textures.size());
    for (std::size_t i = 0; i < after.textures.size(); ++i) {
        EXPECT_EQ(after.textures[i].name, before.textures[i].name);
        EXPECT_EQ(after.textures[i].layer, before.textures[i].layer);
        EXPECT_EQ(after.textures[i].density, before.textures[i].density);
    }
    // Loading a file adds no step to the history.
    EXPECT_EQ(tool->GetHistorySize(), history);
}

// An unfinished element and an absent file lead to the same warning. The tool checks the file
// before it hands it to the visualisation, which therefore keeps its weather.
TEST_F(EdWeatherToolTest, MalformedOrMissingFileWarnsAndChangesNothing) {
    std::ofstream(folder / "broken.xml") << "<atmosphere density=\"3\"";
    for (const char* name : {"broken.xml", "absent.xml"}) {
        // Differs from the record's density of 1.25, so refilling the controls from the
        // visualisation would show.
        Edit("m_pAtmoDensity")->setText(QStringLiteral("4"));
        prompt.PushFile(QPath(name));
        Click("m_pLoad");
        EXPECT_TRUE(vis.loaded.empty()) << name;
        EXPECT_EQ(Edit("m_pAtmoDensity")->text(), QStringLiteral("4")) << name;
        const CEdScriptedPrompt::SRecord& box = prompt.Last();
        EXPECT_EQ(box.boxKind, CEdPrompt::EBoxKind::Warning);
        EXPECT_EQ(box.parent, nullptr);
        EXPECT_EQ(box.caption, QStringLiteral("Error"));
        EXPECT_EQ(box.text, QStringLiteral("CEdWeatherTool::OnLoad : Weather file is NOT valid!"));
    }
    EXPECT_TRUE(criticalErrors.Requests().empty());
}

}  // namespace
