/*
 * Turns a run-time code address into a module path, a load base and a symbol name, working in
 * stack buffers and the caller's struct. LookupSymbol finds the mapping that holds the address,
 * converts the address to a file offset and then, through the ELF segments, to a link-time
 * address, and searches the symbol tables for a function covering it. HasSymbolTable shares the
 * header and section readers. Symbols are compared in link-time addresses, and the hit is shifted
 * back to run time at the end.
 */
#include "OsSymbols.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace os {
namespace {

// Reads /proc/self/maps line by line into a fixed buffer; calls `visit(line)` until it returns false.
template <typename Visit>
void ForEachMapsLine(Visit&& visit) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char chunk[4096];
    char line[1024];
    size_t used = 0;
    bool overlong = false;  // a line longer than the buffer is skipped whole
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c != '\n') {
                if (used + 1 < sizeof line) line[used++] = c;
                else overlong = true;
                continue;
            }
            line[used] = '\0';
            // An overlong line counts as a wish to go on without being visited, because the buffer
            // holds only its first 1023 characters.
            const bool keepGoing = overlong || visit(line);
            used = 0;
            overlong = false;
            if (!keepGoing) {
                ::close(fd);
                return;
            }
        }
    }
    ::close(fd);
}

// Stops at the first character that is no hex digit and returns its position, so the caller can
// check the separator. Without any digit the value is 0 and the pointer has not moved.
const char* ParseHex(const char* p, uintptr_t& value) {
    value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') value = value * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + uintptr_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') value = value * 16 + uintptr_t(c - 'A' + 10);
        else return p;
    }
}

struct MapsLine {
    uintptr_t start = 0, end = 0, offset = 0;
    const char* path = "";  // points into the line
};

const char* SkipField(const char* p) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    return p;
}

// "start-end perms offset dev inode   path"
bool ParseMapsLine(const char* line, MapsLine& out) {
    const char* p = ParseHex(line, out.start);
    if (*p != '-') return false;
    p = ParseHex(p + 1, out.end);
    p = SkipField(p);  // perms
    p = ParseHex(p, out.offset);
    // The first call starts at the blank after the offset and ends on the inode; the second passes
    // the inode and its padding. The path is then the rest of the line, spaces included, or empty
    // for an unnamed mapping.
    p = SkipField(SkipField(p));  // dev, inode
    out.path = p;
    return true;
}

// Succeeds only when all of `size` was read: short reads are continued, while an error or the end
// of the file fails. pread takes its own offset, so calls need no order.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    char* dst = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, dst, size, off_t(offset));
        if (n <= 0) return false;
        dst += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

bool ReadElfHeader(int fd, Elf64_Ehdr& header) {
    if (!ReadAt(fd, &header, sizeof header, 0)) return false;
    // The entry sizes must match the structs, because the readers below step through the section
    // and program headers in units of those structs.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_shentsize == sizeof(Elf64_Shdr) && header.e_phentsize == sizeof(Elf64_Phdr);
}

// The link-time address of the byte at `fileOffset`, through the loadable segments.
bool FileOffsetToVirtual(int fd, const Elf64_Ehdr& header, uint64_t fileOffset, uint64_t& vaddr) {
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        if (!ReadAt(fd, &ph, sizeof ph, header.e_phoff + uint64_t(i) * sizeof ph)) return false;
        if (ph.p_type != PT_LOAD) continue;
        if (fileOffset >= ph.p_offset && fileOffset < ph.p_offset + ph.p_filesz) {
            // With p_offset 0x1000 and p_vaddr 0x2000, file offset 0x1234 becomes 0x2234. Bytes
            // past p_filesz have no place in the file, so the test above leaves them out.
            vaddr = ph.p_vaddr + (fileOffset - ph.p_offset);
            return true;
        }
    }
    return false;
}

// Finds the section of `type`; false when there is none or it is empty.
bool FindSection(int fd, const Elf64_Ehdr& header, uint32_t type, Elf64_Shdr& section) {
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        if (!ReadAt(fd, &section, sizeof section, header.e_shoff + uint64_t(i) * sizeof section)) return false;
        // Callers pass only symbol table types, so the entry size is checked against Elf64_Sym and
        // one whole entry is the least accepted.
        if (section.sh_type == type && section.sh_entsize == sizeof(Elf64_Sym) && section.sh_size >= sizeof(Elf64_Sym))
            return true;
    }
    return false;
}

