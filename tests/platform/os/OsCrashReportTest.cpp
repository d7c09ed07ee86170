/*
 * These tests crash child processes on purpose and read the report that the fatal signal handler
 * leaves behind. A set of small functions raises one kind of fault each; the child sets the report
 * path, installs the handler and calls one of them. The parent survives, checks which signal ended
 * the child and searches the report for the signal, the exception name and the function. Two
 * further tests check the name table and the path handling without crashing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "OsCrashReport.h"
#include "OsDebug.h"
#include "TestChildProcess.h"
#include "TestTempDir.h"

// The functions the children crash in; their names must show in the report.
extern "C" {
// C linkage keeps the name unmangled and noinline gives the function its own frame, so the report
// can show it as written here. The page permits no access, so the write faults; volatile stops the
// compiler from removing it.
__attribute__((noinline)) void Kv2CrashByAccessViolation() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}
__attribute__((noinline)) void Kv2CrashByIllegalInstruction() { __builtin_trap(); }
__attribute__((noinline)) void Kv2CrashByAbort() { std::abort(); }
__attribute__((noinline)) void Kv2CrashByDebugBreak() {
    os::DebugBreak();
    asm volatile("");  // keeps this frame: no tail call
}
// idiv divides edx:eax by ecx. Clearing ecx makes the divisor zero, and cltd extends the sign of
// eax into edx, so the processor raises a divide error. The instructions are x86 ones.
__attribute__((noinline)) void Kv2CrashByDivision() {
    // A real integer division by zero, out of the sanitizers' sight.
    asm volatile("xor %%ecx, %%ecx\n\tmov $1, %%eax\n\tcltd\n\tidiv %%ecx" ::: "eax", "ecx", "edx");
}
__attribute__((noinline)) void Kv2CrashByBusError() {
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char name[] = "/tmp/kv2busXXXXXX";
    const int fd = mkstemp(name);
    // Removing the name at once leaves no file behind after the crash; the open descriptor keeps
    // the file usable.
    unlink(name);
    // A mapping past the end of an empty file: touching it is a bus error.
    auto* bytes = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0));
    (void)bytes[0];
}
// Being volatile, the limit is read afresh at each depth, so the compiler cannot assume how the
// recursion ends.
volatile int g_Kv2StackOverflowLimit = -1;  // never reached: the stack ends first
__attribute__((noinline)) int Kv2CrashByStackOverflow(int depth) {
    if (depth == g_Kv2StackOverflowLimit) return 0;
    volatile char pad[512];
    pad[0] = char(depth);
    // Adding pad[0] after the call keeps the frame alive across it. Otherwise the recursion could
    // become a loop that uses no further stack.
    return Kv2CrashByStackOverflow(depth + 1) + pad[0];
}
}

namespace {

// A missing file yields an empty string, so the searches in the tests fail with a message and
// nothing is thrown.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OsCrashReport, ExceptionCodeNames) {
    // The signal alone does not decide the name: SIGFPE covers integer, floating-point and bounds
    // faults, told apart by the code. A pair with no counterpart gets the unknown text.
    const struct {
        int signal, code;
        const char* name;
    } table[] = {
        {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGBUS, BUS_ADRALN, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGTRAP, SI_TKILL, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, "EXCEPTION_SINGLE_STEP"},
        {SIGILL, ILL_ILLOPN, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTOVF, "EXCEPTION_FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, "EXCEPTION_FLT_UNDERFLOW"},
        {SIGFPE, FPE_FLTRES, "EXCEPTION_FLT_INEXACT_RESULT"},
        {SIGFPE, FPE_FLTINV, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTSUB, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {SIGFPE, 0, "- Unknown -"},
        {SIGABRT, SI_TKILL, "- Unknown -"},
        {SIGUSR1, 0, "- Unknown -"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(os::GetExceptionCodeName(row.signal, row.code), row.name) << row.signal << "/" << row.code;
}

TEST(OsCrashReport, PathIsBoundedAndWithoutPathNothingIsWritten) {
    const std::string tooLong(4096, 'a');
    ASSERT_TRUE(os::SetCrashReportPath("/tmp/kept"));
    // A path that does not fit is refused as a whole, not cut short, and the earlier path stays in
    // force.
    EXPECT_FALSE(os::SetCrashReportPath(tooLong.c_str()));
    EXPECT_STREQ(os::GetCrashReportPath(), "/tmp/kept");
    ASSERT_TRUE(os::SetCrashReportPath(""));
    EXPECT_FALSE(os::WriteCrashReport(os::CrashInfo{}));
}

TEST(OsCrashReport, FatalSignalsLeaveAReportAndEndTheProcessBySignal) {
    // The stack overflow case needs a lambda because its function takes a depth; without captures
    // it converts to the plain function pointer.
    const struct {
        const char* function;
        void (*crash)();
        int signal;
        const char* code;
    } table[] = {
        {"Kv2CrashByAccessViolation", Kv2CrashByAccessViolation, SIGSEGV, "EXCEPTION_ACCESS_VIOLATION"},
        {"Kv2CrashByIllegalInstruction", Kv2CrashByIllegalInstruction, SIGILL, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {"Kv2CrashByAbort", Kv2CrashByAbort, SIGABRT, "- Unknown -"},
        {"Kv2CrashByDebugBreak", Kv2CrashByDebugBreak, SIGTRAP, "EXCEPTION_BREAKPOINT"},
        {"Kv2CrashByDivision", Kv2CrashByDivision, SIGFPE, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {"Kv2CrashByBusError", Kv2CrashByBusError, SIGBUS, "EXCEPTION_IN_PAGE_ERROR"},
        {"Kv2CrashByStackOverflow", [] { Kv2CrashByStackOverflow(0); }, SIGSEGV, "EXCEPTION_ACCESS_VIOLATION"},
    };
    TestTempDir dir;
    const std::string path = (dir / "crashdata.mdmp").string();
    for (const auto& row : table) {
        // Path and handler are set inside the child, so the test process keeps its own signal
        // handling.
        const TestChildResult result = TestRunChild([&] {
            os::SetCrashReportPath(path.c_str());
            os::InstallFatalSignalHandler();
            row.crash();
        });
        // The child must die by the signal itself. A handler that ended with a normal exit would
        // hide the crash from the parent.
        EXPECT_TRUE(result.signaled) << row.function;
        EXPECT_EQ(result.signal, row.signal) << row.function;

        // Each crash replaces the previous report.
        const std::string report = ReadAll(path);
        // Searching backwards from position 0 can match at the very start alone, so this tests
        // what the report begins with.
        EXPECT_EQ(report.rfind("***********************************\n", 0), 0u) << row.function;
        EXPECT_NE(report.find("Signal: " + std::to_string(row.signal) + " (" + os::GetSignalName(row.signal) + ")"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(std::string("\tException code       : ") + row.code + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find(row.function), std::string::npos) << report;
        EXPECT_NE(report.find("\tEIP          : 0x"), std::string::npos) << row.function;
        EXPECT_NE(report.find("\nLoaded modules (/proc/self/maps):\n"), std::string::npos) << row.function;
        // The first and the last match being the same means that the handler wrote one report and
        // was not entered again.
        EXPECT_EQ(report.find("Signal: "), report.rfind("Signal: ")) << row.function;  // one report only
        // Without this, a crash that wrote nothing could pass some checks on the report of the row
        // before.
        std::filesystem::remove(path);
    }
}

TEST(OsCrashReport, TheCrashingFunctionIsTheFirstFrame) {
    TestTempDir dir;
    const std::string path = (dir / "crash.txt").string();
    const TestChildResult result = TestRunChild([&] {
        os::SetCrashReportPath(path.c_str());
        os::InstallFatalSignalHandler();
        Kv2CrashByAccessViolation();
    });
    ASSERT_TRUE(result.signaled);
    const std::string report = ReadAll(path);
    // Frame 0 must be the crashing function, not the handler or the signal trampoline that lie
    // above it on the stack.
    const size_t frame0 = report.find("\n#0  0x");
    ASSERT_NE(frame0, std::string::npos) << report;
    // frame0 points at the newline before the frame, so the line starts one further on and runs to
    // the next newline.
    const std::string line = report.substr(frame0 + 1, report.find('\n', frame0 + 1) - frame0 - 1);
    EXPECT_NE(line.find("  Kv2CrashByAccessViolation + 0x"), std::string::npos) << line;
    // The caller follows further down.
    EXPECT_NE(report.find("TestRunChild", frame0), std::string::npos) << report;
}

}  // namespace
