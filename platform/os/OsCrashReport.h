#pragma once

#include <cstdint>

namespace os {

// What a fatal signal tells about the failure: the counterpart of an exception record with its context.
struct CrashInfo {
    int signal = 0;
    int code = 0;  // the signal's si_code
    uintptr_t faultAddress = 0;  // si_addr: the faulting memory address or instruction
    const void* context = nullptr;  // the handler's ucontext_t; nullptr when there is none
};

// The x86-64 integer registers of a context.
struct Registers {
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rdi = 0, rsi = 0, rbp = 0, rip = 0, rsp = 0;
    uint64_t cs = 0;
};

// From a ucontext_t; false (and zeros) for nullptr.
bool ReadRegisters(const void* context, Registers& registers);
// The calling thread's registers, taken inside this call.
void CaptureRegisters(Registers& registers);

// The name the crash reports give the failure: "EXCEPTION_ACCESS_VIOLATION" for SIGSEGV,
// "EXCEPTION_BREAKPOINT" for SIGTRAP, the floating-point and integer names for SIGFPE by code, and so on;
// "- Unknown -" for a signal without such a name (SIGABRT). Async-signal-safe.
const char* GetExceptionCodeName(int signal, int code);
// "SIGSEGV", ...; nullptr for a signal not handled here. Async-signal-safe.
const char* GetSignalName(int signal);

// The file the crash report goes to. Set it before any crash: the handler cannot compute paths. Paths of
// 4,096 bytes or more are refused (false) and leave the previous path. Not thread-safe against a crash
// happening at the same moment.
bool SetCrashReportPath(const char* path);
// The current path; empty when none is set.
const char* GetCrashReportPath();

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGTRAP, with an alternate stack for
// the calling thread (so a stack overflow on it is reported too). The handler writes the crash report, then
// restores the default action and raises the signal again, so the process ends by that signal. A second
// thread that crashes while a report is written waits for the process to end.
void InstallFatalSignalHandler();

// Writes the crash report to the path set before: signal, fault address, registers, the call stack with
// symbol names where the modules have them, and the loaded modules from /proc/self/maps. The file is created
// anew. Async-signal-safe. False when no path is set or the file cannot be created.
bool WriteCrashReport(const CrashInfo& info);

}  // namespace os
