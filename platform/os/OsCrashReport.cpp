/*
 * Turns a fatal signal into a text report at a path set beforehand, then lets the process die by
 * that same signal. InstallFatalSignalHandler routes the signals to FatalSignalHandler, where the
 * first thread to claim g_ReportingThread packs the signal data into a CrashInfo and calls
 * WriteCrashReport. That opens the file and WriteReport fills it with the date, signal, registers,
 * call stack and module list, all through SafeWriter. Buffers are static or on the stack, because
 * the crash may have struck while the heap or a lock was in use.
 */
#include "OsCrashReport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "OsSymbols.h"

namespace os {
namespace {

// An empty path means that no report is written. Fixed storage lets the handler read it without
// touching the heap.
char g_ReportPath[4096] = {};
// Kernel id of the thread that owns the report; 0 means none, as thread ids are positive. It is
// never reset, since the process ends after the report.
std::atomic<long> g_ReportingThread{0};
// Lets the handler run even when the crash is a stack overflow and the normal stack has no room
// left. It must hold the report's local buffers, which take several kilobytes.
alignas(16) char g_AltStack[256 * 1024];

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// Formats into a fixed buffer and writes it out with write(2): no allocation, no locks.
class SafeWriter {
public:
    // The descriptor is borrowed: destruction flushes the buffer but leaves closing to the caller.
    explicit SafeWriter(int fd) : m_Fd(fd) {}
    ~SafeWriter() { Flush(); }

    SafeWriter& Text(const char* text) {
        while (*text) Char(*text++);
        return *this;
    }
    SafeWriter& Char(char c) {
        if (m_Used == sizeof m_Buffer) Flush();
        m_Buffer[m_Used++] = c;
        return *this;
    }
    // Collects digits from the lowest up and prints them in reverse after the zero padding: 0x2F
    // with minDigits 8 prints 0000002F. The do-while gives zero one digit, and 16 digits cover 64
    // bits.
    SafeWriter& Hex(uint64_t value, int minDigits) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        } while (value);
        for (int i = n; i < minDigits; ++i) Char('0');
        while (n) Char(digits[--n]);
        return *this;
    }
    SafeWriter& Dec(int64_t value, int minDigits = 1) {
        // Negates in unsigned arithmetic, because the most negative int64_t has no positive
        // counterpart and negating it as signed would overflow.
        uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        if (value < 0) Char('-');
        char digits[20];
        int n = 0;
        do {
            digits[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        for (int i = n; i < minDigits; ++i) Char('0');
        while (n) Char(digits[--n]);
        return *this;
    }
    void Flush() {
        const char* p = m_Buffer;
        // write may accept only part of the data, so the loop continues behind what was taken. On
        // an error the rest is dropped and the buffer still empties, so that Char can go on.
        while (m_Used > 0) {
            const ssize_t n = ::write(m_Fd, p, m_Used);
            if (n <= 0) break;
            p += n;
            m_Used -= size_t(n);
        }
        m_Used = 0;
    }

private:
    int m_Fd;
    char m_Buffer[2048];
    size_t m_Used = 0;
};

// UTC date and time without the C library's (non-reentrant) time conversion.
void WriteDate(SafeWriter& out) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = now.tv_sec;
    int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    // The shift above moves day 0 to 1 March of year 0, which puts the leap day at the end of a
    // year. The calendar repeats every 400 years, or 146097 days.
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Removes the leap days before dividing by 365. For 1970-01-01, dayOfEra is 135080, so (135080
    // - 92 + 3 - 0) / 365 gives year 369 of era 4.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and each run of five from there has 153 days. Day 306 gives mp
    // = 1532 / 153 = 10, which is January, and day 306 - 306 + 1 = 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began in March, so they need one more:
    // 369 + 1600 + 1 = 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.Text("Datum (UTC): ").Dec(day, 2).Char('.').Dec(month, 2).Char('.').Dec(year).Char(' ');
    out.Dec(rest / 3600, 2).Char(':').Dec(rest / 60 % 60, 2).Char(':').Dec(rest % 60, 2).Char('\n');
}

void WriteRegister(SafeWriter& out, const char* label, uint64_t value) {
    // Eight digits are only the minimum; larger 64-bit values print in full.
    out.Text("\t").Text(label).Text(": 0x").Hex(value, 8).Char('\n');
}

// `returnAddress`: the frame's address follows a call, which may be the last instruction of its function
// (a call that does not return): it is looked up one byte earlier.
void WriteFrame(SafeWriter& out, int index, uintptr_t address, bool returnAddress) {
    out.Char('#').Dec(index).Text("  0x").Hex(address, 16);
    SymbolInfo symbol;
    // Only the lookup uses the earlier byte; the printed address and offsets keep the real one.
    // With a function at 0x1000 that ends in a call returning to 0x1020, the lookup at 0x101F
    // finds it and the line shows + 0x20.
    if (!LookupSymbol(returnAddress ? address - 1 : address, symbol)) {
        out.Text("  (no module)\n");
        return;
    }
    // The name can be empty when just the module is known; the module offset is then what
    // identifies the spot.
    if (symbol.name[0]) out.Text("  ").Text(symbol.name).Text(" + 0x").Hex(address - symbol.symbolAddress, 1);
    out.Text("  (").Text(symbol.modulePath).Text(" + 0x").Hex(address - symbol.moduleBase, 1).Text(")\n");
}

void WriteModules(SafeWriter& out) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // Copies the lines of mapped files; the anonymous mappings (heap, sanitizer shadow) are left out.
    char chunk[4096];
    char line[1024];
    // Kept outside the read loop because a line may begin in one chunk and end in the next.
    size_t used = 0;
    bool overlong = false;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] != '\n') {
                // Leaves one byte for the terminator. A longer line is dropped whole instead of
                // being printed cut off.
                if (used + 1 < sizeof line) line[used++] = chunk[i];
                else overlong = true;
                continue;
            }
            line[used] = '\0';
            if (!overlong && std::strchr(line, '/')) out.Text(line).Char('\n');
            used = 0;
            overlong = false;
        }
    }
    ::close(fd);
}

