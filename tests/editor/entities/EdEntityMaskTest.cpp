// The entity placement palette on Qt's offscreen platform: a small game database, a logic type holding
// only team setups, player kits in the id administration, and a recording view in place of the central
// view's tools.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QValidator>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EdEntityMask.h"
#include "EdFormTestKit.h"
#include "EdPlayerKitAccess.h"
#include "EdRecordingToolView.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "EdSessionData.h"
#include "EdToolView.h"
#include "GdAspectNPCTag.h"
#include "GdIdAdministration.h"
#include "GdScriptGroup.h"
#include "GdTriggerManager.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "MtlWaterParameters.h"
#include "TestResDatabaseFixture.h"
#include "TestWaterParametersFile.h"

namespace {

using Value = CEdMouseTool::SToolValue;

// The numbers matter to the tests, not just their being distinct: several tests compare them as
// column text ("100", "10", "120"), and the search tests look for "12" and "50" as parts of them.
// A changed value has to be checked against those literals. kUnitRace is a race id, which the race
// record and the units in these tables share.
enum : uint32_t {
    kWarrior = 100,  // RTS unit
    kPet = 102,      // RTS unit flagged 0x20: not offered
    kSummon = 103,   // RTS unit flagged 0x10: not offered
    kWolf = 500,     // NPC unit
    kBarracks = 120,
    kHut = 83,
    kCrate = 10,
    kWood = 20,
    kUnitRace = 3,
};

// Serialises one unit record as the common base followed by the part that belongs to its kind. The
// caller has to put the result into the matching chunk of Tables(): kind 1 goes into 9005 and kind
// 2 into 9006. The flags default to 0, which keeps an RTS unit in the palette.
std::string Unit(uint32_t number, uint32_t kind, const char* name, const char* group, const char* subGroup,
                 uint8_t flags = 0) {
    FmtUnitBase base;
    base.number = number;
    base.kind = kind;
    base.race = kUnitRace;
    base.flags = flags;
    base.editorName = name;
    base.editorGroup = group;
    base.editorSubgroup = subGroup;
    // The kind decides which structure follows the base in the blob. Any value other than 1 gets
    // the RTS part, so a new kind would need its own branch here.
    if (kind == 1) return FmtBlob(base, FmtUnitNPCPart{});
    return FmtBlob(base, FmtUnitRTSPart{});
}

// Returns the base alone because the two building tables continue it differently: Tables() appends
// a single byte to the Hut and an FmtBuildingRTSPart to the Barracks. No subgroup is set, so both
// sit in "Houses" without one.
FmtBuildingBase Building(uint16_t id, const char* name) {
    FmtBuildingBase base;
    base.id = id;
    base.editorName = name;
    base.editorGroup = "Houses";
    return base;
}

// A logic type that holds team setups and nothing else.
class SetupsOnlyLogType : public CLogTypeBase {
public:
    // The base class is given no owner object, and the setup list is created here because
    // GetTeamSetups() is what the fixture uses to add setups. It starts empty, which is the "no
    // setup" case of the team combos.
    SetupsOnlyLogType() : CLogTypeBase(nullptr) { m_TeamSetups = std::make_unique<CLogTeamSetupList>(); }
};

// Shared ground for all palette tests. What the palette hands over ends up in view.values as pairs
// of tool and record, and its requests to change tool in view.switches, so a test clears the view,
// works a control and compares both lists. The palette itself is built late, on the first use of
// Mask(), which lets a test prepare setups, kits or preset files beforehand.
class EdEntityMaskTest : public ResDatabaseTest {
protected:
    // The game data; fixtures that need more records add theirs.
    virtual std::vector<FmtResChunk> Tables() {
        // The race record carries the id that Unit() writes into the units, so the two have to
        // change together. Derived fixtures extend the returned chunks by looking for their ids.
        FmtRace race;
        race.id = kUnitRace;
        FmtObject crate;
        crate.id = kCrate;
        crate.editorName = "Crate";
        crate.editorGroup = "Boxes";
        FmtResource wood;
        wood.id = kWood;
        wood.kind = 1;
        wood.amount = 40;
        wood.editorName = "Wood";
        return {
            ResChunk(9004, 1, {FmtBlob(race)}),
            ResChunk(9006, 1,
                     {Unit(kWarrior, 2, "Warrior", "Realm", "Infantry"),
                      Unit(kPet, 2, "Pet", "Realm", "Infantry", 0x20),
                      Unit(kSummon, 2, "Summon", "Realm", "Infantry", 0x10)}),
            ResChunk(9005, 1, {Unit(kWolf, 1, "Wolf", "Beasts", "")}),
            ResChunk(9007, 2, {FmtBlob(Building(kHut, "Hut")) + std::string(1, '\x01')}),
            ResChunk(9008, 4, {FmtBlob(Building(kBarracks, "Barracks"), FmtBuildingRTSPart{})}),
            ResChunk(9014, 2, {FmtBlob(crate)}),
            ResChunk(9015, 2, {FmtBlob(wood)}),
        };
    }
    // Tables() is called here and not in a constructor, since a virtual call made while the base
    // is being constructed would not reach a derived fixture's override. The game data is written
    // before Db() is called, and the view with its logic type is in place before a test can build
    // the palette.
    void SetUp() override {
        ResDatabaseTest::SetUp();
        EdFormApplication();
        GameData("base", Tables());
        Db();
        // Install returns the view that was there before; it is kept so that TearDown can put it
        // back instead of leaving a pointer to this fixture's member behind.
        m_Previous = IEdToolView::Install(&view);
        view.logType = &logType;
    }
    // The palette goes first, while the view, the session it is connected to and the singletons
    // still exist. Destroying the singletons afterwards keeps kits, registered ids and water
    // presets of one test from showing up in the next.
    void TearDown() override {
        mask.reset();
        IEdToolView::Install(m_Previous);
        CEdPlayerKitAccess::DestroyTheInstance();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CMtlWaterParameters::DestroyTheInstance();
        ResDatabaseTest::TearDown();
    }

    // Builds the palette on the first call and returns the same one later. Child(), Tree() and
    // Item() all come through here, so merely looking up a control creates the palette; whatever
    // its construction should find has to be set up before that.
    CEdEntityMask& Mask() {
        if (!mask) {
            mask = std::make_unique<CEdEntityMask>();
            // Ties the three snap boxes to the session of the recording view. The connection is
            // made once per palette, since a second one would double the notifications that the
            // snap test counts.
            mask->ConnectSnapToGrid(view.session);
        }
        return *mask;
    }
    // Finds a control by its object name and type anywhere below the palette. A wrong name or type
    // records a failure naming the control and yields null; the callers use the result at once, so
    // the message printed just before is the one to look for when a test stops here.
    template <class T>
    T* Child(const char* name) {
        T* child = Mask().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QTabWidget* Tab() { return Child<QTabWidget>("m_pTab"); }
    QTreeWidget* Tree(const char* name) { return Child<QTreeWidget>(name); }
    // The item of that text in column 0, anywhere in the tree.
    QTreeWidgetItem* Item(const char* tree, const char* text) {
        // Without MatchRecursive only the top-level items would be compared. The text has to occur
        // exactly once in the tree; for names that appear in more than one branch, such as the
        // group "Houses", a test has to call findItems itself.
        const auto found =
            Tree(tree)->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text;
        return found.isEmpty() ? nullptr : found.front();
    }
    QStringList Entries(const char* combo) {
        QStringList entries;
        QComboBox* box = Child<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
        return entries;
    }
    // Picks the entry as the user would: current, then activated.
    void Activate(const char* combo, const QString& text) {
        // setCurrentIndex alone is not enough: Qt emits activated and textActivated only for a
        // choice made by the user, so both are emitted by hand. They go out even if the entry was
        // current already, as they would when a user picks it again.
        QComboBox* box = Child<QComboBox>(combo);
        const int index = box->findText(text);
        // A failed ASSERT leaves this function only, not the test that called it, so the checks
        // that follow in the test still run with the old entry.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        emit box->textActivated(text);
    }
    // Hands back the setup stored in the list and not the temporary passed to AddSetup, so teams
    // and players added through the result are the ones the palette sees. The new setup is the
    // last one: with a count of 1 the index is 0.
    CLogTeamSetup& AddSetup(const std::string& name) {
        logType.GetTeamSetups().AddSetup(CLogTeamSetup(name));
        CLogTeamSetupList& setups = logType.GetTeamSetups();
        return setups.GetSetup(uint8_t(setups.GetCount() - 1));
    }
    // The team is looked up by name and has to exist in the setup. Built-in ones such as
    // "tm_Creep" and "tm_Neutral" are there without AddTeam; others have to be added first. An
    // empty kit name stands for a player without a kit.
    static void AddPlayer(CLogTeamSetup& setup, const std::string& team, const std::string& name,
                          int32_t type, const std::string& kit) {
        CLogTeamPlayer player;
        player.name = name;
        player.playerType = type;
        player.playerKit = kit;
        setup.TeamGet(team).players.push_back(player);
    }

    // Declared ahead of the palette, as is the logic type: members are destroyed in reverse order,
    // so neither goes away while a palette still exists.
    CRecordingView view;
    SetupsOnlyLogType logType;
    std::unique_ptr<CEdEntityMask> mask;

private:
    IEdToolView* m_Previous = nullptr;
};

// Keeps the given order, and QStringList compares element by element, so every expectation written
// with this helper also checks the order of entries.
QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) list << QString::fromLatin1(text);
    return list;
}

