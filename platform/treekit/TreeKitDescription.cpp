/*
 * Turns a block of bytes into tree proportions, either by parsing a small text format or by
 * inventing them from a hash. ParseTree checks the magic first line, then splits each remaining
 * line at its equals sign and passes both halves to ReadKey, which picks a typed reader with its
 * bounds. Results gather in a local description that reaches the caller only after the whole block
 * has passed. On a PLACEHOLDER result the caller is expected to turn to PlaceholderTree with the
 * same bytes.
 */
#include "TreeKitDescription.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace treekit {
namespace {

// Only the back loses a carriage return, which is where CRLF files leave one. The result still
// points into the caller's bytes.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Whitespace-separated words of a value.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The whole word must be consumed, so "1.5m" fails. from_chars also accepts "inf" and "nan", which
// is why finiteness is tested separately.
bool ReadFloat(std::string_view word, float& value) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// from_chars takes no minus sign for an unsigned type and reports overflow, so "-1" and
// "4294967296" both fail instead of wrapping.
bool ReadUnsigned(std::string_view word, uint32_t& value) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Floats within [low, high]; `count` values exactly, or with `oneOrThree` one value repeated three times.
bool ReadFloats(std::string_view value, float* out, size_t count, float low, float high, bool oneOrThree = false) {
    const std::vector<std::string_view> words = Words(value);
    if (words.size() != count && !(oneOrThree && words.size() == 1)) return false;
    // Values are stored before their range is tested, so a failed read can leave `out` partly
    // changed. ParseTree copes by discarding its local description.
    for (size_t i = 0; i < words.size(); ++i)
        if (!ReadFloat(words[i], out[i]) || out[i] < low || out[i] > high) return false;
    if (words.size() == 1)
        for (size_t i = 1; i < count; ++i) out[i] = out[0];
    return true;
}

// Rejecting an empty list matters later: the leaf builder takes the maximum of the counts and
// needs at least one.
bool ReadList(std::string_view value, std::vector<uint32_t>& out, uint32_t low, uint32_t high) {
    const std::vector<std::string_view> words = Words(value);
    if (words.empty() || words.size() > kMaxLevels) return false;
    out.clear();
    for (std::string_view w : words) {
        uint32_t v = 0;
        if (!ReadUnsigned(w, v) || v < low || v > high) return false;
        out.push_back(v);
    }
    return true;
}

bool ReadOne(std::string_view value, uint32_t& out, uint32_t low, uint32_t high) {
    const std::vector<std::string_view> words = Words(value);
    return words.size() == 1 && ReadUnsigned(words[0], out) && out >= low && out <= high;
}

// One `key = value` line into the description; false when the key is unknown or the value out of bounds.
bool ReadKey(std::string_view key, std::string_view value, STreeKitDescription& d) {
    // The comma operator stores the text and then yields true, so a texture name is accepted
    // without any check of its content.
    if (key == "branch_texture") return d.branchTexture = std::string(value), true;
    if (key == "composite_texture") return d.compositeTexture = std::string(value), true;
    if (key == "shadow_texture") return d.shadowTexture = std::string(value), d.hasShadowTexture = true;
    if (key == "size") return ReadFloats(value, &d.size, 1, 0.0f, kMaxLength);
    // The positive lower bound also keeps the modelled height above zero, which
    // CTreeKitTree::Compute divides by.
    if (key == "trunk_height") return ReadFloats(value, &d.trunkHeight, 1, 0.01f, kMaxLength);
    if (key == "trunk_radius") return ReadFloats(value, &d.trunkRadius, 1, 0.001f, kMaxLength);
    if (key == "crown_centre") return ReadFloats(value, d.crownCentre, 3, -kMaxLength, kMaxLength);
    if (key == "crown_radius") return ReadFloats(value, d.crownRadius, 3, 0.01f, kMaxLength, true);
    if (key == "branch_sides") return ReadList(value, d.branchSides, kMinSides, kMaxSides);
    if (key == "fronds") return ReadOne(value, d.fronds, 0, kMaxFronds);
    if (key == "leaves") return ReadList(value, d.leaves, 0, kMaxLeaves);
    if (key == "leaf_size") return ReadFloats(value, &d.leafSize, 1, 0.001f, kMaxLength);
    if (key == "clusters") return ReadOne(value, d.clusters, 1, kMaxClusters);
    return false;
}

std::string LineError(size_t number, std::string_view line, const char* why) {
    constexpr size_t kShown = 60;
    std::string shown(line.substr(0, kShown));
    // The unsigned cast keeps bytes from 0x80 up, as in UTF-8 text, from looking negative and
    // being replaced along with the control characters.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return "line " + std::to_string(number) + " \"" + shown + (line.size() > kShown ? "...\"" : "\"") + ": " + why;
}

}  // namespace

