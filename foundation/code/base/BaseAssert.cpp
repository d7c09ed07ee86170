#include "BaseAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "OsDebug.h"
#include "OsMessageBox.h"

namespace {
void ShowAndAct(const std::string& report) {
    const bool debugger = os::IsDebuggerPresent();
    os::MessageBoxRequest request;
    request.title = "Critical Error";
    request.text = report;
    request.icon = os::MessageBoxIcon::Error;
    request.buttons = debugger ? os::MessageBoxButtons::AbortRetryIgnore : os::MessageBoxButtons::RetryCancel;
    switch (os::ShowMessageBox(request)) {
        case os::MessageBoxAnswer::Retry: os::DebugBreak(); return;
        // Only offered with a debugger attached; a test's handler may give it to let the caller go on.
        case os::MessageBoxAnswer::Ignore: return;
        default: std::exit(-1);
    }
}

std::string FormatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> buffer(size_t(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), size_t(n));
}
}  // namespace

std::string BuildAssertReport(const char* sourceFile, int line, const char* function, const char* message) {
    std::string text = sourceFile ? sourceFile : "";
    text += "\n[" + std::to_string(line) + "]";
    text += function ? function : "";
    text += "\n: error: Assertment failed!";
    if (message) {
        text += "\nMessage: ";
        text += message;
    }
    return text;
}

void AssertFailed(const char* sourceFile, int line, const char* function) {
    ShowAndAct(BuildAssertReport(sourceFile, line, function, nullptr));
}

void AssertFailedMsg(const char* sourceFile, int line, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format ? format : "", args);
    va_end(args);
    ShowAndAct(BuildAssertReport(sourceFile, line, function, message.c_str()));
}
