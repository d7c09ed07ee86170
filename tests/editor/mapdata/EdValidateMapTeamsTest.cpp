// The team-setup and player-kit step of the map validation: computer-only fractions, kits of several
// fractions, and by map type the portal points, headquarters and the fractions of RTS units and buildings.
#include "EdValidateMapFixture.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "EdListView.h"

namespace {

// Two groups share this enum: the first three are fractions, the others player types. Their values
// overlap, kRealm and kHuman both being 1, and AddPlayer takes both as int32_t next to each other,
// so the compiler does not notice swapped arguments.
enum : int32_t { kRealm = 1, kClan = 2, kDemon = 7, kHuman = 1, kComputer = 2, kAny = 3 };
enum : int32_t { kCampaign = 0, kVersus = 1, kCoop = 2 };

class ValidateTeamsTest : public ValidateMapTest {
protected:
    // Runs the check; the boxes of entity creation (the test records have no locators) are dropped first.
    bool Check() {
        // Dropping the boxes first means that the expectation after the check sees just what the
        // check itself raised.
        boxes.Clear();
        const bool passed = mask->CheckTeamSetups();
        EXPECT_EQ(ResDatabaseTest::Messages(), std::vector<std::string>{});
        return passed;
    }
    std::vector<CEdListView*> Windows() const {
        const QList<CEdListView*> found = parent->findChildren<CEdListView*>(Qt::FindDirectChildrenOnly);
        return {found.begin(), found.end()};
    }
    // Column 1 (the id) of every row.
    static QStringList Ids(const CEdListView& window) { return Column(window, 1); }
    static QStringList Column(const CEdListView& window, int column) {
        QStringList texts;
        for (int i = 0; i < window.m_pListView->topLevelItemCount(); ++i)
            texts << window.m_pListView->topLevelItem(i)->text(column);
        return texts;
    }
    // Gives the id in the same decimal text as column 1, so that both can be compared directly.
    static QString Id(const CGdEntity* entity) { return QString::number(entity->GetID()); }
};

TEST_F(ValidateTeamsTest, HumanPlayersMayNotTakeComputerOnlyFractions) {
    // A campaign map skips the checks of headquarters and entities, so the kits need no buildings
    // and the lines come from the player check alone.
    logType.GetMapInfo().SetMapType(kCampaign);
    AddPlayer("first", "north", "Lord", kDemon, kHuman, "pk_a");
    // The same fraction is accepted for a computer player, so Bot gets no line.
    AddPlayer("first", "north", "Bot", kDemon, kComputer, "pk_a");
    AddPlayer("second", "south", "Lord", kDemon, kHuman, "pk_a");
    // Type kAny does not rule out a human, so fraction 6 is reported here. Fractions 3 and 8 pass
    // with the same type.
    AddPlayer("second", "south", "Wild", 6, kAny, "pk_b");
    AddPlayer("second", "south", "Pact", 3, kAny, "pk_c");
    AddPlayer("second", "south", "Zirazod", 8, kAny, "pk_d");
    EXPECT_FALSE(Check());
    // One line per offending player, even though both Lords share the kit pk_a: players are judged
    // one by one, not per kit.
    EXPECT_EQ(Lines(), (QStringList{
                           QStringLiteral("In Teamsetup \"first\", Team \"north\", Player \"Lord\" is assigned a "
                                          "computer type only fraction."),
                           QStringLiteral("In Teamsetup \"second\", Team \"south\", Player \"Lord\" is assigned a "
                                          "computer type only fraction."),
                           QStringLiteral("In Teamsetup \"second\", Team \"south\", Player \"Wild\" is assigned a "
                                          "computer type only fraction."),
                       }));
}

TEST_F(ValidateTeamsTest, AKitOfSeveralFractionsIsTaintedOnceAndCheckedAsAny) {
    // pk_a goes from Realm to Clan and back to Realm, pk_b has two fractions, and pk_c has one.
    // The return to the first fraction must not clear the taint of pk_a.
    AddPlayer("first", "north", "one", kRealm, kHuman, "pk_a");
    AddPlayer("second", "north", "one", kClan, kHuman, "pk_a");
    AddPlayer("third", "north", "one", kRealm, kHuman, "pk_a");
    AddPlayer("third", "south", "two", kClan, kHuman, "pk_b");
    AddPlayer("fourth", "south", "two", kRealm, kHuman, "pk_b");
    AddPlayer("fourth", "south", "three", kClan, kHuman, "pk_c");

    CEdValidateMapMask::PlayerRecords records = mask->CollectPlayers();
    ASSERT_EQ(records.size(), 6u);
    // Records keep the order in which setups were added: first, second, then third with its two
    // teams. Sorted by name, "fourth" would come before "third" and index 3 would be another
    // player.
    EXPECT_EQ(records[3].teamSetup, "third");
    EXPECT_EQ(records[3].team, "south");
    EXPECT_EQ(records[3].player.name, "two");
    // Works in place and leaves one record per kit, so six records become three.
    CEdValidateMapMask::MergePlayerKits(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].player.playerKit, "pk_a");
    EXPECT_TRUE(records[0].tainted);
    // The fraction for "any". It equals none of the fractions of the test records, so an ordinary
    // building cannot match a tainted kit.
    EXPECT_EQ(records[0].player.fraction, 4);
    EXPECT_EQ(records[0].player.name, "one");
    EXPECT_FALSE(records[2].tainted);
    EXPECT_EQ(records[2].player.fraction, kClan);

