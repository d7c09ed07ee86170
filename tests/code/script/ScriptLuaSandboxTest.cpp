// The host's Lua state as map scripts see it: no file, process or environment access, an instruction budget
// per call and a memory cap, after which the host goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <lua.hpp>

#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "OsPath.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestKit.h"
#include "TestChildProcess.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {

class ScriptLuaSandboxTest : public ::testing::Test {
protected:
    ScriptLuaSandboxTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
        CScriptMain::Create();
        ScriptTestLogPath();
    }
    ~ScriptLuaSandboxTest() override {
        CScriptMain::Destroy();
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    static CScriptLuaState& Lua() { return CScriptMain::Get()->GetLuaState(); }
    // The error `code` raises; none is a failure.
    static CLuaException Failure(const std::string& code) {
        try {
            Lua().RunString(code);
        } catch (const CLuaException& e) {
            return e;
        }
        ADD_FAILURE() << "no error from: " << code;
        return CLuaException(0, "");
    }
    static std::string Eval(const std::string& expression) {
        Lua().RunString("sandboxProbe = tostring(" + expression + ")");
        lua_State* state = Lua().GetLuaState();
        lua_getglobal(state, "sandboxProbe");
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }
    // Loads `name` `times` times, counting in the global `read` each text a chunk returns and each failure.
    static void TallyLoads(const std::string& name, int times) {
        Lua().RunString("read = {} for i = 1, " + std::to_string(times) +
                        " do\n"
                        "  local chunk, failure = loadfile('" + name + "')\n"
                        "  local text = chunk and chunk() or failure\n"
                        "  read[text] = (read[text] or 0) + 1\n"
                        "end");
    }
    // The names in the working folder.
    static std::set<std::string> Files() {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::current_path()))
            names.insert(entry.path().lexically_relative(std::filesystem::current_path()).string());
        return names;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes;
};

}  // namespace

TEST_F(ScriptLuaSandboxTest, RemovedFunctionsFailAndTouchNothingOnDisk) {
    dir.WriteFile("keep.txt", "kept");
    const std::set<std::string> before = Files();
    // os.exit would end the test run: it is only reached when it is gone (a nil call).
    const char* calls[] = {
        "io.open('made.txt', 'w'):write('x')",
        "io.output('made.txt')",
        "io.lines('keep.txt')",
        "io.popen('touch made.txt')",
        "os.execute('touch made.txt')",
        "local exit = os.exit if exit then error('os.exit is reachable') end exit()",
        "os.remove('keep.txt')",
        "os.rename('keep.txt', 'moved.txt')",
        "os.tmpname()",
        "os.getenv('HOME')",
        "loadlib('libc.so.6', 'system')",
        "package.loadlib('libc.so.6', 'system')",
        "require('os')",
        "debug.sethook()",
        "debug.getregistry()",
        "debug.getupvalue(print, 1)",
        "debug.setupvalue(print, 1, 0)",
        "debug.setmetatable(1, {})",
        "debug.getmetatable('')",
        "debug.getlocal(1, 1)",
        "debug.getinfo(1)",
        "debug.debug()",
    };
    for (const char* call : calls) {
        const CLuaException e = Failure(call);
        EXPECT_EQ(e.GetErrorCode(), 1) << call;
        EXPECT_NE(e.GetMessageData().find("a nil value"), std::string::npos)
            << call << ": " << e.GetMessageData();
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(dir.ReadFile("keep.txt"), "kept");
}

TEST_F(ScriptLuaSandboxTest, HarmlessFunctionsStay) {
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"type(os.time())", "number"},
        {"type(os.clock())", "number"},
        {"os.date('!%Y-%m-%d', 86400)", "1970-01-02"},
        {"os.difftime(5, 2)", "3"},
        {"os.time{year = 2000, month = 1, day = 1, hour = 12} > 0", "true"},
        {"debug.traceback('m'):find('^m\\nstack traceback:') ~= nil", "true"},
        {"type(_TRACEBACK)", "function"},
        {"load('return 1 + 1')()", "2"},
        {"select(2, load(string.dump(function() end)))", "attempt to load a binary chunk (mode is 't')"},
        // Whatever the mode given, and from a reader too.
        {"select(2, load(string.dump(function() end), 'd', 'b'))",
         "attempt to load a binary chunk (mode is '')"},
        {"select(2, load((function() local s = string.dump(function() end)\n"
         "return function() local p = s s = nil return p end end)(), 'r', 'bt'))",
         "attempt to load a binary chunk (mode is 't')"},
        {"pcall(error, 'e')", "false"},
        {"select(2, xpcall(error, function(m) return 'handled ' .. m end, 'e'))", "handled e"},
        {"getmetatable(setmetatable({}, {__index = {x = 4}})).__index.x", "4"},
        {"getmetatable('').__index == string", "true"},
        {"getmetatable(CScriptCondition(3))", "nil"},
        {"coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)(1)", "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_NE(Failure("setmetatable({}, {__gc = function() end})").GetMessageData().find("__gc"),
              std::string::npos);
}

