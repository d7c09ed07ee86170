// The figure kit names a parameter "slots": it comes before any Qt header.
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AiDataStore.h"
#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "EdClanAiConfigMask.h"
#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdListView.h"
#include "EdScriptedPrompt.h"
#include "EdTsTeamSetupAccess.h"
#include "EdUndoRedoAiConfig.h"
#include "EdUndoRedoManager.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdFigureTestKit.h"
#include "GdWorld.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {

// Record ids of the test database: Realm (fraction 1) and Zirazod (fraction 8) buildings, units and upgrades.
enum : uint16_t {
    kClanAiRealmTower = 120,
    kClanAiRealmSpecial = 122,  // a PvP-only building: the AI may not build it outside game mode 3
    kClanAiRealmHall = 131,
    // Belongs to fraction 3, which none of the AI players here has, so it and its upgrade must be
    // missing from the lists of both "orcs" and "zira".
    kClanAiPactHall = 147,
    kClanAiZirazodHive = 191,
    // Tables hangs each upgrade on one building. In a stored tech tree pair an upgrade ID goes
    // with flag 1 and a building ID with flag 0.
    kClanAiHallUpgrade = 501,
    kClanAiSpecialUpgrade = 502,
    kClanAiPactUpgrade = 503,
    kClanAiHiveUpgrade = 504,
};

// Team setups only; the dialog reads nothing else of the logic type.
class ClanAiTestLogType : public CLogTypeBase {
public:
    // Passes no parent data and fills in the team setups and a map info of the same 16 by 16 size
    // as the fixture's world.
    ClanAiTestLogType() : CLogTypeBase(nullptr) {
        m_TeamSetups = std::make_unique<CLogTeamSetupList>();
        m_MapInfo = std::make_unique<CLogMapInfo>(16, 16);
    }
};

// A row's texts joined by "|".
QString ClanAiRowText(const QTreeWidgetItem& row) {
    // An empty column still adds its separator, so an unmarked row ends in "|": building 120 reads
    // "120| |Realm tower|" and gets an "x" after the last bar once it is excluded.
    QStringList texts;
    for (int column = 0; column < row.columnCount(); ++column) texts << row.text(column);
    return texts.join(QLatin1Char('|'));
}

QStringList ClanAiRows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) rows << ClanAiRowText(*list.topLevelItem(i));
    return rows;
}

// Finds a row by the exact text of its first column. A missing row records a failure and gives
// null, but does not end the test by itself.
QTreeWidgetItem* ClanAiRow(const QTreeWidget& list, const char* id) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(0) == QLatin1String(id)) return list.topLevelItem(i);
    ADD_FAILURE() << "no row " << id;
    return nullptr;
}

