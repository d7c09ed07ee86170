#include "CrashDump.h"

#include <exception>

#include "FsFileSystem.h"
#include "OsCrashReport.h"
#include "OsPath.h"

namespace {
// The handler cannot compute paths: fix the disk path of the dump while nothing has failed yet.
bool UpdateDumpPath() {
    try {
        const std::string path = os::ResolvePath(CFsFileSystem::GetInstance().GetDiagnosticsPath("crashdata.mdmp"));
        return os::SetCrashReportPath(path.c_str());
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

void WriteCrashDump(const os::CrashInfo* info) {
    if (!info) return;
    UpdateDumpPath();
    os::WriteCrashReport(*info);
}

bool InstallCrashDumpHandler() {
    const bool havePath = UpdateDumpPath();
    os::InstallFatalSignalHandler();
    return havePath;
}
