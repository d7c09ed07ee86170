// The property page's form on its own: widgets, texts, slot table, default slots and connections.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <map>

#include "EdEntityPropertyWidgetBase.h"
#include "EdFormTestKit.h"

namespace {


// Checks the property page's form without the page behind it: first the static state of its
// widgets, then its slot table, then that using each control reaches the right slot. Tests on the
// fixture find widgets by object name through Child and work on the plain base form, whose default
// slots answer with a warning naming their signature. The line edit test uses CountingForm
// instead, which overrides three slots and counts their calls. The application has to exist before
// either form is built, so the fixture declares it as a member ahead of the form.
class EdPropertyFormTest : public ::testing::Test {
protected:
    // Looks a widget up by name and type together, so a widget of that name but another class also
    // gives null. The failure is recorded without ending the test, because a gtest ASSERT cannot
    // be used in a function that returns a value. A caller that wants to carry on must test for
    // null itself.
    template <class T>
    T* Child(const char* name) {
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The application exists before the form.
    QApplication& app = EdFormApplication();
    // gtest builds a new fixture for each test, so values set or items added in one test do not
    // reach the next.
    CEdEntityPropertyWidgetBase form;
};

// Counts the calls of the slots the line edits reach.
class CountingForm : public CEdEntityPropertyWidgetBase {
public:
    // A key appears only once its slot has run. Comparing the whole map therefore checks the count
    // and also that neither of the other two slots was called.
    std::map<std::string, int> calls;

protected:
    // The overrides replace the warning defaults. They are reached through the connections the
    // base form makes, which works because the slots are virtual.
    void OnUpdateEntity() override { ++calls["update"]; }
    void OnTimeSetStart() override { ++calls["start"]; }
    void OnTimeSetEnd() override { ++calls["end"]; }
};

}  // namespace

TEST_F(EdPropertyFormTest, WidgetsCarryTheirKindTextAndState) {
    struct SRow {
        const char* name;
        const char* kind;
        const char* text;  // label, button or line text; null: not checked
        bool enabled;
    };
    // Texts are compared letter for letter, so a caption changed in the form has to be changed
    // here as well. Only m_pName and m_pButtonUpdateWater are expected to be disabled. An empty
    // text is checked, for example as the empty title of m_pGroupUpgrade, while a null text skips
    // the text check.
    const SRow rows[] = {
        {"m_pGroupEntityData", "QGroupBox", "EntityData", true},
        {"m_pLabelEntityName", "QLabel", "Name", true},
        {"m_pName", "QLineEdit", "", false},
        {"m_pLabelEntityId", "QLabel", "Type Id", true},
        {"m_pEntityId", "QLabel", "0", true},
        {"m_pLabelType", "QLabel", "Category", true},
        {"m_pType", "QLabel", "0", true},
        {"m_pGroupBuildingFlags", "QGroupBox", "", true},
        {"m_pCheckBuildingFlatten", "QCheckBox", "Use CollisionMesh only", true},
        {"m_pCheckBuildingDisableDecal", "QCheckBox", "Disable Decal", true},
        {"m_pFrameObject", "QFrame", nullptr, true},
        {"m_pBtnEnableAspect", "QCheckBox", "Enable", true},
        {"m_pBtnSwitchState", "QPushButton", "Off", true},
        {"m_pButtonUpdateWater", "QPushButton", "Update Water Blockbits", false},
        {"m_pWorldDataGroup", "QGroupBox", "WorldData", true},
        {"m_pLabelX", "QLabel", "X", true},
        {"m_pValueX", "QLineEdit", "", true},
        {"m_pLabelZ", "QLabel", "Z", true},
        {"m_pValueZ", "QLineEdit", "", true},
        {"m_pCopyPos", "QPushButton", "C", true},
        {"m_pLabelHeight", "QLabel", "Height", true},
        {"m_pHeight", "QLineEdit", "", true},
        {"m_pLabelAngleX", "QLabel", "AngleX", true},
        {"m_pLabelAngleY", "QLabel", "AngleY", true},
        {"m_pLabelAngleZ", "QLabel", "AngleZ", true},
        {"m_pAngleX", "QLineEdit", "", true},
        {"m_pTab", "QTabWidget", nullptr, true},
        {"m_pLabelTag", "QLabel", "Tag", true},
        {"m_pTag", "QLineEdit", "", true},
        {"m_pLabelPlayerKit", "QLabel", "PlayerKit", true},
        {"m_pPlayerKit", "QComboBox", nullptr, true},
        {"m_pLabelTeam", "QLabel", "Team", true},
        {"m_pTeam", "QComboBox", nullptr, true},
        {"m_pLabelLevel", "QLabel", "Level", true},
        {"m_pLevel", "QSpinBox", nullptr, true},
        {"m_pLabelScaling", "QLabel", "Scaling", true},
        {"m_pScaling", "QLineEdit", "", true},
        {"m_pLabelName", "QLabel", "Name", true},
        {"m_pPortalName", "QLineEdit", "", true},
        {"m_pLabelTroupSize", "QLabel", "Troup Size", true},
        {"m_pDefenseTroupSize", "QLineEdit", "", true},
        {"m_pLabelBuildTower", "QLabel", "BuildTower", true},
        {"m_pDefenseBuildTower", "QCheckBox", "", true},
        {"m_pLabelUnitSpawn", "QLabel", "Unit Spawn", true},
        {"m_pUnitSpawn", "QSpinBox", nullptr, true},
        {"m_pLabelRoaming", "QLabel", "Roaming", true},
        {"m_pRoaming", "QCheckBox", "", true},
        {"m_pLstLoot", "QTreeWidget", nullptr, true},
        {"m_pBtnAddLoot", "QPushButton", "Add", true},
        {"m_pBtnRemoveLoot", "QPushButton", "Remove", true},
        {"m_pGroupUpgrade", "QGroupBox", "", true},
        {"m_pLayoutBuildingUpgrades", "QWidget", nullptr, true},
        {"m_pLabelTargetMap", "QLabel", "Target Map", true},
        {"m_pTargetMap", "QLineEdit", "", true},
        {"m_pBtnSelectTargetMap", "QPushButton", "->", true},
        {"m_pLabelTargetPortal", "QLabel", "TargtPortal", true},
        {"m_pTargetPortal", "QLineEdit", "", true},
        {"m_pLabelUiTag", "QLabel", "UITag", true},
        {"m_pUiTag", "QComboBox", nullptr, true},
        {"m_pPortalEnable", "QCheckBox", "Enable", true},
        {"m_pLabelUiTagHeader", "QLabel", "UITHeader", true},
        {"m_pUiTagHeader", "QComboBox", nullptr, true},
        {"m_pWaterTypeLabel", "QLabel", "Water Type", true},
        {"m_pColorParametersLabel", "QLabel", "Color parameters", true},
        {"m_pWaveParametersLabel", "QLabel", "Wave parameters", true},
        {"m_pLavaParametersLabel", "QLabel", "Lava parameters", true},
        {"m_pWaterTypeValue", "QComboBox", nullptr, true},
        {"m_pReloadWaterParameters", "QPushButton", "reload xml", true},
        {"m_pIsMerchant", "QCheckBox", "Entity is a Merchant", true},
        {"m_pMerchantEnabled", "QCheckBox", "Enable Merchant", true},
        {"m_pMerchantPriceFactorLabel", "QLabel", "PriceFactor", true},
        {"m_pMerchantPriceFactor", "QLineEdit", "", true},
        {"m_pLstItems", "QTreeWidget", nullptr, true},
        {"m_pBtnAddItem", "QPushButton", "Add", true},
        {"m_pBtnRemoveItem", "QPushButton", "Remove", true},
        {"m_pLabelOpener", "QLabel", "Opener", true},
        {"m_pLabelMusicLoop", "QLabel", "MusicLoop", true},
        {"m_pLabelTime", "QLabel", "Time active", true},
        {"m_pTimeStart", "QLineEdit", "", true},
        {"m_pTextLabelTimeTill", "QLabel", "till", true},
        {"m_pTimeEnd", "QLineEdit", "", true},
        {"m_pLabelOpenerAlt", "QLabel", "Alt. Opener", true},
        {"m_pLabelMusicLoopAlt", "QLabel", "Alt. Loop", true},
        {"m_pLabelOpenerB", "QLabel", "Opener B", true},
        {"m_pLabelMusicLoopB", "QLabel", "MusLoop B", true},
        {"m_pLabelProbability", "QLabel", "Probability", true},
        {"m_pMusicProbability", "QSlider", nullptr, true},
        {"m_pMusicProbabilityText", "QLabel", "50 %", true},
        {"m_pLabelOpenerAltB", "QLabel", "Alt.OpenerB", true},
        {"m_pLabelMusicLoopAltB", "QLabel", "Alt. Loop B", true},
        {"m_pBtnSelectMusicLoopAltB", "QPushButton", "->", true},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup asks only for a QWidget, so that a wrong class shows up in the class name
        // comparison below with both names printed, not as a missing widget.
        QWidget* widget = Child<QWidget>(row.name);
        if (!widget) continue;
        // The exact class name is compared, so a subclass with its own meta object would not pass.
        EXPECT_STREQ(widget->metaObject()->className(), row.kind);
        // isEnabled also takes the ancestors into account: true means that no parent up to the
        // form is disabled.
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        // isHidden reads the widget's own state, so controls on a tab page that is not in front
        // pass as well. isVisible would be false throughout, since the form is not shown here.
        EXPECT_FALSE(widget->isHidden());
        if (!row.text) continue;
        const QString text = QString::fromLatin1(row.text);
        // The casts pick the getter that holds the text. Check boxes and push buttons share the
        // QAbstractButton branch, and group boxes keep theirs as a title.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), text);
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(line->text(), text);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(group->title(), text);
        }
    }
    EXPECT_EQ(form.windowTitle(), EdText("Entity"));
    EXPECT_EQ(form.objectName(), EdText("CEdEntityPropertyWidgetBase"));
    EXPECT_EQ(Child<QPushButton>("m_pCopyPos")->toolTip(),
              EdText("Copy this entities' position to clipboard for easy script insertion"));
    // A push button is not checkable by default in Qt, and the slot this one leads to,
    // OnObjectSwitchState(bool), takes a bool.
    EXPECT_TRUE(Child<QPushButton>("m_pBtnSwitchState")->isCheckable());
}