QStringList ClanAiComboItems(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

// The dialog over a test database, a logic type holding the test's team setups, a world for tagged
// entities, the AI data store and the undo list; prompts are scripted.
class EdClanAiConfigMaskTest : public FigureTest {
protected:
    // Builds a small database in which each record either must appear in one of the dialog's lists
    // or must be left out for one known reason: its fraction, a flag, its number or its game mode.
    std::vector<FmtResChunk> Tables() override {
        FmtRace race;
        race.id = kRace;
        // Varies only what the unit list depends on, the fraction and the flags, plus a name to
        // recognise the row by.
        auto unit = [](uint32_t number, uint8_t fraction, uint8_t flags, const char* name) {
            FmtUnitBase base = FigureUnitBase(number, 2);
            base.flags = flags;
            base.editorName = name;
            FmtUnitRTSPart part;
            part.faction = fraction;
            return FmtBlob(base, part);
        };
        // Four Realm units that differ in their flags: the military page shows those with 0 and
        // 0x40 and leaves out those with 0x10 and 0x20. The drone belongs to the other fraction.
        std::vector<std::string> units = {unit(300, 1, 0, "Realm archer"), unit(302, 1, 0x10, "Realm pet"),
                                          unit(303, 1, 0x20, "Realm summon"),
                                          unit(304, 1, 0x40, "Realm rider"),
                                          unit(320, 8, 0, "Zirazod drone")};
        // These have the right fraction and no flag, so their numbers alone can keep them out of
        // the list. A row named "Skipped" would show that the number check is gone.
        for (uint32_t skipped : {69u, 82u, 83u, 125u, 126u, 158u, 188u})
            units.push_back(unit(skipped, 1, 0, "Skipped"));
        auto building = [](uint16_t id, uint8_t fraction, const char* name, std::vector<uint16_t> upgrades) {
            FmtBuildingBase base = RaceBuilding(id, 100);
            base.editorName = name;
            FmtBuildingRTSPart part;
            part.faction = fraction;
            // Just the upgrade's ID is filled in, and its row shows "no string" where a name would
            // stand.
            for (uint16_t upgradeId : upgrades) {
                FmtBuildingUpgrade upgrade;
                upgrade.id = upgradeId;
                part.upgrades.push_back(upgrade);
            }
            return FmtBlob(base, part);
        };
        // Links a unit to the unit it becomes. The row prints both numbers, such as "300 -> 310",
        // and the targets need no unit record of their own.
        auto unitUpgrade = [](uint16_t id, uint32_t unitId, uint32_t target) {
            FmtUnitUpgrade upgrade;
            upgrade.id = id;
            upgrade.unit = unitId;
            upgrade.targetUnit = target;
            return FmtBlob(upgrade);
        };
        return {ResChunk(9004, 1, {FmtBlob(race)}), ResChunk(9006, 1, units),
                ResChunk(9008, 4,
                         {building(kClanAiRealmTower, 1, "Realm tower", {}),
                          building(kClanAiRealmSpecial, 1, "Realm shrine", {kClanAiSpecialUpgrade}),
                          building(kClanAiRealmHall, 1, "Realm hall", {kClanAiHallUpgrade}),
                          building(kClanAiPactHall, 3, "Pact hall", {kClanAiPactUpgrade}),
                          building(kClanAiZirazodHive, 8, "Zirazod hive", {kClanAiHiveUpgrade})}),
                ResChunk(9054, 1,
                         {unitUpgrade(70, 300, 310), unitUpgrade(71, 300, 311), unitUpgrade(72, 320, 321),
                          unitUpgrade(73, 320, 322)})};
    }
    // The application must exist before the first widget. The AI store and the undo list outlive a
    // test, so both are emptied here, and the dialog is built last because it takes pointers to
    // the members and works on that state.
    void SetUp() override {
        EdFormApplication();
        FigureTest::SetUp();
        CAiDataStore::DestroyInstance();
        Undo().Clear();
        world = new CGdWorld(16, 16);
        Admin().AddEntity(world);
        mask = std::make_unique<CEdClanAiConfigMask>(nullptr, &access, &logType);
    }
    // The dialog goes first, while the store, the undo list and the world it works on still exist.
    // Clearing the other two afterwards keeps this test's entries out of the next one.
    void TearDown() override {
        mask.reset();
        Undo().Clear();
        CAiDataStore::DestroyInstance();
        FigureTest::TearDown();
    }

    // Creates the setup and the team on first use, so a test can list its players in a row without
    // preparing either. The same player name may be added to several setups.
    void AddPlayer(const std::string& setup, const std::string& team, const std::string& name,
                   int32_t fraction, int32_t type) {
        if (!access.TeamSetupExists(&logType, setup)) access.TeamSetupAdd(&logType, setup);
        if (!access.TeamExists(&logType, setup, team)) access.TeamAdd(&logType, setup, team, 1);
        CLogTeamPlayer player;
        player.name = name;
        player.fraction = fraction;
        player.playerType = type;
        access.PlayerAdd(&logType, setup, team, player);
    }
    // "orcs" (computer, Realm) in two setups, "zira" (any, Zirazod), a human and a closed slot.
    void AddSetups() {
        // The dialog offers the computer and the open player, so these five give the entries orcs,
        // zira, orcs. The human can be chosen as an enemy, while the closed slot appears nowhere.
        AddPlayer("ts_one", "tm_Team 1", "hero", 1, CEdTsTeamSetupAccess::PLAYERTYPE_HUMAN);
        AddPlayer("ts_one", "tm_Team 1", "orcs", 1, CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER);
        AddPlayer("ts_one", "tm_Team 2", "zira", 8, CEdTsTeamSetupAccess::PLAYERTYPE_ANY);
        AddPlayer("ts_one", "tm_Team 2", "shut", 1, CEdTsTeamSetupAccess::PLAYERTYPE_CLOSED);
        AddPlayer("ts_two", "tm_Blue", "orcs", 1, CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER);
    }
    // The aspect is created for its entity, which is passed to it, and no pointer is kept here.
    void Tag(CGdEntity& entity, const std::string& tag) { new CGdAspectNPCTag(entity, tag); }
    CGdBuilding& NewBuilding() {
        return *CreateBuilding(CMatVector3(8.0f, 0.0f, 8.0f), 0.0f, kClanAiRealmHall, false, 1, 0, true, 1);
    }

    // Fetched anew for each use, because DestroyInstance may run in the middle of a test and a
    // kept reference would then dangle.
    CAiDataStore& Store() { return CAiDataStore::Instance(); }
    // Gives a reference into the store, so a test that compares before and after must take a copy
    // first. Without a configuration it records a failure and returns an empty static one, which
    // lets the test go on.
    const CAiClanConfig& Config(const std::string& clan) {
        static const CAiClanConfig none;
        const CAiClanConfig* config = Store().GetClanParameters(clan);
        EXPECT_NE(config, nullptr) << clan;
        return config ? *config : none;
    }
    int32_t Parameter(const std::string& clan, int32_t id) { return Store().GetClanParameter(clan, id); }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }

    template <typename T>
    T* Child(const char* name) {
        // Looks below the current dialog, so it cannot be used before SetUp has built it or after
        // TearDown has reset it.
        return EdFindChild<T>(*mask, name);
    }
    QLineEdit* Field(const char* name) { return Child<QLineEdit>(name); }
    QComboBox* Combo(const char* name) { return Child<QComboBox>(name); }
    QSlider* Slider(const char* name) { return Child<QSlider>(name); }
    QLabel* Label(const char* name) { return Child<QLabel>(name); }
    QTreeWidget* List(const char* name) { return Child<QTreeWidget>(name); }
    QTabWidget& Tabs() { return *Child<QTabWidget>("m_pTypeDependend"); }
    // As a user picks an entry: the activation reaches the dialog.
    void Choose(const char* combo, int index) {
        // Setting the index alone does not raise activated, and the dialog stores a choice on that
        // signal.
        Combo(combo)->setCurrentIndex(index);
        emit Combo(combo)->activated(index);
    }
    // Sends the signal of the Return key directly. The field's validator is not asked this way,
    // unlike with a real key press, so the text given must be one the test means to store.
    void Commit(const char* field, const char* text) {
        Field(field)->setText(QString::fromLatin1(text));
        emit Field(field)->returnPressed();
    }
    // Delivers the focus event straight to the field. This works at once and needs neither an
    // active window nor real keyboard focus.
    void LeaveField(const char* field, const char* text) {
        Field(field)->setText(QString::fromLatin1(text));
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(Field(field), &out);
    }
    // Raises the list's own signal for the row with this ID, so the connection to the dialog is
    // tested along with the slot.
    void DoubleClick(const char* list, const char* id) {
        QTreeWidget* tree = List(list);
        emit tree->itemDoubleClicked(ClanAiRow(*tree, id), 0);
    }
    // Answers the tag chooser with the row of `tag` picked.
    void PickTag(const char* tag) {
        // Queues the answer before the chooser opens; the function runs when it does. It holds the
        // pointer and not a copy of the text, so the text must live until then. A temporary string
        // is fine in a call to InsertEnemy, which opens the chooser before it returns.
        prompt.PushDialog(QDialog::Accepted, [tag](QDialog& chooser) {
            auto* rows = chooser.findChild<QTreeWidget*>(QStringLiteral("m_pListView"));
            // Compares the whole text with its letter case, so "hero" and "Hero" pick different
            // rows.
            const QList<QTreeWidgetItem*> found =
                rows->findItems(QString::fromLatin1(tag), Qt::MatchExactly, 0);
            // Leaves just this function on failure. The chooser is then accepted without the
            // wanted row, and the failure stays on record.
            ASSERT_FALSE(found.isEmpty()) << tag;
            rows->setCurrentItem(found.first());
        });
    }
    // The answer has to be queued first, since the click runs the chooser to its end before it
    // returns.
    void InsertEnemy(const char* tag) {
        PickTag(tag);
        Child<QPushButton>("m_pButtonInsertEnemy")->click();
    }
    // Counts the dialogs opened and skips message boxes, so a refusal box is not taken for an
    // opened chooser.
    int DialogRequests() const {
        int count = 0;
        for (const auto& record : prompt.Records()) count += record.kind == CEdScriptedPrompt::EKind::Dialog;
        return count;
    }

    // Declared before the dialog, which holds pointers to this member and the next.
    ClanAiTestLogType logType;
    CEdTsTeamSetupAccess access;
    // Handed to the administration in SetUp and not deleted by this fixture.
    CGdWorld* world = nullptr;
    CEdScriptedPrompt prompt;
    std::unique_ptr<CEdClanAiConfigMask> mask;
};

