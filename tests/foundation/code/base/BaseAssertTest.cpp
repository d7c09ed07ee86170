/*
 * Pins the text of a failed assertion's report and what follows the answer to its message box:
 * Ignore returns to the caller, Cancel ends the process. A TestMessageBoxRecorder must exist
 * before the assertion fails, since it supplies the answer and keeps the requests.
 */
#include <gtest/gtest.h>

#include "BaseAssert.h"
#include "TestMessageBox.h"

TEST(BaseAssert, ReportTextLayout) {
    EXPECT_EQ(BuildAssertReport(".\\FsFile.cpp", 18, "", nullptr),
              ".\\FsFile.cpp\n[18]\n: error: Assertment failed!");
    // An empty message still gets its "Message: " line, while the null one above leaves that line
    // out.
    EXPECT_EQ(BuildAssertReport("a.cpp", 7, "void f()", ""), "a.cpp\n[7]void f()\n: error: Assertment failed!\nMessage: ");
}

TEST(BaseAssert, IgnoreReturnsToTheCallerWithTheCriticalErrorBox) {
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    AssertFailedMsg(".\\ResMain.cpp", 93, "CResMain::BuildingGetRTS", "illegal request (Building: %u)", 42u);
    // ASSERT ends the test here if no box was requested, before the list is indexed.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    const auto& box = boxes.Requests()[0];
    EXPECT_EQ(box.title, "Critical Error");
    EXPECT_EQ(box.icon, os::MessageBoxIcon::Error);
    EXPECT_EQ(box.buttons, os::MessageBoxButtons::RetryCancel);  // no debugger attached
    EXPECT_EQ(box.text, ".\\ResMain.cpp\n[93]CResMain::BuildingGetRTS\n: error: Assertment failed!\n"
                        "Message: illegal request (Building: 42)");
    AssertFailed("x.cpp", 1, "f");
    EXPECT_EQ(boxes.Requests().size(), 2u);
}

TEST(BaseAssert, LongMessagesComeOutWhole) {
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    const std::string msg(5000, 'm');
    AssertFailedMsg("a", 1, "", "%s", msg.c_str());
    EXPECT_EQ(boxes.Requests().at(0).text.size(), std::string("a\n[1]\n: error: Assertment failed!\nMessage: ").size() + 5000);
}

TEST(BaseAssertDeathTest, CancelEndsTheProcessWithMinusOne) {
    // The recorder is made inside the statement because that runs in a child process. Exit code -1
    // arrives as 255, as only the low eight bits are kept.
    EXPECT_EXIT(
        {
            TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Cancel);
            AssertFailed("a.cpp", 1, "f");
        },
        testing::ExitedWithCode(255), "");
}
