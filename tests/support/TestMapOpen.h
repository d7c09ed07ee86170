#pragma once

// What the open of a map may change in it, checked against the map read: the first save of an opened map
// holds every field as read, but for the values a report of that open named (replaced as their field's rule
// says) and what the records' own rules make anew on a load: the grass cleared and the ground levelled under
// buildings (computed here from the ground read and the buildings' footprints), the cells the waters flood,
// the flying heights the levelling recomputes, the values their field's rule makes or reads as another
// (MapFields). The map_open fuzz target ends the process on what this finds.
#include <cstdint>
#include <string>
#include <vector>

#include "GeoRasterizer.h"

// The ground of a building as the open placed it: the fine cells the load levels and clears (its own with the
// flatten flag, else its grown footprint), relative to the footprint's offsets in fine cells.
struct SMapOpenBuilding {
    bool bare = false;
    std::vector<SGeoSpan> spans;
    int32_t offsetX = 0, offsetZ = 0;
};

// What an open made that its save does not show.
struct SMapOpenFacts {
    std::vector<std::string> reports;         // the critical errors it reported
    std::vector<SMapOpenBuilding> buildings;  // in load order (ascending id)
};

// The buildings of the world just opened (the id administration's), in load order.
std::vector<SMapOpenBuilding> MapOpenBuildings();

// Where the first save of an opened map differs from the map read beyond that: one line per finding, "" when
// there is none. A file the strict chunk reader cannot read (the engine reads some, a cut last chunk), a
// chunk the save writes anew (none of its id was read) and a record read in another version than the save
// writes are left to the reopen, which holds the second save to the first.
std::string MapOpenChanges(const std::string& input, const std::string& saved, const SMapOpenFacts& facts);