TEST_F(EdClanAiConfigMaskTest, TheFormNamesItsWidgetsSetsItsTextsAndOnlyWarnsInItsSlots) {
    // Stands before the form, so a warning raised while the form is built is caught as well.
    CEdWarningCatcher warnings;
    // The bare form without the dialog's logic: its texts, ranges and connections are checked
    // here, and its slots do nothing but warn.
    CEdClanAiConfigMaskBase form;
    EXPECT_EQ(form.objectName(), EdText("CEdClanAiConfigMaskBase"));
    EXPECT_EQ(form.windowTitle(), EdText("AIPlayers Config"));
    // Lower bounds, since fonts and layout may make the form larger.
    EXPECT_GE(form.width(), 828);
    EXPECT_GE(form.height(), 643);
    EXPECT_FALSE(form.isModal());
    // The value labels already fit sliders at 0: the offensive share is 100 minus the slider and
    // the defensive share is the slider itself, hence 100 and 0.
    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"m_pLabelClan", "AIPlayer"},
        {"m_pLabelNoAIPlayers",
         "<b><font size=\"+1\">There are no AiPlayers in the current TeamSetup !</font></b>"},
        {"m_pLabelAiType", "Ai Type"},
        {"m_pLabelLevel", "Level"},
        {"m_pLabelOffensive_2", "offensive"},
        {"m_pLabelMilitaryOffensiveValue", "100"},
        {"m_pLabelDefensive_2", "defensive"},
        {"m_pLabelMilitaryDefensiveValue", "0"},
        {"m_pLabelTroupSize", "Maximal Troopsize +/-10%"},
        {"m_pLabelAttackFrequency", "Max. attackfrequency in min."},
        {"m_pLabelOffensive", "offensive"},
        {"m_pLabelConstructionOffensiveValue", "100"},
        {"m_pLabelDefensive", "defensive"},
        {"m_pLabelConstructionDefensiveValue", "0"},
        {"m_pLabelStartTroupsize", "Starttroopsize"},
        {"m_pLabelEndtimeTroupsize", "Max. troopsize reached in min."},
        {"m_pLabelMilitaryPassive", "Military"},
        {"m_pLabelResourceModVal", "100"},
        {"m_pLabelSelectBuildings",
         "Selected Buildings + Upgrades + UnitUpgrades will <b>NOT</b> be available in this AIPlayer's "
         "TechTree"},
        {"m_pLabelLevel_2", "Unitspawn timer (seconds)"},
    };
    for (const auto& row : labels) EXPECT_EQ(EdFindChild<QLabel>(form, row.name)->text(), EdText(row.text));
    const struct {
        const char* name;
        const char* title;
    } groups[] = {{"m_pGroupClanData", "AIPlayer Personality"},
                  {"m_pGroupMilitary", "Military"},
                  {"m_pGroupConstruction", "Construction"},
                  {"m_pGroupConstruction_2", "Military"},
                  {"m_pGroupResourceMod", "Resource Modifier"}};
    for (const auto& row : groups)
        EXPECT_EQ(EdFindChild<QGroupBox>(form, row.name)->title(), EdText(row.title));
    EXPECT_EQ(EdFindChild<QPushButton>(form, "m_pButtonInsertEnemy")->text(), EdText("Insert"));
    EXPECT_EQ(EdFindChild<QPushButton>(form, "m_pButtonRemoveEnemy")->text(), EdText("Remove"));

    // The troop size starts at 5, the start troop size at 2; the AI type list is the dialog's to fill.
    const QStringList troop = EdTexts({"5", "10", "20", "30", "40", "50", "80"});
    const QStringList start = EdTexts({"2", "5", "10", "20", "30", "40", "50", "80"});
    EXPECT_EQ(ClanAiComboItems(*EdFindChild<QComboBox>(form, "m_pComboTroupSize")), troop);
    EXPECT_EQ(ClanAiComboItems(*EdFindChild<QComboBox>(form, "m_pComboStartTroupsize")), start);
    EXPECT_EQ(ClanAiComboItems(*EdFindChild<QComboBox>(form, "m_pComboMilitaryPassive")),
              EdTexts({"offensive", "passive"}));
    EXPECT_EQ(EdFindChild<QComboBox>(form, "m_pComboAiType")->count(), 0);
    // Sets the texts again, as on a change of language. The lists must come out the same, neither
    // doubled nor emptied.
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "languageChange"));
    EXPECT_EQ(ClanAiComboItems(*EdFindChild<QComboBox>(form, "m_pComboTroupSize")), troop);
    EXPECT_EQ(ClanAiComboItems(*EdFindChild<QComboBox>(form, "m_pComboStartTroupsize")), start);

    auto* tabs = EdFindChild<QTabWidget>(form, "m_pTypeDependend");
    // Must hold before the pages are asked for by index below.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0)->objectName(), EdText("tab"));
    EXPECT_EQ(tabs->tabText(0), EdText("With Construction"));
    EXPECT_EQ(tabs->widget(1)->objectName(), EdText("Type_dependend_parameter"));
    EXPECT_EQ(tabs->tabText(1), EdText("Military Only"));

    const struct {
        const char* name;
        QStringList columns;
    } lists[] = {{"m_pListEnemyScriptTags", EdTexts({"Enemy ScriptTags (max. 10)"})},
                 {"m_pListViewBuildings", EdTexts({"Type Id", "Upgrade", "Name", "Do not build"})},
                 {"m_pListViewUnitUpgrades", EdTexts({"Unit Upgrade Id", "Name", "Unit", "Do not build"})},
                 {"m_pListViewMilitaryOnlyUnits", EdTexts({"UnitId", "Name", "Build"})}};
    for (const auto& row : lists) {
        QTreeWidgetItem* header = EdFindChild<QTreeWidget>(form, row.name)->headerItem();
        // Ends the test on a wrong column count, because the joined texts would otherwise be hard
        // to compare.
        ASSERT_EQ(header->columnCount(), row.columns.size()) << row.name;
        EXPECT_EQ(ClanAiRowText(*header), row.columns.join(QLatin1Char('|'))) << row.name;
    }
    // The resource slider is a percentage that cannot go below 50, while the other two cover a
    // full share from 0 to 100.
    const struct {
        const char* name;
        int minimum, maximum, value;
    } sliders[] = {{"m_pSliderMilitary", 0, 100, 0},
                   {"m_pSliderConstruction", 0, 100, 0},
                   {"m_pSliderResourceMod", 50, 500, 100}};
    for (const auto& row : sliders) {
        const QSlider* slider = EdFindChild<QSlider>(form, row.name);
        EXPECT_EQ(slider->minimum(), row.minimum) << row.name;
        EXPECT_EQ(slider->maximum(), row.maximum) << row.name;
        EXPECT_EQ(slider->value(), row.value) << row.name;
        EXPECT_EQ(slider->singleStep(), 10) << row.name;
        EXPECT_EQ(slider->orientation(), Qt::Horizontal) << row.name;
        EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow) << row.name;
    }
    EXPECT_TRUE(warnings.Take().isEmpty());

    // Signals reach the slots, whose defaults only warn.
    emit EdFindChild<QLineEdit>(form, "m_pValueLevel")->returnPressed();
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(EdFindChild<QLineEdit>(form, "m_pValueAttackFrequency"), &out);
    emit EdFindChild<QComboBox>(form, "m_pComboClan")->activated(0);
    // Differs from the starting value of 100, as a slider set to the value it already has sends no
    // signal.
    EdFindChild<QSlider>(form, "m_pSliderResourceMod")->setValue(200);
    EdFindChild<QPushButton>(form, "m_pButtonRemoveEnemy")->click();
    // Five actions give five warnings in the order they were made, so none is lost, doubled or
    // wired to another slot.
    EXPECT_EQ(warnings.Take(),
              EdTexts({"CEdClanAiConfigMaskBase::OnLevelChanged(): Not implemented yet",
                       "CEdClanAiConfigMaskBase::OnAttackFrequencyChanged(): Not implemented yet",
                       "CEdClanAiConfigMaskBase::OnSelectClan(int): Not implemented yet",
                       "CEdClanAiConfigMaskBase::OnResourceModChanged(): Not implemented yet",
                       "CEdClanAiConfigMaskBase::OnRemoveEnemy(): Not implemented yet"}));
}

