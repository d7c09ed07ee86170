#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// What the loaded modules say about one code address. Fixed buffers: filled without allocating.
struct SymbolInfo {
    char modulePath[512] = {};  // empty when no file-backed mapping holds the address
    uintptr_t moduleBase = 0;  // lowest address the module is mapped at
    char name[1024] = {};  // the symbol as the binary stores it (mangled); empty when none covers it
    uintptr_t symbolAddress = 0;  // run-time address of the symbol's first byte
};

// Looks the address up in /proc/self/maps and in the symbol tables (.symtab, else .dynsym) of the module's
// ELF file, read with open/pread only. Async-signal-safe; never throws. False when no module holds the
// address; true otherwise, with `name` empty when the module has no symbol covering it.
bool LookupSymbol(uintptr_t address, SymbolInfo& info);

// True when the ELF file at `path` has a symbol table (.symtab or .dynsym) with entries. Async-signal-safe.
bool HasSymbolTable(const char* path);

// Captures up to `maxFrames` return addresses of the calling thread, innermost first. Call
// PrepareBacktrace once outside a signal handler first: the unwinder loads its library on its first use,
// which must not happen inside a handler.
int CaptureBacktrace(void** frames, int maxFrames);
void PrepareBacktrace();

}  // namespace os
