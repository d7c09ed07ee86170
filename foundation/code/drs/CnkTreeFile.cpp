/*
 * Reads a chunk tree's directory into a flat entry array, finds entries by path and walks them.
 * Siblings lie next to each other, so a parent needs just a first index and a count. Entry 0 is
 * the root, which frees index 0 to mean "not found" in Lookup and "finished" in the iterator.
 * ReadDirectory must succeed before lookups can find anything; OpenStream then hands out an
 * entry's data as a substream.
 */
#include "CnkTreeFile.h"

#include <algorithm>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamException.h"

namespace {
constexpr uint32_t kMagic = 0xC57CF11Eu;
constexpr uint32_t kEntrySize = 32;
}  // namespace

// Must use the same start value 0 as Lookup, since both results are compared with stored name
// hashes.
uint32_t CCnkTreeFile::HashName(const std::string& name) {
    return CBaseChecksum32::Update(0, name.data(), uint32_t(name.size()));
}

void CCnkTreeFile::ReadDirectory(CBaseStreamInputSeekable& stream) {
    m_Stream = &stream;
    m_Entries.clear();
    m_Base = stream.Tell();
    uint32_t magic = 0;
    stream >> magic;
    if (magic != kMagic) throw CFsException(4, "", "Wrong magic number");
    stream >> m_Version;
    if (m_Version != 1) throw CFsException(3, "", "Unrecognized chunk file version");
    uint32_t count = 0;
    stream >> m_DirectoryOffset >> m_NamesOffset >> count;
    if (count == 0) return;

    stream.Seek(m_Base + m_DirectoryOffset);
    BaseRequireBytes(stream, count, kEntrySize);
    std::vector<SEntry> entries(count);
    for (SEntry& e : entries)
        stream >> e.nameHash >> e.unused >> e.dataOffset >> e.dataSize >> e.parent >> e.firstChild >> e.childCount >>
            e.flags;
    // Walks index children by these fields; children after their parent also rule out cycles.
    for (uint32_t i = 0; i < count; ++i) {
        // An entry 3 with firstChild 4 and childCount 2 needs a count of at least 6. The sum is
        // taken in 64 bits so that it cannot wrap past the check.
        const SEntry& e = entries[i];
        if (e.childCount == 0) continue;
        if (e.firstChild <= i || uint64_t(e.firstChild) + e.childCount > count)
            throw CFsException(2, "", "Invalid chunk tree directory");
    }
    // Installed only after every entry passed; a throw above leaves the list empty and Lookup
    // returning 0.
    m_Entries = std::move(entries);
}

uint32_t CCnkTreeFile::Lookup(const std::string& path) const {
    if (m_Entries.empty()) return 0;
    uint32_t current = 0;
    size_t pos = 0;
    do {
        const SEntry& entry = m_Entries[current];
        if (entry.childCount == 0) return 0;
        const size_t end = std::min(path.find('/', pos), path.size());
        // An empty path ends here after one step, yielding the root's first child.
        if (end == pos) {
            current = entry.firstChild;
            continue;
        }
        const uint32_t hash = CBaseChecksum32::Update(0, path.data() + pos, uint32_t(end - pos));
        // Lower-bound search, which relies on siblings being sorted by ascending nameHash. It
        // lands on the first of several equal hashes, from where WALK_SAME_NAME can step through
        // the rest.
        uint32_t lo = entry.firstChild, hi = entry.firstChild + entry.childCount;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (m_Entries[mid].nameHash < hash)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == entry.firstChild + entry.childCount || m_Entries[lo].nameHash != hash) return 0;
        current = lo;
        pos = end < path.size() ? end + 1 : end;
    } while (pos < path.size());
    return current;
}

CCnkTreeIterator::CCnkTreeIterator(const CCnkTreeFile& file, const std::string& path, uint32_t walkFlags)
    : m_File(file), m_Flags(walkFlags), m_Index(file.Lookup(path)) {}

bool CCnkTreeIterator::HasName(const std::string& name) const {
    return m_Index != 0 && GetEntry().nameHash == CCnkTreeFile::HashName(name);
}

bool CCnkTreeIterator::Next() {
    if (m_Index == 0) return false;
    const uint32_t count = m_File.GetEntryCount();
    if ((m_Flags & WALK_CHILDREN) && m_File.HasChildren(m_Index)) {
        m_Stack.push_back(m_Index);
        m_Index = m_File.GetEntry(m_Index).firstChild;
        return true;
    }
    // Each pass tries to move on from the current entry; failing that, it climbs to the parent
    // saved on the stack and tries again from there.
    for (;;) {
        const CCnkTreeFile::SEntry& current = m_File.GetEntry(m_Index);
        uint32_t candidate = m_Index + 1;
        if ((m_Flags & WALK_SAME_NAME) && candidate < count && m_File.GetEntry(candidate).nameHash == current.nameHash) {
            m_Index = candidate;
            return true;
        }
        if (!m_Stack.empty() || (m_Flags & WALK_SIBLINGS)) {
            // Without WALK_SAME_NAME a run of equal hashes counts as one: from the first of 5, 5,
            // 9 the walk goes to 9.
            if (!(m_Flags & WALK_SAME_NAME))
                while (candidate < count && m_File.GetEntry(candidate).nameHash == current.nameHash) ++candidate;
            if (candidate < count) {
                // Still a child of the current entry's parent?
                const uint32_t parent = current.parent;
                // ReadDirectory does not check the parent field, so it is bounded here before use.
                if (parent < count && m_File.HasChildren(parent)) {
                    const CCnkTreeFile::SEntry& p = m_File.GetEntry(parent);
                    if (candidate >= p.firstChild && candidate < p.firstChild + p.childCount) {
                        m_Index = candidate;
                        return true;
                    }
                }
            }
        }
        if (m_Stack.empty()) {
            m_Index = 0;
            return false;
        }
        m_Index = m_Stack.back();
        m_Stack.pop_back();
    }
}

CBaseStreamInputSeekable* CCnkTreeIterator::OpenStream() const {
    const CCnkTreeFile::SEntry& entry = GetEntry();
    // Data offsets count from where the directory header began, and the 64-bit sum lets the range
    // check see an overflow before the cast.
    const uint64_t start = uint64_t(m_File.GetBasePosition()) + entry.dataOffset;
    if (start + entry.dataSize > 0xFFFFFFFFull) throw CBaseStreamException(1, "Invalid seek position!");
    return m_File.GetStream()->CreateSubStream(uint32_t(start), entry.dataSize);
}
