/*
 * Tests the timeline model, its table widget and the observer that links user actions back to the
 * model. Mouse events on the table become signals; the observer receives them, and its default
 * handlers change the model, which in turn updates the table cells. CRecordingObserver logs each
 * such call as text, so tests can compare whole sequences. Tests of the model alone need no
 * application object, while those with widgets create one first. The last tests pin down ownership
 * and the signatures seen by Qt's meta-object system.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMetaMethod>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "EdWidgetTestKit.h"
#include "TMLTimeline.h"
#include "TMLTimelineKey.h"
#include "TMLTimelineObserver.h"
#include "TMLTimelineTable.h"
#include "TMLTimelineWidget.h"

namespace {

// Writes down every call as text and lets the removal and move defaults act on the model.
class CRecordingObserver : public CTMLTimelineObserver {
    Q_OBJECT
public:
    // One entry per call in order of arrival, such as "moved 0 2 6" for layer 0, from frame 2 to
    // frame 6.
    std::vector<std::string> calls;

protected:
    void OnSelectionChanged(int layer, int frame, b32 hasKey) override {
        Record("selection", {layer, frame, hasKey});
    }
    void OnKeyAdded(int layer, int frame) override { Record("added", {layer, frame}); }
    void OnKeyRemoved(int layer, int frame) override {
        // Logged before the default acts, so anything the default sets off appears later in the
        // list.
        Record("removed", {layer, frame});
        CTMLTimelineObserver::OnKeyRemoved(layer, frame);
    }
    void OnKeyMoved(int layer, int from, int to) override {
        Record("moved", {layer, from, to});
        CTMLTimelineObserver::OnKeyMoved(layer, from, to);
    }
    void OnPlay() override { Record("play", {}); }
    void OnPlayLoop() override { Record("loop", {}); }
    void OnPause() override { Record("pause", {}); }
    void OnStop() override { Record("stop", {}); }
    void OnPlaybackSpeedChanged() override { Record("speed", {}); }

private:
    void Record(const char* name, std::initializer_list<int> args) {
        std::string call = name;
        for (int arg : args) call += " " + std::to_string(arg);
        calls.push_back(call);
    }
};

// Counts live keys, to see who deletes them.
class CCountedKey : public CTMLTimelineKey {
public:
    // Shared by the whole process, so a test that uses it resets it first.
    static inline int s_iLive = 0;
    explicit CCountedKey(int frame) : CTMLTimelineKey(frame) { ++s_iLive; }
    // Keys are deleted through a base class pointer; the virtual destructor makes sure that this
    // count goes down.
    ~CCountedKey() override { --s_iLive; }
};

std::unique_ptr<CTMLTimelineKey> Key(int frame) {
    return std::make_unique<CTMLTimelineKey>(frame);
}

// Gives the frames in stored order, which need not be ascending once a key has been moved.
std::vector<int> Frames(const CTMLTimelineLayer& layer) {
    std::vector<int> frames;
    for (int i = 0; i < layer.GetKeyCount(); ++i) frames.push_back(layer.GetKey(i)->GetFrame());
    return frames;
}

// Gives the index each key holds itself, which can differ from its position after a removal.
std::vector<int> Indices(const CTMLTimelineLayer& layer) {
    std::vector<int> indices;
    for (int i = 0; i < layer.GetKeyCount(); ++i) indices.push_back(layer.GetKey(i)->GetIndex());
    return indices;
}

// A timeline widget with one observer attached.
class TMLTimelineWidgetTest : public ::testing::Test {
protected:
    TMLTimelineWidgetTest() {
        // Qt needs the application object before the first widget is built.
        EdTestApplication();
        widget = std::make_unique<CTMLTimelineWidget>();
        table = widget->m_pTimelineTable;
        widget->Connect(&observer);
    }
    // Detaches the observer while both objects are still alive, since members are destroyed only
    // after this body has run.
    ~TMLTimelineWidgetTest() override { widget->Disconnect(&observer); }

    CTMLTimeline& Model() { return *widget->GetTimeline(); }
    // Shows the widget so that cell rectangles exist for the mouse.
    void Show() {
        // Larger than the form's minimum of 520 × 144, so the size is taken as given.
        widget->resize(800, 200);
        widget->show();
        QCoreApplication::processEvents();
    }
    // Works in viewport coordinates, which the mouse events sent to table->viewport() need. The
    // columns and rows must already be laid out, so tests call Show() first.
    QPoint CellCentre(int row, int column) {
        return QPoint(table->columnViewportPosition(column) + table->columnWidth(column) / 2,
                      table->rowViewportPosition(row) + table->rowHeight(row) / 2);
    }

    // Declared before the widget and therefore destroyed after it, so the widget never outlives
    // its observer.
    CRecordingObserver observer;
    std::unique_ptr<CTMLTimelineWidget> widget;
    CTMLTimelineTable* table = nullptr;
};

TEST(TMLTimelineTest, TimeBaseConvertsAndGuardsKeysPerSecond) {
    struct SCase {
        int keysPerSecond;
        int storedAs;
        float seconds;
        int frames;
    };
    // Seconds times rate is rounded to the nearest frame, with a half going up: 1.26 × 10 = 12.6
    // gives 13, 0.24 × 2 = 0.48 gives 0 and 0.25 × 2 = 0.5 gives 1. Rates below 1 are stored as 1,
    // so 2.4 s at rate 0 gives 2.
    const SCase cases[] = {
        {10, 10, 1.26f, 13}, {2, 2, 3.3f, 7}, {2, 2, 0.24f, 0},
        {2, 2, 0.25f, 1},    {0, 1, 2.4f, 2}, {-3, 1, 2.6f, 3},
    };
    for (const SCase& c : cases) {
        CTMLTimeline model;
        model.SetKeysPerSecond(c.keysPerSecond);
        EXPECT_EQ(model.GetKeysPerSecond(), c.storedAs) << c.keysPerSecond;
        EXPECT_EQ(model.SecondsToFrames(c.seconds), c.frames) << c.keysPerSecond << " " << c.seconds;
    }
    CTMLTimeline model;
    model.SetKeysPerSecond(10);
    EXPECT_FLOAT_EQ(model.FramesToSeconds(13), 1.3f);
    model.SetLength(4.0f);
    // 4.0 s at 10 keys per second.
    EXPECT_EQ(model.GetFrameCount(), 40);
    // Absurd lengths saturate instead of overflowing.
    EXPECT_EQ(model.SecondsToFrames(1e30f), std::numeric_limits<int>::max());
}

TEST(TMLTimelineTest, LayersTakeProgramWideIdsAndAreVisible) {
    CTMLTimeline first;
    CTMLTimeline second;
    const int a = first.AddLayer(QStringLiteral("camera"));
    const int b = second.AddLayer(QStringLiteral("target"));
    const int c = first.AddLayer(QStringLiteral("fov"));
    // Only a lower bound is checked, because the id counter is shared by all models and earlier
    // tests in the same process may have advanced it.
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(first.GetLayerCount(), 2);
    EXPECT_EQ(first.FindLayerRow(c), 1);
    // The id exists, but in the other model, so the search fails here.
    EXPECT_EQ(first.FindLayerRow(b), -1);
    EXPECT_EQ(first.GetLayer(1)->GetName(), QStringLiteral("fov"));
    EXPECT_EQ(first.GetVisibleLayerCount(), 2);
    // Hiding lowers only the visible count; the layer remains in the model and can still be
    // reached by its row.
    first.GetLayer(0)->SetVisible(0);
    EXPECT_EQ(first.GetVisibleLayerCount(), 1);
    EXPECT_EQ(first.GetLayer(2), nullptr);
    EXPECT_EQ(first.GetLayer(-1), nullptr);
}

TEST(TMLTimelineTest, KeysStayInInsertionOrderWithTheirIndices) {
    CTMLTimeline model;
    model.AddLayer(QStringLiteral("layer"));
    CTMLTimelineLayer& layer = *model.GetLayer(0);
    for (int frame : {10, 2, 6, 20}) layer.AddKey(Key(frame));
    EXPECT_EQ(Frames(layer), (std::vector<int>{2, 6, 10, 20}));
    EXPECT_EQ(Indices(layer), (std::vector<int>{0, 1, 2, 3}));

    // An equal frame goes in front of the old key.
    auto twin = Key(6);
    // The raw pointer is taken before the move, which leaves twin empty, and stays valid because
    // the layer now owns the key.
    CTMLTimelineKey* twinKey = twin.get();
    layer.AddKey(std::move(twin));
    EXPECT_EQ(Frames(layer), (std::vector<int>{2, 6, 6, 10, 20}));
    // The search returns the first match, and the newer key stands in front.
    EXPECT_EQ(layer.FindKey(6), twinKey);
    EXPECT_EQ(Indices(layer), (std::vector<int>{0, 1, 2, 3, 4}));

    // Removal leaves the later indices alone.
    EXPECT_TRUE(layer.RemoveKey(6));
    EXPECT_EQ(Frames(layer), (std::vector<int>{2, 6, 10, 20}));
    // The front one of the two keys at frame 6 went, the one with index 1. The older twin keeps
    // index 2, which leaves a gap in the numbering.
    EXPECT_EQ(Indices(layer), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_FALSE(layer.RemoveKey(7));
    EXPECT_EQ(layer.FindKey(7), nullptr);

    // A moved key is not re-sorted: a later key goes before the first key not below it, wherever that is.
    layer.FindKey(2)->SetFrame(15);
    // The frames now read 15, 6, 10, 20. The first one not below 12 is 15, so 12 goes to the very
    // front even though 6 and 10 follow.
    layer.AddKey(Key(12));
    EXPECT_EQ(Frames(layer), (std::vector<int>{12, 15, 6, 10, 20}));
    // Adding a key numbers all keys afresh and so closes the gap left by the removal above.
    EXPECT_EQ(Indices(layer), (std::vector<int>{0, 1, 2, 3, 4}));

    layer.RemoveAllKeys();
    EXPECT_EQ(layer.GetKeyCount(), 0);
    // A null key is ignored rather than stored, so the functions that walk the keys need not
    // expect one.
    layer.AddKey(nullptr);
    EXPECT_EQ(layer.GetKeyCount(), 0);
}

TEST(TMLTimelineTest, ValueKeysCopyFrameAndValue) {
    CTMLTimelineValueKey source(7, 3.5f);
    CTMLTimelineValueKey copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetFrame(), 7);
    EXPECT_FLOAT_EQ(copy.GetValue(), 3.5f);

    CTMLTimelineValueKey fromPlain(1, 9.0f);
    // A plain key has no value to give, so only the frame is copied and the 9.0 set at
    // construction stays.
    fromPlain.CopyFrom(CTMLTimelineKey(4));
    EXPECT_EQ(fromPlain.GetFrame(), 4);
    EXPECT_FLOAT_EQ(fromPlain.GetValue(), 9.0f);
}

TEST_F(TMLTimelineWidgetTest, NewWidgetShowsTheDefaultForm) {
    EXPECT_EQ(table->columnCount(), 100);
    EXPECT_EQ(table->rowCount(), 0);
    // The default width of 12 is not what the zoom handler would compute from the slider's 20;
    // that would be 18, and it applies once the handler runs.
    for (int column : {0, 50, 99}) EXPECT_EQ(table->columnWidth(column), 12);
    EXPECT_EQ(widget->m_pTimelineZoom->value(), 20);
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Timeline"));
    EXPECT_EQ(widget->minimumSize(), QSize(520, 144));
    EXPECT_EQ(widget->m_pPlaybackSpeed->minimum(), 1);
    EXPECT_EQ(widget->m_pPlaybackSpeed->maximum(), 999);
    EXPECT_EQ(widget->m_pPlaybackSpeed->value(), 100);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(Model().GetWidget(), widget.get());
    EXPECT_EQ(observer.GetTimeline(), &Model());
}

TEST_F(TMLTimelineWidgetTest, HeaderLabelsFollowKeysPerSecondAndLabelStep) {
    struct SCase {
        int keysPerSecond;
        float step;
        std::vector<std::pair<int, const char*>> labels;  // column, text
    };
    // A label appears every rate × step columns: 10 × 0.2 = 2 columns, so column 6 reads "0.6". At
    // rate 20 the count uses 10 instead, so a label comes every 10 columns and column 40 reads
    // "4". Rate 11 is odd and keeps its full spacing.
    const SCase cases[] = {
        {2, 1.0f, {{0, ""}, {1, ""}, {2, "1"}, {3, ""}, {4, "2"}, {98, "49"}}},
        {10, 0.2f, {{0, ""}, {1, ""}, {2, "0.2"}, {3, ""}, {4, "0.4"}, {6, "0.6"}, {10, "1"}}},
        {1, 0.5f, {{0, "0.5"}, {1, ""}, {2, ""}}},               // s = 0: only column 0, one step
        {20, 1.0f, {{0, ""}, {10, "1"}, {20, "2"}, {40, "4"}}},  // even above 10 counts with half the rate
        {11, 1.0f, {{0, ""}, {10, ""}, {11, "1"}, {22, "2"}}},
    };
    for (const SCase& c : cases) {
        Model().SetKeysPerSecond(c.keysPerSecond);
        Model().SetLabelStep(c.step);
        // Called after both setters, so the labels come from the new pair of values.
        widget->Rebuild();
        for (const auto& [column, text] : c.labels) {
            const QTableWidgetItem* header = table->horizontalHeaderItem(column);
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->text(), QString::fromLatin1(text)) << c.keysPerSecond << " column " << column;
        }
    }
}

TEST_F(TMLTimelineWidgetTest, RebuildTakesLengthColumnWidthAndVisibleLayers) {
    // The rate is set before the length, because the column count comes from both: 2.5 × 4 = 10.
    Model().SetKeysPerSecond(4);
    widget->SetColumnWidth(7);
    Model().AddLayer(QStringLiteral("camera"));
    Model().AddLayer(QStringLiteral("hidden"));
    Model().AddLayer(QStringLiteral("target"));
    // Hiding the middle layer makes table rows and layer numbers differ: "target" is layer 2 but
    // appears in row 1.
    Model().GetLayer(1)->SetVisible(0);
    Model().SetLength(2.5f);  // rebuilds
    EXPECT_EQ(table->columnCount(), 10);
    EXPECT_EQ(table->columnWidth(9), 7);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QStringLiteral("camera"));
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), QStringLiteral("target"));
    EXPECT_EQ(table->minimumWidth(), 50);
}

TEST_F(TMLTimelineWidgetTest, KeyChangesToggleTheirCell) {
    const int id = Model().AddLayer(QStringLiteral("camera"));
    CTMLTimelineLayer& layer = *Model().GetLayer(0);
    layer.AddKey(Key(3));
    EXPECT_TRUE(table->HasImage(0, 3));
    // A second key at the same frame toggles the image off although the layer holds two keys there.
    layer.AddKey(Key(3));
    EXPECT_FALSE(table->HasImage(0, 3));
    // The image shows how often the cell was toggled, not whether the layer holds a key there.
    EXPECT_EQ(layer.GetKeyCount(), 2);

    layer.AddKey(Key(5));
    EXPECT_TRUE(layer.RemoveKey(5));
    EXPECT_FALSE(table->HasImage(0, 5));

    // Cells outside the table and unknown layers are left alone.
    layer.AddKey(Key(500));
    // The call toggles a cell, so with a known id it would switch on the image at frame 4; the
    // unknown id must leave it off.
    widget->UpdateKeyCell(id + 1000, 4);
    EXPECT_EQ(table->columnCount(), 100);
    EXPECT_FALSE(table->HasImage(0, 4));

    layer.AddKey(Key(8));
    // Removing all keys toggles the cell of each key once more, which clears the image at 8.
    layer.RemoveAllKeys();
    EXPECT_FALSE(table->HasImage(0, 8));
}

TEST_F(TMLTimelineWidgetTest, DoubleClicksAskForKeysWithTheLeftButtonOnly) {
    Model().AddLayer(QStringLiteral("camera"));
    Model().AddLayer(QStringLiteral("target"));
    Model().GetLayer(1)->AddKey(Key(4));
    Show();
    // Drops whatever was logged during the setup, so the comparison covers the clicks alone.
    observer.calls.clear();

    QTest::mouseDClick(table->viewport(), Qt::RightButton, {}, CellCentre(0, 2));
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, CellCentre(0, 2));
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test. A
    // right click may change the selection but must not add or remove a key.
    for (const std::string& call : observer.calls) EXPECT_EQ(call.rfind("selection", 0), 0u) << call;
    observer.calls.clear();

    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, CellCentre(0, 2));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, CellCentre(0, 2));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, CellCentre(1, 4));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, CellCentre(1, 4));
    // No selection call is expected before "added 0 2", since the right-button clicks were already
    // on that cell. Going on to the second cell brings one, with hasKey set to 1.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"added 0 2", "selection 1 4 1", "removed 1 4"}));
    // The table adds nothing itself; the observer's default removed the key and so its image.
    EXPECT_FALSE(table->HasImage(0, 2));
    EXPECT_EQ(Model().GetLayer(1)->GetKeyCount(), 0);
    EXPECT_FALSE(table->HasImage(1, 4));
}

TEST_F(TMLTimelineWidgetTest, ObserverNeverRemovesAKeyAtFrameZero) {
    Model().AddLayer(QStringLiteral("camera"));
    Model().GetLayer(0)->AddKey(Key(0));
    Show();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    // The request is still reported; it is the observer's default that keeps the key at frame 0.
    EXPECT_EQ(observer.calls.back(), "removed 0 0");
    EXPECT_EQ(Model().GetLayer(0)->GetKeyCount(), 1);
    EXPECT_TRUE(table->HasImage(0, 0));
}

TEST_F(TMLTimelineWidgetTest, DragSkipsOccupiedCellsAndReportsOnRelease) {
    Model().AddLayer(QStringLiteral("camera"));
    CTMLTimelineLayer& layer = *Model().GetLayer(0);
    layer.AddKey(Key(2));
    layer.AddKey(Key(5));
    Show();
    QWidget* viewport = table->viewport();

    // Onto the occupied cell only: the key stays and nothing is reported.
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(0, 2));
    // The path goes straight to the occupied column 5 without a stop at a free cell, so the image
    // has nowhere to go.
    QTest::mouseMove(viewport, CellCentre(0, 5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(0, 5));
    EXPECT_TRUE(table->HasImage(0, 2));
    EXPECT_TRUE(table->HasImage(0, 5));

    // Away and back to the start column: the image travels but no move is reported.
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(0, 2));
    QTest::mouseMove(viewport, CellCentre(0, 3));
    // The image follows the mouse during the drag, before the button is released and before the
    // model knows of it.
    EXPECT_TRUE(table->HasImage(0, 3));
    EXPECT_FALSE(table->HasImage(0, 2));
    QTest::mouseMove(viewport, CellCentre(0, 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(0, 2));
    EXPECT_TRUE(table->HasImage(0, 2));

    // Past the other key: it jumps from 4 over 5 to 6; the observer's default moves the model's key.
    for (const std::string& call : observer.calls) EXPECT_EQ(call.rfind("moved", 0), std::string::npos);
    observer.calls.clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(0, 2));
    // One event per column: the image goes to 3 and 4, stays at 4 while the mouse is on the
    // occupied 5, then goes to 6.
    for (int column : {3, 4, 5, 6}) QTest::mouseMove(viewport, CellCentre(0, column));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(0, 6));
    EXPECT_FALSE(table->HasImage(0, 4));
    // This is the image of the other key, which the passing drag must not erase.
    EXPECT_TRUE(table->HasImage(0, 5));
    EXPECT_TRUE(table->HasImage(0, 6));
    ASSERT_FALSE(observer.calls.empty());
    // One report on release, with the start and end columns and none of the steps between. Only
    // the last call is compared, as selection changes may be logged before it.
    EXPECT_EQ(observer.calls.back(), "moved 0 2 6");
    // Not re-sorted: the moved key keeps its place and index.
    EXPECT_EQ(Frames(layer), (std::vector<int>{6, 5}));
    // Moving changes only the key's frame, so index 0 now belongs to frame 6 and index 1 to frame
    // 5.
    EXPECT_EQ(Indices(layer), (std::vector<int>{0, 1}));

    // A drag that starts on an empty cell moves nothing.
    observer.calls.clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(0, 8));
    QTest::mouseMove(viewport, CellCentre(0, 9));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(0, 9));
    for (const std::string& call : observer.calls) EXPECT_EQ(call.rfind("moved", 0), std::string::npos);

    // A press below the rows grabs nothing, not even the key in the current row.
    table->setCurrentCell(0, 6);
    // The table has a single row, so three row heights below its top is past the last row, while x
    // still lies in the key's column.
    const QPoint below(CellCentre(0, 6).x(), table->rowViewportPosition(0) + 3 * table->rowHeight(0));
    QTest::mousePress(viewport, Qt::LeftButton, {}, below);
    // Two columns to the right would be column 8, which is why that cell is checked for a stray
    // image.
    QTest::mouseMove(viewport, below + QPoint(2 * table->columnWidth(6), 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below + QPoint(2 * table->columnWidth(6), 0));
    EXPECT_TRUE(table->HasImage(0, 6));
    EXPECT_FALSE(table->HasImage(0, 8));
}

TEST_F(TMLTimelineWidgetTest, BlockedTableSendsNothing) {
    Model().AddLayer(QStringLiteral("camera"));
    Model().GetLayer(0)->AddKey(Key(2));
    Show();
    observer.calls.clear();
    // Blocks the table's signals but not its mouse handling. The drag therefore still moves the
    // image to 3, while the observer hears nothing and the model's key stays at 2.
    table->blockSignals(true);
    QWidget* viewport = table->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, CellCentre(0, 4));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(0, 4));
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(0, 2));
    QTest::mouseMove(viewport, CellCentre(0, 3));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(0, 3));
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_TRUE(table->HasImage(0, 3));  // the image still moved
    EXPECT_EQ(Model().GetLayer(0)->GetKey(0)->GetFrame(), 2);
}

TEST_F(TMLTimelineWidgetTest, PlaybackControlsReachTheObserverUntilDisconnected) {
    widget->m_pButtonPlay->click();
    widget->m_pButtonPlay_2->click();
    widget->m_pButtonPause->click();
    widget->m_pButtonStop->click();
    widget->m_pPlaybackSpeed->setValue(50);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"play", "loop", "pause", "stop", "speed"}));
    // The spin box holds a percentage, so 50 becomes a factor of 0.5.
    EXPECT_FLOAT_EQ(Model().GetPlaybackSpeed(), 0.5f);

    Model().AddLayer(QStringLiteral("camera"));
    Model().GetLayer(0)->AddKey(Key(2));
    widget->Disconnect(&observer);
    EXPECT_EQ(observer.GetTimeline(), nullptr);
    observer.calls.clear();
    widget->m_pButtonPlay->click();
    widget->m_pPlaybackSpeed->setValue(60);
    // The table's signals are emitted by hand to show that they no longer reach the observer. Had
    // the removal arrived, its default would have deleted the key at frame 2.
    emit table->SigKeyAdded(0, 1);
    emit table->SigKeyRemoved(0, 2);
    emit table->SigKeyMoved(0, 2, 3);
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_EQ(Model().GetLayer(0)->GetKeyCount(), 1);

    // The selection connection stays; connecting again does not double it.
    emit table->SigSelectionChanged(0, 1, 0);
    // A doubled connection would log the next signal twice. It also leaves the observer attached,
    // as the fixture's destructor expects.
    widget->Connect(&observer);
    emit table->SigSelectionChanged(0, 2, 1);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"selection 0 1 0", "selection 0 2 1"}));
}

TEST_F(TMLTimelineWidgetTest, ZoomSetsEveryColumnWidth) {
    Model().AddLayer(QStringLiteral("camera"));
    // sliderMoved is emitted by hand because setValue() does not send it unless the slider is
    // being held down.
    emit widget->m_pTimelineZoom->sliderMoved(41);  // the handler reads the slider's value, still 20
    EXPECT_EQ(widget->GetColumnWidth(), 18);
    widget->m_pTimelineZoom->setValue(41);
    emit widget->m_pTimelineZoom->sliderMoved(41);
    // Both widths fit 8 plus half the slider value in whole numbers: 20 gives 10 + 8 = 18, and 41
    // gives 20 + 8 = 28.
    EXPECT_EQ(widget->GetColumnWidth(), 28);
    for (int column : {0, 99}) EXPECT_EQ(table->columnWidth(column), 28);
}

TEST_F(TMLTimelineWidgetTest, ResizeFitsTheInnerWidgetAndCurrentRowIsTheLayer) {
    Model().AddLayer(QStringLiteral("camera"));
    Model().AddLayer(QStringLiteral("target"));
    Show();
    widget->resize(700, 180);
    // Lets pending resize events be delivered before the inner widget's size is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->m_pLayoutWidget->size(), QSize(700, 180));
    table->setCurrentCell(1, 3);
    EXPECT_EQ(widget->GetCurrentLayer(), 1);
    // The last number is 0 because the cell holds no key.
    EXPECT_EQ(observer.calls.back(), "selection 1 3 0");
}

TEST(TMLTimelineWidgetLifetimeTest, WidgetDeletesModelLayersAndKeys) {
    EdTestApplication();
    CCountedKey::s_iLive = 0;
    {
        // Lives in an inner block, so it is destroyed before the final count is read. The keys sit
        // in two different layers to show that each layer is cleaned up.
        CTMLTimelineWidget widget;
        widget.GetTimeline()->AddLayer(QStringLiteral("a"));
        widget.GetTimeline()->AddLayer(QStringLiteral("b"));
        widget.GetTimeline()->GetLayer(0)->AddKey(std::make_unique<CCountedKey>(1));
        widget.GetTimeline()->GetLayer(1)->AddKey(std::make_unique<CCountedKey>(2));
        EXPECT_EQ(CCountedKey::s_iLive, 2);
    }
    EXPECT_EQ(CCountedKey::s_iLive, 0);
}

std::vector<std::string> Methods(const QMetaObject& meta, QMetaMethod::MethodType type) {
    std::vector<std::string> names;
    // Starting at methodOffset() leaves out what the base classes declare, so the lists hold the
    // class's own methods alone.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == type)
            names.push_back(meta.method(i).methodSignature().toStdString());
    return names;
}

// Order and spelling are both compared. The type b32 appears under that name because the
// meta-object system stores types as they are written, and lookups by text depend on it.
TEST(TMLTimelineMetaTest, SlotsAndSignalsKeepTheirSignaturesAndOrder) {
    EXPECT_EQ(
        Methods(CTMLTimelineObserver::staticMetaObject, QMetaMethod::Slot),
        (std::vector<std::string>{"OnSelectionChanged(int,int,b32)", "OnKeyAdded(int,int)",
                                  "OnKeyRemoved(int,int)", "OnKeyMoved(int,int,int)", "OnPlay()",
                                  "OnPlayLoop()", "OnPause()", "OnStop()", "OnPlaybackSpeedChanged()"}));
    EXPECT_EQ(
        Methods(CTMLTimelineWidgetBase::staticMetaObject, QMetaMethod::Slot),
        (std::vector<std::string>{"OnPlay()", "OnStop()", "OnPause()", "OnPlayLoop()", "languageChange()",
                                  "OnKeyAdded(int,int)", "OnKeyRemoved(int,int)", "OnKeyMoved(int,int,int)",
                                  "OnTimelineZoom()", "OnPlaybackSpeedChanged()"}));
    EXPECT_EQ(Methods(CTMLTimelineWidgetBase::staticMetaObject, QMetaMethod::Signal),
              (std::vector<std::string>{"SigPlay()", "SigPlayLoop()", "SigPause()", "SigStop()",
                                        "SigPlaybackSpeedChanged()"}));
    EXPECT_EQ(Methods(CTMLTimelineTable::staticMetaObject, QMetaMethod::Signal),
              (std::vector<std::string>{"SigKeyAdded(int,int)", "SigKeyRemoved(int,int)",
                                        "SigKeyMoved(int,int,int)", "SigSelectionChanged(int,int,b32)"}));
    EXPECT_EQ(Methods(CTMLTimelineTable::staticMetaObject, QMetaMethod::Slot),
              (std::vector<std::string>{"OnCurrentChanged(int,int)", "OnDoubleClicked(int,int,int)"}));
}

// A message handler is a plain function pointer and cannot capture anything, so the texts are
// collected in a variable at namespace scope.
std::vector<std::string> s_Warnings;
void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) s_Warnings.push_back(text.toStdString());
}

TEST(TMLTimelineMetaTest, FormDefaultsWarnWithTheirSignature) {
    EdTestApplication();
    CTMLTimelineWidgetBase form;
    s_Warnings.clear();
    // Installed after the form is built, so messages from its construction are not collected.
    const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
    form.m_pButtonPlay_2->click();
    form.m_pPlaybackSpeed->setValue(5);
    // Called by name, because nothing in the bare form triggers this slot here.
    QMetaObject::invokeMethod(&form, "OnKeyMoved", Q_ARG(int, 1), Q_ARG(int, 2), Q_ARG(int, 3));
    // The previous handler is put back before the comparison, so later output takes its usual way
    // again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(s_Warnings, (std::vector<std::string>{
                              "CTMLTimelineWidgetBase::OnPlayLoop(): Not implemented yet",
                              "CTMLTimelineWidgetBase::OnPlaybackSpeedChanged(): Not implemented yet",
                              "CTMLTimelineWidgetBase::OnKeyMoved(int,int,int): Not implemented yet"}));
}

}  // namespace

#include "TMLTimelineTest.moc"
