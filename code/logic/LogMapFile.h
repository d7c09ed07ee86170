#pragma once

#include <cstdint>
#include <string>

class CLogTypeBase;

// Writes the map of `logic` to `path` safely: first into path + ".tmp" (a chunk file, compressed, header
// words 1 and `saveCount`), then an existing map file becomes its backup (LogMapBackupPath; an older
// backup is deleted first) and the temporary file takes the map's name. Throws CFsException on any failure
// (the file cannot be opened, written or renamed, or the chunk writer lost a chunk); the map at `path` is
// then untouched unless the final rename failed, and the temporary file is left as it is.
void LogSaveMapFile(CLogTypeBase& logic, const std::string& path, uint32_t saveCount);

// The backup of a map file: the path up to its last ".map" + ".bak" (level.map: level.bak); a path without
// ".map" gets ".bak" appended.
std::string LogMapBackupPath(const std::string& path);
