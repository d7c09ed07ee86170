/*
 * Drives the rotation settings panel through its real controls and checks which settings records
 * reach which mouse tools, and in what order. A recording host installs itself as the tool view,
 * so a click or a spin box change ends up as a tool number with a record in one list, and a
 * requested tool switch in another. Control also runs backwards: the host can announce a switch to
 * the panel, which then ends its change mode. The host has to exist before the panel, because the
 * panel already sends records while it is being built. The plain base form is checked separately,
 * without a host.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <utility>
#include <vector>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdRotationSettingsWidget.h"
#include "EdSessionData.h"
#include "EdToolView.h"
#include "MainWindowBase.h"
#include "SignalHandler.h"
#include "EdWindowActive.h"

namespace {

using Tool = CEdMouseTool::EMouseTool;
using Tools = std::vector<int>;

// Stands in for the central view: keeps every record and tool switch, and owns session data.
// Installed as the tool view for its lifetime.
class CRecordingHost : public IEdToolView {
public:
    // Install hands back the view that was active before, and the destructor puts it back. Hosts
    // can therefore be nested, as in the shortcut test, provided they are destroyed in reverse
    // order of creation.
    CRecordingHost() : m_Previous(IEdToolView::Install(this)) {}
    ~CRecordingHost() override { IEdToolView::Install(m_Previous); }

    int GetCurrentMouseToolType() const override { return int(current); }
    void SetMouseToolValue(int tool, const CEdMouseTool::SToolValue& value) override {
        // The pair holds a copy of the record, so the list keeps what was sent at that moment even
        // if the caller changes its value later.
        sent.emplace_back(tool, value);
    }
    // Like the view: a real change of the tool kind is announced to the panel.
    void SetMouseTool(int kind) override {
        const Tool tool = Tool(kind);
        // Noted before the check for an unchanged tool, so a request for the tool that is already
        // active still counts. Switching the change mode on while the select tool is current
        // leaves {1} here, although nothing is announced.
        activated.push_back(kind);
        if (tool == current) return;
        // Set before the announcement, so a panel that asks for the current tool from inside the
        // callback already gets the new one, and a nested request for the same tool returns early.
        current = tool;
        if (announceTo) announceTo->OnMouseToolUpdate(tool);
    }
    CLogTypeBase* GetLogType() const override { return nullptr; }
    // The interface wants a mutable pointer from a const method, hence the cast. The session stays
    // owned by the host, and the hosts in these tests are not const themselves, so writing through
    // the pointer is allowed.
    CEdSessionData* GetSessionData() const override { return const_cast<CEdSessionData*>(&session); }

    Tools SentTo() const {
        Tools out;
        for (const auto& [tool, value] : sent) out.push_back(tool);
        return out;
    }
    // Needs at least one record: back() on an empty list is undefined. Call it only after an
    // action that is known to send.
    const CEdMouseTool::SToolValue& Last() const { return sent.back().second; }
    // Forgets the history only; the current tool and the session flags carry over to the next step
    // of a test.
    void Clear() {
        sent.clear();
        activated.clear();
    }

    std::vector<std::pair<int, CEdMouseTool::SToolValue>> sent;
    Tools activated;
    Tool current = CEdMouseTool::eSelect;
    // Not owned. While it is null, tool switches are recorded but the panel does not hear of them,
    // which keeps most tests free of feedback.
    CEdMouseToolPropertyWidget* announceTo = nullptr;
    CEdSessionData session{nullptr};

private:
    IEdToolView* m_Previous;
};

// Member order matters here: application, host, panel. The host must be installed when the panel's
// constructor sends its first records, and it is still there when the panel is destroyed, since
// members go in reverse order. The destructor body runs before that, so the singletons are
// destroyed while panel and host still exist.
class EdRotationSettingsWidgetTest : public ::testing::Test {
protected:
    ~EdRotationSettingsWidgetTest() override { CBaseSingleton::DestroyAll(); }

    template <typename T>
    T* Get(const char* name) {
        return EdFindChild<T>(panel, name);
    }

    // Qt needs the application object before the first widget, so this reference has to stay the
    // first member.
    QApplication& app = EdFormApplication();
    CRecordingHost host;
    CEdRotationSettingsWidget panel{nullptr};
};

TEST(EdRotationSettingsFormTest, ControlsTextsAndDefaults) {
    EdFormApplication();
    CEdRotationSettingsWidgetBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdRotationSettingsWidgetBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(form.minimumSize(), QSize(250, 240));
    EXPECT_EQ(form.maximumSize(), QSize(32767, 32767));
    // Only lower bounds, so a style or font that makes the form larger does not break the test.
    EXPECT_GE(form.width(), 250);
    EXPECT_GE(form.height(), 255);

    // The table mixes buttons with one label. An ampersand marks the mnemonic letter and belongs
    // to the stored text.
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"m_prbRotateFree", "&Free"},
                 {"m_prbRotateStep", "&Step"},
                 {"m_pTextHeightStepping", "cm"},
                 {"m_pChkSnapToGrid", "Snap To Grid"},
                 {"m_pChkCtrlToggles", "Ctrl toggles"},
                 {"m_pChkSecureZones", "Secure Zones"},
                 {"m_pBtnSelectAll", "Select All"},
                 {"m_pBtnSelectNone", "Select None"},
                 {"m_pSelectObjects", "Objects"},
                 {"m_pSelectResources", "Resources"},
                 {"m_pSelectFigures", "Figures"},
                 {"m_pSelectBuildings", "Buildings"},
                 {"m_pBtnToggleChangeMode", "Change Selected EntityTypes"}};
    for (const auto& row : texts) {
        QWidget* widget = EdFindChild<QWidget>(form, row.name);
        // Without this, a failed lookup would be dereferenced as a label two lines further down.
        if (!widget) continue;
        // Whatever is not a button is taken for a QLabel without a check, so a new row must name
        // one of these two kinds.
        const QString text = qobject_cast<QAbstractButton*>(widget)
                                 ? qobject_cast<QAbstractButton*>(widget)->text()
                                 : qobject_cast<QLabel*>(widget)->text();
        EXPECT_EQ(text, QString::fromLatin1(row.text)) << row.name;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Free rotation is the only button that starts checked. Push buttons that cannot be
            // checked report false and pass the same test.
            EXPECT_EQ(button->isChecked(), std::string(row.name) == "m_prbRotateFree") << row.name;
        }
    }
    const struct {
        const char* name;
        const char* title;
    } groups[] = {{"m_BtnGrpRotation", "Rotation Type"},
                  {"m_pGroupHeight", "Height Stepping"},
                  {"m_pGroupObjectMovement", "Object Movement"},
                  {"m_BtnGrpSelectionFilter", "Selection Filter"}};
    for (const auto& row : groups) {
        auto* group = EdFindChild<QGroupBox>(form, row.name);
        EXPECT_EQ(group->title(), QString::fromLatin1(row.title));
        EXPECT_TRUE(group->isFlat());
    }
    // Qt derives these keys from the ampersand in the text: "&Free" gives Alt+F.
    EXPECT_EQ(EdFindChild<QRadioButton>(form, "m_prbRotateFree")->shortcut(),
              QKeySequence(QStringLiteral("Alt+F")));
    EXPECT_EQ(EdFindChild<QRadioButton>(form, "m_prbRotateStep")->shortcut(),
              QKeySequence(QStringLiteral("Alt+S")));

    auto* step = EdFindChild<QSpinBox>(form, "m_pRotationStep");
    // Minimum, maximum and start value are compared as one vector, so a failure prints all three
    // together.
    EXPECT_EQ((std::vector<int>{step->minimum(), step->maximum(), step->value()}),
              (std::vector<int>{1, 359, 25}));
    auto* height = EdFindChild<QSpinBox>(form, "m_pHeightStepping");
    EXPECT_EQ((std::vector<int>{height->minimum(), height->maximum(), height->value()}),
              (std::vector<int>{1, 500, 50}));

    // Ids of the two groups; the push buttons come first in the filter group.
    auto* rotation = EdFindChild<QButtonGroup>(form, "m_pRotationButtons");
    EXPECT_EQ(rotation->id(EdFindChild<QAbstractButton>(form, "m_prbRotateFree")), 0);
    EXPECT_EQ(rotation->id(EdFindChild<QAbstractButton>(form, "m_prbRotateStep")), 1);
    auto* filter = EdFindChild<QButtonGroup>(form, "m_pFilterButtons");
    const char* filterIds[] = {"m_pBtnSelectAll",    "m_pBtnSelectNone", "m_pSelectObjects",
                               "m_pSelectResources", "m_pSelectFigures", "m_pSelectBuildings"};
    // The ids do not follow the filter bits: Objects has id 2 but bit 8, Buildings has id 5 but
    // bit 2. Code that turns an id into a bit needs a mapping, not a shift.
    for (int id = 0; id < 6; ++id)
        EXPECT_EQ(filter->button(id)->objectName(), QString::fromLatin1(filterIds[id]));
    auto* toggle = EdFindChild<QPushButton>(form, "m_pBtnToggleChangeMode");
    EXPECT_TRUE(toggle->isCheckable());
    // No button shortcut: a second window shortcut with the main window's keys would silence both.
    EXPECT_TRUE(toggle->shortcut().isEmpty());
}

// Pins the declaration order of the base form's slots, then triggers each wired control and
// expects nothing but the warning of the slot behind it. A lost or doubled connection shows up as
// a missing or extra warning.
TEST(EdRotationSettingsFormTest, SlotsInTheirOrderOnlyWarn) {
    EdFormApplication();
    CEdRotationSettingsWidgetBase form;
    const QMetaObject* meta = form.metaObject();
    QStringList names;
    // Starting at methodOffset leaves out everything inherited from QWidget, so the list holds
    // just the slots this class declares.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot)
            names << QString::fromLatin1(meta->method(i).methodSignature());
    EXPECT_EQ(names, (QStringList{
                         QStringLiteral("languageChange()"),
                         QStringLiteral("OnRotationTypeChanged(int)"),
                         QStringLiteral("OnRotationAngleChanged(int)"),
                         QStringLiteral("OnSnapToGrid(bool)"),
                         QStringLiteral("OnSelectAll()"),
                         QStringLiteral("OnSelectNone()"),
                         QStringLiteral("OnFilterChanged(int)"),
                         QStringLiteral("OnChangeModeChanged(bool)"),
                         QStringLiteral("OnHeightStepping(int)"),
                         QStringLiteral("OnMouseToolChange(CEdMouseTool::EMouseTool)"),
                         QStringLiteral("OnCtrlToggles(bool)"),
                         QStringLiteral("OnSecureZonesChanged()"),
                         QStringLiteral("OnSecureZonesSet(b32)"),
                     }));

    CEdWarningCatcher warnings;
    // Builds the full warning from a signature: "OnSelectAll()" becomes
    // "CEdRotationSettingsWidgetBase::OnSelectAll(): Not implemented yet".
    const auto warned = [](std::initializer_list<const char*> slotNames) {
        QStringList out;
        for (const char* name : slotNames)
            out << QStringLiteral("CEdRotationSettingsWidgetBase::%1: Not implemented yet")
                       .arg(QLatin1String(name));
        return out;
    };
    // The cases share one form and run in order, so each has to cause a real change: setValue(30)
    // only signals because the box still shows 25. Select All and Select None warn twice, first
    // from their own slot and then from the button group they belong to.
    const struct {
        std::function<void()> act;
        QStringList expected;
    } cases[] = {
        {[&] { EdFindChild<QRadioButton>(form, "m_prbRotateStep")->click(); },
         warned({"OnRotationTypeChanged(int)"})},
        {[&] { EdFindChild<QSpinBox>(form, "m_pRotationStep")->setValue(30); },
         warned({"OnRotationAngleChanged(int)"})},
        {[&] { EdFindChild<QCheckBox>(form, "m_pChkSnapToGrid")->click(); }, warned({"OnSnapToGrid(bool)"})},
        {[&] { EdFindChild<QPushButton>(form, "m_pBtnSelectAll")->click(); },
         warned({"OnSelectAll()", "OnFilterChanged(int)"})},
        {[&] { EdFindChild<QPushButton>(form, "m_pBtnSelectNone")->click(); },
         warned({"OnSelectNone()", "OnFilterChanged(int)"})},
        {[&] { EdFindChild<QCheckBox>(form, "m_pSelectFigures")->click(); },
         warned({"OnFilterChanged(int)"})},
        {[&] { EdFindChild<QPushButton>(form, "m_pBtnToggleChangeMode")->click(); },
         warned({"OnChangeModeChanged(bool)"})},
        {[&] { EdFindChild<QSpinBox>(form, "m_pHeightStepping")->setValue(70); },
         warned({"OnHeightStepping(int)"})},
        {[&] {
             // Called by name because no control in this table leads to the slot. Caller and form
             // share a thread, so the call is direct and the warning is there when it returns.
             QMetaObject::invokeMethod(&form, "OnMouseToolChange",
                                       Q_ARG(CEdMouseTool::EMouseTool, CEdMouseTool::eUnit));
         },
         warned({"OnMouseToolChange(CEdMouseTool::EMouseTool)"})},
        {[&] { EdFindChild<QCheckBox>(form, "m_pChkCtrlToggles")->click(); },
         warned({"OnCtrlToggles(bool)"})},
        {[&] { EdFindChild<QCheckBox>(form, "m_pChkSecureZones")->click(); },
         warned({"OnSecureZonesChanged()"})},
        {[&] { QMetaObject::invokeMethod(&form, "OnSecureZonesSet", Q_ARG(b32, 1)); },
         warned({"OnSecureZonesSet(b32)"})},
    };
    for (const auto& c : cases) {
        c.act();
        // Each case expects only its own warnings, so Take has to hand over what has gathered and
        // leave the list empty for the next one.
        EXPECT_EQ(warnings.Take(), c.expected);
    }
}

// Checks how control values are converted for the tools: degrees to radians, centimetres to
// metres, and check states to 0 or 1.
TEST_F(EdRotationSettingsWidgetTest, RecordsCarryTheControlsValues) {
    EXPECT_EQ(panel.GetToolType(), CEdMouseTool::eSelect);
    const auto value = [&] { return panel.MakeSettings(); };
    // The untouched panel: free rotation, 50 cm, filter 30, nothing switched on.
    CEdMouseTool::SToolValue start = value();
    // Free mode uses a fixed step of 0.02. The 25 degrees in the box would give about 0.436, so
    // this also shows that the box is ignored.
    EXPECT_FLOAT_EQ(start.rotationStep, 0.02f);
    EXPECT_EQ(start.stepMode, 0);
    EXPECT_FLOAT_EQ(start.heightStep, 0.5f);
    // 30 is 2 + 4 + 8 + 16, the bits of all four filter boxes.
    EXPECT_EQ(start.categoryFilter, 30);
    EXPECT_EQ(start.sender, 1);
    EXPECT_EQ((std::vector<int>{start.snapToGrid, start.spray, start.ctrlToggles, start.buildTower}),
              (std::vector<int>{0, 0, 0, 0}));
    // Fields the panel does not own stay empty.
    EXPECT_EQ(start.typeId, 0u);
    EXPECT_FLOAT_EQ(start.angle, 0.0f);
    EXPECT_TRUE(start.playerKit.empty() && start.tag.empty());

    Get<QSpinBox>("m_pRotationStep")->setValue(90);
    EXPECT_FLOAT_EQ(value().rotationStep, 0.02f);  // free mode whatever the box shows
    Get<QRadioButton>("m_prbRotateStep")->click();
    // 90 degrees times pi / 180 is 1.5707963. The click on the radio button alone is enough to
    // send the record.
    EXPECT_NEAR(host.Last().rotationStep, 1.5707963f, 1e-6f);
    EXPECT_EQ(host.Last().stepMode, 1);
    Get<QSpinBox>("m_pRotationStep")->setValue(1);
    EXPECT_NEAR(host.Last().rotationStep, 0.017453292f, 1e-8f);
    Get<QRadioButton>("m_prbRotateFree")->click();
    // Back in free mode the fixed step returns, even though the box still holds 1.
    EXPECT_FLOAT_EQ(host.Last().rotationStep, 0.02f);
    EXPECT_EQ(host.Last().stepMode, 0);

    Get<QSpinBox>("m_pHeightStepping")->setValue(123);
    // 123 cm divided by 100.
    EXPECT_FLOAT_EQ(host.Last().heightStep, 1.23f);
    Get<QCheckBox>("m_pChkCtrlToggles")->click();
    EXPECT_EQ(host.Last().ctrlToggles, 1);
    // Guards against the two flags being mixed up: switching the Ctrl box on must leave this one
    // at 0.
    EXPECT_EQ(host.Last().buildTower, 0);
    Get<QCheckBox>("m_pChkSnapToGrid")->click();
    EXPECT_EQ(host.Last().snapToGrid, 1);
    Get<QPushButton>("m_pBtnToggleChangeMode")->click();
    EXPECT_EQ(host.Last().spray, 1);
    // The host was not cleared in this test, so the records from the panel's constructor are
    // checked as well.
    for (const auto& [tool, record] : host.sent) EXPECT_EQ(record.sender, 1) << tool;
}

// Lists for each control the tools that must receive a record, in sending order, and any tool
// switch it asks for. The order is part of the check: a rotation change goes to 1, 6, 8, 7, while
// the Ctrl box goes to 1, 7, 8.
TEST_F(EdRotationSettingsWidgetTest, EachChangeReachesItsToolsInOrder) {
    // Drops the records sent by the panel's constructor, which would otherwise count towards the
    // first row.
    host.Clear();
    // The rows run on one panel and build on each other's state. Only switching the change mode on
    // asks for a tool, the select tool 1. The secure zones box sends no record at all, since its
    // state travels through the signal hub instead.
    const struct {
        const char* what;
        std::function<void()> act;
        Tools sentTo;
        Tools activated;
    } cases[] = {
        {"rotation type", [&] { Get<QRadioButton>("m_prbRotateStep")->click(); }, {1, 6, 8, 7}, {}},
        {"rotation angle", [&] { Get<QSpinBox>("m_pRotationStep")->setValue(45); }, {1, 6, 8, 7}, {}},
        {"height step", [&] { Get<QSpinBox>("m_pHeightStepping")->setValue(20); }, {1, 7}, {}},
        {"tool change", [&] { panel.OnMouseToolChange(CEdMouseTool::eTexture); }, {1, 7}, {}},
        {"ctrl toggles", [&] { Get<QCheckBox>("m_pChkCtrlToggles")->click(); }, {1, 7, 8}, {}},
        {"snap", [&] { Get<QCheckBox>("m_pChkSnapToGrid")->click(); }, {1}, {}},
        {"change mode on", [&] { Get<QPushButton>("m_pBtnToggleChangeMode")->click(); }, {1}, {1}},
        {"filter", [&] { Get<QCheckBox>("m_pSelectObjects")->click(); }, {1}, {}},
        {"secure zones", [&] { Get<QCheckBox>("m_pChkSecureZones")->click(); }, {}, {}},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(host.SentTo(), c.sentTo) << c.what;
        EXPECT_EQ(host.activated, c.activated) << c.what;
        host.Clear();
    }
    // The main window's wiring reaches the same slot through the listener object.
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.GetListenerObject(), "OnMouseToolChange",
                                          Q_ARG(CEdMouseTool::EMouseTool, CEdMouseTool::eObject)));
    // The same two tools as in the "tool change" row, although the announced tool is a different
    // one.
    EXPECT_EQ(host.SentTo(), (Tools{1, 7}));
}

// Follows the filter mask through single boxes and the two push buttons, always comparing the
// panel's own mask with the one in the last record sent.
TEST_F(EdRotationSettingsWidgetTest, SelectionFilterFlipsBitsAndSelectsAllOrNone) {
    // The constructor selected everything and told the select tool last.
    EXPECT_EQ(panel.GetSelectionFilter(), 30);
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back().first, 1);
    EXPECT_EQ(host.Last().categoryFilter, 30);
    for (const char* box :
         {"m_pSelectObjects", "m_pSelectResources", "m_pSelectFigures", "m_pSelectBuildings"})
        EXPECT_TRUE(Get<QCheckBox>(box)->isChecked()) << box;

    const struct {
        const char* box;
        uint16_t bit;
    } boxes[] = {{"m_pSelectBuildings", 2},
                 {"m_pSelectFigures", 4},
                 {"m_pSelectObjects", 8},
                 {"m_pSelectResources", 16}};
    for (const auto& row : boxes) {
        host.Clear();
        Get<QCheckBox>(row.box)->click();
        // Clearing Objects, for instance, leaves 30 & ~8 = 22. The second click has to bring back
        // exactly 30, so no other bit may move.
        EXPECT_EQ(panel.GetSelectionFilter(), 30 & ~row.bit) << row.box;
        EXPECT_EQ(host.Last().categoryFilter, 30 & ~row.bit) << row.box;
        Get<QCheckBox>(row.box)->click();
        EXPECT_EQ(panel.GetSelectionFilter(), 30) << row.box;
        // One record per click, both for the select tool.
        EXPECT_EQ(host.SentTo(), (Tools{1, 1})) << row.box;
    }

    // All on: nothing changes, but the select tool still hears of it.
    host.Clear();
    Get<QPushButton>("m_pBtnSelectAll")->click();
    EXPECT_EQ(panel.GetSelectionFilter(), 30);
    ASSERT_FALSE(host.sent.empty());
    // The number of records is left open on purpose; what matters is that each goes to the select
    // tool and carries the full mask.
    for (const auto& [tool, record] : host.sent) {
        EXPECT_EQ(tool, 1);
        EXPECT_EQ(record.categoryFilter, 30);
    }

    // Starts Select None from the mixed mask 26. An implementation that merely flipped all four
    // bits would end at 4 instead of 0.
    Get<QCheckBox>("m_pSelectFigures")->click();
    host.Clear();
    Get<QPushButton>("m_pBtnSelectNone")->click();
    EXPECT_EQ(panel.GetSelectionFilter(), 0);
    EXPECT_EQ(host.Last().categoryFilter, 0);
    for (const char* box :
         {"m_pSelectObjects", "m_pSelectResources", "m_pSelectFigures", "m_pSelectBuildings"})
        EXPECT_FALSE(Get<QCheckBox>(box)->isChecked()) << box;

    // The reverse case: from 16 alone, flipping would give 14, while Select All has to reach 30.
    Get<QCheckBox>("m_pSelectResources")->click();
    Get<QPushButton>("m_pBtnSelectAll")->click();
    EXPECT_EQ(panel.GetSelectionFilter(), 30);
    EXPECT_EQ(host.Last().categoryFilter, 30);
}

// The change mode is the spray flag in the records. Switching it on requests the select tool; a
// tool change from outside switches it off, and that must not request a tool in turn.
TEST_F(EdRotationSettingsWidgetTest, AnyToolChangeEndsTheChangeModeWithoutUndoingIt) {
    auto* toggle = Get<QPushButton>("m_pBtnToggleChangeMode");
    toggle->click();
    ASSERT_TRUE(toggle->isChecked());
    EXPECT_EQ(host.activated, Tools{1});
    host.Clear();
    // Goes through the listener object by name, the way an outside connection would. The host's
    // announceTo is still null, so this call is the only news the panel gets.
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.GetListenerObject(), "OnMouseToolUpdate",
                                          Q_ARG(CEdMouseTool::EMouseTool, CEdMouseTool::eUnit)));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(host.SentTo(), Tools{1});
    EXPECT_EQ(host.Last().spray, 0);
    // The switch to the unit tool stands.
    EXPECT_TRUE(host.activated.empty());

    // Already off: nothing to send.
    host.Clear();
    // With the mode already off, a tool update must not produce a record with an unchanged flag.
    panel.OnMouseToolUpdate(CEdMouseTool::eSelect);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(host.sent.empty());

    // Switched on while another tool is active: the switch to the select tool it causes keeps it on.
    host.announceTo = &panel;
    // Written directly instead of through SetMouseTool, so the panel is not told about it.
    host.current = CEdMouseTool::eUnit;
    // The click requests tool 1, the host changes from unit to select and calls the panel back
    // while the click is still being handled. The panel must recognise this as its own switch, or
    // the mode would end the moment it starts.
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(host.current, CEdMouseTool::eSelect);
    EXPECT_EQ(host.Last().spray, 1);
    // A switch the panel did not cause: the mode ends, and the object tool stays active because
    // the panel does not ask for the select tool again.
    host.SetMouseTool(CEdMouseTool::eObject);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(host.current, CEdMouseTool::eObject);
}

// The check box follows the hub without answering. If it sent the signal on while being updated,
// the count below would exceed one.
TEST_F(EdRotationSettingsWidgetTest, SecureZonesBoxMirrorsTheHub) {
    CSignalHandler& hub = CSignalHandler::GetInstance();
    QSignalSpy spy(&hub, &CSignalHandler::SigSecureZonesChanged);
    auto* box = Get<QCheckBox>("m_pChkSecureZones");
    hub.EmitSecureZonesChanged(1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(spy.count(), 1);  // only the emit above
    hub.EmitSecureZonesChanged(0);
    EXPECT_FALSE(box->isChecked());

    spy.clear();
    box->click();
    ASSERT_EQ(spy.count(), 1);
    // First signal, first argument: the new state travels as a b32.
    EXPECT_EQ(spy.at(0).at(0).value<b32>(), 1);
    EXPECT_TRUE(box->isChecked());
    // The host still holds the constructor's records, so the check is that none went to another
    // tool. The parentheses matter: Tools(n, 1) is n ones, while braces would make a list of two
    // numbers.
    EXPECT_TRUE(host.sent.empty() || host.SentTo() == Tools(host.sent.size(), 1));
}

// The session announces every SetSnapToGrid call, even one that changes nothing. What ends the
// loop between session and box is that a check box does not signal when it is set to the state it
// already has.
TEST_F(EdRotationSettingsWidgetTest, SnapFlagFromElsewhereIsFollowedAndStoredOnceMore) {
    ASSERT_TRUE(panel.ConnectSnapToGrid(host.session));
    QSignalSpy spy(&host.session, &CEdSessionData::Sig_SnapToGridChanged);
    auto* box = Get<QCheckBox>("m_pChkSnapToGrid");
    host.Clear();

    // Trace: the session signals, the box turns on and stores the flag again, the session signals
    // a second time, and the box is already on and stays silent. Two signals, but only one record
    // for the select tool.
    host.session.SetSnapToGrid(true);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(host.session.GetSnapToGrid());
    EXPECT_EQ(spy.count(), 2);  // the change and the box storing it again
    EXPECT_EQ(host.SentTo(), Tools{1});
    EXPECT_EQ(host.Last().snapToGrid, 1);

    // Unchanged state: the box stays quiet.
    spy.clear();
    host.Clear();
    host.session.SetSnapToGrid(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(host.sent.empty());

    // The box itself stores the flag before the select tool hears of it.
    spy.clear();
    box->click();
    EXPECT_FALSE(host.session.GetSnapToGrid());
    // One signal only: the box changed first, so the session's answer finds it already in the
    // right state.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(host.SentTo(), Tools{1});
    EXPECT_EQ(host.Last().snapToGrid, 0);
}

// The main window's copy-position action keeps Ctrl+Shift+C outside the panel.
class CCopyPosWindow : public CMainWindowBase {
public:
    int copyPos = 0;

protected:
    // Does not call the base handler, so triggering the action only raises the counter.
    void OnCopyPos() override { ++copyPos; }
};

// The same key combination has two meanings depending on focus: inside the panel it toggles the
// change mode, elsewhere in the window it triggers the copy-position action. Exactly one of them
// may react to each key press.
TEST_F(EdRotationSettingsWidgetTest, CtrlShiftCTogglesInsideThePanelAndCopiesThePositionElsewhere) {
    // Declared before localHost and therefore destroyed after it. When the window deletes the
    // docked panel, the fixture's host is the installed view again.
    CCopyPosWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* view = new QLineEdit(central);
    layout->addWidget(view);
    // Must be installed before the docked panel is built, so that this panel's records land here
    // and not in the fixture's host.
    CRecordingHost localHost;
    auto* docked = new CEdRotationSettingsWidget(central);
    layout->addWidget(docked);
    window.setCentralWidget(central);
    window.show();
    window.activateWindow();
    // Qt matches shortcuts against the active window, so key clicks sent earlier could go
    // unnoticed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kEdWindowActiveMs));

    auto* toggle = EdFindChild<QPushButton>(*docked, "m_pBtnToggleChangeMode");
    auto* step = EdFindChild<QSpinBox>(*docked, "m_pRotationStep");
    const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::ShiftModifier;
    step->setFocus();
    // Removes what the docked panel sent while being built, so the check on activated sees only
    // the toggle's request.
    localHost.Clear();
    QTest::keyClick(step, Qt::Key_C, keys);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(window.copyPos, 0);
    EXPECT_EQ(localHost.activated, Tools{1});
    // Still the start value: the key press was not taken as input by the spin box that has the
    // focus.
    EXPECT_EQ(step->value(), 25);
    QTest::keyClick(step, Qt::Key_C, keys);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(window.copyPos, 0);

    // The line edit shares the central widget with the panel but lies outside it, so now the main
    // window's action has to win.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, keys);
    EXPECT_EQ(window.copyPos, 1);
    EXPECT_FALSE(toggle->isChecked());
}

}  // namespace