// Pins down the form itself: object names, texts, ranges, starting values and the slot table. The
// other tests find controls by these names and count on these starting values, so a failure here
// usually explains failures further down.
TEST_F(EdEntityMaskTest, FormHasFivePagesItsControlsAndTheFormsSlotsInOrder) {
    CEdEntityMask& palette = Mask();
    EXPECT_EQ(palette.windowTitle(), QStringLiteral("Entity Placement"));
    EXPECT_EQ(palette.minimumSize(), QSize(400, 355));
    EXPECT_GE(palette.height(), 373);
    QTabWidget* tab = Tab();
    EXPECT_EQ(tab->focusPolicy(), Qt::NoFocus);
    const char* const pages[][2] = {{"TabObjects", "Objects"},
                                    {"TabUnits", "Units"},
                                    {"TabBuildings", "Buildings"},
                                    {"TabWater", "Water"},
                                    {"TabMisc", "Misc"}};
    // An ASSERT, because the loop below dereferences tab->widget(i), which is null for a page that
    // does not exist.
    ASSERT_EQ(tab->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tab->widget(i)->objectName(), QString::fromLatin1(pages[i][0]));
        EXPECT_EQ(tab->tabText(i), QString::fromLatin1(pages[i][1]));
    }
    for (const char* box :
         {"m_ObjectsCheckBoxSnapToGrid", "m_UnitsCheckBoxSnapToGrid", "m_BuildingsCheckBoxSnapToGrid"})
        EXPECT_EQ(Child<QCheckBox>(box)->text(), QStringLiteral("Snap to &grid")) << box;
    EXPECT_EQ(Child<QCheckBox>("m_ObjectsCheckBoxRandomAngle")->text(), QStringLiteral("Random &angle"));
    EXPECT_EQ(Child<QCheckBox>("m_UnitsCheckBoxRandomAngle")->text(), QStringLiteral("Random angle"));

    // One row per spin box. Wrapping is set for the angles, where a step up from 359 arrives at 0,
    // and for the spray density. The density is the one box that starts disabled, because its
    // spray check box starts unchecked.
    struct SpinRow {
        const char* name;
        int minimum, maximum, value;
        bool wrapping, enabled;
    };
    for (const SpinRow& row : {SpinRow{"m_ObjectsSpinBoxSprayDensity", 0, 50, 5, true, false},
                               SpinRow{"m_ObjectsSpinBoxAngle", 0, 359, 0, true, true},
                               SpinRow{"m_pObjectHeight", -1000, 1000, 0, false, true},
                               SpinRow{"m_UnitsSpinBoxLevel", 1, 50, 1, false, true},
                               SpinRow{"m_UnitsSpinBoxAngle", 0, 359, 0, true, true},
                               SpinRow{"m_BuildingsSpinBoxLevel", 1, 50, 1, false, true},
                               SpinRow{"m_BuildingsSpinBoxUnitSpawn", 0, 99, 20, false, true}}) {
        QSpinBox* spin = Child<QSpinBox>(row.name);
        EXPECT_EQ(spin->minimum(), row.minimum) << row.name;
        EXPECT_EQ(spin->maximum(), row.maximum) << row.name;
        EXPECT_EQ(spin->value(), row.value) << row.name;
        EXPECT_EQ(spin->wrapping(), row.wrapping) << row.name;
        EXPECT_EQ(spin->isEnabled(), row.enabled) << row.name;
    }
    // Qt shows the special text in place of the number while a spin box is at its minimum, which
    // is 1 here, so the lowest level still reads "1".
    EXPECT_EQ(Child<QSpinBox>("m_UnitsSpinBoxLevel")->specialValueText(), QStringLiteral("1"));
    // The entry's index doubles as the tree column to search: 0 is the name column and 1 the id
    // column. Reordering the entries would change what the search looks at.
    EXPECT_EQ(Entries("m_pSearchUnitsType"), Texts({"Name", "ID"}));

    // The form's slots, in their table order, after QWidget's.
    const QStringList expectedSlots = Texts({"languageChange()",
                                             "OnObjectsAngleChanged(int)",
                                             "OnObjectsAngleStateChanged(bool)",
                                             "OnObjectsLevelChanged(int)",
                                             "OnObjectsSelectionChanged()",
                                             "OnUnitsAngleChanged(int)",
                                             "OnUnitsAngleStateChanged(bool)",
                                             "OnUnitsLevelChanged(int)",
                                             "OnUnitsSelectionChanged()",
                                             "OnBuildingsAngleChanged(int)",
                                             "OnBuildingsLevelChanged(int)",
                                             "OnBuildingsSelectionChanged()",
                                             "OnBuildingsPlayerKitChanged(QString)",
                                             "OnUnitsPlayerKitChanged(QString)",
                                             "OnTabChanged()",
                                             "OnObjectsSnapToGridStateChanged(bool)",
                                             "OnBuildingsAngleStateChanged(bool)",
                                             "OnBuildingsSnapToGridStateChanged(bool)",
                                             "OnTagChanged(QString)",
                                             "OnListViewItemClicked(QTreeWidgetItem*)",
                                             "OnWaterSelectionChanged()",
                                             "OnBuildingsUnitCountChanged(int)",
                                             "OnMiscSelectionChanged()",
                                             "OnMiscPlayerKitChanged(QString)",
                                             "OnObjectsSprayStateChanged(bool)",
                                             "OnObjectsSprayDensityChanged(int)",
                                             "OnValueChanged()",
                                             "OnMiscToggleGeoType(int)",
                                             "OnMiscAddScriptGroup()",
                                             "OnSelectOpenerTrack()",
                                             "OnSelectLoopTrack()",
                                             "OnSelectAtmoType()",
                                             "OnObjectsHeightChanged(int)",
                                             "OnMapChanged()",
                                             "OnReloadWaterParameters()",
                                             "OnUnitsSnapToGridStateChanged(bool)",
                                             "OnSelectAtmoTypeNight()",
                                             "OnMiscDataChanged()",
                                             "OnMiscAtmoDaytimeStartChanged()",
                                             "OnMiscAtmoDaytimeEndChanged()",
                                             "OnSearchObjects()",
                                             "OnSearchObjectsPrev()",
                                             "OnSearchObjectsNext()",
                                             "OnSearchUnits()",
                                             "OnSearchUnitsPrev()",
                                             "OnSearchUnitsNext()",
                                             "OnSearchBuildings()",
                                             "OnSearchBuildingsNext()",
                                             "OnSearchBuildingsPrev()"});
    // Taken from the base form's own meta-object, not from the palette instance, so slots declared
    // by the derived palette stay out of the list. Starting at methodOffset() skips everything
    // inherited from QWidget and QObject.
    const QMetaObject& form = CEdEntityMaskBase::staticMetaObject;
    QStringList declared;
    QStringList signalList;
    for (int i = form.methodOffset(); i < form.methodCount(); ++i) {
        const QMetaMethod method = form.method(i);
        if (method.methodType() == QMetaMethod::Slot)
            declared << QString::fromLatin1(method.methodSignature());
        if (method.methodType() == QMetaMethod::Signal)
            signalList << QString::fromLatin1(method.methodSignature());
    }
    // Compared with order, so inserting a slot in the middle of the form fails as well as removing
    // or renaming one. Parameter types are part of the signature.
    EXPECT_EQ(declared, expectedSlots);
    EXPECT_EQ(signalList, Texts({"Sig_GameDataChanged()"}));
}

// Contrasts the bare form with the palette derived from it. The form's slots just log that they
// are not implemented; the palette overrides them, so the same kind of action has to stay silent
// there.
TEST_F(EdEntityMaskTest, FormSlotsWarnUntilImplemented) {
    CEdWarningCatcher warnings;
    CEdEntityMaskBase form;
    // Moving from the first page to the third makes the tab widget report the change, which
    // reaches the form's OnTabChanged() without the test calling it.
    form.findChild<QTabWidget*>(QStringLiteral("m_pTab"))->setCurrentIndex(2);
    EXPECT_EQ(warnings.Take(), Texts({"CEdEntityMaskBase::OnTabChanged(): Not implemented yet"}));

    // The palette implements the Misc page's slots and the search.
    Mask();
    // Drops whatever was logged while the palette was being built, so the final check covers the
    // two actions below and nothing earlier.
    warnings.Take();
    Activate("m_pMiscComboPlayerKit", QStringLiteral("none"));
    Child<QLineEdit>("m_pSearchUnits")->setText(QStringLiteral("war"));
    EXPECT_EQ(warnings.Take(), QStringList{});
}