TEST_F(EdClanAiConfigMaskTest, TheDialogOffersBothAiTypesAndBoundsItsNumberFields) {
    EXPECT_EQ(mask->objectName(), EdText("CEdClanAiConfigMask"));
    EXPECT_TRUE(mask->isModal());
    // The entry reads "Military only" where the tab reads "Military Only".
    EXPECT_EQ(ClanAiComboItems(*Combo("m_pComboAiType")), EdTexts({"With Construction", "Military only"}));
    // The dialog adds these limits to the form's fields. A level runs from 1 to 32, and the two
    // times share the upper bound 60000.
    const struct {
        const char* name;
        int bottom, top;
    } bounded[] = {{"m_pValueLevel", 1, 32},
                   {"m_pValueAttackFrequency", 1, 60000},
                   {"m_pValueMilitaryOnlyUnitTimer", 1, 60000}};
    for (const auto& row : bounded) {
        const auto* validator = qobject_cast<const QIntValidator*>(Field(row.name)->validator());
        ASSERT_NE(validator, nullptr) << row.name;
        EXPECT_EQ(validator->bottom(), row.bottom) << row.name;
        EXPECT_EQ(validator->top(), row.top) << row.name;
    }
    // The end time has no validator, so even an empty text can be committed; it is then stored as
    // 0.
    EXPECT_EQ(Field("m_pValueEndTimeTroupsize")->validator(), nullptr);
    QTreeWidget* enemies = List("m_pListEnemyScriptTags");
    // The column stays 10 pixels narrower than its list.
    EXPECT_EQ(enemies->columnWidth(0), enemies->width() - 10);
    auto* chooserRows = mask->GetTagChooser()->findChild<QTreeWidget*>(QStringLiteral("m_pListView"));
    ASSERT_NE(chooserRows, nullptr);
    // The header has a single column. Text in column 1 of a chooser row is therefore kept with the
    // row but not shown.
    EXPECT_EQ(ClanAiRowText(*chooserRows->headerItem()), EdText("Tag Name"));
}

TEST_F(EdClanAiConfigMaskTest, ShowListsTheAiPlayersOfEverySetupAndOffersTheOthersAndTheTagsAsEnemies) {
    AddSetups();
    // The figure is tagged before the building, yet the chooser must list the building first, so
    // the order cannot come from the order of creation.
    Tag(*NewFigure(300, 2), "guard_tag");
    Tag(NewBuilding(), "hall_tag");
    mask->Show(true);
    EXPECT_TRUE(mask->isVisible());
    // One entry per listing: "orcs" of both setups edits one configuration.
    EXPECT_EQ(ClanAiComboItems(*Combo("m_pComboClan")), EdTexts({"orcs", "zira", "orcs"}));
    EXPECT_EQ(Combo("m_pComboClan")->currentIndex(), 0);
    EXPECT_EQ(mask->GetCurrentClan(), "orcs");
    EXPECT_TRUE(Child<QGroupBox>("m_pGroupClanData")->isEnabled());
    EXPECT_FALSE(Tabs().isHidden());
    EXPECT_TRUE(Label("m_pLabelNoAIPlayers")->isHidden());

    // Teams, humans, the other computer and open players, then tagged buildings before tagged figures.
    auto chooserRows = [this] {
        // The rows are read from the chooser without opening it, since Show has already filled it.
        auto* rows = mask->GetTagChooser()->findChild<QTreeWidget*>(QStringLiteral("m_pListView"));
        QStringList texts;
        for (int i = 0; i < rows->topLevelItemCount(); ++i) {
            const QTreeWidgetItem& row = *rows->topLevelItem(i);
            EXPECT_EQ(row.text(1), row.text(0)) << "the chooser takes rows whose column 1 is set";
            texts << row.text(0);
        }
        return texts;
    };
    // Builds the list from the setups themselves, so the order of teams and players follows the
    // team setup access and is not fixed here. The closed player is left out, and "orcs" is left
    // out on request.
    auto expected = [this](bool withOrcs) {
        QStringList texts;
        for (const char* setup : {"ts_one", "ts_two"}) {
            CEdTsTeamSetupAccess::NameList teams, players;
            access.TeamGetNames(&logType, setup, teams);
            for (const std::string& team : teams) {
                texts << EdText(team.c_str());
                access.PlayerGetNames(&logType, setup, team, players);
                for (const std::string& player : players)
                    if (player != "shut" && (withOrcs || player != "orcs")) texts << EdText(player.c_str());
            }
        }
        return texts << EdText("hall_tag") << EdText("guard_tag");
    };
    // At the first opening no AI player was selected when the chooser was filled, so "orcs" is
    // still among the enemies.
    EXPECT_EQ(chooserRows(), expected(true));
    // The AI player selected before a refill is no enemy of its own.
    mask->Show(false);
    mask->Show(true);
    // The second opening still has "orcs" as its current player. It is dropped by name, so both of
    // its listings disappear.
    EXPECT_EQ(chooserRows(), expected(false));
}

TEST_F(EdClanAiConfigMaskTest, WithoutAiPlayersOnlyTheNoticeShowsAndNothingIsWritten) {
    // A human is no AI player, so the setup exists but leaves the dialog with nothing to edit.
    AddPlayer("ts_one", "tm_Team 1", "hero", 1, CEdTsTeamSetupAccess::PLAYERTYPE_HUMAN);
    mask->Show(true);
    EXPECT_EQ(Combo("m_pComboClan")->count(), 0);
    EXPECT_FALSE(Child<QGroupBox>("m_pGroupClanData")->isEnabled());
    EXPECT_TRUE(Tabs().isHidden());
    EXPECT_FALSE(Label("m_pLabelNoAIPlayers")->isHidden());
    // A load writes defaults for the player it shows; with no player there must be no
    // configuration at all.
    EXPECT_TRUE(Store().GetClanConfigs().empty());
}

// Clan settings the map keeps as read are not offered: a load would write defaults into the store.
TEST_F(EdClanAiConfigMaskTest, SettingsKeptAsReadAreShownAsNotEditableAndNothingIsWritten) {
    AddSetups();
    // Kept because the same label is used for the other notice and must get this text back at the
    // end.
    const QString ownNotice = Label("m_pLabelNoAIPlayers")->text();
    FmtCnkChunk chunk;
    chunk.id = 3000;
    chunk.version = 1;
    chunk.payload = FmtBlobWriter().U8(2).U32(0).Data();
    const std::string file = FmtCnkWriteFile({}, {chunk});
    CCnkFileInput in(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true),
                     "kept.map");
    Store().Load(in, 1);
    // The rest of the test means nothing unless the store really holds settings it did not take
    // in.
    ASSERT_TRUE(Store().HasUnreadClanSettings());

    mask->Show(true);
    EXPECT_EQ(Combo("m_pComboClan")->count(), 0);
    EXPECT_FALSE(Combo("m_pComboClan")->isEnabled());
    EXPECT_FALSE(Child<QGroupBox>("m_pGroupClanData")->isEnabled());
    EXPECT_TRUE(Tabs().isHidden());
    EXPECT_FALSE(Label("m_pLabelNoAIPlayers")->isHidden());
    EXPECT_EQ(Label("m_pLabelNoAIPlayers")->text(),
              QStringLiteral("<b>Clan AI settings kept as read: they cannot be edited.</b>"));
    // With no current player, no control has a configuration it could write to.
    EXPECT_TRUE(mask->GetCurrentClan().empty());
    EXPECT_TRUE(Store().GetClanConfigs().empty());
    mask->Show(false);

    // The next map's settings can be edited again.
    CAiDataStore::DestroyInstance();
    mask->Show(true);
    // The dialog is the same one as before, so the lock must have been lifted by the new store and
    // not by a new dialog.
    EXPECT_GT(Combo("m_pComboClan")->count(), 0);
    EXPECT_TRUE(Combo("m_pComboClan")->isEnabled());
    EXPECT_TRUE(Label("m_pLabelNoAIPlayers")->isHidden());
    EXPECT_EQ(Label("m_pLabelNoAIPlayers")->text(), ownNotice);
    EXPECT_FALSE(Store().GetClanConfigs().empty());
}

