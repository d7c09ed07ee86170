#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Where a packed file lies: the archive's number and the byte range [start, end) inside it.
struct SFsPakEntry {
    int archive = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};

// A packed directory: its sub-directories in the order first met (always starting with "." and "..") and its
// files with their sizes.
struct SFsPakDirectory {
    std::vector<std::string> subDirectories;
    std::unordered_map<std::string, uint32_t> files;
};

// The services of the pak registry that the file system and the file streams use. The registry itself
// (`CFsPakFiles`) implements it; tests may install a stand-in.
// Implementations lock internally: every operation may be called from any thread.
class IFsPakFiles {
public:
    virtual ~IFsPakFiles() = default;

    // Opens and registers one archive; failures are the registry's to report, never thrown.
    virtual void OpenPakFile(const std::string& path) = 0;
    virtual bool HasFile(const std::string& path) = 0;
    virtual bool HasDirectory(const std::string& path) = 0;
    // Throws CFsException 6 "file not registered with pak system (<normalised path>)" when absent.
    virtual SFsPakEntry GetEntry(const std::string& path) = 0;
    // Throws CFsException 5 "directory not registered with pak system (<normalised path>)" when absent.
    virtual SFsPakDirectory GetDirectoryContents(const std::string& directory) = 0;
    // Copies `count` bytes at `offset` of archive `archive`; throws the archive's read error when short.
    virtual void Read(int archive, uint32_t offset, void* buffer, uint32_t count) = 0;
    virtual void CloseAll() = 0;

    // The registry's normal form, in place: lower case, "\" separators, runs of "\" collapsed, "x\..\"
    // folded,
    // ".\" removed.
    static void NormalizePath(std::string& path);
};

// The registry that answers for the file system: the installed one, else the process's `CFsPakFiles`
// (created by this first use).
IFsPakFiles& FsGetPakFiles();
// Installs `registry` (not owned; null puts the process's registry back) and returns the previous one. Main
// thread, while no file is being opened.
IFsPakFiles* FsSetPakFiles(IFsPakFiles* registry);