// Follows the records into the trees. A unit sits four levels below the root, as in Units, RTS,
// Realm, Infantry, Warrior, and the id is shown in column 1. Pet and Summon are in the same table
// and group as Warrior and differ from it in their flags, so their absence is due to those alone.
TEST_F(EdEntityMaskTest, TreesGroupTheRecordsAndLeaveOutFlaggedRtsUnits) {
    QTreeWidget* units = Tree("m_UnitsListBox");
    ASSERT_EQ(units->topLevelItemCount(), 1);
    QTreeWidgetItem* root = units->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Units"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("NPC"));  // sorted by name
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("RTS"));
    QTreeWidgetItem* warrior = Item("m_UnitsListBox", "Warrior");
    EXPECT_EQ(warrior->text(1), QStringLiteral("100"));
    EXPECT_EQ(warrior->parent()->text(0), QStringLiteral("Infantry"));
    EXPECT_EQ(warrior->parent()->parent()->text(0), QStringLiteral("Realm"));
    EXPECT_EQ(warrior->parent()->parent()->parent(), root->child(1));
    // Wolf was given an empty subgroup. It still gets a level of its own under a placeholder name,
    // so the depth of the tree is the same for records with and without a subgroup.
    EXPECT_EQ(Item("m_UnitsListBox", "Wolf")->parent()->text(0), QStringLiteral("<no subgroup>"));
    for (const char* hidden : {"Pet", "Summon"})
        EXPECT_TRUE(
            units->findItems(QString::fromLatin1(hidden), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    QTreeWidget* objects = Tree("m_ObjectsListBox");
    ASSERT_EQ(objects->topLevelItemCount(), 2);
    EXPECT_EQ(objects->topLevelItem(0)->text(0), QStringLiteral("Objects"));
    EXPECT_EQ(objects->topLevelItem(1)->text(0), QStringLiteral("Resources"));
    EXPECT_EQ(Item("m_ObjectsListBox", "Crate")->text(1), QStringLiteral("10"));
    EXPECT_EQ(Item("m_ObjectsListBox", "Wood")->text(1), QString());  // resources show no id
    // Both buildings are in a group called "Houses", but under different branches: three steps up
    // from the Hut, past subgroup and group, lies "NPC".
    EXPECT_EQ(Item("m_BuildingsListBox", "Barracks")->text(1), QStringLiteral("120"));
    EXPECT_EQ(Item("m_BuildingsListBox", "Hut")->parent()->parent()->parent()->text(0),
              QStringLiteral("NPC"));
}

// Makes all settings first, with no record chosen, and then selects one record after another. Each
// selection has to collect the current settings of its own page, and none of those belonging to
// another page, into the record it hands over.
TEST_F(EdEntityMaskTest, EachPageHandsItsRecordToItsTools) {
    CLogTeamSetup& setup = AddSetup("only");
    setup.AddTeam("tm_Team 1", 5);
    Mask();
    // The spin box counts degrees and the record carries radians: 359 * pi / 180 is about 6.2657,
    // the value expected below.
    Child<QSpinBox>("m_UnitsSpinBoxAngle")->setValue(359);
    Child<QSpinBox>("m_UnitsSpinBoxLevel")->setValue(7);
    Child<QLineEdit>("m_pUnitsTag")->setText(QStringLiteral("guard"));
    Child<QCheckBox>("m_UnitsCheckBoxRandomAngle")->setChecked(true);
    // With one setup the combo holds the three built-in teams at 0 to 2, so index 3 is "tm_Team
    // 1". The buildings page has a team combo of its own, which is left at index 0 and therefore
    // yields "tm_Neutral".
    Child<QComboBox>("m_pUnitsComboTeam")->setCurrentIndex(3);
    // Heights are typed in hundredths: 150 in the box becomes 1.5 in the record.
    Child<QSpinBox>("m_pObjectHeight")->setValue(150);
    Child<QCheckBox>("m_ObjectsCheckBoxSpray")->setChecked(true);
    Child<QSpinBox>("m_ObjectsSpinBoxSprayDensity")->setValue(9);
    Child<QSpinBox>("m_BuildingsSpinBoxUnitSpawn")->setValue(4);
    Child<QSpinBox>("m_BuildingsSpinBoxLevel")->setValue(3);
    ASSERT_TRUE(view.values.empty());  // nothing chosen yet: nothing handed over

    // One selection and what it has to produce. Objects and resources go to two tools, 7 and then
    // 16; units and buildings go to one. The category alone does not identify a record's table:
    // Barracks and Hut both have 2 and are told apart by isRts.
    struct Case {
        const char* tree;
        const char* item;
        std::vector<int> tools;
        int category, typeId, isRts, isResource;
    };
    const Case cases[] = {
        {"m_UnitsListBox", "Warrior", {6}, 2, kWarrior, 1, 0},
        {"m_UnitsListBox", "Wolf", {6}, 1, kWolf, 0, 0},
        {"m_ObjectsListBox", "Crate", {7, 16}, 3, kCrate, 0, 0},
        {"m_ObjectsListBox", "Wood", {7, 16}, 5, kWood, 0, 1},
        {"m_BuildingsListBox", "Barracks", {8}, 2, kBarracks, 1, 0},
        {"m_BuildingsListBox", "Hut", {8}, 2, kHut, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        view.Clear();
        Tree(c.tree)->setCurrentItem(Item(c.tree, c.item));
        // An ASSERT, since front() below needs at least one record. Comparing the whole list also
        // shows that a selection hands its record over once per tool and no more.
        ASSERT_EQ(view.Tools(), c.tools);
        EXPECT_TRUE(view.switches.empty());
        // The first record is checked in full; for objects the second one, meant for the waterfall
        // tool, is looked at separately through back().
        const Value& value = view.values.front().second;
        EXPECT_EQ(value.category, c.category);
        EXPECT_EQ(value.typeId, uint32_t(c.typeId));
        EXPECT_EQ(value.isRts, c.isRts);
        EXPECT_EQ(value.isResource, c.isResource);
        EXPECT_EQ(value.sender, 0);
        EXPECT_EQ(value.water, CGdWater::SWaterData{});
        if (c.tools.front() == CEdMouseTool::eUnit) {
            // The angle is still handed over although random angle is checked and the spin box
            // disabled; the record carries both, with randomAngle set to 1.
            EXPECT_NEAR(value.angle, 6.2657f, 1e-4f);
            EXPECT_EQ(value.level, 7);
            EXPECT_EQ(value.tag, "guard");
            EXPECT_EQ(value.playerKit, "none");
            EXPECT_EQ(value.team, "tm_Team 1");
            EXPECT_EQ(value.randomAngle, 1);
            EXPECT_EQ(value.value, 0.0f);
        } else if (c.tools.front() == CEdMouseTool::eObject) {
            EXPECT_FLOAT_EQ(value.value, 1.5f);
            EXPECT_EQ(value.spray, 1);
            EXPECT_EQ(value.sprayDensity, 9);
            // Angle, level and team were set on the units page. The object record shows the
            // defaults for them, which proves that the pages do not mix.
            EXPECT_EQ(value.angle, 0.0f);
            EXPECT_EQ(value.level, 0);
            EXPECT_EQ(value.team, "");
            const Value& waterfall = view.values.back().second;
            EXPECT_EQ(waterfall.typeId, value.typeId);
            EXPECT_FLOAT_EQ(waterfall.value, 1.5f);
        } else {
            EXPECT_EQ(value.unitSpawn, 4);
            EXPECT_EQ(value.level, 3);
            EXPECT_EQ(value.team, "tm_Neutral");
            EXPECT_EQ(value.playerKit, "none");
            EXPECT_EQ(value.spray, 0);
        }
    }

    // Every later setting goes out again with the chosen record.
    view.Clear();
    // The Hut was selected last on this page and is still its current item, so the change of angle
    // sends it again: 90 * pi / 180 is about 1.5708.
    Child<QSpinBox>("m_BuildingsSpinBoxAngle")->setValue(90);
    ASSERT_EQ(view.Tools(), std::vector<int>{8});
    EXPECT_EQ(view.values.back().second.typeId, uint32_t(kHut));
    EXPECT_NEAR(view.values.back().second.angle, 1.5708f, 1e-4f);
}

// A tree's branches, groups and subgroups are items like the records but stand for nothing that
// can be placed. With one of them current, neither the selection nor a changed setting may hand
// anything over. The view is not cleared in the loop, so a record from any case would fail the
// following ones too.
TEST_F(EdEntityMaskTest, GroupItemsOrNoItemHandNothingOver) {
    Mask();
    const struct {
        const char* tree;
        const char* item;  // null: no current item
        const char* spin;
    } cases[] = {
        {"m_UnitsListBox", "Units", "m_UnitsSpinBoxAngle"},
        {"m_UnitsListBox", "RTS", "m_UnitsSpinBoxLevel"},
        {"m_UnitsListBox", "Realm", "m_UnitsSpinBoxAngle"},
        {"m_UnitsListBox", "Infantry", "m_UnitsSpinBoxAngle"},
        {"m_ObjectsListBox", "Boxes", "m_pObjectHeight"},
        {"m_ObjectsListBox", "Resources", "m_ObjectsSpinBoxAngle"},
        {"m_BuildingsListBox", "Houses", "m_BuildingsSpinBoxAngle"},
        {"m_BuildingsListBox", nullptr, "m_BuildingsSpinBoxAngle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item ? c.item : "no item");
        QTreeWidget* tree = Tree(c.tree);
        if (c.item) {
            const auto found =
                tree->findItems(QString::fromLatin1(c.item), Qt::MatchExactly | Qt::MatchRecursive);
            // Takes the first match instead of using Item(), because "Houses" exists under both
            // the NPC and the RTS branch of the buildings and Item() insists on a single hit.
            ASSERT_FALSE(found.isEmpty());
            tree->setCurrentItem(found.front());
        }
        QSpinBox* spin = Child<QSpinBox>(c.spin);
        // One more than the present value, so that the spin box really changes; setting a value it
        // already has would emit no signal and the check would prove nothing.
        spin->setValue(spin->value() + 1);
        EXPECT_TRUE(view.values.empty());
    }
}

// The tag reaches the unit tool while that tool is active. With another one active, typing leaves
// the tool alone, although a record is chosen on the page; the text just stays in the field.
TEST_F(EdEntityMaskTest, TagAndTeamGoToTheActiveToolOnly) {
    Mask();
    Tree("m_UnitsListBox")->setCurrentItem(Item("m_UnitsListBox", "Warrior"));
    // Selecting the Warrior has already handed over one record, which must not be mistaken for an
    // effect of the tag.
    view.Clear();

    view.current = CEdMouseTool::eSelect;
    Child<QLineEdit>("m_pUnitsTag")->setText(QStringLiteral("t1"));
    EXPECT_TRUE(view.values.empty());

    view.current = CEdMouseTool::eUnit;
    Child<QLineEdit>("m_pUnitsTag")->setText(QStringLiteral("t2"));
    ASSERT_EQ(view.Tools(), std::vector<int>{6});
    EXPECT_EQ(view.values.back().second.tag, "t2");
}

// Covers both directions of the link between page and tool. An announced tool moves the palette to
// its page, and a page shown by the user activates its tool. The first direction must not trigger
// the second, or the two would keep answering each other.
TEST_F(EdEntityMaskTest, PagesAndToolsFollowEachOther) {
    Mask();
    QTabWidget* tab = Tab();
    // Tools 7 and 16 share page 0. The last two rows, tools 1 and 15, have no page, so the palette
    // stays on page 4 where the row before them left it.
    const struct {
        int tool, page;
    } updates[] = {{6, 1}, {7, 0}, {8, 2}, {16, 0}, {12, 3}, {13, 4}, {1, 4}, {15, 4}};
    for (const auto& u : updates) {
        Mask().OnMouseToolUpdate(CEdMouseTool::EMouseTool(u.tool));
        EXPECT_EQ(tab->currentIndex(), u.page) << u.tool;
    }
    // The view switches to the announced tool itself; the page only follows.
    EXPECT_TRUE(view.switches.empty());

    // Showing a page activates its tool unless it is active; the Objects page also keeps the waterfall tool.
    const struct {
        int active, page;
        std::vector<int> switches;
    } pages[] = {{1, 1, {6}}, {6, 0, {7}}, {16, 2, {8}}, {8, 3, {12}}, {12, 4, {13}},
                 {16, 0, {}}, {7, 1, {6}}, {6, 0, {7}},  {7, 1, {6}},  {6, 1, {}}};
    for (const auto& p : pages) {
        view.Clear();
        view.current = p.active;
        // The tab widget emits no change when the page is already current, so the slot is called
        // by name instead. That happens in the last row, which stays on page 1 with tool 6 active.
        if (tab->currentIndex() == p.page) {
            QMetaObject::invokeMethod(&Mask(), "OnTabChanged");
        } else {
            tab->setCurrentIndex(p.page);
        }
        EXPECT_EQ(view.switches, p.switches) << p.active << " " << p.page;
        EXPECT_TRUE(view.values.empty());
    }

    // A tool without a page gets nothing.
    Mask().OnMouseToolChange(CEdMouseTool::eGrass);
    EXPECT_TRUE(view.values.empty());
}

// GetToolType() derives the tool from the current page, not from the view's active tool. The index
// in the array is the page: 0 gives 7, 1 gives 6, 2 gives 8 and 3 gives 12. The Misc page yields
// 17 and one message naming the tab.
TEST_F(EdEntityMaskTest, ToolTypeOfEachPageAndTheReportOnTheMiscPage) {
    Mask();
    const int tools[] = {7, 6, 8, 12};
    for (int page = 0; page < 4; ++page) {
        Tab()->setCurrentIndex(page);
        EXPECT_EQ(Mask().GetToolType(), tools[page]);
    }
    // Checked before the last page is shown, so that a report from one of the first four pages
    // cannot pass for the one expected there.
    EXPECT_TRUE(boxes.Requests().empty());
    Tab()->setCurrentIndex(4);
    EXPECT_EQ(int(Mask().GetToolType()), 17);
    EXPECT_EQ(Messages(), std::vector<std::string>{"CEdEntityMask::GetToolType: Unsupported tab: 4."});
}

// The boxes and the session flag notify each other. Checking one box stores the flag, the flag's
// signal sets the other two boxes, and these store it again. The exchange stops because setting a
// check box to the state it already has emits nothing.
TEST_F(EdEntityMaskTest, SnapBoxesAgreeWithTheSessionFlag) {
    Mask();
    QSignalSpy flags(&view.session, &CEdSessionData::Sig_SnapToGridChanged);
    Child<QCheckBox>("m_UnitsCheckBoxSnapToGrid")->setChecked(true);
    EXPECT_TRUE(view.session.GetSnapToGrid());
    for (const char* box :
         {"m_ObjectsCheckBoxSnapToGrid", "m_UnitsCheckBoxSnapToGrid", "m_BuildingsCheckBoxSnapToGrid"})
        EXPECT_TRUE(Child<QCheckBox>(box)->isChecked()) << box;
    // One store per box that changed; the exchange then ends.
    EXPECT_EQ(flags.count(), 3);

    flags.clear();
    // Set from the session side this time, which makes four signals: one for this call and one for
    // each of the three boxes that change in answer to it. A count of 4 also shows that storing an
    // unchanged flag still emits.
    view.session.SetSnapToGrid(false);
    for (const char* box :
         {"m_ObjectsCheckBoxSnapToGrid", "m_UnitsCheckBoxSnapToGrid", "m_BuildingsCheckBoxSnapToGrid"})
        EXPECT_FALSE(Child<QCheckBox>(box)->isChecked()) << box;
    EXPECT_FALSE(view.session.GetSnapToGrid());
    EXPECT_EQ(flags.count(), 4);

    // The snap state reaches the page's record.
    Tree("m_ObjectsListBox")->setCurrentItem(Item("m_ObjectsListBox", "Crate"));
    view.Clear();
    Child<QCheckBox>("m_ObjectsCheckBoxSnapToGrid")->setChecked(true);
    // Guards the back() below. How many records the box sends is left open; the last one has to
    // carry the new state.
    ASSERT_FALSE(view.values.empty());
    EXPECT_EQ(view.values.back().second.snapToGrid, 1);
}

// The two kinds of box work in opposite directions: a random angle makes the typed angle pointless
// and disables it, while spraying is what the density is for and enables it. Switching each box
// off again checks that the control returns to its first state.
TEST_F(EdEntityMaskTest, RandomAngleAndSprayEnableTheirControls) {
    Mask();
    const struct {
        const char* box;
        const char* control;
        bool enabledWhenOn;
    } rows[] = {{"m_ObjectsCheckBoxRandomAngle", "m_ObjectsSpinBoxAngle", false},
                {"m_UnitsCheckBoxRandomAngle", "m_UnitsSpinBoxAngle", false},
                {"m_BuildingsCheckBoxRandomAngle", "m_BuildingsSpinBoxAngle", false},
                {"m_ObjectsCheckBoxSpray", "m_ObjectsSpinBoxSprayDensity", true}};
    for (const auto& row : rows) {
        QCheckBox* box = Child<QCheckBox>(row.box);
        box->setChecked(true);
        EXPECT_EQ(Child<QWidget>(row.control)->isEnabled(), row.enabledWhenOn) << row.box;
        box->setChecked(false);
        EXPECT_EQ(Child<QWidget>(row.control)->isEnabled(), !row.enabledWhenOn) << row.box;
    }
    Child<QCheckBox>("m_ObjectsCheckBoxSpray")->setChecked(true);
    EXPECT_TRUE(Child<QWidget>("m_ObjectsLabelSprayDensity")->isEnabled());
}

// --- game-data lists ---

TEST_F(EdEntityMaskTest, TeamCombosOfferOneSetupsTeamsOrTheBuiltInOnes) {
    Mask();
    // Without any setup not even the built-in teams are offered, unlike the case of several setups
    // further down.
    EXPECT_TRUE(Entries("m_pUnitsComboTeam").isEmpty());
    EXPECT_TRUE(Entries("m_pBuildingsComboTeam").isEmpty());
    // Without a setup the pages hand over an empty team.
    Tree("m_UnitsListBox")->setCurrentItem(Item("m_UnitsListBox", "Warrior"));
    ASSERT_FALSE(view.values.empty());
    EXPECT_EQ(view.values.back().second.team, "");

    CLogTeamSetup& first = AddSetup("first");
    first.AddTeam("tm_Team 1", 5);
    first.AddTeam("tm_Team 2", 6);
    // The setup was added after the palette had been built, so the combos learn of it through this
    // call. The built-in teams precede the setup's own.
    Mask().OnGameDataChanged();
    const QStringList one = Texts({"tm_Neutral", "tm_Animal", "tm_Creep", "tm_Team 1", "tm_Team 2"});
    EXPECT_EQ(Entries("m_pUnitsComboTeam"), one);
    EXPECT_EQ(Entries("m_pBuildingsComboTeam"), one);

    // With two setups there is no single list of teams to offer, so the combos fall back to the
    // three built-in ones and drop "tm_Team 1" and "tm_Team 2" again.
    AddSetup("second").AddTeam("tm_Other", 7);
    // Called by name through the meta-object system, which reaches a slot whatever its access
    // level.
    QMetaObject::invokeMethod(&Mask(), "OnMapChanged");
    const QStringList builtIn = Texts({"tm_Neutral", "tm_Animal", "tm_Creep"});
    EXPECT_EQ(Entries("m_pUnitsComboTeam"), builtIn);
    EXPECT_EQ(Entries("m_pBuildingsComboTeam"), builtIn);
}

// Players of type 2 and 3 are offered as owners; those of type 1 and 4 are left out. Unlike the
// team combos, this list draws on all setups together, and a name found in two of them is listed
// twice, as "pl_Cpu" is here. An empty entry for "no owner" comes first.
TEST_F(EdEntityMaskTest, OwnersAreComputerAndOpenPlayersOfEverySetup) {
    CLogTeamSetup& first = AddSetup("first");
    first.AddTeam("tm_A", 5);
    AddPlayer(first, "tm_A", "pl_Human", 1, "");
    AddPlayer(first, "tm_A", "pl_Cpu", 2, "");
    AddPlayer(first, "tm_A", "pl_Closed", 4, "");
    // Added last but listed first: "tm_Creep" is built in and precedes "tm_A", so the order
    // follows the teams and not the order in which players were added.
    AddPlayer(first, "tm_Creep", "pl_Any", 3, "");
    CLogTeamSetup& second = AddSetup("second");
    AddPlayer(second, "tm_Neutral", "pl_Cpu", 2, "");
    Mask();
    // The built-in teams come first in each setup.
    EXPECT_EQ(Entries("m_pMiscComboOwner"), Texts({"", "pl_Any", "pl_Cpu", "pl_Cpu"}));
}

// The kits appear in the order of their creation, not sorted, which is why "pk_b" is made before
// "pk_a". All three combos are filled from the same list.
TEST_F(EdEntityMaskTest, KitCombosListTheMapsKitsAfterNone) {
    CEdPlayerKitAccess& kits = CEdPlayerKitAccess::GetInstance();
    kits.PlayerKitCreate("pk_b");
    kits.PlayerKitCreate("pk_a");
    Mask();
    for (const char* combo :
         {"m_pBuildingsComboPlayerKit", "m_pUnitsComboPlayerKit", "m_pMiscComboPlayerKit"})
        EXPECT_EQ(Entries(combo), Texts({"none", "pk_b", "pk_a"})) << combo;

    // A kit made later is listed once the palette is shown again (or the game data changes).
    kits.PlayerKitCreate("pk_new");
    Mask().show();
    EXPECT_EQ(Entries("m_pUnitsComboPlayerKit"), Texts({"none", "pk_b", "pk_a", "pk_new"}));
    kits.PlayerKitCreate("pk_late");
    Mask().show();  // already visible: refilled all the same
    // "none" plus the four kits made so far: pk_b, pk_a, pk_new and pk_late.
    EXPECT_EQ(Entries("m_pBuildingsComboPlayerKit").size(), 5);

    // A refill shows the first entries and hands nothing over.
    Tree("m_UnitsListBox")->setCurrentItem(Item("m_UnitsListBox", "Warrior"));
    Activate("m_pUnitsComboPlayerKit", QStringLiteral("pk_a"));
    // Selecting the Warrior and choosing the kit have both handed over records. After clearing
    // them, any record left at the end could only come from the refill.
    view.Clear();
    Mask().OnGameDataChanged();
    EXPECT_EQ(Child<QComboBox>("m_pUnitsComboPlayerKit")->currentIndex(), 0);
    EXPECT_TRUE(view.values.empty());
}

// Choosing a kit looks for the player using it in the one setup and moves the team combo to that
// player's team. If players of several teams use the kit the last one counts, so "pk_shared" gives
// "tm_Team 2".
TEST_F(EdEntityMaskTest, ChoosingAKitSelectsTheTeamOfItsPlayer) {
    CLogTeamSetup& setup = AddSetup("only");
    setup.AddTeam("tm_Team 1", 5);
    setup.AddTeam("tm_Team 2", 6);
    AddPlayer(setup, "tm_Team 1", "pl_1", 2, "pk_shared");
    AddPlayer(setup, "tm_Team 1", "pl_1b", 2, "pk_one");
    AddPlayer(setup, "tm_Team 2", "pl_2", 2, "pk_shared");
    AddPlayer(setup, "tm_Team 2", "pl_2b", 2, "pk_Shared");
    CEdPlayerKitAccess& kits = CEdPlayerKitAccess::GetInstance();
    for (const char* kit : {"pk_shared", "pk_one", "pk_none"}) kits.PlayerKitCreate(kit);
    Mask();
    // A record has to be chosen on the buildings page, otherwise picking a kit would move the team
    // combo but hand nothing over.
    Tree("m_BuildingsListBox")->setCurrentItem(Item("m_BuildingsListBox", "Barracks"));

    // The order of the rows matters: no player uses "pk_none", so the combo keeps the team from
    // the row before it, "tm_Team 1".
    const struct {
        const char* kit;
        const char* team;
    } cases[] = {{"pk_shared", "tm_Team 2"}, {"pk_one", "tm_Team 1"}, {"pk_none", "tm_Team 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kit);
        view.Clear();
        Activate("m_pBuildingsComboPlayerKit", QString::fromLatin1(c.kit));
        EXPECT_EQ(Child<QComboBox>("m_pBuildingsComboTeam")->currentText(), QString::fromLatin1(c.team));
        // Exactly one record, although both the kit and the team may have changed, and it already
        // carries the new team. The team combo must therefore be moved before the record is sent.
        ASSERT_EQ(view.Tools(), std::vector<int>{8});
        EXPECT_EQ(view.values.back().second.playerKit, c.kit);
        EXPECT_EQ(view.values.back().second.team, c.team);
    }
    // No unit is chosen here, so this checks the combo alone: the team follows the kit even when
    // there is no record to send.
    Activate("m_pUnitsComboPlayerKit", QStringLiteral("pk_shared"));
    EXPECT_EQ(Child<QComboBox>("m_pUnitsComboTeam")->currentText(), QStringLiteral("tm_Team 2"));
}

// The second setup, though it has no teams of its own, is enough to turn the link off. "pk_one"
// belongs to a player of "tm_Team 1", but that team is not offered, so the choice of index 2,
// "tm_Creep", has to survive.
TEST_F(EdEntityMaskTest, WithSeveralSetupsAKitLeavesTheTeamAlone) {
    CLogTeamSetup& first = AddSetup("first");
    first.AddTeam("tm_Team 1", 5);
    AddPlayer(first, "tm_Team 1", "pl_1", 2, "pk_one");
    AddSetup("second");
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_one");
    Mask();
    Child<QComboBox>("m_pUnitsComboTeam")->setCurrentIndex(2);
    Activate("m_pUnitsComboPlayerKit", QStringLiteral("pk_one"));
    EXPECT_EQ(Child<QComboBox>("m_pUnitsComboTeam")->currentText(), QStringLiteral("tm_Creep"));
}

// --- the Water page ---

class EdEntityMaskWaterTest : public EdEntityMaskTest {
protected:
    // Writes a parameters file with the given colour presets and one preset each for waves and
    // lava, "calm" and "glow". It does not load the file; a test does that through
    // CMtlWaterParameters or the page's reload button.
    void WritePresets(const std::vector<std::string>& colours) {
        TestWaterGroup colourGroup{"ColorParameters", {}, ""};
        for (const std::string& name : colours) colourGroup.presets.push_back({name, {{"turbidity", "0.5"}}});
        TestWaterGroup waves{"WaveParameters", {{"calm", {}}}, ""};
        TestWaterGroup lava{"LavaParameters", {{"glow", {}}}, ""};
        Write(CEdEntityMask::kWaterParametersFile, TestWriteWaterParameters({colourGroup, waves, lava}));
    }
    // The latest record handed over. At least one has to be there, so tests compare view.Tools()
    // first or rely on a change just made.
    const Value& Last() { return view.values.back().second; }
};

// The id in column 0 is the row number plus one, so Lava in row 2 has id 3, the number that later
// appears in the water description. The height field takes up to 300 with at most three decimals:
// 12.125 passes and 12.1255 does not.
TEST_F(EdEntityMaskWaterTest, PageHasTheFourWaterTypesAndTheHeightField) {
    Mask();
    QTreeWidget* list = Tree("m_WaterListBox");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    const char* const names[] = {"Water", "Swamp", "Lava", "Ice"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->topLevelItem(i)->text(0), QString::number(i + 1));
        EXPECT_EQ(list->topLevelItem(i)->text(1), QString::fromLatin1(names[i]));
    }
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Id"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Water"));
    QLineEdit* height = Child<QLineEdit>("m_pHeightValue");
    EXPECT_EQ(height->text(), QStringLiteral("5"));
    // Checked before use, because validator() returns null for a field without one.
    ASSERT_NE(height->validator(), nullptr);
    for (const auto& [text, state] :
         std::vector<std::pair<const char*, QValidator::State>>{{"abc", QValidator::Invalid},
                                                                {"300", QValidator::Acceptable},
                                                                {"12.125", QValidator::Acceptable},
                                                                {"12.1255", QValidator::Invalid},
                                                                {"301", QValidator::Invalid}}) {
        // validate() takes both arguments by non-const reference and may change them, so each
        // round needs fresh variables.
        QString input = QString::fromLatin1(text);
        int pos = 0;
        EXPECT_EQ(height->validator()->validate(input, pos), state) << text;
    }
    EXPECT_EQ(Entries("m_pColorParametersValue"), Texts({"default"}));
}

// The page sends type, height and all three presets together, whichever of them changed. The steps
// build on each other: every expected description keeps what the previous step set and differs
// from it in one field.
TEST_F(EdEntityMaskWaterTest, EveryChangeHandsTheWholeDescriptionToTheActiveWaterTool) {
    WritePresets({"clear", "murky"});
    // Loaded before Mask() so that the combos hold the presets from the start. "default" is added
    // to those of the file and sorted in among them, hence its place between "clear" and "murky".
    CMtlWaterParameters::GetInstance().Load(CEdEntityMask::kWaterParametersFile);
    Mask();
    ASSERT_EQ(Entries("m_pColorParametersValue"), Texts({"clear", "default", "murky"}));
    // The sorted entries are "default" and "glow", so index 1 is "glow". Colour and wave stay at
    // index 0, which is "clear" and "calm".
    Child<QComboBox>("m_pLavaParametersValue")->setCurrentIndex(1);  // not handed over on its own
    EXPECT_TRUE(view.values.empty());

    Tree("m_WaterListBox")->setCurrentItem(Tree("m_WaterListBox")->topLevelItem(2));
    ASSERT_EQ(view.Tools(), std::vector<int>{12});
    // Choosing a type also asks the view to make the water tool active, where the other pages'
    // selections hand over their record without a switch.
    EXPECT_EQ(view.switches, std::vector<int>{12});
    EXPECT_EQ(Last().water, (CGdWater::SWaterData{5.0f, 3, "clear", "calm", "glow"}));
    EXPECT_EQ(Last().category, 0);
    EXPECT_EQ(Last().typeId, 0u);

    // A cleared height field counts as 0, as the fourth step shows, and the last step still has
    // that 0 because the field stays empty while the type changes from 3 to 4.
    const struct {
        const char* step;
        std::function<void()> change;
        CGdWater::SWaterData water;
    } steps[] = {
        {"colour",
         [this] { Activate("m_pColorParametersValue", QStringLiteral("murky")); },
         {5.0f, 3, "murky", "calm", "glow"}},
        {"wave",
         [this] { Activate("m_pWaveParametersValue", QStringLiteral("default")); },
         {5.0f, 3, "murky", "default", "glow"}},
        {"height",
         [this] { Child<QLineEdit>("m_pHeightValue")->setText(QStringLiteral("12.5")); },
         {12.5f, 3, "murky", "default", "glow"}},
        {"empty height",
         [this] { Child<QLineEdit>("m_pHeightValue")->clear(); },
         {0.0f, 3, "murky", "default", "glow"}},
        {"type",
         [this] { Tree("m_WaterListBox")->setCurrentItem(Tree("m_WaterListBox")->topLevelItem(3)); },
         {0.0f, 4, "murky", "default", "glow"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        view.Clear();
        // Another tool is made active before each step, so the expected switch to tool 12 has to
        // come from the change itself and is not left over from the step before.
        view.current = CEdMouseTool::eSelect;
        s.change();
        ASSERT_EQ(view.Tools(), std::vector<int>{12});
        EXPECT_EQ(view.switches, std::vector<int>{12});
        EXPECT_EQ(Last().water, s.water);
    }

    // The lava combo alone hands nothing over; the next change carries its preset.
    view.Clear();
    Activate("m_pLavaParametersValue", QStringLiteral("default"));
    EXPECT_TRUE(view.values.empty());
    // The field is empty at this point, so this is a real change. It carries the lava preset that
    // was picked without effect just before.
    Child<QLineEdit>("m_pHeightValue")->setText(QStringLiteral("1"));
    EXPECT_EQ(Last().water.LavaParameters, "default");

    // With no water type chosen nothing goes out.
    Tree("m_WaterListBox")->setCurrentItem(nullptr);
    view.Clear();
    Child<QLineEdit>("m_pHeightValue")->setText(QStringLiteral("2"));
    EXPECT_TRUE(view.values.empty());
}

// The button reads the file again and refills the combos without touching the active tool. No
// water type is chosen here, so there is no description to send either.
TEST_F(EdEntityMaskWaterTest, ReloadRereadsThePresetsAndKeepsTheActiveTool) {
    Mask();
    EXPECT_EQ(Entries("m_pColorParametersValue"), Texts({"default"}));
    // Written after the palette was built, so the entry "fresh" can only get into the combo
    // through the reload.
    WritePresets({"fresh"});
    view.current = CEdMouseTool::eSelect;
    Child<QPushButton>("m_pReloadWaterParameters")->click();
    EXPECT_EQ(Entries("m_pColorParametersValue"), Texts({"default", "fresh"}));
    EXPECT_EQ(Entries("m_pWaveParametersValue"), Texts({"calm", "default"}));
    EXPECT_TRUE(view.switches.empty());
    EXPECT_TRUE(view.values.empty());

    // A file that is gone leaves the presets read so far and the editor running.
    std::filesystem::remove(dir / CEdEntityMask::kWaterParametersFile);
    // Paths already resolved are dropped as well; otherwise the second reload could go by what was
    // known while the file still existed.
    os::ForgetResolvedPaths();
    Child<QPushButton>("m_pReloadWaterParameters")->click();
    EXPECT_EQ(Entries("m_pColorParametersValue"), Texts({"default", "fresh"}));
    EXPECT_TRUE(boxes.Requests().empty());
}

}  // namespace

namespace {

// More records whose names and ids the searches can tell apart.
class EdEntityMaskSearchTest : public EdEntityMaskTest {
protected:
    // Chosen to overlap on purpose. 112 and 120 both contain "12", "Courtsman" and "Shirtseller"
    // both contain "rts" like the name of their branch, and "Woodpile" contains the name of the
    // resource "Wood". The Shirtseller shares id 120 with the Barracks, which is possible because
    // they are in different tables.
    enum : uint32_t { kCourtsman = 112, kShirtseller = 120, kWoodpile = 21 };

    // Extends the base fixture's data instead of replacing it. The chunks are found by id, 9006
    // for RTS units and 9014 for objects, and changed in place, which is why the loop takes them
    // by reference.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = EdEntityMaskTest::Tables();
        FmtObject woodpile;
        woodpile.id = kWoodpile;
        woodpile.editorName = "Woodpile";
        woodpile.editorGroup = "Boxes";
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) {
                chunk.entries.push_back(Unit(kCourtsman, 2, "Courtsman", "Realm", "Infantry"));
                chunk.entries.push_back(Unit(kShirtseller, 2, "Shirtseller", "Realm", "Infantry"));
            }
            if (chunk.id == 9014) chunk.entries.push_back(FmtBlob(woodpile));
        }
        return tables;
    }

    // Presses a search button.
    void Press(const char* button) { Child<QPushButton>(button)->click(); }
    // The type ids handed to `tool` since the last Clear, in order.
    std::vector<int> Handed(int tool) const {
        // Filtering by tool is needed for the objects page, which hands each record to tools 7 and
        // 16; without it a single hit would be listed twice.
        std::vector<int> ids;
        for (const auto& [kind, value] : view.values)
            if (kind == tool) ids.push_back(value.typeId);
        return ids;
    }
};

}  // namespace