void WriteReport(int fd, const CrashInfo& info) {
    SafeWriter out(fd);
    out.Text("***********************************\n");
    out.Text("******* Crash report **************\n");
    out.Text("***********************************\n\n");
    WriteDate(out);
    out.Text("Process ID: ").Dec(::getpid()).Text(", thread ID: ").Dec(::syscall(SYS_gettid)).Char('\n');
    const char* signalName = GetSignalName(info.signal);
    out.Text("Signal: ").Dec(info.signal).Text(" (").Text(signalName ? signalName : "-").Text("), code ");
    out.Dec(info.code).Char('\n');

    Registers registers;
    // Without a context the registers are all zero, so the exception address below prints as 0 and
    // the register section is left out.
    const bool haveRegisters = ReadRegisters(info.context, registers);
    out.Text("\nException information #0:\n\n");
    out.Text("\tException code       : ").Text(GetExceptionCodeName(info.signal, info.code)).Char('\n');
    out.Text("\tException address    : 0x").Hex(registers.rip, 8).Char('\n');
    // Raised signals (code <= 0) carry the sender in place of an address.
    if (info.code > 0) out.Text("\tFault address        : 0x").Hex(info.faultAddress, 8).Char('\n');

    if (haveRegisters) {
        out.Text("\nRegister contents:\n\n\tInteger registers:\n");
        WriteRegister(out, "EAX          ", registers.rax);
        WriteRegister(out, "EBX          ", registers.rbx);
        WriteRegister(out, "ECX          ", registers.rcx);
        WriteRegister(out, "EDX          ", registers.rdx);
        WriteRegister(out, "EDI          ", registers.rdi);
        WriteRegister(out, "ESI          ", registers.rsi);
        WriteRegister(out, "EBP          ", registers.rbp);
        WriteRegister(out, "EIP          ", registers.rip);
        WriteRegister(out, "ESP          ", registers.rsp);
        WriteRegister(out, "Code Segment ", registers.cs);
    }

    out.Text("\nCall stack:\n\n");
    int index = 0;
    // The interrupted instruction becomes frame #0. Its address is exact and not a return address,
    // so it is looked up unchanged.
    if (haveRegisters) WriteFrame(out, index++, uintptr_t(registers.rip), false);
    void* frames[128];
    const int count = CaptureBacktrace(frames, 128);
    // Skip the handler's own frames: the walk crosses the signal frame at the faulting instruction.
    int first = 0;
    if (haveRegisters) {
        // Finds the interrupted instruction in the walk and starts behind it, as it has already
        // been printed: a match at frames[3] makes frames[4] the next line, #1. Without a match
        // all captured frames are listed, the handler's included.
        for (int i = 0; i < count; ++i) {
            const uintptr_t pc = uintptr_t(frames[i]);
            if (pc == registers.rip || pc == registers.rip + 1) {
                first = i + 1;
                break;
            }
        }
    }
    for (int i = first; i < count; ++i) WriteFrame(out, index++, uintptr_t(frames[i]), true);

    out.Text("\nLoaded modules (/proc/self/maps):\n\n");
    WriteModules(out);
}