TEST_F(EdClanAiConfigMaskTest, ANewAiPlayerGetsTheTenDefaultsAndItsFirstLoadDerivesAPassiveStance) {
    AddSetups();
    mask->Show(true);
    // Keys are parameter IDs: 0 attack frequency, 1 troop size, 2 and 3 offensive shares of
    // military and construction, 4 level, 5 AI type, 6 unit timer, 7 start troop size, 8 end time,
    // 9 stance, 10 resource modifier. Ten are defaults; the stance, 1 for passive, is derived by
    // the first load.
    const std::map<int32_t, int32_t> defaults = {{0, 1},  {1, 5}, {2, 100}, {3, 50}, {4, 1},   {5, 0},
                                                 {6, 30}, {7, 2}, {8, 30},  {9, 1},  {10, 100}};
    EXPECT_EQ(Config("orcs").Parameters, defaults);
    const struct {
        const char* field;
        const char* text;
    } fields[] = {{"m_pValueLevel", "1"},
                  {"m_pValueAttackFrequency", "1"},
                  {"m_pValueMilitaryOnlyUnitTimer", "30"},
                  {"m_pValueEndTimeTroupsize", "30"}};
    for (const auto& row : fields) EXPECT_EQ(Field(row.field)->text(), EdText(row.text)) << row.field;
    EXPECT_EQ(Combo("m_pComboTroupSize")->currentText(), EdText("5"));
    EXPECT_EQ(Combo("m_pComboStartTroupsize")->currentText(), EdText("2"));
    EXPECT_EQ(Combo("m_pComboMilitaryPassive")->currentText(), EdText("passive"));
    EXPECT_EQ(Combo("m_pComboAiType")->currentIndex(), 0);
    EXPECT_TRUE(Tabs().isTabEnabled(0));
    EXPECT_FALSE(Tabs().isTabEnabled(1));
    // The sliders show the defensive side of what is stored: 100 - 100 gives 0 here, and 100 - 50
    // gives 50 for construction below.
    EXPECT_EQ(Slider("m_pSliderMilitary")->value(), 0);
    EXPECT_EQ(Label("m_pLabelMilitaryOffensiveValue")->text(), EdText("100"));
    EXPECT_EQ(Label("m_pLabelMilitaryDefensiveValue")->text(), EdText("0"));
    EXPECT_EQ(Slider("m_pSliderConstruction")->value(), 50);
    EXPECT_EQ(Slider("m_pSliderResourceMod")->value(), 100);
    // Loading is no change of the user's.
    ASSERT_NE(mask->GetUndoEntry(), nullptr);
    // Filling the controls fires their change signals, which the dialog must not take for edits.
    // Otherwise just opening it would leave an undo entry.
    EXPECT_FALSE(mask->GetUndoEntry()->HasChanges());
}

TEST_F(EdClanAiConfigMaskTest, LoadingRepairsMissingAndZeroValuesAndShowsTheRest) {
    AddSetups();
    // IDs 0 and 9 are left out and five others are 0, so absent and zero values are tested side by
    // side. Values such as 7, 40 and 70 must survive the load.
    for (auto [id, value] : std::map<int32_t, int32_t>{
             {1, 7}, {2, 40}, {3, 70}, {4, 0}, {5, 1}, {6, 0}, {7, 0}, {8, 0}, {10, 0}})
        Store().SetClanParameter("orcs", id, value);
    // Entry 3 is "30". It is picked before the load to make visible that an unlisted troop size
    // leaves the list where it was.
    Combo("m_pComboTroupSize")->setCurrentIndex(3);
    mask->Show(true);
    // Zeros become 1 for the level, 30 for the timer, 2 for the start size and 100 for the
    // resource modifier. The end time becomes 1, not the 30 a new player gets, and the missing
    // stance is derived as 0, offensive.
    const std::map<int32_t, int32_t> repaired = {{1, 7},  {2, 40}, {3, 70}, {4, 1}, {5, 1},
                                                 {6, 30}, {7, 2},  {8, 1},  {9, 0}, {10, 100}};
    // The attack frequency stays absent: it shows 1 without being written.
    EXPECT_EQ(Config("orcs").Parameters, repaired);
    EXPECT_EQ(Field("m_pValueAttackFrequency")->text(), EdText("1"));
    EXPECT_EQ(Field("m_pValueLevel")->text(), EdText("1"));
    EXPECT_EQ(Field("m_pValueEndTimeTroupsize")->text(), EdText("1"));
    EXPECT_EQ(Field("m_pValueMilitaryOnlyUnitTimer")->text(), EdText("30"));
    // 7 is no entry of the list: the troop size keeps its entry.
    EXPECT_EQ(Combo("m_pComboTroupSize")->currentText(), EdText("30"));
    EXPECT_EQ(Combo("m_pComboMilitaryPassive")->currentText(), EdText("offensive"));
    // The stored offensive share of 40 puts the slider at 100 - 40 = 60, and the stored 70 puts
    // the construction slider at 30.
    EXPECT_EQ(Slider("m_pSliderMilitary")->value(), 60);
    EXPECT_EQ(Label("m_pLabelMilitaryOffensiveValue")->text(), EdText("40"));
    EXPECT_EQ(Label("m_pLabelMilitaryDefensiveValue")->text(), EdText("60"));
    EXPECT_EQ(Slider("m_pSliderConstruction")->value(), 30);
    EXPECT_EQ(Label("m_pLabelConstructionOffensiveValue")->text(), EdText("70"));
    EXPECT_EQ(Combo("m_pComboAiType")->currentText(), EdText("Military only"));
    EXPECT_FALSE(Tabs().isTabEnabled(0));
    EXPECT_TRUE(Tabs().isTabEnabled(1));
    // AI type 1 was stored, so the load also has to fill the page that belongs to it, without a
    // choice by the user.
    EXPECT_GT(List("m_pListViewMilitaryOnlyUnits")->topLevelItemCount(), 0);
}