// Runs a script of text changes and button presses per page. A step that finds a record has to
// select it, open its groups and hand it over; a step that finds none has to leave the current
// item as it was.
TEST_F(EdEntityMaskSearchTest, SearchStepsThroughTheRecordsOfThePageOnly) {
    struct Step {
        char action;  // 's' sets the search text, '>' and '<' press the buttons
        const char* text;
        std::vector<int> handed;  // type ids handed over by this step
    };
    struct Case {
        const char* page;  // "Units", "Objects", "Buildings"
        int column;
        int tool;
        std::vector<Step> steps;
    };
    // Each case is a search of its own, while the steps in it depend on one another because the
    // buttons move on from the last hit. Hits follow the order of the tree, where records are
    // sorted by name, so the Courtsman comes before the Shirtseller.
    const Case cases[] = {
        // The "RTS" branch is the first hit; the search passes it over. No wrap-around at either end; ">"
        // after a "<" that found nothing comes back to the first record.
        {"Units", 0, 6,
         {{'s', "RTS", {kCourtsman}},
          {'>', "", {kShirtseller}},
          {'>', "", {}},
          {'<', "", {kCourtsman}},
          {'<', "", {}},
          {'>', "", {kCourtsman}}}},
        // Contains, not equals: 112 and 120, but neither 100 nor 500.
        {"Units", 1, 6, {{'s', "12", {kCourtsman}}, {'>', "", {kShirtseller}}, {'>', "", {}}}},
        // NPC records are searched too; ignoring case.
        {"Units", 0, 6, {{'s', "wOL", {kWolf}}, {'>', "", {}}}},
        // Resources are passed over like groups, and have no id to find. ">" then "<" comes back.
        {"Objects", 0, 7, {{'s', "wood", {kWoodpile}}, {'>', "", {}}, {'<', "", {kWoodpile}}}},
        {"Objects", 1, 7, {{'s', "20", {}}, {'>', "", {}}}},
        {"Buildings", 0, 8, {{'s', "a", {kBarracks}}, {'>', "", {}}, {'s', "hut", {kHut}}}},
        // An empty text forgets the hits: the buttons then do nothing.
        {"Buildings", 1, 8, {{'s', "120", {kBarracks}}, {'s', "", {}}, {'>', "", {}}, {'<', "", {}}}},
    };
    for (const Case& c : cases) {
        const std::string page = c.page;
        SCOPED_TRACE(page + " column " + std::to_string(c.column));
        // The control names are put together from the page name: "Units" gives m_pSearchUnits,
        // m_UnitsListBox, m_pSearchUnitsType and m_pSearchBtnUnitsNext. The temporary strings live
        // until the end of the statement, which is long enough for the lookup.
        QLineEdit* text = Child<QLineEdit>(("m_pSearch" + page).c_str());
        QTreeWidget* list = Tree((page + "ListBox").insert(0, "m_").c_str());
        // Ends the search of the previous case before the column is changed, and makes sure that
        // the first text set below is a change and emits its signal. With the current item removed
        // as well, each case starts from the same state.
        text->clear();
        Child<QComboBox>(("m_pSearch" + page + "Type").c_str())->setCurrentIndex(c.column);
        list->setCurrentItem(nullptr);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " " + step.action + " " + step.text);
            // Remembered to tell a step without a hit from one that selects something: the current
            // item must then still be this one, which is null if nothing has been found yet.
            const QTreeWidgetItem* before = list->currentItem();
            view.Clear();
            if (step.action == 's')
                text->setText(QString::fromLatin1(step.text));
            else
                Press(("m_pSearchBtn" + page + (step.action == '>' ? "Next" : "Prev")).c_str());
            EXPECT_EQ(Handed(c.tool), step.handed);
            // A search hands its hit to the page's tool but does not make that tool active.
            EXPECT_TRUE(view.switches.empty());
            QTreeWidgetItem* current = list->currentItem();
            if (step.handed.empty()) {
                EXPECT_EQ(current, before);
                continue;
            }
            // The found record is the list's only selected item, with its groups opened.
            ASSERT_NE(current, nullptr);
            // Column 1 shows the id, so this ties the selected item to the record that was handed
            // over. Records without an id in that column, the resources, are not hits.
            EXPECT_EQ(current->text(1).toInt(), step.handed.front());
            EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{current});
            for (QTreeWidgetItem* up = current->parent(); up; up = up->parent()) EXPECT_TRUE(up->isExpanded());
        }
    }
}

