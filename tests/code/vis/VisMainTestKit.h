#pragma once

// A world for the visualisation root: an editor (or game) logic type over an empty map, placed test entities
// of any category, test node rows and a recording effect seam.

#include <memory>
#include <string>
#include <vector>

#include "GdEntityPositioned.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "SkAnimation.h"
#include "VisImpostor.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisTime.h"

using VisLog = std::vector<std::string>;

// A placed entity with the facts the test rows test.
class VisTestPlaced : public CGdEntityPositioned {
public:
    VisTestPlaced(uint32_t category, const CMatVector3& position)
        : CGdEntityPositioned(category, 0, position, 0.0f) {}
    int Trigger(uint32_t) override { return 0; }
    uint8_t GetTeam() const override { return team; }
    uint32_t GetOwnerID() const override { return owner; }
    int task = 0;
    uint32_t owner = 0;
    uint8_t team = 255;
    bool shadowCreature = false;
    bool lever = false;
    bool travelStone = false;
    bool portal = false;
};

inline VisTestPlaced* VisNewPlaced(uint32_t category, float x = 10.0f, float z = 10.0f) {
    auto* entity = new VisTestPlaced(category, {x, 0.0f, z});
    CGdIdAdministration::GetInstance().AddEntity(entity);
    return entity;
}

// A node that names its row and logs its end.
class VisTestNode : public CVisNode {
public:
    VisTestNode(IDrwScene* scene, CGdEntity* entity, std::string name)
        : CVisNode(scene, entity), row(std::move(name)) {}
    ~VisTestNode() override {
        if (log) log->push_back("node " + row + ", impostors " + std::to_string(CVisImpostor::GetLivingCount()));
    }
    void SetDonut(int kind) override { donut = kind; }
    void SetPlayerColor(CDspMaterialDynamicData* colour) override { playerColour = colour; }

    std::string row;
    int donut = -1;
    CDspMaterialDynamicData* playerColour = nullptr;
    static inline VisLog* log = nullptr;
};

// A figure's node that answers the script's figure events and logs them.
class VisTestFigureNode : public VisTestNode, public IVisScriptFigure {
public:
    VisTestFigureNode(IDrwScene* scene, CGdEntity* entity) : VisTestNode(scene, entity, "figure") {}
    void PlayOneTimeAnimation(const std::string& animation, uint32_t value) override {
        calls.push_back("anim " + animation + " " + std::to_string(value));
    }
    void Freeze() override { calls.push_back("freeze"); }
    void HideWeapons(bool hide) override { calls.push_back(hide ? "hide weapons" : "show weapons"); }
    void DressAvatarMount() override { calls.push_back("dress"); }
    int GetFigureTask() const override { return static_cast<VisTestPlaced*>(GetEntity())->task; }
    int GetUnitCategory() const override { return unitCategory; }
    int unitCategory = 2;
    VisLog calls;
};

inline const char* const kVisRowNames[CVisMain::ROW_COUNT] = {
    "worker", "avatar", "shadow",   "figure",     "building", "lever",       "travelstone", "portal",  "object",
    "resource", "water", "projectile", "atmo", "music",    "portalpoint", "defense",     "nobuild", "scriptzone"};

// A row for every table row, registered backwards (the table order must hold whatever the registration
// order); the figure and object rows test the entity's facts.
inline void VisRegisterTestRows(SVisNodeContext* lastContext = nullptr) {
    using R = CVisMain;
    auto facts = [](CGdEntity& e) -> VisTestPlaced& { return static_cast<VisTestPlaced&>(e); };
    for (int i = R::ROW_COUNT - 1; i >= 0; --i) {
        R::NodeCondition condition;
        switch (i) {
            case R::ROW_FIGURE_WORKER: condition = [=](CGdEntity& e) { return facts(e).task == 1; }; break;
            case R::ROW_FIGURE_AVATAR:
                condition = [=](CGdEntity& e) { return facts(e).task == 2 || facts(e).task == 3; };
                break;
            case R::ROW_FIGURE_SHADOW_CREATURE: condition = [=](CGdEntity& e) { return facts(e).shadowCreature; }; break;
            case R::ROW_LEVER: condition = [=](CGdEntity& e) { return facts(e).lever; }; break;
            case R::ROW_TRAVEL_STONE: condition = [=](CGdEntity& e) { return facts(e).travelStone; }; break;
            case R::ROW_PORTAL: condition = [=](CGdEntity& e) { return facts(e).portal; }; break;
            default: break;
        }
        const std::string name = kVisRowNames[i];
        R::RegisterNodeRow(static_cast<R::ENodeRow>(i), condition,
                           [name, lastContext](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                               if (lastContext) *lastContext = context;
                               return new VisTestNode(context.scene, &entity, name);
                           });
    }
}

inline void VisUnregisterTestRows() {
    for (int i = 0; i < CVisMain::ROW_COUNT; ++i) CVisMain::UnregisterNodeRow(static_cast<CVisMain::ENodeRow>(i));
}

// The editor's trigger, or a game trigger at a fixed step and rate.
class VisTestTrigger : public CLogTriggerBase {
public:
    void SaveState(CBaseStreamOutput&) override {}
    void GetStep(SLogStepInfo& info) override {
        ++polls;
        info = SLogStepInfo{};
    }
    uint32_t GetCurrentStep() override { return step; }
    void GetTiming(float& start, float& rate) override {
        start = stepZero;
        rate = stepRate;
    }
    uint32_t step = 0;
    float stepZero = 0.0f;
    float stepRate = 10.0f;
    int polls = 0;
};

// An empty map's logic type that says whether it is the editor's, with the local player a test sets.
class VisTestLogType : public CLogTypeEditorEmptyMap {
public:
    VisTestLogType(CLogTriggerBase* trigger, bool editor, std::uint32_t width = 256, std::uint32_t height = 256)
        : CLogTypeEditorEmptyMap(trigger, width, height, 0), m_Editor(editor) {}
    bool IsEditor() const override { return m_Editor; }
    CGdPlayer* GetLocalPlayer() const override { return localPlayer; }
    CGdPlayer* localPlayer = nullptr;

private:
    bool m_Editor;
};

// Tears down what a root's world leaves behind.
class VisWorldGuard {
public:
    ~VisWorldGuard() {
        VisUnregisterTestRows();
        CVisManager::DestroyInstance();
        CVisTime::DestroyInstance();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdWeatherManager::Destroy();
        CGdEntityQuadTree::DestroyInstance();
    }
};
