/*
 * Saves a map under a temporary name and swaps it in by renaming, so a failure while writing
 * leaves the old map in place.
 */
#include "LogMapFile.h"

#include "BaseStreamException.h"
#include "CnkFileOutput.h"
#include "FsFileSystem.h"
#include "LogTypeBase.h"

namespace {
constexpr uint32_t kHeaderWordA = 1;
constexpr int kMapMode = 1;
}  // namespace

std::string LogMapBackupPath(const std::string& path) {
    // Whatever follows the last ".map" is dropped too: "a.map.old" gives "a.bak".
    const size_t at = path.rfind(".map");
    return (at == std::string::npos ? path : path.substr(0, at)) + ".bak";
}

void LogSaveMapFile(CLogTypeBase& logic, const std::string& path, uint32_t saveCount) {
    const std::string temporary = path + ".tmp";
    {
        // The block ends the writer's life before the renames touch its file.
        CCnkFileOutput writer(temporary, kHeaderWordA, saveCount, true);
        logic.SaveMap(writer, kMapMode);
    }
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    if (files.GetFileAccess(path) & 1) {
        const std::string backup = LogMapBackupPath(path);
        try {
            files.DeleteFile(backup);
            // From here until the final rename, the old map exists only under its backup name.
            files.RenameFile(path, backup);
        } catch (const CFsException&) {
            throw CFsException(8, path, "Renaming old copy to backup copy failed.");
        }
    }
    try {
        files.RenameFile(temporary, path);
    } catch (const CFsException&) {
        throw CFsException(8, path, "Renaming temp copy to real copy failed.");
    }
}
