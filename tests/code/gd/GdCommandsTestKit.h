#pragma once

// Commands against figures of the combat kit in a 64 × 64-tile world with real path maps: the human player
// 100 of team 1 with RPG data whose inventories answer from a table, spells that may take a figure out of
// its player's hands, and listeners of the player's journeys.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GdAspectPortal.h"
#include "GdAspectSpellMemory.h"
#include "GdBitGrid.h"
#include "GdCommands.h"
#include "GdHoldChainTestKit.h"
#include "GdJobChainCastSpell.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerTestKit.h"
#include "GdPortalPoint.h"
#include "GdRandomGenerator.h"

// Spell types of the command tests (besides the combat kit's).
enum : uint32_t {
    kGround = 700,       // aimed at a point, range 2 to 10
    kSelfOnce = 701,     // self spell that does not stack
    kSelfLinked = 702,   // self spell that needs a living link on the caster
    kNeutralOnly = 703,  // faction 3: anything not hostile
    kBadFaction = 704,   // faction 7
    kSameLayer = 705,    // harmful, only at the caster's own layer
    kEquipped = 706,     // needs a melee weapon and items 900 and 901
    kSilence = 94,
    kTakeOver = 168,
    kTakeOverToo = 319,
};
inline constexpr uint32_t kPlayer = 100;

// Figures with links to these spell entities are not the player's to command; links may be living.
class CommandSpells : public EndingSpells {
public:
    bool IsCombatOverride(const CGdEntity& spell) const override { return overriding.count(spell.GetID()) != 0; }
    bool IsActiveLink(const CGdEntity& spell) const override { return living.count(spell.GetID()) != 0; }
    void OnLinkedEntityHit(CGdEntity&, CGdEntity*, uint32_t, CGdDamageList& damage) override { hits = damage; }
    std::set<uint32_t> overriding, living;
    CGdDamageList hits;
};

// RPG data whose inventories hold the listed items: (character position, item) -> place.
class InventoryRPGData : public TestRPGData {
public:
    using TestRPGData::TestRPGData;
    uint16_t FindInventoryItem(uint8_t position, uint32_t item) const override {
        const auto it = places.find({position, item});
        return it == places.end() ? 0xFFFF : it->second;
    }
    void SetPartyFollow(uint32_t target) override { partyFollow.push_back(target); }
    std::map<std::pair<uint8_t, uint32_t>, uint16_t> places;
    std::vector<uint32_t> partyFollow;
};

class InventoryReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        auto data = std::make_unique<InventoryRPGData>(in);
        last = data.get();
        return data;
    }
    InventoryRPGData* last = nullptr;
};

class Journeys : public CGdPlayerBaseListener {
public:
    void OnMapChange(CGdPlayerBase*, const std::string& map, const std::string& entry) override {
        heard.push_back("map " + map + " " + entry);
    }
    void OnFigureTeleported(CGdPlayerBase*, CGdEntity* figure) override {
        heard.push_back("moved " + std::to_string(figure->GetID()));
    }
    std::vector<std::string> heard;
};