// The hits are gathered when the text changes and kept for the buttons. Changing the column in
// between neither renews nor discards them, so "next" goes on from the Courtsman to the
// Shirtseller by name.
TEST_F(EdEntityMaskSearchTest, TheColumnChoiceCountsFromTheNextTextChange) {
    Child<QLineEdit>("m_pSearchUnits")->setText(QStringLiteral("r"));
    ASSERT_EQ(Handed(6), std::vector<int>{kCourtsman});
    // By id, "r" finds nothing; yet the name hits of the running search go on.
    Child<QComboBox>("m_pSearchUnitsType")->setCurrentIndex(1);
    view.Clear();
    Press("m_pSearchBtnUnitsNext");
    EXPECT_EQ(Handed(6), std::vector<int>{kShirtseller});
    view.Clear();
    // The text change is what brings the id column into use. "r5" matches no id, and "50" is
    // contained in 500 alone among the units, so the two changes together hand over one record,
    // the Wolf.
    Child<QLineEdit>("m_pSearchUnits")->setText(QStringLiteral("r5"));
    Child<QLineEdit>("m_pSearchUnits")->setText(QStringLiteral("50"));
    EXPECT_EQ(Handed(6), std::vector<int>{kWolf});
}

namespace {

class EdEntityMaskMiscTest : public EdEntityMaskTest {
protected:
    // The undo manager is released between the palette and the singletons that the base fixture
    // destroys, so the id administration still exists at that moment. The base resets the palette
    // again, which does nothing for an empty pointer.
    void TearDown() override {
        mask.reset();
        CEdUndoRedoManager::DestroyTheInstance();
        EdEntityMaskTest::TearDown();
    }
    // Selecting the kind that is already current emits no change, so a second call with the same
    // kind hands nothing over.
    void Choose(const char* kind) {
        Tree("m_MiscListBox")->setCurrentItem(Item("m_MiscListBox", kind));
    }
    // The last record handed to the misc tool.
    const Value* LastMisc() const {
        // Searches from the back because records for other tools may follow. The result is null if
        // the misc tool got none, and it points into view.values, so tests fetch it again after
        // each change instead of keeping it.
        for (auto it = view.values.rbegin(); it != view.values.rend(); ++it)
            if (it->first == CEdMouseTool::eMisc) return &it->second;
        return nullptr;
    }
    // isVisible() would be false for every control, since these tests do not show the palette.
    // isHidden() reports whether the control itself was hidden.
    bool Shown(const char* name) { return !Child<QWidget>(name)->isHidden(); }
    QStringList Boxes() {
        // Gives the message boxes since the last call as "caption: text" and then forgets all
        // records, so each case in a loop sees its own boxes. File and dialog records are left out
        // of the result but cleared too.
        QStringList shown;
        for (const auto& r : prompt.Records())
            if (r.kind == CEdScriptedPrompt::EKind::Box) shown << r.caption + QStringLiteral(": ") + r.text;
        prompt.Clear();
        return shown;
    }
    CEdScriptedPrompt prompt;
};

}  // namespace