TEST_F(EdClanAiConfigMaskTest, EachControlWritesItsParameterOfTheSelectedPlayer) {
    AddSetups();
    mask->Show(true);
    // Sliders store the offensive share, so 30 is written as 70 and 80 as 20. Size lists store the
    // entry's number and not its index: entry 2 is 20 and entry 7 of the start sizes is 80. The
    // stance stores the index.
    const struct {
        const char* what;
        std::function<void()> act;
        int32_t id, value;
    } cases[] = {
        {"military slider", [this] { Slider("m_pSliderMilitary")->setValue(30); }, 2, 70},
        {"construction slider", [this] { Slider("m_pSliderConstruction")->setValue(80); }, 3, 20},
        {"resource slider", [this] { Slider("m_pSliderResourceMod")->setValue(250); }, 10, 250},
        {"level on Return", [this] { Commit("m_pValueLevel", "12"); }, 4, 12},
        {"attack frequency on leaving", [this] { LeaveField("m_pValueAttackFrequency", "45"); }, 0, 45},
        {"unit timer on Return", [this] { Commit("m_pValueMilitaryOnlyUnitTimer", "90"); }, 6, 90},
        {"end time left empty", [this] { LeaveField("m_pValueEndTimeTroupsize", ""); }, 8, 0},
        {"troop size", [this] { Choose("m_pComboTroupSize", 2); }, 1, 20},
        {"start troop size", [this] { Choose("m_pComboStartTroupsize", 7); }, 7, 80},
        {"offensive stance", [this] { Choose("m_pComboMilitaryPassive", 0); }, 9, 0},
        {"passive stance", [this] { Choose("m_pComboMilitaryPassive", 1); }, 9, 1},
    };
    // The rows share one dialog and run in order. The offensive stance comes before the passive
    // one, because the player starts out passive and the last row would otherwise change nothing.
    for (const auto& row : cases) {
        row.act();
        EXPECT_EQ(Parameter("orcs", row.id), row.value) << row.what;
    }
    EXPECT_EQ(Label("m_pLabelMilitaryOffensiveValue")->text(), EdText("70"));
    EXPECT_EQ(Label("m_pLabelMilitaryDefensiveValue")->text(), EdText("30"));
    EXPECT_EQ(Label("m_pLabelConstructionOffensiveValue")->text(), EdText("20"));
    EXPECT_EQ(Label("m_pLabelConstructionDefensiveValue")->text(), EdText("80"));
    EXPECT_EQ(Label("m_pLabelResourceModVal")->text(), EdText("250"));
    // "zira" was not selected, so it has neither defaults nor any of the values written above.
    EXPECT_EQ(Store().GetClanParameters("zira"), nullptr);
    // The edited player is noted in the undo entry, which is what lets closing the dialog push it.
    EXPECT_TRUE(mask->GetUndoEntry()->GetClans().count("orcs"));
}

TEST_F(EdClanAiConfigMaskTest, ReturnInAFieldCommitsItAndPressesNoButton) {
    AddSetups();
    mask->Show(true);
    // The fields belong to parameters 4, 0 and 8, checked below in this order. The text 3 lies
    // within the limits of both fields that have a validator, so the real key press is accepted.
    for (const char* field : {"m_pValueLevel", "m_pValueAttackFrequency", "m_pValueEndTimeTroupsize"}) {
        Field(field)->setText(QStringLiteral("3"));
        QTest::keyClick(Field(field), Qt::Key_Return);
    }
    for (int32_t id : {4, 0, 8}) EXPECT_EQ(Parameter("orcs", id), 3) << id;
    // Return in a dialog can also press a default button. An opened chooser or a new enemy would
    // show that Insert had been pressed.
    EXPECT_EQ(DialogRequests(), 0);
    EXPECT_TRUE(Config("orcs").Enemies.empty());
}

TEST_F(EdClanAiConfigMaskTest, TwoEntriesOfOneNameEditOneConfigurationAndSelectingRecordsNothing) {
    AddSetups();
    // Gives "zira" a slider position other than the one "orcs" has, so selecting it really moves
    // the slider, to 100 - 30 = 70.
    Store().SetClanParameter("zira", 2, 30);
    mask->Show(true);
    // Selecting "zira" moves the sliders; the loading flag keeps that from counting as the user's change.
    Choose("m_pComboClan", 1);
    EXPECT_EQ(mask->GetCurrentClan(), "zira");
    EXPECT_EQ(Slider("m_pSliderMilitary")->value(), 70);
    EXPECT_FALSE(mask->GetUndoEntry()->HasChanges());
    EXPECT_EQ(Parameter("zira", 2), 30);

    // Entry 2 is the second "orcs". The level entered through it must show up under entry 0, since
    // both names lead to one configuration.
    Choose("m_pComboClan", 2);
    Commit("m_pValueLevel", "7");
    EXPECT_EQ(Parameter("orcs", 4), 7);
    // The way through "zira" makes the dialog load "orcs" afresh, so the 7 comes from the store
    // and not from a field left as it was.
    Choose("m_pComboClan", 1);
    Choose("m_pComboClan", 0);
    EXPECT_EQ(Field("m_pValueLevel")->text(), EdText("7"));
}

TEST_F(EdClanAiConfigMaskTest, AConfigurationOfOnlyEnemiesLeavesTheControlsOfThePlayerBefore) {
    AddSetups();
    // A configuration that exists but has no parameters is not the same as a missing one: it gets
    // no defaults.
    CAiClanConfig enemiesOnly;
    enemiesOnly.Enemies = {"e1", "e2"};
    Store().SetClanConfig("zira", enemiesOnly);
    mask->Show(true);
    // Puts a 9 into the level field that can only come from "orcs", so it can be recognised after
    // the switch.
    Commit("m_pValueLevel", "9");
    Choose("m_pComboClan", 1);
    EXPECT_EQ(Field("m_pValueLevel")->text(), EdText("9"));
    EXPECT_EQ(ClanAiRows(*List("m_pListEnemyScriptTags")), EdTexts({"e1", "e2"}));
    // Neither defaults nor the values still on display may have been written to this player.
    EXPECT_TRUE(Config("zira").Parameters.empty());
}

TEST_F(EdClanAiConfigMaskTest, ClosingWithoutAChangeHandsOverAnEntryTheListDrops) {
    AddSetups();
    mask->Show(true);
    mask->close();
    // Closing gives the entry away, so the dialog no longer holds one.
    EXPECT_EQ(mask->GetUndoEntry(), nullptr);
    // An opening without changes must leave the undo list empty, or the user would have to undo a
    // step that did nothing.
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdClanAiConfigMaskTest, EveryWayOfHidingPushesTheChangesOfTheOpeningAsOneUndoEntry) {
    AddSetups();
    // The last way does not hide the dialog at all: showing it again while it is open must close
    // the running entry just as the others do.
    const struct {
        const char* way;
        std::function<void()> hide;
    } ways[] = {{"Show(false)", [this] { mask->Show(false); }},
                {"close button", [this] { mask->close(); }},
                {"Escape", [this] { mask->reject(); }},
                {"shown again", [this] { mask->Show(true); }}};
    for (const auto& row : ways) {
        Undo().Clear();
        mask->Show(true);
        // A copy, since Config refers into the store, which the next two edits change.
        const CAiClanConfig before = Config("orcs");
        Commit("m_pValueLevel", "20");
        InsertEnemy("hero");
        row.hide();
        // A field and the enemy list were changed, yet one opening gives one entry, so a single
        // undo takes both back.
        ASSERT_EQ(Undo().GetCount(), 1u) << row.way;
        // Copied before the undo, to compare the redo with it.
        CAiClanConfig after = Config("orcs");
        Undo().Undo();
        EXPECT_EQ(Config("orcs"), before) << row.way;
        Undo().Redo();
        EXPECT_EQ(Config("orcs"), after) << row.way;
        // Back as it was for the next way.
        Store().SetClanConfig("orcs", before);
        // Needed for the last way, which leaves the dialog open.
        mask->Show(false);
    }
}

