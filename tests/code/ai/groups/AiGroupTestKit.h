/*
 * Replaces the AI rules, the path lookup and the job commands with small stubs and wraps them in a
 * fixture that installs them on top of the production kit's. Orders arrive in Jobs and group
 * events in Listener; both write plain text into the same vector, so a test can check which came
 * first. ScriptedActivity lets a test choose how a tick ends. The fixture makes the clan last,
 * when the stubs are in place, and clears the entities first on the way out.
 */
#pragma once

// A clan of the figure kit's race on two path rectangles (west and east of x = 30), with the production
// kit's barracks as its possible base; commands and group events go into one log, in order.

#include <memory>
#include <string>
#include <vector>

#include "AiActivity.h"
#include "AiActivityFactory.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiGroup.h"
#include "AiGroupFactory.h"
#include "AiInfluenceMapGrid.h"
#include "AiServices.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectClanMember.h"
#include "GdEntityQuadTree.h"
#include "GdProductionTestKit.h"
#include "PathRect.h"

namespace ai_group_test {
constexpr float kEastX = 30.0f;
constexpr uint16_t kQuarry = 777;  // a resource building of the kit's race (kind 4)
constexpr uint32_t kQuarryKind = 4;

using Log = std::vector<std::string>;

// Each override answers only for the kit's race and passes other questions to the base class. For
// instance, type 777 gives kind 4 for kRace, but the base answer for another race.
class Rules : public CAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t race) const override {
        return race == kRace ? uint16_t(kBarracks) : CAiRules::AiRaceMainBuildingType(race);
    }
    uint32_t AiResourceKindOfBuilding(uint16_t type, uint32_t race) const override {
        return type == kQuarry && race == kRace ? kQuarryKind : CAiRules::AiResourceKindOfBuilding(type, race);
    }
};

class Paths : public ProductionPaths {
public:
    CPathRect* GetPathRect(float x, float z) const override {
        // The border itself belongs to the east, and z plays no part: x = 30 gives the east
        // rectangle, x = 29.9 the production kit's answer.
        if (x >= kEastX) return &east;
        return ProductionPaths::GetPathRect(x, z);
    }
    // Mutable because the const lookup hands out a non-const pointer. The same object is returned
    // each time, so tests may compare pointers.
    mutable CPathRect east{1, 0, 2, 1, 3, 1};
};

// Idle and goto orders into the shared log.
class Jobs : public ProductionJobs {
public:
    explicit Jobs(Log& events) : m_Events(events) {}
    void DoCmdIdle(uint32_t player, uint32_t figure) override {
        m_Events.push_back("idle " + std::to_string(figure) + " by " + std::to_string(player));
    }
    // Walk mode, run mode, the simple flag, the range and the skipped sector are run together
    // without separators: modes 1 and 0 with simple 1 read "101".
    void DoCmdGotoPoint(uint32_t figure, const CMatVector2& point, int32_t walkMode, int32_t runMode, uint32_t simple,
                        const CMatVector2& range, uint32_t skipSector) override {
        m_Events.push_back("goto " + std::to_string(figure) + " " + Num(point.x) + " " + Num(point.y) + " " +
                           std::to_string(walkMode) + std::to_string(runMode) + std::to_string(simple) +
                           Num(range.x) + Num(range.y) + std::to_string(skipSector));
    }

    // Members keep the order of the list: figures 4 and 9 at building 12 give "work 4 9 at 12".
    void DoCmdGroupStartWorkAtBuilding(const IdList& members, uint32_t building) override {
        std::string ids;
        for (uint32_t id : members) ids += " " + std::to_string(id);
        m_Events.push_back("work" + ids + " at " + std::to_string(building));
    }

private:
    Log& m_Events;
};

// Holds only a reference to the log. Whoever adds a listener must remove it before it dies, unless
// the group goes first.
class Listener : public CAiGroupListener {
public:
    explicit Listener(Log& events) : m_Events(events) {}
    void OnGroupRemoved(CAiGroup* group) override {
        m_Events.push_back("removed " + std::to_string(group->GetID()));
    }
    void OnGroupActivityChanged(CAiGroup* group, int32_t oldType, int32_t oldKey, int32_t newType,
                                int32_t newKey) override {
        // Kind and key are joined by a slash, old before new, as in "changed 7 11/3 to 10/9" for
        // group 7.
        m_Events.push_back("changed " + std::to_string(group->GetID()) + " " + std::to_string(oldType) + "/" +
                           std::to_string(oldKey) + " to " + std::to_string(newType) + "/" + std::to_string(newKey));
    }

private:
    Log& m_Events;
};

