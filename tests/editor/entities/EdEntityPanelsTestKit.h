#pragma once

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <string>
#include <vector>

#include "EdFormTestKit.h"
#include "EdPropertyPageTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdObject.h"
#include "GdObjectResource.h"

// Record ids of the panels' test database.
enum : uint16_t {
    kPanelTower = 17,   // RTS building "Tower"
    kPanelHut = 7,      // NPC building "Hut"
    kPanelCrate = 10,   // object "Crate"
    kPanelPine = 11,    // object "Pine", with a tree model
    kPanelStone = 22,   // resource "Stone", kind 1
    kPanelSilver = 23,  // resource "Silver", kind 4
    kPanelLenya = 24,   // resource "Lenya", kind 5
    kPanelWood = 25,    // resource "Wood", kind 2, with a tree model
};
constexpr uint32_t kPanelTrader = 300;  // RTS unit "Trader"

// A placed entity of any category without records: zones and water as far as the panels see them.
class EdPanelTestPlaced : public CGdEntityPositioned {
public:
    EdPanelTestPlaced(uint32_t category, const CMatVector3& position)
        : CGdEntityPositioned(category, 0, position, 0.0f) {}
    int Trigger(uint32_t) override { return 0; }
};

// The figure fixture's database with named units, buildings, objects and resources, an editor map with a
// flat world, the scripted prompt; the panels' singletons go afterwards.
class EdEntityPanelsTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        for (FmtResChunk& chunk : tables) {
            if (chunk.id != 9006) continue;
            FmtUnitBase trader = FigureUnitBase(kPanelTrader, 2);
            trader.editorName = "Trader";
            chunk.entries.push_back(FmtBlob(trader, FmtUnitRTSPart{}));
        }
        FmtBuildingBase tower = RaceBuilding(kPanelTower, 400);
        tower.editorName = "Tower";
        tables.push_back(ResChunk(9008, 4, {FmtBlob(tower, FmtBuildingRTSPart{})}));
        FmtBuildingBase hut = RaceBuilding(kPanelHut, 100);
        hut.editorName = "Hut";
        tables.push_back(ResChunk(9007, 2, {FmtBlob(hut) + std::string(1, '\x01')}));
        const FmtModelEntry tree{0, 13, 0, "tree_pine", ""};
        FmtObject crate;
        crate.id = kPanelCrate;
        crate.editorName = "Crate";
        FmtObject pine;
        pine.id = kPanelPine;
        pine.editorName = "Pine";
        pine.models = {tree};
        tables.push_back(ResChunk(9014, 2, {FmtBlob(crate), FmtBlob(pine)}));
        auto resource = [&](uint16_t id, uint8_t kind, const char* name, bool isTree) {
            FmtResource r;
            r.id = id;
            r.kind = kind;
            r.amount = 100;
            r.editorName = name;
            if (isTree) r.models = {tree};
            return FmtBlob(r);
        };
        tables.push_back(
            ResChunk(9015, 2,
                     {resource(kPanelStone, 1, "Stone", false), resource(kPanelSilver, 4, "Silver", false),
                      resource(kPanelLenya, 5, "Lenya", false), resource(kPanelWood, 2, "Wood", true)}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        EdStartPropertyPageMap();
    }
    void TearDown() override {
        CBaseSingleton::DestroyAll();
        CEdEntitySelection::ResetPreviousSelection();
        FigureTest::TearDown();
    }

    CGdFigure* Figure(uint16_t level = 3, const char* tag = nullptr) {
        CGdFigure* figure = NewFigure(kPanelTrader, 2, 0, 4, 1);
        figure->SetLevel(level);
        if (tag) new CGdAspectNPCTag(*figure, tag);
        return figure;
    }
    CGdBuilding* Building(uint16_t type = kPanelTower, const char* tag = nullptr) {
        CGdBuilding* building =
            CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, type, type == kPanelHut, 2, 0, true, 1);
        if (tag) new CGdAspectNPCTag(*building, tag);
        return building;
    }
    CGdObject* Object(uint16_t type = kPanelCrate) {
        return CreateObject(type, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
    }
    CGdObjectResource* Resource(uint16_t type, uint16_t amountMax, uint32_t kind) {
        return CreateResource(type, CMatVector3(30.0f, 0.0f, 30.0f), 0.0f, amountMax, amountMax, kind);
    }
    EdPanelTestPlaced* Placed(uint32_t category, const char* tag = nullptr) {
        auto* entity = new EdPanelTestPlaced(category, CMatVector3(25.0f, 0.0f, 25.0f));
        Admin().AddEntity(entity);
        if (tag) new CGdAspectNPCTag(*entity, tag);
        return entity;
    }
    static void Select(const std::vector<const CGdEntity*>& entities) {
        std::vector<CGdID> refs;
        for (const CGdEntity* entity : entities) refs.push_back(entity->GetRef());
        CEdEntitySelection::GetInstance().SetSelection(refs);
    }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    QStringList Boxes() { return EdTakeBoxes(prompt); }

    CEdScriptedPrompt prompt;
};
