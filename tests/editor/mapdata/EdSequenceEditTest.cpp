/*
 * Drives the cutscene panel as its buttons, its take list and its timeline would, and follows each
 * action into the places it must reach: the list rows, the timeline rows, the tracks of the
 * current take, the track camera controller and the spline tool. The fixture builds a camera
 * manager on a recording display, installs a stand-alone sequence view that leads to it, and only
 * then creates the panel. A take is inserted through a queued prompt answer and becomes the
 * current one, and keys are then added to it. Timeline rows and tracks are compared separately
 * because they can differ on purpose. Saving and loading work on real files in a temporary folder
 * beside a map path.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DbgLogger.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "EdScriptedPrompt.h"
#include "EdSequenceEdit.h"
#include "EdSequenceView.h"
#include "EdSplineTakeView.h"
#include "EdTimeLayerParameterWidgetBase.h"
#include "EdWidgetTestKit.h"
#include "FsFileSystem.h"
#include "TMLTimeline.h"
#include "TMLTimelineKey.h"
#include "TMLTimelineTable.h"
#include "TMLTimelineWidget.h"
#include "TestTempDir.h"
#include "VisCameraController.h"
#include "VisCameraTake.h"
#include "VisTime.h"
#include "VisTrackCameraController.h"

namespace fs = std::filesystem;

namespace {

// Writes down what the panel tells the spline tool.
class CRecordingSplineView : public IEdSplineTakeView {
public:
    // Calls are kept in order, so a test can check a whole sequence such as "select 0", "remove
    // 0". Setting the editor and the cut bar is not listed here; those two keep only their last
    // value.
    std::vector<std::string> calls;
    CEdSequenceEdit* editor = nullptr;
    bool cutBar = true;

    // The panel announces itself when it is built and passes null when it is destroyed, so this
    // pointer also shows whether the panel has signed off.
    void SetSequenceEditor(CEdSequenceEdit* e) override { editor = e; }
    void AddTake(CVisCameraTake*) override { calls.push_back("add"); }
    void RemoveTake(int index) override { calls.push_back("remove " + std::to_string(index)); }
    void RemoveAllTakes() override { calls.push_back("remove all"); }
    void SelectTake(int index) override { calls.push_back("select " + std::to_string(index)); }
    void SetTake(CVisCameraTake*) override { calls.push_back("set"); }
    void RefreshTracks() override { calls.push_back("refresh"); }
    void SetCutBar(bool on) override { cutBar = on; }
};

class CTestSequenceView : public IEdSequenceView {
public:
    // Both pointers are borrowed: the fixture owns the camera manager and the spline view and sets
    // these before installing the view.
    CEdCameraManager* cameras = nullptr;
    IEdSplineTakeView* splines = nullptr;
    CEdCameraManager* GetCameraManager() const override { return cameras; }
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    IEdSplineTakeView* GetSplineTakeView() const override { return splines; }
};

// The panel on a camera manager of the recording display, the map "level.map" in a temporary folder.
class EdSequenceEditTest : public ::testing::Test {
protected:
    // The steps depend on each other: the camera manager needs the view, the sequence view needs
    // the camera manager, and the panel finds the spline tool through the installed sequence view,
    // so it is created after them.
    EdSequenceEditTest() {
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        CVisTime::CreateInstance(false);
        view = display.display->CreateView("view", -1, 0);
        cameras = std::make_unique<CEdCameraManager>(view, CMatVector3(50.0f, 10.0f, 50.0f));
        sequenceView.cameras = cameras.get();
        sequenceView.splines = &splines;
        previous = IEdSequenceView::Install(&sequenceView);
        panel = std::make_unique<CEdSequenceEdit>(nullptr);
        // Emptied last, so Logged finds only lines written by the test itself and not those from
        // the set-up.
        CDbgLogger::GetInstance().ClearConsole();
    }
    // Undone in the opposite order. The panel goes first, while the sequence view and the cameras
    // it uses are still there; the camera manager goes before the view it was built on is
    // released.
    ~EdSequenceEditTest() override {
        panel.reset();
        IEdSequenceView::Install(previous);
        cameras.reset();
        view->Release();
        CVisTime::DestroyInstance();
        CBaseTimer::DestroyTheInstance();
    }

    CVisTrackCameraController& Track() { return *cameras->GetTrackController(); }
    CTMLTimeline& Timeline() { return *panel->GetTimelineWidget()->GetTimeline(); }
    std::string MapPath() const { return (dir / "level.map").string(); }
    // The answer is queued before the slot runs because the slot asks for the name and goes on
    // with it in the same call.
    void Insert(const QString& name) {
        prompt.PushText(name);
        panel->OnInsertTake();
    }
    // "Order Takes" of each row.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < panel->m_pListTakes->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = panel->m_pListTakes->topLevelItem(i);
            rows.push_back((item->text(0) + QStringLiteral(" ") + item->text(1)).toStdString());
        }
        return rows;
    }
    // Both the current item and the selection are set, since the panel uses the two for different
    // things: playing follows the current row, "Save Take" the selected ones.
    void SelectRow(int row) {
        panel->m_pListTakes->clearSelection();
        panel->m_pListTakes->setCurrentItem(panel->m_pListTakes->topLevelItem(row));
        panel->m_pListTakes->topLevelItem(row)->setSelected(true);
    }
    // Reads what the timeline row displays, in frames; layer 0 is "Camera" and layer 1 is
    // "Target". Times reads the track itself, in seconds. At 10 keys per second frame 25 stands
    // for 2.5 s.
    std::vector<int> Frames(int layer) {
        std::vector<int> frames;
        const CTMLTimelineLayer* row = Timeline().GetLayer(layer);
        for (int i = 0; i < row->GetKeyCount(); ++i) frames.push_back(row->GetKey(i)->GetFrame());
        return frames;
    }
    static std::vector<float> Times(CVisCameraTrack* track) {
        std::vector<float> times;
        for (const CVisCameraTrack::SKeyFrame& key : track->GetKeyFrames()) times.push_back(key.time);
        return times;
    }
    // Both helpers need a current take, so they may only be called after a take was inserted or
    // selected.
    CVisCameraTrack* Source() { return panel->GetCurrentTake()->GetSourceTrack(); }
    CVisCameraTrack* Target() { return panel->GetCurrentTake()->GetTargetTrack(); }
    // Keys by double clicks in the "Camera" row, the camera moved along x before each.
    void AddKeys(std::initializer_list<int> frames) {
        // The first key lies at x = 10, the second at 20, the third at 30. The distinct points
        // give the track a path length above zero, which retiming by length depends on.
        float x = 10.0f;
        for (int frame : frames) {
            cameras->GetCurrentController()->SetPosition(CMatVector3(x, 20.0f, 30.0f));
            x += 10.0f;
            panel->OnKeyAdded(0, frame);
        }
    }
    bool Logged(const std::string& text) const {
        const CDbgLogger& log = CDbgLogger::GetInstance();
        // A line counts when it contains the text anywhere, so callers can pass just the fixed
        // part of a message.
        for (size_t i = 0; i < log.GetConsoleLineCount(); ++i)
            if (log.GetConsoleLine(i).find(text) != std::string::npos) return true;
        return false;
    }

    // Made before the prompt: the application's first call installs the quiet prompt, which must lie under
    // it.
    QApplication& app = EdTestApplication();
    TestTempDir dir;
    CEdScriptedPrompt prompt;
    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = nullptr;
    std::unique_ptr<CEdCameraManager> cameras;
    CRecordingSplineView splines;
    CTestSequenceView sequenceView;
    IEdSequenceView* previous = nullptr;
    std::unique_ptr<CEdSequenceEdit> panel;
};

}  // namespace

TEST_F(EdSequenceEditTest, FormAndTimelineStartAsTheCutscenePanelNeeds) {
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Sequence Edit"));
    EXPECT_EQ(panel->minimumSize(), QSize(1000, 200));
    // The layout may ask for more room than 1033 by 237, depending on style and fonts, so the
    // larger value counts in each direction.
    EXPECT_EQ(panel->size(), QSize(1033, 237).expandedTo(panel->minimumSizeHint()));
    const QTreeWidgetItem* header = panel->m_pListTakes->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Order"));
    EXPECT_EQ(header->text(1), QStringLiteral("Takes"));
    EXPECT_EQ(panel->m_pListTakes->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(panel->m_pBtnResetFOV->size(), QSize(16, 24));
    EXPECT_EQ(panel->m_pBtnResetFOV->toolTip(), QStringLiteral("Reset FOV"));
    EXPECT_TRUE(panel->m_pCheckShowCutBar->isChecked());
    EXPECT_TRUE(panel->m_pBtnCameraEdit->isCheckable());
    // Without a take there is nothing to edit, so the timeline, the key values and the length
    // field start disabled.
    EXPECT_FALSE(panel->m_pFrameTimeLine->isEnabled());
    EXPECT_FALSE(panel->m_pGroupKeyframe->isEnabled());
    EXPECT_FALSE(panel->m_pTakeTimeLength->isEnabled());
    // A fresh panel reports 0. Once a take or a cell without a matching key has been chosen, the
    // value is -1 instead.
    EXPECT_EQ(panel->GetSelectedKey(), 0);
    EXPECT_EQ(splines.editor, panel.get());

    ASSERT_EQ(Timeline().GetLayerCount(), 2);
    EXPECT_EQ(Timeline().GetLayer(0)->GetName(), QStringLiteral("Camera"));
    EXPECT_EQ(Timeline().GetLayer(1)->GetName(), QStringLiteral("Target"));
    EXPECT_EQ(Timeline().GetKeysPerSecond(), 10);
    EXPECT_FLOAT_EQ(Timeline().GetLabelStep(), 0.2f);
    // 200 frames at 10 keys per second give room for 20 seconds.
    EXPECT_EQ(Timeline().GetFrameCount(), 200);
    EXPECT_EQ(panel->GetTimelineWidget()->GetColumnWidth(), 25);
    EXPECT_EQ(panel->GetSourceStrip()->parentWidget(), panel->GetTimelineWidget()->m_pFrameLayout);

    for (QLineEdit* edit : {panel->m_pValueX, panel->m_pValueY, panel->m_pValueZ}) {
        const auto* validator = qobject_cast<const QDoubleValidator*>(edit->validator());
        ASSERT_NE(validator, nullptr);
        EXPECT_EQ(validator->bottom(), 0.0);
        EXPECT_EQ(validator->top(), 1000.0);
        EXPECT_EQ(validator->decimals(), 3);
    }
    // The field of view has no validator, unlike the three coordinates, so the range 0 to 1000
    // doesn't apply to it.
    EXPECT_EQ(panel->m_pFoV->validator(), nullptr);

    // The form's slots in the order saved layouts and connections by name rely on.
    const QMetaObject& form = CEdSequenceEditBase::staticMetaObject;
    // Starting at methodOffset leaves out the methods inherited from the Qt base classes, and the
    // type check leaves out signals. What remains are the form's own slots in declaration order,
    // so moving one in the header fails this test.
    std::vector<std::string> formSlots;
    for (int i = form.methodOffset(); i < form.methodCount(); ++i)
        if (form.method(i).methodType() == QMetaMethod::Slot)
            formSlots.push_back(form.method(i).methodSignature().toStdString());
    EXPECT_EQ(formSlots,
              std::vector<std::string>(
                  {"languageChange()", "OnInsertTake()", "OnRemoveTake()", "OnTakeSelectionChanged()",
                   "OnSourceTrackTypeChanged(int)", "OnTargetTrackTypeChanged(int)", "OnRequestMapChange()",
                   "OnKeyValueChanged()", "OnEditModeChanged(bool)", "OnViewSettingsPressed()",
                   "OnTakeTimeLengthChanged()", "OnMapChanged()", "OnToggleCutBar(bool)", "OnSaveTake()",
                   "OnReloadTakes()", "OnResetFOV()"}));
}

TEST_F(EdSequenceEditTest, TheTakesFolderIsNamedAfterTheMapAndMadeOnlyWhenAsked) {
    const std::string camera = (dir / "level").string() + "/Camera";
    EXPECT_EQ(CEdSequenceEdit::GetTakesFolder(MapPath(), false), camera);
    // Merely asking for the path must not even create the outer "level" folder.
    EXPECT_FALSE(fs::exists(dir / "level"));
    EXPECT_EQ(CEdSequenceEdit::GetTakesFolder(MapPath(), true), camera);
    EXPECT_TRUE(fs::is_directory(dir / "level" / "Camera"));
    // A file where the folder should go: the takes go beside the map.
    dir.WriteFile("blocked", "x");
    // "blocked.map" would need a folder named "blocked", but a file already has that name. The
    // fallback path ends in a slash, while the regular folder is returned without one.
    EXPECT_EQ(CEdSequenceEdit::GetTakesFolder((dir / "blocked.map").string(), true),
              dir.Path().string() + "/");
}

TEST_F(EdSequenceEditTest, InsertingNamesNumbersAndRemovingTakes) {
    // The ending is stripped, so the take is called "intro" in the list and in the controller
    // alike.
    Insert(QStringLiteral("intro.tak"));
    EXPECT_EQ(Rows(), std::vector<std::string>({"001 intro"}));
    ASSERT_NE(Track().GetTake("intro"), nullptr);
    EXPECT_EQ(Track().GetTake("intro")->GetSourceTrack()->GetType(), CVisCameraTrack::TYPE_INTERPOLATED);
    EXPECT_EQ(Track().GetTake("intro")->GetTargetTrack()->GetType(), CVisCameraTrack::TYPE_INTERPOLATED);
    EXPECT_TRUE(panel->m_pFrameTimeLine->isEnabled());
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Insert new Take"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Enter New Take Name:"));
    EXPECT_EQ(prompt.Last().parent, panel.get());

    // The same name, also with the ending, or cancelled and empty answers add nothing.
    for (const QString& name : {QStringLiteral("intro"), QStringLiteral("intro.tak")}) {
        Insert(name);
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
        EXPECT_EQ(prompt.Last().text, QStringLiteral("A Take with the given name already exists"));
        // The error box has no parent, whereas the question for the name belongs to the panel.
        EXPECT_EQ(prompt.Last().parent, nullptr);
    }
    // The text is filled in but the answer is a cancel, so the name must be ignored.
    prompt.PushText(QStringLiteral("late"), false);
    panel->OnInsertTake();
    Insert(QString());
    EXPECT_EQ(Track().GetTakeCount(), 1u);

    Insert(QStringLiteral("middle"));
    Insert(QStringLiteral("outro"));
    EXPECT_EQ(Rows(), std::vector<std::string>({"001 intro", "002 middle", "003 outro"}));
    // The take inserted last becomes the current one, which is why the other tests can add keys
    // right after inserting.
    EXPECT_EQ(panel->m_pListTakes->currentItem()->text(1), QStringLiteral("outro"));

    splines.calls.clear();
    SelectRow(0);
    panel->OnRemoveTake();
    // The remaining rows are numbered again from 001, so the order column has no gap.
    EXPECT_EQ(Rows(), std::vector<std::string>({"001 middle", "002 outro"}));
    EXPECT_EQ(Track().GetTake("intro"), nullptr);
    // "select 0" comes from choosing the row and "remove 0" from the removal. The index is the one
    // the take had before it was taken out of the list.
    EXPECT_EQ(splines.calls, std::vector<std::string>({"select 0", "remove 0"}));
    // Two takes are left, but none of them becomes current by itself, so the editing fields are
    // disabled and the free camera is back.
    EXPECT_FALSE(panel->m_pFrameTimeLine->isEnabled());
    EXPECT_FALSE(panel->m_pTakeTimeLength->isEnabled());
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_FREE);
}

TEST_F(EdSequenceEditTest, DoubleClicksAddKeysToBothTracksAndRemoveThemFromOneRowOnly) {
    // No take: nothing to add to.
    panel->OnKeyAdded(0, 5);
    EXPECT_TRUE(Frames(0).empty());

    Insert(QStringLiteral("intro"));
    AddKeys({0, 10, 25});
    EXPECT_EQ(Frames(0), std::vector<int>({0, 10, 25}));
    EXPECT_EQ(Frames(1), std::vector<int>({0, 10, 25}));
    // Frames 0, 10 and 25 divided by 10 keys per second give 0, 1 and 2.5 s. The double clicks
    // were reported for row 0 only, yet the target track gets the same times.
    EXPECT_EQ(Times(Source()), std::vector<float>({0.0f, 1.0f, 2.5f}));
    EXPECT_EQ(Times(Target()), std::vector<float>({0.0f, 1.0f, 2.5f}));
    EXPECT_EQ(panel->m_pTakeTimeLength->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(panel->m_pTakeTimeLength->isEnabled());
    // Index 1 is the second key, for which AddKeys had moved the camera to x = 20.
    EXPECT_EQ(Source()->GetKeyFrames()[1].position, CMatVector3(20.0f, 20.0f, 30.0f));
    // The target lies three units along the view's centre ray.
    const CMatVector3 d = Target()->GetKeyFrames()[1].position - CMatVector3(20.0f, 20.0f, 30.0f);
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 3.0f, 1e-4f);

    panel->OnKeyRemoved(0, 10);
    panel->OnKeyRemoved(1, 0);
    EXPECT_EQ(Frames(0), std::vector<int>({0, 25}));
    EXPECT_EQ(Frames(1), std::vector<int>({0, 10, 25}));
    // Removing a key takes it out of one timeline row only. The track still has its three keys,
    // which is why selecting the take again brings frame 10 back.
    EXPECT_EQ(Source()->GetKeyFrameCount(), 3);

    // Selecting the take again shows every key of the tracks.
    SelectRow(0);
    // The slot is also called directly, so the refresh doesn't hang on what the list reports for a
    // row that was current already.
    panel->OnTakeSelectionChanged();
    EXPECT_EQ(Frames(0), std::vector<int>({0, 10, 25}));
    EXPECT_EQ(panel->GetSelectedKey(), -1);
}

TEST_F(EdSequenceEditTest, DraggingAKeyRetimesOnlyTheTrackOfItsRow) {
    Insert(QStringLiteral("intro"));
    AddKeys({0, 10, 20});
    panel->OnKeyMoved(0, 10, 15);
    EXPECT_EQ(Times(Source()), std::vector<float>({0.0f, 1.5f, 2.0f}));
    EXPECT_EQ(Times(Target()), std::vector<float>({0.0f, 1.0f, 2.0f}));
    // A timeline key carries its time in seconds besides its frame. After the move to frame 15 the
    // value has to be 1.5, or the two would disagree.
    const auto* key = static_cast<const CTMLTimelineValueKey*>(Timeline().GetLayer(0)->FindKey(15));
    ASSERT_NE(key, nullptr);
    EXPECT_FLOAT_EQ(key->GetValue(), 1.5f);

    panel->OnKeyMoved(1, 20, 30);
    EXPECT_EQ(Times(Source()), std::vector<float>({0.0f, 1.5f, 2.0f}));
    EXPECT_EQ(Times(Target()), std::vector<float>({0.0f, 1.0f, 3.0f}));
    // The length field follows the source track, which still ends at 2 s although the target track
    // now ends at 3 s.
    EXPECT_EQ(panel->m_pTakeTimeLength->text(), QStringLiteral("2"));
}

TEST_F(EdSequenceEditTest, TheTakeLengthStretchesTheTracksAndNeverDividesByZero) {
    // Source times follow the path length, target times the source's old length.
    struct SCase {
        const char* name;
        std::initializer_list<int> frames;
        // When set, the camera stays where it is between the keys, so the source path has length
        // zero.
        bool samePoint;
        QString length;
        std::vector<float> source, target;
    };
    const std::vector<float> unchanged = {0.0f, 2.0f};
    // Frames 0 and 20 are 0 and 2 s. For a length of 4 the target's end becomes 2 * 4 / 2 = 4.
    // With both keys on one point there is no path to spread the source times over, so they stay,
    // while the target still stretches by 5 / 2 to 5 s. A single key has an old length of 0 and
    // keeps its time.
    const SCase cases[] = {
        {"two keys to 4 s", {0, 20}, false, QStringLiteral("4"), {0.0f, 4.0f}, {0.0f, 4.0f}},
        {"zero only refreshes", {0, 20}, false, QStringLiteral("0"), unchanged, unchanged},
        {"negative only refreshes", {0, 20}, false, QStringLiteral("-3"), unchanged, unchanged},
        {"no number only refreshes", {0, 20}, false, QStringLiteral("abc"), unchanged, unchanged},
        {"one key", {0}, false, QStringLiteral("5"), {0.0f}, {0.0f}},
        {"keys on one point", {0, 20}, true, QStringLiteral("5"), unchanged, {0.0f, 5.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The take is named after its case, so the names differ and each case works on a fresh
        // take without keys.
        Insert(QString::fromLatin1(c.name));
        if (c.samePoint) {
            for (int frame : c.frames) panel->OnKeyAdded(0, frame);
        } else {
            AddKeys(c.frames);
        }
        panel->m_pTakeTimeLength->setText(c.length);
        // Setting the text from code doesn't count as finished editing in a line edit, so the slot
        // is called by hand.
        panel->OnTakeTimeLengthChanged();
        const std::vector<float> source = Times(Source());
        const std::vector<float> target = Times(Target());
        ASSERT_EQ(source.size(), c.source.size());
        ASSERT_EQ(target.size(), c.target.size());
        for (size_t i = 0; i < source.size(); ++i) EXPECT_NEAR(source[i], c.source[i], 1e-4f) << i;
        for (size_t i = 0; i < target.size(); ++i) EXPECT_NEAR(target[i], c.target[i], 1e-4f) << i;
        // The timeline shows the keys at their new times.
        EXPECT_EQ(Frames(0).back(), int(c.source.back() * 10.0f + 0.5f));
        // Retiming shows the keys anew and drops the key selection, also when the length was
        // refused.
        EXPECT_FALSE(panel->m_pGroupKeyframe->isEnabled());
    }
}

TEST_F(EdSequenceEditTest, ASelectedKeyShowsItsValuesAndTakesEditedOnes) {
    Insert(QStringLiteral("intro"));
    AddKeys({0, 10});
    // Through the table, so the "Camera" row is the current one.
    panel->GetTimelineWidget()->m_pTimelineTable->setCurrentCell(0, 10);
    EXPECT_TRUE(panel->m_pGroupKeyframe->isEnabled());
    // Column 10 is frame 10, the second key of the row, hence index 1 and the x of 20 given by
    // AddKeys.
    EXPECT_EQ(panel->GetSelectedKey(), 1);
    EXPECT_EQ(panel->m_pValueX->text(), QStringLiteral("20"));
    EXPECT_EQ(panel->m_pValueY->text(), QStringLiteral("20"));
    EXPECT_EQ(panel->m_pValueZ->text(), QStringLiteral("30"));
    EXPECT_EQ(panel->m_pFoV->text(), QStringLiteral("0.8"));

    splines.calls.clear();
    panel->m_pValueX->setText(QStringLiteral("12.5"));
    // A validator limits typing but not setText, so the bad text gets into the field. It is read
    // as 0, which gives the y of 0 below, while the untouched z field writes its 30 back.
    panel->m_pValueY->setText(QStringLiteral("not a number"));
    panel->m_pFoV->setText(QStringLiteral("0.5"));
    panel->OnKeyValueChanged();
    EXPECT_EQ(Source()->GetKeyFrames()[1].position, CMatVector3(12.5f, 0.0f, 30.0f));
    EXPECT_FLOAT_EQ(Source()->GetKeyFrames()[1].fieldOfView, 0.5f);
    // The three edits are applied in one go, so the spline tool is told once.
    EXPECT_EQ(splines.calls, std::vector<std::string>({"refresh"}));

    // A cell without a key, and a key the row shows but the tracks lack.
    panel->OnSelectionChanged(0, 50, false);
    EXPECT_FALSE(panel->m_pGroupKeyframe->isEnabled());
    EXPECT_TRUE(panel->m_pValueX->text().isEmpty());
    // This key exists in the timeline only. The report says the cell holds a key, but no track key
    // lies at 7 s, so the panel must end up without a selected key instead of editing a wrong one.
    Timeline().GetLayer(0)->AddKey(std::make_unique<CTMLTimelineValueKey>(70, 7.0f));
    panel->OnSelectionChanged(0, 70, true);
    EXPECT_FALSE(panel->m_pGroupKeyframe->isEnabled());
    EXPECT_EQ(panel->GetSelectedKey(), -1);
}

TEST_F(EdSequenceEditTest, CameraEditModeGoesToTheKeyAndSpaceStoresTheCameraThere) {
    // No take: Space records nothing.
    panel->RecordKeyFromCamera();
    Insert(QStringLiteral("intro"));
    panel->RecordKeyFromCamera();
    cameras->GetCurrentController()->SetPosition(CMatVector3(40.0f, 20.0f, 30.0f));
    panel->RecordKeyFromCamera();
    // With no key selected, each recording adds a key to both tracks. The camera was moved in
    // between, and the second key got a frame of its own.
    EXPECT_EQ(Source()->GetKeyFrameCount(), 2);
    EXPECT_EQ(Target()->GetKeyFrameCount(), 2);
    EXPECT_EQ(Frames(0).size(), 2u);

    // On with no key selected only switches the camera.
    panel->m_pBtnCameraEdit->setChecked(true);
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_DEBUG);

    // The frame is read back from the row because the test doesn't fix the time at which the
    // recording put the key.
    const int frame = Frames(0).back();
    panel->OnSelectionChanged(0, frame, true);
    EXPECT_EQ(panel->GetSelectedKey(), 1);
    // In camera edit mode, selecting a key brings the camera to the key's position, so an edit
    // starts from what is stored.
    EXPECT_EQ(cameras->GetCurrentController()->GetPosition(), Source()->GetKeyPosition(1));

    cameras->GetCurrentController()->SetPosition(CMatVector3(5.0f, 6.0f, 7.0f));
    cameras->SetFieldOfView(0.6f);
    panel->RecordKeyFromCamera();
    // With a key selected in edit mode, recording overwrites that key, position and field of view,
    // instead of adding a third.
    EXPECT_EQ(Source()->GetKeyFrameCount(), 2);
    EXPECT_EQ(Source()->GetKeyFrames()[1].position, CMatVector3(5.0f, 6.0f, 7.0f));
    EXPECT_FLOAT_EQ(Source()->GetKeyFrames()[1].fieldOfView, 0.6f);

    panel->OnResetFOV();
    EXPECT_FLOAT_EQ(cameras->GetFieldOfView(), 0.8f);
    // Resetting the field of view must not end the edit mode, so the debug camera stays in use.
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_DEBUG);
}

TEST_F(EdSequenceEditTest, TrackKindsCutBarAndViewSettings) {
    Insert(QStringLiteral("intro"));
    AddKeys({0, 10});
    splines.calls.clear();
    panel->OnSourceTrackTypeChanged(CVisCameraTrack::TYPE_JUMP_CUT);
    EXPECT_EQ(Source()->GetType(), CVisCameraTrack::TYPE_JUMP_CUT);
    EXPECT_EQ(Source()->GetKeyFrameCount(), 2);
    // The controller has to use the same track object as the take after the change; otherwise it
    // would go on playing a track the take no longer has. The keys are kept.
    EXPECT_EQ(Track().GetSourceTrack(), Source());
    panel->OnTargetTrackTypeChanged(CVisCameraTrack::TYPE_FIXED_POSITION);
    EXPECT_EQ(Track().GetTargetTrack(), Target());
    EXPECT_EQ(Target()->GetType(), CVisCameraTrack::TYPE_FIXED_POSITION);
    // One "set" for each change of kind: the spline tool gets the take again, not just a refresh.
    EXPECT_EQ(splines.calls, std::vector<std::string>({"set", "set"}));

    // Going through the check box also covers its connection to the slot that passes the value on.
    panel->m_pCheckShowCutBar->setChecked(false);
    EXPECT_FALSE(splines.cutBar);

    // The script tag is applied on Return and enables the rotation box.
    panel->GetSourceStrip()->m_pScriptTag->setText(QStringLiteral("hero"));
    // setText doesn't emit returnPressed, so the signal is raised here in place of the key.
    emit panel->GetSourceStrip()->m_pScriptTag->returnPressed();
    EXPECT_EQ(Source()->GetScriptTag(), "hero");
    EXPECT_TRUE(panel->GetSourceStrip()->m_pRotation->isEnabled());
    panel->GetSourceStrip()->m_pRotation->click();
    EXPECT_EQ(Source()->GetRelativeRotation(), 1);
    // Another take shows its own strips; going back shows the tag and the switch again.
    Insert(QStringLiteral("plain"));
    EXPECT_TRUE(panel->GetSourceStrip()->m_pScriptTag->text().isEmpty());
    EXPECT_FALSE(panel->GetSourceStrip()->m_pRotation->isEnabled());
    // Choosing the row is enough here; the list's own signals make the panel refill its strips
    // from the take.
    SelectRow(0);
    EXPECT_EQ(panel->GetSourceStrip()->m_pScriptTag->text(), QStringLiteral("hero"));
    EXPECT_TRUE(panel->GetSourceStrip()->m_pRotation->isEnabled());
    EXPECT_TRUE(panel->GetSourceStrip()->m_pRotation->isChecked());
    EXPECT_EQ(panel->GetSourceStrip()->m_pComboTrackType->currentIndex(),
              int(CVisCameraTrack::TYPE_JUMP_CUT));

    struct SCase {
        QString keys, step;
        int result;
        int keysPerSecond;
        float labelStep;
    };
    // The two fields are judged separately: in the second case 0 keys per second is refused and 20
    // stays, while the step of 1 is taken over. The third case rejects the dialog, so neither
    // valid number is applied.
    const SCase cases[] = {
        {QStringLiteral("20"), QStringLiteral("0.5"), QDialog::Accepted, 20, 0.5f},
        {QStringLiteral("0"), QStringLiteral("1"), QDialog::Accepted, 20, 1.0f},
        {QStringLiteral("5"), QStringLiteral("2"), QDialog::Rejected, 20, 1.0f},
    };
    for (const SCase& c : cases) {
        // The handler fills in the fields in place of a user while OnViewSettingsPressed runs. It
        // therefore finishes within the same loop pass, and capturing the case by reference is
        // enough.
        prompt.PushDialog(c.result, [&c](QDialog& dialog) {
            auto& settings = static_cast<CEdTimelineViewSettingsBase&>(dialog);
            settings.m_pKeysPerSec->setText(c.keys);
            settings.m_pTimelineStep->setText(c.step);
        });
        panel->OnViewSettingsPressed();
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Timeline View Settings"));
        EXPECT_EQ(prompt.Last().parent, nullptr);
        EXPECT_EQ(Timeline().GetKeysPerSecond(), c.keysPerSecond);
        EXPECT_FLOAT_EQ(Timeline().GetLabelStep(), c.labelStep);
    }
    // The second key stays at 1 s. It was frame 10 at 10 keys per second and is frame 20 at 20, so
    // changing the scale moves the markers and not the times.
    EXPECT_EQ(Frames(0), std::vector<int>({0, 20}));
}

TEST_F(EdSequenceEditTest, PlayPauseAndStopDriveTheTrackCamera) {
    Insert(QStringLiteral("empty"));
    panel->OnPlay();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("This track has no keys set. Can't play."));
    EXPECT_EQ(prompt.Last().parent, panel.get());
    EXPECT_FALSE(Track().IsPlayingOne());

    Insert(QStringLiteral("intro"));
    AddKeys({0, 40});
    // Playing everything looks at the other takes too: "empty" has no keys, so nothing starts
    // although the current take could play. The free camera stays in use.
    panel->OnPlayLoop();
    EXPECT_EQ(prompt.Last().text,
              QStringLiteral("At least one take does not have keys set.\nCan't play all takes."));
    EXPECT_FALSE(Track().IsPlayingAll());
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_FREE);

    // Sets the time the track camera measures by, so elapsed values follow from the numbers below
    // and not from how fast the test runs.
    auto clock = [](float t) { CVisTime::GetInstance()->Update(t, 1000000, 0.0, 1.0f); };
    clock(1.0f);
    panel->OnPlay();
    EXPECT_TRUE(Track().IsPlayingOne());
    EXPECT_EQ(Track().GetCurrentTakeName(), "intro");
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_TRACK);
    // Started at 1 and updated at 2.5, the playback has run for 1.5 s when it is paused.
    clock(2.5f);
    Track().Update();
    panel->OnPause();
    EXPECT_FALSE(Track().IsPlayingOne());
    EXPECT_FLOAT_EQ(Track().GetElapsed(), 1.5f);
    clock(3.0f);
    Track().Update();
    // The clock has gone on to 3, but a paused take doesn't count that time.
    EXPECT_FLOAT_EQ(Track().GetElapsed(), 1.5f);
    panel->OnPlay();
    // Playing after a pause starts the take from the beginning; it doesn't resume at 1.5.
    EXPECT_EQ(Track().GetElapsed(), 0.0f);
    EXPECT_TRUE(Track().IsPlayingOne());

    panel->OnStop();
    EXPECT_FALSE(Track().IsPlayingOne());
    EXPECT_EQ(Track().GetElapsed(), 0.0f);
    // Stopping hands the view back to the free camera, in contrast to the earlier pause, after
    // which the test doesn't look at the camera.
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_FREE);

    // Without a current row nothing plays.
    panel->m_pListTakes->setCurrentItem(nullptr);
    // The number of boxes is compared as well, because without a current row the panel has to stay
    // silent instead of reporting missing keys.
    const size_t boxes = prompt.Records().size();
    panel->OnPlay();
    panel->OnPlayLoop();
    EXPECT_FALSE(Track().IsPlayingOne());
    EXPECT_FALSE(Track().IsPlayingAll());
    EXPECT_EQ(prompt.Records().size(), boxes);
}

TEST_F(EdSequenceEditTest, TakesRoundTripBesideTheMapAndAReadOnlyTakeSkipsOnlyItself) {
    panel->ReloadTakes(MapPath());
    EXPECT_TRUE(Rows().empty());
    // Loading for a map without takes must not leave a folder behind.
    EXPECT_FALSE(fs::exists(dir / "level"));

    Insert(QStringLiteral("outro"));
    AddKeys({0, 30});
    Insert(QStringLiteral("intro"));
    AddKeys({0, 15});
    panel->SaveAllTakes(MapPath());
    const fs::path folder = dir / "level" / "Camera";
    ASSERT_TRUE(fs::exists(folder / "intro.tak"));
    ASSERT_TRUE(fs::exists(folder / "outro.tak"));

    // A file that is no take is left alone: not listed, so no save overwrites it.
    dir.WriteFile("level/Camera/broken.tak", "not a take");
    panel->OnRequestMapChange();
    // Asking for a map change empties the list, the controller and the spline tool, so the takes
    // seen after the reload can only come from the files.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Track().GetTakeCount(), 0u);
    EXPECT_EQ(splines.calls.back(), "remove all");
    panel->ReloadTakes(MapPath());
    ASSERT_EQ(Rows().size(), 2u);
    std::vector<std::string> names;
    // Skips the three digits and the blank of a row like "001 intro".
    for (const std::string& row : Rows()) names.push_back(row.substr(4));
    // Sorted because the order in which a folder lists its files isn't fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"intro", "outro"}));
    // The file that could not be loaded takes no number, so the rows still count 001, 002.
    EXPECT_EQ(Rows()[0].substr(0, 3), "001");
    EXPECT_EQ(Rows()[1].substr(0, 3), "002");
    EXPECT_EQ(Track().GetTake("broken"), nullptr);
    EXPECT_TRUE(Logged("Take not loaded: "));
    EXPECT_EQ(Times(Track().GetTake("intro")->GetSourceTrack()), std::vector<float>({0.0f, 1.5f}));
    EXPECT_EQ(Times(Track().GetTake("outro")->GetTargetTrack()), std::vector<float>({0.0f, 3.0f}));

    // A locked first take: the later one is still written, the skipped one named in the log.
    const std::string before = dir.ReadFile("level/Camera/intro.tak");
    ASSERT_TRUE(CFsFileSystem::GetInstance().SetFileAttributes((folder / "intro.tak").string(), 3));
    // Deleted so that its return proves this save wrote it.
    fs::remove(folder / "outro.tak");
    Track().GetTake("intro")->GetSourceTrack()->SetKeyTime(1, 9.0f);
    panel->SaveAllTakes(MapPath());
    EXPECT_TRUE(fs::exists(folder / "outro.tak"));
    EXPECT_EQ(dir.ReadFile("level/Camera/intro.tak"), before);
    EXPECT_TRUE(Logged("Take not saved (read only): " + folder.string() + "/intro.tak"));
    CFsFileSystem::GetInstance().SetFileAttributes((folder / "intro.tak").string(), 7);

    // "Save Take" writes the selected takes only.
    fs::remove(folder / "outro.tak");
    fs::remove(folder / "intro.tak");
    SelectRow(0);
    panel->OnSaveTake();
    // Which take is in row 0 depends on the folder's order, so the test only asks that exactly one
    // of the two files was written.
    EXPECT_EQ(fs::exists(folder / "intro.tak") + fs::exists(folder / "outro.tak"), 1);
    // Saving clears the selection, so another "Save Take" needs a new choice.
    EXPECT_TRUE(panel->m_pListTakes->selectedItems().isEmpty());
}

// A take is named by its file: a name outside the game's code page is the file written beside the map (two
// names the code page would both spell "??" are two takes), the list shows it as typed, and a take file an
// earlier version wrote under code-page bytes is listed, selected and saved back under those bytes. A name
// that is no file name in the takes folder is refused.
TEST_F(EdSequenceEditTest, TakesNamedOutsideTheCodePageAreTheFilesBesideTheMap) {
    const std::string map = (dir / "Kärte_地图.map").string();
    const fs::path folder = dir / "Kärte_地图" / "Camera";
    panel->ReloadTakes(map);
    const std::vector<std::string> names = {"Kärte", "Вступление", "地图", "天空"};
    for (const std::string& name : names) {
        Insert(QString::fromUtf8(name.c_str()));
        AddKeys({0, 10});
    }
    // One record per name means that only the name questions appeared; an error box would have
    // added another.
    EXPECT_EQ(prompt.Records().size(), names.size());  // no "already exists"
    // A slash or a backslash would lead into another folder, and a star is a wildcard, so these
    // can't be plain file names.
    for (const QString& refused : {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("x*")}) {
        Insert(refused);
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
        EXPECT_TRUE(
            prompt.Last().text.startsWith(refused + QStringLiteral("\ncannot be written under this name")))
            << prompt.Last().text.toStdString();
    }
    EXPECT_EQ(Track().GetTakeCount(), names.size());
    panel->SaveAllTakes(map);
    // Comparing the whole set also catches a file too many, and a set doesn't depend on the order
    // in which the folder is read.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Kärte.tak", "Вступление.tak", "地图.tak", "天空.tak"}));

    // The single byte E4 is the letter ä in Western code pages but not valid UTF-8 by itself. It
    // stands for a file name in the older spelling, with the content of an ordinary take.
    fs::copy_file(folder / "Kärte.tak", folder / "Alt\xE4.tak");
    panel->OnRequestMapChange();
    panel->ReloadTakes(map);
    std::set<std::string> shown;
    for (const std::string& row : Rows()) shown.insert(row.substr(4));
    // The old bytes are converted for display only: the row shows the letter U+00E4.
    EXPECT_EQ(shown, (std::set<std::string>{"Alt\u00E4", "Kärte", "Вступление", "地图", "天空"}));
    for (int row = 0; row < int(Rows().size()); ++row) {
        SelectRow(row);
        // The row's text has to lead back to its take, also where the text and the bytes of the
        // file name differ.
        ASSERT_NE(panel->GetCurrentTake(), nullptr) << Rows()[size_t(row)];
        EXPECT_EQ(Times(Source()), std::vector<float>({0.0f, 1.0f})) << Rows()[size_t(row)];
    }
    // Removed first, so that the file checked below must have been written again under the old
    // bytes.
    fs::remove(folder / "Alt\xE4.tak");
    panel->SaveAllTakes(map);
    EXPECT_TRUE(fs::exists(folder / "Alt\xE4.tak"));
    // Four takes plus the older one make five. A sixth file would mean that the older take had
    // also been written under the UTF-8 spelling of its name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);
}

TEST_F(EdSequenceEditTest, TheTimelineReportsReachThePanelUntilItGoes) {
    Insert(QStringLiteral("intro"));
    CTMLTimelineTable* table = panel->GetTimelineWidget()->m_pTimelineTable;
    // From here on the signals of the table are raised instead of calling the panel's slots, which
    // covers the connections between the two.
    emit table->SigKeyAdded(0, 0);
    emit table->SigKeyAdded(1, 12);
    // The second key was reported for the "Target" row, yet the source track has it too, at 12 /
    // 10 = 1.2 s.
    EXPECT_EQ(Times(Source()), std::vector<float>({0.0f, 1.2f}));
    emit table->SigKeyMoved(0, 12, 16);
    EXPECT_FLOAT_EQ(Times(Source()).back(), 1.6f);
    emit table->SigKeyRemoved(1, 12);
    EXPECT_EQ(Frames(1), std::vector<int>({0}));

    panel->GetTimelineWidget()->m_pButtonPlay->click();
    EXPECT_TRUE(Track().IsPlayingOne());
    panel->GetTimelineWidget()->m_pButtonPause->click();
    EXPECT_FALSE(Track().IsPlayingOne());
    // This button plays the takes together, unlike m_pButtonPlay. It can start because the only
    // take has keys.
    panel->GetTimelineWidget()->m_pButtonPlay_2->click();
    EXPECT_TRUE(Track().IsPlayingAll());
    panel->GetTimelineWidget()->m_pButtonStop->click();
    EXPECT_FALSE(Track().IsPlayingAll());
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_FREE);

    panel.reset();
    // The panel takes itself out of the spline tool when it is destroyed; otherwise the tool would
    // keep a pointer to a deleted object. The fixture's later reset then finds nothing left to
    // delete.
    EXPECT_EQ(splines.editor, nullptr);
}