TEST_F(ScriptLuaSandboxTest, RunawayScriptsStopWithinTheLimitsAndTheHostGoesOn) {
    const std::size_t base = Lua().GetMemoryInUse();
    SScriptLuaLimits limits;
    limits.instructions = 200000;
    limits.bytes = base + (std::size_t(8) << 20);
    const std::string budget = "script stopped: more than 200000 instructions in one call";
    const struct {
        const char* code;
        int status;
    } cases[] = {
        {"n = 0 while true do n = n + 1 end", 1},
        {"local function f() return f() end f()", 1},
        {"while true do pcall(function() while true do end end) end", 1},
        {"while true do xpcall(function() while true do end end, function() while true do end end) end", 1},
        {"while true do coroutine.resume(coroutine.create(function() while true do end end)) end", 1},
        {"local s = string.rep('x', 100) while true do s = s:gsub('x', function(c) return c end) end", 1},
        // Strings built in C cost their bytes: copying 60 KB a turn stops after a few dozen turns.
        {"local s = string.rep('x', 30000) copies = 0 while true do copies = copies + 1 local t = s .. s end", 1},
        // With instructions to spare the cap stops these.
        {"local t = {} while true do t[#t + 1] = string.rep('x', 65536) .. #t end", 4},
        {"local s = string.rep('z', 64 * 1024 * 1024)", 4},
    };
    for (const auto& c : cases) {
        limits.instructions = c.status == 1 ? 200000 : 100'000'000;
        Lua().SetLimits(limits);
        const CLuaException e = Failure(c.code);
        EXPECT_EQ(e.GetErrorCode(), c.status) << c.code << ": " << e.GetMessageData();
        const std::string expected = c.status == 1 ? budget : "not enough memory";
        EXPECT_NE(e.GetMessageData().find(expected), std::string::npos)
            << c.code << ": " << e.GetMessageData();
        EXPECT_LE(Lua().GetMemoryInUse(), limits.bytes) << c.code;
        // Each call has its budget anew.
        EXPECT_EQ(Eval("1 + 1"), "2") << "after " << c.code;
    }
    // The counting loop ran up to its budget (four instructions a turn), not past it.
    const int turns = std::stoi(Eval("n"));
    EXPECT_GT(turns, 200000 / 5);
    EXPECT_LT(turns, 200000 / 3);
    EXPECT_LT(std::stoi(Eval("copies")), 100);

    // What a stopped script keeps counts against the cap until it lets go of it.
    EXPECT_EQ(
        Failure("big = {} while true do big[#big + 1] = string.rep('y', 4096) .. #big end").GetErrorCode(),
        4);
    EXPECT_EQ(Failure("more = string.rep('w', 1024 * 1024)").GetErrorCode(), 4);
    Lua().RunString("big = nil collectgarbage()");
    Lua().RunString("more = string.rep('w', 1024 * 1024)");

    const std::string log = ScriptTestLog();
    EXPECT_NE(log.find("Lua: " + budget), std::string::npos) << log;
    EXPECT_NE(log.find("Lua: a script asked for more than the " + std::to_string(limits.bytes) +
                       " bytes its state may hold"),
              std::string::npos)
        << log;
}

