// Every number only a save game gives, walked: the small save game of the save_game fuzz target (one of each
// record kind its figure world holds), each of its own number fields written with hostile values, read as the
// game reads a save game, stepped once, saved and read again. Each value ends refused with a reader's error
// naming the record, reported once and replaced, or kept where a save game may hold it, and nothing else of
// the save game changes (TestSaveGameFields.h holds the fields and their rules).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "BaseStreamException.h"
#include "FieldWalk.h"
#include "FuzzTargets.h"
#include "GdReadReplacements.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "TestSaveGameFields.h"

namespace {

using namespace field_walk;

// The numbers a step changes whatever was read: the clock, the random generator's state, the script
// conditions' values, where the arrow in flight is and points, and a figure's events that fall due (armed
// again for later steps) with the flags its combat's evaluation sets.
bool SaveGameMayChange(const SMapField& field) {
    if (field.chunk == 1023 || field.chunk == 900) return true;
    if (field.record == "CGdFigure")
        return field.member == "event step" ||
               (field.level == "CGdAspectCombat" && field.member == "AttributeFlags");
    if (field.level == "CScriptCondition" || field.level == "CScriptDelayedCondition")
        return field.member == "Value" || field.member == "PreviousValue" || field.member == "UpdateCounter";
    if (field.record != "CGdProjectileArrow") return false;
    for (const char* moved : {"WorldPosition", "VisPosition", "Angle", "LastLinearPosition"})
        if (field.member.rfind(moved, 0) == 0) return true;
    return false;
}

// What a refused save game names for a chunk: the reader of its records.
std::string SaveGameRecordName(uint16_t chunk) {
    switch (chunk) {
        case 1019:
            return "CGdWeatherManager::CGdWeatherManager";
        case 1000:  // "the world chunk holds no world", or the chunk and the record
            return "CGdIdAdministration::Load: ";
        default:
            return "chunk " + std::to_string(chunk);
    }
}

// How two save games differ, field by field, past what a step changes ("" when they are the same). Only the
// chunks whose bytes differ are read field by field, each on its own; one holding a record these layouts do
// not describe (another condition's, say) compares whole.
std::string SaveGameDifferences(const std::string& first, const std::string& later) {
    const FmtCnkFile a = FmtCnkReadFile(first);
    const FmtCnkFile b = FmtCnkReadFile(later);
    if (a.chunks.size() != b.chunks.size()) return "other chunks\n";
    std::string out;
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        if (a.chunks[i].id == b.chunks[i].id && a.chunks[i].payload == b.chunks[i].payload) continue;
        FmtCnkFile oneA, oneB;
        oneA.header = a.header;
        oneB.header = b.header;
        oneA.chunks = {a.chunks[i]};
        oneB.chunks = {b.chunks[i]};
        try {
            const std::vector<SMapField> fieldsA = SaveGameFields(oneA);
            std::vector<size_t> ignored;
            for (size_t k = 0; k < fieldsA.size(); ++k)
                if (SaveGameMayChange(fieldsA[k])) ignored.push_back(k);
            out += MapFieldDifferences(oneA, fieldsA, oneB, SaveGameFields(oneB), ignored);
        } catch (const std::exception& e) {
            out += "chunk " + std::to_string(a.chunks[i].id) + " differs (" + e.what() + ")\n";
        }
    }
    return out;
}

// The events and aspects of the house and of the group: their readers are the figures', walked in the figures'
// parts with the same values.
bool WalkedWithTheFigures(const SMapField& field) {
    if (field.chunk != 1006 && field.chunk != 1016) return false;
    for (const char* event : {"events version", "event count", "event step", "event key"})
        if (field.member == event) return true;
    return field.level.rfind("CGdAspect", 0) == 0;
}

