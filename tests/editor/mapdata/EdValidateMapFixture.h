/*
 * Joins record tables, world, player setups, view and dialog so that a test can fill a map through
 * small helpers and read back what the dialog wrote. Tables writes the records, the New... helpers
 * create entities from them, and AddPlayer fills logType, which the view points to just as it
 * points to the world. Lines returns the dialog's messages for comparison. SetUp and TearDown
 * depend on order: the base is set up before the world is added, and the dialog goes before its
 * parent and the base.
 */
#pragma once

// A validation dialog over a small test map: a 16 × 16 world, a database with RTS units and buildings of
// known fractions, the recording view and a parent that stands for the main window.

// The figure kit names a parameter "slots": it comes before any Qt header.
#include "GdFigureTestKit.h"

#include <QApplication>
#include <QListWidget>
#include <QStringList>
#include <memory>
#include <string>

#include "EdFormTestKit.h"
#include "EdTsTeamSetupAccess.h"
#include "EdValidateMapMask.h"
#include "EdValidateMapTestKit.h"
#include "GdAspectPlayerKit.h"
#include "GdBuilding.h"
#include "GdPortalPoint.h"
#include "GdWorld.h"

// Tables and the tests share these ids, so a new entity type needs a record there too. Realm
// records carry fraction 1, Clan records 2 and the placeholder 3.
enum : uint16_t {
    kRealmUnit = 300,
    kClanUnit = 301,
    kRealmBarracks = 120,
    kRealmHeadquarters = 131,
    kClanHeadquarters = 147,
    kPactPlaceholder = 184,  // the network game's headquarters placeholder
};

class ValidateMapTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        FmtRace race;
        race.id = kRace;
        auto unit = [](uint32_t number, uint8_t fraction) {
            FmtUnitRTSPart part;
            part.faction = fraction;
            return FmtBlob(FigureUnitBase(number, 2), part);
        };
        auto building = [](uint16_t id, uint8_t fraction) {
            FmtBuildingBase base;
            base.id = id;
            base.health = 100;
            base.armour = 1;
            base.entityByte = kRace;
            FmtBuildingRTSPart part;
            part.faction = fraction;
            return FmtBlob(base, part);
        };
        return {ResChunk(9004, 1, {FmtBlob(race)}),
                ResChunk(9006, 1, {unit(kRealmUnit, 1), unit(kClanUnit, 2)}),
                ResChunk(9008, 4,
                         {building(kRealmBarracks, 1), building(kRealmHeadquarters, 1),
                          building(kClanHeadquarters, 2), building(kPactPlaceholder, 3)})};
    }
    void SetUp() override {
        // Qt needs its application object before the first widget is constructed.
        EdFormApplication();
        // Names of the two records that the report windows list.
        Write("base/data/english.cff",
              FmtResWriteFile({ResChunk(9036, 1, {FmtResTextEntry(kClanHeadquarters, {u"d", u"Clan Hall"})}),
                               ResChunk(9047, 1, {FmtResTextEntry(kClanUnit, {u"d", u"Clan Warrior"})})}));
        FigureTest::SetUp();
        world = new CGdWorld(16, 16);
        Admin().AddEntity(world);
        view = new TestValidateView;
        view->logType = &logType;
        view->world = world;
        parent = std::make_unique<TestReportParent>();
        // The dialog takes ownership of the view; the raw pointer stays behind so that tests can
        // steer it and read its records.
        mask = std::make_unique<CEdValidateMapMask>(parent.get(), std::unique_ptr<IEdValidateMapView>(view));
        // Tests compare whole call lists, so whatever construction recorded must not remain.
        view->calls.clear();
    }
    void TearDown() override {
        // The dialog is a Qt child of parent. Were parent destroyed first, it would delete the
        // dialog and the unique_ptr would then delete it a second time.
        mask.reset();
        parent.reset();
        FigureTest::TearDown();
    }

    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < List().count(); ++i) lines << List().item(i)->text();
        return lines;
    }
    QListWidget& List() const { return *mask->m_pList; }

    void AddPlayer(const std::string& setup, const std::string& team, const std::string& name, int32_t fraction,
                   int32_t type, const std::string& kit) {
        CEdTsTeamSetupAccess access;
        // Setup and team are added when absent, so repeated calls with the same names gather
        // players in one team.
        if (!access.TeamSetupExists(&logType, setup)) access.TeamSetupAdd(&logType, setup);
        if (!access.TeamExists(&logType, setup, team)) access.TeamAdd(&logType, setup, team, 1);
        CLogTeamPlayer player;
        player.name = name;
        player.fraction = fraction;
        player.playerType = type;
        player.playerKit = kit;
        access.PlayerAdd(&logType, setup, team, player);
    }
    template <class T>
    T* WithKit(T* entity, const std::string& kit) {
        // Nothing here keeps the pointer; the aspect is tied to the entity through the constructor
        // argument.
        new CGdAspectPlayerKit(*entity, kit);
        return entity;
    }
    CGdBuilding* NewRtsBuilding(uint16_t type, const std::string& kit) {
        return WithKit(CreateBuilding(CMatVector3(20.0f, 0.0f, 30.0f), 0.0f, type, false, 1, 0, true, 1), kit);
    }
    CGdFigure* NewRtsUnit(uint32_t number, const std::string& kit) { return WithKit(NewFigure(number, 2), kit); }
    CGdPortalPoint* NewPortalPoint(const std::string& kit) {
        return WithKit(CreatePortalPoint(CMatVector3(5.0f, 0.0f, 5.0f)), kit);
    }

    TestSetupsLogType logType{1};
    CGdWorld* world = nullptr;
    TestValidateView* view = nullptr;  // owned by the mask
    std::unique_ptr<TestReportParent> parent;
    std::unique_ptr<CEdValidateMapMask> mask;
};