TEST_F(EdPropertyFormTest, TabsGeometryAndInitialValues) {
    auto* tab = Child<QTabWidget>("m_pTab");
    QStringList texts;
    // The tab titles are gathered in index order, so moving, adding or renaming a tab fails the
    // one comparison.
    for (int i = 0; i < tab->count(); ++i) texts << tab->tabText(i);
    EXPECT_EQ(texts, (EdTexts({"GameData", "Loot", "Building Upgrades", "Portal", "Water", "Merchant",
                                  "Music Zone"})));
    // The three blocks stand side by side: the entity group covers x 0 to 189, the world group
    // starts at 190 and ends at 190 + 130 = 320, and there the tabs begin and run to 800.
    EXPECT_TRUE(EdPlacedFrom(tab->geometry(), QRect(320, 0, 480, 200)));
    EXPECT_TRUE(EdPlacedFrom(Child<QGroupBox>("m_pGroupEntityData")->geometry(), QRect(0, 0, 189, 200)));
    EXPECT_TRUE(EdPlacedFrom(Child<QGroupBox>("m_pWorldDataGroup")->geometry(), QRect(190, 0, 130, 200)));
    // The width is only a lower bound, a little above the 800 that the three blocks take. The
    // height is exact and equals that of the blocks.
    EXPECT_GE(form.minimumSize().width(), 805);
    EXPECT_EQ(form.minimumSize().height(), 200);
    EXPECT_TRUE(EdPlacedFrom(Child<QPushButton>("m_pCopyPos")->geometry(), QRect(92, 0, 16, 50)));
    EXPECT_TRUE(EdPlacedFrom(Child<QLineEdit>("m_pTimeStart")->geometry(), QRect(70, 0, 55, 20)));

    auto* spawn = Child<QSpinBox>("m_pUnitSpawn");
    EXPECT_EQ(spawn->value(), 20);
    EXPECT_EQ(spawn->minimum(), 0);
    EXPECT_EQ(spawn->maximum(), 99);
    // Qt shows the special value text whenever a spin box stands at its minimum, so at 0 this box
    // still reads "0".
    EXPECT_EQ(spawn->specialValueText(), EdText("0"));
    auto* level = Child<QSpinBox>("m_pLevel");
    EXPECT_EQ(level->maximum(), 99);
    auto* slider = Child<QSlider>("m_pMusicProbability");
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(Child<QLineEdit>("m_pTimeStart")->maxLength(), 5);
    // 32767 is the default limit of a QLineEdit, so unlike m_pTimeStart with its 5 characters,
    // this field has no limit of its own.
    EXPECT_EQ(Child<QLineEdit>("m_pTimeEnd")->maxLength(), 32767);
    // The form itself gives the loot list no columns. They have to be set before rows put into it
    // can show anything.
    EXPECT_EQ(Child<QTreeWidget>("m_pLstLoot")->columnCount(), 0);
    for (const char* combo : {"m_pPlayerKit", "m_pTeam", "m_pUiTag", "m_pWaterTypeValue"})
        EXPECT_FALSE(Child<QComboBox>(combo)->isEditable()) << combo;
    // The rows hold their height whatever the layout offers.
    for (const char* frame : {"m_pFrameValueTag", "m_pFrameValueAngleY", "m_pFrameZoneTime"}) {
        auto* row = Child<QFrame>(frame);
        // Equal minimum and maximum pin the height at 28.
        EXPECT_EQ(row->minimumHeight(), 28) << frame;
        EXPECT_EQ(row->maximumHeight(), 28) << frame;
    }
    // 56 is the height of two such rows. Only the maximum is checked here.
    EXPECT_EQ(Child<QFrame>("m_pFramePos")->maximumHeight(), 56);
}

