/*
 * Turns calls made by the code under test into plain text lines, so that a test can compare what
 * was called, with which arguments and in what order. The helpers at the top fix the text form of
 * id lists, floats, positions and targets. Three doubles hold a reference to the same log and
 * append to it, while a reader hands out the RPG double when a player is loaded. The fixture
 * installs the doubles as global services first, then creates figures and a player from a written
 * record, and takes the services it set to null out again on tear-down.
 */
#pragma once

// The command path against a small world: figures and players of the gd test kits, with recording doubles
// for the jobs executors, the players' RPG data and the script host, all writing into one call log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GdFigureTestKit.h"
#include "GdGameDataServices.h"
#include "GdPlayerTestKit.h"
#include "GdTarget.h"
#include "ResItemSlot.h"
#include "ResUnitID.h"
#include "TestMessageBox.h"

using CallLog = std::vector<std::string>;

// Gives the ids in list order without sorting, so a changed order shows up as a different text.
// {3, 7} becomes "[3,7]" and an empty list becomes "[]".
inline std::string Ids(const std::vector<uint32_t>& ids) {
    std::string s = "[";
    for (size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
    return s + "]";
}
inline std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}
inline std::string Pos(const CMatVector2& p) {
    return Num(p.x) + " " + Num(p.y);
}
// A target with category 1, subcategory 0 and id 5 at (2.5, 4) reads "1/0/5 2.5 4". The
// coordinates are written even when the target names an entity, so an expected line has to include
// them.
inline std::string TargetText(const CGdTarget& t) {
    return std::to_string(t.Ref.Category) + "/" + std::to_string(t.Ref.SubCategory) + "/" +
           std::to_string(t.Ref.ID) + " " + Num(t.X) + " " + Num(t.Y);
}

