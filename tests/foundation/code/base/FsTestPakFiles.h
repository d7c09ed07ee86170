/*
 * Serves pak lookups and reads from memory, so tests need no archive on disk. Add appends the
 * bytes to one blob and fills two maps keyed by normalised path, one for files and one for
 * directories. Lookups normalise their argument the same way, and Read copies from the blob at the
 * offsets GetEntry hands out.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaseStreamException.h"
#include "IFsPakFiles.h"

// A stand-in for the pak registry, installed for its scope: files live in one in-memory archive (number
// 7), each followed by "#" filler so a read that strays into a neighbour shows. Records the archives it
// was asked to open.
class FsTestPakFiles : public IFsPakFiles {
public:
    // Installing returns the registry that was active before, and the destructor puts it back, so
    // nested instances must end in reverse order.
    FsTestPakFiles() : m_Previous(FsSetPakFiles(this)) {}
    ~FsTestPakFiles() override { FsSetPakFiles(m_Previous); }

    // Expects a path with at least one directory, since the name is split at its last backslash.
    void Add(const std::string& path, const std::string& bytes) {
        std::string name = path;
        NormalizePath(name);
        // Taken before the append. A first file of 5 bytes spans 0 to 5, the filler fills up to 9,
        // and the next file starts at 9.
        const uint32_t start = uint32_t(m_Blob.size());
        m_Blob += bytes + "####";
        m_Files[name] = {kArchive, start, start + uint32_t(bytes.size())};
        const size_t cut = name.rfind('\\');
        std::string dir = name.substr(0, cut), child = name.substr(cut + 1);
        Record(dir).files[child] = uint32_t(bytes.size());
        // Links each directory to its parent up to the top: for base\map\x.map, "map" is listed
        // under base. The search keeps a second file in the same directory from listing it twice.
        for (size_t up = dir.rfind('\\'); up != std::string::npos; up = dir.rfind('\\')) {
            child = dir.substr(up + 1);
            dir = dir.substr(0, up);
            auto& subs = Record(dir).subDirectories;
            if (std::find(subs.begin(), subs.end(), child) == subs.end()) subs.push_back(child);
        }
    }

    void OpenPakFile(const std::string& path) override { opened.push_back(path); }
    bool HasFile(const std::string& path) override { return m_Files.count(Normal(path)) != 0; }
    bool HasDirectory(const std::string& path) override { return m_Directories.count(Normal(path)) != 0; }
    SFsPakEntry GetEntry(const std::string& path) override {
        auto it = m_Files.find(Normal(path));
        if (it == m_Files.end()) throw CFsException(6, Normal(path), "file not registered with pak system");
        return it->second;
    }
    SFsPakDirectory GetDirectoryContents(const std::string& directory) override {
        auto it = m_Directories.find(Normal(directory));
        if (it == m_Directories.end()) throw CFsException(5, Normal(directory), "directory not registered");
        return it->second;
    }
    void Read(int archive, uint32_t offset, void* buffer, uint32_t count) override {
        // The sum is formed in 64 bits so that a large offset cannot wrap round. Filler counts as
        // readable, so a read that runs slightly too far returns it instead of throwing.
        if (archive != kArchive || uint64_t(offset) + count > m_Blob.size())
            throw CFsException(1, "pak", "short");
        std::memcpy(buffer, m_Blob.data() + offset, count);
    }
    // Only counted; files added earlier stay available.
    void CloseAll() override { ++closed; }

    std::vector<std::string> opened;
    int closed = 0;

private:
    static constexpr int kArchive = 7;
    static std::string Normal(std::string path) {
        NormalizePath(path);
        return path;
    }
    // The dot entries are set only on creation, so later calls keep the children already listed.
    SFsPakDirectory& Record(const std::string& dir) {
        auto [it, added] = m_Directories.try_emplace(dir);
        if (added) it->second.subDirectories = {".", ".."};
        return it->second;
    }

    IFsPakFiles* m_Previous;
    std::string m_Blob;
    std::unordered_map<std::string, SFsPakEntry> m_Files;
    std::unordered_map<std::string, SFsPakDirectory> m_Directories;
};
