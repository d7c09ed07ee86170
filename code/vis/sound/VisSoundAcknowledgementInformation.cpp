/*
 * Reads the unit reply file into a table from kind, type, category and id to a weighted sound
 * list. Init opens and checks the document, then goes through the sets, the ids of each set and
 * the groups below it, translating element and type names through a fixed table. AddEntries stores
 * a list under each key so formed, and Find looks only at the table, never at the file.
 */
#include "VisSoundAcknowledgementInformation.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "BaseAssert.h"
#include "DbgLogger.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

namespace {
const char* const kAckSource = "VisSoundAcknowledgement";

struct SAckSetName {
    const char* element;
    std::int32_t kind;
    std::vector<const char*> types;  // the type is the position; none: type 0
};

// The position of a name in its list becomes the type in the key, so reordering names changes what
// callers find: "attackRealistic" is 2 in both sets that have it.
const SAckSetName kAckSets[] = {
    {"attackSet", CVisSoundAcknowledgementInformation::kKindAttack,
     {"attackSafeVictory", "attackOptimistic", "attackRealistic"}},
    {"gotoWarSet", CVisSoundAcknowledgementInformation::kKindGotoWar,
     {"attackSafeVictory", "attackOptimistic", "attackRealistic"}},
    {"attackedSet", CVisSoundAcknowledgementInformation::kKindAttacked, {"attackedOptimistic", "attackedPanic"}},
    {"acknowledgementSet", CVisSoundAcknowledgementInformation::kKindAcknowledgement, {}},
};

// The ids of an "id" attribute: pieces between commas, each through atoi.
std::vector<std::int32_t> AckSplitIds(const std::string& text) {
    std::vector<std::int32_t> ids;
    std::size_t start = 0;
    // The `<=` allows one last pass at the end of the text, where the piece is empty and skipped.
    // "7,,12," gives 7 and 12; a piece without leading digits gives 0.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string piece = text.substr(start, comma - start);
        if (!piece.empty()) ids.push_back(std::atoi(piece.c_str()));
        start = comma + 1;
    }
    return ids;
}
}  // namespace

CVisSoundAcknowledgementInformation::CVisSoundAcknowledgementInformation(bool hasLocalPlayer, std::int32_t gameMode) {
    Init(ChooseFile(hasLocalPlayer, gameMode));
}

const char* CVisSoundAcknowledgementInformation::ChooseFile(bool hasLocalPlayer, std::int32_t gameMode) {
    return hasLocalPlayer && gameMode == 1 ? "addon2/sound/acknowledgement.xml" : "base/sound/acknowledgement.xml";
}

const TVisSoundVariants* CVisSoundAcknowledgementInformation::Find(const SKey& key) const {
    // The pointer leads into the map, whose nodes do not move when further entries are added.
    const auto it = m_Entries.find(key);
    return it == m_Entries.end() ? nullptr : &it->second;
}

void CVisSoundAcknowledgementInformation::Init(const std::string& path) {
    const std::unique_ptr<CXmlFile> file = VisSoundOpenXml(path);
    if (!file) {
        // Data without replies: an empty table and a line in the log, no assertion.
        CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_WARN, "VIS", "no acknowledgement file " + path);
        return;
    }
    // The handles below walk nodes that belong to this document, so `file` has to live until the
    // loops are done.
    CXmlNodeHandle root(*file);
    if (!file->IsLoaded() || !VisFindXmlElement(root, "acknowledgements")) {
        AssertFailedMsg(kAckSource, 99, "", "CVisSoundAcknowledgementInformation::Init %s is not a valid xml document.",
                        path.c_str());
        return;
    }
    int version = -1;
    // A version that cannot be read is refused like a wrong one, so a missing attribute does not
    // pass for version 0.
    if (!root.GetAttributeInt("version", version) || version != 0) {
        AssertFailedMsg(kAckSource, 108, "", "CVisSoundAcknowledgementInformation::Init wrong version file:%s.",
                        path.c_str());
        return;
    }
    // Read before the sets are looked at: a file without sets still changes the volume.
    root.GetAttributeFloat("volume", m_Volume);

    CXmlNodeHandle set(root);
    if (!VisToFirstXmlElement(set)) {
        AssertFailedMsg(kAckSource, 215, "", "CVisSoundAcknowledgementInformation::Init inavalid file format %s.",
                        path.c_str());
        return;
    }
    // A set or type name outside the table keeps what the group before had.
    std::int32_t kind = 0;
    std::uint8_t type = 0;
    do {
        // Category and id text start afresh for each set, unlike kind and type. The key keeps
        // eight bits of the category, so it can tell 0 to 255 apart.
        int category = 0;
        set.GetAttributeInt("category", category);
        std::string idText;
        set.GetAttributeString("id", idText);
        const std::string setName = set.GetName();
        // Every id gets the whole list of groups again: "3,5" over two groups of different types
        // makes up to four entries.
        for (const std::int32_t id : AckSplitIds(idText)) {
            CXmlNodeHandle group(set);
            if (!VisToFirstXmlElement(group)) continue;
            do {
                const std::string typeName = group.GetAttribute("type");
                for (const SAckSetName& known : kAckSets) {
                    if (setName != known.element) continue;
                    kind = known.kind;
                    if (known.types.empty()) type = 0;
                    for (std::size_t i = 0; i < known.types.size(); ++i)
                        if (typeName == known.types[i]) type = static_cast<std::uint8_t>(i);
                }
                // The group's child elements are the variants; a group without any adds nothing.
                CXmlNodeHandle first(group);
                if (VisToFirstXmlElement(first))
                    AddEntries({kind, type, static_cast<std::uint8_t>(category), id}, first);
            } while (VisToNextXmlElement(group));
        }
    } while (VisToNextXmlElement(set));
}

void CVisSoundAcknowledgementInformation::AddEntries(const SKey& key, const CXmlNodeHandle& first) {
    // Tested before reading, so the first list of a key wins and a repeated key costs no parsing.
    // An empty list is not stored, which leaves the key open for a later group.
    if (m_Entries.count(key)) return;
    TVisSoundVariants variants = VisSoundReadVariants(first);
    if (!variants.empty()) m_Entries.emplace(key, std::move(variants));
}