// The walk in parts (each its own test, so the sharded entries share it out): the chunks by id.
struct SSaveWalkPart {
    const char* name;
    std::vector<uint16_t> chunks;
    int piece = 0;   // of `pieces` equal runs of the chunks' fields: the one this part walks
    int pieces = 1;
};
const SSaveWalkPart kSaveWalkParts[] = {
    {"ClockRandomIdsWeather", {1023, 900, 1017, 1019}},
    {"Script", {4000}},
    {"AiAndWorld", {3000, 1000}},
    {"PlayersFirstHalf", {1013}, 0, 2},
    {"PlayersSecondHalf", {1013}, 1, 2},
    // Kits, waters, zones, areas, portal points, script groups, impostors and the clans: in five runs.
    {"Others0", {1004, 1008, 1010, 1011, 1012, 1015, 1018, 1020, 1021, 1022, 1024}, 0, 5},
    {"Others1", {1004, 1008, 1010, 1011, 1012, 1015, 1018, 1020, 1021, 1022, 1024}, 1, 5},
    {"Others2", {1004, 1008, 1010, 1011, 1012, 1015, 1018, 1020, 1021, 1022, 1024}, 2, 5},
    {"Others3", {1004, 1008, 1010, 1011, 1012, 1015, 1018, 1020, 1021, 1022, 1024}, 3, 5},
    {"Others4", {1004, 1008, 1010, 1011, 1012, 1015, 1018, 1020, 1021, 1022, 1024}, 4, 5},
    {"ObjectsAndSpells", {1001, 1003, 1002}},
    {"Arrow", {1009}},
    // The figures with their aspects, attacks and jobs: in six runs.
    {"Figures0", {1007}, 0, 6},
    {"Figures1", {1007}, 1, 6},
    {"Figures2", {1007}, 2, 6},
    {"Figures3", {1007}, 3, 6},
    {"Figures4", {1007}, 4, 6},
    {"Figures5", {1007}, 5, 6},
    // The house (its place, work places and aim points) in five runs, and the clan's gathering group.
    {"Building0", {1006}, 0, 5},
    {"Building1", {1006}, 1, 5},
    {"Building2", {1006}, 2, 5},
    {"Building3", {1006}, 3, 5},
    {"Building4", {1006}, 4, 5},
    {"AiGroup", {1016}},
    // The listener ids the lists and sinks announce, and the links between them.
    {"ListenerLinks", {2000, 2001}},
};

class SaveGameFieldWalkTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Sets the fuzz home up as well.
        ASSERT_EQ(FuzzSaveGameShortfall(Seed()), "");
    }
    void SetUp() override {
        FuzzWriteFigureDatabase();
        CResMain::DestroyTheInstance();
    }
    void TearDown() override {
        CResMain::DestroyTheInstance();
        FuzzRemoveFigureDatabase();
    }

    static const std::string& Seed() {
        static const std::string seed = FuzzSeeds("save_game").front().bytes.substr(1);
        return seed;
    }

    // The seed read and saved once, every chunk plain: a fixed point of read and save.
    const std::string& WalkSaveGame() {
        static std::string bytes;
        if (bytes.empty()) bytes = TestMapFileBytes(FmtCnkReadFile(FuzzReadAndSaveGame(Seed(), false)));
        return bytes;
    }

    // Read, one step, saved: what the walk opens.
    SWalkOpen Open(const std::string& bytes) {
        SWalkOpen result;
        boxes.Clear();
        const auto start = std::chrono::steady_clock::now();
        try {
            result.saved = FuzzReadAndSaveGame(bytes, true);
            result.reopen = result.saved;
        } catch (const std::exception& e) {
            result.refused = true;
            result.error = BaseDescribeException(e);
        }
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const os::MessageBoxRequest& request : boxes.Requests()) result.reports.push_back(request.text);
        boxes.Clear();
        return result;
    }

    SFieldWalkKind Kind() {
        SFieldWalkKind kind;
        kind.fields = [](const FmtCnkFile& file) { return SaveGameFields(file); };
        kind.open = [this](const std::string& bytes, const std::function<bool(const std::string&)>&) {
            return Open(bytes);
        };
        kind.recordName = &SaveGameRecordName;
        // A script host's or clan's record read as others announces other listeners: the links after them
        // then name sinks and lists that do not fit, and the file is refused naming such a link.
        kind.laterRecordName = "CGdListenerLoadSaveLoad::AllEntitiesLoaded";
        kind.differences = &SaveGameDifferences;
        kind.mayChange = &SaveGameMayChange;
        kind.reopenAlways = true;
        // At another clock, or with an event due now, the step runs every event due by it: timers end, the
        // arrow lands; a spell read as ended is gone after it. The arrow's flight and attack are what the step
        // flies it by.
        kind.actsEverywhere = [](const SMapField& field) {
            return field.chunk == 1023 || field.member == "event step" ||
                   (field.record == "CGdSpellBase" && field.member == "Flags") ||
                   (field.record == "CGdProjectileArrow" &&
                    (field.level == "CGdProjectileBase" || field.level == "CGdProjectileArrow" ||
                     field.level == "CGtAttack"));
        };
        // Read as other records, a listener announced where it was not leaves its link without a sink; a link
        // record read at another length names no sink, and the one after it is cut short. A listener id
        // announced as another leaves every link naming it without its list or sink, each reported.
        std::size_t links = 0;
        for (const SMapField& field : SaveGameFields(FmtCnkReadFile(WalkSaveGame())))
            links += field.chunk == 2001 && field.member == "sink id";
        kind.structureReports = [links](const SMapField& field) { return field.chunk == 2000 ? links : 2; };
        return kind;
    }

    TestMessageBoxRecorder boxes;
};

}  // namespace

