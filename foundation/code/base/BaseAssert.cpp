/*
 * Turns a failed check into one report that goes to the log and to a message box, then exits,
 * breaks or returns depending on the answer. Both entry points build the text with
 * BuildAssertReport and pass it to LogReport, ShowBox and Act; the variant with a format first
 * expands its arguments through FormatMessage. No state is kept here between calls.
 */
#include "BaseAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CrashDump.h"
#include "DbgLogger.h"
#include "OsDebug.h"
#include "OsMessageBox.h"

namespace {
void LogReport(const std::string& report) {
    // The logger contains its own write failures; anything else it throws must not escape the reporter.
    try {
        CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_ERROR, "SYS", report);
    } catch (...) {
    }
}

os::MessageBoxAnswer ShowBox(const std::string& report) {
    const bool debugger = os::IsDebuggerPresent();
    os::MessageBoxRequest request;
    request.title = "Critical Error";
    request.text = report;
    request.icon = os::MessageBoxIcon::Error;
    request.buttons = debugger ? os::MessageBoxButtons::AbortRetryIgnore : os::MessageBoxButtons::RetryCancel;
    return os::ShowMessageBox(request);
}

void Act(os::MessageBoxAnswer answer) {
    switch (answer) {
        // Without a debugger the break ends the process through the fatal-signal handler (crash report).
        case os::MessageBoxAnswer::Retry: os::DebugBreak(); return;
        // Only offered with a debugger attached; a test's handler may give it to let the caller go on.
        case os::MessageBoxAnswer::Ignore: return;
        // Abort, Cancel and any other answer end here. std::exit runs static destructors and
        // atexit handlers but does not unwind the callers' locals.
        default: std::exit(-1);
    }
}

std::string FormatMessage(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up the copy, because a va_list cannot be read twice. "%d items" with
    // 12 gives n = 8, so the buffer takes 9 bytes with the terminator.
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
    // Tests for null, not for emptiness: AssertFailedMsg passes a string in either case, so an
    // empty one still adds the "Message: " line.
    if (message) {
        text += "\nMessage: ";
        text += message;
    }
    return text;
}

void AssertFailed(const char* sourceFile, int line, const char* function) {
    const std::string report = BuildAssertReport(sourceFile, line, function, nullptr);
    LogReport(report);
    const os::MessageBoxAnswer answer = ShowBox(report);
    WriteCrashDump(nullptr);
    Act(answer);
}

void AssertFailedMsg(const char* sourceFile, int line, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format ? format : "", args);
    va_end(args);
    const std::string report = BuildAssertReport(sourceFile, line, function, message.c_str());
    LogReport(report);
    WriteCrashDump(nullptr);
    Act(ShowBox(report));
}
