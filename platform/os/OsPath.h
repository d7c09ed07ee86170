#pragma once

#include <string>

// Case-insensitive path resolution: the engine names files the Windows way ("Base\Texture\Grass.DDS"), the
// disk holds them in whatever case the data came in. Every file service of this layer resolves its paths
// here. Thread-safe.
namespace os {

// Backslashes become "/", runs of separators collapse to one.
std::string ToNativeSeparators(const std::string& path);

// True for paths from the root ("/x", "\x") and for Windows drive paths ("C:\x", "C:/x").
bool IsAbsolutePath(const std::string& path);

// The path as the disk spells it: native separators, and each component that does not exist in the given
// case replaced by the directory's entry that equals it ignoring ASCII case (the exact name wins; among
// several case variants the lowest in byte order). Components from the first one that has no match on are
// kept as given, so the result also serves for creating files. "." components are dropped and "x\.." folded
// first, without looking at the disk, as Windows does.
//
// Directory contents are cached by absolute path and checked against the directory's modification time,
// so a folder is scanned once until it changes; changes made through this layer drop the entry at once.
std::string ResolvePath(const std::string& path);

// Drops every cached directory (after changes made behind this layer's back within the clock's resolution).
void ForgetResolvedPaths();

}  // namespace os
