#include "IFsPakFiles.h"

#include "BaseStreamException.h"
#include "FsPakFiles.h"

void IFsPakFiles::NormalizePath(std::string& path) {
    for (char& c : path) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');  // the C locale's conversion
        if (c == '/') c = '\\';
    }
    for (size_t at = path.find("\\\\"); at != std::string::npos; at = path.find("\\\\", at))
        path.erase(at, 1);
    // Fold "x\..\": remove from the separator before the component up to the separator after "..".
    for (size_t d = path.find("..\\"); d != std::string::npos;) {
        size_t e = std::string::npos;
        if (d >= 2) e = path.rfind('\\', d - 2);
        if (e == std::string::npos) {
            d = path.find("..\\", d + 3);
            continue;
        }
        path.erase(e, d + 2 - e);
        d = path.find("..\\", e);
    }
    for (size_t at = path.find(".\\"); at != std::string::npos; at = path.find(".\\", at)) path.erase(at, 2);
}

namespace {
IFsPakFiles* g_Installed = nullptr;
}  // namespace

// The process's registry is created by its first use (normally RegisterPaks at start-up).
IFsPakFiles& FsGetPakFiles() {
    return g_Installed ? *g_Installed : CFsPakFiles::GetInstance();
}

IFsPakFiles* FsSetPakFiles(IFsPakFiles* registry) {
    IFsPakFiles* previous = g_Installed;
    g_Installed = registry;
    return previous;
}