    // As fraction 4 a Realm headquarters is of a wrong fraction; the placeholder still counts (pk_a).
    NewRtsBuilding(kRealmHeadquarters, "pk_a");
    NewRtsBuilding(kPactPlaceholder, "pk_a");
    // With no placeholder, the fraction 1 of this headquarters does not match 4. pk_b is thus
    // reported twice, as missing a headquarters and as having a wrong building.
    NewRtsBuilding(kRealmHeadquarters, "pk_b");
    // pk_c is untainted and its fraction 2 matches this building, so it appears in none of the
    // lines.
    NewRtsBuilding(kClanHeadquarters, "pk_c");
    EXPECT_FALSE(Check());
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("These player kits are \"tainted\": \"pk_a\", \"pk_b\""));
    EXPECT_EQ(lines[1], QStringLiteral("They're set different fractions in different team setups and will be further "
                                       "checked as if they were set fraction type \"any\"."));
    // No units were created, so the line about wrong units is absent. The map type is left at the
    // fixture's default, under which a headquarters is required.
    EXPECT_EQ(lines.mid(2), (QStringList{QStringLiteral("Following player kits are missing a fitting HQ (or LAN "
                                                        "placeholder): \"pk_b\""),
                                         QStringLiteral("Following player kits are assigned RTS buildings of a wrong "
                                                        "fraction: \"pk_a\", \"pk_b\""),
                                         QStringLiteral("See extra windows for a selectable list of wrong setup RTS "
                                                        "units per player kit.")}));
}

