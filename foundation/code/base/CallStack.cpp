/*
 * Builds a text report about the process, for a crash or on demand, and the constructors write it
 * to the debug log. BuildReport joins the sections in a fixed order, from date and comment to the
 * call stack. With crash data the registers come from the signal context and also give the stack
 * section its first frame; otherwise they are captured from the running code. The section helpers
 * append to one string, so the log receives the report in a single call once it is complete.
 */
#include "CallStack.h"

#include <cxxabi.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "DbgLogger.h"
#include "OsCrashReport.h"
#include "OsModuleList.h"
#include "OsSymbols.h"

namespace {

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first pass only measures but uses up its argument list, so it gets a copy and the second
    // pass the original.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        const size_t at = out.size();
        // vsnprintf also writes a terminating zero: the extra byte makes room for it and the
        // second resize removes it.
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, format, args);
        out.resize(at + size_t(n));
    }
    va_end(args);
}

// The demangler allocates its text with malloc, hence std::free as the deleter. Names it cannot
// decode, such as those of plain C functions, come back unchanged.
std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

void AppendException(std::string& out, const os::CrashInfo& info) {
    os::Registers registers;
    os::ReadRegisters(info.context, registers);
    Append(out, "\nException information #%d:\n\n", 0);
    Append(out, "\tException code       : %s\n", os::GetExceptionCodeName(info.signal, info.code));
    Append(out, "\tException flags      : %d\n", 0);
    Append(out, "\tException address    : 0x%.8llX\n", static_cast<unsigned long long>(registers.rip));
    // As for an access violation record: whether the access wrote, and the address.
    std::vector<unsigned long long> parameters;
    // For other signals the count is 0 and the array line stays empty.
    if (info.signal == SIGSEGV || info.signal == SIGBUS) {
        unsigned long long wrote = 0;
        // Bit 1 of the x86 page-fault error code is set for a write: code 6 gives 1, code 4 gives
        // 0. The values print in decimal, so a write to 0x10 shows as "1 16".
        if (info.context)
            wrote = (static_cast<const ucontext_t*>(info.context)->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
        parameters = {wrote, static_cast<unsigned long long>(info.faultAddress)};
    }
    Append(out, "\tException parameters : %d\n", int(parameters.size()));
    out += "\tException info array : ";
    for (unsigned long long p : parameters) Append(out, "%llu ", p);
    out += "\n";
}

// The labels are the 32-bit names, the values the full 64-bit registers: the .8 is a minimum, so
// 0x7F0012345678 prints all twelve digits.
void AppendRegisters(std::string& out, const os::Registers& r) {
    out += "\nRegister contents:\n\n";
    out += "\tInteger registers:\n";
    const struct {
        const char* label;
        uint64_t value;
    } lines[] = {{"EAX", r.rax}, {"EBX", r.rbx}, {"ECX", r.rcx}, {"EDX", r.rdx}, {"EDI", r.rdi},
                 {"ESI", r.rsi}, {"EBP", r.rbp}, {"EIP", r.rip}, {"ESP", r.rsp}};
    for (const auto& line : lines)
        Append(out, "\t%-13s: 0x%.8llX\n", line.label, static_cast<unsigned long long>(line.value));
    Append(out, "\tCode Segment : 0x%.8llX\n\n", static_cast<unsigned long long>(r.cs));
}

void AppendProcesses(std::string& out) {
    out += "Folgende Prozesse sind aktiv...\n\n";
    Append(out, "%-20s %-20s %-20s\n\n", "Process:", "# Threads:", "Process ID:");
    // With precision 0 a thread count of 0 prints as blanks.
    for (const os::ProcessInfo& p : os::GetProcesses())
        Append(out, "%-20s %10.0d           0x%-20.8X\n", p.name.c_str(), int(p.threads), unsigned(p.id));
}

void AppendModules(std::string& out) {
    out += "\nFolgende Module sind geladen...\n\n";
    Append(out, "%-20s %-20s %-20s %-20s %-50s\n\n", "Module:", "Base Address:", "Size (Bytes):", "Symbols loaded:",
           "Module path (Version):");
    for (const os::ModuleInfo& m : os::GetLoadedModules()) {
        Append(out, "%-20s 0x%-18.8llX %10d ", m.name.c_str(), static_cast<unsigned long long>(m.base), int(m.size));
        out += std::string(17, ' ') + (os::HasSymbolTable(m.path.c_str()) ? "ok" : "-");
        out += std::string(12, ' ') + m.path;
        int version[4];
        if (os::GetModuleVersion(m.path, version))
            Append(out, " (%d.%d.%d.%d)\n", version[0], version[1], version[2], version[3]);
        else
            out += " (-)\n";
    }
}

// A return address may lie just past a call that does not return, outside its function: such addresses
// are looked up one byte earlier.
void AppendFrame(std::string& out, int index, uintptr_t pc, bool returnAddress) {
    Append(out, "Stack-Frame: %d\n", index);
    if (pc == 0) {
        out += "(-nosymbols- PC == 0)\n";
        return;
    }
    os::SymbolInfo symbol;
    // The frame line is already written, so an address without a symbol still shows its number in
    // the list.
    if (!os::LookupSymbol(returnAddress ? pc - 1 : pc, symbol) || !symbol.name[0]) return;
    const std::string full = Demangle(symbol.name);
    Append(out, "\t\tUndecorated name      : %s", CCallStack::NameOnly(full).c_str());
    // Measured from the real address, not the one looked up: a function at 0x1000 with return
    // address 0x1010 shows +16.
    const long displacement = long(pc - symbol.symbolAddress);
    if (displacement != 0) Append(out, " %+ld bytes displacement", displacement);
    out += "\n";
    Append(out, "\t\tUndecorated full name : %s\n", full.c_str());
    Append(out, "\t\tDecorated name        : %s\n", symbol.name);
}

void AppendStack(std::string& out, const os::CrashInfo* info, const os::Registers& registers) {
    out += "\nAktueller Call-Stack...\n\n";
    void* frames[128];
    const int count = os::CaptureBacktrace(frames, 128);
    int first = 0, index = 0;
    if (info) {
        // Start at the faulting instruction: the unwinder crosses the signal frame there.
        AppendFrame(out, index++, uintptr_t(registers.rip), false);
        // Drops the frames that lie above the fault in the trace. For h1, h2, rip, a, b, first
        // becomes 3 and the list reads rip, a, b, numbered 0 to 2. Without a match first stays 0
        // and the whole trace follows the faulting frame.
        for (int i = 0; i < count; ++i) {
            if (uintptr_t(frames[i]) == registers.rip || uintptr_t(frames[i]) == registers.rip + 1) {
                first = i + 1;
                break;
            }
        }
    }
    for (int i = first; i < count; ++i) AppendFrame(out, index++, uintptr_t(frames[i]), true);
}

}  // namespace

