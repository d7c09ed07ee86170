/*
 * Checks the text of the crash report: as written to the log for the calling thread, as built
 * directly for a signal, and the helpers for names and search path. In the first case a CCallStack
 * object is made in a function with a known name, then the log file is read back and searched for
 * the sections and that frame. The signal cases call BuildReport with made-up crash data, so no
 * real fault is raised.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include "CallStack.h"
#include "DbgLogger.h"
#include "DiagTestHome.h"
#include "OsCrashReport.h"

// Must not be inlined, or its frame would be missing from the stack. C linkage keeps the symbol
// unmangled, which is why the decorated and undecorated names below are expected to be equal.
extern "C" __attribute__((noinline)) void Kv2ReportFromHere(const char* comment) {
    CCallStack report(comment);
    asm volatile("");  // keeps this frame: no tail call
}

namespace {

class CallStackTest : public DiagTestHome {};

TEST_F(CallStackTest, ReportOfTheCallingThreadGoesToTheLog) {
    Kv2ReportFromHere("before saving");
    std::string log = ReadFileBytes(DiagFile("log.txt"));
    // One INFO line of module CRASH; the text's line breaks are CR LF in the file.
    const std::string head = "[INFO][CRASH]: \r\n***********************************\r\n"
                             "******* CallStack (Start) *********\r\n***********************************\r\n\r\nDatum: ";
    // Requires the report to be the very first thing in the log. The assertion prints the start of
    // the file, as the later searches say little without a correct head.
    ASSERT_EQ(log.rfind(head, 0), 0u) << log.substr(0, 300);
    EXPECT_NE(log.find("\r\nKommentar: \"before saving\"\r\n"), std::string::npos);
    // No signal is involved, so the exception section has to be left out altogether.
    EXPECT_EQ(log.find("Exception information"), std::string::npos);
    EXPECT_NE(log.find("\r\nRegister contents:\r\n\r\n\tInteger registers:\r\n\tEAX          : 0x"), std::string::npos);
    EXPECT_NE(log.find("\tCode Segment : 0x"), std::string::npos);
    EXPECT_NE(log.find("Symbol-Such-Pfade: "), std::string::npos);
    EXPECT_NE(log.find("Folgende Prozesse sind aktiv...\r\n\r\nProcess:             # Threads:           Process ID:"),
              std::string::npos);
    EXPECT_NE(log.find("\r\nFolgende Module sind geladen...\r\n\r\nModule:              Base Address:        "
                       "Size (Bytes):        Symbols loaded:      Module path (Version):"),
              std::string::npos);
    // The test program has symbols and no version; zlib's version comes from its file name.
    const std::string exe = "kv2_base_diag_tests";
    // The line break before and the blank after tie the match to a table row that starts with the
    // name; the program's path further along a row cannot match.
    const size_t exeLine = log.find("\r\n" + exe + " ");
    ASSERT_NE(exeLine, std::string::npos);
    // Cuts out one row without its line breaks: exeLine points at the CR LF, hence the + 2.
    const std::string line = log.substr(exeLine + 2, log.find("\r\n", exeLine + 2) - exeLine - 2);
    EXPECT_NE(line.find(std::string(17, ' ') + "ok" + std::string(12, ' ') + "/"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 4), " (-)") << line;
    EXPECT_NE(log.find(" (1.2.13.0)\r\n"), std::string::npos);

    EXPECT_NE(log.find("\r\nAktueller Call-Stack...\r\n\r\nStack-Frame: 0\r\n"), std::string::npos);
    EXPECT_NE(log.find("\t\tUndecorated name      : Kv2ReportFromHere +"), std::string::npos);
    EXPECT_NE(log.find("\t\tUndecorated full name : Kv2ReportFromHere\r\n"), std::string::npos);
    EXPECT_NE(log.find("\t\tDecorated name        : Kv2ReportFromHere\r\n"), std::string::npos);
    // The caller's frame proves that the walk goes beyond the reporting function. The class name
    // is the one googletest builds from fixture and test name.
    EXPECT_NE(log.find("\t\tUndecorated name      : (anonymous namespace)::CallStackTest_ReportOfTheCallingThreadGoesToTheLog_Test::TestBody +"),
              std::string::npos);
    const std::string tail = "\r\n***********************************\r\n******* CallStack (Ende)  *********\r\n"
                             "***********************************\r\n\r\n\r\n";
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

TEST_F(CallStackTest, ReportOfASignalStartsWithItsException) {
    ucontext_t context;
    // Gives the report real register values to work with; just the error code is then overwritten.
    getcontext(&context);
    // In an x86 page fault code bit 1 means write and bit 2 means user mode, so 6 has both.
    context.uc_mcontext.gregs[REG_ERR] = 6;  // a user-mode write
    const struct {
        os::CrashInfo info;
        std::string lines;
    } cases[] = {
        {{SIGSEGV, SEGV_MAPERR, 0x10, &context},
         "\tException code       : EXCEPTION_ACCESS_VIOLATION\n\tException flags      : 0\n"
         "\tException address    : 0x"},
        {{SIGUSR1, 0, 0, &context}, "\tException code       : - Unknown -\n"},
    };
    for (const auto& c : cases) {
        // Without a comment the Kommentar line must be missing. The text built here has plain line
        // feeds, while the log file has CR LF.
        const std::string report = CCallStack::BuildReport(&c.info, nullptr);
        EXPECT_NE(report.find("\nException information #0:\n\n" + c.lines), std::string::npos) << report.substr(0, 400);
        EXPECT_EQ(report.find("Kommentar"), std::string::npos);
    }
    const std::string segv = CCallStack::BuildReport(&cases[0].info, "c");
    // The two parameters are 1 for a write and 16, the fault address 0x10 in decimal. The other
    // signal has no parameters, but its line is still printed.
    EXPECT_NE(segv.find("\tException parameters : 2\n\tException info array : 1 16 \n"), std::string::npos);
    const std::string other = CCallStack::BuildReport(&cases[1].info, "c");
    EXPECT_NE(other.find("\tException parameters : 0\n\tException info array : \n"), std::string::npos);
}

TEST(CallStackText, NameOnlyAndSearchPath) {
    // The cut comes at the parameter list, not simply at the first or last parenthesis:
    // "(anonymous namespace)" stays, and the nested ones of a function pointer parameter go. A
    // leading return type is kept.
    const std::pair<const char*, const char*> names[] = {
        {"ns::Class::Method(int, float) const", "ns::Class::Method"},
        {"void f<std::pair<int, int> >(int (*)(int))", "void f<std::pair<int, int> >"},
        {"(anonymous namespace)::Helper(char const*)", "(anonymous namespace)::Helper"},
        {"plain_c_function", "plain_c_function"},
    };
    for (auto [full, name] : names) EXPECT_EQ(CCallStack::NameOnly(full), name);

    setenv("_NT_SYMBOL_PATH", "srv*sym", 1);
    unsetenv("_NT_ALTERNATE_SYMBOL_PATH");
    setenv("SYSTEMROOT", "C:\\Windows", 1);
    const std::string path = CCallStack::GetSymbolSearchPath();
    // Removed before the checks, so a failing one cannot leave them set for later tests.
    unsetenv("_NT_SYMBOL_PATH");
    unsetenv("SYSTEMROOT");
    // The path ends with both set variables and no empty entry between them; the current directory
    // comes first.
    EXPECT_EQ(path.substr(path.size() - std::string(";srv*sym;C:\\Windows").size()), ";srv*sym;C:\\Windows");
    EXPECT_EQ(path.find(std::filesystem::current_path().string() + ";"), 0u);
}

}  // namespace
