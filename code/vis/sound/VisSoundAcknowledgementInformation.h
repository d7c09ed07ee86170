#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "VisSoundVariants.h"

class CXmlNodeHandle;

// The weighted sound lists of unit replies, keyed by reply kind, reply type, unit category and unit id, from
// the acknowledgement file. Loaded once when the visualisation sound is built; the callers that play replies
// read the entries and the volume.
class CVisSoundAcknowledgementInformation {
public:
    // Reply kinds: the set elements of the file.
    enum EKind : std::int32_t { kKindAttack = 0, kKindGotoWar = 1, kKindAttacked = 2, kKindAcknowledgement = 3 };

    struct SKey {
        std::int32_t kind = 0;
        std::uint8_t type = 0;
        std::uint8_t category = 0;
        std::int32_t id = 0;
        bool operator<(const SKey& other) const {
            return std::tie(kind, type, category, id) < std::tie(other.kind, other.type, other.category, other.id);
        }
    };
    using TEntries = std::map<SKey, TVisSoundVariants>;

    // An empty table; nothing is read.
    CVisSoundAcknowledgementInformation() = default;
    // Loads the file `ChooseFile` names.
    CVisSoundAcknowledgementInformation(bool hasLocalPlayer, std::int32_t gameMode);
    virtual ~CVisSoundAcknowledgementInformation() = default;

    // The second add-on's file for game mode 1 with a local player, else the base file.
    static const char* ChooseFile(bool hasLocalPlayer, std::int32_t gameMode);

    // Reads the file into the table. A file that is not there leaves the table as it is; a file without the
    // "acknowledgements" element, with another version or without sets is reported through the assertion
    // handler, and what was read stays.
    void Init(const std::string& path);
    // Stores the list read from `first` and its following siblings under the key, unless the key has one.
    void AddEntries(const SKey& key, const CXmlNodeHandle& first);

    float GetVolume() const { return m_Volume; }
    const TEntries& GetEntries() const { return m_Entries; }
    // Null when the key has no list.
    const TVisSoundVariants* Find(const SKey& key) const;

private:
    float m_Volume = 1.0f;
    TEntries m_Entries;
};