// Cuts at the first parenthesis outside template arguments: "std::vector<int (*)(char)>::clear()"
// becomes "std::vector<int (*)(char)>::clear". A name without such a parenthesis comes back whole.
std::string CCallStack::NameOnly(const std::string& fullName) {
    static const std::string anonymous = "(anonymous namespace)";
    int angle = 0;
    for (size_t i = 0; i < fullName.size(); ++i) {
        const char c = fullName[i];
        if (c == '<') ++angle;
        else if (c == '>' && angle > 0) --angle;
        else if (c == '(' && angle == 0) {
            if (fullName.compare(i, anonymous.size(), anonymous) == 0) {
                // This parenthesis belongs to the name, so i moves to its closing one and the loop
                // steps past it.
                i += anonymous.size() - 1;
                continue;
            }
            return fullName.substr(0, i);
        }
    }
    return fullName;
}

// Serves as text for the report; the symbol lookups above are not given this path. Variables that
// are not set are left out.
std::string CCallStack::GetSymbolSearchPath() {
    std::vector<std::string> parts;
    std::error_code ec;
    // The error_code overloads report failure without throwing. A failed query leaves an empty
    // entry, so two semicolons can follow each other.
    parts.push_back(std::filesystem::current_path(ec).string());
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    parts.push_back(ec ? std::string() : program.parent_path().string());
    for (const char* name : {"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH", "SYSTEMROOT"}) {
        if (const char* value = std::getenv(name)) parts.emplace_back(value);
    }
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) path += (i ? ";" : "") + parts[i];
    return path;
}

// A null info means a report on demand: it has no exception section, and the stack begins with the
// captured trace. A null comment omits its line.
std::string CCallStack::BuildReport(const os::CrashInfo* info, const char* comment) {
    std::string out;
    out += "***********************************\n";
    out += "******* CallStack (Start) *********\n";
    out += "***********************************\n\n";

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so another thread's conversion cannot overwrite
    // it.
    localtime_r(&now, &local);
    Append(out, "Datum: %.2d.%.2d.%d %.2d:%.2d:%.2d\n", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
           local.tm_hour, local.tm_min, local.tm_sec);
    if (comment) Append(out, "Kommentar: \"%s\"\n", comment);

    os::Registers registers;
    if (info) {
        AppendException(out, *info);
        os::ReadRegisters(info->context, registers);
    } else {
        os::CaptureRegisters(registers);
    }
    AppendRegisters(out, registers);
    Append(out, "Symbol-Such-Pfade: %s\n\n", GetSymbolSearchPath().c_str());
    AppendProcesses(out);
    AppendModules(out);
    AppendStack(out, info, registers);

    out += "\n***********************************\n";
    out += "******* CallStack (Ende)  *********\n";
    out += "***********************************\n\n";
    return out;
}

// The leading newline starts the banner on a line of its own in the log.
CCallStack::CCallStack(const char* comment) {
    CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_INFO, "CRASH", "\n" + BuildReport(nullptr, comment));
}

CCallStack::CCallStack(const os::CrashInfo& info, const char* comment) {
    CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_INFO, "CRASH", "\n" + BuildReport(&info, comment));
}

CCallStack::~CCallStack() = default;
