/*
 * Drives the two grass panels as a user would, by typing, clicking and losing focus, and reads
 * back the map's grass layers, the undo list and the calls to the grass visual. The parameter
 * panel loads the shown layer into its fields and keeps an undo entry waiting; the first applied
 * edit pushes it, and an undo fills the fields again. The settings panel instead sends its whole
 * state to the grass tool through a recording view. Undo list and grass visual are shared by the
 * process, so the parameter fixture sets them up and clears them around its tests.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdGrassParameterWidget.h"
#include "EdGrassSettings.h"
#include "EdRecordingToolView.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTestKit.h"
#include "MainWindowBase.h"
#include "VisGrass.h"
#include "EdWindowActive.h"

namespace {

// Records layer reloads in call order and counts refreshes, so a test can tell a texture reload
// from a plain change of values.
class CCountingGrass : public IVisGrass {
public:
    void RebuildLayer(uint32_t layer) override { rebuilt.push_back(layer); }
    void RefreshLayers() override { ++refreshes; }
    std::vector<uint32_t> rebuilt;
    int refreshes = 0;
};

// Layer i of the test map: every value of the default record changed by i.
CGdGrass::SGrassLayer MakeLayer(uint32_t i) {
    CGdGrass::SGrassLayer layer;
    layer.BladeTextureFilename = "gfx/grass" + std::to_string(i) + ".dds";
    layer.MaxGrassCount = 10 + i;
    // 1/3 does not fit into 6 digits, so a width that went through its text field can be told from
    // the stored one.
    layer.Width = 1.0f / 3.0f + float(i);
    layer.HeightScale = 2.5f + float(i);
    layer.BladeColor = CMatVector3(0.05f, 0.7f, 0.1f * float(i));
    return layer;
}

// A new 64 × 64 editor map whose three grass layers differ, the parameter panel in front of it, a scripted
// prompt and a counting grass visual.
class EdGrassParameterWidgetTest : public ::testing::Test {
protected:
    EdGrassParameterWidgetTest() {
        EdFormApplication();
        // Layers, undo list and visual must be ready before the panel is made, because the panel
        // shows layer 0 at once and takes its undo record from it.
        for (uint32_t i = 0; i < CGdGrass::kLayerCount; ++i) Grass().SetLayer(MakeLayer(i), i);
        Undo().Clear();
        IVisGrass::Set(&visual);
        panel = std::make_unique<CEdGrassParameterWidget>(nullptr);
        combo = EdFindChild<QComboBox>(*panel, "m_pComboGrassLayer");
    }
    ~EdGrassParameterWidgetTest() override {
        // The panel goes first, while map, prompt and visual still exist; then the global pointer
        // is cleared before the visual it points to is destroyed with the fixture.
        panel.reset();
        IVisGrass::Set(nullptr);
        Undo().Clear();
    }
    static CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    CGdGrass& Grass() { return map.World().GetGrass(); }
    QLineEdit* Field(const char* name) { return EdFindChild<QLineEdit>(*panel, name); }
    QString Text(const char* name) { return Field(name)->text(); }
    // The user picks a layer in the box.
    void ShowLayer(int layer) {
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice only, so the
        // signal is sent by hand after the index has changed.
        combo->setCurrentIndex(layer);
        emit combo->activated(layer);
    }
    // Typed over the field's text (through its validator), then Return.
    void Enter(const char* name, const char* text) {
        QLineEdit* field = Field(name);
        // clear() empties the field from code; the key clicks that follow pass the validator one
        // character at a time, so refused ones just do not appear.
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    static void LoseFocus(QWidget* field) {
        // Sent straight to the field, so the test needs no shown window and no real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &out);
    }
    QColor ButtonColour() const {
        return EdFindChild<QPushButton>(*panel, "m_pColorButton")->palette().color(QPalette::Button);
    }

    EdUndoRedoMapFixture map;
    CEdScriptedPrompt prompt;
    CCountingGrass visual;
    std::unique_ptr<CEdGrassParameterWidget> panel;
    QComboBox* combo = nullptr;
};

TEST(EdGrassFormsTest, TheParameterFormNamesItsControlsAndTexts) {
    EdFormApplication();
    CEdGrassParameterWidgetBase form;
    EXPECT_EQ(form.windowTitle(), EdText("Grass Tool"));
    EXPECT_EQ(form.minimumSize(), QSize(350, 500));
    EXPECT_GE(form.height(), 506);
    EXPECT_EQ(form.focusPolicy(), Qt::NoFocus);
    const struct {
        const char* label;
        const char* text;
    } labels[] = {
        {"m_pLabelTextureFile", "Texture Filename"},
        {"m_pLabelMaxGrassCount", "Max Grass Density per Sector"},
        {"m_pLabelGrassWidth", "Grass Width"},
        {"m_pLabelGrassScale", "Grass Height"},
        {"m_pLabelGrassHeightVariance", "Grass Height Variance"},
        {"m_pLabelWindInfluenceRadius", "Wind Influence Radius"},
        {"m_pLabelWindSpeed", "Wind Speed"},
        {"m_pLabelWindLuminanceModulator", "Wind Luminance Modulator"},
        {"m_pLabelColorVariance", "Color Variance"},
        {"m_pLabelGrassLuminanceMin", "Luminance for min density"},
        {"m_pLabelGrassLuminanceMax", "Luminance for max density"},
        {"m_pLabelColorVariance_2", "Blade Base Color"},
        {"m_pLabelColorVariance_2_2", "Color Weight Upper"},
        {"m_pLabelColorVariance_2_2_2", "Color Weight Lower"},
    };
    for (const auto& row : labels)
        EXPECT_EQ(EdFindChild<QLabel>(form, row.label)->text(), EdText(row.text)) << row.label;
    auto* combo = EdFindChild<QComboBox>(form, "m_pComboGrassLayer");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), EdText("Grass Layer 3"));
    EXPECT_EQ(EdFindChild<QPushButton>(form, "m_pBtnSelectTexture")->text(), EdText("->"));
    EXPECT_TRUE(EdFindChild<QPushButton>(form, "m_pColorButton")->text().isEmpty());
    auto* wipe = EdFindChild<QPushButton>(form, "m_pWipeGrassDensity");
    EXPECT_EQ(wipe->text(), EdText("Wipe Grass Density"));
    EXPECT_EQ(wipe->toolTip(), EdText("clear density [ctrl+w]"));
    // Tab order: box, texture, "->", the fields 2 to 11, wipe.
    const char* order[] = {"m_pComboGrassLayer", "m_pTextureFile", "m_pBtnSelectTexture", "m_pMaxGrassCount",
                           "m_pGrassWidth", "m_pGrassHeight", "m_pGrassHeightVariance", "m_pWindInfluenceRadius",
                           "m_pWindSpeed", "m_pWindLuminanceModulator", "m_pColorVariance",
                           "m_pGrassLuminanceMin", "m_pGrassLuminanceMax", "m_pWipeGrassDensity"};
    // The named controls in the order the focus chain meets them, from the layer box on.
    std::vector<std::string> chain;
    QWidget* start = EdFindChild<QWidget>(form, order[0]);
    QWidget* w = start;
    // nextInFocusChain runs in a ring, so the walk ends when it is back at the box or has met all
    // 14 names. Labels and other controls that are not in the list are passed over.
    do {
        const std::string name = w->objectName().toStdString();
        if (std::find(std::begin(order), std::end(order), name) != std::end(order)) chain.push_back(name);
        w = w->nextInFocusChain();
    } while (w != start && chain.size() < std::size(order));
    EXPECT_EQ(chain, std::vector<std::string>(std::begin(order), std::end(order)));
}

TEST(EdGrassFormsTest, TheSettingsFormHasItsGroupsIdsAndDefaults) {
    EdFormApplication();
    CEdGrassSettingsBase form;
    EXPECT_EQ(form.windowTitle(), EdText("Grass Settings"));
    EXPECT_GE(form.minimumSize().width(), 250);
    EXPECT_EQ(form.minimumSize().height(), 200);
    EXPECT_GE(form.height(), 203);
    auto* mode = EdFindChild<QGroupBox>(form, "m_pGroupModus");
    auto* density = EdFindChild<QGroupBox>(form, "m_pGroupDensity");
    EXPECT_EQ(mode->title(), EdText("Mode "));
    EXPECT_EQ(density->title(), EdText("Density "));
    EXPECT_TRUE(mode->isFlat() && density->isFlat());
    // The radios form two button groups with ids that start at 0 in each; one button of each group
    // is on.
    const struct {
        const char* name;
        const char* text;
        int id;
        bool on;
    } radios[] = {
        {"m_pCheckDensity", "Density Manipulation", 0, true},
        {"m_pCheckErasor", "Fine Tuner", 1, false},
        {"m_pAdditiveHeight", "Additive", 0, true},
        {"m_pFixedHeight", "Fixed", 1, false},
    };
    for (const auto& row : radios) {
        auto* radio = EdFindChild<QRadioButton>(form, row.name);
        EXPECT_EQ(radio->text(), EdText(row.text)) << row.name;
        EXPECT_EQ(radio->group()->id(radio), row.id) << row.name;
        EXPECT_EQ(radio->isChecked(), row.on) << row.name;
    }
    for (const auto& [name, value] : {std::pair{"m_pAdditiveValue", 20}, std::pair{"m_pFixedHeightValue", 40}}) {
        auto* box = EdFindChild<QSpinBox>(form, name);
        EXPECT_EQ(box->value(), value) << name;
        EXPECT_EQ(box->maximum(), 100) << name;
        EXPECT_TRUE(box->wrapping()) << name;
    }
    EXPECT_EQ(EdFindChild<QComboBox>(form, "m_pComboGrassLayer")->itemText(1), EdText("Grass Layer 2"));
    EXPECT_EQ(EdFindChild<QCheckBox>(form, "m_pCheckBoxSingleStep")->text(), EdText("Single Step"));
}

TEST_F(EdGrassParameterWidgetTest, ShowingALayerFillsTheFieldsAndTheColourAndPushesNothing) {
    // Floats in general notation with 6 digits; the colour × 255 truncated.
    EXPECT_EQ(Text("m_pTextureFile"), EdText("gfx/grass0.dds"));
    EXPECT_EQ(Text("m_pMaxGrassCount"), EdText("10"));
    EXPECT_EQ(Text("m_pGrassWidth"), EdText("0.333333"));
    EXPECT_EQ(Text("m_pGrassHeight"), EdText("2.5"));
    EXPECT_EQ(Text("m_pGrassHeightVariance"), EdText("0.15"));
    EXPECT_EQ(Text("m_pWeightLower"), EdText("0"));
    // 0.05 × 255 = 12.75 gives 12 and 0.7 × 255 = 178.5 gives 178; rounding would have given 13
    // for the red part.
    EXPECT_EQ(ButtonColour(), QColor(12, 178, 0));
    const CEdUndoRedoGrass* first = panel->GetPendingEntry();
    // Showing a layer prepares an entry but leaves it out of the undo list; it waits for the first
    // applied edit.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLabel(), "Undo grass modifications");

    ShowLayer(2);
    EXPECT_EQ(Text("m_pTextureFile"), EdText("gfx/grass2.dds"));
    EXPECT_EQ(Text("m_pGrassWidth"), EdText("2.33333"));
    EXPECT_EQ(ButtonColour(), QColor(12, 178, 51));
    EXPECT_NE(panel->GetPendingEntry(), nullptr);
    EXPECT_EQ(Undo().GetCount(), 0u);
    // Equal to the full record, so the copy comes from the layer itself and not from the rounded
    // text of the fields.
    EXPECT_EQ(panel->GetLayerCopy(), MakeLayer(2));
}

TEST_F(EdGrassParameterWidgetTest, EditsSinceShowingALayerAreOneUndoEntryThatTheFieldsFollow) {
    Enter("m_pGrassWidth", "1.5");
    Enter("m_pGrassHeight", "7");
    // The first edit has pushed the waiting entry, and the second falls under the same one.
    EXPECT_EQ(panel->GetPendingEntry(), nullptr);
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Grass().GetLayer(0).Width, 1.5f);
    EXPECT_EQ(Grass().GetLayer(0).HeightScale, 7.0f);
    // Width and height do not touch the texture: no layer is rebuilt, and the two edits bring two
    // refreshes.
    EXPECT_TRUE(visual.rebuilt.empty());
    EXPECT_EQ(visual.refreshes, 2);

    Undo().Undo();
    // One undo takes back both edits and restores the width of 1/3 exactly, not as the 0.333333 of
    // the field.
    EXPECT_EQ(Grass().GetLayer(0), MakeLayer(0));
    EXPECT_EQ(Text("m_pGrassWidth"), EdText("0.333333"));
    EXPECT_EQ(Text("m_pGrassHeight"), EdText("2.5"));
    // The next edit after the undo is recorded anew.
    EXPECT_NE(panel->GetPendingEntry(), nullptr);
    Undo().Redo();
    EXPECT_EQ(Text("m_pGrassHeight"), EdText("7"));
    EXPECT_EQ(Grass().GetLayer(0).Width, 1.5f);
}

TEST_F(EdGrassParameterWidgetTest, AnUndoOfAHiddenLayerLeavesTheFieldsAndOtherLayersAreUntouched) {
    Enter("m_pGrassWidth", "1.5");
    ShowLayer(1);
    // A marker: had the undo of layer 0 refilled the panel, this 9 would have become layer 1's 2.5
    // + 1 = 3.5.
    Field("m_pGrassHeight")->setText(EdText("9"));  // typed, not applied
    Undo().Undo();
    EXPECT_EQ(map.grassLayers, std::vector<u32>{0});
    EXPECT_EQ(Grass().GetLayer(0), MakeLayer(0));
    EXPECT_EQ(Text("m_pGrassHeight"), EdText("9"));
    EXPECT_EQ(Grass().GetLayer(1), MakeLayer(1));
    EXPECT_EQ(Grass().GetLayer(2), MakeLayer(2));
}

TEST_F(EdGrassParameterWidgetTest, LeavingAnUnchangedFieldFirstPushesAnEntryThatRestoresTheRecord) {
    // Losing focus applies the panel's fields whether or not their text has changed, so even this
    // pushes the waiting entry.
    LoseFocus(Field("m_pWindSpeed"));
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo grass modifications");
    // The fields hold 6 digits: the width of 1/3 comes back from its field rounded.
    CGdGrass::SGrassLayer shown = MakeLayer(0);
    shown.Width = 0.333333f;
    EXPECT_EQ(Grass().GetLayer(0), shown);
    // Later focus losses apply too, but without another entry.
    Field("m_pWindSpeed")->setText(EdText("3"));
    LoseFocus(Field("m_pWindSpeed"));
    EXPECT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Grass().GetLayer(0).WindWobbelSpeed, 3.0f);
    Undo().Undo();
    // The entry holds the record from when the layer was shown, so the undo brings back both the
    // wind speed and the unrounded width.
    EXPECT_EQ(Grass().GetLayer(0), MakeLayer(0));
}

TEST_F(EdGrassParameterWidgetTest, TheValidatorsLimitTypingAndTextThatIsNoNumberStoresZero) {
    const struct {
        const char* field;
        const char* typed;
        const char* shown;
    } rows[] = {
        {"m_pMaxGrassCount", "129", "12"},       // up to 128
        {"m_pMaxGrassCount", "128", "128"},
        {"m_pGrassWidth", "10.5", "10."},        // 0 to 10
        {"m_pGrassWidth", "1.23456", "1.234"},   // 3 decimals
        {"m_pGrassHeightVariance", "2", ""},     // 0 to 1
        {"m_pWindInfluenceRadius", "-1", "1"},   // no negative numbers
        {"m_pWindLuminanceModulator", "-7x", "-7x"},  // no validator
    };
    for (const auto& row : rows) {
        QLineEdit* field = Field(row.field);
        field->clear();
        // Typing 129 stops at 12, because 129 would pass 128; typing −1 leaves 1, because only the
        // minus is refused.
        QTest::keyClicks(field, QString::fromLatin1(row.typed));
        EXPECT_EQ(field->text(), EdText(row.shown)) << row.field << " " << row.typed;
    }
    // The letters are refused, so the field stays empty and stores 0. Return applies the panel's
    // other fields too, which is why the texts left by the loop reach the layer: 1 as the radius,
    // 128 as the count and −7x, no number, as 0.
    Enter("m_pColorVariance", "abc");
    EXPECT_EQ(Grass().GetLayer(0).ColorVariance, 0.0f);
    EXPECT_EQ(Grass().GetLayer(0).WindLuminanceModulator, 0.0f);  // "-7x"
    EXPECT_EQ(Grass().GetLayer(0).WindWobbelRadius, 1.0f);
    EXPECT_EQ(Grass().GetLayer(0).MaxGrassCount, 128u);
}

TEST_F(EdGrassParameterWidgetTest, TheColourDialogStartsAtWhiteAndTheColourRoundTrips) {
    prompt.PushColor(QColor(255, 128, 0));
    EdFindChild<QPushButton>(*panel, "m_pColorButton")->click();
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Records()[0].initial, QColor(Qt::white));
    const CMatVector3 stored = Grass().GetLayer(0).BladeColor;
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_NEAR(stored.y, 0.502f, 1e-4f);
    EXPECT_EQ(stored.z, 0.0f);
    EXPECT_EQ(ButtonColour(), QColor(255, 128, 0));
    EXPECT_EQ(Undo().GetCount(), 1u);
    // This goes from the stored float back to 0 to 255 with truncation. Had the stored value come
    // out slightly under 128 / 255, the button would now show 127.
    panel->OnMapChanged();
    EXPECT_EQ(ButtonColour(), QColor(255, 128, 0));

    // Cancelled: nothing changes, and the dialog starts at white again.
    Grass().SetLayer(MakeLayer(0), 0);
    panel->OnMapChanged();
    // No colour is queued for this click, which the prompt answers as a cancel. White comes up
    // although the layer has a colour of its own.
    EdFindChild<QPushButton>(*panel, "m_pColorButton")->click();
    ASSERT_EQ(prompt.Records().size(), 2u);
    EXPECT_EQ(prompt.Records()[1].initial, QColor(Qt::white));
    EXPECT_EQ(Grass().GetLayer(0), MakeLayer(0));
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdGrassParameterWidgetTest, AChosenTextureKeepsThePathAfterTheFirstRedistAndOthersAreIgnored) {
    auto* choose = EdFindChild<QPushButton>(*panel, "m_pBtnSelectTexture");
    const struct {
        const char* answer;
        const char* stored;
    } rows[] = {
        {"/data/a/redist/b/redist/c.dds", "b/redist/c.dds"},
        {"/data/elsewhere/d.dds", "b/redist/c.dds"},  // no "redist/": ignored
        {"", "b/redist/c.dds"},                       // cancelled
    };
    // The first answer has two redist folders: what follows the first one is kept, inner redist/
    // included. The next two rows must leave that result alone.
    for (const auto& row : rows) {
        prompt.PushFile(EdText(row.answer));
        choose->click();
        EXPECT_EQ(Grass().GetLayer(0).BladeTextureFilename, row.stored) << row.answer;
        EXPECT_EQ(Text("m_pTextureFile"), EdText(row.stored)) << row.answer;
    }
    const auto& request = prompt.Records().at(0);
    EXPECT_EQ(request.caption, EdText("Enter Filename"));
    EXPECT_EQ(request.startFolder, EdText("base/"));
    EXPECT_EQ(request.filter, EdText("*.*"));
    EXPECT_EQ(request.objectName, EdText("Select Texture File"));
    // Three clicks but one rebuild: an ignored or cancelled choice does not reload the texture.
    EXPECT_EQ(visual.rebuilt, std::vector<uint32_t>{0});

    // A typed name reloads the texture as well.
    ShowLayer(2);
    Enter("m_pTextureFile", "gfx/other.dds");
    EXPECT_EQ(Grass().GetLayer(2).BladeTextureFilename, "gfx/other.dds");
    EXPECT_EQ(visual.rebuilt, (std::vector<uint32_t>{0, 2}));
    // One entry for layer 0 and one for layer 2, since showing a layer begins a new one.
    EXPECT_EQ(Undo().GetCount(), 2u);
}

TEST_F(EdGrassParameterWidgetTest, WipeClearsOnlyTheShownLayerWithoutAnUndoEntry) {
    for (uint32_t layer = 0; layer < CGdGrass::kLayerCount; ++layer) {
        Grass().SetDensity(layer, 1, 2, 50);
        Grass().SetDensity(layer, 15, 15, 60);
    }
    ShowLayer(1);
    EdFindChild<QPushButton>(*panel, "m_pWipeGrassDensity")->click();
    const auto& wiped = Grass().GetDensityMap(1);
    EXPECT_EQ(wiped.At(1, 2), 0);
    EXPECT_EQ(wiped.At(15, 15), 0);
    for (uint32_t layer : {0u, 2u}) EXPECT_EQ(Grass().GetDensityMap(layer).At(1, 2), 50) << layer;
    // Wiping pushes nothing, so the undo list offers no way back to the old densities.
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_EQ(visual.refreshes, 1);
    // Without a grass visual the wipe works alike.
    IVisGrass::Set(nullptr);
    ShowLayer(2);
    EdFindChild<QPushButton>(*panel, "m_pWipeGrassDensity")->click();
    EXPECT_EQ(Grass().GetDensityMap(2).At(15, 15), 0);
    EXPECT_EQ(Grass().GetDensityMap(0).At(15, 15), 60);
}

TEST_F(EdGrassParameterWidgetTest, AMapChangeShowsTheBoxsLayerAgain) {
    ShowLayer(1);
    // Layer 2's record goes into slot 1 behind the panel's back: the box stays at 1 while the text
    // turns to grass2.
    Grass().SetLayer(MakeLayer(2), 1);
    panel->OnMapChanged();
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(Text("m_pTextureFile"), EdText("gfx/grass2.dds"));
    EXPECT_NE(panel->GetPendingEntry(), nullptr);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

// Records the main window's Wireframe command.
class CWireframeWindow : public CMainWindowBase {
public:
    int wireframes = 0;

protected:
    void OnToggleWireFrame() override { ++wireframes; }
};

TEST_F(EdGrassParameterWidgetTest, CtrlWWipesInsideThePanelAndCyclesTheWireframeElsewhere) {
    CWireframeWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* view = new QLineEdit(central);
    layout->addWidget(view);
    // Now the window's widget tree would delete the panel, which the fixture's unique_ptr owns.
    // The parent must be taken off again before window goes out of scope, or the panel would be
    // deleted twice.
    panel->setParent(central);
    layout->addWidget(panel.get());
    window.setCentralWidget(central);
    window.show();
    window.activateWindow();
    // setFocus only takes effect in an active window, and the shortcut is resolved by where the
    // focus is, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kEdWindowActiveMs));
    Grass().SetDensity(0, 3, 3, 70);

    // The line edit lies beside the panel, so the window's own Ctrl+W runs and the density stays.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(window.wireframes, 1);
    EXPECT_EQ(Grass().GetDensityMap(0).At(3, 3), 70);

    QLineEdit* field = Field("m_pWindSpeed");
    field->setFocus();
    // The same keys inside the panel: the count of 1 stays, so just one of the two commands runs,
    // and layer 0, the one shown, is wiped.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(window.wireframes, 1);
    EXPECT_EQ(Grass().GetDensityMap(0).At(3, 3), 0);
    panel->setParent(nullptr);  // the fixture deletes it
}

class EdGrassSettingsTest : public ::testing::Test {
protected:
    // Order matters: the application has to exist before the panel, and the view before it too, so
    // that it would catch anything sent during construction.
    QApplication& app = EdFormApplication();
    CRecordingView view;
    CEdGrassSettings panel{nullptr};
};

TEST_F(EdGrassSettingsTest, EveryChangeSendsTheWholeRecordToTheGrassTool) {
    EXPECT_TRUE(view.values.empty());
    EXPECT_EQ(panel.GetToolType(), CEdMouseTool::eGrass);
    EdFindChild<QSpinBox>(panel, "m_pAdditiveValue")->setValue(33);
    ASSERT_EQ(view.values.size(), 1u);
    EXPECT_EQ(view.values[0].first, CEdMouseTool::eGrass);
    const CRecordingView::Value& first = view.values[0].second;
    // slot[0] carries the strength and slot[1] the layer index; snapToGrid is 1 when Fixed is
    // chosen, spray is 1 for density manipulation, and stepMode is 1 for single steps.
    EXPECT_EQ(first.slot[0], 33);
    EXPECT_EQ(first.slot[1], 0);
    EXPECT_EQ(first.snapToGrid, 0);
    EXPECT_EQ(first.spray, 1);
    EXPECT_EQ(first.stepMode, 0);

    EdFindChild<QRadioButton>(panel, "m_pFixedHeight")->click();
    auto* layers = EdFindChild<QComboBox>(panel, "m_pComboGrassLayer");
    layers->setCurrentIndex(2);
    emit layers->activated(2);
    EdFindChild<QCheckBox>(panel, "m_pCheckBoxSingleStep")->setChecked(true);
    const CRecordingView::Value& last = view.values.back().second;
    // The value comes from the fixed box, still at its default 40; the 33 belongs to the additive
    // box and is no longer used.
    EXPECT_EQ(last.slot[0], 40);
    EXPECT_EQ(last.slot[1], 2);
    EXPECT_EQ(last.snapToGrid, 1);
    EXPECT_EQ(last.spray, 1);
    EXPECT_EQ(last.stepMode, 1);
    // The choice also goes into the session, not only into the tool's record.
    EXPECT_EQ(view.session.GetGrassLayer(), 2);
    EXPECT_EQ(view.Tools(), std::vector<int>(view.values.size(), CEdMouseTool::eGrass));
    EXPECT_TRUE(view.switches.empty());

    layers->setCurrentIndex(1);
    emit layers->activated(1);
    EXPECT_EQ(view.session.GetGrassLayer(), 1);
}

TEST_F(EdGrassSettingsTest, FineTunerDisablesTheDensityGroupAndSendsMaskMode) {
    auto* density = EdFindChild<QGroupBox>(panel, "m_pGroupDensity");
    EdFindChild<QRadioButton>(panel, "m_pCheckErasor")->click();
    EXPECT_FALSE(density->isEnabled());
    // spray doubles as the mode flag: 0 for the fine tuner, back to 1 for density manipulation.
    EXPECT_EQ(view.values.back().second.spray, 0);
    EXPECT_TRUE(EdFindChild<QRadioButton>(panel, "m_pCheckErasor")->isChecked());
    EdFindChild<QRadioButton>(panel, "m_pCheckDensity")->click();
    EXPECT_TRUE(density->isEnabled());
    EXPECT_EQ(view.values.back().second.spray, 1);
}

TEST_F(EdGrassParameterWidgetTest, TheTwoLayerBoxesAreIndependent) {
    CRecordingView view;
    CEdGrassSettings settings{nullptr};
    auto* layers = EdFindChild<QComboBox>(settings, "m_pComboGrassLayer");
    layers->setCurrentIndex(2);
    emit layers->activated(2);
    // The settings box now says 2 and the panel still 0; then the panel goes to 1 and the settings
    // box keeps 2.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(Text("m_pTextureFile"), EdText("gfx/grass0.dds"));
    ShowLayer(1);
    EXPECT_EQ(layers->currentIndex(), 2);
}

}  // namespace