// The result seeds both PlaceholderTree and the random stream in CTreeKitTree::Compute, so a
// change here would reshape the trees grown from existing data.
uint64_t HashBytes(const uint8_t* data, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

EParse ParseTree(const uint8_t* data, uint32_t size, STreeKitDescription& description, std::string& error) {
    if (!data || size == 0) {
        error = "empty tree data";
        return EParse::FAILED;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t end = text.find('\n');
    std::string_view first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    // Compared without trimming blanks: a trailing space after the magic makes the block a
    // placeholder, with `description` and `error` left untouched.
    if (first != kMagic) return EParse::PLACEHOLDER;

    STreeKitDescription d;
    std::vector<std::string_view> seen;
    size_t number = 1;
    // `end` is the newline closing the previous line. A block holding just the magic line skips
    // the loop and yields the defaults; a final newline produces one last empty line, which is
    // skipped.
    while (end != std::string_view::npos) {
        const size_t start = end + 1;
        end = text.find('\n', start);
        const std::string_view raw = text.substr(start, end == std::string_view::npos ? end : end - start);
        // Counted before blank and comment lines are skipped, so error messages match the
        // numbering in a text editor.
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        // Splits at the first equals sign, so a texture name may contain further ones. A '#'
        // starts a comment only at the front of a line; after a value it is part of that value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = LineError(number, line, "not a key = value line");
            return EParse::FAILED;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        for (std::string_view k : seen)
            if (k == key) {
                error = LineError(number, line, "key given twice");
                return EParse::FAILED;
            }
        if (!ReadKey(key, Trim(line.substr(equals + 1)), d)) {
            error = LineError(number, line, "unknown key or value out of range");
            return EParse::FAILED;
        }
        seen.push_back(key);
    }
    description = std::move(d);
    return EParse::TREE;
}

STreeKitDescription PlaceholderTree(const uint8_t* data, uint32_t size) {
    uint64_t h = HashBytes(data, size);
    // Successive fractions of the hash, each from a fresh mix.
    auto next = [&h]() {
        // Each call advances `h`, so the order of the next() calls below decides which property
        // gets which fraction.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
        return float(h >> 40) / float(1u << 24);
    };
    STreeKitDescription d;
    d.trunkHeight = 3.0f + 6.0f * next();
    d.trunkRadius = d.trunkHeight * (0.03f + 0.03f * next());
    const float crown = d.trunkHeight * (0.3f + 0.3f * next());
    d.crownRadius[0] = d.crownRadius[2] = crown;
    d.crownRadius[1] = crown * (0.8f + 0.8f * next());
    d.crownCentre[1] = d.trunkHeight * (0.7f + 0.2f * next());
    // A fraction of 0.5 gives 6 + 2 = 8 sides for the finest level; the coarser two are fixed.
    d.branchSides = {uint32_t(6 + 4 * next()), 5, 3};
    const uint32_t leaves = 150 + uint32_t(300 * next());
    d.leaves = {leaves, leaves / 2, leaves / 4};
    d.leafSize = crown * (0.15f + 0.1f * next());
    // The fraction stays below 1, so this gives 4 to 11 clusters, within kMaxClusters.
    d.clusters = 4 + uint32_t(8 * next());
    return d;
}

}  // namespace treekit
