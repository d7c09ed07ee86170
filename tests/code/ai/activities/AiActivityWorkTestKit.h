/*
 * Provides the fixture for tests of activities that build and gather, along with helpers to write,
 * read and compare activity records. The fixture adds its own building and heap types to the game
 * tables, then swaps in rules that know the quarry and a job service that writes group orders as
 * text. Tests place buildings, heaps and idle figures through its short creators, run the activity
 * under test and compare the shared event log. Rules and jobs are installed after the base fixture
 * has set itself up, and the influence map is dropped before the base tears down.
 */
#pragma once

// The group kit's clan on an 8 × 8 influence grid over a world of 89.6 units, with a square hut (a 2 × 2
// collision shape, free), the quarry (the race's Silver building, kind 4, on the barracks' model with its
// locators and no shape) and Silver heaps; the group orders of gathering go into the shared log.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AiBlackboard.h"
#include "AiGroupTestKit.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "GdBuilding.h"
#include "GdBuildingFootprintTestKit.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdRandomGenerator.h"
#include "GdWorld.h"

namespace ai_group_test {
// Type numbers under which the fixture registers its own hut and Silver heap. They have to match
// the entries added in Tables, or creating one of them finds no such type.
constexpr uint16_t kHut = 778;
constexpr uint16_t kSilverHeap = 611;

// Knows a single resource building: the quarry for its resource kind and the clan's race. Any
// other pair gives 0, so a test can reach the case without a building by changing either value.
class WorkRules : public Rules {
public:
    uint16_t AiResourceBuildingType(uint32_t kind, uint32_t race) const override {
        return kind == kQuarryKind && race == kRace ? kQuarry : 0;
    }
};

class WorkJobs : public Jobs {
public:
    // The log is passed to the base class and kept here as well, so group orders and the base's
    // single orders stand in one list in the order they were given.
    explicit WorkJobs(Log& events) : Jobs(events), m_Log(events) {}
    void DoCmdGroupIdle(uint32_t player, const IdList& members) override {
        m_Log.push_back("group idle" + Ids(members) + " by " + std::to_string(player));
    }
    void DoCmdGroupCollectResource(uint32_t player, const IdList& members, uint32_t heap) override {
        m_Log.push_back("collect" + Ids(members) + " from " + std::to_string(heap) + " by " +
                        std::to_string(player));
    }
    // Puts a space before each ID, so the callers add none themselves: members 5 and 9 ordered by
    // player 1 to heap 12 read "collect 5 9 from 12 by 1".
    static std::string Ids(const IdList& members) {
        std::string ids;
        for (uint32_t id : members) ids += " " + std::to_string(id);
        return ids;
    }

private:
    // A reference, not a copy: the log has to outlive this object.
    Log& m_Log;
};

// T must read all it needs in its constructor, because the stream is gone when this returns. Bytes
// left over are not reported.
template <class T>
std::unique_ptr<T> WorkRead(const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return std::make_unique<T>(in);
}

inline std::string WorkRecordOf(const CAiActivity& activity) {
    CBaseMemoryStreamOutput out;
    activity.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The base record of an activity of the kind for the clan.
inline std::string WorkBaseRecord(int32_t kind, uint32_t clan, uint32_t start = 0) {
    // The 29 bytes of version 1, with the goto target at zero. Tests append the fields of the
    // activity's own class to it, so a change of the base layout is made here once.
    return FmtBlobWriter().U8(1).I32(kind).U32(11).U32(0).U32(clan).F32(0.0f).F32(0.0f).U32(start).Data();
}

// Starts from a fresh checksum each time, so the values of two activities can be compared
// directly, for instance before saving and after reading.
inline uint32_t WorkCrcOf(const CAiActivity& activity) {
    CBaseChecksum32 crc;
    activity.Crc(crc);
    return crc.GetRegister();
}

inline std::string WorkDumpOf(const CAiActivity& activity) {
    CBaseStringTextOutput text;
    activity.DebugDump(text);
    return text.GetText();
}

class AiActivityWorkTest : public GroupTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = ProductionTest::Tables();
        // A square from -1 to 1 on both axes gives the 2 × 2 shape. The file is written with its
        // extension, while the table entry below names it without.
        Write("square.drs", footprint_test::QuadDrs(-1.0f, -1.0f, 1.0f, 1.0f, true));
        const std::string square = (dir.Path() / "square").string();
        const std::string barracks = (dir.Path() / "barracks").string();
        for (FmtResChunk& chunk : tables) {
            // Just the chunk with the building types is extended. The entries the base tables put
            // there stay, so the barracks remain available beside the hut and the quarry.
            if (chunk.id != 9008) continue;
            chunk.entries.push_back(footprint_test::Rts(footprint_test::Base(kHut, square)));
            // The quarry borrows the barracks' model path; no model is written for it here, so it
            // relies on the base fixture having supplied that one.
            chunk.entries.push_back(footprint_test::Rts(footprint_test::Base(kQuarry, barracks)));
        }
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kSilverHeap, 4, 100)}));
        return tables;
    }
    void SetUp() override {
        // Has to come first: it creates the clan and installs the base's services, which the two
        // Set calls below then replace.
        GroupTest::SetUp();
        IGdAiRules::Set(&workRules);
        IGdJobs::Set(&workJobs);
        Admin().AddEntity(new CGdWorld(64, 64));
        // A fixed seed makes activities that draw random numbers choose the same way in every run,
        // so tests can expect exact positions and orders.
        CGdRandomGenerator::GetInstance().GetRandom().Seed(4711);
    }
    void TearDown() override {
        CGdRandomGenerator::GetInstance().SetGameMode(1);
        // The resource map is a single shared instance. Dropping it here keeps one test's heaps
        // out of the next, and it goes while the base's world still stands.
        CAiInfluenceMapResource::DestroyInstance();
        GroupTest::TearDown();
    }

    // Dereferenced without a check, so the clan must have its hostile map by the time a test calls
    // this.
    CAiInfluenceMapStrategic& Hostile() { return *clan->GetHostileMap(); }
    // The rectangle around (5, 5), where HostGroup also puts its member, so that figure can reach
    // targets inside it.
    CPathRect* West() { return twoRects.GetPathRect(5.0f, 5.0f); }
    CGdBuilding* BarracksAt(float x, float z) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, kBarracks, false, 1, clan->GetID(), true, 3);
    }
    CGdBuilding* Own(uint16_t type, float x, float z) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, false, 1, clan->GetID(), true, 2);
    }
    // The heap has the quarry's resource kind, which is what lets WorkRules find the quarry as the
    // building that goes with it.
    CGdObjectResource* Heap(float x, float z, uint16_t amount = 100) {
        return CreateResource(kSilverHeap, CMatVector3(x, 0.0f, z), 0.0f, amount, amount, kQuarryKind);
    }
    // An idle member (the recording job manager reports the idle job).
    CGdFigure* IdleMember(float x, float z) {
        CGdFigure* figure = Member(x, z, false, true);
        // Valid because figures made by the kit carry recording job managers. Without a running
        // idle job the figure would count as busy and be left out of orders.
        auto& jobManager = static_cast<RecordingJobManager&>(figure->GetJobManager());
        jobManager.running = true;
        jobManager.current.HasJob = true;
        jobManager.current.JobType = CGdJobManager::kIdleJob;
        return figure;
    }
    // A group that runs a do-nothing activity, so that the clock does not step the activity under test.
    CAiGroup* HostGroup() {
        // The activity under test is then called by hand with this group's reference, and so
        // advances only when the test says so.
        CAiGroup* group =
            NewGroup(CAiGroup::TYPE_CONSTRUCTION, 0,
                     std::make_unique<ScriptedActivity>(clan->GetRef(), CAiActivity::KIND_ATTACK_ALL, 0));
        group->AddFigure(Member(5.0f, 5.0f)->GetID());
        return group;
    }
    // Drops the height: a thing at (3, 7, 5) stands at (3, 5) on the ground plane.
    static CMatVector2 GroundOf(const CGdEntityPositioned& entity) {
        return CMatVector2(entity.GetWorldPosition().x, entity.GetWorldPosition().z);
    }
    // Looks the building up by ID at each call instead of keeping a pointer. The result is null if
    // the entity found is no building.
    CGdBuilding* BuildingOf(const CAiActivityConstructBuilding& activity) {
        return dynamic_cast<CGdBuilding*>(Admin().GetEntity(activity.GetBuilding().ID));
    }

    WorkRules workRules;
    // The event log belongs to a base fixture and is therefore constructed before this member
    // takes its reference.
    WorkJobs workJobs{events};
};
}  // namespace ai_group_test