TEST_F(EdPropertyFormTest, CaptionLabelsAreColouredAndFramedValueLabelsPlain) {
    // These labels show values, not captions. Any other label in the form is held to the caption
    // style, so a new plain label must be added to this list.
    const QStringList plain = EdTexts({"m_pEntityId", "m_pType", "m_pTextLabelTimeTill", "m_pMusicProbabilityText"});
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    // Without this guard the loop would pass on an empty list and check nothing. findChildren
    // searches recursively, so labels on the tab pages are included.
    ASSERT_GT(labels.size(), 40);
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->objectName().toStdString());
        if (plain.contains(label->objectName())) {
            EXPECT_FALSE(label->autoFillBackground());
            EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
        } else {
            // A child widget does not normally paint its own Window colour. Without the fill flag
            // the palette entry checked next would have no visible effect.
            EXPECT_TRUE(label->autoFillBackground());
            EXPECT_EQ(label->palette().color(QPalette::Window), QColor(183, 186, 204));
            EXPECT_EQ(label->frameShape(), QFrame::Box);
            EXPECT_EQ(label->frameShadow(), QFrame::Plain);
        }
    }
}

TEST_F(EdPropertyFormTest, ThirtyThreeSlotsInTheirOrder) {
    const QMetaObject* meta = form.metaObject();
    QStringList names, publicSlots;
    // Starting at methodOffset leaves out the methods inherited from QWidget and QObject, so only
    // those declared by the form class are listed.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot) continue;
        // Qt normalizes signatures: a const QString& parameter appears as QString here, while the
        // warnings in the next test spell it out in full.
        names << QString::fromLatin1(method.methodSignature());
        if (method.access() == QMetaMethod::Public) publicSlots << names.back();
    }
    // The meta object keeps slots in the order of their declaration, so moving a declaration in
    // the header changes this list even if nothing else does.
    const QStringList expected = EdTexts({
        "OnCopyPos()", "languageChange()", "OnPlayerKitChanged(QString)", "UpdateEntityWorldData()",
        "OnRemoveLoot()", "OnItemDoubleClicked()", "OnTeamChanged(QString)", "OnUnitCountChanged(int)",
        "OnUpdateWaterBlockbits()", "OnBuildingUpgradeSelected(int)", "OnBuildingFlattenModeChanged(bool)",
        "OnObjectEnableAspect(bool)", "OnObjectSwitchState(bool)", "OnSelectMusicOpener()", "OnSelectMusicLoop()",
        "OnUpdateEntity()", "OnBuildingDisableDecal(bool)", "OnMapChanged()", "OnAddLoot()",
        "ResetUndo(CGdEntityPositioned*)", "OnSelectMusicLoopAlt()", "OnSelectMusicOpenerAlt()",
        "OnTimeSetStart()", "OnTimeSetEnd()", "OnSelectTargetMap()", "OnReloadWaterXML()", "OnAddItem()",
        "OnRemoveItem()", "OnMerchantItemDoubleClicked()", "OnSelectMusicLoopB()", "OnSelectMusicLoopAltB()",
        "OnSelectMusicOpenerB()", "OnSelectMusicOpenerAltB()"});
    EXPECT_EQ(names, expected);
    // The remaining 32 slots are not public, which is why the next test reaches them through
    // controls or through the meta object.
    EXPECT_EQ(publicSlots, EdTexts({"OnCopyPos()"}));
}