// Goes through the kinds in the order of the list, which is sorted by name. Of the five special
// controls at most the one named in the row may be shown; kinds with null show none of them. The
// portal and the script group have no extent, so their geometry box is disabled.
TEST_F(EdEntityMaskMiscTest, EachKindShowsItsControlsAndHandsOverItsCategory) {
    EXPECT_EQ(Tree("m_MiscListBox")->headerItem()->text(0), QStringLiteral("Portal / Zone"));
    const struct {
        const char* kind;
        int32_t category;
        const char* frame;  // shown, or null
        bool geometry;      // the geometry box enabled
        bool box;           // "Box" enabled
    } kinds[] = {
        {"AI Defense Zone", 20, "m_pFrameDefense", true, false},
        {"AI No Build Zone", 21, nullptr, true, false},
        {"AtmoZone", 17, "m_pFrameAtmo", true, true},
        {"MusicZone", 18, "m_pFrameMusic", true, true},
        {"PortalEndPoint", 19, "m_pFramePortal", false, false},
        {"ScriptGroup", 4, "m_pMiscAddScriptGroup", false, false},
        {"ScriptZone", 22, nullptr, true, true},
    };
    Mask();
    // Building the palette and showing no kind yet must not send anything to the misc tool.
    EXPECT_EQ(LastMisc(), nullptr);
    Child<QLineEdit>("m_pMiscTag")->setText(QStringLiteral("t1"));
    int row = 0;
    for (const auto& k : kinds) {
        EXPECT_EQ(Tree("m_MiscListBox")->topLevelItem(row++)->text(0), QString::fromLatin1(k.kind));
        Choose(k.kind);
        for (const char* frame :
             {"m_pFrameDefense", "m_pFrameAtmo", "m_pFrameMusic", "m_pFramePortal", "m_pMiscAddScriptGroup"})
            EXPECT_EQ(Shown(frame), k.frame && std::string(frame) == k.frame) << k.kind << " " << frame;
        EXPECT_EQ(Child<QWidget>("m_pMiscGeoTypeBox")->isEnabled(), k.geometry) << k.kind;
        EXPECT_EQ(Child<QRadioButton>("m_pMiscGeoBox")->isEnabled(), k.box) << k.kind;
        const Value* value = LastMisc();
        ASSERT_NE(value, nullptr) << k.kind;
        EXPECT_EQ(value->category, k.category) << k.kind;
        // A script group is made through its dialog, not by the tool: no tag.
        EXPECT_EQ(value->tag, k.category == 4 ? "" : "t1") << k.kind;
        EXPECT_EQ(view.current, CEdMouseTool::eMisc);
    }
}

