#pragma once

#include <string>

namespace os {
struct CrashInfo;
}

// A readable report of a thread's call stack, registers, the running processes and the loaded modules,
// written into the log (level INFO, module "CRASH") by the constructors. The editor never makes one; it is
// a developer's tool. Symbol names come from the modules' symbol tables; source lines are not reported.
// Throws nothing beyond std::bad_alloc.
class CCallStack {
public:
    // A report of the calling thread.
    explicit CCallStack(const char* comment = nullptr);
    // A report of a fatal signal, from its context (call it from the handler's thread).
    explicit CCallStack(const os::CrashInfo& info, const char* comment = nullptr);
    virtual ~CCallStack();

    CCallStack(const CCallStack&) = delete;
    CCallStack& operator=(const CCallStack&) = delete;

    // The report text as the constructors log it (without the leading line break); `info` nullptr for the
    // calling thread.
    static std::string BuildReport(const os::CrashInfo* info, const char* comment);

    // The symbol search path: the working folder, the program's folder, then "_NT_SYMBOL_PATH",
    // "_NT_ALTERNATE_SYMBOL_PATH" and "SYSTEMROOT" where set, joined with ";".
    static std::string GetSymbolSearchPath();
    // "ns::Class::Method" from "ns::Class::Method(int) const": the demangled name without parameters.
    static std::string NameOnly(const std::string& fullName);
};