TEST_F(ValidateTeamsTest, OnlyVersusAndCoopMapsCheckPortalsHeadquartersAndEntities) {
    AddPlayer("setup", "north", "one", kRealm, kHuman, "pk_a");
    // A Clan unit and a Clan headquarters under a Realm kit break three rules at once: wrong unit,
    // wrong building and no fitting headquarters.
    NewRtsUnit(kClanUnit, "pk_a");
    NewRtsBuilding(kClanHeadquarters, "pk_a");
    const QString wrongUnits = QStringLiteral("Following player kits are assigned RTS units of a wrong fraction: \"pk_a\"");
    const QString wrongBuildings =
        QStringLiteral("Following player kits are assigned RTS buildings of a wrong fraction: \"pk_a\"");
    const QString seeWindows =
        QStringLiteral("See extra windows for a selectable list of wrong setup RTS units per player kit.");
    const QString missingHq =
        QStringLiteral("Following player kits are missing a fitting HQ (or LAN placeholder): \"pk_a\"");
    const QString missingPortals =
        QStringLiteral("This Coop map doesn't have portal end points for following player kits: \"pk_a\"");
    struct Case {
        int32_t mapType;
        QStringList lines;
        size_t windows;
    } cases[] = {
        {kCampaign, {}, 0},
        {5, {}, 0},
        {kVersus, {missingHq, wrongBuildings, seeWindows, wrongUnits, seeWindows}, 2},
        // A coop map does not ask for a headquarters.
        {kCoop, {missingPortals, wrongBuildings, seeWindows, wrongUnits, seeWindows}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapType);
        logType.GetMapInfo().SetMapType(c.mapType);
        // Empties the lines of the case before, which would otherwise stand in front of the
        // expected ones.
        mask->Show();
        EXPECT_EQ(Check(), c.lines.isEmpty());
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Windows().size(), c.windows);
        // Deletes at once, which also removes the window from its parent, so the next case counts
        // its own windows. Windows returns a copy of the pointers, so the loop is not disturbed.
        for (CEdListView* window : Windows()) delete window;
    }
}

TEST_F(ValidateTeamsTest, CoopKitsNeedAPortalPointOfTheirOwn) {
    logType.GetMapInfo().SetMapType(kCoop);
    AddPlayer("setup", "north", "one", kRealm, kComputer, "pk_a");
    AddPlayer("setup", "north", "two", kRealm, kComputer, "pk_b");
    AddPlayer("setup", "south", "three", kRealm, kComputer, "pk_b");
    AddPlayer("other", "south", "four", kRealm, kComputer, "pk_c");
    // pk_b belongs to two players but is listed once, so a missing portal point would be named a
    // single time.
    EXPECT_EQ(mask->CollectPlayerKitNames(), (std::vector<std::string>{"pk_a", "pk_b", "pk_c"}));

    NewPortalPoint("pk_b");
    // Neither this point nor the next helps a player: pk_x belongs to nobody, and the other has no
    // kit. pk_a and pk_c therefore remain without one.
    NewPortalPoint("pk_x");
    CreatePortalPoint(CMatVector3(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Check());
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("This Coop map doesn't have portal end points for following "
                                                   "player kits: \"pk_a\", \"pk_c\"")}));

    mask->Show();
    // Together with the earlier point for pk_b, each kit now has its own.
    NewPortalPoint("pk_a");
    NewPortalPoint("pk_c");
    EXPECT_TRUE(Check());
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(ValidateTeamsTest, TheNetworkPlaceholderIsAHeadquartersOfAnyFraction) {
    AddPlayer("setup", "north", "one", kRealm, kHuman, "pk_a");
    AddPlayer("setup", "north", "two", kClan, kHuman, "pk_b");
    AddPlayer("setup", "north", "three", kClan, kHuman, "pk_c");
    // The placeholder's record has fraction 3 while the kit is Realm. It still counts as a
    // headquarters and is not reported as a wrong building either.
    NewRtsBuilding(kPactPlaceholder, "pk_a");
    NewRtsBuilding(kClanHeadquarters, "pk_b");
    // Only a headquarters of the kit's own fraction counts; a barracks is no headquarters.
    NewRtsBuilding(kRealmBarracks, "pk_c");
    // No player uses this kit. Its headquarters has the fraction pk_c needs but must not count for
    // pk_c, and no window is opened for pk_other.
    NewRtsBuilding(kClanHeadquarters, "pk_other");
    EXPECT_FALSE(Check());
    const QStringList lines = Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("Following player kits are missing a fitting HQ (or LAN placeholder): \"pk_c\""));
    // The one window is for the Realm barracks under the Clan kit pk_c.
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0]->windowTitle(), QStringLiteral("Wrong Entities for player kit \"pk_c\""));
}