TEST_F(EdClanAiConfigMaskTest, TheAiTypeSwitchesAndFillsTheTypePage) {
    AddSetups();
    mask->Show(true);
    // Entry 1 is "Military only". The choice stores the type, swaps the enabled page, brings it to
    // the front and fills it.
    Choose("m_pComboAiType", 1);
    EXPECT_EQ(Parameter("orcs", 5), 1);
    EXPECT_FALSE(Tabs().isTabEnabled(0));
    EXPECT_TRUE(Tabs().isTabEnabled(1));
    EXPECT_EQ(Tabs().currentIndex(), 1);
    // Units 300 and 304 remain once the flags, the fixed numbers and the other fraction are taken
    // out.
    EXPECT_EQ(ClanAiRows(*List("m_pListViewMilitaryOnlyUnits")).size(), 2);
    Choose("m_pComboAiType", 0);
    EXPECT_EQ(Parameter("orcs", 5), 0);
    EXPECT_TRUE(Tabs().isTabEnabled(0));
    EXPECT_FALSE(Tabs().isTabEnabled(1));
    EXPECT_GT(List("m_pListViewBuildings")->topLevelItemCount(), 0);
    EXPECT_TRUE(mask->GetUndoEntry()->HasChanges());
}

TEST_F(EdClanAiConfigMaskTest,
       TheConstructionPageListsTheFractionsAllowedBuildingsTheirUpgradesAndZirazodUnitUpgrades) {
    AddSetups();
    mask->Show(true);
    // The PvP-only building and the Pact hall are left out, and so are their upgrades.
    EXPECT_EQ(ClanAiRows(*List("m_pListViewBuildings")),
              EdTexts({"120| |Realm tower|", "131| |Realm hall|", "501|true|no string|"}));
    // Unit upgrades are offered for Zirazod alone, so for a Realm player the list is disabled and
    // left empty.
    EXPECT_FALSE(List("m_pListViewUnitUpgrades")->isEnabled());
    EXPECT_EQ(List("m_pListViewUnitUpgrades")->topLevelItemCount(), 0);

    Choose("m_pComboClan", 1);
    EXPECT_EQ(ClanAiRows(*List("m_pListViewBuildings")),
              EdTexts({"191| |Zirazod hive|", "504|true|no string|"}));
    EXPECT_TRUE(List("m_pListViewUnitUpgrades")->isEnabled());
    // The list holds each of the four upgrade records, those of Realm unit 300 included, because
    // the records are not filtered by the unit's fraction.
    EXPECT_EQ(ClanAiRows(*List("m_pListViewUnitUpgrades")),
              EdTexts({"70|no string|300 -> 310|", "71|no string|300 -> 311|", "72|no string|320 -> 321|",
                       "73|no string|320 -> 322|"}));
}

TEST_F(EdClanAiConfigMaskTest, StoredExclusionsAreMarkedAndDoubleClicksToggleThem) {
    AddSetups();
    Store().SetClanParameter("orcs", 5, 0);
    // The flag tells buildings, 0, from upgrades, 1. The tower is stored with flag 1 on purpose:
    // its ID fits a row but its kind does not.
    for (auto [id, flag] : std::vector<std::pair<int32_t, int32_t>>{
             {kClanAiRealmHall, 0}, {kClanAiHallUpgrade, 1}, {kClanAiRealmTower, 1}})
        Store().AddTechTreeEntry("orcs", id, flag);
    // Unit upgrades are stored by ID without a flag.
    Store().AddUnitUpgradeTechTreeEntry("zira", 72);
    mask->Show(true);
    QTreeWidget* buildings = List("m_pListViewBuildings");
    // The tower's pair names an upgrade: no row of that kind, no mark.
    EXPECT_EQ(ClanAiRows(*buildings),
              EdTexts({"120| |Realm tower|", "131| |Realm hall|x", "501|true|no string|x"}));
    // Rows 131 and 501 are both marked, and the later one ends up as the current row.
    EXPECT_EQ(buildings->currentItem(), ClanAiRow(*buildings, "501"));

    using TTechTree = CAiDataStore::TechTreeList;
    DoubleClick("m_pListViewBuildings", "131");
    EXPECT_EQ(ClanAiRow(*buildings, "131")->text(3), QString());
    // Taking the mark off removes exactly the pair {131, 0}. The tower's pair has no row and must
    // stay.
    EXPECT_EQ(Config("orcs").TechTree, (TTechTree{{kClanAiHallUpgrade, 1}, {kClanAiRealmTower, 1}}));
    DoubleClick("m_pListViewBuildings", "131");
    EXPECT_EQ(ClanAiRow(*buildings, "131")->text(3), EdText("x"));
    // Marking again appends the pair, so it now stands last and not where it was at first.
    EXPECT_EQ(Config("orcs").TechTree,
              (TTechTree{{kClanAiHallUpgrade, 1}, {kClanAiRealmTower, 1}, {kClanAiRealmHall, 0}}));
    DoubleClick("m_pListViewBuildings", "501");
    // The upgrade is removed by its ID and flag 1, which shows that the row's second column
    // decides the flag.
    EXPECT_EQ(Config("orcs").TechTree, (TTechTree{{kClanAiRealmTower, 1}, {kClanAiRealmHall, 0}}));
    EXPECT_TRUE(mask->GetUndoEntry()->GetClans().count("orcs"));

    Choose("m_pComboClan", 1);
    QTreeWidget* unitUpgrades = List("m_pListViewUnitUpgrades");
    EXPECT_EQ(ClanAiRow(*unitUpgrades, "72")->text(3), EdText("x"));
    EXPECT_EQ(unitUpgrades->currentItem(), ClanAiRow(*unitUpgrades, "72"));
    DoubleClick("m_pListViewUnitUpgrades", "71");
    // The new exclusion goes to the end, so the IDs stand in the order they were chosen and not
    // sorted.
    EXPECT_EQ(Config("zira").UnitUpgradeTechTree, (std::vector<int32_t>{72, 71}));
    DoubleClick("m_pListViewUnitUpgrades", "72");
    EXPECT_EQ(Config("zira").UnitUpgradeTechTree, (std::vector<int32_t>{71}));
    EXPECT_EQ(ClanAiRow(*unitUpgrades, "72")->text(3), QString());
}