void FatalSignalHandler(int signal, siginfo_t* siginfo, void* context) {
    const long self = ::syscall(SYS_gettid);
    long expected = 0;
    // A failed exchange leaves the current owner in `expected`. A different thread then waits,
    // while the owner itself skips a second report and goes straight to the default action.
    if (g_ReportingThread.compare_exchange_strong(expected, self)) {
        CrashInfo info;
        info.signal = signal;
        info.code = siginfo ? siginfo->si_code : 0;
        info.faultAddress = siginfo ? uintptr_t(siginfo->si_addr) : 0;
        info.context = context;
        // The result is not needed: with or without a report, the process goes on to end by the
        // signal.
        WriteCrashReport(info);
    } else if (expected != self) {
        // Another thread is writing the report and will end the process.
        for (;;) ::pause();
    }
    // Pass the signal on: the default action ends the process by this signal.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // The signal is blocked while its handler runs, so raise would only leave it pending. It is
    // unblocked after the default action is restored, so that it takes effect at once.
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached unless the signal is ignored by default
}

}  // namespace

bool ReadRegisters(const void* context, Registers& registers) {
    // Clears first, so a false result leaves zeros and not stale values.
    registers = Registers{};
    if (!context) return false;
    const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
    registers.rax = uint64_t(m.gregs[REG_RAX]);
    registers.rbx = uint64_t(m.gregs[REG_RBX]);
    registers.rcx = uint64_t(m.gregs[REG_RCX]);
    registers.rdx = uint64_t(m.gregs[REG_RDX]);
    registers.rdi = uint64_t(m.gregs[REG_RDI]);
    registers.rsi = uint64_t(m.gregs[REG_RSI]);
    registers.rbp = uint64_t(m.gregs[REG_RBP]);
    registers.rip = uint64_t(m.gregs[REG_RIP]);
    registers.rsp = uint64_t(m.gregs[REG_RSP]);
    // The kernel packs several segment selectors into this one slot; cs is the lowest 16 bits.
    registers.cs = uint64_t(m.gregs[REG_CSGSFS]) & 0xFFFF;
    return true;
}

// The values describe the point of the getcontext call in here, not a crash. If that call fails,
// all registers are zero.
void CaptureRegisters(Registers& registers) {
    ucontext_t context;
    if (::getcontext(&context) != 0) {
        registers = Registers{};
        return;
    }
    ReadRegisters(&context, registers);
    // getcontext does not save the segment registers.
    uint16_t cs = 0;
    asm("mov %%cs, %0" : "=r"(cs));
    registers.cs = cs;
}

// Covers the signals in kFatalSignals; for others the null result makes the report print a dash.
const char* GetSignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return nullptr;
    }
}

// Code values are reused between signals, so they are only compared after the signal is known. The
// result is never null and can go directly to SafeWriter::Text.
const char* GetExceptionCodeName(int signal, int code) {
    switch (signal) {
        case SIGSEGV: return "EXCEPTION_ACCESS_VIOLATION";
        case SIGBUS: return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
        case SIGTRAP: return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION"
                                                             : "EXCEPTION_ILLEGAL_INSTRUCTION";
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
                case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW";
                case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
                case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW";
                case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW";
                case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT";
                case FPE_FLTINV: return "EXCEPTION_FLT_INVALID_OPERATION";
                // FPE_FLTSUB stands for a subscript out of range, hence the array bounds name
                // among the arithmetic ones.
                case FPE_FLTSUB: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
                default: return "- Unknown -";
            }
        default: return "- Unknown -";
    }
}

bool SetCrashReportPath(const char* path) {
    const size_t length = path ? std::strlen(path) : 0;
    // The terminator needs a byte too, so 4095 characters is the longest path. A longer one is
    // refused and the earlier path stays; null or an empty string clears it.
    if (length >= sizeof g_ReportPath) return false;
    if (length) std::memcpy(g_ReportPath, path, length);
    g_ReportPath[length] = '\0';
    return true;
}

const char* GetCrashReportPath() { return g_ReportPath; }

void InstallFatalSignalHandler() {
    // Runs before the handlers are installed, so this preparation happens in normal context and
    // not inside a crash.
    PrepareBacktrace();

    // An alternate stack applies to the calling thread alone; on threads without one, SA_ONSTACK
    // has no effect and the handler uses their normal stack.
    stack_t stack{};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = FatalSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    // Blocks the whole set while the handler runs, so a different fatal signal cannot start a
    // nested handler on the same thread.
    for (int signal : kFatalSignals) ::sigaddset(&action.sa_mask, signal);
    for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}

bool WriteCrashReport(const CrashInfo& info) {
    if (!g_ReportPath[0]) return false;
    // Truncates, so a new report replaces the previous one at this path.
    const int fd = ::open(g_ReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The writer lives inside this call, so its last buffered text is flushed before the
    // descriptor is closed.
    WriteReport(fd, info);
    ::close(fd);
    return true;
}

}  // namespace os