// Texts cross into the host only up to a sane length (refused before they are copied), and what the host keeps
// for a script (objects, machines, states, variables, recorded names) counts against the same cap as Lua's
// memory: a loop that handed the host megabyte texts once grew the process by gigabytes inside the cap.
TEST_F(ScriptLuaSandboxTest, TextsHandedToTheHostAreBoundedAndWhatItKeepsCountsAgainstTheCap) {
    const std::size_t longest = kScriptLuaTextLimit;
    Lua().RunString("long = string.rep('n', " + std::to_string(longest + 1) + ") fits = long:sub(2)\n"
                    "machine = ScriptMain:CreateStateMachine('texts', 0) state = machine:AddState('A')");
    const char* calls[] = {
        "CScriptActionValueModify(long, 'v', 2, CScriptActionValueModify.Add)",
        "CScriptConditionTagExists(long)",
        "ScriptMain:CreateStateMachine(long, 0)",
        "machine:AddState(long)",
        "state:AddTransition(long, state)",
        "ScriptMain:AddIntVariable(long, 1)",
        "ScriptMain:AddStringVariable('s', long)",
        "ScriptMain:GetEntityX(long)",
        "CScriptActionCommandGoto('t', 1, 0, 1, 1, 0):AddGotoEntity(long)",
    };
    for (const char* call : calls) {
        const CLuaException e = Failure(call);
        EXPECT_NE(e.GetMessageData().find("longer than the " + std::to_string(longest)), std::string::npos)
            << call << ": " << e.GetMessageData();
        const std::string fitting = std::regex_replace(call, std::regex("long"), "fits");
        EXPECT_NO_THROW(Lua().RunString(fitting)) << fitting;
    }

    // The hoarders keep prose of 64 KB: many copies of it still fit in one call's budget.
    Lua().RunString("fits = fits:sub(1, 65536) name = fits:sub(10)");
    SScriptLuaLimits limits;
    const char* hoarders[] = {
        "for i = 1, 1e5 do CScriptActionValueModify(fits, tostring(i), 2, CScriptActionValueModify.Add) end",
        "for i = 1, 1e5 do machine:AddState(fits) end",
        "for i = 1, 1e5 do ScriptMain:CreateStateMachine(name .. i, 0) end",
        "for i = 1, 1e5 do ScriptMain:AddStringVariable('v' .. i, fits) end",
        "keep = {} for i = 1, 1e5 do keep[i] = CScriptConditionTagExists(fits) end",
    };
    for (const char* hoarder : hoarders) {
        limits.bytes = Lua().GetMemoryInUse() + Lua().GetKeptForScripts() + (std::size_t(4) << 20);
        Lua().SetLimits(limits);
        const CLuaException e = Failure(hoarder);
        EXPECT_NE(e.GetMessageData().find("not enough memory"), std::string::npos) << hoarder << ": "
                                                                                   << e.GetMessageData();
        // Past the cap through what the host keeps, Lua may still take small blocks from a slack of 256 KB.
        EXPECT_LE(Lua().GetMemoryInUse() + Lua().GetKeptForScripts(), limits.bytes + (std::size_t(256) << 10))
            << hoarder;
    }
    // What goes away gives its bytes back: objects Lua lets go of, machines the host deletes.
    const std::size_t kept = Lua().GetKeptForScripts();
    Lua().RunString("keep = nil collectgarbage()");
    CScriptMain::Get()->DeleteStateMachine("texts");
    EXPECT_LT(Lua().GetKeptForScripts(), kept);
    EXPECT_NO_THROW(Lua().RunString("for i = 1, 5000 do CScriptConditionTagExists(fits) end"));
}