// A kind that allows spheres only switches the choice to the sphere, but the earlier choice of a
// box is remembered and returns with the next kind that allows one. The record reuses general
// fields here: isRts tells a box from a sphere, angle holds size X or the radius, and value holds
// size Z.
TEST_F(EdEntityMaskMiscTest, SphereOnlyKindsGiveTheBoxChoiceBack) {
    Choose("AtmoZone");
    auto* box = Child<QRadioButton>("m_pMiscGeoBox");
    EXPECT_TRUE(box->isChecked());
    Child<QLineEdit>("m_pMiscSizeX")->setText(QStringLiteral("12"));
    Child<QLineEdit>("m_pMiscSizeZ")->setText(QStringLiteral("8"));
    // The kind is current already, so nothing should change; the box chosen before must still be
    // the one remembered afterwards.
    Choose("AtmoZone");
    Choose("AI Defense Zone");
    EXPECT_TRUE(Child<QRadioButton>("m_pMiscGeoSphere")->isChecked());
    EXPECT_EQ(Child<QLabel>("m_pMiscLabelSizeX")->text(), QStringLiteral("Radius:"));
    EXPECT_FALSE(Shown("m_pMiscSizeZ"));
    EXPECT_EQ(LastMisc()->isRts, 0);
    // The radius is taken from the same field as size X, hence the 12 typed for the box.
    EXPECT_EQ(LastMisc()->angle, 12.0f);
    Choose("MusicZone");
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Shown("m_pMiscSizeZ"));
    EXPECT_EQ(LastMisc()->isRts, 1);
    EXPECT_EQ(LastMisc()->value, 8.0f);
    EXPECT_EQ(LastMisc()->angle, 12.0f);
    // Runs when the environment variable names a folder and saves a picture of the page there.
    // Nothing is checked in this part, so the test's result does not depend on it.
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR")) {
        Tab()->setCurrentIndex(CEdEntityMaskBase::PAGE_MISC);
        Choose("AtmoZone");
        Mask().grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/misc-page.png"));
    }
}