TEST_F(ValidateTeamsTest, ReportWindowsListEachKitsWrongEntitiesBuildingsFirst) {
    // Kit names out of byte order; "Zed" sorts before "pk_a".
    AddPlayer("setup", "north", "one", kRealm, kHuman, "pk_a");
    AddPlayer("setup", "north", "two", kRealm, kHuman, "Zed");
    // Both kits get a fitting headquarters, so no line about a missing one comes before the lines
    // under test.
    NewRtsBuilding(kRealmHeadquarters, "pk_a");
    NewRtsBuilding(kRealmHeadquarters, "Zed");
    const CGdFigure* wrongA1 = NewRtsUnit(kClanUnit, "pk_a");
    // Of the kit's own fraction, so it must not appear in the window.
    NewRtsUnit(kRealmUnit, "pk_a");
    const CGdFigure* wrongA2 = NewRtsUnit(kClanUnit, "pk_a");
    const CGdFigure* wrongZed = NewRtsUnit(kClanUnit, "Zed");
    NewFigure(kClanUnit, 2);  // no kit
    // Created last but reported first, because buildings are checked before units whatever the
    // order of creation.
    const CGdBuilding* wrongBuilding = NewRtsBuilding(kClanHeadquarters, "pk_a");

    EXPECT_FALSE(Check());
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Following player kits are assigned RTS buildings of a wrong "
                                                   "fraction: \"pk_a\""),
                                    QStringLiteral("See extra windows for a selectable list of wrong setup RTS "
                                                   "units per player kit."),
                                    QStringLiteral("Following player kits are assigned RTS units of a wrong "
                                                   "fraction: \"Zed\", \"pk_a\""),
                                    QStringLiteral("See extra windows for a selectable list of wrong setup RTS "
                                                   "units per player kit.")}));
    const std::vector<CEdListView*> windows = Windows();
    // One window per kit and sort: the building of pk_a, then the units of "Zed", then the units
    // of pk_a. Kits are in byte order, where "Z" (0x5A) precedes "p" (0x70).
    ASSERT_EQ(windows.size(), 3u);
    const QString captionA = QStringLiteral("Wrong Entities for player kit \"pk_a\"");
    EXPECT_EQ(windows[0]->windowTitle(), captionA);
    EXPECT_EQ(Ids(*windows[0]), QStringList{Id(wrongBuilding)});
    // The name comes from the text record that SetUp wrote for the building's id.
    EXPECT_EQ(Column(*windows[0], 0), QStringList{QStringLiteral("Clan Hall")});
    EXPECT_EQ(windows[1]->windowTitle(), QStringLiteral("Wrong Entities for player kit \"Zed\""));
    EXPECT_EQ(Ids(*windows[1]), QStringList{Id(wrongZed)});
    EXPECT_EQ(windows[2]->windowTitle(), captionA);
    // Both units share one window, in the order of their creation.
    EXPECT_EQ(Ids(*windows[2]), (QStringList{Id(wrongA1), Id(wrongA2)}));
    EXPECT_EQ(Column(*windows[2], 0), (QStringList{QStringLiteral("Clan Warrior"), QStringLiteral("Clan Warrior")}));
    for (CEdListView* window : windows) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(window->m_pListView->headerItem()->text(0), QStringLiteral("Entity"));
    }

    // A row goes to the main window's selection; the window stays open.
    windows[2]->m_pListView->topLevelItem(1)->setSelected(true);
    windows[2]->m_pBtnSelect->click();
    // The row selected was the second, so the second unit's id must arrive, and that one alone.
    EXPECT_EQ(parent->selected, std::vector<unsigned int>{wrongA2->GetID()});
    EXPECT_TRUE(windows[2]->isVisible());

    // A closed window is gone, so repeated runs do not pile up hidden windows.
    QPointer<CEdListView> closed = windows[0];
    // Closing only schedules the deletion, so the pointer is still valid here. The QPointer turns
    // null once the window is really destroyed.
    closed->close();
    // No event loop runs in the test, so the pending deletion has to be delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(Windows().size(), 2u);
    Check();
    // Two windows were left open and the second run opens its three again, which makes five. Open
    // windows of an earlier run are neither reused nor closed.
    EXPECT_EQ(Windows().size(), 5u);
}

}  // namespace