// Texts are prose the scripts hand over whole (dialog lines, questions, messages, string variables): a
// 64 KB text crosses into the host wherever a text does.
TEST_F(ScriptLuaSandboxTest, ProseOfSixtyFourKilobytesReachesTheHost) {
    Lua().RunString("prose = string.rep('Once upon a time. ', 65536 / 16):sub(1, 65536)");
    const char* calls[] = {
        "CScriptActionSay('hero', 'guard', prose, 3)",
        "CScriptActionChoice('hero', prose, 1)",
        "CScriptActionCutSceneSay('hero', 'guard', prose, 3)",
        "CScriptConditionUserQuestionBox('question', prose)",
        "CScriptActionDisplayVisualText(prose)",
        "ScriptMain:AddStringVariable('story', prose)",
        "ScriptMain:ShowMessage(prose)",
    };
    for (const char* call : calls) EXPECT_NO_THROW(Lua().RunString(call)) << call;
    const CRPGScriptVariable* story = CScriptMain::Get()->GetScriptData().GetVariable("story");
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->GetStringValue().size(), 65536u);
}

// Work the library does without instructions is charged: string.rep's count (an empty text loops without
// allocating), and the bytes loadfile and dofile read; a file above the memory cap is refused unread.
TEST_F(ScriptLuaSandboxTest, StringRepAndScriptFilesPayForTheirWork) {
    SScriptLuaLimits limits;
    limits.instructions = 1'000'000;
    limits.bytes = Lua().GetMemoryInUse() + (std::size_t(8) << 20);
    Lua().SetLimits(limits);
    const std::string budget = "script stopped: more than 1000000 instructions in one call";
    dir.WriteFile("half.lua", "return '" + std::string(512 * 1024, 'h') + "'");
    dir.WriteFile("big.lua", std::string(9 << 20, ' '));
    const auto start = std::chrono::steady_clock::now();
    for (const char* code : {"string.rep('', 2^31 - 1)", "for i = 1, 1e6 do (''):rep(2^20, '') end",
                             "for i = 1, 1e6 do loadfile('half.lua') end"}) {
        const CLuaException e = Failure(code);
        EXPECT_NE(e.GetMessageData().find(budget), std::string::npos) << code << ": " << e.GetMessageData();
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(Eval("('ab'):rep(3, '-')"), "ab-ab-ab");
    EXPECT_EQ(Eval("#loadfile('half.lua')()"), std::to_string(512 * 1024));
    EXPECT_EQ(Eval("select(2, loadfile('big.lua'))"),
              "cannot read big.lua: the file is larger than the " + std::to_string(limits.bytes) +
                  " bytes a script may hold");
}

// Scripts read script files of the data only, by any name whose file lies inside: the file opened, with its
// links resolved, decides. A link inside the data once let loadfile return any file of the machine.
TEST_F(ScriptLuaSandboxTest, ScriptFilesAreReadOnlyInsideTheDataWhateverTheNameOrItsLinks) {
    namespace fs = std::filesystem;
    TestTempDir outside;
    outside.WriteFile("secret.lua", "return 'secret'");
    dir.WriteFile("inside/lib.lua", "return 'inside'");
    fs::create_directory_symlink(outside.Path(), dir.Path() / "linked");
    fs::create_symlink(outside.Path() / "secret.lua", dir.Path() / "inside" / "secret.lua");
    fs::create_symlink(dir.Path() / "inside" / "lib.lua", dir.Path() / "alias.lua");
    const std::string absolute = (dir.Path() / "inside" / "lib.lua").string();
    const std::string outsideName = outside.Path().filename().string();
    for (const std::string& name :
         {std::string("linked/secret.lua"), std::string("inside/secret.lua"),
          (outside.Path() / "secret.lua").string(), "../" + outsideName + "/secret.lua", std::string("")}) {
        EXPECT_EQ(Eval("(select(2, loadfile('" + name + "')))"),
                  "cannot read " + name + ": scripts read only files inside the data or the map's folder")
            << name;
        EXPECT_EQ(Eval("(select(2, pcall(dofile, '" + name + "')))"), name);
    }
    for (const std::string& name : {std::string("inside/lib.lua"), std::string("inside\\\\lib.lua"), absolute,
                                    std::string("inside/../inside/lib.lua"), std::string("alias.lua")}) {
        EXPECT_EQ(Eval("loadfile('" + name + "')()"), "inside") << name;
        EXPECT_EQ(Eval("dofile('" + name + "')"), "inside") << name;
    }
    // A name that opens nothing reads as it always did.
    EXPECT_NE(Eval("select(2, loadfile('C:/inside/lib.lua'))")
                  .find("cannot read C:/inside/lib.lua: Stream exception"),
              std::string::npos);
}

// A name that leads outside the data gets one answer whether or not anything is there: the refusal once
// told a script which files of the machine exist ("Could not open file for read" for the others). Inside the
// data a missing file still reads as missing.
TEST_F(ScriptLuaSandboxTest, LoadfileAnswersAlikeForFilesOutsideTheDataThatExistAndThatDoNot) {
    namespace fs = std::filesystem;
    TestTempDir outside;
    outside.WriteFile("secret.lua", "return 'secret'");
    fs::create_symlink(outside.Path() / "secret.lua", dir.Path() / "to-secret.lua");
    fs::create_symlink(outside.Path() / "nothing.lua", dir.Path() / "to-nothing.lua");
    fs::create_directory_symlink(outside.Path(), dir.Path() / "away");
    const std::string away = outside.Path().string();
    const std::string up = "../" + outside.Path().filename().string();
    const std::pair<std::string, std::string> pairs[] = {
        {away + "/secret.lua", away + "/nothing.lua"},
        {up + "/secret.lua", up + "/nothing.lua"},
        {"to-secret.lua", "to-nothing.lua"},
        {"away/secret.lua", "away/nothing.lua"},
        {away + "/secret.lua/x.lua", away + "/nothing/x.lua"},
    };
    const std::string refusal = ": scripts read only files inside the data or the map's folder";
    for (const auto& [there, missing] : pairs) {
        EXPECT_EQ(Eval("(select(2, loadfile('" + there + "')))"), "cannot read " + there + refusal);
        EXPECT_EQ(Eval("(select(2, loadfile('" + missing + "')))"), "cannot read " + missing + refusal);
    }
    EXPECT_EQ(Eval("(select(2, loadfile('inside/nothing.lua')))"),
              "cannot read inside/nothing.lua: Stream exception: Could not open file for read (inside/nothing.lua)");
}

// Where /proc is not mounted (a container, a chroot) scripts load their files as anywhere else: the open
// once reopened the file through /proc/self/fd only, and every script file failed with "Could not open file
// for read".
TEST_F(ScriptLuaSandboxTest, ScriptFilesLoadWhereProcIsNotMounted) {
    dir.WriteFile("Inside/Lib.lua", "return 'inside'");
    TestTempDir outside;
    outside.WriteFile("secret.lua", "return 'secret'");
    const std::string secret = (outside.Path() / "secret.lua").string();
    const TestChildResult child = TestRunChild([&] {
        if (!TestHideProc()) _exit(77);
        EXPECT_EQ(Eval("loadfile('inside/lib.lua')()"), "inside");
        EXPECT_EQ(Eval("dofile('INSIDE/LIB.LUA')"), "inside");
        EXPECT_EQ(Eval("(select(2, loadfile('" + secret + "')))"),
                  "cannot read " + secret + ": scripts read only files inside the data or the map's folder");
        _exit(testing::Test::HasFailure() ? 1 : 0);
    });
    if (child.exited && child.exitCode == 77) GTEST_SKIP() << "this system lets no process hide /proc";
    EXPECT_TRUE(child.exited && child.exitCode == 0) << "signal " << child.signal << ", exit " << child.exitCode;
}

// Matching a name's case lists its folder, and a folder written within the clock's resolution is listed again
// at each look-up of a name it lacks: each entry read is paid for, not only the look-up (a loop over a folder
// of 3,000 names once cost 1,000 instructions a look-up).
TEST_F(ScriptLuaSandboxTest, ScriptFileLookUpsPayForTheFolderEntriesTheyRead) {
    for (int i = 0; i < 3000; ++i) dir.WriteFile("Many/entry" + std::to_string(i) + ".txt", "");
    SScriptLuaLimits limits;
    limits.instructions = 1'000'000;
    limits.bytes = Lua().GetMemoryInUse() + (std::size_t(8) << 20);
    Lua().SetLimits(limits);
    const CLuaException e = Failure("looked = 0 for i = 1, 1e6 do loadfile('many/NONE' .. i) looked = i end");
    EXPECT_NE(e.GetMessageData().find("script stopped: more than 1000000 instructions"), std::string::npos)
        << e.GetMessageData();
    EXPECT_LT(std::stoi(Eval("looked")), 20);
}

// A folder or a FIFO in the working folder named like a script does not hide the fallback folder's script of
// that name: it is passed over, as the file input passes over what it cannot open. Alone it is refused.
TEST_F(ScriptLuaSandboxTest, AFolderOrFifoInTheWorkingFolderDoesNotHideTheFallbackFoldersScript) {
    namespace fs = std::filesystem;
    TestTempDir fallback;
    fallback.WriteFile("Lib.lua", "return 'fallback'");
    fallback.WriteFile("Pipe.lua", "return 'fallback pipe'");
    fs::create_directory(dir.Path() / "lib.lua");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.lua").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir.Path() / "lone.lua").c_str(), 0600), 0);
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    const std::string before = files.GetFallbackDirectory();
    files.SetFallbackDirectoryPath(fallback.Path().string());
    EXPECT_EQ(Eval("loadfile('lib.lua')()"), "fallback");
    EXPECT_EQ(Eval("dofile('pipe.lua')"), "fallback pipe");
    EXPECT_EQ(Eval("(select(2, loadfile('lone.lua')))"),
              "cannot read lone.lua: scripts read only files inside the data or the map's folder");
    files.SetFallbackDirectoryPath(before);
}

namespace {

// A second thread that stops and is joined when the test leaves, also by a failure's exception.
struct SScriptTestThread {
    std::atomic<bool> done{false};
    std::thread thread;
    ~SScriptTestThread() { Stop(); }
    void Stop() {
        done = true;
        if (thread.joinable()) thread.join();
    }
};

}  // namespace

// Only regular files are read: a FIFO in the data, a link to one or to a device, and the devices' own names
// are refused at once. They once loaded as empty chunks, and a FIFO held loadfile until somebody wrote to it.
TEST_F(ScriptLuaSandboxTest, ScriptFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.lua").c_str(), 0600), 0);
    fs::create_symlink(dir.Path() / "pipe.lua", dir.Path() / "to-pipe.lua");
    fs::create_directory(dir.Path() / "folder.lua");
    const std::pair<const char*, const char*> links[] = {
        {"zero.lua", "/dev/zero"}, {"random.lua", "/dev/urandom"}, {"input.lua", "/proc/self/fd/0"},
        {"stdin.lua", "/dev/stdin"}};
    for (const auto& [link, target] : links) fs::create_symlink(target, dir.Path() / link);
    // Should a read wait on the FIFO, a writer comes after three seconds and ends it with an empty file.
    std::atomic<bool> waited{false};
    SScriptTestThread writer;
    writer.thread = std::thread([&] {
        const auto from = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (; !writer.done; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
            if (std::chrono::steady_clock::now() < from) continue;
            // Opens only while somebody waits to read.
            const int end = ::open((dir.Path() / "pipe.lua").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end < 0) continue;
            waited = true;
            ::close(end);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (const std::string name : {"pipe.lua", "to-pipe.lua", "folder.lua", "zero.lua", "random.lua",
                                   "input.lua", "stdin.lua", "/dev/stdin", "/dev/zero", "/dev/urandom",
                                   "/proc/self/fd/0"}) {
        EXPECT_EQ(Eval("(select(2, loadfile('" + name + "')))"),
                  "cannot read " + name + ": scripts read only files inside the data or the map's folder")
            << name;
        EXPECT_EQ(Eval("(select(2, pcall(dofile, '" + name + "')))"), name);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writer.Stop();
    EXPECT_FALSE(waited);
    EXPECT_LT(seconds, 3.0);
}

// The file checked is the file read: a link inside the data that a second thread swaps between a file inside
// and one outside never yields the outside file's text (the name was once opened three times).
TEST_F(ScriptLuaSandboxTest, ALinkSwappedWhileAScriptReadsItNeverLeadsOutside) {
    namespace fs = std::filesystem;
    TestTempDir outside;
    outside.WriteFile("secret.lua", "return 'secret'");
    dir.WriteFile("lib.lua", "return 'inside'");
    fs::create_symlink(dir.Path() / "lib.lua", dir.Path() / "swap.lua");
    SScriptTestThread swapper;
    swapper.thread = std::thread([&] {
        for (bool toOutside = true; !swapper.done; toOutside = !toOutside) {
            std::error_code error;
            fs::remove(dir.Path() / "next.lua", error);
            fs::create_symlink(toOutside ? outside.Path() / "secret.lua" : dir.Path() / "lib.lua",
                               dir.Path() / "next.lua", error);
            fs::rename(dir.Path() / "next.lua", dir.Path() / "swap.lua", error);
        }
    });
    TallyLoads("swap.lua", 10000);
    swapper.Stop();
    EXPECT_EQ(Eval("read.secret"), "nil");
    EXPECT_EQ(Eval("read.inside ~= nil"), "true");
    EXPECT_EQ(Eval("read.inside + (read['cannot read swap.lua: scripts read only files inside the data or the "
                   "map\\'s folder'] or 0)"),
              "10000");
}

// Where the file opened lies is judged by the folder it was opened in, not by the path text the walk built: a
// link "sub/../x.lua" whose folder a second thread moves out of the data and back once read the outside
// folder's x.lua while the text still said the data's (1,787 of 20,000 loads). A race may refuse a load.
TEST_F(ScriptLuaSandboxTest, AFolderMovedOutWhileAScriptWalksThroughItNeverLeadsOutside) {
    namespace fs = std::filesystem;
    TestTempDir outside;
    outside.WriteFile("x.lua", "return 'secret'");
    dir.WriteFile("x.lua", "return 'inside'");
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink("sub/../x.lua", dir.Path() / "l");
    SScriptLuaLimits limits;
    limits.instructions = 2'000'000'000;
    Lua().SetLimits(limits);
    SScriptTestThread mover;
    mover.thread = std::thread([&] {
        std::error_code error;
        while (!mover.done) {
            fs::rename(dir.Path() / "sub", outside.Path() / "sub", error);
            fs::rename(outside.Path() / "sub", dir.Path() / "sub", error);
        }
    });
    TallyLoads("l", 10000);
    mover.Stop();
    EXPECT_EQ(Eval("read.secret"), "nil");
    EXPECT_EQ(Eval("read.inside ~= nil"), "true");
}

// A link that leaves the data is refused even when it comes back, so a script cannot tell by a link through
// an outside folder and back whether that folder exists (one through an existing folder once loaded).
TEST_F(ScriptLuaSandboxTest, ALinkThatLeavesTheDataIsRefusedWhetherOrNotItComesBack) {
    namespace fs = std::filesystem;
    TestTempDir outside;
    fs::create_directory(outside.Path() / "there");
    dir.WriteFile("ok.lua", "return 'inside'");
    const std::string data = dir.Path().filename().string();
    const std::string away = outside.Path().filename().string();
    const std::pair<std::string, std::string> links[] = {
        {"abs-there.lua", (outside.Path() / "there/../..").string() + "/" + data + "/ok.lua"},
        {"abs-nothere.lua", (outside.Path() / "nothere/../..").string() + "/" + data + "/ok.lua"},
        {"rel-there.lua", "../" + away + "/there/../../" + data + "/ok.lua"},
        {"rel-nothere.lua", "../" + away + "/nothere/../../" + data + "/ok.lua"},
        {"up-and-back.lua", "../" + data + "/ok.lua"},
    };
    for (const auto& [link, target] : links) {
        fs::create_symlink(target, dir.Path() / link);
        EXPECT_EQ(Eval("(select(2, loadfile('" + link + "')))"),
                  "cannot read " + link + ": scripts read only files inside the data or the map's folder")
            << target;
    }
    // Into the data by its whole name, or down and up inside it, a link still leads.
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink(dir.Path() / "ok.lua", dir.Path() / "absolute.lua");
    fs::create_symlink("sub/../ok.lua", dir.Path() / "down-up.lua");
    for (const std::string link : {"absolute.lua", "down-up.lua"})
        EXPECT_EQ(Eval("loadfile('" + link + "')()"), "inside") << link;
}

// Each failing condition once appended its whole message to ScriptLog.txt: a four-line script wrote 200 MB in
// two steps. A line is cut, and a session's log ends with one line that says so.
TEST_F(ScriptLuaSandboxTest, TheScriptLogCutsLongLinesAndStopsAtItsSessionLimit) {
    ScriptLogWriteLine(std::string(5000, 'e'));
    EXPECT_EQ(ScriptTestLog(), std::string(kScriptLogLineBytes, 'e') + "...\r\n");
    const std::string line(1000, 'l');
    for (std::size_t written = 0; written < 2 * kScriptLogSessionBytes; written += line.size())
        ScriptLogWriteLine(line);
    const std::string log = ScriptTestLog();
    EXPECT_LE(log.size(), kScriptLogSessionBytes + 2 * kScriptLogLineBytes);
    const std::string closing = "ScriptLog.txt: this session's lines reach " +
                                std::to_string(kScriptLogSessionBytes) + " bytes; further lines are left out\r\n";
    ASSERT_GE(log.size(), closing.size());
    EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
    // A new host starts a new log.
    CScriptMain::Create();
    ScriptLogWriteLine("fresh");
    EXPECT_EQ(ScriptTestLog(), "fresh\r\n");
}

// Only the map's own host starts the script logs: a host a script made once deleted all three and started a
// new session, so a script could erase what the log said of it and write past the session's limit.
TEST_F(ScriptLuaSandboxTest, AHostAScriptMakesLeavesTheScriptLogsAsTheyAre) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    for (const char* name : {"ScriptLogVars.txt", "ScriptLogQuests.txt"})
        std::ofstream(os::ToNativeSeparators(files.GetDiagnosticsPath(name))) << "kept";
    const std::string line(1000, 'l');
    for (std::size_t written = 0; written < 2 * kScriptLogSessionBytes; written += line.size())
        ScriptLogWriteLine(line);
    const std::string full = ScriptTestLog();
    ASSERT_NE(full.find("further lines are left out"), std::string::npos);
    Lua().RunString("local made = CScriptMain() made:CreateStateMachine('m', 0) made = nil collectgarbage()");
    ScriptLogWriteLine("after the made host");
    EXPECT_TRUE(ScriptTestLog() == full) << "the log was started again";
    for (const char* name : {"ScriptLogVars.txt", "ScriptLogQuests.txt"}) {
        std::ifstream in(os::ToNativeSeparators(files.GetDiagnosticsPath(name)));
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "kept") << name;
    }
}

// A host a script makes brings a Lua state of its own, which Lua's collector never saw: hosts made in a loop
// once grew the process outside the cap. Now each counts against its maker's cap until it is collected.
TEST_F(ScriptLuaSandboxTest, HostsAScriptMakesCountAgainstItsCap) {
    const std::size_t before = Lua().GetKeptForScripts();
    Lua().RunString("second = CScriptMain() second:CreateStateMachine('m', 0)");
    const std::size_t oneHost = Lua().GetKeptForScripts() - before;
    EXPECT_GT(oneHost, std::size_t(64) << 10);
    Lua().RunString("second = nil collectgarbage()");
    EXPECT_EQ(Lua().GetKeptForScripts(), before);

    SScriptLuaLimits limits;
    limits.bytes = Lua().GetMemoryInUse() + before + 8 * oneHost;
    Lua().SetLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    const CLuaException e = Failure("made = 0 hosts = {} for i = 1, 1e4 do hosts[i] = CScriptMain() made = i end");
    EXPECT_EQ(e.GetErrorCode(), 4) << e.GetMessageData();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    Lua().RunString("hosts = nil collectgarbage()");
    EXPECT_EQ(Lua().GetKeptForScripts(), before);
    EXPECT_LE(std::stoi(Eval("made")), 8);
}