// The function symbol of the table whose extent holds `vaddr`; its name goes to `name`.
bool FindCoveringSymbol(int fd, const Elf64_Ehdr& header, const Elf64_Shdr& table, uint64_t vaddr, char* name,
                        size_t nameSize, uint64_t& symbolValue) {
    Elf64_Shdr strings;
    if (table.sh_link >= header.e_shnum ||
        !ReadAt(fd, &strings, sizeof strings, header.e_shoff + uint64_t(table.sh_link) * sizeof strings))
        return false;

    bool found = false;
    Elf64_Sym best{};
    // Symbols are read 128 at a time, which bounds the stack use and saves a system call per
    // symbol.
    Elf64_Sym batch[128];
    const uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    for (uint64_t first = 0; first < count; first += 128) {
        const uint64_t n = count - first < 128 ? count - first : 128;
        if (!ReadAt(fd, batch, size_t(n) * sizeof(Elf64_Sym), table.sh_offset + first * sizeof(Elf64_Sym))) break;
        for (uint64_t i = 0; i < n; ++i) {
            const Elf64_Sym& s = batch[i];
            const unsigned type = ELF64_ST_TYPE(s.st_info);
            if ((type != STT_FUNC && type != STT_GNU_IFUNC) || s.st_shndx == SHN_UNDEF) continue;
            // The first test keeps the unsigned subtraction from wrapping. A symbol of size 0
            // covers just its first byte.
            if (vaddr < s.st_value || vaddr - s.st_value >= (s.st_size ? s.st_size : 1)) continue;
            // Prefer a global name over a local alias of the same code.
            if (!found || ELF64_ST_BIND(s.st_info) != STB_LOCAL) best = s;
            found = true;
        }
    }
    if (!found || best.st_name >= strings.sh_size) return false;
    const uint64_t available = strings.sh_size - best.st_name;
    // The length of the name is unknown, so as much as fits is read, up to the end of the string
    // table. The name's own terminator ends it within the buffer; a longer name is cut.
    const size_t want = available < nameSize - 1 ? size_t(available) : nameSize - 1;
    if (!ReadAt(fd, name, want, strings.sh_offset + best.st_name)) return false;
    name[want] = '\0';
    symbolValue = best.st_value;
    return true;
}

void CopyBounded(char* dst, size_t size, const char* src) {
    size_t i = 0;
    for (; i + 1 < size && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

}  // namespace

bool LookupSymbol(uintptr_t address, SymbolInfo& info) {
    info.modulePath[0] = '\0';
    info.name[0] = '\0';
    info.moduleBase = 0;
    info.symbolAddress = 0;

    // The mapping holding the address, then the lowest mapping of the same file (the module's base).
    uintptr_t mapStart = 0, mapOffset = 0;
    bool found = false;
    ForEachMapsLine([&](const char* line) {
        MapsLine m;
        if (!ParseMapsLine(line, m) || m.path[0] != '/') return true;
        if (address >= m.start && address < m.end) {
            CopyBounded(info.modulePath, sizeof info.modulePath, m.path);
            mapStart = m.start;
            mapOffset = m.offset;
            found = true;
            return false;
        }
        return true;
    });
    if (!found) return false;
    // Stays the answer when the second pass finds no equal path, as when the stored path was cut
    // to fit its buffer.
    info.moduleBase = mapStart;
    // The maps list addresses in ascending order, so the first line with this path is the lowest
    // mapping. It usually precedes the one found above, hence a second pass from the top.
    ForEachMapsLine([&](const char* line) {
        MapsLine m;
        if (ParseMapsLine(line, m) && std::strcmp(m.path, info.modulePath) == 0) {
            info.moduleBase = m.start;
            return false;
        }
        return true;
    });

    const int fd = ::open(info.modulePath, O_RDONLY | O_CLOEXEC);
    // The module and its base are already known, so an unreadable file still counts as found, just
    // without a name.
    if (fd < 0) return true;
    Elf64_Ehdr header;
    uint64_t vaddr = 0;
    // An address 0x234 bytes into a mapping whose file offset is 0x1000 gives file offset 0x1234.
    if (ReadElfHeader(fd, header) && FileOffsetToVirtual(fd, header, address - mapStart + mapOffset, vaddr)) {
        const uint32_t tables[2] = {SHT_SYMTAB, SHT_DYNSYM};
        // The full table goes first because it also lists local functions; the dynamic one serves
        // when the first is absent or has no match.
        for (uint32_t type : tables) {
            Elf64_Shdr table;
            uint64_t value = 0;
            if (FindSection(fd, header, type, table) &&
                FindCoveringSymbol(fd, header, table, vaddr, info.name, sizeof info.name, value)) {
                // With vaddr 0x2234 and a symbol value of 0x2200, the address lies 0x34 bytes into
                // the symbol, so its start is 0x34 below the address.
                info.symbolAddress = address - uintptr_t(vaddr - value);
                break;
            }
        }
    }
    ::close(fd);
    return true;
}

bool HasSymbolTable(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Elf64_Ehdr header;
    Elf64_Shdr table;
    const bool has = ReadElfHeader(fd, header) &&
                     (FindSection(fd, header, SHT_SYMTAB, table) || FindSection(fd, header, SHT_DYNSYM, table));
    ::close(fd);
    return has;
}

int CaptureBacktrace(void** frames, int maxFrames) { return maxFrames > 0 ? ::backtrace(frames, maxFrames) : 0; }

void PrepareBacktrace() {
    void* frames[4];
    ::backtrace(frames, 4);
}

}  // namespace os
