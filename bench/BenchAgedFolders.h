#pragma once

// A data root is not written in the second before it is read, as a benchmark's freshly written one is: aged,
// its folders' listings are trusted instead of taken again on every look-up of a name that is not there.

#include <chrono>
#include <filesystem>

// Sets the modification time of root and of every folder below it an hour back.
inline void BenchAgeFolders(const std::filesystem::path& root) {
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(root, past);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory()) std::filesystem::last_write_time(entry.path(), past);
}