// SaveGameFields.md beside this test holds the table of every number only a save game gives, made from the
// same layouts and rules the walk checks; a field added, dropped or given another rule since is a failure here.
// KV2_WRITE_MAP_FIELDS=1 writes the table anew.
TEST_F(SaveGameFieldWalkTest, TheFieldTableIsTheOneTheWalkChecks) {
    const std::string table = SaveGameFieldTable(SaveGameFields(FmtCnkReadFile(WalkSaveGame())));
    const std::string head =
        "# The numbers only a save game gives\n\n"
        "Every number the save-game readers take from a file that a map does not hold, made by "
        "`SaveGameFieldTable`\n"
        "(tests/support/TestSaveGameFields.cpp) from the layouts and rules that the save-game field walk\n"
        "(SaveGameFieldWalkTest.cpp) checks on a small save game holding one of each record kind: the record "
        "kinds\n"
        "that hold it, the class or part of the record that reads it, its type, the range a save game may hold "
        "and\n"
        "what reading it does outside it. The records a save game shares with a map (the team setups, the map\n"
        "information, the team manager, the world's grids and the clans' AI configurations) are read as a map's "
        "and\n"
        "listed in MapFields.md. \"Reported\" is one critical error for the record, naming it and each value as "
        "read;\n"
        "\"refused\" is a reader's error naming the record; \"kept\" saves the value as read. A count or length "
        "reads\n"
        "the records after it, so one past what the data hold is refused and a smaller one reads other "
        "records.\n\n";
    ExpectCommittedTable(KV2_SAVE_GAME_FIELDS, head + table);
}

// The small save game holds every record kind only a save game has, its layouts account for every byte of
// every chunk, and read, stepped and saved it gives back what it held but for what a step changes.
TEST_F(SaveGameFieldWalkTest, TheSmallSaveGameHoldsEveryRecordKindAndTheLayoutsReadAllOfIt) {
    const std::string& bytes = WalkSaveGame();
    const FmtCnkFile file = FmtCnkReadFile(bytes);
    std::vector<SMapField> fields;
    ASSERT_NO_THROW(fields = SaveGameFields(file));
    std::set<std::string> records, levels;
    for (const SMapField& field : fields) {
        records.insert(field.record);
        levels.insert(field.level);
    }
    for (const char* kind :
         {"step clock", "random generator", "next free id", "listener ids", "listener link", "script host",
          "clan AI configuration", "weather schedule", "CGdWorld", "CGdPlayer", "CAiClan", "CGdFigure",
          "CGdObject", "CGdObjectResource", "CGdWater", "CGdPlayerKit", "CGdProjectileArrow", "CGdSpellBase",
          "CGdEntityAtmoZone", "CGdEntityMusicZone", "CGdPortalPoint", "CGdScriptGroup", "CGdEntityAreaDefense",
          "CGdEntityAreaNoBuild", "CGdEntityScriptZone", "CGdEntityImpostor",
          "CGdBuilding", "CAiGroup"})
        EXPECT_EQ(records.count(kind), 1u) << kind;
    for (const char* level : {"CGdJobChain", "CGdJob", "CGdAspectCombat", "CGdAspectHate", "CGdAspectHealth",
                              "CGdAspectSpellMemory", "CGdAspectClanMember", "CRPGData", "CRPGHero",
                              "CScriptStateMachine", "CScriptCondition", "CScriptAction",
                              "CGdEntityPositionList", "CGdEntityPositionListRanged", "CAiActivity"})
        EXPECT_EQ(levels.count(level), 1u) << level;
    const SWalkOpen stepped = Open(bytes);
    ASSERT_FALSE(stepped.refused) << stepped.error;
    EXPECT_EQ(stepped.reports, std::vector<std::string>{});
    EXPECT_EQ(SaveGameDifferences(bytes, stepped.saved), "");
    // Every walk reads the stepped save again and steps once more: without a word, and saved as before.
    const SWalkOpen again = Open(stepped.saved);
    ASSERT_FALSE(again.refused) << again.error;
    EXPECT_EQ(again.reports, std::vector<std::string>{});
    EXPECT_EQ(SaveGameDifferences(stepped.saved, again.saved), "");
}

