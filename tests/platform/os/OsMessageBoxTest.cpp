/*
 * Checks what message boxes answer with and without a handler installed, and that no debugger is
 * reported. Without a handler the answer is the one that closing the box would give, and the text
 * goes to stderr, so those calls run under gtest's capture.
 */
#include <gtest/gtest.h>

#include "OsDebug.h"
#include "OsMessageBox.h"
#include "TestMessageBox.h"

TEST(OsMessageBox, CloseAnswerIsCancelWhereABoxHasCancel) {
    using B = os::MessageBoxButtons;
    using A = os::MessageBoxAnswer;
    const std::pair<B, A> table[] = {{B::Ok, A::Ok},           {B::OkCancel, A::Cancel},
                                     {B::RetryCancel, A::Cancel}, {B::YesNoCancel, A::Cancel},
                                     {B::YesNo, A::No},        {B::AbortRetryIgnore, A::Abort}};
    // Without a Cancel button the answer is that of another button: Ok, No or Abort.
    for (auto [buttons, answer] : table) EXPECT_EQ(os::CloseAnswer(buttons), answer);
}

TEST(OsMessageBox, WithoutHandlerAnswersAsClosingTheBox) {
    os::MessageBoxRequest request{"Title", "Text", os::MessageBoxButtons::RetryCancel, os::MessageBoxIcon::Error};
    testing::internal::CaptureStderr();
    EXPECT_EQ(os::ShowMessageBox(request), os::MessageBoxAnswer::Cancel);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Text"), std::string::npos);
}

TEST(OsMessageBox, RecorderSeesRequestsAndRestoresPreviousHandler) {
    {
        // Set to Retry, which closing this box would not give, so the answer proves that the
        // recorder was asked.
        TestMessageBoxRecorder recorder(os::MessageBoxAnswer::Retry);
        EXPECT_EQ(os::ShowMessageBox({"T", "X", os::MessageBoxButtons::RetryCancel, os::MessageBoxIcon::Error}),
                  os::MessageBoxAnswer::Retry);
        ASSERT_EQ(recorder.Requests().size(), 1u);
        EXPECT_EQ(recorder.Requests()[0].title, "T");
    }
    testing::internal::CaptureStderr();
    // The recorder's scope has ended, so the answer is Ok again and no longer its Retry.
    EXPECT_EQ(os::ShowMessageBox({"T", "X", os::MessageBoxButtons::Ok, os::MessageBoxIcon::None}),
              os::MessageBoxAnswer::Ok);
    // Ends the capture and drops the text.
    testing::internal::GetCapturedStderr();
}

TEST(OsDebug, NoDebuggerUnderTest) {
    // The suite runs without a tracer; under gdb this is expected to fail.
    EXPECT_FALSE(os::IsDebuggerPresent());
}