// Troop size and tower do not send a record when they change, as the unchanged count shows. They
// wait in their controls until something that does send, here the priority, takes them along.
TEST_F(EdEntityMaskMiscTest, DefenseSettingsTravelWithTheNextChange) {
    Choose("AI Defense Zone");
    const size_t handed = view.values.size();
    Child<QLineEdit>("m_pDefenseTroupSize")->setText(QStringLiteral("7"));
    Child<QCheckBox>("m_pDefenseBuildTower")->setChecked(true);
    EXPECT_EQ(view.values.size(), handed);
    view.current = CEdMouseTool::eMisc;
    Activate("m_pMiscComboPriority", QStringLiteral("High"));
    EXPECT_EQ(LastMisc()->troopSize, 7);
    EXPECT_EQ(LastMisc()->buildTower, 1);
    // "High" arrives as 3 in the record's level field, which has no other use for this kind.
    EXPECT_EQ(LastMisc()->level, 3);
}

TEST_F(EdEntityMaskMiscTest, DaytimesAreCheckedAndHandedOverAsFractions) {
    EXPECT_FLOAT_EQ(CEdEntityMask::DaytimeToDayFraction(QStringLiteral("06:30")), 0.2625f);
    EXPECT_EQ(CEdEntityMask::DaytimeToDayFraction(QStringLiteral("24:00")), 1.0f);
    Choose("AtmoZone");
    auto* start = Child<QLineEdit>("m_pAtmoDayTimeStart");
    auto* end = Child<QLineEdit>("m_pAtmoDayTimeEnd");
    // Each row fills both fields and confirms one. The start has to lie before the end: 24:00 to
    // 24:00 is refused, and so is an end of 09:00 after a start of 10:00. A refused start falls
    // back to 00:00 and a refused end to 24:00, while the other field keeps its text.
    const struct {
        const char* start;
        const char* end;
        bool typeStart;
        const char* message;  // null when accepted
        const char* after;    // the typed field afterwards
    } cases[] = {
        {"23:59", "24:00", true, nullptr, "23:59"},
        {"24:00", "24:00", true, "You set the start time after the end time.", "00:00"},
        {"12:60", "24:00", true, "The values you input are out of range.", "00:00"},
        {"10:00", "25:00", false, "The values you input are out of range.", "24:00"},
        {"10:00", "09:00", false, "You set the end time before the start time.", "24:00"},
    };
    for (const auto& c : cases) {
        start->setText(QString::fromLatin1(c.start));
        end->setText(QString::fromLatin1(c.end));
        QLineEdit* typed = c.typeStart ? start : end;
        // Setting the text does not confirm it; the check hangs on the return key, whose signal is
        // emitted here.
        emit typed->returnPressed();
        EXPECT_EQ(Boxes(), c.message ? QStringList{QStringLiteral("Error: ") + QString::fromLatin1(c.message)}
                                     : QStringList{})
            << c.start << " " << c.end;
        EXPECT_EQ(typed->text(), QString::fromLatin1(c.after));
        // Compared with the fields as they stand after the check, so a refused time must reach the
        // record as its replacement and not as typed. The start travels in heightStep and the end
        // in rotationStep.
        EXPECT_FLOAT_EQ(LastMisc()->heightStep, CEdEntityMask::DaytimeToDayFraction(start->text()));
        EXPECT_FLOAT_EQ(LastMisc()->rotationStep, CEdEntityMask::DaytimeToDayFraction(end->text()));
    }
}

// A chosen file is stored relative to the sound root, so "/a/trunk/sound/n.wav" becomes
// "sound/n.wav". A path with neither root in it yields an empty text, as does an empty path.
TEST_F(EdEntityMaskMiscTest, SoundFilesKeepThePartBehindTheirRoot) {
    const char* const paths[][2] = {
        {"/a/trunk/x/redist/sound/day.wav", "sound/day.wav"},  // "redist/" wins over "trunk/"
        {"/a/trunk/sound/n.wav", "sound/n.wav"},
        {"/a/Redist/sound/n.wav", ""},  // case-sensitive
        {"", ""},
    };
    for (const auto& p : paths)
        EXPECT_EQ(CEdEntityMask::SoundPathFromFile(QString::fromLatin1(p[0])), QString::fromLatin1(p[1])) << p[0];
    Choose("AtmoZone");
    // The answer is queued before the click, because the file dialog is asked for while the click
    // is being handled. The night button fills its own field and the record's name2.
    prompt.PushFile(QStringLiteral("/x/redist/sound/rain.wav"));
    Child<QPushButton>("m_pBtnSelectAtmoTypeNight")->click();
    EXPECT_EQ(Child<QLineEdit>("m_pMiscAtmoTypeNight")->text(), QStringLiteral("sound/rain.wav"));
    EXPECT_EQ(LastMisc()->name2, "sound/rain.wav");
    EXPECT_EQ(prompt.Records().back().startFolder, QStringLiteral("base/sound/"));
    EXPECT_EQ(prompt.Records().back().objectName, QStringLiteral("Select Sound File"));
}

// An empty tag and one already registered are turned down with a message, and no dialog is
// scripted for those two cases. The dialog is queued for the valid tag alone.
TEST_F(EdEntityMaskMiscTest, AddScriptGroupChecksTheTagFirst) {
    CGdScriptGroup* taken = new CGdScriptGroup("sg_taken");
    CGdIdAdministration::GetInstance().AddEntity(taken);
    Choose("ScriptGroup");
    auto* add = Child<QPushButton>("m_pMiscAddScriptGroup");
    const struct {
        const char* tag;
        const char* message;
    } cases[] = {{"", "Please enter a tag name!"}, {"sg_taken", "Tag already exists!"}};
    for (const auto& c : cases) {
        Child<QLineEdit>("m_pMiscTag")->setText(QString::fromLatin1(c.tag));
        add->click();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Error: ") + QString::fromLatin1(c.message)});
    }
    // A new tag opens the dialog, which creates the group on Ok.
    Child<QLineEdit>("m_pMiscTag")->setText(QStringLiteral("sg_new"));
    // The function runs on the dialog once it is opened and presses its Ok button. That matters
    // because the group is created by the dialog's own handling of Ok, not by the accepted result
    // alone.
    prompt.PushDialog(QDialog::Accepted, [](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("m_pBtnOk"))->click();
    });
    add->click();
    // Looked up by tag in the id administration, which is also where the check for existing tags
    // found "sg_taken"; a second attempt with the new tag would therefore be refused.
    EXPECT_NE(CGdIdAdministration::GetInstance().GetEntityByTag("sg_new"), nullptr);
}
