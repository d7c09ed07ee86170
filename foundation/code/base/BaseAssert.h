#pragma once

#include <string>

// The critical-error reporter. Builds the report text, logs it (level ERROR, module "SYS"), runs the
// crash-dump writer without a signal (which writes nothing), shows the "Critical Error" box and acts on the
// answer: the process exits with -1 (Abort, Cancel), breaks into the debugger (Retry; without one the break
// ends the process with a crash report) or returns to the caller (Ignore, only offered while a debugger is
// attached), whose own fallback then runs. AssertFailedMsg writes the dump before the box, AssertFailed
// after the answer. Never throws.
// Callers pass the source name and line the system's texts give (".\\FsFile.cpp", 288), not __FILE__.
void AssertFailed(const char* sourceFile, int line, const char* function);
void AssertFailedMsg(const char* sourceFile, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// "<file>\n[<line>]<function>\n: error: Assertment failed!" and, with a message, "\nMessage: <message>".
std::string BuildAssertReport(const char* sourceFile, int line, const char* function, const char* message);
