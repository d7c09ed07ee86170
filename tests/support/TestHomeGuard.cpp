// Linked into every test binary (kv2_add_test): for the whole run HOME, the documents folder and the working
// directory point into a temporary folder, so a test binary started by hand writes its log, configuration and
// crash reports there and never into the user's home. Tests that need a home of their own nest a
// TestScopedHome inside this one.
#include <gtest/gtest.h>

#include <memory>

#include "TestTempDir.h"

namespace {

class CTestHomeGuard : public ::testing::Environment {
public:
    void SetUp() override {
        m_Dir = std::make_unique<TestTempDir>();
        m_Home = std::make_unique<TestScopedHome>(m_Dir->Path());
    }
    void TearDown() override {
        m_Home.reset();
        m_Dir.reset();
    }

private:
    std::unique_ptr<TestTempDir> m_Dir;
    std::unique_ptr<TestScopedHome> m_Home;
};

[[maybe_unused]] ::testing::Environment* const g_HomeGuard = ::testing::AddGlobalTestEnvironment(new CTestHomeGuard);

}  // namespace
