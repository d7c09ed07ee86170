#pragma once

namespace os {
struct CrashInfo;
}

// Writes the crash report "crashdata.mdmp" into the diagnostics folder for a fatal signal; does nothing
// without one (the call every critical-error report makes). Never throws.
void WriteCrashDump(const os::CrashInfo* info);

// Fixes the diagnostics folder (the user's game folder with its "Diag" folder, created when
// missing) and the dump path in it, then installs the fatal-signal handler: SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT and SIGTRAP write "crashdata.mdmp" and end the process by the signal. Call once at start-up on the
// main thread. False when the folder cannot be made (the handler is still installed, without a path).
bool InstallCrashDumpHandler();
