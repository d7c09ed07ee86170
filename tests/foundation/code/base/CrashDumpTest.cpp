/*
 * Checks which events leave a crash dump in the diagnostics folder and what the dump and log then
 * contain. Cases that end the process run in a child through TestRunChild, and the parent examines
 * its exit status and the files it left. The handler has to be installed inside that child before
 * the fault or assertion. Assertions are answered by a TestMessageBoxRecorder, and the answer
 * decides between going on, exiting and breaking with a dump.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "BaseAssert.h"
#include "CrashDump.h"
#include "DbgLogger.h"
#include "DiagTestHome.h"
#include "OsCrashReport.h"
#include "TestChildProcess.h"
#include "TestMessageBox.h"

// Volatile keeps the compiler from working out the address in advance and reshaping the access.
// The same value must appear as the fault address in the dump.
volatile uintptr_t g_Kv2BadAddress = 8;  // unmapped, and not null (which the sanitizers would catch first)
// C linkage keeps the plain name in the symbol table and noinline gives the function its own stack
// frame; the dump is searched for exactly this name.
extern "C" __attribute__((noinline)) void Kv2ReadThroughBadPointer() {
    *reinterpret_cast<volatile int*>(g_Kv2BadAddress) = 3;
}

namespace {

class CrashDumpTest : public DiagTestHome {
protected:
    std::filesystem::path Dump() const { return DiagFile("crashdata.mdmp"); }
};

TEST_F(CrashDumpTest, WithoutASignalNothingIsWritten) {
    WriteCrashDump(nullptr);
    EXPECT_FALSE(std::filesystem::exists(Dump()));
    EXPECT_FALSE(std::filesystem::exists(GameFolder()));  // not even the folder is made
}

TEST_F(CrashDumpTest, ASignalsDumpGoesToTheDiagnosticsFolder) {
    // No signal is raised here: the structure is filled by hand, and the code FPE_INTDIV selects
    // the name for an integer division by zero.
    os::CrashInfo info;
    info.signal = SIGFPE;
    info.code = FPE_INTDIV;
    WriteCrashDump(&info);
    const std::string dump = ReadFileBytes(Dump());
    EXPECT_NE(dump.find("Signal: 8 (SIGFPE)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("EXCEPTION_INT_DIVIDE_BY_ZERO"), std::string::npos);
}

TEST_F(CrashDumpTest, AFatalSignalLeavesTheDumpAndEndsTheProcess) {
    const TestChildResult result = TestRunChild([] {
        InstallCrashDumpHandler();
        Kv2ReadThroughBadPointer();
    });
    // The handler must let the process die from the original signal after writing the dump, so
    // that a parent still sees SIGSEGV and not an ordinary exit.
    EXPECT_TRUE(result.signaled);
    EXPECT_EQ(result.signal, SIGSEGV);
    const std::string dump = ReadFileBytes(Dump());
    EXPECT_NE(dump.find("Signal: 11 (SIGSEGV)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tFault address        : 0x00000008\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  Kv2ReadThroughBadPointer + 0x"), std::string::npos) << dump;
}

// The answers to a critical error: only a break writes a dump.
TEST_F(CrashDumpTest, AssertionAnswers) {
    using A = os::MessageBoxAnswer;
    const struct {
        A answer;
        bool withMessage;
        bool signaled;
        // Holds the signal number if the child was killed by one, else its exit code: 0 after
        // Ignore, 255 after Abort or Cancel, SIGTRAP after Retry.
        int signalOrCode;
        bool dump;
    } cases[] = {
        {A::Ignore, false, false, 0, false},   {A::Ignore, true, false, 0, false},
        {A::Abort, false, false, 255, false},  {A::Cancel, true, false, 255, false},
        {A::Cancel, false, false, 255, false}, {A::Retry, false, true, SIGTRAP, true},
        {A::Retry, true, true, SIGTRAP, true},
    };
    for (const auto& c : cases) {
        // The cases share one folder, so a dump from an earlier case would spoil the check for
        // this one.
        std::filesystem::remove(Dump());
        const TestChildResult result = TestRunChild([&] {
            InstallCrashDumpHandler();
            TestMessageBoxRecorder boxes(c.answer);
            if (c.withMessage) AssertFailedMsg(".\\GdFigure.cpp", 18, "", "figure %d", 4);
            else AssertFailed(".\\GdFigure.cpp", 18, "");
        });
        const std::string what = std::to_string(int(c.answer)) + (c.withMessage ? " with message" : "");
        EXPECT_EQ(result.signaled, c.signaled) << what;
        EXPECT_EQ(c.signaled ? result.signal : result.exitCode, c.signalOrCode) << what;
        EXPECT_EQ(std::filesystem::exists(Dump()), c.dump) << what;
        if (c.dump) {
            const std::string dump = ReadFileBytes(Dump());
            EXPECT_NE(dump.find("EXCEPTION_BREAKPOINT"), std::string::npos) << dump;
            EXPECT_NE(dump.find(c.withMessage ? "AssertFailedMsg" : "AssertFailed"), std::string::npos) << dump;
        }
        // The log has the report as one ERROR line of module SYS, whatever the answer.
        const std::string expectedLog = "[ERROR][SYS]: .\\GdFigure.cpp\r\n[18]\r\n: error: Assertment failed!" +
                                        std::string(c.withMessage ? "\r\nMessage: figure 4" : "") + "\r\n";
        // The log is compared as a whole and is not removed between cases, so each child has to
        // start it afresh.
        EXPECT_EQ(ReadFileBytes(DiagFile("log.txt")), expectedLog) << what;
    }
}

TEST_F(CrashDumpTest, IgnoredAssertionsReturnAndLogEachTime) {
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    // The same place fails two times and must be reported both times. An empty message still gets
    // its Message line.
    for (int i = 0; i < 2; ++i) AssertFailedMsg("a.cpp", 1, "f()", "%s", "");
    EXPECT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(ReadFileBytes(DiagFile("log.txt")),
              "[ERROR][SYS]: a.cpp\r\n[1]f()\r\n: error: Assertment failed!\r\nMessage: \r\n"
              "[ERROR][SYS]: a.cpp\r\n[1]f()\r\n: error: Assertment failed!\r\nMessage: \r\n");
    // The console keeps plain \n inside the record and drops the final line break, while the log
    // file uses \r\n.
    EXPECT_EQ(CDbgLogger::GetInstance().GetConsoleLine(0),
              "[ERROR][SYS]: a.cpp\n[1]f()\n: error: Assertment failed!\nMessage: ");
    EXPECT_FALSE(std::filesystem::exists(Dump()));
}

}  // namespace
