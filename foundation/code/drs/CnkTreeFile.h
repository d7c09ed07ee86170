#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamInputSeekable;

// The chunk-tree container of ".drs" resource files: a header (magic 0xC57CF11E, version 1, directory
// offset, names offset, entry count) and a directory of 32-byte entries, all offsets counted from where the
// container starts. Entry 0 is the root; the children of an entry sit at consecutive indices, sorted by the
// CRC-32 of their names (register 0, no final inversion); equal names hold alternatives per detail level.
class CCnkTreeFile {
public:
    struct SEntry {
        uint32_t nameHash = 0;
        uint32_t unused = 0;
        uint32_t dataOffset = 0;  // 0: no data (folders)
        uint32_t dataSize = 0;
        uint32_t parent = 0;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
        uint32_t flags = 0;  // bits 0-2: detail level
    };

    CCnkTreeFile() = default;
    CCnkTreeFile(const CCnkTreeFile&) = delete;
    CCnkTreeFile& operator=(const CCnkTreeFile&) = delete;

    // Opens the container at the stream's current position. The stream is borrowed: it must outlive this
    // object and every stream opened from it. Throws CFsException (empty file name) code 4 "Wrong magic
    // number", code 3 "Unrecognized chunk file version", code 2 "Invalid chunk tree directory" when an
    // entry's children lie outside the directory or not after the entry itself; the stream's own error on
    // truncated data.
    void ReadDirectory(CBaseStreamInputSeekable& stream);

    // Index of the entry at a '/'-separated path, 0 when not found. An empty component steps to the current
    // entry's first child without consuming anything, so the empty path gives the root's first child and a
    // path that starts with '/' or holds "//" is not found.
    uint32_t Lookup(const std::string& path) const;

    uint32_t GetEntryCount() const { return uint32_t(m_Entries.size()); }
    const SEntry& GetEntry(uint32_t index) const { return m_Entries.at(index); }
    uint32_t GetVersion() const { return m_Version; }
    uint32_t GetBasePosition() const { return m_Base; }
    uint32_t GetNamesOffset() const { return m_NamesOffset; }
    CBaseStreamInputSeekable* GetStream() const { return m_Stream; }
    bool HasChildren(uint32_t index) const { return index < m_Entries.size() && m_Entries[index].childCount != 0; }

    // The name hash of the directory: CRC-32 of the bytes, register 0, no final inversion.
    static uint32_t HashName(const std::string& name);

private:
    CBaseStreamInputSeekable* m_Stream = nullptr;
    uint32_t m_Base = 0;
    uint32_t m_Version = 0;
    uint32_t m_DirectoryOffset = 0;
    uint32_t m_NamesOffset = 0;
    std::vector<SEntry> m_Entries;
};

// Walks the entries of a chunk tree from the entry at a path. Walk flags: 1 descend into children before
// moving on, 2 continue past the starting entry's siblings even with an empty stack, 4 step through
// same-name siblings.
class CCnkTreeIterator {
public:
    enum EWalkFlags : uint32_t { WALK_CHILDREN = 1, WALK_SIBLINGS = 2, WALK_SAME_NAME = 4 };

    // The file must outlive the iterator. Index 0 when the path is not found.
    CCnkTreeIterator(const CCnkTreeFile& file, const std::string& path, uint32_t walkFlags);

    // Moves to the next entry of the walk; false (and index 0) when the walk is over.
    bool Next();
    bool HasName(const std::string& name) const;

    uint32_t GetIndex() const { return m_Index; }
    bool IsValid() const { return m_Index != 0; }
    // The current entry; precondition: IsValid().
    const CCnkTreeFile::SEntry& GetEntry() const { return m_File.GetEntry(m_Index); }
    // A new stream over the current entry's data, owned by the caller. Precondition: IsValid(). Throws the
    // stream's error when the data lies outside the file.
    CBaseStreamInputSeekable* OpenStream() const;

private:
    const CCnkTreeFile& m_File;
    uint32_t m_Flags;
    uint32_t m_Index;
    std::vector<uint32_t> m_Stack;
};
