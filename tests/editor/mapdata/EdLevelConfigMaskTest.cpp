/*
 * Checks the level config dialog from its bare form up to its effect on the map's data and the
 * undo history. The fixture builds an empty editor map and a dialog over it for each test. Tests
 * put values into the world and the map info, open the dialog with Popup, edit its controls by
 * object name and press its buttons. The results are read back through an undo command's state
 * snapshot, so one comparison covers world and map info together. Message boxes and file choices
 * go through the scripted prompt, whose answers have to be queued before the action that asks for
 * them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>
#include <string>
#include <vector>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdLevelConfigMask.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoLevelConfig.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTestKit.h"
#include "LogMapInfo.h"

namespace {

// A new editor map, the dialog in front of it and a scripted prompt.
class EdLevelConfigMaskTest : public ::testing::Test {
protected:
    EdLevelConfigMaskTest() {
        // Qt needs its application object before the first widget is constructed, so this call
        // comes ahead of the dialog.
        EdFormApplication();
        logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, 64, 64, 0);
        mask = std::make_unique<CEdLevelConfigMask>(nullptr, logic.get());
    }
    // The dialog was given a raw pointer to the map, so it goes first and the map second. The
    // singletons are torn down last, which lets the next test start with a fresh world and an
    // empty undo history.
    ~EdLevelConfigMaskTest() override {
        mask.reset();
        logic.reset();
        EdDestroyMapSingletons();
    }

    CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }
    CLogMapInfo& Info() { return logic->GetMapInfo(); }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    // Reads the game's present values by letting a throwaway undo command store them. The command
    // is not handed to the undo manager, so taking a snapshot leaves the entry count alone and can
    // be done between any two steps.
    CEdUndoRedoLevelConfig::SState Current() {
        CEdUndoRedoLevelConfig probe("probe", logic.get());
        probe.StoreState();
        return probe.GetState();
    }
    // Looks the control up below the dialog on every call, so a test needs no pointers of its own
    // and names controls exactly as the form does.
    template <typename T>
    T* Child(const char* name) {
        return EdFindChild<T>(*mask, name);
    }
    QLineEdit* Field(const char* name) { return Child<QLineEdit>(name); }
    QComboBox* MapType() { return Child<QComboBox>("m_pMapType"); }
    QSpinBox* Spin(const char* name) { return Child<QSpinBox>(name); }
    void Save() { Child<QPushButton>("m_pSave")->click(); }
    // Picks the map type as a user does, so the combo's activation reaches the dialog.
    void ChooseMapType(int index) {
        // The index is set before the signal goes out, so a slot that reads the combo already sees
        // the new choice. Qt does not emit activated for a change made by code, hence the separate
        // emit.
        MapType()->setCurrentIndex(index);
        emit MapType()->activated(index);
    }

    // Values unlike a new map's in every field, far atmosphere names included.
    void FillGameData() {
        // Sounds is ordered day close, day far, night close, night far. The dialog works with
        // indexes 0 and 2, while 1 and 3 belong to the disabled far fields.
        CGdWorld::SLevelConfig names;
        names.Sounds[0] = "atmo/day_close.wav";
        names.Sounds[1] = "atmo/day_far.wav";
        names.Sounds[2] = "atmo/night_close.wav";
        names.Sounds[3] = "atmo/night_far.wav";
        World().SetLevelConfig(names);
        World().SetMusicOpener("music/intro.ogg");
        World().SetMusicLoop("music/loop.ogg");
        // Any value other than zero ticks the cutscene box. Using 7 instead of 1 makes it visible
        // that a save writes back a plain 1.
        World().SetMusicWaitForCutScene(7);
        Info().SetMapType(2);
        // The \xe9 is a single Latin-1 byte and shows whether the text is converted correctly on
        // its way to the field. The escape ends there because the following n is not a hex digit.
        Info().SetSaveGameName("Saved \xe9name");
        Info().SetInGameName("Shown name");
        Info().SetLoadingText("Line one\nLine two");
        Info().SetLevelRange(4, 17);
    }

    // Members are destroyed in reverse order of declaration, so the recorder outlives the map and
    // the dialog, and the trigger outlives the map that holds its address.
    TestMessageBoxRecorder criticalErrors;
    CLogTriggerEditor trigger{10.0f};
    std::unique_ptr<CLogTypeEditorEmptyMap> logic;
    CEdScriptedPrompt prompt;
    std::unique_ptr<CEdLevelConfigMask> mask;
};

// Works on the base form alone, without map data, so it pins down what the layout itself supplies
// before the derived dialog fills or switches anything.
TEST_F(EdLevelConfigMaskTest, TheFormKeepsItsNamesTextsRangesAndTabOrder) {
    CEdWarningCatcher warnings;
    CEdLevelConfigMaskBase form;
    EXPECT_EQ(form.objectName(), EdText("CEdLevelConfigMaskBase"));
    EXPECT_EQ(form.windowTitle(), EdText("Level Config"));
    // The size is a lower bound, since fonts and style may make the layout larger.
    EXPECT_GE(form.width(), 618);
    EXPECT_GE(form.height(), 327);
    EXPECT_FALSE(form.isModal());
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"m_pLabelMapType", "Map Type"},
                 {"m_pLabelMapNameSavegame", "MapName Savegame"},
                 {"m_pLabelMapNameIngame", "MapName Ingame"},
                 {"m_pLabelLoadingText", "Loading Text"},
                 {"m_pLabelCoopMinLevel", "Min. Level"},
                 {"m_pLabelCoopMaxLevel", "Max. Level"},
                 {"m_pLabelIntro", "Intro Track"},
                 {"m_pLabelPlatform", "Platform Track"},
                 {"m_pLabelDayClose", "Day Close"},
                 {"m_pLabelDayFar", "Day Far"},
                 {"m_pLabelNightClose", "Night Close"},
                 {"m_pLabelNightFar", "Night Far"}};
    for (const auto& row : texts) EXPECT_EQ(EdFindChild<QLabel>(form, row.name)->text(), EdText(row.text));
    const struct {
        const char* name;
        const char* title;
    } groups[] = {{"m_pGroupMapInfos", "Map Infos"},
                  {"m_pGroupCoop", "Coop Settings"},
                  {"m_pGroupSound", "Sound Setup"},
                  {"m_pGroupMusicAtmo", "Atmo"}};
    for (const auto& row : groups)
        EXPECT_EQ(EdFindChild<QGroupBox>(form, row.name)->title(), EdText(row.title));
    EXPECT_EQ(EdFindChild<QCheckBox>(form, "m_pCutscene")->text(), EdText("wait for cutscene"));
    EXPECT_EQ(EdFindChild<QPushButton>(form, "m_pSave")->text(), EdText("Save"));
    EXPECT_EQ(EdFindChild<QPushButton>(form, "m_pCancel")->text(), EdText("Cancel"));

    auto* type = EdFindChild<QComboBox>(form, "m_pMapType");
    ASSERT_EQ(type->count(), 3);
    EXPECT_EQ(QStringList({type->itemText(0), type->itemText(1), type->itemText(2)}),
              EdTexts({"Campaign", "PVP", "Coop"}));
    for (const char* name : {"m_pCoopMinLevel", "m_pCoopMaxLevel"}) {
        EXPECT_EQ(EdFindChild<QSpinBox>(form, name)->minimum(), 0) << name;
        EXPECT_EQ(EdFindChild<QSpinBox>(form, name)->maximum(), 30) << name;
    }
    // The starting values are the two ends of the permitted range, so an untouched form covers
    // levels 0 to 30.
    EXPECT_EQ(EdFindChild<QSpinBox>(form, "m_pCoopMinLevel")->value(), 0);
    EXPECT_EQ(EdFindChild<QSpinBox>(form, "m_pCoopMaxLevel")->value(), 30);
    EXPECT_TRUE(EdFindChild<QPlainTextEdit>(form, "m_pLoadingText") != nullptr);

    // Only the far rows are disabled, label, field and button alike.
    const char* rows[][3] = {{"m_pLabelIntro", "m_pIntro", "m_pBtnSelectIntro"},
                             {"m_pLabelPlatform", "m_pPlatform", "m_pBtnSelectPlatform"},
                             {"m_pLabelDayClose", "m_pDayClose", "m_pBtnSelectDayClose"},
                             {"m_pLabelDayFar", "m_pDayFar", "m_pBtnSelectDayFar"},
                             {"m_pLabelNightClose", "m_pNightClose", "m_pBtnSelectNightClose"},
                             {"m_pLabelNightFar", "m_pNightFar", "m_pBtnSelectNightFar"}};
    for (const auto& row : rows) {
        // The field's name decides what is expected of the whole row: m_pDayFar contains "Far" and
        // must be disabled, m_pIntro does not and must be enabled.
        const bool far = std::string(row[1]).find("Far") != std::string::npos;
        EXPECT_EQ(EdFindChild<QWidget>(form, row[0])->isEnabled(), !far) << row[0];
        EXPECT_EQ(EdFindChild<QWidget>(form, row[1])->isEnabled(), !far) << row[1];
        EXPECT_EQ(EdFindChild<QPushButton>(form, row[2])->text(), EdText("->")) << row[2];
        EXPECT_EQ(EdFindChild<QWidget>(form, row[2])->isEnabled(), !far) << row[2];
    }

    // A disabled caption stays readable on the caption colour.
    const QPalette farCaption = EdFindChild<QLabel>(form, "m_pLabelNightFar")->palette();
    // Lightness runs from 0 to 255 and the difference is signed, so the background has to be the
    // lighter one. For example, 200 behind 120 gives 80 and passes, while the reverse gives -80
    // and fails.
    EXPECT_GE(farCaption.color(QPalette::Disabled, QPalette::Window).lightness() -
                  farCaption.color(QPalette::Disabled, QPalette::WindowText).lightness(),
              60);

    // The four far controls come after Cancel. They stay in the focus chain although they are
    // disabled, so their place can be checked like the others.
    const char* order[] = {"m_pMapType",
                           "m_pMapNameSavegame",
                           "m_pMapNameIngame",
                           "m_pLoadingText",
                           "m_pCoopMinLevel",
                           "m_pCoopMaxLevel",
                           "m_pIntro",
                           "m_pBtnSelectIntro",
                           "m_pPlatform",
                           "m_pBtnSelectPlatform",
                           "m_pCutscene",
                           "m_pDayClose",
                           "m_pBtnSelectDayClose",
                           "m_pNightClose",
                           "m_pBtnSelectNightClose",
                           "m_pSave",
                           "m_pCancel",
                           "m_pDayFar",
                           "m_pBtnSelectDayFar",
                           "m_pNightFar",
                           "m_pBtnSelectNightFar"};
    // Compares each control with its predecessor's next named neighbour, starting at 1 because the
    // first entry has no predecessor here. The focus chain is a ring, so the skipping loop ends
    // once it reaches another named control that takes focus.
    for (size_t i = 1; i < std::size(order); ++i) {
        QWidget* next = EdFindChild<QWidget>(form, order[i - 1])->nextInFocusChain();
        // Labels and groups take no focus; a spin box's own editor follows it in the chain.
        while (next->focusPolicy() == Qt::NoFocus || !next->objectName().startsWith(u"m_p"))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, EdFindChild<QWidget>(form, order[i])) << order[i - 1];
    }

    // The form's own slots only warn; the buttons reach them.
    warnings.Take();
    for (const char* button : {"m_pSave", "m_pCancel", "m_pBtnSelectIntro", "m_pBtnSelectPlatform",
                               "m_pBtnSelectNightClose", "m_pBtnSelectDayClose"})
        EdFindChild<QPushButton>(form, button)->click();
    // A click on a disabled button does nothing in Qt, so the two far slots are called directly.
    // The expected list follows the order of the calls, with night close ahead of day close.
    form.OnSelectAtmoNightFar();
    form.OnSelectAtmoDayFar();
    emit type->activated(1);
    EXPECT_EQ(warnings.Take(),
              EdTexts({"CEdLevelConfigMaskBase::OnSave(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnCancel(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnSelectIntro(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnSelectPlatform(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnSelectAtmoNightClose(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnSelectAtmoDayClose(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnSelectAtmoNightFar(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnSelectAtmoDayFar(): Not implemented yet",
                       "CEdLevelConfigMaskBase::OnMapTypeChanged(): Not implemented yet"}));
}

TEST_F(EdLevelConfigMaskTest, PopupFillsEveryControlAndOnlyCoopEnablesTheCoopGroup) {
    EXPECT_EQ(mask->objectName(), EdText("CEdLevelConfigMask"));
    EXPECT_TRUE(mask->isModal());
    FillGameData();
    // Text typed before the popup shows that Popup leaves this field alone; an empty field could
    // not tell that apart from being filled with nothing.
    Field("m_pDayFar")->setText(EdText("typed far"));
    mask->Popup();
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(MapType()->currentIndex(), 2);
    EXPECT_EQ(Field("m_pMapNameSavegame")->text(), QString::fromLatin1("Saved \xe9name"));
    EXPECT_EQ(Field("m_pMapNameIngame")->text(), EdText("Shown name"));
    EXPECT_EQ(Child<QPlainTextEdit>("m_pLoadingText")->toPlainText(), EdText("Line one\nLine two"));
    EXPECT_EQ(Spin("m_pCoopMinLevel")->value(), 4);
    EXPECT_EQ(Spin("m_pCoopMaxLevel")->value(), 17);
    EXPECT_EQ(Field("m_pIntro")->text(), EdText("music/intro.ogg"));
    EXPECT_EQ(Field("m_pPlatform")->text(), EdText("music/loop.ogg"));
    // The stored value is 7, so the box is ticked for a nonzero value and not just for 1.
    EXPECT_TRUE(Child<QCheckBox>("m_pCutscene")->isChecked());
    EXPECT_EQ(Field("m_pDayClose")->text(), EdText("atmo/day_close.wav"));
    EXPECT_EQ(Field("m_pNightClose")->text(), EdText("atmo/night_close.wav"));
    // The far fields are not filled.
    EXPECT_EQ(Field("m_pDayFar")->text(), EdText("typed far"));
    EXPECT_TRUE(Field("m_pNightFar")->text().isEmpty());

    auto* coop = Child<QGroupBox>("m_pGroupCoop");
    EXPECT_TRUE(coop->isEnabled());
    const bool enabled[] = {false, false, true};
    // The sequence passes through both changes, from 1 to 2 where the group is switched on and
    // from 2 back to 0 where it is switched off again.
    for (int index : {0, 1, 2, 0}) {
        ChooseMapType(index);
        EXPECT_EQ(coop->isEnabled(), enabled[index]) << index;
        // Qt disables the children of a disabled group box, so the spin box follows its group
        // without being switched itself.
        EXPECT_EQ(Spin("m_pCoopMaxLevel")->isEnabled(), enabled[index]) << index;
    }

    // Cancel writes nothing, and the next popup drops the edits.
    Field("m_pIntro")->setText(EdText("changed"));
    // The game data changes behind the open dialog. The snapshot is taken after that, so a
    // difference following Cancel could only come from Cancel, and the second popup has new values
    // to show.
    World().SetMusicWaitForCutScene(0);
    Info().SetMapType(1);
    const CEdUndoRedoLevelConfig::SState before = Current();
    Child<QPushButton>("m_pCancel")->click();
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(Undo().GetCount(), 0u);
    mask->Popup();
    // Popup reads the game data afresh each time: the typed "changed" gives way to the stored
    // track, and the box and map type follow the values set above.
    EXPECT_EQ(Field("m_pIntro")->text(), EdText("music/intro.ogg"));
    EXPECT_FALSE(Child<QCheckBox>("m_pCutscene")->isChecked());
    EXPECT_EQ(MapType()->currentIndex(), 1);
    EXPECT_FALSE(coop->isEnabled());
}

// Goes through a refused save, a corrected one and one for another map type, and counts prompts
// and undo entries along the way.
TEST_F(EdLevelConfigMaskTest, ACoopMaximumBelowTheMinimumIsRefusedOnlyForCoop) {
    mask->Popup();
    ChooseMapType(2);
    Spin("m_pCoopMinLevel")->setValue(12);
    // 11 against 12 is the narrowest reversed range, so this tests the limit itself. The edited
    // name below would show up in the snapshot if a refused save wrote part of the form.
    Spin("m_pCoopMaxLevel")->setValue(11);
    Field("m_pMapNameIngame")->setText(EdText("not yet"));
    const CEdUndoRedoLevelConfig::SState before = Current();
    Save();
    // Stops the test when no box was shown, because Last needs a record to return.
    ASSERT_EQ(prompt.Records().size(), 1u);
    const CEdScriptedPrompt::SRecord& box = prompt.Last();
    EXPECT_EQ(box.kind, CEdScriptedPrompt::EKind::Box);
    EXPECT_EQ(box.boxKind, CEdPrompt::EBoxKind::Information);
    EXPECT_EQ(box.parent, mask.get());
    EXPECT_EQ(box.caption, EdText("Settings Error"));
    EXPECT_EQ(box.text, EdText("The Coop max. level is below the min. level."));
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(Undo().GetCount(), 0u);
    // The dialog stays open with its input, so correcting the maximum is enough for the next save,
    // which also stores the name typed earlier.
    EXPECT_TRUE(mask->isVisible());

    // Equal ends are a valid range.
    Spin("m_pCoopMaxLevel")->setValue(12);
    Save();
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(Info().GetMapType(), 2);
    EXPECT_EQ(Info().GetLevelMin(), 12);
    EXPECT_EQ(Info().GetLevelMax(), 12);
    EXPECT_EQ(Info().GetInGameName(), "not yet");

    // Outside "Coop" the reversed range is stored as it stands.
    mask->Popup();
    ChooseMapType(1);
    // The spin boxes do not limit each other, and setValue works although the group is disabled
    // for this map type, so 20 to 3 can reach the save.
    Spin("m_pCoopMinLevel")->setValue(20);
    Spin("m_pCoopMaxLevel")->setValue(3);
    Save();
    EXPECT_FALSE(mask->isVisible());
    // Still the one box from the refused save, so this save asked nothing.
    EXPECT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(Info().GetMapType(), 1);
    EXPECT_EQ(Info().GetLevelMin(), 20);
    EXPECT_EQ(Info().GetLevelMax(), 3);
    // The two accepted saves made one entry each, and the refused one added none.
    EXPECT_EQ(Undo().GetCount(), 2u);
}

// Builds a chain of three states, before, unchanged and after, with one save between neighbours,
// then walks it back and forth through the undo manager.
TEST_F(EdLevelConfigMaskTest, EverySavePushesOneEntryThatUndoesAndRedoesEveryValueTogether) {
    FillGameData();
    const CEdUndoRedoLevelConfig::SState before = Current();
    mask->Popup();
    Save();
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo modifying level config");
    // Even an unchanged save empties the far names.
    CEdUndoRedoLevelConfig::SState unchanged = before;
    unchanged.levelConfig.Sounds[1].clear();
    unchanged.levelConfig.Sounds[3].clear();
    // The checkbox holds just on or off, so the 7 from the game data comes back as 1.
    unchanged.musicWaitForCutScene = 1;
    EXPECT_EQ(Current(), unchanged);

    mask->Popup();
    ChooseMapType(0);
    Field("m_pMapNameSavegame")->setText(EdText("save two"));
    Field("m_pMapNameIngame")->setText(EdText("ingame two"));
    Child<QPlainTextEdit>("m_pLoadingText")->setPlainText(EdText("loading two"));
    Spin("m_pCoopMinLevel")->setValue(9);
    // A maximum of 2 below a minimum of 9 is accepted because the map type was switched to index
    // 0, where the Coop check does not apply.
    Spin("m_pCoopMaxLevel")->setValue(2);
    Field("m_pIntro")->setText(EdText("typed intro.wav"));
    // Backslashes, mixed case and the space must arrive unaltered, as typed text is stored without
    // the path handling of the file choosers.
    Field("m_pPlatform")->setText(EdText("Music\\Loop Two.OGG"));
    Child<QCheckBox>("m_pCutscene")->setChecked(false);
    Field("m_pDayClose")->setText(EdText("day two"));
    Field("m_pNightClose")->setText(EdText("night two"));
    Field("m_pDayFar")->setText(EdText("never stored"));
    Save();
    ASSERT_EQ(Undo().GetCount(), 2u);
    const CEdUndoRedoLevelConfig::SState after = Current();
    // Starts from a default state, so members not set here must match the defaults after the save.
    // That includes the empty far sounds, despite the text typed into Day Far, and the cutscene
    // value of 0 from the cleared box.
    CEdUndoRedoLevelConfig::SState expected;
    // A snapshot taken by StoreState carries this mark, so a state built by hand needs it to
    // compare equal.
    expected.stored = 1;
    expected.musicOpener = "typed intro.wav";
    expected.musicLoop = "Music\\Loop Two.OGG";
    expected.levelConfig.Sounds[0] = "day two";
    expected.levelConfig.Sounds[2] = "night two";
    // The state uses its own names for the three texts: name is the savegame name, description the
    // ingame name and thirdText the loading text.
    expected.name = "save two";
    expected.description = "ingame two";
    expected.thirdText = "loading two";
    expected.levelMin = 9;
    expected.levelMax = 2;
    EXPECT_EQ(after, expected);

    // The first undo returns to the result of the first save, not to the original data. The second
    // also brings back the far names and the 7 that the first save had replaced.
    Undo().Undo();
    EXPECT_EQ(Current(), unchanged);
    Undo().Undo();
    EXPECT_EQ(Current(), before);
    Undo().Redo();
    Undo().Redo();
    EXPECT_EQ(Current(), after);
}

// Calls the slots through member pointers, so the far choosers are covered too although their
// buttons are disabled.
TEST_F(EdLevelConfigMaskTest, EachChooserKeepsThePathAfterTheFirstRedistFolder) {
    using TSlot = void (CEdLevelConfigMask::*)();
    const struct {
        TSlot slot;
        const char* field;
    } choosers[] = {{&CEdLevelConfigMask::OnSelectIntro, "m_pIntro"},
                    {&CEdLevelConfigMask::OnSelectPlatform, "m_pPlatform"},
                    {&CEdLevelConfigMask::OnSelectAtmoDayClose, "m_pDayClose"},
                    {&CEdLevelConfigMask::OnSelectAtmoDayFar, "m_pDayFar"},
                    {&CEdLevelConfigMask::OnSelectAtmoNightClose, "m_pNightClose"},
                    {&CEdLevelConfigMask::OnSelectAtmoNightFar, "m_pNightFar"}};
    for (const auto& row : choosers) {
        QLineEdit* field = Field(row.field);
        field->setText(EdText("kept"));
        // The path contains "redist/" twice. Cutting after the first leaves
        // "sound/redist/atmo/wind.wav", whereas cutting after the last would leave
        // "atmo/wind.wav".
        prompt.PushFile(EdText("/data/redist/sound/redist/atmo/wind.wav"));
        (mask.get()->*row.slot)();
        EXPECT_EQ(field->text(), EdText("sound/redist/atmo/wind.wav")) << row.field;
        const CEdScriptedPrompt::SRecord& request = prompt.Last();
        EXPECT_EQ(request.kind, CEdScriptedPrompt::EKind::File);
        EXPECT_EQ(request.parent, mask.get());
        EXPECT_EQ(request.caption, EdText("Enter Filename"));
        EXPECT_EQ(request.objectName, EdText("Select Sound File"));
        EXPECT_EQ(request.filter, EdText("*.*"));
        EXPECT_EQ(request.startFolder, EdText("base/sound/"));

        // A path outside "redist/" and a cancel leave the field as it was.
        prompt.PushFile(EdText("/data/sound/atmo/rain.wav"));
        (mask.get()->*row.slot)();
        // An empty file name is how the scripted prompt reports a cancelled choice.
        prompt.PushFile(QString());
        (mask.get()->*row.slot)();
        EXPECT_EQ(field->text(), EdText("sound/redist/atmo/wind.wav")) << row.field;
    }
    // Six choosers with three calls each give 18 requests, so the rejected path and the cancel
    // each asked once and did not ask again.
    EXPECT_EQ(prompt.Records().size(), 18u);
    // The enabled buttons reach their choosers.
    prompt.PushFile(EdText("x/redist/intro.wav"));
    // Clicking tests the connection from button to slot, which the direct calls above bypass.
    Child<QPushButton>("m_pBtnSelectIntro")->click();
    EXPECT_EQ(Field("m_pIntro")->text(), EdText("intro.wav"));
}

}  // namespace
