#include "TestFieldLayout.h"

#include <cstring>

namespace field_layout {

SMapFieldRule Any() {
    SMapFieldRule rule;
    rule.range = "any";
    rule.answer = "kept";
    return rule;
}

// A range the Parts give a value that the load keeps as read whatever it is (the editor's panels offer only
// the range).
SMapFieldRule Shown(const std::string& range) {
    SMapFieldRule rule = Any();
    rule.range = range;
    rule.answer = "kept as read";
    return rule;
}

// A record version: `current` is written, `read` (older ones included) are read; any other is refused with
// an error that holds `expect`.
SMapFieldRule Version(std::initializer_list<int> read, const std::string& expect) {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Version;
    for (const int value : read) {
        rule.values.push_back(value);
        rule.range += (rule.range.empty() ? "" : ", ") + std::to_string(value);
    }
    rule.answer = "refused";
    rule.expect = expect;
    return rule;
}

// A count of what follows (or a text's length): more than the data hold is refused.
SMapFieldRule Count() {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Count;
    rule.range = "what the data hold";
    rule.answer = "refused";
    return rule;
}

// What decides the layout of what follows (an entity's category, an aspect's type): another value reads the
// rest as that kind's record.
SMapFieldRule Kind(const std::string& range, const std::string& answer) {
    SMapFieldRule rule = Count();
    rule.range = range;
    rule.answer = answer;
    return rule;
}

// The value is made by the load from the rest of the map.
SMapFieldRule Derived(const std::string& from) {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Derived;
    rule.range = "as made";
    rule.answer = from;
    return rule;
}

// A flag: 0 or 1; any other value reads as 1.
SMapFieldRule Flag() {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Normalised;
    rule.bounded = true;
    rule.low = 0;
    rule.high = 1;
    rule.range = "0 or 1";
    rule.answer = "read as 1";
    return rule;
}

// A position or angle of a placed entity: finite and within 1e9 of the origin, else reported and replaced.
SMapFieldRule Placement(const std::string& becomes, std::vector<std::string> alongside) {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Replaced;
    rule.bounded = true;
    rule.finite = true;
    rule.low = -1e9;
    rule.high = 1e9;
    rule.range = "finite, |v| <= 1e9";
    rule.answer = "reported, becomes " + becomes;
    rule.expect = "impossible position or angle replaced";
    rule.alongside = std::move(alongside);
    return rule;
}

// Only the value the rest of the map agrees with; another is refused with an error holding `expect`.
SMapFieldRule Matches(const std::string& range, const std::string& expect) {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Refused;
    rule.matches = true;
    rule.range = range;
    rule.answer = "refused";
    rule.expect = expect;
    return rule;
}

// A record of the game database: one it lacks is reported by the look-up and kept.
SMapFieldRule Lookup(const std::string& what, SMapFieldRule rule, const std::string& expect) {
    rule.lookup = true;
    rule.range = what;
    rule.answer = (rule.outside == EMapFieldAnswer::Kept ? std::string() : rule.answer + "; ") +
                  "one the database lacks reported by the look-up, kept";
    rule.expect = expect;
    return rule;
}

// A range whose outside the load reads as something else, without a word.
SMapFieldRule Normalised(double low, double high, const std::string& range, const std::string& answer) {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Normalised;
    rule.bounded = true;
    rule.low = low;
    rule.high = high;
    rule.range = range;
    rule.answer = answer;
    return rule;
}

// Finite and within [low, high]; outside reported once (the report holding `expect`) and replaced.
SMapFieldRule Replaced(double low, double high, const std::string& range, const std::string& becomes,
                       const std::string& expect, std::vector<std::string> alongside) {
    SMapFieldRule rule;
    rule.outside = EMapFieldAnswer::Replaced;
    rule.bounded = true;
    rule.finite = true;
    rule.low = low;
    rule.high = high;
    rule.range = range;
    rule.answer = "reported, becomes " + becomes;
    rule.expect = expect;
    rule.alongside = std::move(alongside);
    return rule;
}

SMapFieldRule Made(SMapFieldRule rule, const std::string& how) {
    rule.made = true;
    rule.range += "; " + how;
    return rule;
}

// A member of an entry kept by key; `key` when it is part of the key.
SMapFieldRule Keyed(SMapFieldRule rule, bool key, bool lastWins) {
    rule.keyed = true;
    rule.key = key;
    rule.lastWins = lastWins;
    rule.answer += std::string(" (saved in key order; of entries with one key the ") +
                   (lastWins ? "last" : "first") + " read stays)";
    return rule;
}

SMapFieldRule Along(SMapFieldRule rule, std::vector<std::string> alongside) {
    rule.alongside.insert(rule.alongside.end(), alongside.begin(), alongside.end());
    return rule;
}

SMapFieldRule ExtentRadius(const std::string& becomes, const std::string& expect,
                           std::vector<std::string> alongside) {
    return Replaced(0, kMapFieldExtent, "finite, 0 to 5734.4 (the largest map's extent)", becomes, expect,
                    std::move(alongside));
}

void ZoneShape(CMapFieldReader& r, const std::vector<std::string>& alongside) {
    r.U32("shape kind", Along(Any(), alongside));
    std::vector<std::string> corners = {"box minimum x", "box minimum y", "box minimum z",
                                        "box maximum x", "box maximum y", "box maximum z"};
    corners.insert(corners.end(), alongside.begin(), alongside.end());
    const SMapFieldRule box =
        Replaced(-kMapFieldExtent, kMapFieldExtent,
                 "finite, |v| <= 5734.4 (the largest map's extent), at most the box maximum's",
                 "the default box (-0.5 to 0.5)", "impossible radius or box replaced", corners);
    SMapFieldRule top = box;
    top.range = "finite, |v| <= 5734.4 (the largest map's extent), at least the box minimum's";
    for (const char* axis : {" x", " y", " z"}) {
        SMapFieldRule low = box;
        low.atMost = std::string("box maximum") + axis;
        r.F32(std::string("box minimum") + axis, low);
    }
    for (const char* axis : {" x", " y", " z"}) {
        SMapFieldRule high = top;
        high.atLeast = std::string("box minimum") + axis;
        r.F32(std::string("box maximum") + axis, high);
    }
    r.F32("radius", ExtentRadius("1 (the default)", "impossible radius or box replaced", alongside));
    r.Vector("centre");
}

float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace field_layout
