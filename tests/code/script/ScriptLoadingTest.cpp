/*
 * Checks how a map start finds, runs and retries its Lua scripts. Each test writes small script
 * files, calls PostScriptLoad with a map path, and compares the list of calls that a stub Lua
 * library noted with the expected one. The stub is written to the working folder before the host
 * is created, and it records the fields each script is started with before running the file.
 * Message boxes are recorded and answered from a queue, so a test sets its answers before the
 * load. State machines that a script made or lost show whether it really ran and what a failure
 * left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GdAspectNPCTag.h"
#include "GdFigureTestKit.h"
#include "GdObject.h"
#include "GdObjectTestKit.h"
#include "GdScriptGroup.h"
#include "LuaException.h"
#include "OsMessageBox.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "TestTempDir.h"
#include <lua.hpp>

namespace {
namespace fs = std::filesystem;

// The stub library: DoScript notes its table's fields (sorted, one line per call) and runs the file;
// PostScriptLoad notes itself and fails while `postFailures` is above 0.
constexpr const char* kScriptLoadingBase =
    "calls = calls or {}\n"
    "function DoScript(t)\n"
    "  local keys = {}\n"
    "  for k, v in pairs(t) do keys[#keys + 1] = k .. '=' .. tostring(v) end\n"
    "  table.sort(keys)\n"
    "  calls[#calls + 1] = table.concat(keys, ' ')\n"
    "  dofile(t.sScriptFile)\n"
    "end\n"
    "function PostScriptLoad()\n"
    "  calls[#calls + 1] = 'PostScriptLoad'\n"
    "  if (postFailures or 0) > 0 then postFailures = postFailures - 1; error('post failed') end\n"
    "end\n";

// Holds the boxes and answers of one test. The message box handler captures this fixture, so it
// must be installed and removed within the fixture's life.
class ScriptLoadingTest : public FigureTest {
protected:
    // The figures' tables and an object type 17.
    std::vector<FmtResChunk> Tables() override {
        // The tables of the figures are kept and those of three object types (17, 18, 19)
        // appended, so one test can place figures and objects together.
        std::vector<FmtResChunk> tables = FigureTables();
        for (FmtResChunk& table : CrateGateAndOreTables(17, 18, 19)) tables.push_back(std::move(table));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        m_PreviousBoxes = os::SetMessageBoxHandler([this](const os::MessageBoxRequest& request) {
            boxes.push_back(request);
            // Without a queued answer the box says No, which ends the retries. A default Yes would
            // run a script that fails each time again and again without end.
            if (answers.empty()) return os::MessageBoxAnswer::No;
            const os::MessageBoxAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // The stub must lie on disk before Create() so that the new host finds it. The unnamed
        // stream closes at the end of its statement, so the file is complete by then.
        const fs::path base = fs::current_path() / "base" / "script" / "GDS";
        fs::create_directories(base);
        std::ofstream(base / "GdsBase.lua") << kScriptLoadingBase;
        CScriptMain::Create();
    }
    void TearDown() override {
        // The host goes first, while the handler and the base fixture's figures still exist. The
        // earlier handler is then put back, because the one installed in SetUp points to this
        // fixture.
        CScriptMain::Destroy();
        os::SetMessageBoxHandler(m_PreviousBoxes);
        FigureTest::TearDown();
    }
    // Fetched anew at each call, since a test may replace the host with Create(). It needs an
    // existing host, so it is for use between SetUp and TearDown.
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    // The map path of a map `name`.map in the working folder's sub-folder `folder`, in Windows form: scripts
    // read files of the data only, by relative names.
    static std::string MapPath(const std::string& folder, const std::string& name) { return folder + "\\" + name; }
    // Writes a script below <folder>/<map>/ (e.g. "script/GUARD1.lua").
    void Script(const std::string& folder, const std::string& relative, const std::string& text) const {
        // Callers start the relative part with the map's name: "maps" and
        // "Forest/script/GUARD1.lua" give maps/Forest/script/GUARD1.lua.
        dir.WriteFile(folder + "/" + relative, text);
    }
    // The calls noted by the stub, with the temporary folder's path shown as "<tmp>".
    std::vector<std::string> Calls() const {
        // The Lua table is joined into one global string, so that a single value crosses to C++.
        // Reading leaves the table as it is, and a test may call this repeatedly.
        CScriptLuaState& lua = Host().GetLuaState();
        lua.RunString("loadingProbe = table.concat(calls or {}, '\\n')");
        lua_State* state = lua.GetLuaState();
        lua_getglobal(state, "loadingProbe");
        // Copied before the pop, because the characters belong to Lua.
        std::string text = lua_tostring(state, -1);
        lua_pop(state, 1);
        const std::string tmp = dir.Path().string();
        // Just this fixture's own folder is replaced; paths in a second temporary folder stay in
        // full.
        for (size_t at = text.find(tmp); at != std::string::npos; at = text.find(tmp, at)) text.replace(at, tmp.size(), "<tmp>");
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits at line breaks: "ab\ncd" gives "ab" (end 2, next start 3), then "cd", where no
        // further break is found and the loop ends. Empty text gives no lines.
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }

    // In the order shown, one for each request, whatever the answer was.
    std::vector<os::MessageBoxRequest> boxes;
    // Taken from the front, one per box.
    std::deque<os::MessageBoxAnswer> answers;

private:
    os::MessageBoxHandler m_PreviousBoxes;
};

// A dialog or entity call as the stub notes it: its fields sorted by name.
std::string ScriptLoadingEntityCall(const std::string& file, const std::string& tag, const std::string& rest) {
    // The file and tag go in whole and may hold spaces, while rest is split at spaces, so its
    // values must not. The platform script's call has other fields and is written out by hand in
    // the tests.
    std::vector<std::string> fields = {"bPlatformScript=false", "sScriptFile=" + file, "sScriptTag=" + tag};
    for (size_t start = 0; start < rest.size();) {
        // For "iX=10 iY=20" the first end is 5 and the next start 6. The second find gives npos,
        // which min turns into the length 11, so start becomes 12 and the loop stops.
        const size_t end = std::min(rest.find(' ', start), rest.size());
        fields.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // Lua's pairs() has no fixed order, so both the stub and this helper sort the whole
    // "name=value" texts before joining them.
    std::sort(fields.begin(), fields.end());
    std::string call;
    for (const std::string& field : fields) call += (call.empty() ? "" : " ") + field;
    return call;
}
}  // namespace

// Covers a path where no script lies, then one with a platform script. In the first case the drive
// is dropped from the script path, no DoScript call is made, and the Lua PostScriptLoad still
// runs.
TEST_F(ScriptLoadingTest, TheScriptFolderAndPlatformScriptComeFromTheMapPath) {
    Host().PostScriptLoad("C:\\maps\\Forest");
    EXPECT_EQ(Host().GetMapPath(), "C:\\maps\\Forest");
    EXPECT_EQ(Host().GetPlatformScriptPath(), "\\maps\\Forest\\script\\_Forest.lua");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"PostScriptLoad"}));

    // A new host starts with an empty call list, so the PostScriptLoad noted above does not appear
    // in the list checked below.
    CScriptMain::Create();
    // table.getn belongs to early Lua versions. Were it missing here, the script would fail and
    // the check for no boxes would catch it.
    Script("maps", "Forest/script/_Forest.lua", "ScriptMain:CreateStateMachine('_Forest', 0):AddState('only')\n"
                                                "platformCount = table.getn({1, 2})\n");
    Host().PostScriptLoad(MapPath("maps", "Forest"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "bPlatformScript=true iEntityType=0 sScriptFile=maps/Forest/script/_Forest.lua "
                           "sScriptTag=_Forest",
                           "PostScriptLoad"}));
    // The stub notes a call before it runs the file, so the machine is what proves that the script
    // was executed.
    EXPECT_EQ(Host().GetStateMachines().count("_Forest"), 1u);
    EXPECT_TRUE(boxes.empty());
}

// A map opened by its absolute path gives rooted script names (the drive removed: C:\maps\Forest gives
// \maps\Forest\script\_Forest.lua): its scripts run wherever the map lies, outside the data roots too, and
// read the files of its folder by any name that leads there.
TEST_F(ScriptLoadingTest, AMapOpenedByItsAbsolutePathRunsItsScripts) {
    // A second temporary folder, apart from the one the fixture writes its scripts to.
    TestTempDir elsewhere;
    const std::string folder = (elsewhere.Path() / "maps" / "Forest").string();
    elsewhere.WriteFile("maps/Forest/script/_Forest.lua",
                        "ScriptMain:CreateStateMachine('_Forest', 0):AddState('only')\n"
                        "dofile('" +
                            folder + "/script/helper.lua')\n");
    elsewhere.WriteFile("maps/Forest/script/helper.lua", "ScriptMain:CreateStateMachine('HELPER', 0)\n");
    CGdFigure* guard = NewFigure(kWarriorUnit, 2, 0, 4, 3);
    new CGdAspectNPCTag(*guard, "guard");
    elsewhere.WriteFile("maps/Forest/script/GUARD.lua",
                        "ScriptMain:CreateStateMachine('GUARD', 0):AddState('on')\n");
    // Builds a Windows style path with a drive and backslashes. The expected platform path below
    // is the same without "C:", while the script names handed to Lua use forward slashes.
    std::string mapPath = "C:" + (elsewhere.Path() / "maps" / "Forest").string();
    std::replace(mapPath.begin(), mapPath.end(), '/', '\\');
    Host().PostScriptLoad(mapPath);
    std::string rooted = (elsewhere.Path() / "maps" / "Forest" / "script" / "_Forest.lua").string();
    std::replace(rooted.begin(), rooted.end(), '/', '\\');
    EXPECT_EQ(Host().GetPlatformScriptPath(), rooted);
    const std::vector<std::string> calls = Calls();
    // Platform script, GUARD and PostScriptLoad. The helper is run by dofile and not DoScript, so
    // it is missing from the calls and shows only through its machine HELPER. The assertion also
    // guards the indexing below.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "bPlatformScript=true iEntityType=0 sScriptFile=" + folder +
                            "/script/_Forest.lua sScriptTag=_Forest");
    EXPECT_NE(calls[1].find("sScriptFile=" + folder + "/script/GUARD.lua"), std::string::npos) << calls[1];
    EXPECT_EQ(Host().GetStateMachines().count("_Forest"), 1u);
    EXPECT_EQ(Host().GetStateMachines().count("GUARD"), 1u);
    EXPECT_EQ(Host().GetStateMachines().count("HELPER"), 1u);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().text);
}

// Covers the order of the calls: for each entity its dialog, if there is one, then its script, and
// PostScriptLoad last. Tags are put in upper case for file names, script tags and map keys, so
// "guard1" and "Guard1" share their files.
TEST_F(ScriptLoadingTest, EachTaggedEntityRunsItsDialogThenItsScript) {
    CGdFigure* guard = NewFigure(kWarriorUnit, 2, 0, 4, 3);
    new CGdAspectNPCTag(*guard, "guard1");
    // The same tag again: it keeps the unit information of the first.
    CGdFigure* twin = NewFigure(kWorkerUnit, 2, 0, 4, 5);
    new CGdAspectNPCTag(*twin, "Guard1");
    // A group has no place on the map: its call carries type 4 and zero coordinates.
    auto* group = new CGdScriptGroup("patrol");
    Admin().AddEntity(group);
    Script("maps", "Forest/dialog/GUARD1.lua", "");
    Script("maps", "Forest/script/GUARD1.lua", "");
    Script("maps", "Forest/script/PATROL.lua", "");
    Host().PostScriptLoad(MapPath("maps", "Forest"));
    // Both figures are expected to give this same call, so it is compared twice. bHasDialog is
    // true because a dialog file exists for the tag.
    const std::string guardCall = ScriptLoadingEntityCall(
        "maps/Forest/script/GUARD1.lua", "GUARD1", "bHasDialog=true fAngle=0 iEntityType=1 iID=0 iX=10 iY=20");
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           ScriptLoadingEntityCall("maps/Forest/dialog/GUARD1.lua", "GUARD1_Dialog",
                                                   "bHasDialog=false fAngle=0 iEntityType=0 iX=0 iY=0"),
                           guardCall,
                           ScriptLoadingEntityCall("maps/Forest/dialog/GUARD1.lua", "GUARD1_Dialog",
                                                   "bHasDialog=false fAngle=0 iEntityType=0 iX=0 iY=0"),
                           guardCall,
                           ScriptLoadingEntityCall("maps/Forest/script/PATROL.lua", "PATROL",
                                                   "bHasDialog=false fAngle=0 iEntityType=4 iID=0 iX=0 iY=0"),
                           "PostScriptLoad"}));
    // Three tagged entities leave one entry: the twin shares the key GUARD1 and the group adds
    // none. The twin was made with 5 as its last argument, the guard with 3, so Player 3 shows
    // that the guard's entry was kept.
    ASSERT_EQ(Host().GetUnitInformationMap().size(), 1u);
    const CScriptMain::SUnitInformation& information = Host().GetUnitInformationMap().at("GUARD1");
    EXPECT_EQ(information.Unit, guard->GetUnitID());
    EXPECT_EQ(information.Player, 3u);
    EXPECT_EQ(information.Level, guard->GetLevel());
    EXPECT_TRUE(Host().GetPendingTaggedEntities().empty());
}

// An object is passed as type 3 with its object type in iID, where figures pass 0. iX and iY are
// the first and third parts of its position, 4.5 and 8.25. With no dialog file there is no dialog
// call, hence two calls in all.
TEST_F(ScriptLoadingTest, AnObjectPassesItsType) {
    CGdObject* object = CreateObject(17, CMatVector3(4.5f, 0.0f, 8.25f), 1.5f);
    new CGdAspectNPCTag(*object, "chest");
    Script("maps", "Forest/script/CHEST.lua", "");
    Host().PostScriptLoad(MapPath("maps", "Forest"));
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], ScriptLoadingEntityCall("maps/Forest/script/CHEST.lua", "CHEST",
                                                  "bHasDialog=false fAngle=1.5 iEntityType=3 iID=17 iX=4.5 iY=8.25"));
}

// The failing script makes its machine before the error, so the deletion can be seen. SECOND has a
// dialog but no script: just the dialog runs, and the absent script raises no box.
TEST_F(ScriptLoadingTest, AFailedEntityScriptIsShownItsMachineDeletedAndTheNextEntityRuns) {
    new CGdAspectNPCTag(*NewFigure(kWarriorUnit), "first");
    new CGdAspectNPCTag(*NewFigure(kWarriorUnit), "second");
    Script("maps", "Forest/dialog/FIRST.lua", "");
    Script("maps", "Forest/script/FIRST.lua", "ScriptMain:CreateStateMachine('FIRST', 0)\nerror('broken first')\n");
    Script("maps", "Forest/dialog/SECOND.lua", "");
    // Yes once: the entity runs again without its dialog, bHasDialog still true; then No.
    answers = {os::MessageBoxAnswer::Yes, os::MessageBoxAnswer::No};
    Host().PostScriptLoad(MapPath("maps", "Forest"));
    const std::string firstCall = ScriptLoadingEntityCall(
        "maps/Forest/script/FIRST.lua", "FIRST", "bHasDialog=true fAngle=0 iEntityType=1 iID=0 iX=10 iY=20");
    // The script call appears twice but its dialog once, so a retry repeats the failed script
    // alone. The load then goes on to SECOND and PostScriptLoad.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           ScriptLoadingEntityCall("maps/Forest/dialog/FIRST.lua", "FIRST_Dialog",
                                                   "bHasDialog=false fAngle=0 iEntityType=0 iX=0 iY=0"),
                           firstCall, firstCall,
                           ScriptLoadingEntityCall("maps/Forest/dialog/SECOND.lua", "SECOND_Dialog",
                                                   "bHasDialog=false fAngle=0 iEntityType=0 iX=0 iY=0"),
                           "PostScriptLoad"}));
    // One box per failed run: the first is answered Yes, the second No.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Lua Script Error");
    EXPECT_EQ(boxes[0].buttons, os::MessageBoxButtons::YesNo);
    EXPECT_EQ(boxes[0].icon, os::MessageBoxIcon::Error);
    EXPECT_NE(boxes[0].text.find("broken first"), std::string::npos) << boxes[0].text;
    // The closing question is 21 characters long, two line breaks and 19 of text.
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - 21), "\n\nReload this Script?");
    EXPECT_EQ(Host().GetStateMachines().count("FIRST"), 0u);
}

// A failure in the Lua PostScriptLoad is retried from the platform script on; the entity scripts
// are not run again.
TEST_F(ScriptLoadingTest, ARetryAfterPostScriptLoadRunsThePlatformScriptFromTheSameFolder) {
    new CGdAspectNPCTag(*NewFigure(kWarriorUnit), "guard");
    Script("maps", "Forest/script/_Forest.lua", "ScriptMain:CreateStateMachine('_Forest', 0)\n");
    Script("maps", "Forest/script/GUARD.lua", "");
    // The stub lowers the counter before it raises the error, so the first call fails and the
    // retry succeeds. One Yes is therefore enough.
    Host().GetLuaState().RunString("postFailures = 1");
    answers = {os::MessageBoxAnswer::Yes};
    Host().PostScriptLoad(MapPath("maps", "Forest"));
    const std::string platformCall =
        "bPlatformScript=true iEntityType=0 sScriptFile=maps/Forest/script/_Forest.lua sScriptTag=_Forest";
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           platformCall,
                           ScriptLoadingEntityCall("maps/Forest/script/GUARD.lua", "GUARD",
                                                   "bHasDialog=false fAngle=0 iEntityType=1 iID=0 iX=10 iY=20"),
                           "PostScriptLoad", platformCall, "PostScriptLoad"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("post failed"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(Host().GetStateMachines().count("_Forest"), 1u);  // deleted, then made again by the retry
}

// Paths and tags reach Lua as plain values, whatever characters they hold.
TEST_F(ScriptLoadingTest, QuotesInPathsAndTagsStayText) {
    new CGdAspectNPCTag(*NewFigure(kWarriorUnit), "o\"k");
    // Holds both kinds of quote and the "]]" that closes a long Lua string, so pasting the name
    // unescaped into Lua code would break with any of these forms of quoting.
    const std::string folder = "it's \"q\" ]]";
    Script(folder, "Forest/script/_Forest.lua", "");
    Script(folder, "Forest/script/O\"K.lua", "");
    Host().PostScriptLoad(MapPath(folder, "Forest"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "bPlatformScript=true iEntityType=0 sScriptFile=" + folder +
                               "/Forest/script/_Forest.lua sScriptTag=_Forest",
                           ScriptLoadingEntityCall(folder + "/Forest/script/O\"K.lua", "O\"K",
                                                   "bHasDialog=false fAngle=0 iEntityType=1 iID=0 iX=10 iY=20"),
                           "PostScriptLoad"}));
    // A name that broke the Lua code would have brought up an error box.
    EXPECT_TRUE(boxes.empty());
}