// Stands in for the executors of the jobs. An override here writes its name and arguments and does
// no work, so figures and buildings keep their state after a command. The texts are what tests
// compare against, so changing a word or the order of arguments breaks the expected lines.
class CmdJobs : public RecordingJobs {
public:
    explicit CmdJobs(CallLog& calls) : m_Calls(calls) {}
    void DoCmdGroupCollectResource(uint32_t player, const IdList& members, uint32_t resource) override {
        Call("CollectResource " + std::to_string(player) + " " + Ids(members) + " " + std::to_string(resource));
    }
    // Two points (1, 2) and (4, 5.5) for figure 3 of player 100, with mode 1 and zeros after it,
    // give "GroupGoto 100 [3] (1 2) (4 5.5) 1 0 0". Without points the parentheses vanish and the
    // mode follows the members directly. std::to_string prints the uint8_t mode as a number, where
    // a stream would print a character.
    void DoCmdGroupGoto(uint32_t player, const IdList& members, const std::vector<CMatVector2>& points,
                        uint8_t mode, uint32_t a, uint32_t b) override {
        std::string text = "GroupGoto " + std::to_string(player) + " " + Ids(members);
        for (const CMatVector2& p : points) text += " (" + Pos(p) + ")";
        Call(text + " " + std::to_string(mode) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void DoCmdDestroyBuilding(uint32_t building) override { Call("DestroyBuilding " + std::to_string(building)); }
    void DoCmdCastSpell(uint32_t caster, uint32_t spell, const CGdTarget& target, uint32_t extra) override {
        Call("CastSpell " + std::to_string(caster) + " " + std::to_string(spell) + " " + TargetText(target) + " " +
             std::to_string(extra));
    }
    void DoCmdSpawnHero(uint32_t building, uint16_t hero) override {
        Call("SpawnHero " + std::to_string(building) + " " + std::to_string(hero));
    }
    void DoCmdBuildHouse(uint32_t player, const IdList& members, const CMatVector2& position, float rotation,
                         uint16_t type) override {
        Call("BuildHouse " + std::to_string(player) + " " + Ids(members) + " " + Pos(position) + " " + Num(rotation) +
             " " + std::to_string(type));
    }
    void DoCmdIdle(uint32_t player, uint32_t figure) override {
        Call("Idle " + std::to_string(player) + " " + std::to_string(figure));
    }
    // The one override of this class that answers its caller. It logs before it returns, so a
    // refused check leaves its line too, and a test can tell a refusal from a check that was never
    // made.
    bool CheckCmdGroupStartWorkAtBuilding(const IdList& members, uint32_t building) override {
        Call("CheckStartWork " + Ids(members) + " " + std::to_string(building));
        return startWorkPasses;
    }
    void DoCmdGroupStartWorkAtBuilding(const IdList& members, uint32_t building) override {
        Call("StartWork " + Ids(members) + " " + std::to_string(building));
    }
    void DoCmdGroupAttack(const IdList& members, const CGdTarget& target, uint8_t flag) override {
        Call("GroupAttack " + Ids(members) + " " + TargetText(target) + " " + std::to_string(flag));
    }
    void DoCmdGroupFollow(uint32_t player, const IdList& members, uint32_t leader) override {
        Call("GroupFollow " + std::to_string(player) + " " + Ids(members) + " " + std::to_string(leader));
    }
    void DoCmdSetRallyPoint(uint32_t player, uint32_t building, const CMatVector2& position, uint32_t all) override {
        Call("RallyPoint " + std::to_string(player) + " " + std::to_string(building) + " " + Pos(position) + " " +
             std::to_string(all));
    }
    void DoCmdTalk(uint32_t player, uint32_t partner) override {
        Call("Talk " + std::to_string(player) + " " + std::to_string(partner));
    }
    void DoCmdDialogEnd(uint32_t player) override { Call("DialogEnd " + std::to_string(player)); }
    void DoCmdGroupIdle(uint32_t player, const IdList& members) override {
        Call("GroupIdle " + std::to_string(player) + " " + Ids(members));
    }
    void DoCmdGroupDismiss(uint32_t player, const IdList& members) override {
        Call("GroupDismiss " + std::to_string(player) + " " + Ids(members));
    }
    void DoCmdGroupHoldPosition(uint32_t player, const IdList& members) override {
        Call("GroupHoldPosition " + std::to_string(player) + " " + Ids(members));
    }
    void DoCmdBuildingUpgrade(uint32_t building, uint16_t upgrade) override {
        Call("BuildingUpgrade " + std::to_string(building) + " " + std::to_string(upgrade));
    }
    void DoCmdGroupLoot(uint32_t player, const IdList& members, uint32_t loot) override {
        Call("GroupLoot " + std::to_string(player) + " " + Ids(members) + " " + std::to_string(loot));
    }
    void DoCmdLootCancel(uint32_t player, uint32_t loot) override {
        Call("LootCancel " + std::to_string(player) + " " + std::to_string(loot));
    }
    void DoCmdTakeLootItem(uint32_t player, uint32_t loot, uint16_t slot, uint32_t all) override {
        Call("TakeLootItem " + std::to_string(player) + " " + std::to_string(loot) + " " + std::to_string(slot) + " " +
             std::to_string(all));
    }
    void DoCmdSpawnAvatar(uint32_t building) override { Call("SpawnAvatar " + std::to_string(building)); }
    void DoCmdGroupSwitchLever(uint32_t player, const IdList& members, uint32_t lever) override {
        Call("SwitchLever " + std::to_string(player) + " " + Ids(members) + " " + std::to_string(lever));
    }
    void DoCmdCastSpellType(uint32_t caster, uint32_t target, uint32_t type) override {
        Call("CastSpellType " + std::to_string(caster) + " " + std::to_string(target) + " " + std::to_string(type));
    }
    // Owner tag and team name go in without quotes, so an empty one shows only as two spaces in a
    // row.
    void DoCmdSpawnUnit(const CResUnitID& unit, const CMatVector2& position, const std::string& ownerTag,
                        const std::string& teamName, uint16_t level, uint32_t count) override {
        Call("SpawnUnit " + std::to_string(unit.GetNumber()) + "/" + std::to_string(unit.GetKind()) + " " +
             Pos(position) + " " + ownerTag + " " + teamName + " " + std::to_string(level) + " " +
             std::to_string(count));
    }
    void DoCmdGroupWalkToPortal(uint32_t player, const IdList& members, uint32_t portal) override {
        Call("WalkToPortal " + std::to_string(player) + " " + Ids(members) + " " + std::to_string(portal));
    }
    void DoCmdGroupWalkToMerchant(uint32_t player, const IdList& members, uint32_t merchant) override {
        Call("WalkToMerchant " + std::to_string(player) + " " + Ids(members) + " " + std::to_string(merchant));
    }
    void DoCmdUsePortal(uint32_t player, uint32_t portal) override {
        Call("UsePortal " + std::to_string(player) + " " + std::to_string(portal));
    }
    void DoCmdTravel(uint32_t player, const std::string& first, const std::string& second) override {
        Call("Travel " + std::to_string(player) + " " + first + " " + second);
    }
    void DoCmdWASDMove(uint32_t figure, const CMatVector2& point, float heading) override {
        Call("WASDMove " + std::to_string(figure) + " " + Pos(point) + " " + Num(heading));
    }
    void DoCmdWASDMode(uint32_t figure, uint32_t on) override {
        Call("WASDMode " + std::to_string(figure) + " " + std::to_string(on));
    }
    void DoCmdUnitUpgrade(uint32_t building, uint32_t upgrade) override {
        Call("UnitUpgrade " + std::to_string(building) + " " + std::to_string(upgrade));
    }
    void DoCmdDismiss(uint32_t player, uint32_t figure) override {
        Call("Dismiss " + std::to_string(player) + " " + std::to_string(figure));
    }
    void DoCmdSetPlayerFlag(uint32_t player, uint32_t flag) override {
        Call("SetPlayerFlag " + std::to_string(player) + " " + std::to_string(flag));
    }
    void DoCmdMerchantSell(uint32_t player, uint32_t merchant, uint8_t kind, uint16_t slot, uint16_t count) override {
        Call("MerchantSell " + std::to_string(player) + " " + std::to_string(merchant) + " " + std::to_string(kind) +
             " " + std::to_string(slot) + " " + std::to_string(count));
    }
    // This and the three overrides after it take the figure itself and log just its id. A figure
    // passed to RemoveFigure is not removed here, so a test can still use its pointer afterwards.
    void StopFigure(CGdFigure& figure) override { Call("Stop " + std::to_string(figure.GetID())); }
    void ClearJobs(CGdFigure& figure) override { Call("ClearJobs " + std::to_string(figure.GetID())); }
    void SetIdleJobChain(CGdFigure& figure) override { Call("IdleChain " + std::to_string(figure.GetID())); }
    void RemoveFigure(CGdFigure& figure, uint32_t reason) override {
        Call("RemoveFigure " + std::to_string(figure.GetID()) + " " + std::to_string(reason));
    }

    // The answer of the start-work check. It is false by default, so a test that wants the check
    // to pass must set it before sending the command.
    bool startWorkPasses = false;

private:
    void Call(const std::string& text) { m_Calls.push_back(text); }
    CallLog& m_Calls;
};

// Player RPG data whose changing calls are logged in place of being carried out: after AddCoins
// the log has a line, but this override adds no coins. The stream goes on to the base class, which
// is constructed first.
class CmdRPGData : public TestRPGData {
public:
    CmdRPGData(CBaseStreamInput& in, CallLog& calls) : TestRPGData(in), m_Calls(calls) {}
    void AddCoins(uint32_t n) override { Call("AddCoins " + std::to_string(n)); }
    void HeroAddXP(uint32_t n) override { Call("HeroAddXP " + std::to_string(n)); }
    void ReturnMouseItem() override { Call("ReturnMouseItem"); }
    void MouseExchange(uint8_t c, uint16_t s, uint16_t a, uint32_t f) override {
        Call("MouseExchange " + Join({c, s, a, f}));
    }
    void DiscardMouseItem() override { Call("DiscardMouseItem"); }
    void SortInventory() override { Call("SortInventory"); }
    void EquipItem(uint8_t ch, uint16_t e, uint8_t c, uint16_t s) override { Call("EquipItem " + Join({ch, e, c, s})); }
    void LearnSkill(uint8_t ch, uint32_t skill) override { Call("LearnSkill " + Join({ch, skill})); }
    void RemoveSpellFromMemory(uint8_t m, uint16_t s) override { Call("RemoveSpell " + Join({m, s})); }
    void SetDefensiveMode(uint8_t ch, uint32_t v) override { Call("DefensiveMode " + Join({ch, v})); }
    void SetOffensiveMode(uint8_t ch, uint32_t v) override { Call("OffensiveMode " + Join({ch, v})); }
    void SetHeroAutoSkill(uint8_t h, uint32_t f) override { Call("HeroAutoSkill " + Join({h, f})); }
    void SetHeroAutoSpellMemory(uint8_t h, uint32_t f) override { Call("HeroAutoSpellMemory " + Join({h, f})); }
    void SetPartyFollowMode(uint32_t v) override { Call("PartyFollowMode " + std::to_string(v)); }
    void Set3rdPersonAttackMode(uint32_t v) override { Call("AttackMode " + std::to_string(v)); }
    void SetPartyFollow(uint32_t t) override { Call("PartyFollow " + std::to_string(t)); }
    // Only kind 1 at position 0 gives the slot a test has put into mouse; other places give a
    // default-constructed slot. The query is not logged, so reading the inventory does not disturb
    // the expected call lines.
    CResItemSlot GetInventoryItem(uint32_t kind, uint16_t position) const override {
        return kind == 1 && position == 0 ? mouse : CResItemSlot();
    }

    CResItemSlot mouse;

private:
    // Joins the numbers with single spaces, so {1, 0, 5} gives "1 0 5". An empty result marks the
    // first value, which works because std::to_string never returns an empty text. The uint8_t and
    // uint16_t arguments widen to uint32_t without narrowing, so callers can mix them in one list.
    static std::string Join(std::initializer_list<uint32_t> values) {
        std::string s;
        for (uint32_t v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
        return s;
    }
    void Call(const std::string& text) { m_Calls.push_back(text); }
    CallLog& m_Calls;
};

class CmdRPGReader : public IGdRPGDataReader {
public:
    explicit CmdRPGReader(CallLog& calls) : m_Calls(calls) {}
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        auto data = std::make_unique<CmdRPGData>(in, m_Calls);
        // The raw pointer is taken before the return moves ownership to the caller. It is valid
        // only as long as the caller keeps the data, and the next creation overwrites it.
        last = data.get();
        return data;
    }
    CmdRPGData* last = nullptr;

private:
    CallLog& m_Calls;
};

// A script host that runs nothing. Its creation, loading, saving and destruction calls are empty
// and leave no line, so only value changes, function runs and reloads appear in the log.
class CmdScripts : public IGdScriptMain {
public:
    explicit CmdScripts(CallLog& calls) : m_Calls(calls) {}
    void CreateNew() override {}
    void CreateFromFile(CCnkFileInput&, CGdListenerLoadSaveLoad*) override {}
    void Save(CCnkFileOutput&, int, CGdListenerLoadSaveSave*) override {}
    void PostScriptLoad(const std::string&) override {}
    void Destroy() override {}
    bool Exists() const override { return exists; }
    // The quotes around the first text make an empty one visible: "Modify '' counter 5 1".
    // RunFunction quotes its tag for the same reason.
    void ModifyValue(const std::string& first, const std::string& variable, uint32_t value, uint32_t op) override {
        m_Calls.push_back("Modify '" + first + "' " + variable + " " + std::to_string(value) + " " + std::to_string(op));
    }
    void RunFunction(const std::string& t1, const std::string& t2, const std::string& tag) override {
        m_Calls.push_back("Run " + t1 + " " + t2 + " '" + tag + "'");
    }
    void SetValue(const std::string& tag, const std::string& t1, uint32_t value) override {
        m_Calls.push_back("SetValue " + tag + " " + t1 + " " + std::to_string(value));
    }
    void ReloadScripts() override { m_Calls.push_back("Reload"); }
    // What Exists reports; a test clears it to play a world without a script host.
    bool exists = true;

private:
    CallLog& m_Calls;
};

// A world with one human player (id 100, global player 2) whose avatar and worker are figures, the worker
// in the player's group 1; the doubles above installed.
class CmdTest : public FigureTest {
protected:
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kGlobal = 2;

    void SetUp() override {
        // The base set-up goes first, so the doubles installed next are the ones in force whatever
        // it installed itself.
        FigureTest::SetUp();
        IGdJobs::Set(&cmdJobs);
        // Has to be in place before the player is created below, because rpg is then taken from
        // the data this reader handed out.
        IGdRPGDataReader::Set(&rpgReader);
        IGdScriptMain::Set(&scripts);
        // The figures come before the record, which needs the avatar's id; the other three entries
        // beside it stay 0.
        avatar = NewFigure(kAvatarUnit, 4, kPlayer);
        worker = NewFigure(kWorkerUnit, 2, kPlayer);
        TestPlayerRecord record;
        record.id = kPlayer;
        record.globalPlayer = kGlobal;
        record.avatar = {avatar->GetID(), 0, 0, 0};
        const std::string bytes = record.Write();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        // The cast gives null both when the factory returns nothing and when it returns another
        // kind of entity. The assertion then leaves SetUp early, and googletest skips the test
        // body but still runs TearDown.
        player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
        ASSERT_NE(player, nullptr);
        rpg = rpgReader.last;
    }
    void TearDown() override {
        // Clears the ids while the reader and the script host are still installed, so code reached
        // from here still finds them.
        CGdIdAdministration::GetInstance().Clear();
        // The global services point at members of this fixture, which die after the test; left in
        // place, the pointers would dangle into the next one.
        IGdRPGDataReader::Set(nullptr);
        IGdScriptMain::Set(nullptr);
        FigureTest::TearDown();
    }

    // Must stay declared before the doubles: members are built in this order and destroyed in
    // reverse, so the log outlives the references to it. Nothing here empties it after SetUp, so
    // any line logged while the world was built stands in front of the test's own.
    CallLog calls;
    CmdJobs cmdJobs{calls};
    CmdRPGReader rpgReader{calls};
    CmdScripts scripts{calls};
    TestMessageBoxRecorder boxes;
    // The fixture does not delete this or the pointers below. They are null until SetUp fills
    // them.
    CGdFigure* avatar = nullptr;
    CGdFigure* worker = nullptr;
    CGdPlayer* player = nullptr;
    CmdRPGData* rpg = nullptr;
};
