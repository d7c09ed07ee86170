#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamInput;
class CGeoMesh;
class CGeoOBBTree;

// One visual model of a record. Kind 1 is the record's main model; bit 0 of the flags selects between
// variants of one kind. Without extension the name names a mesh (".drs" is appended by its users); with
// ".xml" an effect. The second name is empty or an animation file name without extension.
struct CResModelEntry {
    uint32_t word = 0;  // kept as read; nothing uses it
    uint8_t kind = 0;
    uint8_t flags = 0;
    std::string name;
    std::string secondName;

    bool operator==(const CResModelEntry&) const = default;
};

// A record's list of visual models, in stream order (nothing sorted or merged). Stream form: u32 count, then
// per entry u32 word, byte kind, byte flags, narrow string name, narrow string second name.
class CResModelList {
public:
    // Appends the entries of one stream-form list; throws the stream's error on truncated data.
    void Load(CBaseStreamInput& in);

    // First entry of `kind` whose flag bit 0 equals `flag`; null if none.
    const CResModelEntry* FindEntry(uint8_t kind, bool flag) const;
    // First entry of `kind` whose name's extension (from the last "." of the file-name part, dot included)
    // equals `extension` exactly, case-sensitive; null if none.
    const CResModelEntry* FindEntryByExtension(uint8_t kind, const std::string& extension) const;
    // Name of the first entry of `kind`, or empty.
    std::string GetModelName(uint8_t kind) const;

    // Shapes of the main model (kind 1) from the mesh cache; null when the mesh has none. The cache owns
    // them for the rest of the run. GUI thread only.
    const CGeoMesh* GetCollisionShape() const;
    const CGeoOBBTree* GetCollisionTree() const;
    const CGeoMesh* GetPlacementShape() const;

    CResModelList SelectByFlag(bool flag) const;
    CResModelList SelectByExtension(const std::string& extension) const;

    const std::vector<CResModelEntry>& GetEntries() const { return m_Entries; }
    void AddEntry(const CResModelEntry& entry) { m_Entries.push_back(entry); }
    bool IsEmpty() const { return m_Entries.empty(); }

    // The file extension as a path splitter yields it: "" when the file-name part has no ".".
    static std::string GetExtension(const std::string& name);

private:
    std::vector<CResModelEntry> m_Entries;
};
