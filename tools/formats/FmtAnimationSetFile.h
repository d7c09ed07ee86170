#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Animation sets (".ams"), written from the format description: a root element holding first the attachment
// container ("attachment", one child per point with its "link"), then the "animation" elements and after
// them the facial animations and the emotes (the reader walks the first animation's following siblings).
struct FmtAmsAttachment {
    std::string point;  // one of the thirty names ("HealthBar", "RightHand", ...)
    std::string bone;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct FmtAmsVariant {
    int weight = 100;
    std::string file;  // the ".ska" path
};

struct FmtAmsAnimation {
    int job = 0;                    // the figure's animation state
    std::optional<int> weapon;      // none: the reader's default 5 (key weapon 6, the fallback)
    std::optional<int> spell;       // written only without a weapon
    int attitude = 0;               // written when not 0
    std::optional<float> distance;  // the walk speed of distance-driven loops
    std::vector<FmtAmsVariant> variants;
};

struct FmtAnimationSet {
    std::vector<FmtAmsAttachment> attachments;
    std::vector<FmtAmsAnimation>
        animations;                        // at least one, or the facial animations and emotes are not read
    std::string mouth, eyebrow, eyeblink;  // facial animations; empty: not written
    std::vector<std::pair<std::string, std::string>> emotes;  // (name, ".ska" path)
};

std::string FmtWriteAnimationSet(const FmtAnimationSet& set);