// Each control reaches its slot, whose default only warns with its own signature.
TEST_F(EdPropertyFormTest, ControlsReachTheirSlotsWhoseDefaultsWarn) {
    CEdWarningCatcher warnings;
    // Returns a function instead of clicking at once. The lookup and the click then happen inside
    // the case loop, after the catcher was emptied and under that case's trace.
    auto click = [this](const char* name) { return [this, name] { Child<QAbstractButton>(name)->click(); }; };
    // Choosing an entry in code does not emit the activated signals, so both are emitted by hand,
    // after adding an item for index 0 to refer to. The slot may be connected to the int or the
    // text variant, but since exactly one warning is expected, not to both.
    auto activate = [this](const char* name) {
        return [this, name] {
            auto* combo = Child<QComboBox>(name);
            combo->addItem(EdText("a"));
            emit combo->activated(0);
            emit combo->textActivated(EdText("a"));
        };
    };
    // The signature as the default slot prints it, followed by the action that should lead there.
    struct SCase {
        const char* slot;
        std::function<void()> use;
    };
    // Several controls share OnUpdateEntity, so each gets its own entry. Values set here must
    // differ from the current ones, because setValue emits nothing when the value stays the same:
    // the slider goes from 50 to 70 and the unit spawn from 20 to 3.
    const SCase cases[] = {
        {"OnCopyPos()", click("m_pCopyPos")},
        {"OnRemoveLoot()", click("m_pBtnRemoveLoot")},
        {"OnAddLoot()", click("m_pBtnAddLoot")},
        {"OnAddItem()", click("m_pBtnAddItem")},
        {"OnRemoveItem()", click("m_pBtnRemoveItem")},
        {"OnUpdateWaterBlockbits()", [this] {
             // The button starts disabled, and click does nothing on a disabled button, so it is
             // enabled first.
             Child<QPushButton>("m_pButtonUpdateWater")->setEnabled(true);
             Child<QPushButton>("m_pButtonUpdateWater")->click();
         }},
        {"OnBuildingFlattenModeChanged(bool)", click("m_pCheckBuildingFlatten")},
        {"OnBuildingDisableDecal(bool)", click("m_pCheckBuildingDisableDecal")},
        {"OnObjectEnableAspect(bool)", click("m_pBtnEnableAspect")},
        {"OnObjectSwitchState(bool)", click("m_pBtnSwitchState")},
        {"OnSelectTargetMap()", click("m_pBtnSelectTargetMap")},
        {"OnReloadWaterXML()", click("m_pReloadWaterParameters")},
        {"OnSelectMusicOpener()", click("m_pBtnSelectOpenerTrack")},
        {"OnSelectMusicLoop()", click("m_pBtnSelectMusicLoop")},
        {"OnSelectMusicOpenerAlt()", click("m_pBtnSelectOpenerTrackAlt")},
        {"OnSelectMusicLoopAlt()", click("m_pBtnSelectMusicLoopAlt")},
        {"OnSelectMusicOpenerB()", click("m_pBtnSelectOpenerTrackB")},
        {"OnSelectMusicLoopB()", click("m_pBtnSelectMusicLoopB")},
        {"OnSelectMusicOpenerAltB()", click("m_pBtnSelectOpenerTrackAltB")},
        {"OnSelectMusicLoopAltB()", click("m_pBtnSelectMusicLoopAltB")},
        {"OnUpdateEntity()", click("m_pPortalEnable")},
        {"OnUpdateEntity()", click("m_pIsMerchant")},
        {"OnUpdateEntity()", click("m_pMerchantEnabled")},
        {"OnUpdateEntity()", click("m_pDefenseBuildTower")},
        {"OnUpdateEntity()", click("m_pRoaming")},
        {"OnUpdateEntity()", [this] { Child<QSpinBox>("m_pLevel")->setValue(7); }},
        {"OnUpdateEntity()", [this] { Child<QSlider>("m_pMusicProbability")->setValue(70); }},
        {"OnUpdateEntity()", activate("m_pUiTag")},
        {"OnUpdateEntity()", activate("m_pUiTagHeader")},
        {"OnUpdateEntity()", activate("m_pWaterTypeValue")},
        {"OnUpdateEntity()", activate("m_pColorParametersValue")},
        {"OnUpdateEntity()", activate("m_pWaveParametersValue")},
        {"OnUpdateEntity()", activate("m_pLavaParametersValue")},
        {"OnPlayerKitChanged(const QString&)", activate("m_pPlayerKit")},
        {"OnTeamChanged(const QString&)", activate("m_pTeam")},
        {"OnUnitCountChanged(int)", [this] { Child<QSpinBox>("m_pUnitSpawn")->setValue(3); }},
        {"OnItemDoubleClicked()", [this] {
             // The signal is emitted directly with a null item, so the list needs no rows. The
             // slot takes no arguments and does not see the item.
             auto* list = Child<QTreeWidget>("m_pLstLoot");
             emit list->itemDoubleClicked(nullptr, 0);
         }},
        {"OnMerchantItemDoubleClicked()", [this] {
             auto* list = Child<QTreeWidget>("m_pLstItems");
             emit list->itemDoubleClicked(nullptr, 0);
         }},
        {"OnBuildingUpgradeSelected(int)", [this] {
             // The test adds an upgrade box of its own and puts it into the form's button group
             // under id 12. The connection belongs to the group, so it also covers buttons added
             // later. The box is owned by its parent widget.
             auto* box = new QCheckBox(Child<QWidget>("m_pLayoutBuildingUpgrades"));
             Child<QButtonGroup>("m_pUpgradeButtons")->addButton(box, 12);
             box->click();
         }},
        {"OnTimeSetStart()", [this] { QTest::keyClick(Child<QLineEdit>("m_pTimeStart"), Qt::Key_Return); }},
        {"OnTimeSetEnd()", [this] { QTest::keyClick(Child<QLineEdit>("m_pTimeEnd"), Qt::Key_Return); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.slot);
        // Drops whatever is still in the catcher, so that the comparison below covers this action
        // alone.
        warnings.Take();
        c.use();
        QStringList expected;
        expected << EdText("CEdEntityPropertyWidgetBase::%1: Not implemented yet").arg(EdText(c.slot));
        // The list must hold exactly this one line. A control connected twice, or to a second slot
        // as well, fails here.
        EXPECT_EQ(warnings.Take(), expected);
    }
    // The slots the page connects itself warn the same way.
    for (const char* slot : {"UpdateEntityWorldData()", "OnMapChanged()"}) {
        // invokeMethod wants the bare name, so the last two characters, the "()", are cut off:
        // "OnMapChanged()" becomes "OnMapChanged". The temporary byte array lives until the call
        // has returned. Going through the meta object also gets past the slots' C++ access.
        QMetaObject::invokeMethod(&form, QByteArray(slot).chopped(2).constData());
        EXPECT_EQ(warnings.Take(),
                  QStringList(EdText("CEdEntityPropertyWidgetBase::%1: Not implemented yet").arg(EdText(slot))));
    }
    // The type written in Q_ARG is matched by name against the slot's parameter, so it has to be
    // spelled as in the declaration. A null pointer is enough, as the default only warns.
    QMetaObject::invokeMethod(&form, "ResetUndo", Q_ARG(CGdEntityPositioned*, nullptr));
    EXPECT_EQ(warnings.Take(),
              QStringList(EdText("CEdEntityPropertyWidgetBase::ResetUndo(CGdEntityPositioned*): Not implemented yet")));
}

TEST(EdPropertyFormLineEdits, ReturnAndFocusLossReachTheirSlot) {
    // This test has no fixture to create the application, so it does so itself before building the
    // form.
    EdFormApplication();
    CountingForm form;
    // The edits that share OnUpdateEntity. The two time fields and m_pName are left out because
    // they are expected to behave differently and are checked on their own below.
    const char* updating[] = {"m_pValueX", "m_pValueZ", "m_pHeight", "m_pAngleX", "m_pAngleY", "m_pAngleZ",
                              "m_pTag", "m_pScaling", "m_pPortalName", "m_pDefenseTroupSize", "m_pTargetMap",
                              "m_pTargetPortal", "m_pMerchantPriceFactor", "m_pMusicOpener", "m_pMusicLoop",
                              "m_pMusicOpenerAlt", "m_pMusicLoopAlt", "m_pMusicOpenerB", "m_pMusicLoopB",
                              "m_pMusicOpenerAltB", "m_pMusicLoopAltB"};
    // Sends one Return and one loss of focus to the named edit. Nothing is typed in between, so
    // the slot has to run even though the text is unchanged.
    auto both = [&form](const char* name) {
        auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(name));
        // For a missing edit nothing is counted, and the comparison that expects two calls then
        // reports it.
        if (!edit) return;
        QTest::keyClick(edit, Qt::Key_Return);
        // The event is delivered straight to the edit, so no window has to be shown or active.
        // sendEvent returns after delivery and does not take ownership, so the event can live on
        // the stack.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    };
    for (const char* name : updating) {
        SCOPED_TRACE(name);
        form.calls.clear();
        both(name);
        // Two is one call for Return plus one for the focus loss. If Return ran the slot twice,
        // the count would be 3.
        EXPECT_EQ(form.calls, (std::map<std::string, int>{{"update", 2}}));
    }
    form.calls.clear();
    both("m_pTimeStart");
    // The time fields must reach their own slots only: an additional "update" entry in the map
    // would fail the comparison.
    EXPECT_EQ(form.calls, (std::map<std::string, int>{{"start", 2}}));
    form.calls.clear();
    both("m_pTimeEnd");
    EXPECT_EQ(form.calls, (std::map<std::string, int>{{"end", 2}}));
    // m_pName is display only.
    form.calls.clear();
    // The same two events are sent here, and the map must stay empty, so none of the three counted
    // slots may run.
    both("m_pName");
    EXPECT_TRUE(form.calls.empty());
}
