#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The floor order of a source tree whose sub-folders are floors, listed bottom first: a file may include
// headers of its own floor and of the floors below it. Includes are flat names ("GdEntity.h"), so an include
// is matched to the tree's header of that file name; headers from outside the tree are not the check's
// business. Reads every .h and .cpp under `root` and returns one line per fault, sorted by file:
//   `low/A.cpp includes "B.h" of floor high, above its own floor low`
//   `extra/ is on no floor` (a sub-folder not listed), `X.h is on no floor` (a file directly in root)
//   `floor mid has no folder`, `B.h is in both low and high` (flat includes cannot tell them apart)
//   `no folder root` when root does not exist.
std::vector<std::string> GdCheckIncludeFloors(const std::filesystem::path& root,
                                              const std::vector<std::string>& floors);

// The floors of a list written with spaces between them ("core entity world").
std::vector<std::string> GdSplitFloors(const std::string& text);
