/*
 * Checks symbol lookup, backtraces, loaded modules and the process list against the running test
 * process, whose functions, file name and id are known in advance. Several expectations spell out
 * the binary's name, so renaming it means changing them too. The tests share no state and can run
 * in any order.
 */
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "OsModuleList.h"
#include "OsSymbols.h"

// C linkage keeps the symbol name unmangled, so it can be compared with a plain string.
extern "C" __attribute__((noinline)) int Kv2SymbolProbe(int x) { return x * 3 + 1; }

namespace {

TEST(OsSymbols, FindsFunctionsOfTheProgramAndOfSharedLibraries) {
    os::SymbolInfo info;
    const uintptr_t probe = reinterpret_cast<uintptr_t>(&Kv2SymbolProbe);
    // One byte past the entry point: the lookup must map an inner address back to the function's
    // start.
    ASSERT_TRUE(os::LookupSymbol(probe + 1, info));
    EXPECT_STREQ(info.name, "Kv2SymbolProbe");
    EXPECT_EQ(info.symbolAddress, probe);
    EXPECT_LE(info.moduleBase, probe);
    EXPECT_NE(std::strstr(info.modulePath, "kv2_platform_os_diag_tests"), nullptr) << info.modulePath;

    // A stripped system library still has its dynamic symbols.
    ASSERT_TRUE(os::LookupSymbol(reinterpret_cast<uintptr_t>(&gnu_get_libc_version), info));
    EXPECT_STREQ(info.name, "gnu_get_libc_version");
    EXPECT_NE(std::strstr(info.modulePath, "libc"), nullptr) << info.modulePath;
}

TEST(OsSymbols, AddressesOutsideModulesAndSymbols) {
    os::SymbolInfo info;
    EXPECT_FALSE(os::LookupSymbol(0, info));
    int onTheHeap = 0;
    int* heap = new int(1);
    EXPECT_FALSE(os::LookupSymbol(reinterpret_cast<uintptr_t>(heap), info));
    EXPECT_FALSE(os::LookupSymbol(reinterpret_cast<uintptr_t>(&onTheHeap), info));  // the stack
    delete heap;
    EXPECT_FALSE(os::HasSymbolTable("/nonexistent/file"));
    EXPECT_TRUE(os::HasSymbolTable("/proc/self/exe"));
}

TEST(OsSymbols, BacktraceHoldsTheCaller) {
    os::PrepareBacktrace();
    void* frames[64];
    const int count = os::CaptureBacktrace(frames, 64);
    ASSERT_GT(count, 1);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        os::SymbolInfo info;
        // The test macro builds this function's class name from the test name, so a substring
        // match finds it even in a mangled symbol.
        found = os::LookupSymbol(uintptr_t(frames[i]), info) && std::strstr(info.name, "BacktraceHoldsTheCaller");
    }
    EXPECT_TRUE(found);
}

TEST(OsModuleList, ModulesHoldTheProgramAndVersionsComeFromFileNames) {
    const auto modules = os::GetLoadedModules();
    bool program = false;
    for (const auto& m : modules) {
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
        // compared.
        EXPECT_EQ(m.path.substr(m.path.rfind('/') + 1), m.name);
        EXPECT_GT(m.size, 0u);
        program |= m.name == "kv2_platform_os_diag_tests";
    }
    EXPECT_TRUE(program);

    const struct {
        const char* path;
        bool has;
        int version[4];
    } table[] = {
        {"/nonexistent/libz.so.1.2.13", true, {1, 2, 13, 0}},
        {"/nonexistent/libfoo.so.6", true, {6, 0, 0, 0}},
        {"/nonexistent/libq.so.1.2.3.4.5", true, {1, 2, 3, 4}},
        {"/nonexistent/libbar.so", false, {}},
        {"/nonexistent/program", false, {}},
        {"/nonexistent/libx.so.abc", false, {}},
    };
    for (const auto& row : table) {
        // Starting from -1 shows that absent parts are really written as 0: libfoo.so.6 must give
        // 6, 0, 0, 0.
        int version[4] = {-1, -1, -1, -1};
        EXPECT_EQ(os::GetModuleVersion(row.path, version), row.has) << row.path;
        if (!row.has) continue;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(version[i], row.version[i]) << row.path;
    }
}

TEST(OsModuleList, ProcessesHoldThisOne) {
    bool self = false;
    // The prefix compared is 15 characters, the length to which Linux cuts a process's short name,
    // so cut and full names both match.
    for (const auto& p : os::GetProcesses())
        if (p.id == uint32_t(getpid())) self = p.threads >= 1 && p.name.find("kv2_platform_os") == 0;
    EXPECT_TRUE(self);
}

}  // namespace