// An activity of any kind with a scripted step result and key.
class ScriptedActivity : public CAiActivity {
public:
    ScriptedActivity(const CGdEntityRef& clan, int32_t kind, int32_t result, int32_t key = 0)
        : CAiActivity(clan), m_Result(result), m_Key(key) {
        SetType(kind);
    }
    // Ignores the path rectangle and returns the same result each time. The counter and the last
    // group show whether, and by whom, the activity was stepped.
    int32_t Step(CPathRect*, const CGdEntityRef& group) override {
        ++steps;
        lastGroup = group;
        return m_Result;
    }
    int32_t GetKey() const override { return m_Key; }
    int steps = 0;
    CGdEntityRef lastGroup;

private:
    int32_t m_Result;
    int32_t m_Key;
};

class GroupTest : public ProductionTest {
protected:
    void SetUp() override {
        ProductionTest::SetUp();
        CAiDataStore::DestroyInstance();
        // The grid goes in after the store is destroyed, because destroying a store drops the grid
        // with it.
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(8, 8));
        CGdEntityQuadTree::CreateInstance(128, 128);
        // The stubs are set after the base SetUp, so that they replace its services, and before
        // the clan is made.
        IGdAiRules::Set(&rules);
        IGdPathManager::Set(&twoRects);
        IGdJobs::Set(&commands);
        clan = NewClan();
    }
    void TearDown() override {
        // Entities go first, while the store, the grid and the services that they may still use
        // exist.
        Admin().Clear();
        CAiDataStore::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        ProductionTest::TearDown();
    }

    // A map clan of the kit's race on team 2.
    CAiClan* NewClan() {
        // The clan is read from a hand-written record through the entity factory. The record is a
        // named local so that its bytes outlive the stream reading them.
        const std::string record = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
        CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
        auto* made = dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
        made->SetTeam(2);
        made->SetType(CGdPlayerBase::kComputerPlayerType);
        made->SetFraction(kRace);
        return made;
    }
    // A clan member at the ground point: an RTS warrior (radius type 2) or an NPC (1), maybe flying.
    CGdFigure* Member(float x, float z, bool flying = false, bool npc = false) {
        // The height is 0, and the second argument of Member is z, not y.
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), clan->GetID(),
                                                         npc ? Unit(kNpcUnit, 1) : Unit(kWarriorUnit, 2),
                                                         CGdFigure::TASK_WARRIOR, 2, 0);
        if (flying) figure->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        clan->AddToClan(*figure);
        return figure;
    }
    // The group takes over the activity. Without one it gets an attack-all activity whose step
    // returns 0 and whose key is 0.
    CAiGroup* NewGroup(int32_t groupType, uint32_t sizeGroup = 0, std::unique_ptr<CAiActivity> activity = nullptr) {
        if (!activity) activity = std::make_unique<ScriptedActivity>(clan->GetRef(), CAiActivity::KIND_ATTACK_ALL, 0);
        return AiCreateGroup(std::move(activity), clan->GetRef(), groupType, sizeGroup);
    }
    // The aspect is dereferenced unchecked, so the figure must be a clan member, as those from
    // Member are.
    static CGdAspectClanMember& MemberAspect(const CGdFigure& figure) {
        return *static_cast<CGdAspectClanMember*>(figure.GetAspect(CGdAspect::TYPE_CLAN_MEMBER));
    }
    // Takes a reference instead of a pointer, so it can be asked after the group was destroyed.
    bool Exists(const CGdEntityRef& ref) const { return CGdIdAdministration::GetInstance().IsRefValid(ref); }
    uint32_t Step() { return CGdTriggerManager::GetInstance().GetStep(); }
    // RunTo wants an absolute step, hence the current one is added.
    void RunFor(uint32_t steps) { RunTo(Step() + steps); }

    // Must stay ahead of commands: members are initialised in the order they are declared, and
    // commands binds to this log.
    Log events;
    Rules rules;
    Paths twoRects;
    Jobs commands{events};
    CAiClan* clan = nullptr;
};

inline std::string SavedBytes(const CAiGroup& group, int mode) {
    CBaseMemoryStreamOutput out;
    group.Save(out, mode, nullptr);
    // The size is passed along because saved data may contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

inline std::string DumpText(const CAiGroup& group) {
    CBaseStringTextOutput text;
    group.DebugDump(text);
    return text.GetText();
}
}  // namespace ai_group_test
