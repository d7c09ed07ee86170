/*
 * Checks that tool panels hear of game data changes, snap-to-grid changes and tool changes through
 * Qt connections made by name. A signal from the source, session or view reaches a panel's
 * listener object, which calls the panel's virtual handler, and the handler appends a line to the
 * log. The panels of a test share the fixture's log, so its contents show who was called, how
 * often and in what order.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "EdGameWidget.h"
#include "EdMouseToolPropertyWidget.h"
#include "EdSessionData.h"
#include "EdWidgetTestKit.h"

namespace {

// A source form as the palette and the dialogs declare it.
class CGameDataSource : public QWidget {
    Q_OBJECT
public:
    void Change() { emit Sig_GameDataChanged(); }
signals:
    // The helpers accept any widget and look for this signal at run time, so a rename would still
    // compile and show up as a failed connection.
    void Sig_GameDataChanged();
};

// The name tells two panels on one source apart in the shared log.
class CDataPanel : public QWidget, public CEdGameDataListener {
    Q_OBJECT
public:
    explicit CDataPanel(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void OnGameDataChanged() override { m_Log.push_back(m_Name + " data"); }

private:
    // A reference, so the log has to outlive the panel.
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// A tool panel the way the settings panels are made: the form first, the tool base second.
class CToolPanel : public QWidget, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    explicit CToolPanel(std::vector<std::string>& log) : m_Log(log) {}
    CEdMouseTool::EMouseTool GetToolType() const override { return CEdMouseTool::eGrass; }
    void OnGameDataChanged() override { m_Log.push_back("data"); }
    // The tool type is logged as its number, so the expected texts depend on the enum's values,
    // such as 7 for eObject.
    void OnMouseToolChange(CEdMouseTool::EMouseTool type) override { m_Log.push_back("change " + std::to_string(type)); }
    void OnMouseToolUpdate(CEdMouseTool::EMouseTool type) override { m_Log.push_back("update " + std::to_string(type)); }
    void OnSnapToGridChanged(bool on) override { m_Log.push_back(on ? "snap on" : "snap off"); }

private:
    std::vector<std::string>& m_Log;
};

// Overrides nothing but the tool type.
class CQuietPanel : public QWidget, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    CEdMouseTool::EMouseTool GetToolType() const override { return CEdMouseTool::eTexture; }
};

class EdPanelBaseTest : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget, and the tests create widgets as
    // locals.
    EdPanelBaseTest() { EdTestApplication(); }
    std::vector<std::string> log;
};

// Qt calls slots in the order of their connection, which is why "first data" comes before "second
// data".
TEST_F(EdPanelBaseTest, HelpersConnectAndRemoveExactlyTheirOwnConnection) {
    CGameDataSource source;
    CDataPanel first(log, "first"), second(log, "second");
    EXPECT_TRUE(CEdGameDataListener::ConnectSource(&source, &first));
    EXPECT_TRUE(CEdGameDataListener::ConnectSource(&source, &second));
    source.Change();
    EXPECT_EQ(log, (std::vector<std::string>{"first data", "second data"}));

    log.clear();
    EXPECT_TRUE(CEdGameDataListener::DisconnectSource(&source, &first));
    // The second attempt finds no connection left and reports false; the other panel's connection
    // to the same source must survive both calls.
    EXPECT_FALSE(CEdGameDataListener::DisconnectSource(&source, &first));
    source.Change();
    EXPECT_EQ(log, std::vector<std::string>{"second data"});

    // A source without the signal, or nothing at all, connects nothing.
    QWidget plain;
    EXPECT_FALSE(CEdGameDataListener::ConnectSource(&plain, &first));
    EXPECT_FALSE(CEdGameDataListener::ConnectSource(nullptr, &first));
    EXPECT_FALSE(CEdGameDataListener::DisconnectSource(&source, nullptr));
}

// Both panels get the same connections, yet the quiet one has no overrides and so adds nothing to
// the log; its calls still have to succeed.
TEST_F(EdPanelBaseTest, SlotsByNameReachThePanelAndUnoverriddenOnesAreIgnored) {
    CToolPanel panel(log);
    CQuietPanel quiet;
    CEdSessionData session(nullptr);
    EXPECT_TRUE(panel.ConnectSnapToGrid(session));
    EXPECT_TRUE(quiet.ConnectSnapToGrid(session));
    CGameDataSource source;
    EXPECT_TRUE(CEdGameDataListener::ConnectSource(&source, &panel));
    EXPECT_TRUE(CEdGameDataListener::ConnectSource(&source, &quiet));

    // Each change yields one line, from the panel that overrides the handler.
    session.SetSnapToGrid(true);
    source.Change();
    // The main window connects by signature to the listener object.
    EXPECT_TRUE(QMetaObject::invokeMethod(panel.GetListenerObject(), "OnMouseToolChange",
                                          Q_ARG(CEdMouseTool::EMouseTool, CEdMouseTool::eObject)));
    // The result is true because the slot exists on the listener object whether or not the panel
    // overrides the handler behind it. Q_ARG compares type names, so the spelling has to match the
    // slot's declaration.
    EXPECT_TRUE(QMetaObject::invokeMethod(quiet.GetListenerObject(), "OnMouseToolUpdate",
                                          Q_ARG(CEdMouseTool::EMouseTool, CEdMouseTool::eObject)));
    EXPECT_EQ(log, (std::vector<std::string>{"snap on", "data", "change 7"}));

    // Connections end with the panel.
    log.clear();
    {
        CToolPanel shortLived(log);
        // The connection has to vanish with the panel at the end of this block. If it stayed, the
        // change below would reach a destroyed object.
        shortLived.ConnectSnapToGrid(session);
    }
    session.SetSnapToGrid(false);
    EXPECT_EQ(log, std::vector<std::string>{"snap off"});
}

TEST_F(EdPanelBaseTest, PanelsFollowTheViewsToolOncePerChange) {
    CBaseTimer::GetInstance().SetFixedDelta(0.04f);
    CEdGameWidget* view = CEdGameWidget::NewInstance(64, 64, nullptr);
    {
        // The inner block destroys the panels before the view they listen to is released.
        CToolPanel panel(log), other(log);
        EXPECT_TRUE(panel.ConnectMouseToolChange(*view));
        view->SetMouseTool(CEdMouseTool::eGrass);
        // Repeating the current tool is no change and adds no lines; without that rule the list
        // below would hold a second group for 15.
        view->SetMouseTool(CEdMouseTool::eGrass);
        view->SetMouseTool(CEdMouseTool::eSmooth);
        // Every panel hears each real change once; only the wired one is also asked to hand over settings.
        EXPECT_EQ(log, (std::vector<std::string>{"update 15", "update 15", "change 15", "update 4", "update 4",
                                                 "change 4"}));
    }
    // The view goes first and the timer singleton, which was set up before it, goes last.
    CEdGameWidget::ReleaseInstance();
    CBaseTimer::DestroyTheInstance();
}

}  // namespace

#include "EdPanelBaseTest.moc"