// Figures of the combat kit (teams 1 and 2 hostile, team 3 neutral to both) in a 64 × 64-tile world with
// real path maps, the human player 100 of team 1 with RPG data, and real job managers.
class CommandsTest : public HoldChainTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = TimedJobTest::Tables();
        for (FmtResChunk& chunk : tables) {
            if (chunk.id != 9002) continue;
            FmtSpellRecord selfOnce = SpellRecord(kSelfOnce, 2, 0x80);
            selfOnce.flags1 = 0x2;
            FmtSpellRecord selfLinked = SpellRecord(kSelfLinked, 2, 0x80);
            selfLinked.flags1 = 0x1;
            FmtSpellRecord sameLayer = SpellRecord(kSameLayer, 1, 0x1);
            sameLayer.flags1 = 0x8;
            FmtSpellRecord equipped = SpellRecord(kEquipped, 1, 0x1);
            equipped.byte4 = 1;
            equipped.ids = {900, 901};
            for (const FmtSpellRecord& spell :
                 {SpellRecord(kGround, 1, 0x8), selfOnce, selfLinked, SpellRecord(kNeutralOnly, 3, 0x1),
                  SpellRecord(kBadFaction, 7, 0x1), sameLayer, equipped, SpellRecord(kSilence, 1, 0x1),
                  SpellRecord(kTakeOver, 1, 0x1), SpellRecord(kTakeOverToo, 1, 0x1),
                  SpellRecord(CGdCommands::kSpellResurrect, 2, 0x1), SpellRecord(CGdCommands::kSpellTeleport, 2, 0x1)}) {
                chunk.entries.push_back(FmtBlob(spell));
            }
        }
        return tables;
    }
    void SetUp() override {
        HoldChainTest::SetUp();
        IGdSpellEntities::Set(&spells);
        IGdRPGDataReader::Set(&reader);
        CGdTeamManager& teams = Admin().GetTeamManager();
        teams.AddTeam("three", {3, 0, 0});
        for (uint8_t other : {1, 2}) {
            teams.SetRelation(3, other, 0);
            teams.SetRelation(other, 3, 0);
        }
        records.parameters[{kGround, 4}] = 2.0f;
        records.parameters[{kGround, 5}] = 10.0f;
        Block({});
        TestPlayerRecord record;
        record.id = kPlayer;
        record.team = 1;
        player = ReadSavedPlayer(record);
        rpg = reader.last;
        CGdRandomGenerator::GetInstance();
    }
    void TearDown() override {
        CGdPathManager::Destroy();
        IGdRPGDataReader::Set(nullptr);
        HoldChainTest::TearDown();
    }
    // The path maps anew with the tiles x = 20 blocked from z = 0 to 63: a wall between two sectors.
    void Block(const std::vector<std::pair<int, int>>& tiles) {
        grid = CGdBitGrid(64, 64);
        for (auto [x, z] : tiles) grid.Set(uint32_t(x), uint32_t(z), true);
        CGdPathManager::Create(64, 64, grid).ApplyPendingBlocking(0);
    }
    void Wall() {
        std::vector<std::pair<int, int>> tiles;
        for (int z = 0; z < 64; ++z) tiles.emplace_back(20, z);
        CGdPathManager::Destroy();
        Block(tiles);
    }
    CGdFigure* Own(uint32_t unit, uint32_t kind, uint32_t task, float x, float z) {
        CGdFigure* figure = NewFigure(unit, kind, kPlayer, task, 1);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        return figure;
    }
    // A spell entity of the type linked to the figure; `overrides` takes the figure out of its player's hands.
    uint32_t Link(CGdEntity& figure, uint32_t type, bool overrides = false) {
        Cast(figure, type);
        const uint32_t id = figure.GetSpellLinks().back().spellId;
        for (const auto& link : figure.GetSpellLinks()) {
            if (link.spellType == type) {
                if (overrides) spells.overriding.insert(link.spellId);
                return link.spellId;
            }
        }
        return id;
    }
    static uint16_t Check(uint32_t caster, uint32_t spell, const CGdTarget& target, uint32_t rangeCheck = 0) {
        CGdCommands::ItemList items{{1, 1}};
        return CGdCommands::CheckCmdCastSpell(caster, spell, target, rangeCheck, items);
    }
    static CGdTarget Point(float x, float z) { return CGdTarget(CMatVector2(x, z)); }
    static const CGdJobChainCastSpell* CastChain(const CGdFigure& figure) {
        const CGdJobManager& manager = figure.GetJobManager();
        for (size_t i = 0; i < manager.GetJobChainCount(); ++i) {
            if (auto* cast = dynamic_cast<const CGdJobChainCastSpell*>(manager.GetJobChain(i))) return cast;
        }
        return nullptr;
    }

    CommandSpells spells;
    InventoryReader reader;
    CGdBitGrid grid;
    CGdPlayerBase* player = nullptr;
    InventoryRPGData* rpg = nullptr;
};

