/*
 * Drives the weather mixer panel and its "Set Weather" dialog through their child widgets, then
 * compares the list rows, the weather manager's schedule and the undo manager. Dialog answers are
 * queued on the scripted prompt before the click that opens the dialog, so a test queues first and
 * clicks second. Rows run opposite to the schedule: the newest entry is on top, and a hidden third
 * column holds the schedule index that ties a row to its entry. A second fixture checks the base
 * forms and the dialog without a map.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTestKit.h"
#include "EdWeatherDialog.h"
#include "EdWeatherMixer.h"
#include "FsFileSystem.h"
#include "GdWeatherManager.h"

namespace {

using TSchedule = std::vector<CGdWeatherManager::SWeatherEntry>;

// Keeps the requested names instead of loading them. An empty name is recorded too, which is how a
// request for the base configuration shows up in a test.
class CRecordingPreview : public IEdWeatherPreview {
public:
    void LoadLitEnvironment(const std::string& weatherFile) override { loaded.push_back(weatherFile); }
    std::vector<std::string> loaded;
};

// A new editor map (whose schedule is empty), the mixer in front of it and a scripted prompt.
class EdWeatherMixerTest : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget. The map is made before the mixer,
    // so the mixer starts with a schedule to read.
    EdWeatherMixerTest() {
        EdFormApplication();
        NewMap();
        mixer = std::make_unique<CEdWeatherMixer>(nullptr, &preview);
        list = EdChildOrNull<QTreeWidget>(*mixer, "m_pWeatherList");
    }
    // The mixer goes while the map still exists, then the map, then the singletons. Tests that
    // expect an undo count of 1 depend on the undo manager being empty when they start.
    ~EdWeatherMixerTest() override {
        mixer.reset();
        logic.reset();
        EdDestroyMapSingletons();
    }

    // The explicit reset destroys the old map before the new one is built; a plain assignment
    // would construct the second while the first was still alive. The mixer is not told, so a test
    // calls OnMapChanged() itself.
    void NewMap() {
        logic.reset();
        logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, 64, 64, 0);
    }
    // Looks the manager up on each call, so it stays right after NewMap(). A manager must exist,
    // as the pointer is dereferenced at once.
    CGdWeatherManager& Schedule() { return *CGdWeatherManager::GetInstance(); }
    // click() runs the connected slot before it returns, including a scripted dialog, so results
    // can be checked on the next line.
    void Click(const char* button) { EdChildOrNull<QPushButton>(*mixer, button)->click(); }

    // "Set Weather" answered with Ok on the given fields.
    void Answer(const char* file, const char* probability) {
        // The callback keeps the two pointers, not copies of the text, and runs at a later click,
        // so the strings must live until then, as literals do. The cast holds only if the next
        // dialog opened is the weather dialog.
        prompt.PushDialog(QDialog::Accepted, [file, probability](QDialog& dialog) {
            static_cast<CEdWeatherDialog&>(dialog).SetFields(EdText(file), EdText(probability));
        });
    }
    // The answer has to be queued first, because the click opens the dialog and uses the answer up
    // before it returns.
    void Add(const char* file, const char* probability = "10") {
        Answer(file, probability);
        Click("m_pBtnWeatherAdd");
    }
    // `row` counts from the top of the list and is not the schedule index: with three entries, row
    // 0 is entry 2.
    void Select(int row) { list->setCurrentItem(list->topLevelItem(row)); }

    // Each row as "file probability index", top first.
    std::vector<std::string> Rows() const {
        // Reads the texts as displayed, so a typed "050" stays distinct from the number 50. The
        // index column can be read although the form hides it.
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows.push_back((row->text(0) + u' ' + row->text(1) + u' ' + row->text(2)).toStdString());
        }
        return rows;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TestMessageBoxRecorder criticalErrors;
    // The map is given this object's address, so it is declared ahead of `logic` and outlives it.
    CLogTriggerEditor trigger{10.0f};
    std::unique_ptr<CLogTypeEditorEmptyMap> logic;
    CEdScriptedPrompt prompt;
    // Must outlive the mixer, which is given its address.
    CRecordingPreview preview;
    std::unique_ptr<CEdWeatherMixer> mixer;
    // Belongs to the mixer as a child widget and is invalid once the mixer is gone.
    QTreeWidget* list = nullptr;
};

// A row finds its schedule entry by the index it stores, so a removal has to renumber the rows of
// the later entries. With a stale index, the edit below would aim at entry 2 of a schedule that
// has only entries 0 and 1.
TEST_F(EdWeatherMixerTest, NewRowsGoOnTopAndRemovalRenumbersSoEditsReachTheirEntry) {
    mixer->show();
    Add("base/data/weather/a.xml", "10");
    Add("base/data/weather/b.xml", "20");
    Add("base/data/weather/c.xml", "30");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/c.xml 30 2", "base/data/weather/b.xml 20 1",
                                                "base/data/weather/a.xml 10 0"}));
    EXPECT_EQ(Schedule().GetSchedule(), (TSchedule{{"base/data/weather/a.xml", 10},
                                                  {"base/data/weather/b.xml", 20},
                                                  {"base/data/weather/c.xml", 30}}));

    // Row 1 is b.xml at index 1. Erasing it moves c.xml from index 2 to 1, and the row's number
    // must follow.
    Select(1);
    Click("m_pBtnWeatherRemove");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/c.xml 30 1", "base/data/weather/a.xml 10 0"}));

    // Row 0 is c.xml, now index 1, so the edit has to replace the second schedule entry and leave
    // a.xml alone.
    Select(0);
    Answer("base/data/weather/d.xml", "40");
    Click("m_pBtnWeatherEdit");
    EXPECT_EQ(Schedule().GetSchedule(),
              (TSchedule{{"base/data/weather/a.xml", 10}, {"base/data/weather/d.xml", 40}}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/d.xml 40 1", "base/data/weather/a.xml 10 0"}));
    // Three adds and one edit opened a dialog; the removal asked nothing.
    ASSERT_EQ(prompt.Records().size(), 4u);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Set Weather"));
    EXPECT_TRUE(criticalErrors.Requests().empty());
}

// The dialog is filled from the row's text, not from the schedule's number, and a rejected dialog
// is ignored even though its fields were changed.
TEST_F(EdWeatherMixerTest, TheEditDialogStartsFromTheRowAndCancelChangesNothing) {
    mixer->show();
    Add("base/data/weather/a.xml", "050");
    QString presetFile, presetProbability;
    // Captures locals by reference, which works because the click below runs the callback while
    // they are in scope. The fields are overwritten before the rejection so that a mixer reading
    // them anyway would be caught.
    prompt.PushDialog(QDialog::Rejected, [&](QDialog& dialog) {
        auto& weather = static_cast<CEdWeatherDialog&>(dialog);
        presetFile = weather.GetFileName();
        presetProbability = weather.GetProbability();
        weather.SetFields(EdText("x.xml"), EdText("1"));
    });
    Select(0);
    Click("m_pBtnWeatherEdit");
    EXPECT_EQ(presetFile, QStringLiteral("base/data/weather/a.xml"));
    // The schedule holds 50 here, so the leading zero can only have come from the row.
    EXPECT_EQ(presetProbability, QStringLiteral("050"));
    EXPECT_EQ(Schedule().GetSchedule(), (TSchedule{{"base/data/weather/a.xml", 50}}));

    // A cancelled add, and edit or remove without a current row, do nothing at all.
    prompt.PushDialog(QDialog::Rejected);
    Click("m_pBtnWeatherAdd");
    list->setCurrentItem(nullptr);
    Click("m_pBtnWeatherEdit");
    Click("m_pBtnWeatherRemove");
    // The first add, the cancelled edit and the cancelled add make three; the two clicks without a
    // current row opened nothing.
    EXPECT_EQ(prompt.Records().size(), 3u);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/a.xml 050 0"}));
    // The one entry comes from the first add.
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetCount(), 1u);
}

// Names are compared with case: a second "Rain.xml" is refused whatever its probability, while
// "rain.xml" becomes an entry of its own.
TEST_F(EdWeatherMixerTest, ANameARowShowsIsRefusedButAnotherCaseIsAccepted) {
    mixer->show();
    Add("base/data/weather/Rain.xml");
    Add("base/data/weather/Rain.xml", "99");
    // The checks that follow read message box fields, which mean something only if the last
    // request was a box.
    ASSERT_EQ(prompt.Last().kind, CEdScriptedPrompt::EKind::Box);
    EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Information);
    EXPECT_EQ(prompt.Last().parent, nullptr);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("A weather file with the given name already exists"));
    EXPECT_EQ(Schedule().GetSchedule().size(), 1u);

    Add("base/data/weather/rain.xml");
    EXPECT_EQ(Schedule().GetSchedule().size(), 2u);
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

// Changes made during one showing share an undo entry, which restores the schedule as it was
// before the first of them. An undo or redo ends that sharing.
TEST_F(EdWeatherMixerTest, OneShowingIsOneUndoEntryAndUndoRedoRefillTheList) {
    // Added straight to the schedule before the panel is shown, so it belongs to the state that
    // undo returns to.
    Schedule().AddWeather({"base/data/weather/old.xml", 100});
    mixer->show();
    Add("base/data/weather/a.xml", "050");
    Add("base/data/weather/b.xml");
    Add("base/data/weather/c.xml");
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    ASSERT_EQ(undo.GetCount(), 1u);
    EXPECT_EQ(undo.GetUndoEntry()->GetLabel(), "Undo modifying weather");
    // False while further changes still join the entry already made; the undo below turns it true
    // again.
    EXPECT_FALSE(mixer->HasPendingUndo());

    // One step takes back all three adds and leaves the entry that was there before.
    undo.Undo();
    EXPECT_EQ(Schedule().GetSchedule(), (TSchedule{{"base/data/weather/old.xml", 100}}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/old.xml 100 0"}));
    EXPECT_TRUE(mixer->HasPendingUndo());

    undo.Redo();
    EXPECT_EQ(Schedule().GetSchedule().size(), 4u);
    // Refilled from the schedule: the typed "050" is now the number.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/c.xml 10 3", "base/data/weather/b.xml 10 2",
                                                "base/data/weather/a.xml 50 1", "base/data/weather/old.xml 100 0"}));

    // After the redo the next change is a new entry of its own.
    Select(0);
    // Row 0 is c.xml, so three entries remain. The undo that follows must bring back four; had the
    // removal joined the first entry, it would go back to one.
    Click("m_pBtnWeatherRemove");
    EXPECT_EQ(undo.GetCount(), 2u);
    undo.Undo();
    EXPECT_EQ(Schedule().GetSchedule().size(), 4u);
}

// The row keeps the typed text while the schedule stores a number, so the two differ until the
// list is filled from the schedule again.
TEST_F(EdWeatherMixerTest, ATypedProbabilityShowsAsTypedUntilTheNextRefill) {
    mixer->show();
    Add("base/data/weather/a.xml", "050");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/a.xml 050 0"}));
    EXPECT_EQ(Schedule().GetSchedule(), (TSchedule{{"base/data/weather/a.xml", 50}}));
    // Hiding and showing the panel is enough to refill the list, and "050" then reads 50.
    mixer->hide();
    mixer->show();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/a.xml 50 0"}));
}

TEST_F(EdWeatherMixerTest, PreviewLoadsTheCurrentRowOrTheBaseConfigurationAndChangesNothing) {
    mixer->show();
    // The list is empty, so there is no current row and the request carries an empty name.
    Click("m_pBtnWeatherPreview");
    Add("base/data/weather/a.xml");
    Select(0);
    Click("m_pBtnWeatherPreview");
    EXPECT_EQ(preview.loaded, (std::vector<std::string>{"", "base/data/weather/a.xml"}));
    EXPECT_EQ(Schedule().GetSchedule().size(), 1u);
    // The single entry is the add's; neither preview made one.
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetCount(), 1u);
}

// The mixer stays shown while the map beneath it is replaced. Rows, stored indexes and undo
// grouping all have to switch to the new schedule.
TEST_F(EdWeatherMixerTest, AfterAMapChangeTheListShowsTheNewScheduleAndButtonsActOnIt) {
    mixer->show();
    Add("base/data/weather/old1.xml");
    Add("base/data/weather/old2.xml");
    Add("base/data/weather/old3.xml");
    NewMap();
    Schedule().AddWeather({"base/data/weather/x.xml", 1});
    Schedule().AddWeather({"base/data/weather/y.xml", 2});
    // Until this call the list still holds the three rows of the old map.
    mixer->OnMapChanged();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/y.xml 2 1", "base/data/weather/x.xml 1 0"}));

    // Row 0 was the old map's third entry, which the new schedule lacks.
    Select(0);
    // Row 0 is now y.xml with index 1. With the old index 2 the edit would miss the schedule's two
    // entries.
    Answer("base/data/weather/z.xml", "3");
    Click("m_pBtnWeatherEdit");
    // Row 1 is x.xml, index 0. Removing it shifts z.xml from index 1 to 0.
    Select(1);
    Click("m_pBtnWeatherRemove");
    EXPECT_EQ(Schedule().GetSchedule(), (TSchedule{{"base/data/weather/z.xml", 3}}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"base/data/weather/z.xml 3 0"}));
    EXPECT_TRUE(criticalErrors.Requests().empty());

    // The new map's first change has an undo entry of its own.
    CEdUndoRedoManager::GetInstance().Undo();
    // The edit and the removal are undone together, which brings back both x.xml and y.xml.
    EXPECT_EQ(Schedule().GetSchedule().size(), 2u);
}

// The manager is destroyed separately after the map. The mixer must then cope with having none:
// the refill leaves an empty list, and the add button does not even open its dialog.
TEST_F(EdWeatherMixerTest, WithoutAWeatherManagerTheButtonsDoNothing) {
    logic.reset();
    CGdWeatherManager::Destroy();
    mixer->OnMapChanged();
    Click("m_pBtnWeatherAdd");
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(EdWeatherMixerTest, TheScheduleStopsAtTheEntriesAByteCanAddress) {
    // Fills indexes 0 to 255 directly, without the panel. The next entry would need index 256,
    // which no longer fits in a byte.
    for (int i = 0; i < 256; ++i) Schedule().AddWeather({"w" + std::to_string(i), 1});
    mixer->show();
    Add("base/data/weather/one-more.xml");
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("The weather schedule is full"));
    EXPECT_EQ(Schedule().GetSchedule().size(), 256u);
    EXPECT_EQ(list->topLevelItemCount(), 256);
}

TEST_F(EdWeatherMixerTest, ThePanelLayoutFollowsItsSize) {
    // This width limit must give way when the panel grows, or the inner widget would stay 270 wide
    // in a panel of 400.
    EXPECT_EQ(EdChildOrNull<QWidget>(*mixer, "m_pWidgetLayout")->maximumWidth(), 270);
    mixer->resize(400, 500);
    mixer->show();
    EXPECT_EQ(EdChildOrNull<QWidget>(*mixer, "m_pWidgetLayout")->size(), QSize(400, 500));
    // Sorting would reorder the rows and break the newest-on-top order.
    EXPECT_FALSE(list->isSortingEnabled());
}

// --- The forms and the dialog.

class EdWeatherFormsTest : public ::testing::Test {
protected:
    // Take() hands over the caught warnings and empties the catcher, so anything logged during
    // setup does not reach the test's first comparison.
    void SetUp() override {
        EdFormApplication();
        warnings.Take();
    }
    CEdWarningCatcher warnings;
    CEdScriptedPrompt prompt;
};

TEST_F(EdWeatherFormsTest, TheMixerFormNamesItsControlsAndItsSlotsOnlyWarn) {
    CEdWeatherMixerBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdWeatherMixerBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Weather Settings"));
    EXPECT_EQ(form.minimumSize(), QSize(270, 270));
    // Fonts and style can make the layout need more than the designed size, so the larger value
    // counts in each direction: a hint of 300x200 would give 300x273.
    EXPECT_EQ(form.size(), QSize(270, 273).expandedTo(form.minimumSizeHint()));
    auto* layout = EdChildOrNull<QGridLayout>(form, "m_pWidgetLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 6);
    EXPECT_EQ(layout->contentsMargins(), QMargins(11, 11, 11, 11));
    auto* list = EdChildOrNull<QTreeWidget>(form, "m_pWeatherList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Weather File"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Probability"));
    EXPECT_TRUE(list->isColumnHidden(2));
    int row = 0, column = 0, rows = 0, columns = 0;
    // The list sits in row 0 and spans both columns; the four buttons fill the two rows below it.
    layout->getItemPosition(layout->indexOf(list), &row, &column, &rows, &columns);
    EXPECT_EQ((std::vector<int>{row, column, rows, columns}), (std::vector<int>{0, 0, 1, 2}));

    const struct {
        const char* name;
        const char* text;
        int row, column;
        const char* warning;
    } buttons[] = {
        {"m_pBtnWeatherAdd", "Add Weather", 1, 0, "CEdWeatherMixerBase::OnAddWeather(): Not implemented yet"},
        {"m_pBtnWeatherEdit", "Edit Weather", 1, 1, "CEdWeatherMixerBase::OnEditWeather(): Not implemented yet"},
        {"m_pBtnWeatherRemove", "Remove Weather", 2, 0,
         "CEdWeatherMixerBase::OnRemoveWeather(): Not implemented yet"},
        {"m_pBtnWeatherPreview", "Preview Weather", 2, 1,
         "CEdWeatherMixerBase::OnPreviewWeather(): Not implemented yet"},
    };
    // Each click must log exactly its own slot's warning, which also proves that the button is
    // connected to the right slot.
    for (const auto& b : buttons) {
        auto* button = EdChildOrNull<QPushButton>(form, b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), EdText(b.text));
        layout->getItemPosition(layout->indexOf(button), &row, &column, &rows, &columns);
        EXPECT_EQ(row, b.row) << b.name;
        EXPECT_EQ(column, b.column) << b.name;
        button->click();
        EXPECT_EQ(warnings.Take(), QStringList{EdText(b.warning)});
    }
    // No button leads to these two slots, so they are called directly.
    form.OnMapChanged();
    form.OnUndoRedoWeatherChanged();
    EXPECT_EQ(warnings.Take(), EdTexts({"CEdWeatherMixerBase::OnMapChanged(): Not implemented yet",
                                        "CEdWeatherMixerBase::OnUndoRedoWeatherChanged(): Not implemented yet"}));
}

TEST_F(EdWeatherFormsTest, TheDialogFormHasFramedCaptionsADisabledFileAndItsTabOrder) {
    CEdWeatherDialogBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdWeatherDialogBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Set Weather"));
    EXPECT_EQ(form.size(), QSize(342, 112).expandedTo(form.minimumSizeHint()));
    for (const char* name : {"m_pLabelFileName", "m_pLabelProbability"}) {
        auto* label = EdChildOrNull<QLabel>(form, name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->frameShape(), QFrame::Box);
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(183, 186, 204));
    }
    EXPECT_EQ(EdChildOrNull<QLabel>(form, "m_pLabelFileName")->text(), QStringLiteral("Filename"));
    EXPECT_EQ(EdChildOrNull<QLabel>(form, "m_pLabelProbability")->text(), QStringLiteral("Probability"));
    EXPECT_FALSE(EdChildOrNull<QLineEdit>(form, "m_pFileName")->isEnabled());
    EXPECT_EQ(EdChildOrNull<QPushButton>(form, "m_pBtnChooseFile")->text(), QStringLiteral("Choose File"));
    EXPECT_EQ(EdChildOrNull<QPushButton>(form, "m_pBtnOk")->text(), QStringLiteral("Ok"));
    EXPECT_EQ(EdChildOrNull<QPushButton>(form, "m_pBtnCancel")->text(), QStringLiteral("Cancel"));

    const char* order[] = {"m_pBtnOk", "m_pBtnCancel", "m_pBtnChooseFile", "m_pFileName", "m_pProbability"};
    // Five names make four neighbouring pairs, so the loop stops one short of the end.
    for (int i = 0; i + 1 < 5; ++i) {
        // Qt's focus chain also holds widgets that take no focus, such as labels; the loop below
        // steps over them to the next tab stop. The disabled file name field still counts, since
        // disabling does not change its focus policy.
        QWidget* next = EdChildOrNull<QWidget>(form, order[i])->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
        EXPECT_EQ(next, EdChildOrNull<QWidget>(form, order[i + 1])) << order[i];
    }

    for (const char* name : {"m_pBtnChooseFile", "m_pBtnOk", "m_pBtnCancel"})
        EdChildOrNull<QPushButton>(form, name)->click();
    EXPECT_EQ(warnings.Take(), EdTexts({"CEdWeatherDialogBase::OnChooseFile(): Not implemented yet",
                                        "CEdWeatherDialogBase::OnOkPressed(): Not implemented yet",
                                        "CEdWeatherDialogBase::OnCancelPressed(): Not implemented yet"}));
    // The base form's slots log and open no dialog or box.
    EXPECT_TRUE(prompt.Records().empty());
}

// The path is cut after the first "/redist/", so "/a/redist/b/redist/c.xml" keeps its second
// "redist". A path without that folder stays whole, and a cancelled choice arrives as an empty
// path.
TEST_F(EdWeatherFormsTest, ChooseFileKeepsThePathAfterRedistAndCancelEmptiesTheName) {
    const struct {
        const char* chosen;
        const char* shown;
    } cases[] = {
        {"/games/kv2/redist/base/data/weather/rain.xml", "base/data/weather/rain.xml"},
        {"/a/redist/b/redist/c.xml", "b/redist/c.xml"},
        {"/elsewhere/fog.xml", "/elsewhere/fog.xml"},
        {"", ""},
    };
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    for (const auto& c : cases) {
        CEdWeatherDialog dialog;
        // A name is set beforehand so that the empty case shows it being cleared and not merely
        // left empty.
        dialog.SetFields(EdText("before.xml"), EdText("5"));
        prompt.PushFile(EdText(c.chosen));
        EdChildOrNull<QPushButton>(dialog, "m_pBtnChooseFile")->click();
        EXPECT_EQ(dialog.GetFileName(), EdText(c.shown)) << c.chosen;
        // Choosing a file must not leave a fallback directory set on the shared file system
        // object.
        EXPECT_FALSE(files.HasFallbackDirectory());
    }
    const CEdScriptedPrompt::SRecord& request = prompt.Last();
    EXPECT_EQ(request.kind, CEdScriptedPrompt::EKind::File);
    EXPECT_EQ(request.fileMode, CEdPrompt::EFileMode::Open);
    EXPECT_EQ(request.caption, QStringLiteral("Enter Filename"));
    EXPECT_EQ(request.startFolder, QStringLiteral("base/data/weather"));
    EXPECT_EQ(request.filter, QStringLiteral("*.xml"));
    EXPECT_EQ(request.objectName, QStringLiteral("Open Weatherfile"));
}

// Typing goes through the field's validator one key at a time, while Ok checks just that neither
// field is empty.
TEST_F(EdWeatherFormsTest, OkNeedsBothFieldsAndTheProbabilityTakesZeroToHundred) {
    CEdWeatherDialog dialog;
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    EXPECT_TRUE(dialog.isModal());
    auto* probability = EdChildOrNull<QLineEdit>(dialog, "m_pProbability");
    const struct {
        const char* typed;
        const char* kept;
    } typing[] = {{"150", "15"}, {"-5", "5"}, {"100", "100"}, {"1000", "100"}, {"7x", "7"}};
    // For "150" the field holds "15" when the 0 arrives; 150 exceeds 100, so that key is refused.
    // For "-5" the minus is refused and the 5 stays.
    for (const auto& t : typing) {
        probability->clear();
        QTest::keyClicks(probability, EdText(t.typed));
        EXPECT_EQ(probability->text(), EdText(t.kept)) << t.typed;
    }

    // "0" is accepted because the check is for an empty field, not for a zero value.
    const struct {
        const char* file;
        const char* probability;
        bool accepted;
    } oks[] = {{"", "5", false}, {"a.xml", "", false}, {"a.xml", "0", true}};
    for (const auto& ok : oks) {
        // Puts the result back, so an earlier acceptance cannot pass for this one.
        dialog.setResult(QDialog::Rejected);
        dialog.SetFields(EdText(ok.file), EdText(ok.probability));
        const size_t before = prompt.Records().size();
        EdChildOrNull<QPushButton>(dialog, "m_pBtnOk")->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, ok.accepted) << ok.file << ' ' << ok.probability;
        if (ok.accepted) {
            EXPECT_EQ(prompt.Records().size(), before);
        } else {
            ASSERT_EQ(prompt.Records().size(), before + 1);
            EXPECT_EQ(prompt.Last().parent, nullptr);
            EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
            EXPECT_EQ(prompt.Last().text, QStringLiteral("Please fill all fields with data"));
        }
    }
    // Starts from Accepted so that the change made by Cancel can be seen.
    dialog.setResult(QDialog::Accepted);
    EdChildOrNull<QPushButton>(dialog, "m_pBtnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
