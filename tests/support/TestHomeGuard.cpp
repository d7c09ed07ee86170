// Linked into every test binary (kv2_add_test), which it gives the computer player's services and the script
// host (maps need them). For the whole run HOME, the documents folder and the working
// directory point into a temporary folder, so a test binary started by hand writes its log, configuration and
// crash reports there and never into the user's home. Tests that need a home of their own nest a
// TestScopedHome inside this one.
#include <gtest/gtest.h>

#include "AiChiefsServices.h"
#include "ScriptServices.h"
#include "TestTempDir.h"

namespace {

// Plain pointers, released only by TearDown: a forked child (TestRunChild) that exits normally destroys the
// environments too, and must neither remove the parent's folder nor count the objects as leaks.
TestTempDir* g_Dir = nullptr;
TestScopedHome* g_Home = nullptr;

class CTestHomeGuard : public ::testing::Environment {
public:
    void SetUp() override {
        g_Dir = new TestTempDir();
        g_Home = new TestScopedHome(g_Dir->Path());
    }
    void TearDown() override {
        delete g_Home;
        g_Home = nullptr;
        delete g_Dir;
        g_Dir = nullptr;
    }
};

// Every map made or read needs the computer player's data store and a script host; install them before any
// test runs.
[[maybe_unused]] const bool g_EngineServicesInstalled = (AiChiefsInstallServices(), ScriptInstallServices(), true);

[[maybe_unused]] ::testing::Environment* const g_HomeGuard = ::testing::AddGlobalTestEnvironment(new CTestHomeGuard);

}  // namespace
