/*
 * Checks that the sub-folders of a source tree keep their layering. It first collects the sources
 * and places each on the floor of its first folder, then looks up every quoted include by bare
 * file name and compares the two floors. Faults are gathered in a list and do not stop the check,
 * so one run shows them all; only a missing root ends it early.
 */
#include "GdIncludeFloors.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
bool IsSource(const fs::path& path) {
    return path.extension() == ".h" || path.extension() == ".cpp";
}

// The file names of a source's quoted includes; a path in the quotes counts by its last part.
std::vector<std::string> QuotedIncludes(const fs::path& file) {
    // The `#` must be the first thing on the line apart from spaces, so an include behind `//`
    // does not count; angle brackets are not matched either.
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> names;
    std::ifstream in(file);
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, match, kInclude))
            names.push_back(fs::path(match[1].str()).filename().string());
    }
    return names;
}
}  // namespace

std::vector<std::string> GdCheckIncludeFloors(const fs::path& root, const std::vector<std::string>& floors) {
    if (!fs::is_directory(root)) return {"no folder " + root.string()};
    std::map<std::string, size_t> rank;
    for (size_t i = 0; i < floors.size(); ++i) rank[floors[i]] = i;

    std::vector<std::string> faults;
    for (const std::string& floor : floors) {
        if (!fs::is_directory(root / floor)) faults.push_back("floor " + floor + " has no folder");
    }
    std::vector<fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && IsSource(entry.path()))
            sources.push_back(entry.path().lexically_relative(root));
    }
    // Folders are listed in no fixed order. Sorting makes it certain which of two headers of one
    // name counts as the first.
    std::sort(sources.begin(), sources.end());

    // The floor of each placed source (its first folder) and of each placed header by its file name.
    std::map<fs::path, std::string> floorOf;
    std::map<std::string, fs::path> headers;
    std::set<std::string> unplacedFolders;
    std::set<std::string> ambiguous;
    for (const fs::path& source : sources) {
        // For `low/sub/C.h` this is "low"; for a file directly in the root it is the file's own
        // name, which the first fault below uses.
        const std::string folder = source.begin()->string();
        if (!source.has_parent_path()) {
            faults.push_back(folder + " is on no floor");
        } else if (!rank.count(folder)) {
            // The set lets a folder be reported once, however many sources it holds.
            if (unplacedFolders.insert(folder).second) faults.push_back(folder + "/ is on no floor");
        } else {
            floorOf[source] = folder;
            if (source.extension() != ".h") continue;
            const std::string name = source.filename().string();
            auto [it, added] = headers.emplace(name, source);
            if (!added) {
                faults.push_back(name + " is in both " + it->second.parent_path().generic_string() + " and " +
                                 source.parent_path().generic_string());
                ambiguous.insert(name);
            }
        }
    }

    for (const auto& [source, floor] : floorOf) {
        for (const std::string& name : QuotedIncludes(root / source)) {
            auto header = headers.find(name);
            // A name not found belongs to a header outside the tree; one found twice has no single
            // floor to compare with and is already reported.
            if (header == headers.end() || ambiguous.count(name)) continue;
            const std::string& headerFloor = floorOf.at(header->second);
            if (rank[headerFloor] > rank[floor]) {
                faults.push_back(source.generic_string() + " includes \"" + name + "\" of floor " +
                                 headerFloor + ", above its own floor " + floor);
            }
        }
    }
    // The faults come from separate passes; sorting them together gives the caller one stable
    // order.
    std::sort(faults.begin(), faults.end());
    return faults;
}

std::vector<std::string> GdSplitFloors(const std::string& text) {
    std::vector<std::string> floors;
    std::istringstream in(text);
    for (std::string floor; in >> floor;) floors.push_back(floor);
    return floors;
}
