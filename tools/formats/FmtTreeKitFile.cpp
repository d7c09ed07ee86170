/*
 * Builds a tree file as one string: the header line, the settings in a fixed order, then the
 * caller's extra lines.
 */
#include "FmtTreeKitFile.h"

#include <charconv>

namespace {
std::string FmtTreeNumber(float value) {
    char text[32];
    // to_chars adds no terminating zero, hence the string built up to result.ptr. It also ignores
    // the locale, so 0.3f gives "0.3" everywhere.
    const auto result = std::to_chars(text, text + sizeof text, value);  // shortest text that reads back exactly
    return std::string(text, result.ptr);
}

std::string FmtTreeList(const std::vector<uint32_t>& values) {
    std::string out;
    // The blank goes before each value but the first: {8, 6, 4} gives "8 6 4", and an empty list
    // an empty value.
    for (uint32_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}
}  // namespace

std::string FmtWriteTreeKitFile(const FmtTreeKitTree& tree) {
    std::string out = "KTREE 1\n";
    auto line = [&out](const char* key, const std::string& value) { out += std::string(key) + " = " + value + "\n"; };
    line("branch_texture", tree.branchTexture);
    line("composite_texture", tree.compositeTexture);
    // The flag alone decides: when it is set, an empty path still gets its line.
    if (tree.shadow) line("shadow_texture", tree.shadowTexture);
    line("size", FmtTreeNumber(tree.size));
    line("trunk_height", FmtTreeNumber(tree.trunkHeight));
    line("trunk_radius", FmtTreeNumber(tree.trunkRadius));
    line("crown_centre", FmtTreeNumber(tree.crownCentre[0]) + " " + FmtTreeNumber(tree.crownCentre[1]) + " " +
                             FmtTreeNumber(tree.crownCentre[2]));
    line("crown_radius", FmtTreeNumber(tree.crownRadius[0]) + " " + FmtTreeNumber(tree.crownRadius[1]) + " " +
                             FmtTreeNumber(tree.crownRadius[2]));
    line("branch_sides", FmtTreeList(tree.branchSides));
    line("fronds", std::to_string(tree.fronds));
    line("leaves", FmtTreeList(tree.leaves));
    line("leaf_size", FmtTreeNumber(tree.leafSize));
    line("clusters", std::to_string(tree.clusters));
    // Nothing is checked here, so an extra line may repeat a key written above.
    for (const std::string& extra : tree.extraLines) out += extra + "\n";
    return out;
}
