#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class CXmlFile;
class CXmlNodeHandle;

// One sound file of a weighted list (weapon sounds, acknowledgements, character sounds).
struct SVisSoundVariant {
    std::uint32_t weight = 100;
    std::string file;
};
using TVisSoundVariants = std::vector<SVisSoundVariant>;

// Reads the element at `first` and each following sibling element: "weight" (the previous element's when
// missing, 100 for the first) and the text as the file name; elements without text add nothing.
TVisSoundVariants VisSoundReadVariants(const CXmlNodeHandle& first);

// r = rand() % 100; walking the list, the first entry whose weight is at least r, else r -= weight. Null when
// the list runs out. Any entry with a `weight`.
template <class TEntry>
const TEntry* VisSoundPickWeighted(const std::vector<TEntry>& entries) {
    std::int64_t roll = std::rand() % 100;
    for (const TEntry& entry : entries) {
        if (static_cast<std::int64_t>(entry.weight) >= roll) return &entry;
        roll -= static_cast<std::int64_t>(entry.weight);
    }
    return nullptr;
}
const SVisSoundVariant* VisSoundPickVariant(const TVisSoundVariants& variants);

// The XML file, or null when the file system does not have it.
std::unique_ptr<CXmlFile> VisSoundOpenXml(const std::string& path);