// A figure's size is the height of its box and cylinder: one below 0 or not finite is reported once, naming
// the figure and the value, and read as 0; the save holds the 0 and reads back without a word.
TEST_F(SaveGameFieldWalkTest, AFiguresImpossibleSizeIsReportedOnceAndReadAsZero) {
    const FmtCnkFile file = FmtCnkReadFile(WalkSaveGame());
    auto sizeOf = [](const FmtCnkFile& saved, const SMapField** where = nullptr) {
        static std::vector<SMapField> fields;
        fields = SaveGameFields(saved);
        for (const SMapField& field : fields) {
            if (field.record != "CGdFigure" || field.member != "Size" || field.instance != 0) continue;
            if (where) *where = &field;
            float value = 0.0f;
            std::memcpy(&value, saved.chunks[field.chunkIndex].payload.data() + field.at, 4);
            return value;
        }
        ADD_FAILURE() << "no figure's size";
        return 0.0f;
    };
    const SMapField* sizeField = nullptr;
    sizeOf(file, &sizeField);
    ASSERT_NE(sizeField, nullptr);
    const SMapField size = *sizeField;
    const float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        bool kept;
    } cases[] = {{-1.0f, false}, {-kInf, false}, {std::numeric_limits<float>::quiet_NaN(), false},
                 {kInf, false},  {3e38f, false}, {0.0f, true},
                 {2.5f, true}};
    for (const auto& c : cases) {
        const std::string text = CGdReadReplacements::ValueText(c.value);
        SCOPED_TRACE(text);
        FmtCnkFile written = file;
        written.chunks[size.chunkIndex].payload.replace(size.at, 4, reinterpret_cast<const char*>(&c.value), 4);
        const SWalkOpen open = Open(TestMapFileBytes(written));
        ASSERT_FALSE(open.refused) << open.error;
        const float saved = sizeOf(FmtCnkReadFile(open.saved));
        if (c.kept) {
            EXPECT_EQ(open.reports, std::vector<std::string>{});
            EXPECT_EQ(saved, c.value);
            continue;
        }
        ASSERT_EQ(open.reports.size(), 1u) << testing::PrintToString(open.reports);
        EXPECT_NE(open.reports[0].find("CGdFigure::CGdFigure: impossible size replaced (ID: "), std::string::npos)
            << open.reports[0];
        EXPECT_NE(open.reports[0].find("Size: " + text + ", now 0"), std::string::npos) << open.reports[0];
        EXPECT_EQ(saved, 0.0f);
        const SWalkOpen again = Open(open.saved);
        ASSERT_FALSE(again.refused) << again.error;
        EXPECT_EQ(again.reports, std::vector<std::string>{});
    }
}

namespace {
class SaveGameFieldWalkPartTest : public SaveGameFieldWalkTest,
                                  public testing::WithParamInterface<SSaveWalkPart> {};
}  // namespace

TEST_P(SaveGameFieldWalkPartTest, EveryHostileValueEndsAsTheFieldsRuleSays) {
    CFieldWalker walker(WalkSaveGame(), Kind());
    const SSaveWalkPart& part = GetParam();
    std::size_t walked = 0;
    std::vector<SMapField> fields;
    // Every listener id and every link's, not only the first of each kind: each names another list or sink.
    auto listener = [](const SMapField& field) { return field.chunk == 2000 || field.chunk == 2001; };
    std::vector<SMapField> candidates;
    for (const SMapField& field : SaveGameWalkFields(walker.Fields()))
        if (!listener(field)) candidates.push_back(field);
    for (const SMapField& field : walker.Fields())
        if (listener(field) && field.IsNumber()) candidates.push_back(field);
    for (const SMapField& field : candidates) {
        if (std::find(part.chunks.begin(), part.chunks.end(), field.chunk) == part.chunks.end()) continue;
        // Another type id reads the rest as a condition class these layouts do not describe, whose saves can
        // only be compared byte by byte; the script_records fuzz target reads those classes.
        if (field.level == "CScriptCondition" && field.member == "type id") continue;
        if (WalkedWithTheFigures(field)) continue;
        fields.push_back(field);
    }
    const size_t first = fields.size() * part.piece / part.pieces;
    const size_t last = fields.size() * (part.piece + 1) / part.pieces;
    fields = std::vector<SMapField>(fields.begin() + first, fields.begin() + last);
    for (const SMapField& field : fields) {
        ++walked;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            const std::string failures = walker.Run(field, value, opened);
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
    const SWalkFigures& f = walker.Figures();
    std::printf(
        "%s: %zu fields, %zu reads (%zu refused, %zu replaced, %zu kept, %zu other), %.1f s in reads, "
        "slowest %.2f s (%s), most memory %zu MB (%s)\n",
        part.name, walked, f.cases, f.refused, f.replaced, f.kept, f.other, f.seconds, f.slowest,
        f.slowestCase.c_str(), f.mostMemory >> 20, f.mostMemoryCase.c_str());
}

INSTANTIATE_TEST_SUITE_P(Chunks, SaveGameFieldWalkPartTest, testing::ValuesIn(kSaveWalkParts),
                         [](const testing::TestParamInfo<SSaveWalkPart>& part) {
                             return std::string(part.param.name);
                         });
