/*
 * Checks the hub's life cycle and its folder lookups: one shared instance until a release, a root
 * name for each type from 0 to 3, and a message box with empty text for a type past them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdProductHub.h"
#include "TestMessageBox.h"

namespace {

class EdProductHubTest : public ::testing::Test {
protected:
    // Releasing after each test makes the next one build its own hub on first access.
    ~EdProductHubTest() override { CEdProductHub::Release(); }
};

TEST_F(EdProductHubTest, NamesTheFourRootsAndOffersBaseAndFirstAddon) {
    const CEdProductHub& hub = CEdProductHub::GetInstance();
    EXPECT_EQ(&hub, &CEdProductHub::GetInstance());
    const char* names[] = {"base", "addon1", "addon2", "mod"};
    for (uint32_t type = 0; type < 4; ++type)
        EXPECT_EQ(hub.GetString(CEdProductHub::TProductType(type)), names[type]) << type;
    EXPECT_EQ(hub.GetProductFolder(), "addon1");
    EXPECT_EQ(hub.GetBaseFolder(), "base");
    // The list is narrower than the lookup: "addon2" and "mod" have names but are not offered.
    EXPECT_EQ(hub.GetProductList(), (std::vector<std::string>{"base", "addon1"}));
}

TEST_F(EdProductHubTest, TypeAboveThreeIsReportedAndGivesEmptyText) {
    TestMessageBoxRecorder boxes;
    const std::string name = CEdProductHub::GetInstance().GetString(CEdProductHub::TProductType(4));
    EXPECT_EQ(name, "");
    // Stops here on a wrong count, since the next line indexes the first request.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    const std::string& text = boxes.Requests()[0].text;
    EXPECT_NE(text.find("EdProductHub\n[42]CEdProductHub::GetString"), std::string::npos) << text;
    EXPECT_NE(text.find("Message: _Type 4 to high"), std::string::npos) << text;
}

TEST_F(EdProductHubTest, ReleaseLetsTheNextAccessBuildANewHub) {
    CEdProductHub::GetInstance();
    CEdProductHub::Release();
    CEdProductHub::Release();  // a second release finds nothing to delete
    EXPECT_EQ(CEdProductHub::GetInstance().GetProductFolder(), "addon1");
}

}  // namespace