TEST_F(EdClanAiConfigMaskTest, TheMilitaryOnlyPageSkipsTheFixedAndFlaggedUnitsAndTogglesTheRest) {
    AddSetups();
    Store().SetClanParameter("orcs", 5, 1);
    Store().AddMilitaryOnlyUnit("orcs", 300);
    // Has no row and cannot be toggled by the user, yet must survive edits to its neighbours.
    Store().AddMilitaryOnlyUnit("orcs", 999);  // no longer in the database
    mask->Show(true);
    EXPECT_EQ(ClanAiRows(*List("m_pListViewMilitaryOnlyUnits")),
              EdTexts({"300|Realm archer|x", "304|Realm rider|"}));
    DoubleClick("m_pListViewMilitaryOnlyUnits", "304");
    // The store keeps a sorted set, so 304 comes before 999 although it was added later.
    EXPECT_EQ(Config("orcs").MilitaryOnlyUnits, (std::set<int32_t>{300, 304, 999}));
    DoubleClick("m_pListViewMilitaryOnlyUnits", "300");
    EXPECT_EQ(Config("orcs").MilitaryOnlyUnits, (std::set<int32_t>{304, 999}));
    EXPECT_EQ(ClanAiRows(*List("m_pListViewMilitaryOnlyUnits")),
              EdTexts({"300|Realm archer|", "304|Realm rider|x"}));
}

TEST_F(EdClanAiConfigMaskTest, ADoubleClickThatHitsNoRowChangesNothing) {
    AddSetups();
    mask->Show(true);
    const CAiClanConfig before = Config("orcs");
    // The list can report a double click without a row. The slots are called directly here because
    // the DoubleClick helper needs one.
    mask->OnDoubleClickedTechTree(nullptr);
    mask->OnDoubleClickedUnitUpgradeTechTree(nullptr);
    mask->OnDoubleClickedMilitaryOnlyUnits(nullptr);
    EXPECT_EQ(Config("orcs"), before);
    // The undo entry must stay untouched as well, or closing the dialog would push a step without
    // content.
    EXPECT_FALSE(mask->GetUndoEntry()->HasChanges());
}

TEST_F(EdClanAiConfigMaskTest, AnEnemyTagIsInsertedOnceExactlyAndACancelChangesNothing) {
    AddSetups();
    // Provides a tag that differs from the human player "hero" in its first letter only.
    Tag(NewBuilding(), "Hero");
    mask->Show(true);
    InsertEnemy("hero");
    EXPECT_EQ(ClanAiRows(*List("m_pListEnemyScriptTags")), EdTexts({"hero"}));
    EXPECT_EQ(Config("orcs").Enemies, (std::vector<std::string>{"hero"}));

    // The chooser does open and the tag is picked. The refusal comes afterwards as a warning box,
    // and the list stays as it was.
    InsertEnemy("hero");
    const CEdScriptedPrompt::SRecord& refusal = prompt.Last();
    EXPECT_EQ(refusal.kind, CEdScriptedPrompt::EKind::Box);
    EXPECT_EQ(refusal.boxKind, CEdPrompt::EBoxKind::Warning);
    EXPECT_EQ(refusal.caption, EdText("Error"));
    EXPECT_EQ(refusal.text, EdText("Tag already in enemy list"));
    EXPECT_EQ(refusal.buttons, EdTexts({"Ok"}));
    EXPECT_EQ(Config("orcs").Enemies, (std::vector<std::string>{"hero"}));

    // Another letter case is another tag.
    InsertEnemy("Hero");
    // Queues a cancelled chooser with no row picked.
    prompt.PushDialog(QDialog::Rejected);
    Child<QPushButton>("m_pButtonInsertEnemy")->click();
    EXPECT_EQ(ClanAiRows(*List("m_pListEnemyScriptTags")), EdTexts({"hero", "Hero"}));
    EXPECT_EQ(Config("orcs").Enemies, (std::vector<std::string>{"hero", "Hero"}));
    // No queued answer is left, so the chooser opened for each of the four clicks.
    EXPECT_EQ(prompt.Pending(), 0u);
}

TEST_F(EdClanAiConfigMaskTest, TheEnemyListIsBoundAtTenWhateverTheNumberOfAiPlayers) {
    // Twelve players, more than the limit of ten, so a limit taken from the number of players
    // would be noticed.
    for (int i = 0; i < 12; ++i)
        AddPlayer("ts_many", "tm_Team 1", "ai" + std::to_string(i), 1,
                  CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER);
    mask->Show(true);
    InsertEnemy("ai5");
    EXPECT_EQ(Config("ai0").Enemies, (std::vector<std::string>{"ai5"}));

    // A map may bring more than ten: all are shown and kept, none is added.
    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back("tag" + std::to_string(i));
    CAiClanConfig many;
    many.Enemies = eleven;
    // Stored while the dialog is open: the enemies are read when the player is selected, which
    // happens next.
    Store().SetClanConfig("ai1", many);
    Choose("m_pComboClan", 1);
    EXPECT_EQ(List("m_pListEnemyScriptTags")->topLevelItemCount(), 11);
    // Taken just before the click, so an equal count afterwards proves that the chooser stayed
    // closed.
    const int asked = DialogRequests();
    PickTag("ai7");
    Child<QPushButton>("m_pButtonInsertEnemy")->click();
    EXPECT_EQ(DialogRequests(), asked);
    EXPECT_EQ(Config("ai1").Enemies, eleven);
    // Drops the answer that was not used. It would otherwise be given to the next chooser, which
    // expects another tag.
    prompt.Clear();

    // Ten listed: the chooser stays closed.
    Choose("m_pComboClan", 2);
    // Adds ten different tags and takes "ai11" in place of "ai2", the player being edited. The
    // temporary text lives long enough, as the chooser is finished within the call.
    for (int i = 0; i < 10; ++i) InsertEnemy(("ai" + std::to_string(i == 2 ? 11 : i)).c_str());
    EXPECT_EQ(Config("ai2").Enemies.size(), 10u);
    PickTag("ai10");
    Child<QPushButton>("m_pButtonInsertEnemy")->click();
    EXPECT_EQ(Config("ai2").Enemies.size(), 10u);
    // The answer for "ai10" is still waiting, so the click did not open the chooser.
    EXPECT_EQ(prompt.Pending(), 1u);
    prompt.Clear();
}

TEST_F(EdClanAiConfigMaskTest, RemoveTakesTheSelectedTagOutAndDoesNothingWithoutASelection) {
    AddSetups();
    // Goes around the dialog, whose Insert would refuse the second "a"; the store itself accepts
    // equal tags.
    for (const char* tag : {"a", "b", "a"}) Store().AddEnemy("orcs", tag);
    mask->Show(true);
    QTreeWidget* enemies = List("m_pListEnemyScriptTags");
    // Loading may have left a row selected, and the first click has to find none.
    enemies->clearSelection();
    Child<QPushButton>("m_pButtonRemoveEnemy")->click();
    EXPECT_EQ(Config("orcs").Enemies, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_FALSE(mask->GetUndoEntry()->HasChanges());

    // Picks the second "a", at index 2, so that removing by row and removing by text give
    // different results.
    enemies->setCurrentItem(enemies->topLevelItem(2));
    Child<QPushButton>("m_pButtonRemoveEnemy")->click();
    // The store removes the first equal tag.
    EXPECT_EQ(Config("orcs").Enemies, (std::vector<std::string>{"b", "a"}));
    // The list drops the picked row itself, so "a" and "b" remain in their old places.
    EXPECT_EQ(ClanAiRows(*enemies), EdTexts({"a", "b"}));
    EXPECT_TRUE(mask->GetUndoEntry()->HasChanges());
}

}  // namespace
